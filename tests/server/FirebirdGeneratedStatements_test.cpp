// The shared tests of generated statements run against the Firebird server of the run; the
// shared file's own Sqlite instance is left out of this program's test list.
#include "tests/suite/GeneratedStatements_test.cpp"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, GeneratedStatements, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
