// The shared driver tests (tests/dbx/Conformance.cpp) run against the MariaDB server of the run.
#include "tests/dbx/Conformance.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {

INSTANTIATE_TEST_SUITE_P(Servers, DriverConformance, testing::Values(MySqlContext()), ConformanceName);
INSTANTIATE_TEST_SUITE_P(Servers, SchemaConformance, testing::Values(MySqlContext()), ConformanceName);

}  // namespace Plexaro::Testing
