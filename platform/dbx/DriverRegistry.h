// The drivers by name: the built-in ones, those registered by the program, and modules loaded
// from the driver folders on first use. Names match without regard to ASCII case.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbx/DriverApi.h"

namespace Plexaro::Dbx {

class DriverRegistry {
 public:
  static DriverRegistry &Instance();

  // The driver of that name; for a name no driver answers, a NullDriver whose connect fails
  // with the reason. Never null. A module is looked for by the name alone: the folders of
  // ModuleFolders() in order, file ModuleFileName(name). A loaded module stays loaded.
  std::shared_ptr<Driver> GetDriver(std::string_view name);
  // Registers (or replaces) a driver under its own Name().
  void RegisterDriver(std::shared_ptr<Driver> driver);
  bool UnregisterDriver(std::string_view name);
  std::vector<std::string> DriverNames() const;  // the drivers known so far, in name order

  // PLEXARO_DRIVER_PATH (folders separated by ":"), then the installation's folder
  // <program folder>/../lib/plexaro/drivers.
  static std::vector<std::string> ModuleFolders();
  // "plexaro_driver_" + the name in lower case + ".so"; "" when the name holds anything but
  // ASCII letters, digits and "_" (so no name can reach outside the driver folders).
  static std::string ModuleFileName(std::string_view driverName);

 private:
  DriverRegistry();
  std::shared_ptr<Driver> LoadModule(const std::string &name);

  struct NameLess {
    bool operator()(const std::string &a, const std::string &b) const { return CompareText(a, b) < 0; }
  };
  std::map<std::string, std::shared_ptr<Driver>, NameLess> FDrivers;
};

// The built-in SQLite driver, registered by the registry itself.
std::shared_ptr<Driver> CreateSqliteDriver();

}  // namespace Plexaro::Dbx
