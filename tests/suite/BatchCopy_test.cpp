// The batch mover's copy path on SQLite: the same result as the record loop for a table of
// cases, forward-only results that leave no statement behind, and the bulk execute's report of
// a failing row.
#include <gtest/gtest.h>

#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables/BatchCopy.h"
#include "tests/suite/BatchCopyCases.h"

using namespace Plexaro;
using namespace Plexaro::Testing;

namespace {

class BatchCopyTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    WriteAliases(SqliteAlias("CopySrc", "src.db") + SqliteAlias("CopyDst", "dst.db"));
    for (const std::string &sql : CopySourceSql()) SqliteExec("src.db", sql);
    SqliteExec("dst.db",
               "create table D (ID bigint not null primary key, NAME varchar(40) not null, QTY int check (QTY <> 30), "
               "STAMP timestamp, NOTE varchar(60) default 'none', DATA blob, EXTRA varchar(10) default 'dflt')");
    SqliteExec("dst.db", CopyNullableTableSql());
  }
  std::unique_ptr<Dbx::Connection> Connect(const std::string &file) const {
    return Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect({{"Database", Dir().File(file)}});
  }
};

TEST_F(BatchCopyTest, GivesWhatTheRecordLoopGives) {
  CopyTarget target;
  target.Alias = "CopyDst";
  target.Empty = [this] {
    SqliteExec("dst.db", "delete from D");
    SqliteExec("dst.db", "delete from DN");
  };
  target.Dump = [this] {
    auto db = Connect("dst.db");
    return DumpTable(*db);
  };
  ExpectCopyMatchesRecordLoop(target);
}

// A reader that stops halfway must not keep SQLite's cursor: a pending statement would hold
// the table (DROP TABLE fails with "database table is locked") and the file's read lock.
TEST_F(BatchCopyTest, AForwardOnlyResultClosedHalfwayLeavesNoStatement) {
  auto db = Connect("src.db");
  auto statement = db->Prepare("select * from S");
  statement->SetForwardOnly(true);
  statement->Execute();
  EXPECT_TRUE(statement->Streaming());
  ASSERT_TRUE(statement->Next());
  ASSERT_TRUE(statement->Next());
  EXPECT_EQ(statement->Value(0).AsInt64(), 2);
  statement->Close();
  EXPECT_NO_THROW(db->Prepare("create table S2 as select * from S")->Execute());
  EXPECT_NO_THROW(db->Prepare("drop table S2")->Execute());

  // Expressions need every value to be typed: those results are read whole.
  auto expression = db->Prepare("select ID + 1 from S");
  expression->SetForwardOnly(true);
  expression->Execute();
  EXPECT_FALSE(expression->Streaming());

  // A suite query that fetched one packet of two and was closed.
  WriteAliases(SqliteAlias("CopySrc", "src.db"));
  auto query = Make<TKZQQuery>();
  query->SetDatabaseName("CopySrc");
  query->SetPacketRecords(2);
  query->SQL()->SetText("select * from S");
  query->Open();
  query->Next();
  EXPECT_EQ(query->RecordCount(), 2);
  query->Close();
  EXPECT_NO_THROW(db->Prepare("drop table S")->Execute());
}

TEST_F(BatchCopyTest, AForwardOnlyResultReadsLikeABufferedOne) {
  auto db = Connect("src.db");
  auto read = [&](bool forwardOnly) {
    auto statement = db->Prepare("select * from S order by ID");
    statement->SetForwardOnly(forwardOnly);
    std::vector<std::string> lines;
    for (int pass = 0; pass < 2; ++pass) {  // a second Execute starts afresh
      statement->Execute();
      while (statement->Next()) {
        std::string line;
        for (size_t k = 0; k < statement->Columns().size(); ++k)
          line += ValueLineText(statement->Value(static_cast<int>(k))) + "|";
        lines.push_back(line);
      }
      EXPECT_FALSE(statement->Next());
    }
    return lines;
  };
  const auto buffered = read(false);
  EXPECT_EQ(buffered.size(), 14u);
  EXPECT_EQ(read(true), buffered);
}

