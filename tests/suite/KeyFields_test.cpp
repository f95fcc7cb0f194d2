// Key fields and index definitions of a table through a database, on both metadata paths:
// scripted indexes of the fake driver (rows real servers never give) and one SQLite fixture.
#include "src/KZQMetadata.h"

#include <gtest/gtest.h>

#include "platform/db/IndexDefs.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata/KeyFieldsInternal.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using namespace Plexaro::KZQMetadataInternal;
using Dbx::IndexInfo;
using Testing::Lines;
using Testing::MessageOf;

namespace {

using Strings = std::vector<std::string>;

// One definition as "name|Fields|DescFields|options" with the options as P (primary),
// U (unique) and D (descending).
std::string Shown(const TIndexDef &def) {
  // Options are always shown in the order P, U, D. For example, a primary ascending key on ID
  // shows as "PK_T|ID||PU".
  std::string options;
  if (def.Options().Contains(ixPrimary)) options += "P";
  if (def.Options().Contains(ixUnique)) options += "U";
  if (def.Options().Contains(ixDescending)) options += "D";
  return def.Name() + "|" + def.Fields() + "|" + def.DescFields() + "|" + options;
}

// Keeps the list's own order, so expectations also check the order in which definitions were
// added.
Strings Shown(const TIndexDefs &defs) {
  Strings shown;
  for (int i = 0; i < defs.Count(); ++i) shown.push_back(Shown(*defs.Items(i)));
  return shown;
}

// Used where the order of index definitions from the server is not fixed, as with SQLite.
Strings Sorted(Strings list) {
  std::sort(list.begin(), list.end());
  return list;
}

// ---- Pure steps

TEST(KeyFieldStepsTest, AdjustSchemaInfoObjNameQuotesNamesThatLookLikeFiles) {
  // In these cases names such as "customer.dbf" or "notes.Txt" are wrapped in quotes, while
  // "ORDERS" and "main.T" stay as given. An already quoted name gets a second pair of quotes
  // without its inner quotes being doubled. An empty name stays empty.
  const struct {
    const char *Name, *Expected;
  } cases[] = {
      {"customer.dbf", "\"customer.dbf\""},
      {"ORDERS", "ORDERS"},
      {"sales.dbo_orders", "\"sales.dbo_orders\""},
      {"\"parts.db\"", "\"\"parts.db\"\""},
      {"notes.Txt", "\"notes.Txt\""},
      {"main.T", "main.T"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(AdjustSchemaInfoObjName(c.Name), c.Expected) << c.Name;
}

// Index names with a blank, dot or quote are quoted with inner quotes doubled. A schema and table
// are joined by a dot, each quoted only as needed. An already quoted table is kept, and an empty
// schema leaves the table alone.
TEST(KeyFieldStepsTest, NamesInMetadataCommands) {
  const struct {
    const char *Index, *Expected;
  } indexes[] = {
      {"PK_T", "PK_T"}, {"my idx", "\"my idx\""}, {"a.b", "\"a.b\""}, {"x\"y", "\"x\"\"y\""}, {"", ""},
  };
  for (const auto &c : indexes) EXPECT_EQ(QuoteIndexName(c.Index), c.Expected) << c.Index;

  const struct {
    const char *Schema, *Table, *Expected;
  } tables[] = {
      {"", "T", "T"},
      {"dbo", "T", "dbo.T"},
      {"main", "Order Lines", "main.\"Order Lines\""},
      {"", "\"x.db\"", "\"x.db\""},
      {"My Schema", "T", "\"My Schema\".T"},
  };
  for (const auto &c : tables) EXPECT_EQ(QualifiedTableName(c.Schema, c.Table), c.Expected) << c.Table;

  // AddFieldName joins with ';', and an empty list yields the name alone.
  EXPECT_EQ(AddFieldName("", "A"), "A");
  EXPECT_EQ(AddFieldName("A", "B"), "A;B");
}

// Fields is treated as ';' separated slots with 1-based positions. A column fills its slot,
// replacing an existing name, or pads empty slots up to it, as "A" plus C at 3 gives "A;;C".
// Positions below 1 change nothing, and a name containing a comma or quote is not split.
TEST(KeyFieldStepsTest, PlaceOracleIndexFieldPutsEachColumnAtItsPosition) {
  const struct {
    const char *Before, *Column;
    int Position;
    const char *After;
  } cases[] = {
      {"", "B", 2, ";B"},
      {";B", "A", 1, "A;B"},
      {"A", "C", 3, "A;;C"},
      {"A;B", "X", 1, "X;B"},
      {"", "A", 1, "A"},
      {"A;B", "Z", 0, "A;B"},     // no place below 1
      {"A", "Z", -1, "A"},
      {"First Name", "Last, \"Name\"", 2, "First Name;Last, \"Name\""},  // names stay whole
  };
  // Each case starts from a fresh definition "I" whose Fields is the Before text.
  for (const auto &c : cases) {
    TIndexDefs defs;
    TIndexDef *def = defs.Add("I", c.Before, {});
    PlaceOracleIndexField(*def, c.Column, c.Position);
    EXPECT_EQ(def->Fields(), c.After) << c.Before << " + " << c.Column << "@" << c.Position;
  }
}

// ---- Fixture: a database per alias

class MetadataDatabaseTest : public Testing::SuiteTest {
 protected:
  // No alias is written here; each test writes its own alias file before it creates a database.
  void SetUp() override {
    SuiteTest::SetUp();
    Dbx::TheFakeScript().Reset();
    Dbx::RegisterFakeDriver();
  }
  void TearDown() override {
    // The databases are released before the base teardown and before the script is cleared.
    Databases.clear();
    SuiteTest::TearDown();
    Dbx::TheFakeScript().Reset();
  }
  // The database is created with only alias, database name and schema set, and it is not
  // connected. The returned pointer stays valid until TearDown clears Databases.
  TKZQDatabase *Database(const std::string &alias, const std::string &schema = "") {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName(alias);
    database->SetDatabaseName(alias + "Db");
    database->SetSchemaName(schema);
    Databases.push_back(std::move(database));
    return Databases.back().get();
  }
  static std::string FakeAlias(const std::string &alias, const std::string &version,
                               const std::string &driver = Dbx::FakeDriverName) {
    // For example FakeAlias("Fake", "3.0") gives the section "[Fake]" with DriverName set to the
    // fake driver and MetaDataVersion=3.0.
    return "[" + alias + "]\nDriverName=" + driver + "\nMetaDataVersion=" + version + "\n";
  }
  std::vector<TComponentPtr<TKZQDatabase>> Databases;
};

// Each call with a null database, an empty table or a null list must throw EAssertionFailed. The
// message must start with "Assertion failure" and name KeyFields.cpp. A call that returns normally
// is reported as a failure.
TEST_F(MetadataDatabaseTest, PreconditionsAreAssertions) {
  WriteAliases(FakeAlias("Fake", "3.0"));
  TKZQDatabase *db = Database("Fake");
  TStringList keys;
  TIndexDefs defs;
  const struct {
    const char *Label;
    std::function<void()> Call;
  } cases[] = {
      {"keys, no database", [&] { GetKeyFieldNames(nullptr, "T", &keys); }},
      {"keys, no table", [&] { GetKeyFieldNames(db, "", &keys); }},
      {"keys, no list", [&] { GetKeyFieldNames(db, "T", nullptr); }},
      {"indexes, no database", [&] { UpdateDataSetIndexDefs(nullptr, "T", &defs); }},
      {"indexes, no table", [&] { UpdateDataSetIndexDefs(db, "", &defs); }},
      {"indexes, no list", [&] { UpdateDataSetIndexDefs(db, "T", nullptr); }},
  };
  for (const auto &c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Label << ": no assertion";
    } catch (const EAssertionFailed &e) {
      EXPECT_EQ(e.Message().rfind("Assertion failure", 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find("KeyFields.cpp, line "), std::string::npos) << e.Message();
    }
  }
  // The database never connects, so every argument check runs before any connection is made.
  EXPECT_FALSE(db->Connected());  // checked before the database is opened
}

// ---- The fake driver in each metadata version

class FakeIndexesTest : public MetadataDatabaseTest, public testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    MetadataDatabaseTest::SetUp();
    // Both aliases use the same metadata version. "Ora" names the OracleFake driver, which only
    // TheOraclePlacementKeepsPositions registers.
    WriteAliases(FakeAlias("Fake", Version()) + FakeAlias("Ora", Version(), "OracleFake"));
  }
  std::string Version() const { return GetParam(); }
  bool V4() const { return Version() == "4.0"; }
  // Each column pair is a name and an ascending flag: false puts the column in DescFields. Unique
  // is forced on for a primary index unless the caller clears it afterwards.
  static IndexInfo Index(const std::string &table, const std::string &name, bool primary, bool unique,
                         std::vector<Dbx::IndexColumnInfo> columns, const std::string &schema = "") {
    IndexInfo ix;
    ix.Schema = schema;
    ix.Table = table;
    ix.Name = name;
    ix.Primary = primary;
    ix.Unique = unique || primary;
    ix.Columns = std::move(columns);
    return ix;
  }
  // Returns the script's own list, so assigning to it sets the indexes the fake driver reports.
  static std::vector<IndexInfo> &Indexes() { return Dbx::TheFakeScript().Indexes; }
};

// A fake driver under a name that starts with "Oracle".
class OracleFakeDriver : public Dbx::FakeDriver {
 public:
  std::string Name() const override { return "OracleFake"; }
};

// The STALE entry is cleared and only T's indexes come back. DescFields lists the descending
// columns. The D option appears only when all columns are descending, as in IX_DESC and not in
// IX_MIXED. The call connects the database itself, and an unknown table leaves the list empty.
TEST_P(FakeIndexesTest, IndexDefinitionsWithTheirColumnsAndOptions) {
  Indexes() = {
      Index("T", "PK_T", true, true, {{"ID", true}}),
      Index("T", "IX_MIXED", false, false, {{"A", true}, {"B", false}}),
      Index("T", "IX_DESC", false, false, {{"C", false}, {"D", false}}),
      Index("T", "UQ_E", false, true, {{"E", true}}),
      Index("OTHER", "PK_OTHER", true, true, {{"X", true}}),
  };
  TKZQDatabase *db = Database("Fake");
  TIndexDefs defs;
  defs.Add("STALE", "Z", {});
  UpdateDataSetIndexDefs(db, "T", &defs);
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(Shown(defs), (Strings{"PK_T|ID||PU", "IX_MIXED|A;B|B|", "IX_DESC|C;D|C;D|D", "UQ_E|E||U"}));

  UpdateDataSetIndexDefs(db, "NONE", &defs);
  EXPECT_EQ(defs.Count(), 0);
}

// The return value counts only the names appended. The earlier "X" stays first, and the primary
// key columns follow in index order, the descending K1 included. A table with only a unique,
// non-primary index appends nothing.
TEST_P(FakeIndexesTest, KeyFieldsAreAppendedAfterWhatTheListHolds) {
  Indexes() = {
      Index("T", "IX_A", false, false, {{"A", true}}),
      Index("T", "PK_T", true, true, {{"K2", true}, {"K1", false}}),
      Index("U", "IX_U", false, true, {{"U", true}}),
  };
  TKZQDatabase *db = Database("Fake");
  TStringList keys;
  keys.Add("X");
  EXPECT_EQ(GetKeyFieldNames(db, "T", &keys), 2);
  EXPECT_EQ(Lines(keys), (Strings{"X", "K2", "K1"}));
  // No primary index: nothing appended.
  EXPECT_EQ(GetKeyFieldNames(db, "U", &keys), 0);
  EXPECT_EQ(Lines(keys), (Strings{"X", "K2", "K1"}));
}

// With schema S on the database, only S's key is read, and the fake log shows the index request
// made for "S.T".
TEST_P(FakeIndexesTest, TheSchemaNameQualifiesTheTable) {
  Indexes() = {
      Index("T", "PK_S", true, true, {{"S_ID", true}}, "S"),
      Index("T", "PK_R", true, true, {{"R_ID", true}}, "R"),
  };
  TKZQDatabase *db = Database("Fake", "S");
  TStringList keys;
  EXPECT_EQ(GetKeyFieldNames(db, "T", &keys), 1);
  EXPECT_EQ(Lines(keys), (Strings{"S_ID"}));
  TIndexDefs defs;
  UpdateDataSetIndexDefs(db, "T", &defs);
  EXPECT_EQ(Shown(defs), (Strings{"PK_S|S_ID||PU"}));
  const Strings log = Dbx::TheFakeScript().LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "schema indexes S.T"), log.end());
}

