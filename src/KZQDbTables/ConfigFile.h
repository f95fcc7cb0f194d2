// Finding the alias configuration file: a path the program imposes, else the per-user registry
// value; and the process-wide switch for stripping desktop-file extensions from table names.
#pragma once

#include <string>

#include "platform/rtl/Registry.h"

namespace Plexaro {

// The custom name when one is set, without touching the registry. Otherwise the registry value
// (Build::RegistryValueName under HKEY_CURRENT_USER "\SOFTWARE\Plexaro"), or defaultPath when
// that value is missing or empty. A missing key raises ERegistryException "Cannot read Windows
// registry parameter ..."; with createKey the key is made instead, and the exception comes only
// when that fails.
std::string GetConfigFileName(bool createKey, const std::string &defaultPath);

// Writes path into the registry value; the key must exist, else ERegistryException as above and
// nothing is written.
void SetConfigFileNameInRegistry(const std::string &path);

// Imposes a path for this process; an empty path lets the registry count again.
void SetCustomConfigFileName(const std::string &path);
void SetCustomConfigFieName(const std::string &path);  // the same routine under a second name

// Forgets the session's cached copy of the alias configuration file, so that the next alias
// query reads the file as it is now. Connections are not touched.
void DropConfigIniFileCache();

// True by default: tables and queries strip ".DBF" and ".DB" from table names.
void Set_RemoveTableNameExt(bool value);
bool RemoveTableNameExt();

}  // namespace Plexaro
