// The administrator's About box.
#include "tools/admin/FAboutQJW.h"

namespace Plexaro {

namespace {

constexpr TAboutBoxLayout AdminAboutLayout = {"fmAboutQJW", "Informations", true, "Icona", 270, 292, false};

}  // namespace

TfmAboutQJW::TfmAboutQJW(QWidget *AOwner) : TAboutForm(AOwner, AdminAboutLayout) {}

}  // namespace Plexaro