// Blanks, dots and quotes in table, index and column names pass through unchanged. The single
// descending column makes by.note a D index.
TEST_P(FakeIndexesTest, NamesWithBlanksDotsAndQuotes) {
  Indexes() = {
      Index("Order Lines", "pk \"lines\"", true, true, {{"Line No", true}}),
      Index("Order Lines", "by.note", false, false, {{"Note", false}}),
  };
  TKZQDatabase *db = Database("Fake");
  TStringList keys;
  EXPECT_EQ(GetKeyFieldNames(db, "Order Lines", &keys), 1);
  EXPECT_EQ(Lines(keys), (Strings{"Line No"}));
  TIndexDefs defs;
  UpdateDataSetIndexDefs(db, "Order Lines", &defs);
  EXPECT_EQ(Shown(defs), (Strings{"pk \"lines\"|Line No||PU", "by.note|Note|Note|D"}));
}

// A primary index that the server does not also call unique, and an index that lists no
// columns (an expression index), whose definition keeps no order of its own.
TEST_P(FakeIndexesTest, PrimaryAloneAndColumnlessIndexes) {
  // The helper forces Unique for a primary index, so it is cleared again here.
  IndexInfo primary = Index("T", "PK_T", true, false, {{"ID", true}});
  primary.Unique = false;
  Indexes() = {primary, Index("T", "IX_EXPR", false, false, {}), Index("T", "IX_A", false, false, {{"A", false}})};
  TKZQDatabase *db = Database("Fake");
  TIndexDefs defs;
  UpdateDataSetIndexDefs(db, "T", &defs);
  if (V4()) {
    // The version 4.0 list carries IsPrimary and IsUnique apart; a column-less index is
    // listed with no fields and, being ascending, no descending flag.
    EXPECT_EQ(Shown(defs), (Strings{"PK_T|ID||P", "IX_EXPR|||", "IX_A|A|A|D"}));
  } else {
    // The older list's primary type alone means a unique index; an index without columns
    // has no row in it.
    EXPECT_EQ(Shown(defs), (Strings{"PK_T|ID||PU", "IX_A|A|A|D"}));
  }
  TStringList keys;
  EXPECT_EQ(GetKeyFieldNames(db, "T", &keys), 1);
  EXPECT_EQ(Lines(keys), (Strings{"ID"}));
}

