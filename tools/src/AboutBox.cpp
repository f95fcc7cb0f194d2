// The shared About box routines.
#include "tools/src/AboutBox.h"

#include "platform/gui/Application.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

void ShowAboutBox(const std::function<std::unique_ptr<TForm>()> &create) {
  // The unique_ptr frees the form when ShowModal returns and also when it throws.
  std::unique_ptr<TForm> form = create();
  form->ShowModal();
}

std::string AboutVersionLine(const std::string &format, const std::string &fileName) {
  TDateTime date = GetFileDateTime(fileName);
  // The numbers start at zero so that Format always gets defined values. Its arguments follow the
  // format's order: four numbers, then the date text.
  int major = 0, minor = 0, release = 0, build = 0;
  GetFileVersionNumbers(fileName, major, minor, release, build);
  return Format(format, {major, minor, release, build, DateTimeToStr(date)});
}

void OpenAboutWebAddress() {
  Application().GetUrlOpener().Open(AboutWebAddress);
}

}  // namespace Plexaro
