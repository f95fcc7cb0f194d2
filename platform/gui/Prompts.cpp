// The Qt and the recording prompts.
#include "platform/gui/Prompts.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include "platform/gui/Application.h"
#include "platform/gui/QtText.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

namespace {

// "Text files|*.txt;*.text|All|*" becomes "Text files (*.txt *.text);;All (*)".
QString QtFilter(const std::string &filter) {
  // Parts are taken in description and pattern pairs, and an unpaired last part is dropped:
  // "A|*.a|B" yields only "A (*.a)", and an empty filter yields an empty string.
  QStringList parts = ToQString(filter).split('|');
  QStringList result;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    result << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return result.join(";;");
}

// Splits the options into one entry per line of the TStringList text, keeping their order.
std::vector<std::string> OptionLines(const std::string &options) {
  TStringList list;
  list.SetText(options);
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

}  // namespace

TModalResult QtPrompts::MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                   int helpContext) {
  // Both tables are indexed by TMsgDlgType in enum order. mtCustom's empty caption is never used,
  // because the application title replaces it.
  static const char *const captions[] = {"Warning", "Error", "Information", "Confirm", ""};
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question,
                                            QMessageBox::NoIcon};
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(type == mtCustom ? ToQString(Application().Title()) : QString(captions[type]));
  box.setIcon(icons[type]);
  box.setText(ToQString(text));
  struct Button {
    TMsgDlgBtn btn;
    const char *caption;
    TModalResult result;
  };
  // Buttons are added in this table's order, whatever order the set was written in, and the first
  // one added becomes the default: mbYesNo gives Yes (default), then No.
  static const Button table[] = {{mbYes, "&Yes", mrYes},       {mbNo, "&No", mrNo},
                                 {mbOK, "OK", mrOk},           {mbCancel, "Cancel", mrCancel},
                                 {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
                                 {mbIgnore, "&Ignore", mrIgnore}};
  // An empty set would leave the box without a button, so it gets OK.
  if (buttons.Empty()) buttons = {mbOK};
  std::vector<std::pair<QAbstractButton *, TModalResult>> made;
  TModalResult escape = mrCancel;
  for (const Button &b : table) {
    if (!buttons.Contains(b.btn)) continue;
    auto *button = box.addButton(QString(b.caption), QMessageBox::AcceptRole);
    made.emplace_back(button, b.result);
    if (made.size() == 1) box.setDefaultButton(qobject_cast<QPushButton *>(button));
  }
  // Escape gives mrCancel when Cancel is offered, otherwise the result of the last button added.
  // For example, mbYesNo escapes as mrNo, and {mbOK} as mrOk.
  if (!buttons.Contains(mbCancel) && !made.empty()) escape = made.back().second;
  for (auto &[button, result] : made)
    if (result == escape) box.setEscapeButton(button);
  box.exec();
  for (auto &[button, result] : made)
    if (box.clickedButton() == button) return result;
  // Reached when no made button was clicked; the box then counts as escaped.
  return escape;
}

