// Driver look-up by name. Modules are found by the driver's name only: no path from an alias
// or a drivers file ("LibraryName", "VendorLib") ever reaches dlopen. Modules are never
// unloaded, so the code behind a driver and its connections stays valid for the process.
#include "platform/dbx/DriverRegistry.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/NullDriver.h"

namespace Plexaro::Dbx {

namespace {

// One lock guards every registry operation; GetDriver holds it through LoadModule, so a module's
// dlopen and entry call run one at a time.
std::mutex &RegistryMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

DriverRegistry &DriverRegistry::Instance() {
  static DriverRegistry registry;
  return registry;
}

// The built-in SQLite driver is keyed by its own Name(), so GetDriver finds it without searching
// any folder.
DriverRegistry::DriverRegistry() {
  std::shared_ptr<Driver> sqlite = CreateSqliteDriver();
  FDrivers[sqlite->Name()] = sqlite;
}

// The map compares keys with CompareText, so a name that differs only in ASCII case finds the same
// driver. A NullDriver is returned but never stored, so a name that failed is looked for afresh on
// the next call.
std::shared_ptr<Driver> DriverRegistry::GetDriver(std::string_view name) {
  std::lock_guard lock(RegistryMutex());
  const std::string key(name);
  if (auto it = FDrivers.find(key); it != FDrivers.end()) return it->second;
  if (ModuleFileName(key).empty())
    return std::make_shared<NullDriver>(key, Format(DbxConsts::SDriverBadName, {key}));
  return LoadModule(key);
}

void DriverRegistry::RegisterDriver(std::shared_ptr<Driver> driver) {
  PLEXARO_ASSERT(driver != nullptr);
  std::lock_guard lock(RegistryMutex());
  FDrivers[driver->Name()] = std::move(driver);
}

bool DriverRegistry::UnregisterDriver(std::string_view name) {
  std::lock_guard lock(RegistryMutex());
  return FDrivers.erase(std::string(name)) > 0;
}

std::vector<std::string> DriverRegistry::DriverNames() const {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::string> names;
  for (const auto &entry : FDrivers) names.push_back(entry.second->Name());
  return names;
}

// Empty segments are skipped, so "/a::/b:" yields "/a" and "/b". The installation folder comes
// last, after every PLEXARO_DRIVER_PATH folder, and is left out when the executable's name is
// unknown.
std::vector<std::string> DriverRegistry::ModuleFolders() {
  std::vector<std::string> folders;
  if (const char *env = std::getenv("PLEXARO_DRIVER_PATH")) {
    std::string_view rest(env);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string folder(rest.substr(0, colon));
      if (!folder.empty()) folders.push_back(folder);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  const std::string exe = ExecutableFileName();
  if (!exe.empty()) folders.push_back(ExtractFilePath(exe) + "../lib/plexaro/drivers");
  return folders;
}

// For example, "MySql_2" becomes "plexaro_driver_mysql_2.so", while "../x" or "a.b" gives "" and
// never forms a path.
std::string DriverRegistry::ModuleFileName(std::string_view driverName) {
  if (driverName.empty()) return {};
  for (char c : driverName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return {};
  }
  return "plexaro_driver_" + LowerCase(driverName) + ".so";
}

// Only the first folder that holds the file is tried: a failure there ends the search with a
// NullDriver instead of trying later folders. RTLD_NOW resolves every symbol at load, so an
// unresolved one fails here rather than at a later call.
std::shared_ptr<Driver> DriverRegistry::LoadModule(const std::string &name) {
  const std::string file = ModuleFileName(name);
  for (const std::string &folder : ModuleFolders()) {
    const std::string path = IncludeTrailingPathDelimiter(folder) + file;
    if (!FileExists(path)) continue;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char *why = dlerror();
      return std::make_shared<NullDriver>(name, Format(DbxConsts::SDriverModuleLoad, {name, path, why ? why : ""}));
    }
    auto entry = reinterpret_cast<DriverEntryPoint>(dlsym(handle, DriverEntryPointName));
    if (!entry)
      return std::make_shared<NullDriver>(name, Format(DbxConsts::SDriverModuleNoEntry, {name, path, DriverEntryPointName}));
    // The module hands over a new driver, and from here the shared_ptr owns it.
    std::shared_ptr<Driver> driver(entry(DriverApiVersion));
    if (!driver) return std::make_shared<NullDriver>(name, Format(DbxConsts::SDriverModuleRefused, {name, path}));
    // A module whose driver reports another name is refused, so a file can only serve the name it
    // was found by.
    if (!SameText(driver->Name(), name))
      return std::make_shared<NullDriver>(name, Format(DbxConsts::SDriverModuleName, {name, path, driver->Name()}));
    FDrivers[driver->Name()] = driver;
    return driver;
  }
  return std::make_shared<NullDriver>(name, Format(DbxConsts::SDriverNotFound, {name, file}));
}

}  // namespace Plexaro::Dbx
