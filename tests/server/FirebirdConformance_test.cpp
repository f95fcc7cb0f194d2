// The shared driver tests (tests/dbx/Conformance.cpp) run against the Firebird database of the run.
#include "tests/dbx/Conformance.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {

INSTANTIATE_TEST_SUITE_P(Servers, DriverConformance, testing::Values(FirebirdContext()), ConformanceName);
INSTANTIATE_TEST_SUITE_P(Servers, SchemaConformance, testing::Values(FirebirdContext()), ConformanceName);

}  // namespace Plexaro::Testing
