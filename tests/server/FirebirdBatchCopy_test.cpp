// The batch mover's copy path into the run's Firebird server: the same rows, counters and error
// events as the record loop, for the shared table of cases, from a SQLite source.
#include <gtest/gtest.h>

#include "tests/dbx/FirebirdContext.h"
#include "tests/suite/BatchCopyCases.h"

namespace Plexaro::Testing {
namespace {

class FirebirdBatchCopyTest : public CopyFromServerTest {
 protected:
  void SetUp() override {
    const std::string reason = FirebirdSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    CopyFromServerTest::SetUp();
    FirebirdEmptyDatabase();
    WriteAliases(SqliteAlias("CopySrc", "src.db") + ServerAlias("CopyDst", "Firebird", FirebirdServerParams()));
    for (const std::string &sql : CopySourceSql()) SqliteExec("src.db", sql);
    ExecSql(Db(), "create table D (ID bigint not null primary key, NAME varchar(40) not null, QTY int check (QTY <> 30), STAMP timestamp, NOTE varchar(60) default 'none', DATA blob sub_type binary, EXTRA varchar(10) default 'dflt')");
    ExecSql(Db(), CopyNullableTableSql());
  }
  Dbx::Connection &Db() {
    if (!FDb) FDb = ConnectDriver("Firebird", FirebirdServerParams());
    return *FDb;
  }
  std::unique_ptr<Dbx::Connection> FDb;
};

TEST_F(FirebirdBatchCopyTest, GivesWhatTheRecordLoopGives) {
  CopyTarget target;
  target.Alias = "CopyDst";
  target.Password = FirebirdServerParams().Value("Password");
  target.Empty = [this] {
    ExecSql(Db(), "delete from D");
    ExecSql(Db(), "delete from DN");
  };
  target.Dump = [this] { return DumpTable(Db()); };
  ExpectCopyMatchesRecordLoop(target);
}

// The other way: the server's table is the source, read through the server's cursor, and a
// SQLite file the destination; the same cases give the same rows both ways of the mover.
TEST_F(FirebirdBatchCopyTest, FromTheServerGivesWhatTheRecordLoopGives) {
  ExpectCopyFromServerMatchesRecordLoop(Db(), "Firebird", FirebirdServerParams(), "create table S (ID bigint, NAME varchar(40), QTY int, STAMP timestamp, NOTE varchar(60), DATA blob sub_type binary)");
}

}  // namespace
}  // namespace Plexaro::Testing
