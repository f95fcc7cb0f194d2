// The partly read data sets' cases (PartialFetchCases.h) on the Firebird server of the run.
#include "tests/suite/PartialFetchCases.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, PartialFetch, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
