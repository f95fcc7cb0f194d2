// The Qt and the recording prompts.
#include "platform/gui/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/gui/Application.h"
#include "platform/gui/QtText.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

namespace {

// "Text files|*.txt;*.text|All|*" becomes "Text files (*.txt *.text);;All (*)".
QString QtFilter(const std::string &filter) {
  QStringList parts = ToQString(filter).split('|');
  QStringList result;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    result << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return result.join(";;");
}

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
  static const Button table[] = {{mbYes, "&Yes", mrYes},       {mbNo, "&No", mrNo},
                                 {mbOK, "OK", mrOk},           {mbCancel, "Cancel", mrCancel},
                                 {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
                                 {mbIgnore, "&Ignore", mrIgnore}};
  if (buttons.Empty()) buttons = {mbOK};
  std::vector<std::pair<QAbstractButton *, TModalResult>> made;
  TModalResult escape = mrCancel;
  for (const Button &b : table) {
    if (!buttons.Contains(b.btn)) continue;
    auto *button = box.addButton(QString(b.caption), QMessageBox::AcceptRole);
    made.emplace_back(button, b.result);
    if (made.size() == 1) box.setDefaultButton(qobject_cast<QPushButton *>(button));
  }
  if (!buttons.Contains(mbCancel) && !made.empty()) escape = made.back().second;
  for (auto &[button, result] : made)
    if (result == escape) box.setEscapeButton(button);
  box.exec();
  for (auto &[button, result] : made)
    if (box.clickedButton() == button) return result;
  return escape;
}

void QtPrompts::ShowError(const std::string &text) {
  QMessageBox box(QMessageBox::Critical, ToQString(Application().Title()), ToQString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

bool QtPrompts::InputQuery(const std::string &caption, const std::string &prompt, std::string &value) {
  bool ok = false;
  QString text = QInputDialog::getText(QApplication::activeWindow(), ToQString(caption), ToQString(prompt),
                                       QLineEdit::Normal, ToQString(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

bool QtPrompts::OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) {
  QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), ToQString(title), ToQString(fileName),
                                                QtFilter(filter));
  if (chosen.isEmpty()) return false;
  fileName = chosen.toStdString();
  return true;
}

bool QtPrompts::SaveFileName(const std::string &title, const std::string &filter, const std::string &defaultExt,
                             std::string &fileName) {
  QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(fileName), QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(ToQString(defaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  return true;
}

int QtPrompts::ChooseOption(const std::string &caption, const std::string &options) {
  if (OptionChooser) return OptionChooser(caption, options);
  QStringList items;
  for (const auto &line : OptionLines(options)) items << ToQString(line);
  if (items.isEmpty()) return -1;
  bool ok = false;
  QString chosen = QInputDialog::getItem(QApplication::activeWindow(), ToQString(caption), QString(), items, 0, false, &ok);
  return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

bool RecordingPrompts::Next(Answer &answer) {
  if (FAnswers.empty()) return false;
  answer = FAnswers.front();
  FAnswers.pop_front();
  return true;
}

TModalResult RecordingPrompts::MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                          int helpContext) {
  Calls.push_back(Call{"message", text, {}, type, buttons, helpContext});
  Answer answer;
  if (Next(answer)) return answer.result;
  if (buttons.Contains(mbCancel)) return mrCancel;
  if (buttons.Contains(mbNo)) return mrNo;
  return buttons.Contains(mbOK) || buttons.Empty() ? mrOk : mrCancel;
}

void RecordingPrompts::ShowError(const std::string &text) {
  Calls.push_back(Call{"error", text, {}, mtError, {mbOK}, 0});
}

bool RecordingPrompts::InputQuery(const std::string &caption, const std::string &prompt, std::string &value) {
  Calls.push_back(Call{"input", prompt, caption, mtCustom, {}, 0});
  Answer answer;
  if (!Next(answer) || !answer.accept) return false;
  value = answer.value;
  return true;
}

bool RecordingPrompts::OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) {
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

std::vector<std::string> RecordingPrompts::Errors() const {
  std::vector<std::string> errors;
  for (const auto &call : Calls)
    if (call.kind == "error") errors.push_back(call.text);
  return errors;
}

}  // namespace Plexaro
