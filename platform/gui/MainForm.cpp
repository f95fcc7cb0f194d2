// The main-window base's life cycle.
#include "platform/gui/MainForm.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "platform/gui/Application.h"

namespace Plexaro {

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {}

// A subclass that forgot DestroyForm has already lost its own part here; nothing virtual can
// run any more, so only the flag is set.
TMainForm::~TMainForm() { FDestroyed = true; }

void TMainForm::CreateForm() {
  if (FConstructed) return;
  FConstructed = true;
  CreateComponents();
  BindHandlers();
  FCreated = guarded([this] { FormCreate(); });
}

void TMainForm::DestroyForm() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (!FConstructed) return;
  try {
    FormDestroy();
  } catch (...) {
    // The window goes in any case; a destructor never throws.
  }
}

void TMainForm::showEvent(QShowEvent *event) {
  // A spontaneous show is the window system restoring the window: no new show of the form.
  if (!event->spontaneous() && FPosition == poScreenCenter) {
    FitOnScreen(this);
    CenterOnScreen(this);
  }
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) guarded([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent *event) {
  bool allowed = false;
  guarded([&] { allowed = FormClose(); });
  if (allowed)
    event->accept();
  else
    event->ignore();
}

}  // namespace Plexaro
