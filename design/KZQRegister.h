// The design-time package's unit KZQRegister: the package's registration entry, which the
// environment calls once it has loaded the package (and with it the runtime library).
#pragma once

#include "platform/ide/Package.h"

namespace Plexaro {

extern "C" {
// Puts the suite's eight components on the palette page "Plexaro", then registers its field
// classes as persistent classes and as field classes, in the same order.
void Register();
// The package's description, design-only mark and palette images.
const TPackageInfo *GetPackageInfo();
}

}  // namespace Plexaro
