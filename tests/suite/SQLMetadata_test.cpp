// The SQL metadata data set: its fixed members, attaching and detaching connections, the
// schema settings and their reopen, the names object, UpdateFieldDefsRequired and its errors,
// over SQLite in both metadata versions.
#include "src/KZQMetadata.h"
#include "src/KZQMetadata/MetadataNamesInternal.h"

#include <gtest/gtest.h>

#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;
using Testing::TFreeWatch;

namespace {

using Strings = std::vector<std::string>;

class SQLMetadataTest : public testing::Test {
 protected:
  void SetUp() override {
    // LiteA points at meta.db and LiteB at other.db. FailIfMissing=False lets SQLite create the
    // files.
    Dir.Write("connections.ini", "[LiteA]\nDriverName=Sqlite\nDatabase=" + Dir.File("meta.db") +
                                     "\nFailIfMissing=False\n[LiteB]\nDriverName=Sqlite\nDatabase=" +
                                     Dir.File("other.db") + "\nFailIfMissing=False\n");
    Ext1 = Connect("Ext1", "");
    Ext2 = Connect("Ext2", "");
    Ext1->Open();
    // CUSTOMER has two NOT NULL columns (ID, NAME) and one nullable column (NOTE). The table name
    // "parts.db" looks like a file name, and the CUSTOMER_NAME index is there for the stIndexes
    // listing.
    for (const char *sql : {"create table CUSTOMER (ID integer not null primary key, NAME varchar(30) not null, "
                            "NOTE text)",
                            "create table \"parts.db\" (PART integer)", "create index CUSTOMER_NAME on CUSTOMER (NAME)"}) {
      auto q = Make<TSQLQuery>();
      q->SetSQLConnection(Ext1.get());
      q->SQL()->SetText(sql);
      q->ExecSQL();
    }
    // Ext1 is closed again, so each test starts with both external connections disconnected.
    Ext1->Close();
  }
  // Builds a connection straight to meta.db without an alias; with an empty version, no
  // MetaDataVersion parameter is set.
  TComponentPtr<TSQLConnection> Connect(const std::string &name, const std::string &version) {
    auto c = Make<TSQLConnection>();
    c->SetName(name);
    c->SetDriverName("Sqlite");
    c->SetLoginPrompt(false);
    c->Params()->SetValues("Database", Dir.File("meta.db"));
    c->Params()->SetValues("FailIfMissing", "False");
    if (!version.empty()) c->Params()->SetValues(Dbx::ParamMetaDataVersion, version);
    return c;
  }
  // The internal data set, which is the own provider's data set while the set is closed.
  static TCustomSQLDataSet *Internal(TKZQSQLMetadata &set) {
    // State dereferences the result, so the provider's data set is expected to be a
    // TCustomSQLDataSet.
    return dynamic_cast<TCustomSQLDataSet *>(set.Provider()->DataSet());
  }
  // Ext1 and Ext2 are recognised by identity; any other connection is the set's own, labelled by
  // its connection name, for example "own LiteA".
  std::string NameOf(TSQLConnection *c) const {
    if (!c) return "none";
    if (c == Ext1.get()) return "Ext1";
    if (c == Ext2.get()) return "Ext2";
    return "own " + c->ConnectionName();
  }
  // Puts the given connection, the internal set's connection and the connection name into one
  // string, so each step's whole outcome is compared in one check.
  std::string State(TKZQSQLMetadata &set) const {
    return "db=" + NameOf(set.DBConnection()) + " internal=" + NameOf(Internal(set)->SQLConnection()) +
           " name=" + set.ConnectionName();
  }
  static Strings Column(TDataSet &set, const std::string &field) {
    Strings values;
    // Rewinds first and leaves the set at Eof.
    for (set.First(); !set.Eof(); set.Next()) values.push_back(set.FieldByName(field)->AsString());
    return values;
  }

