// The SQL connection: connecting and its events, driver defaults and parameters, the login
// hook, connection definitions, attached data sets and transactions of the build's generation.
#include <gtest/gtest.h>

#include "plexaro_build.h"
#include "platform/dbx/SqlConnection.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {
namespace {

// Copies each string of the list in index order, so a whole parameter list can be checked with one
// EXPECT_EQ against a vector literal; s must not be null.
std::vector<std::string> Lines(const TStrings *s) {
  std::vector<std::string> lines;
  for (int i = 0; i < s->Count(); ++i) lines.push_back(s->Strings(i));
  return lines;
}

// Every test registers the fake driver and resets its shared script in SetUp, and resets it again
// in TearDown, so scripted failures, default parameters and logs from one test never reach the
// next.
class SqlConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    Dbx::RegisterFakeDriver();
    Dbx::TheFakeScript().Reset();
  }
  void TearDown() override {
    Dbx::TheFakeScript().Reset();
    // LoginDialogExProc is process-wide, so a dialog installed by one test would otherwise answer
    // the login of any later test that prompts.
    LoginDialogExProc = nullptr;
  }

  // A SQLite connection on a file in this test's own directory; FailIfMissing=False lets the first
  // connect create the file, and an empty version leaves the metadata version to the driver's
  // default.
  TComponentPtr<TSQLConnection> Sqlite(const std::string &version = "") {
    auto c = Make<TSQLConnection>();
    c->SetDriverName("Sqlite");
    // With the prompt off, Open asks neither OnLogin nor the login dialog for credentials.
    c->SetLoginPrompt(false);
    c->Params()->SetValues("Database", FDir.File("test.db"));
    c->Params()->SetValues("FailIfMissing", "False");
    if (!version.empty()) c->Params()->SetValues(Dbx::ParamMetaDataVersion, version);
    return c;
  }
  // A connection to the fake driver, whose answers, failures and log all come from TheFakeScript.
  TComponentPtr<TSQLConnection> Fake() {
    auto c = Make<TSQLConnection>();
    c->SetDriverName(Dbx::FakeDriverName);
    c->SetLoginPrompt(false);
    return c;
  }
  // Runs the text through a throwaway query on c, connecting it if needed, and returns ExecSQL's
  // row count.
  static int Exec(TSQLConnection *c, const std::string &sql) {
    auto q = Make<TSQLQuery>();
    q->SetSQLConnection(c);
    q->SQL()->SetText(sql);
    return q->ExecSQL();
  }
  // Reads the single count(*) column of the first row; the table name is pasted into the text, so
  // only fixed names chosen by the tests are passed.
  static int Count(TSQLConnection *c, const std::string &table) {
    auto q = Make<TSQLQuery>();
    q->SetSQLConnection(c);
    q->SQL()->SetText("select count(*) from " + table);
    q->Open();
    return q->Fields()[0]->AsInteger();
  }

  // Each fixture gets its own directory, so database and connection files start empty in every
  // test.
  TempDir FDir;
};

// Setting a driver name replaces the parameter list with that driver's defaults, which is why
// "Stale=1" is gone afterwards.
TEST_F(SqlConnectionTest, DriverNameTakesTheDriversDefaultParameters) {
  Dbx::TheFakeScript().DefaultParams = {"HostName=localhost", "User_Name=sa"};
  auto c = Make<TSQLConnection>();
  c->Params()->Add("Stale=1");
  c->SetDriverName(Dbx::FakeDriverName);
  EXPECT_EQ(Lines(c->Params()), (std::vector<std::string>{"HostName=localhost", "User_Name=sa"}));
  c->Params()->SetValues("HostName", "db1");
  c->SetDriverName(Dbx::FakeDriverName);  // the same name keeps what was changed
  EXPECT_EQ(c->Params()->Values("HostName"), "db1");
  // An unknown driver name is not an error here; it only leaves the parameter list empty.
  c->SetDriverName("NoSuchDriver");
  EXPECT_EQ(c->Params()->Count(), 0);
  c->SetDriverName("Sqlite");
  // The Sqlite driver's own default is FailIfMissing=True, which is why the Sqlite helper
  // overrides it.
  EXPECT_EQ(c->Params()->Values("FailIfMissing"), "True");
  // Library settings are kept as given and never loaded.
  c->SetLibraryName("/opt/x/libdbx.so");
  c->SetVendorLib("libclient.so");
  c->SetGetDriverFunc("getSQLDriver");
  EXPECT_EQ(c->LibraryName(), "/opt/x/libdbx.so");
  EXPECT_EQ(c->GetDriverFunc(), "getSQLDriver");
}

