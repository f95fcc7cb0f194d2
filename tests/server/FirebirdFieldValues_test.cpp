// The shared tests of date, time, Boolean and number columns run against the Firebird server
// of the run.
#include "tests/suite/FieldValues.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, FieldValues, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
