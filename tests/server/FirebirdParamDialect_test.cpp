// The shared tests of parameters read in the server's dialect on the Firebird server of the run.
#include "tests/suite/ParamDialectCases.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, ParamDialect, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
