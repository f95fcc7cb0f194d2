// The partly read data sets' cases (PartialFetchCases.h) on SQLite.
#include "tests/suite/PartialFetchCases.h"
#include "tests/dbx/SqliteContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Drivers, PartialFetch, testing::Values(SqliteContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
