// The batch mover's copy path into the run's MariaDB server: the same rows, counters and error
// events as the record loop, for the shared table of cases, from a SQLite source.
#include <gtest/gtest.h>

#include "tests/dbx/MySqlContext.h"
#include "tests/suite/BatchCopyCases.h"

namespace Plexaro::Testing {
namespace {

class MySqlBatchCopyTest : public CopyFromServerTest {
 protected:
  void SetUp() override {
    const std::string reason = MySqlSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    CopyFromServerTest::SetUp();
    MySqlEmptyDatabase();
    WriteAliases(SqliteAlias("CopySrc", "src.db") + ServerAlias("CopyDst", "MySQL", MySqlServerParams()));
    for (const std::string &sql : CopySourceSql()) SqliteExec("src.db", sql);
    ExecSql(Db(), "create table D (ID bigint not null primary key, NAME varchar(40) not null, QTY int check (QTY <> 30), STAMP datetime(3), NOTE varchar(60) default 'none', DATA longblob, EXTRA varchar(10) default 'dflt')");
    ExecSql(Db(), CopyNullableTableSql());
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
  target.Empty = [this] {
    ExecSql(Db(), "delete from D");
    ExecSql(Db(), "delete from DN");
  };
  target.Dump = [this] { return DumpTable(Db()); };
  ExpectCopyMatchesRecordLoop(target);
}

// Array binding inside a transaction: a chunk holding a refused row is run again row by row, so
// the rows before it stay written, the refused one is reported with its own message, and none
// after it runs. NULLs, text and time stamps travel in the arrays as single executes send them.
TEST_F(MySqlBatchCopyTest, ABulkExecuteReportsItsFailingRow) {
  ExecSql(Db(), "insert into D (ID, NAME) values (700, 'there')");
  const std::string single = MessageOf([&] { ExecSql(Db(), "insert into D (ID, NAME) values (?, ?)", {{700, ftLargeint}, {std::string("x"), ftString}}); });
  ASSERT_FALSE(single.empty());
  auto insert = Db().Prepare("insert into D (ID, NAME, QTY, STAMP) values (?, ?, ?, ?)");
  std::vector<std::vector<Variant>> rows;
  for (int id = 0; id < 1200; ++id)
    rows.push_back({Variant(id), Variant("n" + IntToStr(id)), id % 3 ? Variant(id) : Variant::Null(),
                    Variant(Stamp(2024, 2, 29, 13, 45, 56, id % 1000))});
  const std::vector<TFieldType> types = {ftLargeint, ftString, ftInteger, ftTimeStamp};
  Db().BeginTransaction(xilREADCOMMITTED);
  const Dbx::Statement::BulkResult result = insert->ExecuteBulk(rows, types);
  Db().Commit();
  EXPECT_EQ(result.Written, 700u);
  EXPECT_EQ(result.FailedRow, 700);
  EXPECT_EQ(result.Error, single);
  const auto counts = Query(Db(), "select count(*), count(QTY), sum(ID), max(STAMP) from D");
  EXPECT_EQ(counts.at(0).at(0).AsInt64(), 701);
  EXPECT_EQ(counts.at(0).at(1).AsInt64(), 466);
  EXPECT_EQ(counts.at(0).at(2).AsInt64(), 699 * 700 / 2 + 700);
  EXPECT_EQ(VarToStr(counts.at(0).at(3)), VarToStr(Variant(Stamp(2024, 2, 29, 13, 45, 56, 699))));

  // A clean run writes every row.
  ExecSql(Db(), "delete from D");
  Db().BeginTransaction(xilREADCOMMITTED);
  const Dbx::Statement::BulkResult clean = insert->ExecuteBulk(rows, types);
  Db().Commit();
  EXPECT_EQ(clean.Written, 1200u);
  EXPECT_EQ(clean.FailedRow, -1);
  EXPECT_EQ(Query(Db(), "select count(*) from D").at(0).at(0).AsInt64(), 1200);
}

// Within one array insert an Unassigned value takes the column's DEFAULT and a Null is NULL,
// whatever the neighbouring rows hold; a refused chunk run again row by row keeps both.
TEST_F(MySqlBatchCopyTest, ABulkInsertTellsDefaultFromNull) {
  ASSERT_TRUE(Db().Capabilities().BulkDefaults);
  auto insert = Db().Prepare("insert into D (ID, NAME, NOTE, EXTRA) values (?, ?, ?, ?)");
  const std::vector<TFieldType> types = {ftLargeint, ftString, ftString, ftString};
  const std::vector<std::vector<Variant>> rows = {
      {Variant(1), Variant("a"), Variant(), Variant::Null()},
      {Variant(2), Variant("b"), Variant::Null(), Variant()},
      {Variant(3), Variant("c"), Variant("x"), Variant("y")},
      {Variant(3), Variant("dup"), Variant(), Variant()},
      {Variant(4), Variant("d"), Variant(), Variant("z")},
  };
  const Dbx::Statement::BulkResult result = insert->ExecuteBulk(rows, types);
  EXPECT_EQ(result.Written, 3u);
  EXPECT_EQ(result.FailedRow, 3);
  EXPECT_EQ(DumpTable(Db()), "1|a|~|~|none|~|~|\n2|b|~|~|~|~|dflt|\n3|c|~|~|x|~|y|\n");
}

// The other way: the server's table is the source, read through the server's cursor, and a
// SQLite file the destination; the same cases give the same rows both ways of the mover.
TEST_F(MySqlBatchCopyTest, FromTheServerGivesWhatTheRecordLoopGives) {
  ExpectCopyFromServerMatchesRecordLoop(Db(), "MySQL", MySqlServerParams(), "create table S (ID bigint, NAME varchar(40), QTY int, STAMP datetime(3), NOTE varchar(60), DATA longblob)");
}

}  // namespace
}  // namespace Plexaro::Testing