TEST_F(SqlConnectionTest, ConnectsWithItsParamsAndReportsEachStep) {
  std::vector<std::string> log;
  auto c = Fake();
  c->Params()->SetValues("HostName", "db1");
  c->BeforeConnect = [&](TObject *) { log.push_back("before connect"); };
  c->AfterConnect = [&](TObject *) { log.push_back("after connect"); };
  c->BeforeDisconnect = [&](TObject *) { log.push_back("before disconnect"); };
  c->AfterDisconnect = [&](TObject *) { log.push_back("after disconnect"); };
  EXPECT_EQ(c->DBXConnection(), nullptr);
  c->Open();
  // A second Open on a connected connection does nothing: the log below holds exactly one
  // before/after connect pair.
  c->Open();
  ASSERT_TRUE(c->Connected());
  ASSERT_NE(c->DBXConnection(), nullptr);
  // LastConnectParams holds what the fake driver received at its last connect, so this shows
  // Params reach the driver.
  EXPECT_EQ(Dbx::TheFakeScript().LastConnectParams.Value("HostName"), "db1");
  EXPECT_TRUE(c->TransactionsSupported());
  EXPECT_FALSE(c->MultipleTransactionsSupported());
  EXPECT_EQ(c->QuoteChar(), "\"");
  c->Close();
  EXPECT_EQ(c->DBXConnection(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"before connect", "after connect", "before disconnect", "after disconnect"}));

  // A refused connect leaves the connection closed and fires no AfterConnect.
  log.clear();
  // From here the scripted connect fails with this message.
  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Connect, 2, "server down");
  EXPECT_EQ(MessageOf([&] { c->Open(); }), "server down");
  EXPECT_FALSE(c->Connected());
  EXPECT_EQ(c->DBXConnection(), nullptr);
  // BeforeConnect has already fired when the driver refuses, so only AfterConnect is missing from
  // the log.
  EXPECT_EQ(log, (std::vector<std::string>{"before connect"}));

  auto none = Make<TSQLConnection>();
  none->SetLoginPrompt(false);
  // The check for a driver name comes before any connect; the message is compared word for word.
  EXPECT_EQ(MessageOf([&] { none->Open(); }), "Missing Driver Name");
}

TEST_F(SqlConnectionTest, MetadataVersionFollowsTheBuildAndTheParameter) {
  struct Case {
    const char *Asked;
    const char *Reported;
  };
  // The oldest build reports 3.0 whatever is asked; newer builds default to 4.0 and honour the
  // parameter. For example, Asked "" leaves the parameter unset, and a newer build reports "4.0".
  const std::vector<Case> cases = Build::IsOldestBuild
                                      ? std::vector<Case>{{"", "3.0"}, {"3.0", "3.0"}, {"4.0", "3.0"}}
                                      : std::vector<Case>{{"", "4.0"}, {"3.0", "3.0"}, {"4.0", "4.0"}};
  for (const Case &k : cases) {
    auto c = Sqlite(k.Asked);
    c->Open();
    EXPECT_EQ(c->DBXConnection()->DatabaseMetaData().MetaDataVersion(), k.Reported) << k.Asked;
  }
}

