// The palette images that the design-time package carries, one BMP file per image, named after
// the component class in upper case.
#pragma once

#include <cstddef>

#include "platform/ide/Package.h"

namespace Plexaro {

extern const TPackageResource KZQRegisterResources[];
extern const std::size_t KZQRegisterResourceCount;

}  // namespace Plexaro
