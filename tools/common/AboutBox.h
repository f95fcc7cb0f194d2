// The About box of both programs: one form (application icon and title, the version line of the
// program file, our copyright notice as a link to our web site, and OK) whose few differences
// between the programs are parameters; showing a box modally; the version line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPushButton>

#include "platform/gui/Forms.h"
#include "platform/gui/VersionInfo.h"

namespace Plexaro {

inline constexpr const char *SInformation = "Information";
inline constexpr const char *AboutCopyright = "Copyright \u00A9 2026 Plexaro";
inline constexpr const char *AboutWebAddress = "https://plexaro.example.org/";

// Creates a form, shows it modally and frees it, also when showing raises.
void ShowAboutBox(const std::function<std::unique_ptr<TForm>()> &create);
// The same for a form class: ShowAboutBox<TfmAboutQJW>().
template <typename AboutFormClass>
void ShowAboutBox() {
  ShowAboutBox([] { return std::unique_ptr<TForm>(new AboutFormClass(nullptr)); });
}

// The version line: format filled with the four version numbers of fileName and its date as
// text ("Version %d.%d (Build %d.%d) of %s").
std::string AboutVersionLine(const std::string &format, const std::string &fileName);

// A date and time as the user's regional settings write it: the short date and the time with
// seconds.
std::string AboutDateText(TDateTime value);

// Asks the desktop to open our web address; whether it could is not looked at.
void OpenAboutWebAddress();

// What one program's About box has of its own.
struct TAboutBoxLayout {
  const char *FormName;         // the form's object name
  const char *Caption;          // the caption as built
  bool CaptionNamesTitle;       // true: shown as "Information " and the application title
  const char *ImageName;        // the picture's object name
  int OKButtonLeft;
  int AppNameWidth;
  bool CopyrightOwnBackground;  // the link on a button-face background of its own
};

// Filled once from the program file when it is created.
class TAboutForm : public TForm {
 public:
  TAboutForm(QWidget *AOwner, const TAboutBoxLayout &layout);

  QPushButton *OKButton = nullptr;
  TLabel *lbCopyright = nullptr;
  TLabel *lbAppName = nullptr;
  TLabel *lbVersion = nullptr;
  TImage *Image = nullptr;  // named by the layout
  TBevel *Bevel = nullptr;

  void FormCreate();
  void HyperLinkClick();

 private:
  void BuildForm();  // AboutBox_form.cpp
  void UpdateInfo();
  void ShowVersionInfo();

  TAboutBoxLayout FLayout;
};

}  // namespace Plexaro