  Testing::TempDir Dir;
  // Declared after Dir because its initializer calls Dir.File, and members are built in
  // declaration order.
  Testing::ScopedEnv ConnectionsFile{"PLEXARO_CONNECTIONS_FILE", Dir.File("connections.ini")};
  TComponentPtr<TSQLConnection> Ext1, Ext2;
  TComponentPtr<TKZQSQLMetadata> Set = Make<TKZQSQLMetadata>();
};

TEST_F(SQLMetadataTest, ANewSetIsReadOnlyWithFixedMembers) {
  EXPECT_TRUE(Set->ReadOnly());
  EXPECT_EQ(Set->CommandText(), "");
  EXPECT_EQ(Set->MasterSource(), nullptr);
  EXPECT_EQ(Set->MasterFields(), "");
  EXPECT_FALSE(Set->ObjectView());
  EXPECT_EQ(Set->SchemaInfoType(), stNoSchema);
  EXPECT_EQ(Set->DBConnection(), nullptr);
  EXPECT_EQ(Set->Options(), TProviderOptions{poAllowCommandText});
  EXPECT_EQ(Set->Provider()->Name(), "Provider1");
  // The internal set's name takes the set's own name as a prefix once the set is named, while the
  // provider keeps "Provider1".
  EXPECT_EQ(Internal(*Set)->Name(), "QJWMetaDataSet");
  Set->SetName("ListA");
  EXPECT_EQ(Internal(*Set)->Name(), "ListAQJWMetaDataSet");
  EXPECT_EQ(Set->Provider()->Name(), "Provider1");
}

TEST_F(SQLMetadataTest, AttachingAndDetachingConnections) {
  TSQLConnection *own = nullptr;
  std::unique_ptr<TFreeWatch> ownWatch;
  auto watchOwn = [&] {
    // Records the current own connection and watches for it being freed by a later step.
    own = Set->DBConnection();
    ownWatch = std::make_unique<TFreeWatch>(own);
  };
  // The steps run in order and each one builds on the state the one before left; after each step
  // the whole state is compared with the expected string.
  const struct {
    const char *Label;
    std::function<void()> Step;
    const char *Expected;
  } steps[] = {
      {"DBConnection", [&] { Set->SetDBConnection(Ext1.get()); }, "db=Ext1 internal=Ext1 name="},
      {"ConnectionName over a given connection",
       [&] {
         Ext1->Open();
         Set->SetConnectionName("LiteA");
         // Naming a connection replaces Ext1 with an own connection called LiteA.
         EXPECT_TRUE(Ext1->Connected());  // let go, not closed: others may use it
         watchOwn();
       },
       "db=own LiteA internal=own LiteA name=LiteA"},
      {"the same name again",
       [&] {
         Set->DBConnection()->SetLoginPrompt(false);
         Set->DBConnection()->Open();
         // The same name keeps the same own object, but the call closes it.
         Set->SetConnectionName("LiteA");
         EXPECT_EQ(Set->DBConnection(), own);
         EXPECT_FALSE(own->Connected());
       },
       "db=own LiteA internal=own LiteA name=LiteA"},
      {"another name",
       [&] {
         // A different name frees the previous own connection and makes a new one.
         Set->SetConnectionName("LiteB");
         EXPECT_TRUE(ownWatch->Freed());
         watchOwn();
       },
       "db=own LiteB internal=own LiteB name=LiteB"},
      {"DBConnection nil keeps the own connection",
       [&] {
         // With a null DBConnection, the internal set has no connection and Open fails, yet the
         // own LiteB connection is kept and reported.
         Set->SetDBConnection(nullptr);
         EXPECT_EQ(MessageOf([&] { Set->Open(); }), "SQLConnection property required for this operation");
         EXPECT_FALSE(Set->Active());
       },
       "db=own LiteB internal=none name=LiteB"},
      {"the own connection given back",
       [&] {
         // Handing the own connection back reattaches it without freeing it.
         Set->SetDBConnection(own);
         EXPECT_FALSE(ownWatch->Freed());
       },
       "db=own LiteB internal=own LiteB name=LiteB"},
      {"empty name", [&] {
         // An empty name frees the own connection and leaves the set with none.
         Set->SetConnectionName("");
         EXPECT_TRUE(ownWatch->Freed());
       },
       "db=none internal=none name="},
      {"empty name keeps a given connection",
       [&] {
         Set->SetDBConnection(Ext2.get());
         // With a given connection, an empty name changes nothing.
         Set->SetConnectionName("");
       },
       "db=Ext2 internal=Ext2 name="},
      {"DBConnection replaces the own connection",
       [&] {
         Set->SetConnectionName("LiteA");
         watchOwn();
         // A given connection replaces the own one: the own connection is freed and the name
         // cleared.
         Set->SetDBConnection(Ext1.get());
         EXPECT_TRUE(ownWatch->Freed());
       },
       "db=Ext1 internal=Ext1 name="},
  };
  for (const auto &s : steps) {
    s.Step();
    EXPECT_EQ(State(*Set), s.Expected) << s.Label;
  }
}

TEST_F(SQLMetadataTest, TheOwnConnectionOpensFromTheConnectionDefinitions) {
  Set->SetConnectionName("LiteA");
  Set->DBConnection()->SetLoginPrompt(false);
  Set->SetSchemaInfoType(stTables);
  Set->Open();
  // Both tables of meta.db are listed in this order.
  EXPECT_EQ(Column(*Set, Set->MetadataNames()->META_TABLE_NAME()), (Strings{"CUSTOMER", "parts.db"}));
}

TEST_F(SQLMetadataTest, ConnectionsAreRefusedWhileOpen) {
  Set->SetDBConnection(Ext1.get());
  Set->SetSchemaInfoType(stTables);
  Set->SetName("Tables");
  Set->Open();
  const std::string refused = "Tables: Cannot perform this operation on an open dataset";
  // While open, a real change raises an error that starts with the set's name.
  EXPECT_EQ(MessageOf([&] { Set->SetDBConnection(Ext2.get()); }), refused);
  EXPECT_EQ(MessageOf([&] { Set->SetConnectionName("LiteA"); }), refused);
  // Changes that alter nothing are let through on an open set.
  Set->SetConnectionName("");  // no own connection: nothing to do
  Set->SetDBConnection(Ext1.get());  // the same one: nothing to do
  EXPECT_TRUE(Set->Active());
  EXPECT_EQ(Set->DBConnection(), Ext1.get());
}

TEST_F(SQLMetadataTest, ErrorsOfOpeningAndCloning) {
  EXPECT_EQ(MessageOf([&] { Set->Open(); }), "SQLConnection property required for this operation");
  Set->SetDBConnection(Ext1.get());
  // A connection alone is not enough: without a schema type the open fails and the set stays
  // closed.
  EXPECT_NE(MessageOf([&] { Set->Open(); }), "");  // no schema type
  EXPECT_FALSE(Set->Active());

  auto other = Make<TClientDataSet>();
  // Cloning from a plain TClientDataSet is refused and leaves the set's connection as it was.
  EXPECT_EQ(MessageOf([&] { Set->CloneCursor(other.get(), false); }), "CloneConnection invalid: distinct ClientDataSet descendents");
  EXPECT_EQ(Set->DBConnection(), Ext1.get());
}

TEST_F(SQLMetadataTest, ACloneSharesTheRowsOfAnotherList) {
  Set->SetDBConnection(Ext1.get());
  Set->SetSchemaInfoType(stTables);
  Set->Open();
  auto clone = Make<TKZQSQLMetadata>();
  // The clone opens on the source's rows and reports the same connection.
  clone->CloneCursor(Set.get(), false);
  EXPECT_TRUE(clone->Active());
  EXPECT_EQ(clone->DBConnection(), Ext1.get());
  EXPECT_EQ(Column(*clone, Set->MetadataNames()->META_TABLE_NAME()), (Strings{"CUSTOMER", "parts.db"}));
  Set.reset();
  clone.reset();  // after the source: nothing of it is left behind
}

TEST_F(SQLMetadataTest, AListReadFromAFormStaysClosed) {
  Set->SetDBConnection(Ext1.get());
  Set->SetSchemaInfoType(stTables);
  // A SetActive(true) received while loading does not open the set, even after Loaded.
  Set->BeginLoading();
  Set->SetActive(true);
  Set->Loaded();
  EXPECT_FALSE(Set->Active());
}

TEST_F(SQLMetadataTest, AnOpenSetIsClosedBeforeItsPartsGo) {
  Set->SetDBConnection(Ext1.get());
  Set->SetSchemaInfoType(stTables);
  Set->Open();
  TFreeWatch internal(Internal(*Set));
  // Destroying the open set frees its internal set and detaches it from Ext1, leaving Ext1 with no
  // data sets.
  Set.reset();
  EXPECT_TRUE(internal.Freed());
  EXPECT_EQ(Ext1->DataSetCount(), 0);
}

// ---- In each metadata version

class SQLMetadataVersionTest : public SQLMetadataTest, public testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    SQLMetadataTest::SetUp();
    // A separate "Versioned" connection carries the MetaDataVersion under test and is attached to
    // the set.
    Conn = Connect("Versioned", GetParam());
    Set->SetDBConnection(Conn.get());
  }
  bool V4() const { return std::string(GetParam()) == "4.0"; }
  TComponentPtr<TSQLConnection> Conn;
};

