// The unit state of KZQDbTables for the alias configuration file, the routines that find and
// register its path, and the unit's finalization at process exit.
#include "src/KZQDbTables/ConfigFile.h"

#include <memory>

#include "plexaro_build.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/ConfigFileInternal.h"
#include "src/KZQDbTables/Session.h"
#include "tests/support/SuiteState.h"

namespace Plexaro {

namespace {

constexpr const char *ConfigRegistryKey = "\\SOFTWARE\\Plexaro";

// Constant-initialized, so usable from any other unit's start-up and still alive while the
// finalizer below runs.
std::string GCustomConfigFileName;
std::unique_ptr<TMemIniFile> GConfigIniFile;
bool GRemoveTableNameExt = true;

[[noreturn]] void RaiseRegistryError() {
  throw ERegistryException(Format(SKZQRegistryParamNotRead, {Build::RegistryValueName, ConfigRegistryKey}));
}

struct TUnitFinalization {
  TUnitFinalization() {}  // dynamic, so this runs before the state above is torn down
  ~TUnitFinalization() { FinalizeKZQDbTables(); }
} GUnitFinalization;

}  // namespace

std::string GetConfigFileName(bool createKey, const std::string &defaultPath) {
  std::string result = GCustomConfigFileName;
  if (!result.empty()) return result;
  TRegistry registry(KEY_READ);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (registry.OpenKey(ConfigRegistryKey, false)) {
    result = registry.ReadString(Build::RegistryValueName);
  } else {
    if (!createKey) RaiseRegistryError();
    TRegistry creator(KEY_ALL_ACCESS);
    creator.SetRootKey(HKEY_CURRENT_USER);
    if (!creator.OpenKey(ConfigRegistryKey, true)) RaiseRegistryError();
    result = creator.ReadString(Build::RegistryValueName);
  }
  return result.empty() ? defaultPath : result;
}

void SetConfigFileNameInRegistry(const std::string &path) {
  TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey(ConfigRegistryKey, false)) RaiseRegistryError();
  registry.WriteString(Build::RegistryValueName, path);
}

void SetCustomConfigFileName(const std::string &path) {
  GCustomConfigFileName = path;
}

void SetCustomConfigFieName(const std::string &path) {
  SetCustomConfigFileName(path);
}

void Set_RemoveTableNameExt(bool value) {
  GRemoveTableNameExt = value;
}

bool RemoveTableNameExt() {
  return GRemoveTableNameExt;
}

void EnsureConfigIniFile() {
  if (GConfigIniFile) return;
  std::string path = GetConfigFileName(false, std::string());
  GConfigIniFile = std::make_unique<TMemIniFile>(path);
}

void DropConfigIniFileCache() {
  GConfigIniFile.reset();
}

TMemIniFile *ConfigIniFile() {
  return GConfigIniFile.get();
}

// The global session, once the unit has one, goes first: it reads the cached copy.
void FinalizeKZQDbTables() {
  FinalizeKZQSession();
  GConfigIniFile.reset();
  GCustomConfigFileName.clear();
}

namespace Testing {

// For tests only: puts the unit back into its start-up state between cases.
void ResetKZQDbTablesState() {
  FinalizeKZQDbTables();
  GRemoveTableNameExt = true;
}

}  // namespace Testing

}  // namespace Plexaro
