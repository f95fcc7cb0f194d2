// The shared tests of wide keys and required fields on the MariaDB server of the run.
#include "tests/suite/KeysAndRequiredCases.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, KeysAndRequired, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
