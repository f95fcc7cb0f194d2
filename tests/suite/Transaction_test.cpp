// Transactions of a database: commit and rollback on SQLite, the rollback at disconnect, and
// the refusals that keep one database from ending a transaction it was not handed.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include "platform/dbx/SqlDataSet.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// Fixture for transaction tests. It provides two aliases: Main, which is SQLite on main.db, and
// Fake, which uses the fake driver with dirtyread isolation. Each test starts with table T empty
// and with a fake script that holds no log lines or failure points from an earlier test.
class TransactionTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    Dbx::RegisterFakeDriver();
    // The script is global to the fake driver, so it is cleared before the aliases are written and
    // before any database can log to it.
    Script().Reset();
    WriteAliases(SqliteAlias("Main", "main.db") + "[Fake]\nDriverName=Fake\nFake TransIsolation=dirtyread\n");
    SqliteExec("main.db", "create table T (ID integer)");
  }
  void TearDown() override {
    SuiteTest::TearDown();
    // The script is cleared again after the base teardown, because closing databases there can
    // still add log lines.
    Script().Reset();
  }
  static Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }
  // With shared set, two databases opened under the same name reach one SQL connection. The tests
  // below rely on this to give one database a connection whose transaction belongs to another.
  static TComponentPtr<TKZQDatabase> OpenDatabase(const std::string &alias, const std::string &name,
                                                  bool shared = false) {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName(alias);
    database->SetDatabaseName(name);
    database->SetHandleShared(shared);
    database->Open();
    return database;
  }
  // The statement runs on the database's own SQL connection, so it falls inside whatever
  // transaction that connection holds at the time.
  static void Exec(TKZQDatabase &database, const std::string &sql) {
    auto query = Make<TSQLQuery>();
    query->SetSQLConnection(database.SQLConnection());
    query->SQL()->SetText(sql);
    query->ExecSQL();
  }
  // Reads main.db directly, not through the database under test, so the result shows only what was
  // committed. The IDs come back sorted and joined by commas, so rows 2 and 1 give "1,2". Coalesce
  // turns the Null from an empty table into "".
  std::string Ids() const {
    return VarToStr(SqliteValue("main.db", "select coalesce(group_concat(ID), '') from (select ID from T order by ID)"));
  }
  // A line counts when it starts with kind, since rfind at position 0 is a prefix test.
  // Count("commit") therefore also counts any longer word that begins with "commit".
  static int Count(const std::string &kind) {
    int n = 0;
    for (const std::string &line : Script().LogLines())
      if (line.rfind(kind, 0) == 0) ++n;
    return n;
  }
};

// The message raised when a database asks to commit or roll back a transaction it does not hold.
const std::string InvalidTransaction = "Invalid transaction Object";

// The insert of 1 is committed and the insert of 2 is rolled back, so only "1" remains once the
// database is closed.
TEST_F(TransactionTest, CommitKeepsAndRollbackDiscards) {
  auto database = OpenDatabase("Main", "Main");
  EXPECT_FALSE(database->InTransaction());
  database->StartTransaction();
  EXPECT_TRUE(database->InTransaction());
  Exec(*database, "insert into T values (1)");
  database->Commit();
  EXPECT_FALSE(database->InTransaction());
  database->StartTransaction();
  Exec(*database, "insert into T values (2)");
  database->Rollback();
  EXPECT_FALSE(database->InTransaction());
  database->Close();
  EXPECT_EQ(Ids(), "1");
}

// Closing with a transaction open rolls it back, so the table stays empty.
TEST_F(TransactionTest, DisconnectRollsBackTheOpenTransaction) {
  auto database = OpenDatabase("Main", "Main");
  database->StartTransaction();
  Exec(*database, "insert into T values (1)");
  database->Close();
  EXPECT_FALSE(database->InTransaction());
  EXPECT_EQ(Ids(), "");
}

// Both databases share one connection. Closing the first rolls back its insert but leaves the
// connection open and out of transaction, so the second database's insert of 2 is the only row
// kept.
TEST_F(TransactionTest, OtherDatabasesWorkOutsideTheTransactionOfOneThatDisconnected) {
  auto first = OpenDatabase("Main", "Shared", true);
  auto second = OpenDatabase("Main", "Shared", true);
  first->StartTransaction();
  Exec(*first, "insert into T values (1)");
  first->Close();
  EXPECT_TRUE(second->SQLConnection()->Connected());
  EXPECT_FALSE(second->SQLConnection()->InTransaction());
  Exec(*second, "insert into T values (2)");
  second->Close();
  EXPECT_EQ(Ids(), "2");
}

// The fake driver refuses a nested start. The refusal must not disturb the open transaction, which
// still commits, and exactly once.
TEST_F(TransactionTest, ASecondStartIsRefusedAndTheFirstStaysUsable) {
  auto database = OpenDatabase("Fake", "Fake");
  database->StartTransaction();
  EXPECT_EQ(MessageOf([&] { database->StartTransaction(); }),
            "Fake: a transaction is already open and this driver has no nested transactions");
  EXPECT_TRUE(database->InTransaction());
  database->Commit();
  EXPECT_FALSE(database->SQLConnection()->InTransaction());
  EXPECT_EQ(Count("commit"), 1);
}

// Commit and Rollback are refused before any start, and a second Commit is refused after a
// successful one. Only the one real commit reaches the driver.
TEST_F(TransactionTest, CommitOrRollbackWithoutAStartIsRefused) {
  auto database = OpenDatabase("Fake", "Fake");
  EXPECT_EQ(MessageOf([&] { database->Commit(); }), InvalidTransaction);
  EXPECT_EQ(MessageOf([&] { database->Rollback(); }), InvalidTransaction);
  database->StartTransaction();
  database->Commit();
  EXPECT_EQ(MessageOf([&] { database->Commit(); }), InvalidTransaction);
  EXPECT_EQ(Count("commit"), 1);
}

