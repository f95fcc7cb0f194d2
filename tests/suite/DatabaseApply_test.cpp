// The database's apply of several data sets in one transaction (success, a failing set, a set
// of another database, a closed database, bad lists, failing commits and rollbacks) and its
// statement runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// Adds a second SQLite alias "Other" and an alias "Fake" on the scripted fake driver. FDatabase is
// the database named "Db" on "Main" whose ApplyUpdates the tests call.
class DatabaseApplyTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Dbx::RegisterFakeDriver();
    // The fake script is cleared here and at teardown, so counts and scripted failures never carry
    // over between tests.
    Dbx::TheFakeScript().Reset();
    WriteAliases(SqliteAlias("Main", "main.db") + SqliteAlias("Other", "other.db") +
                 "[Fake]\nDriverName=Fake\nDatabase=x\n");
    Exec("create table PARTS (ID int not null primary key, NAME varchar(20), QTY int)");
    Exec("insert into PARTS values (1, 'bolt', 10), (2, 'nut', 20), (3, 'washer', 30)");
    Exec("create table STOCK (ID int not null primary key, PLACE varchar(20))");
    Exec("insert into STOCK values (1, 'shelf')");
    SqliteExec("other.db", "create table STOCK (ID int not null primary key, PLACE varchar(20))");
    FDatabase = NewDatabase("Db", "Main", "Main");
  }
  void TearDown() override {
    FDatabase.reset();
    DataSetTest::TearDown();
    Dbx::TheFakeScript().Reset();
  }

  static TComponentPtr<TKZQDatabase> NewDatabase(const std::string &name, const std::string &alias,
                                                 const std::string &databaseName) {
    auto database = Make<TKZQDatabase>();
    database->SetName(name);
    database->SetAliasName(alias);
    database->SetDatabaseName(databaseName);
    return database;
  }
  // A cached-updates query over a whole table, ordered by ID and opened. Its changes stay in its
  // log until applied.
  static TComponentPtr<TKZQQuery> Cached(const std::string &name, const std::string &databaseName,
                                         const std::string &table) {
    auto q = Make<TKZQQuery>();
    q->SetName(name);
    q->SetDatabaseName(databaseName);
    q->SQL()->SetText("select * from " + table + " order by ID");
    q->SetCachedUpdates(true);
    q->Open();
    return q;
  }
  // Parts: record 2 renamed; Stock: a record with the given key added.
  TComponentPtr<TKZQQuery> ChangedParts() {
    // Renames record 2 from "nut" to "screw".
    auto q = Cached("Parts", "Main", "PARTS");
    EXPECT_TRUE(q->Locate("ID", 2, {}));
    q->Edit();
    q->FieldByName("NAME")->SetAsString("screw");
    q->Post();
    return q;
  }
  // Appends a row with the given key. On "Main", key 1 collides with the existing STOCK row and
  // key 2 does not.
  static TComponentPtr<TKZQQuery> ChangedStock(const std::string &databaseName, int id) {
    auto q = Cached("Stock", databaseName, "STOCK");
    q->Append();
    q->FieldByName("ID")->SetAsInteger(id);
    q->FieldByName("PLACE")->SetAsString("bin");
    q->Post();
    return q;
  }
  // Both helpers read the file directly, so they see only what was committed.
  std::string PartTwo() { return Text("select NAME from PARTS where ID = 2"); }
  int StockCount() { return Value("select count(*) from STOCK").AsInteger(); }

  TComponentPtr<TKZQDatabase> FDatabase;
};

// ---- Several data sets

TEST_F(DatabaseApplyTest, AllSetsAreAppliedThenCommitted) {
  // Both logs are applied in one transaction, committed and cleared, and no transaction stays
  // open.
  FDatabase->Open();
  auto parts = ChangedParts();
  auto stock = ChangedStock("Main", 2);
  FDatabase->ApplyUpdates({parts.get(), stock.get()});
  EXPECT_EQ(PartTwo(), "screw");
  EXPECT_EQ(StockCount(), 2);
  EXPECT_EQ(parts->ChangeCount(), 0);
  EXPECT_EQ(stock->ChangeCount(), 0);
  EXPECT_FALSE(FDatabase->InTransaction());
}

