// The data pump's About box: the link sits on a button-face background of its own.
#include "tools/pump/FAboutDataPump.h"

namespace Plexaro {

namespace {

constexpr TAboutBoxLayout PumpAboutLayout = {"fmAboutDataPump", "Information", false, "Icon", 268, 298, true};

}  // namespace

TfmAboutDataPump::TfmAboutDataPump(QWidget *AOwner) : TAboutForm(AOwner, PumpAboutLayout) {}

}  // namespace Plexaro
