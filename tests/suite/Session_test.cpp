// The global session: finding and making databases by name, the connection pool, the alias
// queries, the members it refuses and replacing the session class.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::Lines;
using Testing::MessageOf;
using Testing::TFreeWatch;

namespace {

using Strings = std::vector<std::string>;

// The pool look-up is the session's own (its databases use it); the tests reach it as a
// descendant session would, through a pointer to the member named in a subclass.
struct TPoolAccess : TKZQSession {
  // The pointer's class is TKZQSession, so it can be applied to any session object and not only to
  // a TPoolAccess. It yields nullptr when no pooled connection carries the name, as the checks
  // after a connection is freed show.
  static TKZQSQLConnection *Find(const TKZQSession *session, const std::string &name) {
    TKZQSQLConnection *(TKZQSession::*find)(const std::string &) const = &TPoolAccess::FindConnection;
    return (session->*find)(name);
  }
};
// Lets the tests write FindConnection(session, name). The name is matched without regard to case:
// "main" finds the entry made for "Main".
TKZQSQLConnection *FindConnection(const TKZQSession *session, const std::string &name) {
  return TPoolAccess::Find(session, name);
}

class SessionTest : public Testing::SuiteTest {
 protected:
  // Two SQLite aliases are written. Only Other carries an extra User_Name line, which the alias
  // parameter test reads back.
  void SetUp() override {
    SuiteTest::SetUp();
    WriteAliases(SqliteAlias("Main", "main.db") + SqliteAlias("Other", "other.db", "User_Name=sam\n"));
  }
  // The returned pointer owns the database, and resetting it frees the database. The tests use
  // that to drop a database's hold on its pooled connection.
  static TComponentPtr<TKZQDatabase> NewDatabase(const std::string &alias, const std::string &name) {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName(alias);
    database->SetDatabaseName(name);
    return database;
  }
};

// Even a database without a name is in the session's list: the count is 2 and index 0 is the first
// one made. Index 2 is past the end and throws EListError rather than returning null.
TEST_F(SessionTest, FindDatabaseFindsARegisteredDatabaseWithoutRegardToCase) {
  auto unnamed = Make<TKZQDatabase>();
  auto sales = NewDatabase("Main", "Sales");
  EXPECT_EQ(KZQSession()->FindDatabase("SALES"), sales.get());
  EXPECT_EQ(Session(), KZQSession());
  EXPECT_EQ(KZQSession()->DatabaseCount(), 2);
  EXPECT_EQ(KZQSession()->Databases(0), unnamed.get());
  EXPECT_THROW(KZQSession()->Databases(2), EListError);
}

// A database the session makes for a missing name takes that name as both alias and database name.
// It has no owner and starts closed. It already holds a pooled connection with one reference, and
// asking again in another case returns it without adding a second.
TEST_F(SessionTest, FindDatabaseMakesADatabaseOnceAndFindsItLater) {
  TKZQDatabase *made = KZQSession()->FindDatabase("Main");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->AliasName(), "Main");
  EXPECT_EQ(made->DatabaseName(), "Main");
  EXPECT_EQ(made->Owner(), nullptr);
  EXPECT_FALSE(made->Connected());
  TKZQSQLConnection *pooled = FindConnection(KZQSession(), "main");
  ASSERT_NE(pooled, nullptr);
  EXPECT_EQ(pooled, made->SQLConnection());
  EXPECT_EQ(pooled->ReferenceCount(), 1);
  EXPECT_EQ(KZQSession()->FindDatabase("MAIN"), made);
  EXPECT_EQ(KZQSession()->DatabaseCount(), 1);

  made->Open();
  EXPECT_TRUE(made->Connected());
  // It lives until the unit is finalized, which frees it before the session.
  TFreeWatch watch(made);
  Testing::ResetKZQDbTablesState();
  EXPECT_TRUE(watch.Freed());
}

// "A" and "a" collapse to the one made first, the unnamed database gives "", and the sort ignores
// case. The list is emptied first, so "stale" is gone.
TEST_F(SessionTest, DatabaseNamesAreDistinctAndInCaseInsensitiveOrder) {
  auto b = NewDatabase("Main", "b");
  auto upper = NewDatabase("Main", "A");
  auto lower = NewDatabase("Main", "a");
  auto unnamed = Make<TKZQDatabase>();
  TStringList names;
  names.Add("stale");
  KZQSession()->GetDatabaseNames(&names);
  EXPECT_EQ(Lines(names), (Strings{"", "A", "b"}));
}

