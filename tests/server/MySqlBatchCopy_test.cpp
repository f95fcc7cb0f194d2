// The batch mover's copy path into the run's MariaDB server: the same rows, counters and error
// events as the record loop, for the shared table of cases, from a SQLite source.
#include <gtest/gtest.h>

#include "tests/dbx/MySqlContext.h"
#include "tests/suite/BatchCopyCases.h"

namespace Plexaro::Testing {
namespace {

class MySqlBatchCopyTest : public SuiteTest {
 protected:
  void SetUp() override {
    const std::string reason = MySqlSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    SuiteTest::SetUp();
    MySqlEmptyDatabase();
    WriteAliases(SqliteAlias("CopySrc", "src.db") + ServerAlias("CopyDst", "MySQL", MySqlServerParams()));
    for (const std::string &sql : CopySourceSql()) SqliteExec("src.db", sql);
    ExecSql(Db(), "create table D (ID bigint not null primary key, NAME varchar(40) not null, QTY int check (QTY <> 30), STAMP datetime(3), NOTE varchar(60), DATA longblob, EXTRA varchar(10))");
  }
  Dbx::Connection &Db() {
    if (!FDb) FDb = ConnectDriver("MySQL", MySqlServerParams());
    return *FDb;
  }
  std::unique_ptr<Dbx::Connection> FDb;
};

TEST_F(MySqlBatchCopyTest, GivesWhatTheRecordLoopGives) {
  CopyTarget target;
  target.Alias = "CopyDst";
  target.Password = MySqlServerParams().Value("Password");
  target.Empty = [this] { ExecSql(Db(), "delete from D"); };
  target.Dump = [this] { return DumpTable(Db()); };
  ExpectCopyMatchesRecordLoop(target);
}

}  // namespace
}  // namespace Plexaro::Testing
