// Test support: puts the suite's process-wide unit state back to how a fresh process has it,
// so each test case starts alike. Defined beside that state; not part of the suite's interface.
#pragma once

namespace Plexaro::Testing {

// Frees the cached alias configuration (and what else the unit's finalization frees), clears
// the custom configuration file name and sets RemoveTableNameExt back to True.
void ResetKZQDbTablesState();

}  // namespace Plexaro::Testing
