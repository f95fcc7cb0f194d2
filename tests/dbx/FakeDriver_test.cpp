// The fake driver as tests of the upper layers use it: canned rows, the command log and the
// scripted faults.
#include <gtest/gtest.h>

#include "platform/dbx/DriverRegistry.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/dbx/DbxTestUtil.h"

namespace Plexaro::Testing {
namespace {

using Dbx::FakePoint;
using Dbx::FakeResult;

// Each test registers the fake driver and clears the shared script before and after it runs.
// Without that, rules, the command log, scripted faults and capability changes from one test would
// carry into the next.
class FakeDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    Dbx::RegisterFakeDriver();
    Script().Reset();
  }
  void TearDown() override { Script().Reset(); }
  static Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }
  // Each call makes a new connection, so the log gets one "connect" line per call. The fake-driver
  // tests later read back the "Database" value under the key "database".
  static std::unique_ptr<Dbx::Connection> Open() {
    return Dbx::DriverRegistry::Instance().GetDriver("fake")->Connect({{"Database", "x"}});
  }
  static Dbx::ColumnDesc Col(const char *name, TFieldType type) {
    Dbx::ColumnDesc c;
    c.Name = name;
    c.DataType = type;
    return c;
  }
  // The IDs run 3, 1, 2 so that a test can see the rows come back in the order given, not sorted.
  // The third row's NAME is NULL.
  static FakeResult Customers() {
    FakeResult r;
    r.Columns = {Col("ID", ftInteger), Col("NAME", ftString)};
    r.Rows = {{3, "Carla"}, {1, "Anna"}, {2, Variant::Null()}};
    return r;
  }
};

TEST_F(FakeDriverTest, ServesCannedRowsInTheOrderGivenToExactText) {
  Script().On("select * from CUSTOMER", Customers());
  auto db = Open();
  // The trailing blank still matches the rule's text "select * from CUSTOMER".
  auto st = ExecSql(*db, "select * from CUSTOMER ");
  // The NAME size checked next is 5, the length of "Carla", the longest scripted value ("Anna" has
  // 4).
  EXPECT_EQ(ColumnNames(*st), (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(st->Columns()[1].Size, 5);  // a scripted string column without size fits its values
  const auto rows = AllRows(*st);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1].AsString(), "Carla");
  EXPECT_TRUE(rows[2][1].IsNull());
  // Names keep their case: another spelling is another statement.
  EXPECT_TRUE(ExecSql(*db, "SELECT * FROM customer")->Columns().empty());
}

TEST_F(FakeDriverTest, RulesMatchByPrefixAndRunOut) {
  FakeResult first, second;
  first.RowsAffected = 1;
  first.Identity = 41;
  second.RowsAffected = 7;
  // On returns the script, so the calls chain. The trailing "*" makes the text a prefix. The limit
  // 1 lets the first rule answer once, so the second insert falls through to the second rule.
  Script().On("insert into T*", first, 1).On("insert into T*", second);
  auto db = Open();
  auto a = ExecSql(*db, "insert into T (A) values (?)", {{1, ftInteger}});
  EXPECT_EQ(a->RowsAffected(), 1);
  // The serving result's Identity becomes the connection's LastIdentity.
  EXPECT_EQ(db->LastIdentity(), 41);
  EXPECT_EQ(ExecSql(*db, "insert into T (A) values (?)", {{2, ftInteger}})->RowsAffected(), 7);
  // A statement that no rule matches gets an empty result with zero rows affected.
  EXPECT_EQ(ExecSql(*db, "update T set A = 1")->RowsAffected(), 0);
}

TEST_F(FakeDriverTest, LogsEveryCommandWithItsValues) {
  auto db = Open();
  db->BeginTransaction(xilREPEATABLEREAD);
  // Execute logs its bound values after the text. A string is quoted with its inner quote doubled,
  // and a null is logged as NULL.
  ExecSql(*db, "update T set A = ? where B = ?", {{"it's", ftString}, {Variant::Null(), ftInteger}});
  db->Commit();
  db->SetOption(202, 1);
  db->GetIndexes("main", "ORDERS");
  db->Close();
  EXPECT_EQ(Script().LogLines(),
            (std::vector<std::string>{"connect", "begin 1", "prepare update T set A = ? where B = ?",
                                      "execute update T set A = ? where B = ? ['it''s', NULL]", "commit",
                                      "option 202 [1]", "schema indexes main.ORDERS", "close"}));
  EXPECT_EQ(Script().LastConnectParams.Value("database"), "x");
}

TEST_F(FakeDriverTest, TheNthExecuteFails) {
  // Only the second execute fails: occurrence 1 and occurrence 3 both pass.
  Script().FailOn(FakePoint::Execute, 2, "Fake: lost the second one");
  auto db = Open();
  auto st = db->Prepare("delete from T");
  EXPECT_NO_THROW(st->Execute());
  EXPECT_EQ(MessageOf([&] { st->Execute(); }), "Fake: lost the second one");
  EXPECT_NO_THROW(st->Execute());
  // The failed execute still counts, so three calls give 3.
  EXPECT_EQ(Script().Occurrences(FakePoint::Execute), 3);
}