// In both versions an index whose name is empty gets no definition.
TEST_P(FakeIndexesTest, IndexesWithoutANameArePassedOver) {
  Indexes() = {
      Index("T", "", false, true, {{"A", true}}),
      Index("T", "IX_B", false, false, {{"B", true}}),
  };
  TIndexDefs defs;
  UpdateDataSetIndexDefs(Database("Fake"), "T", &defs);
  EXPECT_EQ(Shown(defs), (Strings{"IX_B|B||"}));
}

// I1 and i1 differ only in case. Version 4.0 raises on the second, while version 3.0 merges it
// into I1's definition and adds unique.
TEST_P(FakeIndexesTest, EqualNamesMergeInTheSchemaListAndAreRefusedByTheCommands) {
  Indexes() = {
      Index("T", "I1", false, false, {{"A", true}}),
      Index("T", "J", false, false, {{"J", true}}),
      Index("T", "i1", false, true, {{"B", false}}),
  };
  TKZQDatabase *db = Database("Fake");
  TIndexDefs defs;
  if (V4()) {
    // The second name fails before it gets a definition; those made before it stay.
    EXPECT_EQ(MessageOf([&] { UpdateDataSetIndexDefs(db, "T", &defs); }), "Duplicate name 'i1' in TIndexDefs");
    EXPECT_EQ(Shown(defs), (Strings{"I1|A||", "J|J||"}));
  } else {
    // Each row is one column: a row of a name seen before (without case) adds to its definition.
    UpdateDataSetIndexDefs(db, "T", &defs);
    EXPECT_EQ(Shown(defs), (Strings{"I1|A;B|B|U", "J|J||"}));
  }
}

