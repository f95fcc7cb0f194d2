// The shared driver tests (tests/dbx/Conformance.cpp) run on the built-in Sqlite driver, on a
// fresh database file of each test's own.
#include "tests/dbx/Conformance.h"
#include "tests/dbx/SqliteContext.h"

namespace Plexaro::Testing {

INSTANTIATE_TEST_SUITE_P(Drivers, DriverConformance, testing::Values(SqliteContext()), ConformanceName);
INSTANTIATE_TEST_SUITE_P(Drivers, SchemaConformance, testing::Values(SqliteContext()), ConformanceName);

}  // namespace Plexaro::Testing