TEST_F(SqlConnectionTest, LoginHookSuppliesTheCredentialsWithoutKeepingThePassword) {
  auto c = Fake();
  c->SetLoginPrompt(true);
  c->Params()->SetValues("User_Name", "old");
  c->Params()->SetValues("Password", "stored");
  std::vector<std::string> seen;
  // The hook gets the current User_Name and Password; the values it writes are the ones sent to
  // the driver.
  c->OnLogin = [&](TSQLConnection *sender, TStrings *login) {
    EXPECT_EQ(sender, c.get());
    seen = Lines(login);
    login->SetValues("User_Name", "alice");
    login->SetValues("Password", "s3cret");
  };
  c->Open();
  EXPECT_EQ(seen, (std::vector<std::string>{"User_Name=old", "Password=stored"}));
  const Dbx::DriverParams &sent = Dbx::TheFakeScript().LastConnectParams;
  EXPECT_EQ(sent.Value("User_Name"), "alice");
  EXPECT_EQ(sent.Value("Password"), "s3cret");
  EXPECT_EQ(c->Params()->Values("User_Name"), "alice");
  // Only the user name from the hook is written back to Params; the password is sent but Params
  // keeps "stored".
  EXPECT_EQ(c->Params()->Values("Password"), "stored");
  c->Close();

  // Without OnLogin the installed dialog answers; a cancel aborts; with neither it refuses.
  c->OnLogin = nullptr;
  // Asked only because OnLogin is null; returning true with user and password filled lets the
  // connect go on.
  LoginDialogExProc = [](const std::string &, std::string &user, std::string &password) {
    user = "bob";
    password = "pw";
    return true;
  };
  c->Open();
  EXPECT_EQ(Dbx::TheFakeScript().LastConnectParams.Value("User_Name"), "bob");
  c->Close();
  // A dialog returning false makes Open throw EAbort and leaves the connection closed.
  LoginDialogExProc = [](const std::string &, std::string &, std::string &) { return false; };
  EXPECT_THROW(c->Open(), EAbort);
  EXPECT_FALSE(c->Connected());
  LoginDialogExProc = nullptr;
  // With the prompt on and neither OnLogin nor a dialog, Open throws EDatabaseError.
  EXPECT_THROW(c->Open(), EDatabaseError);
  EXPECT_FALSE(c->Connected());
}

// MarkLoaded sets FParamsLoaded, the flag under which LoadParamsOnConnect does not read the
// connections file; the ConnectionOptions override records its call and sends one more driver
// option.
class TPreloadedConnection : public TSQLConnection {
 public:
  using TSQLConnection::TSQLConnection;
  void MarkLoaded() { FParamsLoaded = true; }
  // Not owned; points at a vector in the test that must outlive every Open.
  std::vector<std::string> *Log = nullptr;

 protected:
  void ConnectionOptions() override {
    // The base options run first, then the extra one below.
    TSQLConnection::ConnectionOptions();
    if (Log) Log->push_back("options");
    // DriverConnection() is used directly; the test checks this call through the fake log line
    // "option 202 [1]".
    DriverConnection()->SetOption(202, Variant(1));
  }
};

