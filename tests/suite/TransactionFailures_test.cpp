// Commits and rollbacks that fail: a cached apply in the data set's own transaction and a batch
// move's batches. Whatever fails, the first failure is the one raised or reported, nothing of
// the lost work reaches the server, and the database, the connection and the driver agree on
// whether a transaction is open, so later statements never land in a forgotten one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }

// The transaction commands the fake driver received, in order, with connects and closes.
std::vector<std::string> TransactionLog() {
  std::vector<std::string> kinds;
  for (const Dbx::FakeCommand &c : Script().Log)
    if (c.Kind == "begin" || c.Kind == "commit" || c.Kind == "rollback" || c.Kind == "connect" || c.Kind == "close")
      kinds.push_back(c.Kind);
  return kinds;
}

class TransactionFailuresTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Dbx::RegisterFakeDriver();
    Script().Reset();
    WriteAliases(SqliteAlias("Main", "main.db") + "[Fake]\nDriverName=Fake\nDatabase=x\n" +
                 "[FakeSource]\nDriverName=Fake\nDatabase=y\n");
    Dbx::FakeResult parts;
    Dbx::ColumnDesc id, name;
    id.Name = "ID";
    id.DataType = ftInteger;
    name.Name = "NAME";
    name.DataType = ftString;
    name.Size = 20;
    // Traced to their table as a real driver traces them, so the apply has columns to write.
    for (Dbx::ColumnDesc *c : {&id, &name}) {
      c->BaseTable = "PARTS";
      c->BaseColumn = c->Name;
    }
    parts.Columns = {id, name};
    for (int i = 1; i <= 5; ++i) parts.Rows.push_back({i, "n" + std::to_string(i)});
    Script().On("select * from PARTS", parts);
    Dbx::FakeResult one;
    one.RowsAffected = 1;
    Script().On("insert into PARTS*", one);
  }
  void TearDown() override {
    DataSetTest::TearDown();
    Script().Reset();
  }

  static TComponentPtr<TKZQDatabase> OpenDatabase(const std::string &alias) {
    auto database = Make<TKZQDatabase>();
    database->SetName(alias + "Db");
    database->SetAliasName(alias);
    database->SetDatabaseName(alias);
    database->Open();
    return database;
  }
  // A cached query on the fake "PARTS" with one appended record pending.
  static TComponentPtr<TKZQQuery> PendingInsert() {
    auto q = Make<TKZQQuery>();
    q->SetDatabaseName("Fake");
    q->SQL()->SetText("select * from PARTS");
    q->SetCachedUpdates(true);
    q->Open();
    q->Append();
    q->FieldByName("ID")->SetAsInteger(9);
    q->FieldByName("NAME")->SetAsString("new");
    q->Post();
    return q;
  }
  // The three views of "in transaction" agree and say none is open.
  static void ExpectNoTransaction(TKZQDatabase &database) {
    EXPECT_FALSE(database.InTransaction());
    EXPECT_FALSE(database.SQLConnection()->InTransaction());
    if (Dbx::Connection *driver = database.SQLConnection()->DriverConnection())
      EXPECT_EQ(driver->TransactionDepth(), 0);
  }
};

// ---- A cached apply in the data set's own transaction

struct OwnApplyCase {
  const char *name;
  bool recordFails, commitFails, rollbackFails;
  const char *raised;                    // the start of the message ApplyUpdates raises
  std::vector<std::string> transaction;  // what the driver received from the apply on
};

void PrintTo(const OwnApplyCase &c, std::ostream *os) { *os << c.name; }

class OwnApplyFailure : public TransactionFailuresTest, public testing::WithParamInterface<OwnApplyCase> {};