// The first set's changes were applied inside the transaction and went with its rollback, so a
// commit of its log must not merge them.
TEST_F(DatabaseApplyTest, AFailingSecondSetRollsBackTheFirst) {
  // STOCK already holds ID 1, so the second set fails with an "Update error" message and the
  // rollback restores "nut". Both logs keep their single change, and CommitUpdates leaves parts'
  // change in place. After stock's change is cancelled, a retry applies parts and clears its log.
  FDatabase->Open();
  auto parts = ChangedParts();
  auto stock = ChangedStock("Main", 1);  // the key is taken
  const std::string message = MessageOf([&] { FDatabase->ApplyUpdates({parts.get(), stock.get()}); });
  EXPECT_EQ(message.rfind("Update error: \"", 0), 0u) << message;
  EXPECT_EQ(PartTwo(), "nut");
  EXPECT_FALSE(FDatabase->InTransaction());
  EXPECT_EQ(parts->ChangeCount(), 1);
  EXPECT_EQ(stock->ChangeCount(), 1);
  parts->CommitUpdates();
  EXPECT_EQ(parts->ChangeCount(), 1);

  stock->CancelUpdates();
  FDatabase->ApplyUpdates({parts.get(), stock.get()});
  EXPECT_EQ(PartTwo(), "screw");
  EXPECT_EQ(parts->ChangeCount(), 0);
}

// The stock query belongs to OtherDb, so the call is refused with the owner's name in the message.
// Neither file changes, both logs keep their change, and no transaction stays open.
TEST_F(DatabaseApplyTest, ASetOfAnotherDatabaseIsRefused) {
  auto other = NewDatabase("OtherDb", "Other", "Other");
  FDatabase->Open();
  auto parts = ChangedParts();
  auto stock = ChangedStock("Other", 5);
  EXPECT_EQ(MessageOf([&] { FDatabase->ApplyUpdates({parts.get(), stock.get()}); }),
            "Cannot update, Stock is not owned by Db");
  EXPECT_EQ(PartTwo(), "nut");
  EXPECT_EQ(SqliteValue("other.db", "select count(*) from STOCK").AsInteger(), 0);
  EXPECT_EQ(parts->ChangeCount(), 1);
  EXPECT_EQ(stock->ChangeCount(), 1);
  EXPECT_FALSE(FDatabase->InTransaction());
}

// On a closed database the call raises the connection error before any BeforeApplyUpdates handler
// runs, and the set is never opened.
TEST_F(DatabaseApplyTest, AClosedDatabaseTouchesNoSet) {
  auto parts = Make<TKZQQuery>();
  parts->SetDatabaseName("Main");
  parts->SQL()->SetText("select * from PARTS");
  parts->SetCachedUpdates(true);
  int events = 0;
  parts->BeforeApplyUpdates = [&](TDataSet *) { ++events; };
  EXPECT_EQ(MessageOf([&] { FDatabase->ApplyUpdates({parts.get()}); }),
            "Db: Cannot perform this operation on a closed connection");
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(parts->Active());
}

// A null entry fails an assertion before any transaction starts, so the update SQL never runs and
// QTY stays 20. A set listed twice is applied once: QTY goes from 20 to 21, not 22.
TEST_F(DatabaseApplyTest, ANullEntryFailsBeforeTheTransactionAndATwiceListedSetAppliesOnce) {
  FDatabase->Open();
  auto u = Make<TKZQUpdateSQL>();
  u->ModifySQL()->SetText("update PARTS set QTY = QTY + 1 where ID = :OLD_ID");
  auto parts = ChangedParts();
  parts->SetUpdateObject(u.get());
  EXPECT_THROW(FDatabase->ApplyUpdates({parts.get(), nullptr}), EAssertionFailed);
  EXPECT_FALSE(FDatabase->InTransaction());
  EXPECT_EQ(Value("select QTY from PARTS where ID = 2").AsInteger(), 20);

  FDatabase->ApplyUpdates({parts.get(), parts.get()});
  EXPECT_EQ(Value("select QTY from PARTS where ID = 2").AsInteger(), 21);
  EXPECT_EQ(parts->ChangeCount(), 0);
}