TEST_F(SqlConnectionTest, LoadsItsDefinitionOnConnectUnlessLoaded) {
  const std::string file = FDir.File("connections.ini");
  FDir.Write("connections.ini", "[Other]\nDriverName=Fake\n[Main]\nDriverName=Sqlite\nDatabase=" +
                                    FDir.File("main.db") + "\nFailIfMissing=False\nVendorLib=libv.so\n");
  // The connection finds its connections file through this variable; each ScopedEnv holds it for
  // its own scope.
  ScopedEnv env("PLEXARO_CONNECTIONS_FILE", file);
  auto c = Make<TSQLConnection>();
  c->SetLoginPrompt(false);
  c->SetLoadParamsOnConnect(true);
  c->SetConnectionName("Main");
  c->Open();
  EXPECT_EQ(c->DriverName(), "Sqlite");
  EXPECT_EQ(c->VendorLib(), "libv.so");
  EXPECT_EQ(c->Params()->Values("DriverName"), "Sqlite");
  // Four matches the four keys written under [Main].
  EXPECT_EQ(c->Params()->Count(), 4);
  // The file exists because FailIfMissing=False from the section let the connect create it.
  EXPECT_TRUE(FileExists(FDir.File("main.db")));
  c->SetConnectionName("Other");  // a new name closes and loads afresh at the next connect
  EXPECT_FALSE(c->Connected());
  c->Open();
  EXPECT_EQ(c->DriverName(), "Fake");

  struct Case {
    const char *Name;
    std::string File;
    std::string Error;
  };
  // Missing name, missing file and missing section each stop Open with their own message, and the
  // connection stays closed.
  const std::vector<Case> cases = {
      {"", file, "Connection name missing"},
      {"Main", FDir.File("missing.ini"), "Driver/Connection Registry File '" + FDir.File("missing.ini") + "' not found"},
      {"Nowhere", file, "Connection definition 'Nowhere' not found"},
  };
  for (const Case &k : cases) {
    ScopedEnv other("PLEXARO_CONNECTIONS_FILE", k.File);
    auto d = Make<TSQLConnection>();
    d->SetLoginPrompt(false);
    d->SetLoadParamsOnConnect(true);
    d->SetConnectionName(k.Name);
    EXPECT_EQ(MessageOf([&] { d->Open(); }), k.Error) << k.Name;
    EXPECT_FALSE(d->Connected());
  }

  // A descendant that loaded its parameters itself is left alone, and its options run
  // once the driver connected.
  std::vector<std::string> log;
  auto p = Make<TPreloadedConnection>();
  p->Log = &log;
  p->SetLoginPrompt(false);
  p->SetLoadParamsOnConnect(true);
  p->SetConnectionName("Main");
  p->SetDriverName(Dbx::FakeDriverName);
  // Marked after SetDriverName, so although [Main] says Sqlite, the driver stays Fake: the file
  // was not read.
  p->MarkLoaded();
  p->Open();
  EXPECT_EQ(p->DriverName(), "Fake");
  EXPECT_EQ(log, (std::vector<std::string>{"options"}));
  // The option is the last thing the fake driver logged, so the override ran once the driver had
  // connected.
  EXPECT_EQ(Dbx::TheFakeScript().LogLines().back(), "option 202 [1]");
}

TEST_F(SqlConnectionTest, DataSetsOpenItKeepItAndCloseWithIt) {
  auto c = Sqlite();
  Exec(c.get(), "create table T (A integer)");
  // Closed after the create, so that the first query Open has to connect.
  c->Close();
  auto q1 = Make<TSQLQuery>();
  auto q2 = Make<TSQLQuery>();
  for (TSQLQuery *q : {q1.get(), q2.get()}) {
    q->SetSQLConnection(c.get());
    q->SQL()->SetText("select A from T");
  }
  // Assigning SQLConnection attaches each query to the connection in assignment order, so index 1
  // is q2.
  EXPECT_EQ(c->DataSetCount(), 2);
  EXPECT_EQ(c->DataSets(1), q2.get());
  q1->Open();  // opens the connection
  q2->Open();
  EXPECT_TRUE(c->Connected());
  // With KeepConnection off, the connection closes only when its last open data set closes.
  c->SetKeepConnection(false);
  q1->Close();
  EXPECT_TRUE(c->Connected());  // q2 is still open
  q2->Close();
  EXPECT_FALSE(c->Connected());

  c->SetKeepConnection(true);
  q1->Open();
  q2->Open();
  // CloseDataSets closes every attached data set but keeps the connection open.
  c->CloseDataSets();
  EXPECT_FALSE(q1->Active());
  EXPECT_FALSE(q2->Active());
  EXPECT_TRUE(c->Connected());
  q1->Open();
  c->Close();  // closing the connection closes its data sets
  EXPECT_FALSE(q1->Active());

  TStringList names;
  // Called on a closed connection, it still lists T, so it connects when needed.
  c->GetTableNames(&names);
  EXPECT_EQ(Lines(&names), (std::vector<std::string>{"T"}));
  c.reset();  // a data set never keeps a dead connection
  EXPECT_EQ(q1->SQLConnection(), nullptr);
  // The query now has no connection, so Open names the missing property.
  EXPECT_EQ(MessageOf([&] { q1->Open(); }), "SQLConnection property required for this operation");
}

