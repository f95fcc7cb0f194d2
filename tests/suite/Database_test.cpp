// The database: opening and its refusals, sharing a pooled connection, KeepConnection, its own
// parameters, TransIsolation and the members it refuses.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include "platform/dbx/SqlDataSet.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;
using Testing::TFreeWatch;

namespace {

// A data set without rows, to stand for the suite's data sets registered with a database.
class TEmptyDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  // No field ever has data and every fetch reports end of file, so the set opens empty and only
  // its open flag changes.
  bool GetFieldData(TField *, Variant &) override { return false; }

 protected:
  void InternalOpen() override { FOpen = true; }
  void InternalClose() override { FOpen = false; }
  bool IsCursorOpen() const override { return FOpen; }
  void InternalFirst() override {}
  void InternalLast() override {}
  TGetResult GetRecord(TGetMode) override { return grEOF; }

 private:
  bool FOpen = false;
};

// Main carries "Extra=1" for the parameter tests, and Fake uses the fake driver whose script
// counts connects and logs closes.
class DatabaseTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    Dbx::RegisterFakeDriver();
    Script().Reset();
    WriteAliases(SqliteAlias("Main", "main.db", "Extra=1\n") + SqliteAlias("Other", "other.db") +
                 "[Fake]\nDriverName=Fake\nDatabase=x\n");
  }
  void TearDown() override {
    SuiteTest::TearDown();
    Script().Reset();
  }
  static Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }
  static TComponentPtr<TKZQDatabase> NewDatabase(const std::string &alias, const std::string &name) {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName(alias);
    database->SetDatabaseName(name);
    return database;
  }
};

// The component, alias and database names for one attempt, and the exact message Open must raise.
struct RefusalCase {
  const char *name;
  const char *component, *alias, *database;
  const char *message;
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class DatabaseOpenRefusal : public DatabaseTest, public ::testing::WithParamInterface<RefusalCase> {};

// The alias is checked before the database name. An empty alias names the component and an empty
// database name names the alias, and the database stays disconnected either way.
TEST_P(DatabaseOpenRefusal, StaysClosed) {
  const RefusalCase &c = GetParam();
  auto database = NewDatabase(c.alias, c.database);
  database->SetName(c.component);
  EXPECT_EQ(MessageOf([&] { database->Open(); }), c.message);
  EXPECT_FALSE(database->Connected());
}

// NoAliasNoName shows that the alias check comes first even when every name is empty, quoting an
// empty component.
INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseOpenRefusal,
    ::testing::Values(RefusalCase{"NoAlias", "dbSales", "", "Sales", "Alias name required for \"dbSales\" component"},
                      RefusalCase{"NoAliasNoName", "", "", "", "Alias name required for \"\" component"},
                      RefusalCase{"NoDatabaseName", "dbSales", "Main", "",
                                  "Database name required for \"Main\" Alias"}),
    [](const auto &info) { return std::string(info.param.name); });

// Open followed by SetConnected(true) connects once: BeforeConnect fires once and the driver sees
// one connect.
TEST_F(DatabaseTest, ConnectingTwiceConnectsOnce) {
  auto database = NewDatabase("Fake", "Fake");
  int before = 0;
  database->BeforeConnect = [&](TObject *) { ++before; };
  database->Open();
  database->SetConnected(true);
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(Script().Occurrences(Dbx::FakePoint::Connect), 1);
}

struct SharingCase {
  bool firstShared, secondShared, allowed;
};

void PrintTo(const SharingCase &c, std::ostream *os) {
  *os << (c.firstShared ? "shared" : "unshared") << "/" << (c.secondShared ? "shared" : "unshared");
}

class DatabaseSharing : public DatabaseTest, public ::testing::WithParamInterface<SharingCase> {};

// The two names differ only in case and still refer to the same connection. The second database
// opens only when both share. Otherwise it raises "Name not unique" while the first stays
// connected, and after the first closes the second connects by itself, for 2 connects in all.
TEST_P(DatabaseSharing, ASecondUserConnectsOnlyWhenBothShare) {
  auto first = NewDatabase("Fake", "Shared");
  auto second = NewDatabase("Fake", "SHARED");
  first->SetHandleShared(GetParam().firstShared);
  second->SetHandleShared(GetParam().secondShared);
  first->Open();
  if (GetParam().allowed) {
    second->Open();
    EXPECT_TRUE(second->Connected());
  } else {
    EXPECT_EQ(MessageOf([&] { second->Open(); }), "Name not unique in this context");
    EXPECT_FALSE(second->Connected());
    EXPECT_TRUE(first->SQLConnection()->Connected());
    first->Close();
    second->Open();
    EXPECT_TRUE(second->Connected());
  }
  EXPECT_EQ(Script().Occurrences(Dbx::FakePoint::Connect), GetParam().allowed ? 1 : 2);
}