// The rows before the failing one are written, the failing one is reported with the message a
// single execute gives, and nothing after it runs.
TEST_F(BatchCopyTest, ABulkExecuteReportsItsFailingRow) {
  auto db = Connect("dst.db");
  db->Prepare("insert into D (ID, NAME) values (3, 'there')")->Execute();
  const std::string single = MessageOf([&] {
    auto st = db->Prepare("insert into D (ID, NAME) values (?, ?)");
    st->Bind(0, 3, ftLargeint);
    st->Bind(1, std::string("again"), ftString);
    st->Execute();
  });
  ASSERT_FALSE(single.empty());
  auto insert = db->Prepare("insert into D (ID, NAME) values (?, ?)");
  std::vector<std::vector<Variant>> rows;
  for (int id : {1, 2, 3, 4, 5}) rows.push_back({Variant(id), Variant(std::string("n") + IntToStr(id))});
  const Dbx::Statement::BulkResult result = insert->ExecuteBulk(rows, {ftLargeint, ftString});
  EXPECT_EQ(result.Written, 2u);
  EXPECT_EQ(result.FailedRow, 2);
  EXPECT_EQ(result.Error, single);
  EXPECT_EQ(VarToStr(SqliteValue("dst.db", "select group_concat(ID || NAME, ',') from (select * from D order by ID)")),
            "1n1,2n2,3there");

  const Dbx::Statement::BulkResult clean = insert->ExecuteBulk({{Variant(4), Variant(std::string("n4"))}}, {ftLargeint, ftString});
  EXPECT_EQ(clean.Written, 1u);
  EXPECT_EQ(clean.FailedRow, -1);
}

// A source of the driver framework itself (a TSQLQuery on the database's connection, which
// converts no column) takes the copy path and writes what the record loop writes from it,
// and what the suite's own query writes: keys, NULLs, blobs, time stamps into a time-stamp
// column and into a text column.
TEST_F(BatchCopyTest, AFrameworkQueryAsSourceCopiesAsTheRecordLoop) {
  for (const char *sql : {"select * from S order by ID", "select ID, NAME, STAMP as NOTE, DATA from S order by ID"}) {
    SCOPED_TRACE(sql);
    std::string contents[2];
    std::vector<std::string> events[2];
    int moved[2] = {0, 0};
    for (const bool recordLoop : {false, true}) {
      SqliteExec("dst.db", "delete from D");
      {
        auto sourceDb = Make<TKZQDatabase>();
        sourceDb->SetAliasName("CopySrc");
        sourceDb->SetDatabaseName("FrameworkSource");
        sourceDb->SetLoginPrompt(false);
        sourceDb->Open();
        auto source = Make<TSQLQuery>();
        source->SetSQLConnection(sourceDb->SQLConnection());
        source->SQL()->SetText(sql);
        auto table = Make<TKZQTable>();
        table->SetDatabaseName("CopyDst");
        table->SetTableName("D");
        table->SetUpdateMode(upWhereKeyOnly);
        if (recordLoop) table->BeforePost = [](TDataSet *) {};
        auto mover = Make<TKZQBatchMove>();
        mover->SetSource(source.get());
        mover->SetDestination(table.get());
        mover->OnAppendError = mover->OnUnespectedError = [&](TKZQBatchMove *sender, const std::string &message) {
          std::string lines;
          for (const std::string &line : Lines(*sender->RecordValueList())) lines += line + "; ";
          events[recordLoop].push_back(message + " | " + lines);
        };
        mover->Execute();
        EXPECT_EQ(mover->UsedCopyPath(), !recordLoop);
        moved[recordLoop] = mover->MovedCount();
      }
      contents[recordLoop] = DumpTable(*Connect("dst.db"));
    }
    EXPECT_EQ(contents[0], contents[1]);
    EXPECT_EQ(events[0], events[1]);
    EXPECT_EQ(moved[0], moved[1]);
    EXPECT_GE(moved[0], 6);  // with QTY, its row of 30 is refused
    EXPECT_NE(contents[0].find("2024-02-29 13:45:56.789"), std::string::npos) << contents[0];

    // The suite's query over the same rows writes the same.
    CopyTarget target;
    target.Alias = "CopyDst";
    target.Empty = [this] { SqliteExec("dst.db", "delete from D"); };
    target.Dump = [this] { return DumpTable(*Connect("dst.db")); };
    const MoveOutcome suite = RunCopyCase({"suite query", sql, 0}, target, false);
    EXPECT_TRUE(suite.CopyPath);
    EXPECT_EQ(suite.Content, contents[0]);
  }
}

}  // namespace
