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

// Statements that give rows but are no SELECT (the server keeps no cursor for them) open as
// queries, and the pooled connection serves the next statement.
TEST_P(ServerStreaming, StatementsWithRowsThatAreNoSelectOpen) {
  for (const char *sql : {"check table T", "explain select * from T", "analyze table T", "optimize table T",
                          "repair table T", "checksum table T", "show create table T"}) {
    SCOPED_TRACE(sql);
    auto statement = FDb->Prepare(sql);
    statement->SetForwardOnly(true);
    statement->Execute();
    EXPECT_FALSE(statement->Streaming());
    EXPECT_TRUE(statement->Next());
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    query->Open();
    EXPECT_FALSE(query->IsEmpty());
    query->Close();
    auto plain = Make<TKZQQuery>();
    plain->SetDatabaseName("Main");
    plain->SQL()->SetText("select count(*) as N from T");
    plain->Open();
    ASSERT_EQ(plain->Database(), query->Database());
    EXPECT_EQ(plain->FieldByName("N")->AsInteger(), StreamRows);
  }
}

// An execute the server refuses, with or without a cursor asked for, leaves the connection
// ready for the next statement.
TEST_P(ServerStreaming, AFailedExecuteLeavesTheConnectionUsable) {
  for (const bool forwardOnly : {true, false}) {
    SCOPED_TRACE(forwardOnly ? "forward-only" : "buffered");
    for (const char *sql : {"select ID from T where ID = (select ID from T)", "insert into T (ID) values (1)"}) {
      SCOPED_TRACE(sql);
      auto failing = FDb->Prepare(sql);
      failing->SetForwardOnly(forwardOnly);
      const std::string message = MessageOf([&] {
        failing->Execute();
        while (failing->Next()) {
        }
      });
      EXPECT_NE(message, "");
      EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
      auto again = Stream("select ID from T order by ID");
      EXPECT_EQ(NextIds(*again, 3), Range(1, 3));
    }
  }
}

}  // namespace
}  // namespace Plexaro::Testing