// Of the four flag combinations only shared/shared lets the second database open while the first
// is connected.
INSTANTIATE_TEST_SUITE_P(Flags, DatabaseSharing,
                         ::testing::Values(SharingCase{false, false, false}, SharingCase{true, false, false},
                                           SharingCase{false, true, false}, SharingCase{true, true, true}));

// Closing the first user leaves the shared connection open for the second, and the second's close
// shuts it.
TEST_F(DatabaseTest, TheSharedConnectionClosesWithItsLastConnectedUser) {
  auto first = NewDatabase("Fake", "Shared");
  auto second = NewDatabase("Fake", "Shared");
  first->SetHandleShared(true);
  second->SetHandleShared(true);
  first->Open();
  second->Open();
  TKZQSQLConnection *connection = first->SQLConnection();
  first->Close();
  EXPECT_FALSE(first->Connected());
  EXPECT_TRUE(second->Connected());
  EXPECT_TRUE(connection->Connected());
  second->Close();
  EXPECT_FALSE(connection->Connected());
}

// Closing the connection directly leaves the database's own Connected flag set.
TEST_F(DatabaseTest, AClosedConnectionLeavesTheDatabaseConnected) {
  auto database = NewDatabase("Fake", "Fake");
  database->Open();
  database->SQLConnection()->Close();
  EXPECT_TRUE(database->Connected());
}

// Turning KeepConnection off with nothing open disconnects at once. With a registered data set
// open, turning it off keeps the connection; the DataSetClosed call from AfterClose then
// disconnects both the database and its connection.
TEST_F(DatabaseTest, KeepConnectionOffClosesOnceNothingIsOpen) {
  auto database = NewDatabase("Fake", "Fake");
  database->Open();
  database->SetKeepConnection(false);
  EXPECT_FALSE(database->Connected());

  database->Open();
  auto dataSet = Make<TEmptyDataSet>();
  database->RegisterClient(dataSet.get());
  dataSet->AfterClose = [&](TDataSet *) { database->DataSetClosed(); };
  dataSet->Open();
  database->SetKeepConnection(true);
  database->SetKeepConnection(false);
  EXPECT_TRUE(database->Connected());
  dataSet->Close();
  EXPECT_FALSE(database->Connected());
  EXPECT_FALSE(database->SQLConnection()->Connected());
}

// Closing the database closes the data set, whose AfterClose calls DataSetClosed during that
// disconnect. BeforeDisconnect still fires once, so the nested call does not start a second
// disconnect.
TEST_F(DatabaseTest, ADataSetClosedDuringTheDisconnectDoesNotEnterItAgain) {
  auto database = NewDatabase("Fake", "Fake");
  auto dataSet = Make<TEmptyDataSet>();
  database->RegisterClient(dataSet.get());
  dataSet->AfterClose = [&](TDataSet *) { database->DataSetClosed(); };
  int disconnects = 0;
  database->BeforeDisconnect = [&](TObject *) { ++disconnects; };
  database->SetKeepConnection(false);
  database->Open();
  dataSet->Open();
  database->Close();
  EXPECT_FALSE(dataSet->Active());
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(disconnects, 1);
}

// A TSQLQuery opened on the shared connection counts as open for the first database too. The first
// close leaves it open, and only the last connected user's close shuts it.
TEST_F(DatabaseTest, OnlyTheLastConnectedUserClosesTheConnectionsDataSets) {
  auto first = NewDatabase("Main", "Shared");
  auto second = NewDatabase("Main", "Shared");
  first->SetHandleShared(true);
  second->SetHandleShared(true);
  first->Open();
  second->Open();
  auto query = Make<TSQLQuery>();
  query->SetSQLConnection(second->SQLConnection());
  query->SQL()->SetText("select 1");
  query->Open();
  EXPECT_TRUE(first->AnyDataSetOpen());
  first->Close();
  EXPECT_TRUE(query->Active());
  second->Close();
  EXPECT_FALSE(query->Active());
}

