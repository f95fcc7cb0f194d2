// The shared driver tests run against the MariaDB server of the run. The shared file is built
// into this program as it is; its own Sqlite instances are left out of this program's test list.
#include "tests/dbx/Conformance_test.cpp"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, DriverConformance, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });
INSTANTIATE_TEST_SUITE_P(Servers, SchemaConformance, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