// The first connect fails, and the definitions are left untouched. The key call that follows
// connects normally and appends ID after KEPT.
TEST_P(FakeIndexesTest, AFailureBeforeTheFirstAnswerLeavesTheDefinitions) {
  Indexes() = {Index("T", "PK_T", true, true, {{"ID", true}})};
  TKZQDatabase *db = Database("Fake");
  TIndexDefs defs;
  defs.Add("KEPT", "K", {ixUnique});
  TStringList keys;
  keys.Add("KEPT");

  Dbx::TheFakeScript().FailOn(Dbx::FakePoint::Connect, 1, "server gone");
  EXPECT_EQ(MessageOf([&] { UpdateDataSetIndexDefs(db, "T", &defs); }), "server gone");
  EXPECT_EQ(MessageOf([&] { GetKeyFieldNames(db, "T", &keys); }), "");  // the second connect works
  EXPECT_EQ(Lines(keys), (Strings{"KEPT", "ID"}));
  EXPECT_EQ(Shown(defs), (Strings{"KEPT|K||U"}));

  // A table name the server cannot read (an open quote) fails before anything is cleared.
  EXPECT_NE(MessageOf([&] { UpdateDataSetIndexDefs(db, "\"T", &defs); }), "");
  EXPECT_EQ(Shown(defs), (Strings{"KEPT|K||U"}));
}

