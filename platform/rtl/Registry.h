// TRegistry: the per-user registry of the class library, kept in one INI-form file with one
// section per key path under HKEY_CURRENT_USER and one entry per string value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

PLEXARO_DECLARE_EXCEPTION(ERegistryException, Exception)

using HKEY = uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;

using REGSAM = uint32_t;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// The store: PLEXARO_REGISTRY_FILE when set, else $XDG_CONFIG_HOME/Plexaro/registry.ini, else
// ~/.config/Plexaro/registry.ini. Read afresh by every call, so other processes' writes show.
std::string RegistryFileName();

// Only HKEY_CURRENT_USER has a store; under any other root no key exists and none can be made.
// Key paths beginning with "\" start at the root, others below the open key; CurrentPath has no
// leading "\". A key exists when its section does, or a key below it. Every change takes an
// advisory lock (flock on the file name plus ".lock"), reads the file again, applies itself and
// rewrites the file through a temporary file and a rename, so writers in several processes
// lose none of one another's values; a new file is readable by its owner only (0600).
class TRegistry : public TObject {
 public:
  TRegistry() : TRegistry(KEY_ALL_ACCESS) {}
  explicit TRegistry(REGSAM access) : FAccess(access) {}
  ~TRegistry() override { CloseKey(); }
  TRegistry(const TRegistry &) = delete;
  TRegistry &operator=(const TRegistry &) = delete;

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY value);  // closes the open key
  REGSAM Access() const { return FAccess; }
  void SetAccess(REGSAM value) { FAccess = value; }
  const std::string &CurrentPath() const { return FCurrentPath; }

  // Opens the key with Access; with canCreate a missing key is made. False when the key is
  // missing and may not be made, or the store cannot be read or written.
  bool OpenKey(const std::string &key, bool canCreate);
  // Opens an existing key with KEY_READ, which then becomes Access.
  bool OpenKeyReadOnly(const std::string &key);
  void CloseKey();
  bool KeyExists(const std::string &key) const;

  // Values of the open key. A missing value reads as "". Writing needs KEY_SET_VALUE in the
  // access the key was opened with and an open key; a refusal or a failed write raises
  // ERegistryException.
  bool ValueExists(const std::string &name) const;
  std::string ReadString(const std::string &name) const;
  void WriteString(const std::string &name, const std::string &value);

 private:
  std::string ResolvePath(const std::string &key) const;

  HKEY FRootKey = HKEY_CURRENT_USER;
  REGSAM FAccess;
  REGSAM FOpenAccess = 0;  // the access the open key was opened with
  bool FKeyOpen = false;
  std::string FCurrentPath;
};

}  // namespace Plexaro