TEST_P(SQLMetadataVersionTest, MetadataNamesFollowTheOpenConnection) {
  // Before the connection is connected: the older names, kept until the set opens or closes.
  const TKZQMetadataNames *before = Set->MetadataNames();
  // Whatever the version, the set starts with the version 3 names object.
  EXPECT_EQ(typeid(*before), typeid(TKZQDBX3MetadataNames));
  Conn->Open();
  EXPECT_EQ(Set->IsMetadataVersion40(), V4());
  // Connecting alone reports the version but does not replace the names object.
  EXPECT_EQ(Set->MetadataNames(), before);

  Set->SetSchemaInfoType(stTables);
  Set->Open();
  const TKZQMetadataNames *names = Set->MetadataNames();
  // Once the set opens, it holds the names object shared for its version, the same pointer
  // CreateMetadataNames returns.
  EXPECT_EQ(names, CreateMetadataNames(V4()));
  EXPECT_TRUE(Set->Locate(names->META_TABLE_NAME(), "CUSTOMER", {}));
  EXPECT_EQ(Set->FindField(CreateMetadataNames(!V4())->META_TABLE_NAME()), nullptr);
  Set->Close();
  EXPECT_EQ(Set->MetadataNames(), names);  // made afresh, the same shared object
}

// opens counts reopens. On an open set, a change reruns the query unless the value is the same;
// the object name is compared case-sensitively, so "customer" reruns it.
TEST_P(SQLMetadataVersionTest, AChangedSettingRunsTheQueryAgain) {
  int opens = 0;
  Set->AfterOpen = [&](TDataSet *) { ++opens; };
  Set->SetSchemaInfoType(stColumns);
  Set->SetSchemaInfoObjectName("CUSTOMER");
  EXPECT_EQ(opens, 0);  // a closed set stays closed
  Set->Open();
  const std::string column = Set->MetadataNames()->META_COLUMN_NAME();
  EXPECT_EQ(Column(*Set, column), (Strings{"ID", "NAME", "NOTE"}));

  const struct {
    const char *Label;
    std::function<void()> Change;
    int Opens;
  } changes[] = {
      {"same object name", [&] { Set->SetSchemaInfoObjectName("CUSTOMER"); }, 1},
      {"object name in another case", [&] { Set->SetSchemaInfoObjectName("customer"); }, 2},
      {"same type", [&] { Set->SetSchemaInfoType(stColumns); }, 2},
      {"pattern",
       [&] {
         // The LIKE pattern N% keeps the columns starting with N.
         Set->SetSchemaInfoPattern("N%");
         EXPECT_EQ(Column(*Set, column), (Strings{"NAME", "NOTE"}));
       },
       3},
      {"same pattern", [&] { Set->SetSchemaInfoPattern("N%"); }, 3},
      {"schema name", [&] { Set->SetSchemaName("main"); }, 4},
      {"type", [&] { Set->SetSchemaInfoType(stIndexes); }, 5},
  };
  for (const auto &c : changes) {
    c.Change();
    EXPECT_EQ(opens, c.Opens) << c.Label;
    EXPECT_TRUE(Set->Active()) << c.Label;
  }
  const Strings indexes = Column(*Set, Set->MetadataNames()->META_INDEX_NAME());
  EXPECT_NE(std::find(indexes.begin(), indexes.end(), "CUSTOMER_NAME"), indexes.end());
}

