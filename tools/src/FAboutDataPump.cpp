// The data pump's About box: filled once from the program file when it is created; its caption
// stays "Information".
#include "tools/src/FAboutDataPump.h"

#include "platform/gui/Application.h"

namespace Plexaro {

TfmAboutDataPump::TfmAboutDataPump(QWidget *AOwner) : TForm(AOwner) {
  BuildForm();
  FormCreate();
}

void TfmAboutDataPump::FormCreate() {
  UpdateInfo();
  Icon->SetIcon(Application().Icon());
}

void TfmAboutDataPump::UpdateInfo() {
  ShowVersionInfo();
}

void TfmAboutDataPump::ShowVersionInfo() {
  lbAppName->SetCaption(Application().Title());
  lbVersion->SetCaption(AboutVersionLine(lbVersion->Caption(), Application().ExeName()));
}

void TfmAboutDataPump::HyperLinkClick() {
  OpenAboutWebAddress();
}

}  // namespace Plexaro
