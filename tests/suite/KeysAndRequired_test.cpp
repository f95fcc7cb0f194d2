// The shared tests of wide keys and required fields on the built-in Sqlite driver.
#include "tests/suite/KeysAndRequiredCases.h"
#include "tests/dbx/SqliteContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Drivers, KeysAndRequired, testing::Values(SqliteContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