TEST_P(SQLMetadataVersionTest, ObjectNamesLikeFileNamesAreAskedForQuoted) {
  Set->SetSchemaInfoType(stColumns);
  // Asking for the columns of a name such as "parts.db" finds that table's one column.
  Set->SetSchemaInfoObjectName("parts.db");
  Set->Open();
  EXPECT_EQ(Column(*Set, Set->MetadataNames()->META_COLUMN_NAME()), (Strings{"PART"}));
}

#if !PLEXARO_OLDEST_BUILD
TEST_P(SQLMetadataVersionTest, UpdateFieldDefsRequiredMarksTheColumnsThatRefuseNull) {
  TFieldDefs defs;
  defs.Add("ID", ftInteger);
  defs.Add("NAME", ftString, 30);
  // NOTE and EXTRA start as required, NAME and ID as not, so each flag has to be changed by the
  // call.
  defs.Add("NOTE", ftMemo, 0, true);
  defs.Add("EXTRA", ftInteger, 0, true);  // no such column: left as it is
  Set->SetSchemaInfoType(stColumns);
  Set->SetSchemaInfoObjectName("CUSTOMER");
  for (int pass = 0; pass < 2; ++pass) {  // closed, then open on its last row
    // The call opens the set and walks it to Eof. It sets Required from each column's NOT NULL
    // flag and leaves a field without a column as it was.
    Set->UpdateFieldDefsRequired(&defs);
    EXPECT_TRUE(Set->Active());
    EXPECT_TRUE(Set->Eof());
    EXPECT_TRUE(defs.Find("ID")->Required());
    EXPECT_TRUE(defs.Find("NAME")->Required());
    EXPECT_FALSE(defs.Find("NOTE")->Required());
    EXPECT_TRUE(defs.Find("EXTRA")->Required());
    // Flipping two flags before the second pass shows that the open set on its last row is read
    // again from the start.
    defs.Find("NAME")->SetRequired(false);
    defs.Find("NOTE")->SetRequired(true);
  }
}
#endif