#if !PLEXARO_OLDEST_BUILD

TEST_F(SqlConnectionTest, TransactionsCommitOrRollBackWhatTheyHold) {
  auto c = Sqlite();
  Exec(c.get(), "create table T (A integer)");
  // The first round commits its insert and the second rolls it back, which leaves one row.
  for (const bool commit : {true, false}) {
    // CommitFreeAndNil and RollbackFreeAndNil end the transaction and set the caller's pointer to
    // null, as checked below.
    TDBXTransaction *t = c->BeginTransaction(TDBXIsolations::ReadCommitted);
    EXPECT_TRUE(c->InTransaction());
    Exec(c.get(), "insert into T values (1)");
    if (commit)
      c->CommitFreeAndNil(t);
    else
      c->RollbackFreeAndNil(t);
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(c->InTransaction());
  }
  EXPECT_EQ(Count(c.get(), "T"), 1);

  // Closing rolls back what is open, and its handle is dead afterwards.
  TDBXTransaction *open = c->BeginTransaction();
  Exec(c.get(), "insert into T values (2)");
  // The copy still holds the handle after Close, so it can be passed afterwards; the connection
  // refuses it.
  TDBXTransaction *stale = open;
  c->Close();
  EXPECT_FALSE(c->InTransaction());
  // Count reconnects; the row inserted inside the open transaction is gone.
  EXPECT_EQ(Count(c.get(), "T"), 1);
  EXPECT_EQ(MessageOf([&] { c->CommitFreeAndNil(stale); }), "Invalid transaction Object");
}

TEST_F(SqlConnectionTest, TransactionHandlesAreChecked) {
  auto c = Sqlite();
  auto other = Make<TSQLConnection>();
  other->SetDriverName("Sqlite");
  other->SetLoginPrompt(false);
  other->Params()->SetValues("Database", FDir.File("other.db"));
  other->Params()->SetValues("FailIfMissing", "False");
  // other is never opened explicitly; BeginTransaction connects it.
  TDBXTransaction *foreign = other->BeginTransaction();
  TDBXTransaction *ended = c->BeginTransaction();
  TDBXTransaction *copy = ended;
  // Committed through a copy, so ended still holds the handle of a finished transaction.
  c->CommitFreeAndNil(copy);
  TDBXTransaction *null = nullptr;
  // A null handle, a committed one and one from another connection are each refused by both calls,
  // and other's own transaction stays open.
  for (TDBXTransaction *bad : {null, ended, foreign}) {
    // Both calls take the pointer by reference, so each round copies bad into t and leaves bad
    // unchanged.
    TDBXTransaction *t = bad;
    EXPECT_EQ(MessageOf([&] { c->CommitFreeAndNil(t); }), "Invalid transaction Object");
    EXPECT_EQ(MessageOf([&] { c->RollbackFreeAndNil(t); }), "Invalid transaction Object");
  }
  EXPECT_TRUE(other->InTransaction());

  // A second begin without nested transactions is refused and leaves the first open.
  TDBXTransaction *first = c->BeginTransaction();
  // The message names the driver; the refused begin leaves the first transaction in place.
  EXPECT_EQ(MessageOf([&] { c->BeginTransaction(); }), "Sqlite: a transaction is already open and this driver has no nested transactions");
  EXPECT_TRUE(c->InTransaction());
  c->RollbackFreeAndNil(first);
}