// The pool is keyed on the database name, not the alias. "Shared" under Main and "SHARED" under
// Other share one connection with two references, while "Apart" gets its own.
TEST_F(SessionTest, DatabasesOfOneNameShareAConnectionUntilTheLastGoes) {
  auto first = NewDatabase("Main", "Shared");
  auto second = NewDatabase("Other", "SHARED");
  auto apart = NewDatabase("Main", "Apart");
  TKZQSQLConnection *connection = first->SQLConnection();
  EXPECT_EQ(second->SQLConnection(), connection);
  EXPECT_NE(apart->SQLConnection(), connection);
  EXPECT_EQ(connection->ReferenceCount(), 2);

  // After the first holder goes, the open connection survives with one reference and stays
  // connected. Only the last release frees it and drops its pool entry, and the "Apart" entry is
  // untouched.
  second->SetHandleShared(true);
  second->Open();
  TFreeWatch watch(connection);
  first.reset();
  EXPECT_FALSE(watch.Freed());
  EXPECT_EQ(FindConnection(KZQSession(), "Shared"), connection);
  EXPECT_EQ(connection->ReferenceCount(), 1);
  EXPECT_TRUE(connection->Connected());
  second.reset();
  EXPECT_TRUE(watch.Freed());
  EXPECT_EQ(FindConnection(KZQSession(), "Shared"), nullptr);
  EXPECT_NE(FindConnection(KZQSession(), "Apart"), nullptr);
}

// The old connection had no other holder, so renaming frees it and removes "Before" at once. No
// "After" entry exists until SQLConnection is asked for again.
TEST_F(SessionTest, RenamingADatabaseLeavesThePoolEntryOfTheOldName) {
  auto database = NewDatabase("Main", "Before");
  TKZQSQLConnection *old = database->SQLConnection();
  TFreeWatch watch(old);
  database->SetDatabaseName("After");
  EXPECT_TRUE(watch.Freed());
  EXPECT_EQ(FindConnection(KZQSession(), "Before"), nullptr);
  EXPECT_EQ(FindConnection(KZQSession(), "After"), nullptr);  // joins on the next request
  TKZQSQLConnection *joined = database->SQLConnection();
  EXPECT_EQ(joined, FindConnection(KZQSession(), "After"));
}