// Params stays empty until the first connect, then holds the alias values: Database resolved
// inside the test directory, and Extra. An edit to Params reaches the connection on the next open,
// while a key put only on the connection is gone.
TEST_F(DatabaseTest, ParamsRoundTripThroughTheOwnList) {
  auto database = NewDatabase("Main", "Main");
  EXPECT_EQ(database->Params()->Count(), 0);  // nothing loaded before the first connect
  database->Open();
  database->Close();
  TStrings *params = database->Params();
  EXPECT_EQ(params->Values("Database"), Dir().File("main.db"));
  EXPECT_EQ(params->Values("Extra"), "1");

  params->SetValues("BusyTimeout", "1234");
  database->SQLConnection()->Params()->SetValues("OnlyOnConnection", "x");
  database->Open();
  TStrings *live = database->SQLConnection()->Params();
  EXPECT_EQ(live->Values("BusyTimeout"), "1234");
  EXPECT_EQ(live->Values("OnlyOnConnection"), "");
  EXPECT_EQ(live->Values("Extra"), "1");
}

// Assigned params reach the connection at once and are laid over the alias at connect. "Extra="
// removes the alias key, Database still comes from the alias, and the assigned values survive a
// reconnect.
TEST_F(DatabaseTest, AssignedParamsAreKeptAndOverrideTheAliasAtConnect) {
  auto database = NewDatabase("Main", "Main");
  TStringList assigned;
  assigned.Add("User_Name=ann");
  assigned.Add("Extra=");
  database->SetParams(&assigned);
  EXPECT_EQ(database->SQLConnection()->Params()->Values("User_Name"), "ann");
  database->Open();
  TStrings *live = database->SQLConnection()->Params();
  EXPECT_EQ(live->Values("User_Name"), "ann");
  EXPECT_EQ(live->IndexOfName("Extra"), -1);  // an empty value removes the key
  EXPECT_EQ(live->Values("Database"), Dir().File("main.db"));
  database->Close();
  database->Open();
  EXPECT_EQ(database->SQLConnection()->Params()->Values("User_Name"), "ann");
}

// The spelling of read committed in the other generation.
const std::string OtherReadCommitted = Build::IsOldestBuild ? "readcommitted" : "readcommited";

// The text stored under "Sqlite TransIsolation" and the level it must give.
struct IsolationReadCase {
  std::string stored;
  TTransIsolation level;
};

void PrintTo(const IsolationReadCase &c, std::ostream *os) { *os << '"' << c.stored << '"'; }

class IsolationRead : public DatabaseTest, public ::testing::WithParamInterface<IsolationReadCase> {};

// The key is the driver name, a space and TransIsolation, and it is read from the alias at open.
TEST_P(IsolationRead, FromTheAliasParameter) {
  WriteAliases(SqliteAlias("Main", "main.db", "Sqlite TransIsolation=" + GetParam().stored + "\n"));
  auto database = NewDatabase("Main", "Main");
  database->Open();
  EXPECT_EQ(database->TransIsolation(), GetParam().level);
}

// Case is ignored. Empty text, "serializable" and the other generation's spelling all fall back to
// tiReadCommitted.
INSTANTIATE_TEST_SUITE_P(Values, IsolationRead,
                         ::testing::Values(IsolationReadCase{"dirtyread", tiDirtyRead},
                                           IsolationReadCase{"DIRTYREAD", tiDirtyRead},
                                           IsolationReadCase{Build::ReadCommittedName, tiReadCommitted},
                                           IsolationReadCase{"RepeatableRead", tiRepeatableRead},
                                           IsolationReadCase{"", tiReadCommitted},
                                           IsolationReadCase{"serializable", tiReadCommitted},
                                           IsolationReadCase{OtherReadCommitted, tiReadCommitted}));

// SetTransIsolation writes lowercase text to the connection's params only. The next open rebuilds
// them from the alias and Params, so the key disappears.
TEST_F(DatabaseTest, IsolationIsWrittenToTheConnectionOnly) {
  const std::pair<TTransIsolation, std::string> levels[] = {
      {tiDirtyRead, "dirtyread"}, {tiReadCommitted, Build::ReadCommittedName}, {tiRepeatableRead, "repeatableread"}};
  auto database = NewDatabase("Main", "Main");
  database->Open();
  database->Close();
  for (const auto &[level, text] : levels) {
    database->SetTransIsolation(level);
    EXPECT_EQ(database->SQLConnection()->Params()->Values("Sqlite TransIsolation"), text);
    EXPECT_EQ(database->TransIsolation(), level);
  }
  database->Open();  // neither the alias nor Params hold it
  EXPECT_EQ(database->SQLConnection()->Params()->Values("Sqlite TransIsolation"), "");
}

// Before the alias is loaded the driver name is empty, so the key starts with a bare space.
TEST_F(DatabaseTest, IsolationKeyBeforeTheAliasIsLoadedHasNoDriver) {
  auto database = NewDatabase("Main", "Main");
  database->SetTransIsolation(tiRepeatableRead);
  EXPECT_EQ(database->SQLConnection()->Params()->Values(" TransIsolation"), "repeatableread");
}

