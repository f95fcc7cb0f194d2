// The dialogs a program asks through: messages, input queries, file names and an option
// choice; one interface, a Qt implementation and a recording one that tests answer.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Set.h"

class QWidget;

namespace Plexaro {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};

// Modal results, with the class library's values.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                              mrIgnore = 5, mrYes = 6, mrNo = 7;

// Filters are written "Description|*.ext|Other|*.a;*.b".
class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box; the result is the modal result of the button pressed (mrCancel or the
  // last button's when the box is closed otherwise).
  virtual TModalResult MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  int helpContext = 0) = 0;
  void ShowMessage(const std::string &text) { MessageDlg(text, mtCustom, {mbOK}); }
  // The error box of the default exception handler: the application title as caption.
  virtual void ShowError(const std::string &text) = 0;
  // True when confirmed; value holds the edited text then (and is left alone otherwise).
  virtual bool InputQuery(const std::string &caption, const std::string &prompt, std::string &value) = 0;
  // True when the user chose a file; fileName holds it then.
  virtual bool OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) = 0;
  virtual bool SaveFileName(const std::string &title, const std::string &filter,
                            const std::string &defaultExt, std::string &fileName) = 0;
  // The index of the chosen option (options one per line), -1 when the user declines.
  virtual int ChooseOption(const std::string &caption, const std::string &options) = 0;
};

// Shows Qt dialogs, modal over the active window. ChooseOption uses OptionChooser when set
// (a program puts its own option dialog there), else a plain list dialog.
class QtPrompts : public Prompts {
 public:
  TModalResult MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext = 0) override;
  void ShowError(const std::string &text) override;
  bool InputQuery(const std::string &caption, const std::string &prompt, std::string &value) override;
  bool OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) override;
  bool SaveFileName(const std::string &title, const std::string &filter, const std::string &defaultExt,
                    std::string &fileName) override;
  int ChooseOption(const std::string &caption, const std::string &options) override;

  std::function<int(const std::string &caption, const std::string &options)> OptionChooser;
};

// Records every request and answers from queued answers; with none queued it answers the
// way a user who declines would (mrCancel or mrNo, false, -1).
class RecordingPrompts : public Prompts {
 public:
  struct Call {
    std::string kind;     // "message", "error", "input", "open", "save", "option"
    std::string text;     // message text, prompt, title or options
    std::string caption;  // input query caption, option caption, file filter
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons;
    int helpContext = 0;
  };
  struct Answer {
    TModalResult result = mrCancel;  // messages
    bool accept = false;             // input and file names
    std::string value;               // input text or file name
    int option = -1;
  };

  TModalResult MessageDlg(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons,
                          int helpContext = 0) override;
  void ShowError(const std::string &text) override;
  bool InputQuery(const std::string &caption, const std::string &prompt, std::string &value) override;
  bool OpenFileName(const std::string &title, const std::string &filter, std::string &fileName) override;
  bool SaveFileName(const std::string &title, const std::string &filter, const std::string &defaultExt,
                    std::string &fileName) override;
  int ChooseOption(const std::string &caption, const std::string &options) override;

  void AnswerMessage(TModalResult result) { FAnswers.push_back(Answer{result, false, {}, -1}); }
  void AnswerInput(bool accept, const std::string &value = {}) { FAnswers.push_back(Answer{mrNone, accept, value, -1}); }
  void AnswerOption(int option) { FAnswers.push_back(Answer{mrNone, false, {}, option}); }

  std::vector<Call> Calls;
  // The texts of the errors shown by the default exception handler, in order.
  std::vector<std::string> Errors() const;

 private:
  bool Next(Answer &answer);
  std::deque<Answer> FAnswers;
};

}  // namespace Plexaro