TEST_P(OwnApplyFailure, RaisesTheFirstFailureAndLeavesNoTransactionOpen) {
  const OwnApplyCase &c = GetParam();
  auto database = OpenDatabase("Fake");
  auto parts = PendingInsert();
  Script().Log.clear();
  if (c.recordFails)
    Script().FailOn(Dbx::FakePoint::Execute, Script().Occurrences(Dbx::FakePoint::Execute) + 1, "insert refused");
  if (c.commitFails) Script().FailOn(Dbx::FakePoint::Commit, 1, "commit refused");
  if (c.rollbackFails) Script().FailOn(Dbx::FakePoint::Rollback, 1, "rollback refused");

  const std::string message = MessageOf([&] { parts->ApplyUpdates(); });
  EXPECT_EQ(message.rfind(c.raised, 0), 0u) << message;
  EXPECT_EQ(TransactionLog(), c.transaction);
  EXPECT_EQ(parts->ChangeCount(), 1);  // the change stays pending
  ExpectNoTransaction(*database);

  // A statement now runs on its own, not inside a transaction left over from the apply.
  Script().Log.clear();
  database->Execute("insert into PARTS values (10, 'alone')");
  EXPECT_EQ(TransactionLog(), c.rollbackFails ? std::vector<std::string>{"connect"} : std::vector<std::string>{});
  ExpectNoTransaction(*database);

  // The apply can be tried again: it begins and commits a transaction of its own.
  Script().Log.clear();
  parts->ApplyUpdates();
  parts->CommitUpdates();
  EXPECT_EQ(TransactionLog(), (std::vector<std::string>{"begin", "commit"}));
  EXPECT_EQ(parts->ChangeCount(), 0);
  ExpectNoTransaction(*database);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OwnApplyFailure,
    testing::Values(
        OwnApplyCase{"CommitFails", false, true, false, "commit refused", {"begin", "commit", "rollback"}},
        // The driver still holds the transaction after both failures: the connection is closed,
        // and the driver rolls back on closing (the second "rollback").
        OwnApplyCase{"CommitAndRollbackFail", false, true, true, "commit refused",
                     {"begin", "commit", "rollback", "rollback", "close"}},
        OwnApplyCase{"RecordFails", true, false, false, "Update error: \"insert refused", {"begin", "rollback"}},
        OwnApplyCase{"RecordAndRollbackFail", true, false, true, "Update error: \"insert refused",
                     {"begin", "rollback", "rollback", "close"}}),
    [](const auto &info) { return std::string(info.param.name); });