// Both classes store the directory before raising, so the getter returns the refused value.
TEST_F(DatabaseTest, DirectoryIsStoredAndRefused) {
  auto suite = Make<TKZQDatabase>();
  EXPECT_EQ(MessageOf([&] { suite->SetDirectory("/data"); }), "TKZQDatabase.SetDirectory not implemented");
  EXPECT_EQ(suite->Directory(), "/data");
  auto engine = Make<TDatabase>();
  EXPECT_EQ(MessageOf([&] { engine->SetDirectory("/other"); }), "TDatabase.SetDirectory not implemented");
  EXPECT_EQ(engine->Directory(), "/other");
}

// Each transaction call raises on a closed database. The component name and ": " prefix the
// message only when the name is non-empty, and no transaction is left started.
TEST_F(DatabaseTest, TransactionsNeedAnOpenDatabase) {
  const std::function<void(TKZQDatabase &)> calls[] = {
      [](TKZQDatabase &d) { d.StartTransaction(); },
      [](TKZQDatabase &d) { d.Commit(); },
      [](TKZQDatabase &d) { d.Rollback(); },
  };
  auto database = NewDatabase("Main", "Main");
  for (const auto &call : calls) {
    database->SetName("");
    EXPECT_EQ(MessageOf([&] { call(*database); }), "Cannot perform this operation on a closed connection");
    database->SetName("dbMain");
    EXPECT_EQ(MessageOf([&] { call(*database); }), "dbMain: Cannot perform this operation on a closed connection");
  }
  EXPECT_FALSE(database->InTransaction());
}

// The open database's connection, used by it alone, is freed on a rename, and the database stays
// connected. A new database under the old name gets a fresh connection with reference count 1.
TEST_F(DatabaseTest, RenamingAnOpenDatabaseFreesItsOnlyConnectionAndStaysConnected) {
  auto database = NewDatabase("Main", "Main");
  database->Open();
  TFreeWatch watch(database->SQLConnection());
  database->SetDatabaseName("Renamed");
  EXPECT_TRUE(watch.Freed());
  EXPECT_TRUE(database->Connected());
  // The pool holds no entry under the old name: a database of that name starts one of its own.
  auto another = NewDatabase("Main", "Main");
  ASSERT_NE(another->SQLConnection(), nullptr);
  EXPECT_NE(another->SQLConnection(), database->SQLConnection());
  EXPECT_EQ(another->SQLConnection()->ReferenceCount(), 1);
}

// Freeing an open database closes the driver connection, with "close" as the last logged line,
// frees it, and removes the database from the session.
TEST_F(DatabaseTest, DestroyingAnOpenDatabaseClosesAndFreesItsConnection) {
  auto database = NewDatabase("Fake", "Fake");
  database->Open();
  TFreeWatch watch(database->SQLConnection());
  database.reset();
  EXPECT_TRUE(watch.Freed());
  EXPECT_EQ(Script().LogLines().back(), "close");
  EXPECT_EQ(KZQSession()->DatabaseCount(), 0);
}

// The schema name reaches registered TSQLDataSet clients, and other client types are passed over
// without an error.
TEST_F(DatabaseTest, SchemaNameReachesRegisteredSQLDataSets) {
  auto database = NewDatabase("Main", "Main");
  auto dataSet = Make<TSQLDataSet>();
  auto other = Make<TEmptyDataSet>();
  database->RegisterClient(dataSet.get());
  database->RegisterClient(other.get());
  database->SetSchemaName("sales");
  EXPECT_EQ(dataSet->SchemaName(), "sales");
}

// The cursor hook below is a lambda without captures, so it records into this global.
std::vector<int> GCursors;

// Without a hook, ShowSQLWait does nothing. With one, Show passes crSQLWait and Hide passes
// crDefault. With the session's hourglass off, Show calls nothing, so two entries result.
TEST_F(DatabaseTest, SQLWaitCursorFollowsTheSessionSwitch) {
  GCursors.clear();
  auto database = NewDatabase("Main", "Main");
  database->ShowSQLWait();  // no hook set: nothing to call
  ScreenCursorProc = [](int cursor) { GCursors.push_back(cursor); };
  database->ShowSQLWait();
  database->HideSQLWait();
  KZQSession()->SetSQLHourGlass(false);
  database->ShowSQLWait();
  ScreenCursorProc = nullptr;
  EXPECT_EQ(GCursors, (std::vector<int>{crSQLWait, crDefault}));
}

}  // namespace