// Names come in file order, and the alias is found without regard to case. The Database line holds
// the full path under the fixture's directory. An unknown alias empties the list and gives an
// empty driver name rather than throwing.
TEST_F(SessionTest, AliasQueriesAnswerFromTheAliasFile) {
  TStringList list;
  KZQSession()->GetAliasNames(&list);
  EXPECT_EQ(Lines(list), (Strings{"Main", "Other"}));
  KZQSession()->GetAliasParams("other", &list);
  EXPECT_EQ(Lines(list), (Strings{"DriverName=Sqlite", "Database=" + Dir().File("other.db"), "FailIfMissing=False",
                                  "User_Name=sam"}));
  KZQSession()->GetAliasParams("Missing", &list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(KZQSession()->GetAliasDriverName("MAIN"), "Sqlite");
  EXPECT_EQ(KZQSession()->GetAliasDriverName("Missing"), "");
}

// The alias list is read once and then kept. After the file is replaced, the queries still answer
// Main and Other and do not know Later. Opening a database reads the file anew, so Later connects
// and Main is refused.
TEST_F(SessionTest, AliasListStaysCachedWhileConnectsReadTheFileAfresh) {
  TStringList list;
  KZQSession()->GetAliasNames(&list);
  WriteAliases(SqliteAlias("Later", "later.db"));
  KZQSession()->GetAliasNames(&list);
  EXPECT_EQ(Lines(list), (Strings{"Main", "Other"}));
  EXPECT_EQ(KZQSession()->GetAliasDriverName("Later"), "");

  auto later = NewDatabase("Later", "Later");
  later->Open();
  EXPECT_TRUE(later->Connected());
  auto main = NewDatabase("Main", "Main");
  EXPECT_EQ(MessageOf([&] { main->Open(); }), "Unknown alias name Main");
}

// A missing registry key makes every alias query throw, and the failure is not kept. Once the file
// is registered again, the next query reads the names.
TEST_F(SessionTest, MissingRegistryKeyFailsEachAliasQueryUntilItExists) {
  RemoveRegistryKey();
  TStringList list;
  EXPECT_THROW(KZQSession()->GetAliasNames(&list), ERegistryException);
  EXPECT_THROW(KZQSession()->GetAliasDriverName("Main"), ERegistryException);
  RegisterAliasFile(AliasFile());
  KZQSession()->GetAliasNames(&list);
  EXPECT_EQ(Lines(list), (Strings{"Main", "Other"}));
}

// The database name given to GetTableNames is matched without regard to case. "%" in the pattern
// matches any tail, so "ORD%" keeps only ORDERS. With the other two flags true, the list here is
// the same.
TEST_F(SessionTest, UserTablesOfADatabaseByName) {
  SqliteExec("main.db", "create table ORDERS (ID integer)");
  SqliteExec("main.db", "create table CUSTOMERS (ID integer)");
  TKZQDatabase *main = KZQSession()->FindDatabase("Main");
  main->Open();
  main->Close();  // the connection keeps the parameters it loaded

  TStringList plain, every, pattern;
  KZQSession()->GetTableNames("main", "", false, false, &plain);
  KZQSession()->GetTableNames("MAIN", "", true, true, &every);
  KZQSession()->GetTableNames("Main", "ORD%", false, false, &pattern);
  plain.Sort();
  every.Sort();
  EXPECT_EQ(Lines(plain), (Strings{"CUSTOMERS", "ORDERS"}));
  EXPECT_EQ(Lines(every), Lines(plain));
  EXPECT_EQ(Lines(pattern), (Strings{"ORDERS"}));
  EXPECT_FALSE(main->Connected());  // the list opened the shared connection, not the database
  EXPECT_TRUE(main->SQLConnection()->Connected());

  // The database's own GetTableNames gives the same tables as the session's query by name.
  TStringList viaDatabase;
  main->GetTableNames(&viaDatabase);
  viaDatabase.Sort();
  EXPECT_EQ(Lines(viaDatabase), Lines(plain));
}

// The name labels the generated test, and an empty message stands for a call that throws nothing.
struct RefusedCase {
  const char *name;
  std::function<void(TKZQSession &)> call;
  const char *message;
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class SessionRefuses : public SessionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SessionRefuses, TheEngineMembersItDoesNotCarryOut) {
  TKZQSession &session = *KZQSession();
  EXPECT_EQ(MessageOf([&] { GetParam().call(session); }), GetParam().message);
  // Whether or not the call was refused, the mode is still only cfmSession, so a refused call
  // changes nothing.
  EXPECT_TRUE(session.ConfigMode() == TConfigMode{cfmSession});
}

INSTANTIATE_TEST_SUITE_P(
    Members, SessionRefuses,
    ::testing::Values(
        RefusedCase{"AddAlias", [](TKZQSession &s) { TStringList l; s.AddAlias("A", "Sqlite", &l); },
                    "TKZQSession.InternalAddAlias not implemented"},
        RefusedCase{"AddStandardAlias", [](TKZQSession &s) { s.AddStandardAlias("A", "/p", "PARADOX"); },
                    "TKZQSession.InternalAddAlias not implemented"},
        RefusedCase{"DeleteAlias", [](TKZQSession &s) { s.DeleteAlias("Main"); },
                    "TKZQSession.InternalDeleteAlias not implemented"},
        RefusedCase{"VirtualMode", [](TKZQSession &s) { s.SetConfigMode({cfmVirtual}); },
                    "TKZQSession.SetConfigMode not implemented"},
        RefusedCase{"SessionAndPersistent", [](TKZQSession &s) { s.SetConfigMode({cfmSession, cfmPersistent}); },
                    "TKZQSession.SetConfigMode not implemented"},
        RefusedCase{"SessionModeAccepted", [](TKZQSession &s) { s.SetConfigMode({cfmSession}); }, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The session made here keeps no databases and no pool of its own. Each call makes a new database,
// and both are counted and pooled by the global session, so "Main" ends with two references.
TEST_F(SessionTest, ASessionOfTheProgramsOwnMakesANewDatabaseEachTime) {
  auto own = Make<TKZQSession>();
  TKZQDatabase *first = own->FindDatabase("Main");
  TKZQDatabase *second = own->FindDatabase("Main");
  EXPECT_NE(first, second);
  EXPECT_EQ(own->DatabaseCount(), 0);
  EXPECT_EQ(FindConnection(own.get(), "Main"), nullptr);
  EXPECT_EQ(KZQSession()->DatabaseCount(), 2);
  EXPECT_EQ(FindConnection(KZQSession(), "Main")->ReferenceCount(), 2);
}

// ---- Replacing the session class

int GSessionsMade = 0;

// The constructor throws, so every attempt to make a connection of this class fails with this
// message.
class TFailingConnection : public TKZQSQLConnection {
 public:
  explicit TFailingConnection(TComponent *owner) : TKZQSQLConnection(owner) {
    throw EDatabaseError("no connection today");
  }
};

class TCountedConnection : public TKZQSQLConnection {
 public:
  using TKZQSQLConnection::TKZQSQLConnection;
};

// Each construction is counted in GSessionsMade, and GetSQLConnectionClass chooses which
// connection class the pool makes.
class TCountedSession : public TKZQSession {
 public:
  explicit TCountedSession(TComponent *owner) : TKZQSession(owner) { ++GSessionsMade; }
  // A shared switch read on each request, so the tests set it before use and put it back after.
  static bool FailConnections;

 protected:
  TKZQSQLConnectionClass GetSQLConnectionClass() override {
    if (FailConnections) return KZQClassOf<TFailingConnection, TKZQSQLConnection>();
    return KZQClassOf<TCountedConnection, TKZQSQLConnection>();
  }
};
bool TCountedSession::FailConnections = false;

TEST_F(SessionTest, ReplacingTheSessionClassMakesTheNextSessionOfIt) {
  GSessionsMade = 0;
  TCountedSession::FailConnections = false;
  TKZQSession *original = KZQSession();
  // Clearing the class and then setting it back to TKZQSession leaves the same session in place.
  SetKZQSessionClass(nullptr);
  SetKZQSessionClass(TKZQSession::ClassRef());
  EXPECT_EQ(KZQSession(), original);

  auto earlier = NewDatabase("Main", "Earlier");
  earlier->Open();
  earlier->StartTransaction();
  SetKZQSessionClass(KZQClassOf<TCountedSession, TKZQSession>());  // frees the session and its pool
  // The database made under the freed session stays connected.
  EXPECT_TRUE(earlier->Connected());
  earlier.reset();  // closes and leaves without making a session: none exists now
  EXPECT_EQ(GSessionsMade, 0);

  // The first KZQSession call after the change makes one TCountedSession, so the count goes from 0
  // to 1.
  auto *replaced = dynamic_cast<TCountedSession *>(KZQSession());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(GSessionsMade, 1);
  auto kept = NewDatabase("Main", "Kept");
  // Pooled connections now come from the class the new session chooses.
  EXPECT_NE(dynamic_cast<TCountedConnection *>(kept->SQLConnection()), nullptr);

  // A database made before the change is not in the new session's list.
  SetKZQSessionClass(nullptr);
  auto later = NewDatabase("Main", "Later");
  // Setting the class again frees the session made above, so the next one starts with no
  // databases.
  SetKZQSessionClass(KZQClassOf<TCountedSession, TKZQSession>());
  EXPECT_EQ(KZQSession()->DatabaseCount(), 0);
  TKZQDatabase *found = KZQSession()->FindDatabase("Later");
  // FindDatabase does not find "Later" but makes another database under the same name.
  EXPECT_NE(found, later.get());
  EXPECT_EQ(later->SQLConnection()->ReferenceCount(), 2);  // joins the new pool beside the one made
}

// The connection's constructor throws, and its message passes out of FindDatabase. No database is
// left in the list and no pool entry is left for "Main".
TEST_F(SessionTest, FindDatabaseFreesTheDatabaseWhenItGetsNoConnection) {
  SetKZQSessionClass(KZQClassOf<TCountedSession, TKZQSession>());
  TCountedSession::FailConnections = true;
  EXPECT_EQ(MessageOf([] { KZQSession()->FindDatabase("Main"); }), "no connection today");
  TCountedSession::FailConnections = false;
  EXPECT_EQ(KZQSession()->DatabaseCount(), 0);
  EXPECT_EQ(FindConnection(KZQSession(), "Main"), nullptr);
}

}  // namespace