TEST_F(FakeDriverTest, AFailedCommitLeavesTheTransactionOpen) {
  // The commit fault leaves the transaction open, so the caller must still roll back.
  Script().FailOn(FakePoint::Commit, 1, "Fake: deadlock");
  auto db = Open();
  db->BeginTransaction(xilREADCOMMITTED);
  EXPECT_THROW(db->Commit(), EDatabaseError);
  EXPECT_TRUE(db->InTransaction());
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  db->BeginTransaction(xilREADCOMMITTED);
  EXPECT_NO_THROW(db->Commit());  // only the first commit was scripted to fail
}

TEST_F(FakeDriverTest, AFailedConnectGivesNoConnection) {
  Script().FailOn(FakePoint::Connect, 1, "Fake: host unreachable");
  EXPECT_EQ(MessageOf([] { Open(); }), "Fake: host unreachable");
  // That connect is occurrence 2, which is not scripted to fail.
  EXPECT_NO_THROW(Open());
}

TEST_F(FakeDriverTest, ADisconnectAfterNRowsLosesTheConnection) {
  // The disconnect is chained onto the rule. Two rows come back, then the third Next throws and
  // the connection is gone. After that, prepare fails with the closed-connection message and the
  // statement's values throw.
  Script().On("select * from CUSTOMER", Customers()).DisconnectAfterRows(2, "Fake: server went away");
  auto db = Open();
  auto st = ExecSql(*db, "select * from CUSTOMER");
  ASSERT_TRUE(st->Next());
  ASSERT_TRUE(st->Next());
  EXPECT_EQ(MessageOf([&] { st->Next(); }), "Fake: server went away");
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(MessageOf([&] { db->Prepare("select 1"); }), "Fake: the connection is closed");
  EXPECT_THROW(st->Value(0), EDatabaseError);
}

TEST_F(FakeDriverTest, RefusesASecondStatementAndFollowsItsCapabilities) {
  auto db = Open();
  EXPECT_EQ(MessageOf([&] { db->Prepare("delete from A; delete from B"); }),
            "Fake: the command text holds more than one statement; one execute runs exactly one statement");
  // A semicolon followed only by a comment does not make a second statement.
  EXPECT_NO_THROW(db->Prepare("delete from A; -- and nothing else"));
  db->BeginTransaction(xilREADCOMMITTED);
  // Without NestedTransactions, a second begin while one is open throws.
  EXPECT_THROW(db->BeginTransaction(xilREADCOMMITTED), EDatabaseError);
  db->Rollback();
  // The capability is changed on an already open connection, and the second begin below then
  // succeeds.
  Script().Capabilities.NestedTransactions = true;
  db->BeginTransaction(xilREADCOMMITTED);
  db->BeginTransaction(xilREADCOMMITTED);
  EXPECT_EQ(db->TransactionDepth(), 2);
  db->Close();  // rolls back what is open
  EXPECT_EQ(Script().LogLines().back(), "close");
  // Close first rolls back the open transactions, then logs "close" last.
  EXPECT_EQ(Script().LogLines()[Script().LogLines().size() - 2], "rollback");
}

TEST_F(FakeDriverTest, ProceduresReturnTheirScriptedOutputs) {
  FakeResult r;
  // Outputs line up by parameter position. Index 0 is left Unassigned for the input ID, and index
  // 1 carries TOTAL.
  r.Outputs = {Unassigned, 42};
  Script().On("GET_TOTAL", r);
  auto db = Open();
  auto call = db->PrepareProcedure("GET_TOTAL", {{"ID", Dbx::ParamDirection::Input, ftInteger},
                                                {"TOTAL", Dbx::ParamDirection::Output, ftInteger}});
  call->Bind(0, 7, ftInteger);
  call->Execute();
  EXPECT_EQ(call->OutputValue(1).AsInteger(), 42);
  // The call line shows the bound input 7 and the unbound output as NULL.
  EXPECT_EQ(Script().LogLines().back(), "call GET_TOTAL [7, NULL]");
  Script().Capabilities.StoredProcedures = false;
  // With StoredProcedures off, preparing a procedure throws before any name is used.
  EXPECT_EQ(MessageOf([&] { db->PrepareProcedure("GET_TOTAL", {}); }), "Fake: this driver has no stored procedures");
}

TEST_F(FakeDriverTest, SchemaFactsMatchNamesWithTheirExactCase) {
  Dbx::IndexInfo pk;
  pk.Table = "Orders";
  pk.Name = "PK_ORDERS";
  pk.Primary = pk.Unique = true;
  pk.Columns = {{"ID", true}};
  Script().Indexes = {pk};
  Script().Tables = {{"", "", "Orders", Dbx::TableKind::Table}, {"", "", "sys_x", Dbx::TableKind::SystemTable}};
  auto db = Open();
  EXPECT_EQ(db->GetIndexes("", "Orders").size(), 1u);
  // Index lookups compare the table name with its exact case, so "ORDERS" misses "Orders".
  EXPECT_TRUE(db->GetIndexes("", "ORDERS").empty());
  EXPECT_EQ(db->GetTables({"", "Ord%"}, false).size(), 1u);
  // The "%" pattern is matched case-sensitively too.
  EXPECT_TRUE(db->GetTables({"", "ord%"}, false).empty());
  // The true argument asks for system tables, which gives sys_x.
  EXPECT_EQ(db->GetTables({"", ""}, true).at(0).Name, "sys_x");
}

}  // namespace
}  // namespace Plexaro::Testing
