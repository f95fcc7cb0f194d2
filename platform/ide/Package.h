// How a package module meets the environment: the two entries it exports by name, what it
// tells about itself (description, design-only mark, named resources such as palette images)
// and the lookup of a resource by name.
#pragma once

#include <cstddef>
#include <string_view>

namespace Plexaro {

// One named resource of a package: bytes the module carries (a palette image is a BMP file).
struct TPackageResource {
  const char *Name;           // upper case by convention, found without case
  const unsigned char *Data;  // the whole file
  std::size_t Size;           // bytes at Data
};

struct TPackageInfo {
  const char *Description;             // shown by the environment in its package list
  bool DesignOnly;                     // loaded by the environment only, never by programs
  const TPackageResource *Resources;   // ResourceCount entries
  std::size_t ResourceCount;
};

// Exported entries, C names: "Register" (no parameters) registers the package's classes;
// "GetPackageInfo" answers the package's TPackageInfo, valid while the module is loaded.
inline constexpr const char *PackageRegisterEntry = "Register";
inline constexpr const char *PackageInfoEntry = "GetPackageInfo";
using TPackageRegisterProc = void (*)();
using TGetPackageInfoProc = const TPackageInfo *(*)();

// The resource of that name (compared without case), or nullptr.
const TPackageResource *FindPackageResource(const TPackageInfo &info, std::string_view name);

}  // namespace Plexaro
