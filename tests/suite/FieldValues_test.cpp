// The shared tests of date, time, Boolean and number columns on the built-in Sqlite driver.
#include "tests/suite/FieldValues.h"
#include "tests/dbx/SqliteContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Drivers, FieldValues, testing::Values(SqliteContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
