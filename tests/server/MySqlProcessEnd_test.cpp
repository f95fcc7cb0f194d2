// The shared tests of how a program ends after using the MariaDB server of the run.
#include "tests/server/ProcessEndCases.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, ProcessEnd, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
