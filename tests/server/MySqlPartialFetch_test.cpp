// The partly read data sets' cases (PartialFetchCases.h) on the MariaDB server of the run.
#include "tests/suite/PartialFetchCases.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, PartialFetch, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
