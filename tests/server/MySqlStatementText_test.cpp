// Statement text on the run's MariaDB server: what is inside /*! ... */ and /*M! ... */ is code,
// a statement goes to the server as it was written, and a routine's body (CASE ... END CASE
// included) keeps its semicolons, while a statement after it is refused.
#include <gtest/gtest.h>

#include "src/KZQDbTables.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/dbx/MySqlContext.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

class MySqlStatementText : public DriverSuiteTest {
 protected:
  static TComponentPtr<TKZQQuery> NewQuery(const std::string &sql) {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    return query;
  }
};

TEST_P(MySqlStatementText, ExecutableCommentsAreCode) {
  ExecSql(*FDb, "create table V (X integer)");
  ExecSql(*FDb, "insert into V values (1)");
  struct Case {
    const char *Sql;
    int Rows;  // what the server returns for it; -1: refused as a second statement
  };
  const Case cases[] = {
      {"select 1 as A from V /*! where 1 = 0 */", 0},
      {"select 1 as A from V /*!50000 limit 0 */", 0},
      {"select 1 as A from V /*M!100100 where 1 = 0 */", 0},
      {"/*!40101 select 1 as A from V where 1 = 0 */", 0},
      {"select 1 as A from V /*!99999 where 1 = 0 */", 1},  // newer than the server: a comment to it
      {"select 1 as A from V /* where 1 = 0 */", 1},
      {"select 1 as A from V /*+ no hint */ ;", 1},
      {"select 1 as A from V /*! ; select 2 */", -1},
      {"select 1 as A from V /*! where 1 = 0 */; select 2", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql);
    if (c.Rows < 0) {
      EXPECT_EQ(MessageOf([&] { FDb->Prepare(c.Sql); }), "MySQL: the command text holds more than one statement; one execute runs exactly one statement");
      auto query = NewQuery(c.Sql);
      EXPECT_THROW(query->Open(), EDatabaseError);
      continue;
    }
    EXPECT_EQ(Query(*FDb, c.Sql).size(), static_cast<size_t>(c.Rows));
    auto query = NewQuery(c.Sql);
    query->Open();
    EXPECT_EQ(query->RecordCount(), c.Rows);
  }
  // A dump file's settings, run as they are written.
  auto set = NewQuery("/*!40101 SET @X = 7 */");
  set->ExecSQL();
  auto read = NewQuery("select @X as X");
  read->Open();
  EXPECT_EQ(read->FieldByName("X")->AsInteger(), 7);
  ExecSql(*FDb, "/*!40101 SET @Y = 8 */;");
  EXPECT_EQ(Query(*FDb, "select @Y").at(0).at(0).AsInt64(), 8);
}

TEST_P(MySqlStatementText, ARoutinesBodyEndsOnlyWithTheRoutine) {
  const std::string body =
      "create procedure P(in K integer) begin\n"
      "  case K when 1 then select 'one'; else begin select 'other'; end; end case;\n"
      "  if K > 1 then select 'more'; end if;\n"
      "end";
  const std::string second = "MySQL: the command text holds more than one statement; one execute runs exactly one statement";
  EXPECT_EQ(MessageOf([&] { FDb->Prepare(body + "; select 3"); }), second);
  EXPECT_EQ(MessageOf([&] { FDb->Prepare(body + ";\ndrop table V"); }), second);
  ExecSql(*FDb, body + ";\n-- done");
  EXPECT_EQ(Query(*FDb, "select count(*) from information_schema.ROUTINES where ROUTINE_SCHEMA = database() "
                        "and ROUTINE_NAME = 'P'")
                .at(0)
                .at(0)
                .AsInt64(),
            1);
}

INSTANTIATE_TEST_SUITE_P(Servers, MySqlStatementText, testing::Values(MySqlContext()),
                         [](const auto &info) { return info.param.Name; });

}  // namespace
}  // namespace Plexaro::Testing
