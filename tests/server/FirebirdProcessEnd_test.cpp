// The shared tests of how a program ends after using the Firebird server of the run.
#include "tests/server/ProcessEndCases.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, ProcessEnd, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