// SQLite checks a deferred foreign key only at the commit, which fails and keeps the
// transaction open on the server until it is rolled back.
TEST_F(TransactionFailuresTest, ADeferredForeignKeyFailingTheCommitOfACachedApply) {
  Exec("create table P (ID int primary key)");
  Exec("create table C (ID int not null primary key, PID int references P (ID) deferrable initially deferred)");
  Exec("insert into P values (1)");
  auto database = OpenDatabase("Main");
  database->Execute("pragma foreign_keys = on");
  auto children = Make<TKZQQuery>();
  children->SetDatabaseName("Main");
  children->SQL()->SetText("select * from C");
  children->SetCachedUpdates(true);
  children->Open();
  for (int pid : {1, 99}) {
    children->Append();
    children->FieldByName("ID")->SetAsInteger(pid == 1 ? 1 : 2);
    children->FieldByName("PID")->SetAsInteger(pid);
    children->Post();
  }

  EXPECT_EQ(MessageOf([&] { children->ApplyUpdates(); }), "Sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(children->ChangeCount(), 2);
  ExpectNoTransaction(*database);

  // The next statement is committed on its own: another connection sees it at once.
  EXPECT_EQ(database->Execute("insert into P values (99)"), 1);
  EXPECT_EQ(Value("select count(*) from P").AsInteger(), 2);
  EXPECT_EQ(Value("select count(*) from C").AsInteger(), 0);

  children->ApplyUpdates();
  children->CommitUpdates();
  ExpectNoTransaction(*database);
  EXPECT_EQ(Value("select group_concat(ID || ':' || PID) from C").AsString(), "1:1,2:99");
}

// An immediate edit or delete runs in a transaction of its own; when its commit fails on a
// deferred foreign key, that transaction is rolled back, the record keeps its server values and
// the next statement is committed on its own.
TEST_F(TransactionFailuresTest, ADeferredForeignKeyFailingTheCommitOfAnImmediateEditOrDelete) {
  Exec("create table P (ID int primary key)");
  Exec("create table C (ID int not null primary key, PID int references P (ID) deferrable initially deferred)");
  Exec("insert into P values (1)");
  Exec("insert into C values (1, 1)");
  auto database = OpenDatabase("Main");
  database->Execute("pragma foreign_keys = on");
  auto live = [](const char *sql) {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    query->SetRequestLive(true);
    query->Open();
    return query;
  };
  auto children = live("select * from C");
  children->Edit();
  children->FieldByName("PID")->SetAsInteger(99);
  EXPECT_EQ(MessageOf([&] { children->Post(); }), "Sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(children->State(), dsEdit);
  ExpectNoTransaction(*database);
  EXPECT_EQ(Value("select PID from C").AsInteger(), 1);
  children->Cancel();

  auto parents = live("select * from P");
  EXPECT_EQ(MessageOf([&] { parents->Delete(); }), "Sqlite: FOREIGN KEY constraint failed");
  ExpectNoTransaction(*database);
  EXPECT_EQ(parents->RecordCount(), 1);
  EXPECT_EQ(Value("select count(*) from P").AsInteger(), 1);

  // With the parent there, the same edit is committed on its own.
  EXPECT_EQ(database->Execute("insert into P values (99)"), 1);
  children->Edit();
  children->FieldByName("PID")->SetAsInteger(99);
  children->Post();
  ExpectNoTransaction(*database);
  EXPECT_EQ(Value("select PID from C").AsInteger(), 99);
}

// ---- Batch moves whose batch commit fails and whose rollback fails too

struct BatchCase {
  const char *name;
  bool updateObject;  // else the data-set way, appending through the destination itself
};

void PrintTo(const BatchCase &c, std::ostream *os) { *os << c.name; }

class BatchDoubleFailure : public TransactionFailuresTest, public testing::WithParamInterface<BatchCase> {};

// Five records in batches of two; the second batch's commit and rollback fail. The driver
// still holds that transaction, so the connection is closed, which ends it on the server; the
// third batch begins a transaction of its own on the connection opened again.
TEST_P(BatchDoubleFailure, CountsWhatWasCommittedAndLeavesNoTransaction) {
  auto database = OpenDatabase("Fake");
  auto source = Make<TKZQQuery>();
  source->SetDatabaseName("FakeSource");
  source->SQL()->SetText("select * from PARTS");
  auto destination = Make<TKZQQuery>();
  destination->SetDatabaseName("Fake");
  destination->SQL()->SetText("select * from PARTS");
  destination->SetRequestLive(true);
  auto updateSql = Make<TKZQUpdateSQL>();
  updateSql->InsertSQL()->SetText("insert into PARTS (ID, NAME) values (:ID, :NAME)");
  if (GetParam().updateObject) destination->SetUpdateObject(updateSql.get());
  source->Open();  // its own connection: the source's rows stay where they are

  auto mover = Make<TKZQBatchMove>();
  mover->SetSource(source.get());
  mover->SetDestination(destination.get());
  mover->SetMode(batAppend);
  mover->SetCommitCount(2);
  std::vector<std::string> reports;
  mover->OnUnespectedError = [&](TKZQBatchMove *, const std::string &message) { reports.push_back(message); };
  mover->OnAppendError = [&](TKZQBatchMove *, const std::string &message) { reports.push_back(message); };
  Script().Log.clear();
  Script().FailOn(Dbx::FakePoint::Commit, Script().Occurrences(Dbx::FakePoint::Commit) + 2, "commit refused");
  Script().FailOn(Dbx::FakePoint::Rollback, Script().Occurrences(Dbx::FakePoint::Rollback) + 1, "rollback refused");

  mover->Execute();
  EXPECT_EQ(reports, (std::vector<std::string>{"Batch of 2 records not written:\r\ncommit refused"}));
  EXPECT_EQ(mover->MovedCount(), 3);
  EXPECT_EQ(mover->ProblemCount(), 2);
  // The driver rolls back on closing (the second "rollback").
  EXPECT_EQ(TransactionLog(), (std::vector<std::string>{"begin", "commit", "begin", "commit", "rollback", "rollback",
                                                        "close", "connect", "begin", "commit"}));
  int inserts = 0;
  for (const Dbx::FakeCommand &c : Script().Log) inserts += c.Kind == "execute" && c.Text.rfind("insert", 0) == 0;
  EXPECT_EQ(inserts, 5);
  ExpectNoTransaction(*database);
}

INSTANTIATE_TEST_SUITE_P(Ways, BatchDoubleFailure,
                         testing::Values(BatchCase{"UpdateObject", true}, BatchCase{"DataSet", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A record that fails in the update-object way rolls its batch back; when that rollback fails
// too, the record's error is the one reported and the move goes on in a new transaction.
TEST_F(TransactionFailuresTest, ARecordWhoseBatchRollbackFailsIsReportedWithItsOwnError) {
  auto database = OpenDatabase("Fake");
  auto source = Make<TKZQQuery>();
  source->SetDatabaseName("FakeSource");
  source->SQL()->SetText("select * from PARTS");
  source->Open();
  auto destination = Make<TKZQQuery>();
  destination->SetDatabaseName("Fake");
  destination->SQL()->SetText("select * from PARTS");
  auto updateSql = Make<TKZQUpdateSQL>();
  updateSql->InsertSQL()->SetText("insert into PARTS (ID, NAME) values (:ID, :NAME)");
  destination->SetUpdateObject(updateSql.get());
  auto mover = Make<TKZQBatchMove>();
  mover->SetSource(source.get());
  mover->SetDestination(destination.get());
  mover->SetCommitCount(2);
  std::vector<std::string> reports;
  mover->OnUnespectedError = [&](TKZQBatchMove *, const std::string &message) { reports.push_back(message); };
  Script().Log.clear();
  // The third record's insert fails: it starts the second batch.
  int executes = Script().Occurrences(Dbx::FakePoint::Execute);
  Script().FailOn(Dbx::FakePoint::Execute, executes + 3, "insert refused");
  Script().FailOn(Dbx::FakePoint::Rollback, Script().Occurrences(Dbx::FakePoint::Rollback) + 1, "rollback refused");

  mover->Execute();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("Append Error: insert refused", 0), 0u) << reports[0];
  EXPECT_EQ(mover->MovedCount(), 4);
  ExpectNoTransaction(*database);
}

// On SQLite a deferred foreign key fails a batch's commit; the rollback then works, the batch
// is reported once, and nothing of it nor a transaction stays.
TEST_F(TransactionFailuresTest, ADeferredForeignKeyFailingABatchCommitLeavesNoTransaction) {
  Exec("create table P (ID int primary key)");
  Exec("create table C (ID int not null primary key, PID int references P (ID) deferrable initially deferred)");
  Exec("insert into P values (1)");
  Exec("create table S (ID int not null primary key, PID int)");
  Exec("insert into S values (1, 1), (2, 1), (3, 99), (4, 1), (5, 1)");
  auto database = OpenDatabase("Main");
  database->Execute("pragma foreign_keys = on");
  auto source = NewQuery("select * from S order by ID");
  auto destination = Make<TKZQTable>();
  destination->SetDatabaseName("Main");
  destination->SetTableName("C");
  auto updateSql = Make<TKZQUpdateSQL>();
  updateSql->InsertSQL()->SetText("insert into C (ID, PID) values (:ID, :PID)");
  destination->SetUpdateObject(updateSql.get());
  auto mover = Make<TKZQBatchMove>();
  mover->SetSource(source.get());
  mover->SetDestination(destination.get());
  mover->SetCommitCount(2);
  std::vector<std::string> reports;
  mover->OnUnespectedError = [&](TKZQBatchMove *, const std::string &message) { reports.push_back(message); };

  mover->Execute();
  EXPECT_EQ(reports, (std::vector<std::string>{"Batch of 2 records not written:\r\nSqlite: FOREIGN KEY constraint failed"}));
  EXPECT_EQ(mover->MovedCount(), 3);
  ExpectNoTransaction(*database);
  database->Close();
  EXPECT_EQ(Value("select group_concat(ID) from (select ID from C order by ID)").AsString(), "1,2,5");
}

}  // namespace