// The Oracle driver is registered for this test only. Columns come out in listed order B;A with A
// descending. The unregister at the end runs even when an EXPECT fails, since EXPECT does not stop
// the test.
TEST_P(FakeIndexesTest, TheOraclePlacementKeepsPositions) {
  auto oracle = std::make_shared<OracleFakeDriver>();
  Dbx::DriverRegistry::Instance().RegisterDriver(oracle);
  Indexes() = {Index("T", "PK_T", true, true, {{"B", true}, {"A", false}}),
               Index("T", "IX_C", false, false, {{"C", false}})};
  TIndexDefs defs;
  UpdateDataSetIndexDefs(Database("Ora"), "T", &defs);
  EXPECT_EQ(Shown(defs), (Strings{"PK_T|B;A|A|PU", "IX_C|C|C|D"}));
  Dbx::DriverRegistry::Instance().UnregisterDriver("OracleFake");
}

// Index data is stored under "ORDERS" while the name asked for is "orders". No key fields are
// found in either version, and only version 4.0 finds the index definition.
TEST_P(FakeIndexesTest, TableNamesInAnotherCase) {
  Indexes() = {Index("ORDERS", "PK_ORDERS", true, true, {{"NO", true}})};
  TKZQDatabase *db = Database("Fake");
  TStringList keys;
  EXPECT_EQ(GetKeyFieldNames(db, "orders", &keys), 0);
  TIndexDefs defs;
  UpdateDataSetIndexDefs(db, "orders", &defs);
  if (V4()) {
    // The commands are asked once more with the name in capitals.
    EXPECT_EQ(Shown(defs), (Strings{"PK_ORDERS|NO||PU"}));
    const Strings log = Dbx::TheFakeScript().LogLines();
    // The lower-case name is asked for once by the key call and once by the index call. The
    // upper-case retry is asked for twice within the index call.
    EXPECT_EQ(std::count(log.begin(), log.end(), "schema indexes orders"), 2);  // keys, indexes
    EXPECT_EQ(std::count(log.begin(), log.end(), "schema indexes ORDERS"), 2);  // indexes, columns
  } else {
    EXPECT_EQ(defs.Count(), 0);
  }
}

// With two primary indexes, version 4.0 takes only the first, while version 3.0 counts every
// primary row. In both versions the return equals the number of names appended.
TEST_P(FakeIndexesTest, OnlyTheFirstPrimaryIndexGivesKeyFieldsThroughTheCommands) {
  Indexes() = {Index("T", "PK1", true, true, {{"A", true}}), Index("T", "PK2", true, true, {{"B", true}})};
  TStringList keys;
  const int count = GetKeyFieldNames(Database("Fake"), "T", &keys);
  // The schema list has one row per column and every primary row counts.
  EXPECT_EQ(Lines(keys), (V4() ? Strings{"A"} : Strings{"A", "B"}));
  EXPECT_EQ(count, keys.Count());
}

