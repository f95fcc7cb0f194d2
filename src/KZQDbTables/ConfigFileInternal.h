// State of the unit KZQDbTables that only the suite's own code reaches: the cached copy of the
// alias configuration file and the unit's finalization.
#pragma once

#include "platform/rtl/IniFiles.h"

namespace Plexaro {

// Makes the cached copy on first use from GetConfigFileName(false, ""). The copy is never
// reloaded. A missing registry key raises and leaves no copy, so the next call tries again; a
// path that is empty or names no file gives an empty copy for the rest of the process.
void EnsureConfigIniFile();
// The cached copy, or nullptr until EnsureConfigIniFile made it.
TMemIniFile *ConfigIniFile();

// Runs at process exit (and between test cases): frees what the unit holds, in the unit's
// order, and clears the custom file name.
void FinalizeKZQDbTables();

}  // namespace Plexaro
