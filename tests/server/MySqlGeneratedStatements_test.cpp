// The shared tests of generated statements run against the MariaDB server of the run.
#include "tests/suite/GeneratedStatements.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, GeneratedStatements, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
