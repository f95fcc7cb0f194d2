// Statement text on the run's Firebird database: q'...' literals with every delimiter the
// server takes are literals to the statement check, the parameter parsing and the server, and a
// statement goes to the server as it was written.
#include <gtest/gtest.h>

#include "src/KZQDbTables.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/dbx/FirebirdContext.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

class FirebirdStatementText : public DriverSuiteTest {};

TEST_P(FirebirdStatementText, QuoteLiteralsAreLiterals) {
  ExecSql(*FDb, "create table V (X integer)");
  ExecSql(*FDb, "insert into V values (1)");
  struct Case {
    const char *Sql;
    const char *Value;  // the first column's; nullptr: refused as a second statement
  };
  const Case cases[] = {
      {"select q'{it's;x}' as A from V", "it's;x"},
      {"select Q'(a;)b)' as A from V", "a;)b"},
      {"select q'[a'';b]' as A from V;", "a'';b"},
      {"select q'<x;'>' as A from V -- it's", "x;'"},
      {"select q'!a'b;!' as A from V", "a'b;"},
      {"select q'#:P;'#' as A from V", ":P;'"},
      {"select q'{it's :P}' as A from V", "it's :P"},
      {"select q'{a}' as A from V; select 2 from V", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql);
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(c.Sql);
    if (!c.Value) {
      EXPECT_EQ(MessageOf([&] { FDb->Prepare(c.Sql); }), "Firebird: the command text holds more than one statement; one execute runs exactly one statement");
      EXPECT_THROW(query->Open(), EDatabaseError);
      continue;
    }
    const std::vector<Dbx::Row> rows = Query(*FDb, c.Sql);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(VarToStr(rows[0][0]), c.Value);
    query->Open();
    ASSERT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->FieldByName("A")->AsString(), c.Value);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, FirebirdStatementText, testing::Values(FirebirdContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
