// The shared tests of results read from the server's cursor, on the MariaDB server of the run,
// and the statements the server gives no cursor, which buffer.
#include "tests/server/StreamingCases.h"
#include "tests/dbx/MySqlContext.h"

namespace Plexaro::Testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Servers, ServerStreaming, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

// A procedure call's rows come as results of their own, without a cursor: they are buffered.
TEST_P(ServerStreaming, AStatementWithoutACursorIsBuffered) {
  ExecSql(*FDb, "create procedure FIRST_THREE() select ID from T order by ID limit 3");
  auto statement = FDb->Prepare("call FIRST_THREE()");
  statement->SetForwardOnly(true);
  statement->Execute();
  EXPECT_FALSE(statement->Streaming());
  EXPECT_EQ(NextIds(*statement, 1), Range(1, 1));
  EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
  EXPECT_EQ(NextIds(*statement, 5), Range(2, 3));
}

}  // namespace
}  // namespace Plexaro::Testing