// The box always has a single Ok button and returns nothing, whichever way it is closed.
void QtPrompts::ShowError(const std::string &text) {
  QMessageBox box(QMessageBox::Critical, ToQString(Application().Title()), ToQString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

// The current value pre-fills the edit field. It is overwritten only when the dialog is confirmed,
// as UTF-8 from toStdString.
bool QtPrompts::InputQuery(const std::string &caption, const std::string &prompt, std::string &value) {
  bool ok = false;
  QString text = QInputDialog::getText(QApplication::activeWindow(), ToQString(caption), ToQString(prompt),
                                       QLineEdit::Normal, ToQString(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

namespace {

// Qt's own file dialog opens at its layout's size hint, in which the detail view cuts off its
// Size, Type and Date Modified columns or their titles. Each column after the name gets the
// width that its title and a typical value need, the dialog opens wide enough for the side bar
// and every column within the screen, and the name column takes the room that is left (on a
// small screen less than it would like). The desktop's own dialog, where there is one, sizes
// itself.
void SizeFileDialog(QFileDialog &dialog) {
  // The detail view is set first, so the header measured below is the one the user sees.
  dialog.setViewMode(QFileDialog::Detail);
  QSize size = dialog.sizeHint();
  const QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  // The dialog may take at most 90% of the screen's available area; with no screen at all, the
  // size is not bounded.
  const QSize area = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Found by its object name. When the dialog has no such child, the size hint is only bounded to
  // the area.
  auto *view = dialog.findChild<QTreeView *>("treeView");
  if (!view) {
    dialog.resize(size.boundedTo(area));
    return;
  }
  QHeaderView *header = view->header();
  const QFontMetrics metrics(view->font());
  // The widest values of the columns after the name: a size, a file type, a date and time.
  const QString date =
      dialog.locale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  // The samples are indexed by column. Index 0 stays empty because the name column is sized
  // separately below.
  const QString samples[] = {{}, "999.9 KiB", "OpenDocument spreadsheet", date};
  int others = 0;
  for (int i = 1; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    int width = std::max(header->sectionSize(i), header->sectionSizeHint(i));
    // Only columns 1 to 3 have a sample, padded by 24 pixels: a sample measuring 120 pixels makes
    // the column at least 144 wide.
    if (i < 4) width = std::max(width, metrics.horizontalAdvance(samples[i]) + 24);
    header->resizeSection(i, width);
    others += width;
  }
  // The name column wants at least the width of 28 'n' characters.
  const int name = std::max({header->sectionSize(0), header->sectionSizeHint(0),
                             metrics.horizontalAdvance(QString(28, 'n'))});
  int sidebar = 0;
  if (const QWidget *bar = dialog.findChild<QWidget *>("sidebar"); bar && bar->isVisibleTo(&dialog))
    sidebar = std::max(bar->width(), bar->sizeHint().width());
  // Room outside the columns: the view's frame on both sides, a vertical scroll bar and 48 pixels
  // of slack.
  const int chrome = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 48;
  size.setWidth(std::max(size.width(), name + others + sidebar + chrome));
  // The height is at least three fifths of the width: a width of 1000 gives at least 600.
  size.setHeight(std::max(size.height(), size.width() * 3 / 5));
  size = size.boundedTo(area);
  // The name column gets what the bounded width leaves, but never less than its own size hint.
  header->resizeSection(0, std::max(header->sectionSizeHint(0), std::min(name, size.width() - sidebar - chrome - others)));
  dialog.resize(size);
  // Once the dialog is laid out, the name column takes exactly the room the view has left.
  QTimer::singleShot(0, view, [view, header, others] {
    const int room = view->viewport()->width() - others;
    if (room > header->sectionSizeHint(0)) header->resizeSection(0, room);
  });
}

}  // namespace

bool QtPrompts::OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) {
  // fileName sets the dialog's starting directory or file; it is changed only on a confirmed
  // choice.
  QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(fileName), QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  return true;
}

bool QtPrompts::SaveFileName(const std::string &title, const std::string &filter, const std::string &defaultExt,
                             std::string &fileName) {
  QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(fileName), QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Qt appends this suffix when the typed name has none.
  dialog.setDefaultSuffix(ToQString(defaultExt));
  SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  return true;
}

int QtPrompts::ChooseOption(const std::string &caption, const std::string &options) {
  // A set OptionChooser gets the request unchanged, even when there are no options.
  if (OptionChooser) return OptionChooser(caption, options);
  QStringList items;
  for (const auto &line : OptionLines(options)) items << ToQString(line);
  if (items.isEmpty()) return -1;
  bool ok = false;
  QString chosen = QInputDialog::getItem(QApplication::activeWindow(), ToQString(caption), QString(), items, 0, false, &ok);
  // indexOf finds the first equal line, so duplicate option lines always report the first one's
  // index.
  return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

// Answers are used first in, first out, and they are not matched to the kind of call: an
// AnswerOption consumed by MessageDlg returns its result, mrNone.
bool RecordingPrompts::Next(Answer &answer) {
  if (FAnswers.empty()) return false;
  answer = FAnswers.front();
  FAnswers.pop_front();
  return true;
}

TModalResult RecordingPrompts::MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                          int helpContext) {
  // The call is recorded before answering, so Calls also lists requests that found no queued
  // answer.
  Calls.push_back(Call{"message", text, {}, type, buttons, helpContext});
  Answer answer;
  if (Next(answer)) return answer.result;
  // Without an answer, a declining user is simulated: Cancel if offered, else No, else OK when
  // offered or the set is empty, else mrCancel. For example, mbYesNo gives mrNo.
  if (buttons.Contains(mbCancel)) return mrCancel;
  if (buttons.Contains(mbNo)) return mrNo;
  return buttons.Contains(mbOK) || buttons.Empty() ? mrOk : mrCancel;
}

void RecordingPrompts::ShowError(const std::string &text) {
  // Errors take no queued answer, so they never shift the answers meant for later prompts.
  Calls.push_back(Call{"error", text, {}, mtError, {mbOK}, 0});
}

bool RecordingPrompts::InputQuery(const std::string &caption, const std::string &prompt, std::string &value) {
  // The prompt goes in text and the caption in caption, the reverse of the argument order.
  Calls.push_back(Call{"input", prompt, caption, mtCustom, {}, 0});
  Answer answer;
  if (!Next(answer) || !answer.accept) return false;
  value = answer.value;
  return true;
}

bool RecordingPrompts::OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) {
  // The filter is recorded in caption, and the initial fileName is not recorded.
  Calls.push_back(Call{"open", title, filter, mtCustom, {}, 0});
  Answer answer;
  if (!Next(answer) || !answer.accept) return false;
  fileName = answer.value;
  return true;
}

bool RecordingPrompts::SaveFileName(const std::string &title, const std::string &filter,
                                    const std::string &defaultExt, std::string &fileName) {
  Calls.push_back(Call{"save", title, filter, mtCustom, {}, 0});
  Answer answer;
  if (!Next(answer) || !answer.accept) return false;
  fileName = answer.value;
  return true;
}

int RecordingPrompts::ChooseOption(const std::string &caption, const std::string &options) {
  Calls.push_back(Call{"option", options, caption, mtCustom, {}, 0});
  Answer answer;
  return Next(answer) ? answer.option : -1;
}

// Only ShowError calls count; a MessageDlg of type mtError is not listed.
std::vector<std::string> RecordingPrompts::Errors() const {
  std::vector<std::string> errors;
  for (const auto &call : Calls)
    if (call.kind == "error") errors.push_back(call.text);
  return errors;
}

}  // namespace Plexaro
