// The main-window base of the programs: one life cycle for every main window. Creation builds
// the component tree, binds the handlers and runs FormCreate guarded; each show (not one the
// window system repeats) centres the window on its screen and runs FormShow guarded; a close
// asks FormClose; FormDestroy runs once, while the whole window is still alive.
#pragma once

#include <QMainWindow>

#include "platform/gui/Forms.h"

namespace Plexaro {

// A subclass constructor ends with CreateForm() and its destructor begins with DestroyForm():
// the steps are virtual, so they cannot run from the base's own constructor and destructor.
// An exception of FormCreate is shown by the default handler and the window stays in the state
// reached (its constructor does not fail); one of FormClose keeps the window open; FormDestroy
// must not throw, and what escapes it is dropped.
class TMainForm : public QMainWindow {
 public:
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // poScreenCenter (the default) centres the window at each show, made smaller first when it
  // is larger than the screen's available area; poDesigned leaves it.
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  // Whether FormCreate ran to its end.
  bool Created() const { return FCreated; }

 protected:
  // CreateComponents, BindHandlers, FormCreate (guarded), in this order; once.
  void CreateForm();
  // FormDestroy, once; later calls do nothing.
  void DestroyForm();

  // Builds the component tree (the unit's *_form.cpp).
  virtual void CreateComponents() = 0;
  // Connects the components' signals and the action list to the handlers.
  virtual void BindHandlers() {}
  virtual void FormCreate() {}
  virtual void FormShow() {}
  // Whether the window may close.
  virtual bool FormClose() { return true; }
  virtual void FormDestroy() {}

  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  TPosition FPosition = poScreenCenter;
  bool FConstructed = false;
  bool FCreated = false;
  bool FDestroyed = false;
};

}  // namespace Plexaro