// The owner and the other database share a fake connection. The other database can neither commit
// nor roll back the owner's transaction, and closing it leaves that transaction open. The log then
// shows one commit and no rollback.
TEST_F(TransactionTest, ADatabaseNeverEndsAnotherOnesTransaction) {
  auto owner = OpenDatabase("Fake", "Shared", true);
  auto other = OpenDatabase("Fake", "Shared", true);
  owner->StartTransaction();
  EXPECT_EQ(MessageOf([&] { other->Commit(); }), InvalidTransaction);
  EXPECT_EQ(MessageOf([&] { other->Rollback(); }), InvalidTransaction);
  // The oldest build's IsActive asks the connection, which has the owner's transaction open.
  EXPECT_EQ(other->InTransaction(), Build::IsOldestBuild);
  EXPECT_TRUE(owner->SQLConnection()->InTransaction());
  other->Close();  // it holds nothing to roll back
  EXPECT_TRUE(owner->SQLConnection()->InTransaction());
  owner->Commit();
  EXPECT_EQ(Count("commit"), 1);
  EXPECT_EQ(Count("rollback"), 0);
}

// Closing the SQL connection directly ends the transaction as the database sees it, so the next
// Commit is refused.
TEST_F(TransactionTest, AConnectionClosedUnderTheTransactionEndsWhatItHeld) {
  auto database = OpenDatabase("Fake", "Fake");
  database->StartTransaction();
  database->SQLConnection()->Close();
  EXPECT_FALSE(database->InTransaction());
  EXPECT_EQ(MessageOf([&] { database->Commit(); }), InvalidTransaction);
  database->StartTransaction();  // the class library opens the connection again
  database->Commit();
  EXPECT_EQ(Count("commit"), 1);
}

// The first rollback fails. Close still reports the error, yet it leaves the database and its
// connection disconnected and out of transaction. The second half arms a failure for the next
// rollback only, by counting the ones already seen. Destroying the database must then swallow that
// failure and still free the connection.
TEST_F(TransactionTest, AFailingRollbackStillCompletesTheDisconnect) {
  Script().FailOn(Dbx::FakePoint::Rollback, 1, "Fake: rollback refused");
  auto database = OpenDatabase("Fake", "Fake");
  database->StartTransaction();
  EXPECT_EQ(MessageOf([&] { database->Close(); }), "Fake: rollback refused");
  EXPECT_FALSE(database->Connected());
  EXPECT_FALSE(database->SQLConnection()->Connected());
  EXPECT_FALSE(database->InTransaction());

  database->Open();
  database->StartTransaction();
  Script().FailOn(Dbx::FakePoint::Rollback, Script().Occurrences(Dbx::FakePoint::Rollback) + 1,
                  "Fake: rollback refused again");
  Testing::TFreeWatch watch(database->SQLConnection());
  EXPECT_NO_THROW(database.reset());
  EXPECT_TRUE(watch.Freed());
}

// Each start logs a "begin" line. Both lines must match the value expected for the build, which
// shows whether the alias isolation reached the driver.
TEST_F(TransactionTest, IsolationOfTheAliasReachesTheDriverOnlyInTheOldestBuild) {
  auto database = OpenDatabase("Fake", "Fake");
  database->StartTransaction();
  database->Rollback();
  database->StartTransaction();
  database->Commit();
  const std::string begin = Build::IsOldestBuild ? "begin 2" : "begin 0";
  std::vector<std::string> begins;
  for (const std::string &line : Script().LogLines())
    if (line.rfind("begin", 0) == 0) begins.push_back(line);
  EXPECT_EQ(begins, (std::vector<std::string>{begin, begin}));
}

#if !PLEXARO_OLDEST_BUILD
// Constructing a transaction object without a database fails an assertion.
TEST_F(TransactionTest, ATransactionObjectNeedsADatabase) {
  EXPECT_THROW({ TKZQDBX4Transaction transaction(nullptr); }, EAssertionFailed);
}
#else
// The transaction identifier is 0 before the first start and goes up by one with each accepted
// start. A refused start does not consume an identifier, and the isolation level comes from the
// alias.
TEST_F(TransactionTest, EachStartTakesTheNextIdentifier) {
  auto database = OpenDatabase("Fake", "Fake");
  auto *transaction = dynamic_cast<TKZQDBX3Transaction *>(database->GetTransaction());
  ASSERT_NE(transaction, nullptr);
  EXPECT_EQ(transaction->TransDesc().TransactionID, 0u);
  database->StartTransaction();
  EXPECT_EQ(transaction->TransDesc().TransactionID, 1u);
  EXPECT_EQ(transaction->TransDesc().IsolationLevel, xilDIRTYREAD);
  EXPECT_THROW(database->StartTransaction(), EDatabaseError);
  EXPECT_EQ(transaction->TransDesc().TransactionID, 1u);  // the refused start leaves the held one
  database->Commit();
  database->StartTransaction();
  EXPECT_EQ(transaction->TransDesc().TransactionID, 2u);
  database->Rollback();
}

TEST_F(TransactionTest, ATransactionObjectNeedsADatabase) {
  EXPECT_THROW({ TKZQDBX3Transaction transaction(nullptr); }, EAssertionFailed);
}
#endif

}  // namespace