const char *const Versions[] = {"3.0", "4.0"};
// The oldest build runs only "3.0"; the others run both versions.
INSTANTIATE_TEST_SUITE_P(Versions, SQLMetadataVersionTest,
                         testing::ValuesIn(Versions, Versions + (Build::IsOldestBuild ? 1 : 2)),
                         [](const testing::TestParamInfo<const char *> &info) {
                           // Cases are named by the version's first character, V3 or V4.
                           return std::string(info.param[0] == '4' ? "V4" : "V3");
                         });

TEST_F(SQLMetadataTest, TheBuildsOwnVersion) {
  Set->SetDBConnection(Ext1.get());
  // Ext1 sets no version, so the build decides which names object is used.
  Ext1->Open();
  EXPECT_EQ(Set->IsMetadataVersion40(), !Build::IsOldestBuild);
  EXPECT_EQ(Set->MetadataNames(), CreateMetadataNames(!Build::IsOldestBuild));
  // The oldest build never reports 4.0, even when a connection asks for it.
  Set->SetDBConnection(nullptr);
  auto asking = Connect("Asking", "4.0");
  asking->Open();
  Set->SetDBConnection(asking.get());
  EXPECT_EQ(Set->IsMetadataVersion40(), !Build::IsOldestBuild);
  // Set lets go of the local connection before it is destroyed at the end of the test, ahead of
  // the fixture's members.
  Set->SetDBConnection(nullptr);
}

}  // namespace
