// Forms and small controls.
#include "platform/gui/Forms.h"

#include <algorithm>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>

#include "platform/gui/Application.h"

namespace Plexaro {

// Closing the form does not delete it, so ShowModal can run again and its modal result can be read
// after exec returns.
TForm::TForm(QWidget *owner) : QDialog(owner) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::SetClientSize(int w, int h) {
  // A bsDialog form is fixed at the new size, so its minimum and maximum both move with it; a
  // sizeable form is only resized.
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
    // Clearing both bounds undoes the fixed size that bsDialog set.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

TModalResult TForm::ShowModal() {
  // Reset so a result from an earlier showing is not returned; when nothing set a result, an
  // accepted exec maps to mrOk and anything else to mrCancel.
  FModalResult = mrNone;
  int result = exec();
  if (FModalResult == mrNone) FModalResult = result == QDialog::Accepted ? mrOk : mrCancel;
  return FModalResult;
}

void TForm::SetModalResult(TModalResult value) {
  if (value == mrNone) return;
  FModalResult = value;
  // Any result but mrOk ends the dialog as rejected, yet ShowModal returns the stored value, e.g.
  // mrYes.
  done(value == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TForm::BindModalResult(QAbstractButton *button, TModalResult value) {
  connect(button, &QAbstractButton::clicked, this, [this, value] { SetModalResult(value); });
}

void TForm::reject() {
  // Esc and the close box reach reject, so both record mrCancel before the dialog ends.
  SetModalResult(mrCancel);
}

namespace {

QRect AvailableArea(QWidget *window) {
  // With no screen at all the area is empty, and callers then leave the window alone.
  QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void CenterOnScreen(QWidget *window) {
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return;
  // move() places the frame; the frame's size is the window's until the window is created.
  const QSize outer = window->frameGeometry().size();
  // E.g. area 1920x1040 at the origin, frame 2400x600: x = 960 - 1200 = -240, clamped to 0 so the
  // left edge stays on the area.
  QPoint corner = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
  corner.setX(std::max(corner.x(), area.left()));
  corner.setY(std::max(corner.y(), area.top()));
  window->move(corner);
}

void FitOnScreen(QWidget *window) {
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return;
  // The frame of a window not yet shown is not known; then it is taken as none.
  const QSize frame = window->frameGeometry().size() - window->geometry().size();
  // E.g. a 1200x900 window with room 1900x800 becomes 1200x800; only the dimension that is too
  // large shrinks.
  const QSize room = (area.size() - frame).expandedTo(window->minimumSize());
  if (window->width() > room.width() || window->height() > room.height())
    window->resize(window->size().boundedTo(room));
}

void TForm::showEvent(QShowEvent *event) {
  // Spontaneous shows, such as restoring from minimised, neither re-center the form nor run
  // OnShow.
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
  // The release must be inside the label, so dragging off before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) guarded(OnClick);
}

TImage::TImage(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

void TImage::SetIcon(const QIcon &icon) {
  // The pixmap is rendered at the label's size at this call.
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
