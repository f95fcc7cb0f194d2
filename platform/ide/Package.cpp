// Resource lookup of a package module.
#include "platform/ide/Package.h"

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

const TPackageResource *FindPackageResource(const TPackageInfo &info, std::string_view name) {
  for (std::size_t i = 0; i < info.ResourceCount; ++i) {
    if (SameText(info.Resources[i].Name, name)) return &info.Resources[i];
  }
  return nullptr;
}

}  // namespace Plexaro