const char *const Versions[] = {"3.0", "4.0"};
// The oldest build runs only "3.0": the pointer range then ends after the first element. Test
// names use V3 or V4 from the first character.
INSTANTIATE_TEST_SUITE_P(Versions, FakeIndexesTest,
                         testing::ValuesIn(Versions, Versions + (Build::IsOldestBuild ? 1 : 2)),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param[0] == '4' ? "V4" : "V3");
                         });

// ---- The merge of the older index schema list, over rows scripted as a query's result

class IndexRowsMergeTest : public MetadataDatabaseTest {
 protected:
  // Opens a data set over the given rows of the older index list's columns.
  TComponentPtr<TSQLDataSet> Rows(std::vector<Dbx::Row> rows) {
    // The columns of the older index list. The result is scripted under the command text the data
    // set opens, and each call makes a new connection in the Connection member.
    Dbx::FakeResult result;
    result.Columns = {{"INDEX_NAME", ftString, 31}, {"COLUMN_NAME", ftString, 31}, {"COLUMN_POSITION", ftSmallint},
                      {"INDEX_TYPE", ftSmallint}, {"SORT_ORDER", ftString, 1}};
    result.Rows = std::move(rows);
    Dbx::TheFakeScript().On("select index rows", result);
    Connection = Make<TSQLConnection>();
    Connection->SetDriverName(Dbx::FakeDriverName);
    Connection->SetLoginPrompt(false);
    auto list = Make<TSQLDataSet>();
    list->SetSQLConnection(Connection.get());
    list->SetCommandText("select index rows");
    list->Open();
    return list;
  }
  void TearDown() override {
    // The connection is released before the base teardown clears the databases and the script.
    Connection.reset();
    MetadataDatabaseTest::TearDown();
  }
  TComponentPtr<TSQLConnection> Connection;
};

// Rows with a Null or empty name are skipped, and "i1" joins I1 regardless of case. The position-0
// row Z is dropped. P's rows arrive out of position order. N has Null position, type and order.
TEST_F(IndexRowsMergeTest, RowsServersNeverGive) {
  const Variant null = Variant::Null();
  const std::vector<Dbx::Row> rows = {
      {null, "X", 1, 1, "A"},      // no index name
      {"", "Y", 1, 1, "A"},
      {"I1", "A", 1, 2, "A"},
      {"i1", "B", 2, 2, "D"},      // the same index in another case
      {"I1", "Z", 0, 2, "D"},      // position 0
      {"P", "K2", 2, 6, "D"},      // out of position order
      {"P", "K1", 1, 6, "D"},
      {"N", "C", null, null, null},
  };
  struct {
    bool Oracle;
    Strings Expected;
  } cases[] = {
      {false, {"I1|A;B|B|U", "P|K2;K1|K2;K1|PUD", "N|C||"}},
      {true, {"I1|A;B|B|U", "P|K1;K2|K1;K2|PUD", "N|||"}},
  };
  for (const auto &c : cases) {
    auto list = Rows(rows);
    TIndexDefs defs;
    defs.Add("OLD", "O", {});
    MergeDBX3IndexRows(*list, defs, c.Oracle);
    EXPECT_EQ(Shown(defs), c.Expected) << (c.Oracle ? "Oracle" : "other drivers");
  }
}

// M mixes a descending and an ascending column, so only A is in DescFields and there is no D. N
// has both columns descending and gets D.
TEST_F(IndexRowsMergeTest, DescendingOnlyWhenEveryColumnIs) {
  auto list = Rows({{"M", "A", 1, 1, "D"}, {"M", "B", 2, 1, "A"}, {"N", "A", 1, 1, "D"}, {"N", "B", 2, 1, "D"}});
  TIndexDefs defs;
  MergeDBX3IndexRows(*list, defs, false);
  EXPECT_EQ(Shown(defs), (Strings{"M|A;B|A|", "N|A;B|A;B|D"}));
}