// A set whose log cannot be committed does not keep the others from being committed.
TEST_F(DatabaseApplyTest, AFailingCommitOfOneLogLeavesTheOthersCommitted) {
  // parts' AfterApplyUpdates starts an edit whose post BeforePost refuses, so the call fails with
  // "post refused". By then "screw" and stock's row are in the file and stock's log is cleared.
  // The handler is removed and the edit cancelled at the end.
  FDatabase->Open();
  auto parts = ChangedParts();
  auto stock = ChangedStock("Main", 2);
  parts->AfterApplyUpdates = [](TDataSet *d) {
    d->Edit();
    d->FieldByName("QTY")->SetAsInteger(0);
  };
  parts->BeforePost = [](TDataSet *) { throw EDatabaseError("post refused"); };
  EXPECT_EQ(MessageOf([&] { FDatabase->ApplyUpdates({parts.get(), stock.get()}); }), "post refused");
  EXPECT_EQ(PartTwo(), "screw");
  EXPECT_EQ(StockCount(), 2);
  EXPECT_EQ(stock->ChangeCount(), 0);
  parts->BeforePost = nullptr;
  parts->Cancel();
}

TEST_F(DatabaseApplyTest, AnEmptyListCommitsAnEmptyTransactionAndAFailingRollbackKeepsTheError) {
  // An empty list still runs a begin and a commit, as the fake driver's log shows. The scripted
  // failures make the next call's commit and then its rollback fail. The caller gets the commit
  // error, and exactly one rollback was tried.
  auto fake = NewDatabase("FakeDb", "Fake", "Fake");
  fake->Open();
  fake->ApplyUpdates({});
  std::vector<std::string> kinds;
  for (const Dbx::FakeCommand &command : Dbx::TheFakeScript().Log)
    if (command.Kind == "begin" || command.Kind == "commit" || command.Kind == "rollback") kinds.push_back(command.Kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"begin", "commit"}));

  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Commit, 2, "commit refused");
  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Rollback, 1, "rollback refused");
  EXPECT_EQ(MessageOf([&] { fake->ApplyUpdates({}); }), "commit refused");
  EXPECT_EQ(Dbx::TheFakeScript().Occurrences(Dbx::FakePoint::Rollback), 1);
}

// ---- Statements

TEST_F(DatabaseApplyTest, ExecuteRunsOneStatementAndCountsItsRows) {
  // Execute returns the rows affected. ID < 3 sets rows 1 and 2 to 0, leaving a sum of 30; the
  // delete returns 1, the create returns 0, and a failure message names the missing table. No data
  // set stays registered with the database.
  FDatabase->Open();
  TParams params;
  params.CreateParam(ftInteger, "Q", ptInput)->SetAsInteger(0);
  params.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(3);
  EXPECT_EQ(FDatabase->Execute("update PARTS set QTY = :Q where ID < :ID", &params), 2);
  EXPECT_EQ(Value("select sum(QTY) from PARTS").AsInteger(), 30);
  EXPECT_EQ(FDatabase->Execute("delete from PARTS where ID = 1"), 1);
  EXPECT_EQ(FDatabase->Execute("create table EMPTY (A int)"), 0);
  EXPECT_NE(MessageOf([&] { FDatabase->Execute("delete from NOWHERE"); }).find("NOWHERE"), std::string::npos);
  EXPECT_EQ(FDatabase->DataSetCount(), 0);  // the temporary queries are gone
}

}  // namespace
