// Forms and the small controls the forms are built from: a dialog form with a caption, a client
// size, a border style, a position and a modal result; a clickable label, an image, a bevel and
// a panel.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <QDialog>
#include <QFrame>
#include <QLabel>

#include "platform/gui/Prompts.h"

class QAbstractButton;

namespace Plexaro {

// Moves the window so that it stands in the middle of the available area of its screen; a
// window larger than the area keeps its top left corner (and its title bar) on the area.
void CenterOnScreen(QWidget *window);
// Makes the window no larger than the available area of its screen, frame included (not below
// its minimum size).
void FitOnScreen(QWidget *window);

// A new component of a form built in code: W made of args, with its component name (the name
// tests find it by), e.g. Named<QLabel>("Label1", "Schema Name:", parent).
template <typename W, typename... Args>
W *Named(const char *name, Args &&...args) {
  auto *component = new W(std::forward<Args>(args)...);
  component->setObjectName(name);
  return component;
}

enum TFormBorderStyle { bsSizeable, bsDialog };
enum TPosition { poDesigned, poScreenCenter };

// A form is a QDialog: shown modally through ShowModal, or as a window through show(). The
// close box and Esc end it with mrCancel. A bsDialog form keeps its size fixed; the size
// setters still change it.
class TForm : public QDialog {
 public:
  explicit TForm(QWidget *owner = nullptr);

  std::string Caption() const { return windowTitle().toStdString(); }
  void SetCaption(const std::string &value) { setWindowTitle(QString::fromStdString(value)); }
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetClientSize(int w, int h);
  // Outer size; windows here have no frame of their own, so it is the client size.
  void SetWidth(int value) { SetClientSize(value, height()); }
  void SetHeight(int value) { SetClientSize(width(), value); }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }

  // Shows the form modally; the result is the modal result it ended with.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  // Ends a modal form with value (mrNone does nothing).
  void SetModalResult(TModalResult value);
  // Clicking the button ends the form with value.
  void BindModalResult(QAbstractButton *button, TModalResult value);

  // Runs, guarded, each time the form is shown.
  std::function<void()> OnShow;

  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TModalResult FModalResult = mrNone;
};

// A label that answers clicks (OnClick runs guarded).
class TLabel : public QLabel {
 public:
  explicit TLabel(QWidget *parent = nullptr) : QLabel(parent) {}
  std::function<void()> OnClick;
  // AutoSize: the label takes the size of its text whenever the text is set through SetCaption.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value) { FAutoSize = value; }
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string &value);

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  bool FAutoSize = true;
};

// A picture, scaled into its bounds.
class TImage : public QLabel {
 public:
  explicit TImage(QWidget *parent = nullptr);
  void SetIcon(const QIcon &icon);
};

// A sunken rule or box.
class TBevel : public QFrame {
 public:
  explicit TBevel(QWidget *parent = nullptr);
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A plain container with an optional outer bevel.
class TPanel : public QFrame {
 public:
  explicit TPanel(QWidget *parent = nullptr);
  void SetBevelOuter(TBevelCut value);
};

}  // namespace Plexaro