TEST_F(SqlConnectionTest, FailedCommitLeavesTheTransactionOpen) {
  // The first commit fails; the handle is not nulled, so the rollback below can still end the
  // transaction.
  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Commit, 1, "deadlock");
  auto c = Fake();
  TDBXTransaction *t = c->BeginTransaction();
  EXPECT_EQ(MessageOf([&] { c->CommitFreeAndNil(t); }), "deadlock");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(c->InTransaction());
  c->RollbackFreeAndNil(t);
  EXPECT_FALSE(c->InTransaction());
}

#endif

// The transaction calls of the build's generation, by one handle.
struct TTransactionHandle {
#if !PLEXARO_OLDEST_BUILD
  // Set by Begin and nulled by a successful Commit or Rollback.
  TDBXTransaction *Handle = nullptr;
  void Begin(TSQLConnection &c) { Handle = c.BeginTransaction(); }
  void Commit(TSQLConnection &c) { c.CommitFreeAndNil(Handle); }
  void Rollback(TSQLConnection &c) { c.RollbackFreeAndNil(Handle); }
#else
  TTransactionDesc Desc{};
  void Begin(TSQLConnection &c) {
    // Every Begin uses ID 1; the tests using this type begin a transaction only after the earlier
    // one has ended.
    Desc.TransactionID = 1;
    c.StartTransaction(Desc);
  }
  void Commit(TSQLConnection &c) { c.Commit(Desc); }
  void Rollback(TSQLConnection &c) { c.Rollback(Desc); }
#endif
};

// The Kind of each command the fake driver logged since the log was last cleared, in order.
std::vector<std::string> FakeLogKinds() {
  std::vector<std::string> kinds;
  for (const Dbx::FakeCommand &c : Dbx::TheFakeScript().Log) kinds.push_back(c.Kind);
  return kinds;
}

// A commit that failed while the server keeps the transaction open: closing or freeing the
// connection ends it on the server, and a connection opened again holds no trace of it.
TEST_F(SqlConnectionTest, ClosingOrFreeingAfterAFailedCommitEndsTheTransaction) {
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "freed" : "closed");
    // The script is shared, so each round starts without the previous round's failure and log.
    Dbx::TheFakeScript().Reset();
    Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Commit, 1, "deadlock");
    auto c = Fake();
    TTransactionHandle t;
    t.Begin(*c);
    EXPECT_EQ(MessageOf([&] { t.Commit(*c); }), "deadlock");
    EXPECT_TRUE(c->InTransaction());
    // Cleared so only what follows the failed commit is compared.
    Dbx::TheFakeScript().Log.clear();
    if (freed) {
      // Destroying the connection must end the server's transaction: a rollback, then the close.
      c.reset();
      EXPECT_EQ(FakeLogKinds(), (std::vector<std::string>{"rollback", "close"}));
      continue;
    }
    c->Close();
    EXPECT_EQ(FakeLogKinds(), (std::vector<std::string>{"rollback", "close"}));
    EXPECT_FALSE(c->InTransaction());
    // After the close the old descriptor or handle is refused.
    EXPECT_EQ(MessageOf([&] { t.Commit(*c); }), "Invalid transaction Object");
    Dbx::TheFakeScript().Log.clear();
    TTransactionHandle again;
    again.Begin(*c);
    again.Commit(*c);
    // The closed connection reconnects for Begin, and the new transaction commits with no rollback
    // in between.
    EXPECT_EQ(FakeLogKinds(), (std::vector<std::string>{"connect", "begin", "commit"}));
  }
}