// The list has no INDEX_NAME column, so the merge raises. The OLD definition still being there
// shows the lookup fails before the list is cleared.
TEST_F(IndexRowsMergeTest, AListWithoutTheOlderColumnsFails) {
  Dbx::FakeResult result;
  result.Columns = {{"IndexName", ftString, 31}};
  Dbx::TheFakeScript().On("select new rows", result);
  Connection = Make<TSQLConnection>();
  Connection->SetDriverName(Dbx::FakeDriverName);
  Connection->SetLoginPrompt(false);
  auto list = Make<TSQLDataSet>();
  list->SetSQLConnection(Connection.get());
  list->SetCommandText("select new rows");
  list->Open();
  TIndexDefs defs;
  defs.Add("OLD", "O", {});
  EXPECT_NE(MessageOf([&] { MergeDBX3IndexRows(*list, defs, false); }).find("Field 'INDEX_NAME' not found"),
            std::string::npos);
  EXPECT_EQ(defs.Count(), 1);
}

// ---- SQLite: the same definitions from both paths

class SqliteIndexesTest : public MetadataDatabaseTest,
                          public testing::WithParamInterface<std::tuple<const char *, const char *>> {
 protected:
  // CUSTOMER's integer primary key is a rowid key. ORDERS has a two-column key with NO descending,
  // a mixed index, a quoted unique index and an expression index. Each case runs with one metadata
  // version and a schema of "" or "main".
  void SetUp() override {
    MetadataDatabaseTest::SetUp();
    const auto [version, schema] = GetParam();
    WriteAliases(SqliteAlias("Lite", "lite.db", std::string("MetaDataVersion=") + version + "\n"));
    for (const char *sql : {
             "create table CUSTOMER (ID integer primary key, NAME varchar(30) not null)",
             "create table ORDERS (CUST integer not null, NO integer not null, NOTE varchar(10), QTY integer, "
             "primary key (CUST, NO desc))",
             "create index ORDERS_MIXED on ORDERS (NOTE, QTY desc)",
             "create unique index \"my idx\" on ORDERS (QTY)",
             "create index ORDERS_EXPR on ORDERS (lower(NOTE))",
         })
      SqliteExec("lite.db", sql);
    Db = Database("Lite", schema);
  }
  TKZQDatabase *Db = nullptr;
};

// Keys are appended across calls: ORDERS gives CUST then NO, and CUSTOMER adds ID.
TEST_P(SqliteIndexesTest, KeyFields) {
  TStringList keys;
  EXPECT_EQ(GetKeyFieldNames(Db, "ORDERS", &keys), 2);
  EXPECT_EQ(GetKeyFieldNames(Db, "CUSTOMER", &keys), 1);
  EXPECT_EQ(Lines(keys), (Strings{"CUST", "NO", "ID"}));
}

// ORDERS_EXPR does not appear, and the two-column key is reported under SQLite's autoindex name.
// The CUSTOMER call replaces the ORDERS definitions and shows the rowid key as "sqlite_rowid_pk".
TEST_P(SqliteIndexesTest, IndexDefinitions) {
  TIndexDefs defs;
  UpdateDataSetIndexDefs(Db, "ORDERS", &defs);
  EXPECT_EQ(Sorted(Shown(defs)), (Strings{"ORDERS_MIXED|NOTE;QTY|QTY|", "my idx|QTY||U",
                                          "sqlite_autoindex_ORDERS_1|CUST;NO|NO|PU"}));
  UpdateDataSetIndexDefs(Db, "CUSTOMER", &defs);
  EXPECT_EQ(Shown(defs), (Strings{"sqlite_rowid_pk|ID||PU"}));
}

// Each version is combined with each schema, giving names such as V3_default or V4_main.
INSTANTIATE_TEST_SUITE_P(VersionsAndSchemas, SqliteIndexesTest,
                         testing::Combine(testing::ValuesIn(Versions, Versions + (Build::IsOldestBuild ? 1 : 2)),
                                          testing::Values("", "main")),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param)[0] == '4' ? "V4" : "V3") +
                                  (std::get<1>(info.param)[0] ? "_main" : "_default");
                         });

}  // namespace
