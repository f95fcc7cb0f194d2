// The per-table copy of a data pump run without its window, over two SQLite files: the source
// statement, the delete mode by primary key, a batch mover that outlives the run, and a target
// table that fails to open.
#include "tools/src/PumpRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/KZQDbTables.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Both files hold "Line Items", keyed on (A, B). The source has (1,1), (1,2) and (3,3); the target
// has (1,2), (3,3) and (9,9). So two keys match, (1,1) is only in the source, and (9,9) is only in
// the target.
class PumpRunTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    for (const char *sql : {"create table \"Line Items\" (A int not null, B int not null, V varchar(5), primary key (A, B))",
                            "insert into \"Line Items\" values (1, 1, 'x'), (1, 2, 'y'), (3, 3, null)"})
      SqliteExec("src.db", sql);
    for (const char *sql : {"create table \"Line Items\" (A int not null, B int not null, V varchar(5), primary key (A, B))",
                            "insert into \"Line Items\" values (1, 2, 'old'), (3, 3, 'old'), (9, 9, 'keep')"})
      SqliteExec("tgt.db", sql);
    // The aliases point at the two files; DbxConfig and DbxTarget are the database names that Run
    // hands to TPumpRun.
    WriteAliases(SqliteAlias("Src", "src.db") + SqliteAlias("Tgt", "tgt.db"));
    Mover = Make<TKZQBatchMove>();
    Source = Make<TKZQDatabase>();
    Source->SetAliasName("Src");
    Source->SetDatabaseName("DbxConfig");
    Source->Open();
    Target = Make<TKZQDatabase>();
    Target->SetAliasName("Tgt");
    Target->SetDatabaseName("DbxTarget");
    Target->Open();
  }
  void TearDown() override {
    Mover.reset();
    Source.reset();
    Target.reset();
    SuiteTest::TearDown();
  }
  // Each call makes a new run over the same mover. Its callback appends every reported problem as
  // object, operation and message.
  std::unique_ptr<TPumpRun> Run() {
    return std::make_unique<TPumpRun>(Mover.get(), "DbxConfig", "DbxTarget",
                                      [this](const std::string &o, const std::string &op, const std::string &e) {
                                        Report.push_back({o, op, e});
                                      });
  }

  TComponentPtr<TKZQBatchMove> Mover;
  TComponentPtr<TKZQDatabase> Source, Target;
  Lines Report;
};

TEST(PumpSourceSQL, QuotesTheWholeNameSoReservedWordsAndBlanksWork) {
  // The whole name is quoted and inner quotes are doubled, so Order "Lines" becomes "Order
  // ""Lines""", and "a.b" stays one name rather than a schema and a table.
  EXPECT_EQ(PumpSourceSQL("CUSTOMERS"), "select * from \"CUSTOMERS\"");
  EXPECT_EQ(PumpSourceSQL("order"), "select * from \"order\"");
  EXPECT_EQ(PumpSourceSQL("Order \"Lines\""), "select * from \"Order \"\"Lines\"\"\"");
  EXPECT_EQ(PumpSourceSQL("a.b"), "select * from \"a.b\"");
}

TEST_F(PumpRunTest, DeleteModeRemovesTheRowsWithTheSourceKeysOnly) {
  auto run = Run();
  // The mapping is CRLF-separated target=source lines.
  run->CopyTable({"Line Items", "A=A\r\nB=B\r\nV=V\r\n", batDelete});
  // (1,2) and (3,3) are deleted by key; (9,9) has no source row, so it stays.
  EXPECT_EQ(SqliteValue("tgt.db", "select group_concat(A || '-' || B || '-' || V, ',') from \"Line Items\""),
            Variant("9-9-keep"));
  ASSERT_EQ(run->Counts().size(), 1u);
  // Read counts the three source rows; Written counts the two that were deleted.
  EXPECT_EQ(run->Counts()[0].Read, 3);
  EXPECT_EQ(run->Counts()[0].Written, 2);
  // The row (1, 1) has nothing to delete and is reported with its key.
  ASSERT_EQ(Report.size(), 1u) << ::testing::PrintToString(Report);
  EXPECT_EQ(Report[0][1], "DELETE");
  // The message lists each key field as "name: value" on a CRLF line.
  EXPECT_NE(Report[0][2].find("A: 1\r\nB: 1\r\n"), std::string::npos) << Report[0][2];
  EXPECT_EQ(run->Counts()[0].Reported, 1);
  // Destroying the run clears the mover's source, destination and key handler, so the mover that
  // outlives it holds nothing of the run's.
  run.reset();
  EXPECT_EQ(Mover->Source(), nullptr);
  EXPECT_EQ(Mover->Destination(), nullptr);
  EXPECT_FALSE(Mover->OnFindKey);
}

TEST_F(PumpRunTest, MappingsRenameColumnsAndOnlyUpdateWritesNoNewRows) {
  SqliteExec("src.db", "alter table \"Line Items\" add column W varchar(5)");
  SqliteExec("src.db", "update \"Line Items\" set W = 'w' || A || B");
  auto run = Run();
  // V=W fills target column V from the added source column W.
  run->CopyTable({"Line Items", "A=A\r\nB=B\r\nV=W\r\n", batUpdate});
  // Update mode rewrites only the matching keys, (1,2) and (3,3). (1,1) is not inserted, and (9,9)
  // is not touched.
  EXPECT_EQ(SqliteValue("tgt.db", "select group_concat(A || '-' || B || '-' || V, ',') from "
                                  "(select * from \"Line Items\" order by A, B)"),
            Variant("1-2-w12,3-3-w33,9-9-keep"));
  ASSERT_EQ(Report.size(), 1u) << ::testing::PrintToString(Report);
  EXPECT_EQ(Report[0][1], "UPDATE");
  EXPECT_NE(Report[0][2].find("A: 1\r\nB: 1\r\n"), std::string::npos) << Report[0][2];
  // Every row read is either written or reported: 3 = 2 + 1.
  EXPECT_EQ(run->Counts()[0].Read, run->Counts()[0].Written + run->Counts()[0].Reported);
}

TEST_F(PumpRunTest, AMissingTargetTableRaisesItsOpeningErrorInEveryMode) {
  for (TKZQBatchMode mode : {batAppend, batUpdate, batAppendUpdate}) {
    auto run = Run();
    // MessageOf runs the call and returns the text of the error it raises; the message must name
    // the table in upper case.
    const std::string message = Testing::MessageOf([&] { run->CopyTable({"Nowhere", "", mode}); });
    EXPECT_NE(message.find("NOWHERE"), std::string::npos) << message;
  }
}

}  // namespace
