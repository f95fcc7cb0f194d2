// The administrator's About box: filled once from the program file when it is created.
#include "tools/src/FAboutQJW.h"

#include "platform/gui/Application.h"

namespace Plexaro {

TfmAboutQJW::TfmAboutQJW(QWidget *AOwner) : TForm(AOwner) {
  BuildForm();
  FormCreate();
}

void TfmAboutQJW::FormCreate() {
  UpdateInfo();
  Icona->SetIcon(Application().Icon());
}

void TfmAboutQJW::UpdateInfo() {
  ShowVersionInfo();
}

void TfmAboutQJW::ShowVersionInfo() {
  const std::string &program = Application().ExeName();
  SetCaption(std::string(SInformation) + " " + Application().Title());
  lbAppName->SetCaption(Application().Title());
  // The label's own caption is the format, so the line is filled once per form.
  lbVersion->SetCaption(AboutVersionLine(lbVersion->Caption(), program));
}

void TfmAboutQJW::HyperLinkClick() {
  OpenAboutWebAddress();
}

}  // namespace Plexaro