// A rollback that fails after the driver has already let the transaction go: the failure is
// raised, no transaction is reported any longer, and the connection stays as it is, with no
// close and no reconnect (there is nothing left on the server to end).
TEST_F(SqlConnectionTest, AFailedRollbackTheDriverAlreadyEndedLeavesTheConnectionOpen) {
  // With this set, the fake driver treats a failed end as having already ended the transaction.
  Dbx::TheFakeScript().FailedEndEndsTransaction = true;
  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Rollback, 1, "connection reset");
  auto c = Fake();
  TTransactionHandle t;
  t.Begin(*c);
  Exec(c.get(), "insert into T values (1)");
  Dbx::TheFakeScript().Log.clear();
  EXPECT_EQ(MessageOf([&] { t.Rollback(*c); }), "connection reset");
  EXPECT_FALSE(c->InTransaction());
  EXPECT_TRUE(c->Connected());
  // The driver's own depth is 0 too, so nothing is left to end.
  EXPECT_EQ(c->DriverConnection()->TransactionDepth(), 0);
  EXPECT_EQ(MessageOf([&] { t.Rollback(*c); }), "Invalid transaction Object");
  TTransactionHandle next;
  next.Begin(*c);
  next.Commit(*c);
  // After the failed rollback only the next begin and commit follow: no close and no connect.
  EXPECT_EQ(FakeLogKinds(), (std::vector<std::string>{"rollback", "begin", "commit"}));

  // While the driver still holds it, a failed rollback closes the connection, which ends it.
  Dbx::TheFakeScript().FailedEndEndsTransaction = false;
  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Rollback, 2, "connection reset");
  t.Begin(*c);
  Dbx::TheFakeScript().Log.clear();
  EXPECT_EQ(MessageOf([&] { t.Rollback(*c); }), "connection reset");
  EXPECT_FALSE(c->InTransaction());
  EXPECT_FALSE(c->Connected());
  // The failed rollback is followed by a second rollback and a close, after which the connection
  // is closed.
  EXPECT_EQ(FakeLogKinds(), (std::vector<std::string>{"rollback", "rollback", "close"}));
}

#if PLEXARO_OLDEST_BUILD

TEST_F(SqlConnectionTest, DescriptorTransactionsCommitOrRollBack) {
  auto c = Sqlite();
  Exec(c.get(), "create table T (A integer)");
  TTransactionDesc desc;
  for (const bool commit : {true, false}) {
    // Each round uses a new ID, so no descriptor is reused.
    desc.TransactionID++;
    c->StartTransaction(desc);
    EXPECT_TRUE(c->InTransaction());
    Exec(c.get(), "insert into T values (1)");
    if (commit)
      c->Commit(desc);
    else
      c->Rollback(desc);
    EXPECT_FALSE(c->InTransaction());
  }
  EXPECT_EQ(Count(c.get(), "T"), 1);

  TTransactionDesc unknown;
  unknown.TransactionID = 99;
  // An ID never started is refused, and so is desc, whose transaction the loop already rolled
  // back.
  EXPECT_EQ(MessageOf([&] { c->Commit(unknown); }), "Invalid transaction Object");
  EXPECT_EQ(MessageOf([&] { c->Rollback(desc); }), "Invalid transaction Object");

  desc.TransactionID++;
  c->StartTransaction(desc);
  TTransactionDesc second = desc;
  second.TransactionID++;
  // A second descriptor with another ID is refused while the first is open.
  EXPECT_EQ(MessageOf([&] { c->StartTransaction(second); }), "Sqlite: a transaction is already open and this driver has no nested transactions");
  Exec(c.get(), "insert into T values (2)");
  c->Close();  // rolls back
  EXPECT_EQ(Count(c.get(), "T"), 1);
  // The descriptor's transaction ended with the close, so a commit through it is refused.
  EXPECT_EQ(MessageOf([&] { c->Commit(desc); }), "Invalid transaction Object");
}

#endif

}  // namespace
}  // namespace Plexaro::Testing
