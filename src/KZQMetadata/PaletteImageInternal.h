// The palette image of the schema metadata data set, which the runtime library carries itself
// (the design-time package has images for the other components only): the environment finds a
// component's image by its class name in upper case, in the package of the component's class.
#pragma once

#include <cstddef>

#include "platform/ide/Package.h"

namespace Plexaro {

extern const TPackageResource KZQMetadataResources[];
extern const std::size_t KZQMetadataResourceCount;

extern "C" {
// The runtime library's description, its mark as a package programs load, and its images.
const TPackageInfo *GetPackageInfo();
}

}  // namespace Plexaro
