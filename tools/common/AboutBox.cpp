// The About box: filling it from the program file, and the routines around it.
#include "tools/common/AboutBox.h"

#include <QDateTime>
#include <QLocale>

#include "platform/gui/Application.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

void ShowAboutBox(const std::function<std::unique_ptr<TForm>()> &create) {
  std::unique_ptr<TForm> form = create();
  form->ShowModal();
}

std::string AboutVersionLine(const std::string &format, const std::string &fileName) {
  TDateTime date = GetFileDateTime(fileName);
  int major = 0, minor = 0, release = 0, build = 0;
  GetFileVersionNumbers(fileName, major, minor, release, build);
  return Format(format, {major, minor, release, build, AboutDateText(date)});
}

std::string AboutDateText(TDateTime value) {
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  QLocale locale;  // the system locale unless the program chose another
  // The long time format of Qt ends with the time zone, which a file date does not carry.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove('t').trimmed();
  return (locale.toString(QDate(year, month, day), QLocale::ShortFormat) + " " +
          locale.toString(QTime(hour, minute, second), timeFormat))
      .toStdString();
}

void OpenAboutWebAddress() {
  Application().GetUrlOpener().Open(AboutWebAddress);
}

TAboutForm::TAboutForm(QWidget *AOwner, const TAboutBoxLayout &layout) : TForm(AOwner), FLayout(layout) {
  BuildForm();
  FormCreate();
}

void TAboutForm::FormCreate() {
  UpdateInfo();
  Image->SetIcon(Application().Icon());
}

void TAboutForm::UpdateInfo() {
  ShowVersionInfo();
}

void TAboutForm::ShowVersionInfo() {
  if (FLayout.CaptionNamesTitle) SetCaption(std::string(SInformation) + " " + Application().Title());
  lbAppName->SetCaption(Application().Title());
  // The label's own caption is the format, so the line is filled once per form.
  lbVersion->SetCaption(AboutVersionLine(lbVersion->Caption(), Application().ExeName()));
}

void TAboutForm::HyperLinkClick() {
  OpenAboutWebAddress();
}

}  // namespace Plexaro
