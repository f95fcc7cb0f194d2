// The shared tests of generated statements on the built-in Sqlite driver.
#include "tests/suite/GeneratedStatements.h"
#include "tests/dbx/SqliteContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Drivers, GeneratedStatements, testing::Values(SqliteContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
