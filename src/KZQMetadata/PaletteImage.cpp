// The runtime library's package information, with the image embedded from design/res/runtime.
#include "src/KZQMetadata/PaletteImageInternal.h"

#include <string>

#include "plexaro_build.h"

namespace Plexaro {

const TPackageInfo *GetPackageInfo() {
  static const std::string description = std::string("Plexaro KZQ Data Access Components for ") + Build::Tag;
  static const TPackageInfo info{description.c_str(), false, KZQMetadataResources, KZQMetadataResourceCount};
  return &info;
}

}  // namespace Plexaro
