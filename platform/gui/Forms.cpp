// Forms and small controls.
#include "platform/gui/Forms.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>

#include "platform/gui/Application.h"

namespace Plexaro {

TForm::TForm(QWidget *owner) : QDialog(owner) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::SetClientSize(int w, int h) {
  if (FBorderStyle == bsDialog) setFixedSize(w, h);
  else resize(w, h);
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
  FBorderStyle = value;
  if (value == bsDialog) {
    setFixedSize(size());
    setWindowFlags((windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) &
                   ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

TModalResult TForm::ShowModal() {
  FModalResult = mrNone;
  int result = exec();
  if (FModalResult == mrNone) FModalResult = result == QDialog::Accepted ? mrOk : mrCancel;
  return FModalResult;
}

void TForm::SetModalResult(TModalResult value) {
  if (value == mrNone) return;
  FModalResult = value;
  done(value == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TForm::BindModalResult(QAbstractButton *button, TModalResult value) {
  connect(button, &QAbstractButton::clicked, this, [this, value] { SetModalResult(value); });
}

void TForm::reject() {
  SetModalResult(mrCancel);
}

void CenterOnScreen(QWidget *window) {
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void TForm::showEvent(QShowEvent *event) {
  if (FPosition == poScreenCenter && !event->spontaneous()) CenterOnScreen(this);
  QDialog::showEvent(event);
  if (OnShow && !event->spontaneous()) guarded(OnShow);
}

void TLabel::SetCaption(const std::string &value) {
  setText(QString::fromStdString(value));
  if (FAutoSize && !wordWrap()) adjustSize();
}

void TLabel::mouseReleaseEvent(QMouseEvent *event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) guarded(OnClick);
}

TImage::TImage(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

void TImage::SetIcon(const QIcon &icon) {
  setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(size()));
}

TBevel::TBevel(QWidget *parent) : QFrame(parent) {
  setFrameShape(QFrame::HLine);
  setFrameShadow(QFrame::Sunken);
}

TPanel::TPanel(QWidget *parent) : QFrame(parent) {
  SetBevelOuter(bvRaised);
}

void TPanel::SetBevelOuter(TBevelCut value) {
  setFrameShape(value == bvNone ? QFrame::NoFrame : QFrame::Panel);
  setFrameShadow(value == bvLowered ? QFrame::Sunken : QFrame::Raised);
}

}  // namespace Plexaro
