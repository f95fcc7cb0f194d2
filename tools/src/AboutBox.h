// What the two programs' About boxes share: showing a box modally, the version line, and our
// copyright notice with the web address it opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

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

}  // namespace Plexaro
