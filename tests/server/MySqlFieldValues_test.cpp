// The shared tests of date, time, Boolean and number columns run against the MariaDB server
// of the run.
#include "tests/suite/FieldValues.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, FieldValues, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
