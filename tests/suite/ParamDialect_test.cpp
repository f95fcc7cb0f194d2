// The shared tests of parameters read in the server's dialect on the built-in Sqlite driver.
#include "tests/suite/ParamDialectCases.h"
#include "tests/dbx/SqliteContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Drivers, ParamDialect, testing::Values(SqliteContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
