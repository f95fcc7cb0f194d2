// The schema metadata data module over SQLite aliases: its components, the schema-name rule,
// opening and reopening a side, the table list and the details that follow its current row,
// system tables, both metadata versions side by side, and freeing the module while connected.
#include "tools/common/DMetaData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "src/KZQMetadata/MetadataNamesInternal.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

using Strings = std::vector<std::string>;

// The SQLite driver under another name, so that aliases can name the SQL Server drivers.
class TRenamedSqliteDriver : public Dbx::Driver {
 public:
  explicit TRenamedSqliteDriver(std::string name) : FName(std::move(name)) {}
  std::string Name() const override { return FName; }
  std::vector<std::string> DefaultParams() const override { return {}; }

 protected:
  std::unique_ptr<Dbx::Connection> DoConnect(const Dbx::DriverParams &params) override {
    return Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect(params);
  }

 private:
  std::string FName;
};

class DMetaDataTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    for (const char *name : {"MSSQL", "SQLServer"})
      Dbx::DriverRegistry::Instance().RegisterDriver(std::make_shared<TRenamedSqliteDriver>(name));
    for (const char *sql :
         {"create table ORDERS (ID integer primary key, CUSTOMER varchar(20), TOTAL integer)",
          "create index ORDERS_CUSTOMER on ORDERS (CUSTOMER)", "create index ORDERS_ALL on ORDERS (TOTAL, CUSTOMER)",
          "create table ITEMS (ORDERID integer not null, LINE integer not null, PART varchar(10), "
          "primary key (ORDERID, LINE))",
          "insert into ORDERS values (1, 'Ann', 10), (2, 'Bob', 20), (3, 'Cid', 30)",
          "insert into ITEMS values (1, 1, 'P1'), (1, 2, 'P2')"})
      SqliteExec("shop.db", sql);
    WriteAliases(SqliteAlias("Shop", "shop.db", "User_Name=main\n") + SqliteAlias("NoUser", "shop.db") +
                 SqliteAlias("Shop3", "shop.db", "User_Name=main\nMetaDataVersion=3.0\n") +
                 SqliteAlias("Empty", "empty.db", "User_Name=main\n"));
    Dm = Make<TdmMetaData>();
    for (TDataSet *set : {static_cast<TDataSet *>(Dm->tbTables), static_cast<TDataSet *>(Dm->tbFields),
                          static_cast<TDataSet *>(Dm->tbIndexes), static_cast<TDataSet *>(Dm->tbTargetTables),
                          static_cast<TDataSet *>(Dm->tbTargetFields), static_cast<TDataSet *>(Dm->tbTargetIndexes),
                          static_cast<TDataSet *>(Dm->DataTable)})
      Watch(set);
  }
  void TearDown() override {
    Dm.reset();
    for (const char *name : {"MSSQL", "SQLServer"}) Dbx::DriverRegistry::Instance().UnregisterDriver(name);
    SuiteTest::TearDown();
  }

  // Counts the set's opens and scrolls, keeping the handler the module bound.
  void Watch(TDataSet *set) {
    const std::string name = set->Name();
    auto open = set->AfterOpen;
    set->AfterOpen = [this, name, open](TDataSet *d) {
      ++FOpens[name];
      if (open) open(d);
    };
    auto scroll = set->AfterScroll;
    set->AfterScroll = [this, name, scroll](TDataSet *d) {
      ++FScrolls[name];
      if (scroll) scroll(d);
    };
  }
  int Opens(TDataSet *set) { return FOpens[set->Name()]; }
  int Scrolls(TDataSet *set) { return FScrolls[set->Name()]; }

  // The values of one field over every row; moves the set to its end.
  static Strings Column(TDataSet *set, const std::string &field) {
    Strings values;
    for (set->First(); !set->Eof(); set->Next()) values.push_back(set->FieldByName(field)->AsString());
    return values;
  }
  static Strings ColumnNames(TKZQSQLMetadata *list) { return Column(list, list->MetadataNames()->META_COLUMN_NAME()); }
  static int Rows(TDataSet *set) {
    int rows = 0;
    for (set->First(); !set->Eof(); set->Next()) ++rows;
    return rows;
  }
  // Open, closed, and the table the list is pointed at.
  static std::string State(TKZQSQLMetadata *list) {
    return std::string(list->Active() ? "open " : "closed ") + list->SchemaInfoObjectName();
  }
  std::string DataTableState() const {
    return std::string(Dm->DataTable->Active() ? "open " : "closed ") + Dm->DataTable->TableName();
  }

  TComponentPtr<TdmMetaData> Dm;

 private:
  std::map<std::string, int> FOpens, FScrolls;
};

TEST_F(DMetaDataTest, ANewModuleHoldsItsComponentsClosedAndUnbound) {
  const Strings order{"SQLMetaData",    "SQLTargetDB",    "tbTables",        "tbFields",  "tbIndexes",
                      "tbTargetTables", "tbTargetFields", "tbTargetIndexes", "DataTable"};
  ASSERT_EQ(Dm->ComponentCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(Dm->Components(i)->Name(), order[i]);
    EXPECT_EQ(Dm->Components(i)->Owner(), Dm.get());
  }
  EXPECT_EQ(Dm->Name(), "dmMetaData");
  EXPECT_EQ(Dm->SQLMetaData->DatabaseName(), "DbxConfig");
  EXPECT_EQ(Dm->SQLTargetDB->DatabaseName(), "DbxTarget");
  for (TKZQDatabase *db : {Dm->SQLMetaData, Dm->SQLTargetDB}) {
    EXPECT_EQ(db->SessionName(), "Default");
    EXPECT_FALSE(db->Connected());
    EXPECT_TRUE(db->AfterConnect && db->BeforeConnect && db->AfterDisconnect);
  }
  const std::map<TKZQSQLMetadata *, TSchemaType> types{
      {Dm->tbTables, stTables},        {Dm->tbFields, stColumns},        {Dm->tbIndexes, stIndexes},
      {Dm->tbTargetTables, stTables}, {Dm->tbTargetFields, stColumns}, {Dm->tbTargetIndexes, stIndexes}};
  for (const auto &[list, type] : types) {
    EXPECT_EQ(list->SchemaInfoType(), type) << list->Name();
    EXPECT_EQ(list->Options(), TProviderOptions{poAllowCommandText}) << list->Name();
    EXPECT_EQ(list->DBConnection(), nullptr) << list->Name();
    EXPECT_FALSE(list->Active()) << list->Name();
  }
  EXPECT_TRUE(Dm->tbTables->OnCalcFields && Dm->tbTargetTables->OnCalcFields);
  EXPECT_EQ(Dm->tbTargetFields->IndexFieldNames(), "COLUMN_POSITION");
  EXPECT_EQ(Dm->tbTargetIndexes->IndexFieldNames(), "INDEX_NAME;COLUMN_POSITION");
  EXPECT_EQ(Dm->DataTable->DatabaseName(), "");
  EXPECT_EQ(Dm->SchemaName(), "");
  EXPECT_FALSE(Dm->ShowMetaDetails());
  EXPECT_FALSE(Dm->ShowSystemData());

  Dm->SetConfigFile("a.ini");
  Dm->SetDriversFile("d.ini");
  EXPECT_EQ(Dm->ConfigFile(), "a.ini");
  EXPECT_EQ(Dm->DriversFile(), "d.ini");
}

struct RuleCase {
  const char *Label;
  const char *Driver;
  const char *UserName;  // nullptr: no User_Name line
  const char *Schema;
  int Tables;  // -1: the table list stays closed
};

void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.Label; }

class DMetaDataSchemaRule : public DMetaDataTest, public testing::WithParamInterface<RuleCase> {};

TEST_P(DMetaDataSchemaRule, GivesEachSideItsSchemaName) {
  const RuleCase &c = GetParam();
  std::string alias = "[A]\nDriverName=" + std::string(c.Driver) + "\nDatabase=" + Dir().File("shop.db") + "\n";
  if (c.UserName) alias += "User_Name=" + std::string(c.UserName) + "\n";
  WriteAliases(alias);
  Dm->OpenDatabase("A");
  Dm->OpenTargetDatabase("A");
  EXPECT_TRUE(Dm->SQLMetaData->KeepConnection());
  EXPECT_EQ(Dm->DataTable->DatabaseName(), "DbxConfig");
  struct Side {
    std::string Schema;
    TKZQDatabase *Db;
    TKZQSQLMetadata *Tables, *Fields, *Indexes;
  };
  for (const Side &side : {Side{Dm->SchemaName(), Dm->SQLMetaData, Dm->tbTables, Dm->tbFields, Dm->tbIndexes},
                           Side{Dm->TargetSchemaName(), Dm->SQLTargetDB, Dm->tbTargetTables, Dm->tbTargetFields,
                                Dm->tbTargetIndexes}}) {
    SCOPED_TRACE(side.Db->Name());
    EXPECT_EQ(side.Schema, c.Schema);
    EXPECT_EQ(side.Db->SchemaName(), c.Schema);
    for (TKZQSQLMetadata *list : {side.Tables, side.Fields, side.Indexes}) {
      EXPECT_EQ(list->DBConnection(), side.Db->SQLConnection());
      EXPECT_EQ(list->SchemaName(), c.Schema);
    }
    EXPECT_EQ(side.Tables->Active(), c.Tables >= 0);
    if (c.Tables >= 0) {
      EXPECT_EQ(Rows(side.Tables), c.Tables);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DMetaDataSchemaRule,
    testing::Values(RuleCase{"MSSQL", "MSSQL", "main", "dbo", 0}, RuleCase{"mssqlNoUser", "mssql", nullptr, "dbo", 0},
                    RuleCase{"SQLServer", "SQLServer", "main", "dbo", 0},
                    RuleCase{"sQLsERVERNoUser", "sQLsERVER", nullptr, "dbo", 0},
                    RuleCase{"Sqlite", "Sqlite", "main", "main", 2},
                    RuleCase{"SqliteNoUser", "Sqlite", nullptr, "", -1}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST_F(DMetaDataTest, OpeningAnAliasAgainDisconnectsAndReadsTheTablesAfresh) {
  Strings schemaAtDisconnect;
  auto disconnect = Dm->SQLMetaData->AfterDisconnect;
  Dm->SQLMetaData->AfterDisconnect = [&, disconnect](TObject *sender) {
    disconnect(sender);
    schemaAtDisconnect.push_back(Dm->SchemaName());
  };
  Dm->OpenDatabase("Shop");
  EXPECT_EQ(Opens(Dm->tbTables), 1);
  EXPECT_EQ(Dm->tbFields->SchemaInfoObjectName(), "ITEMS");
  Dm->tbTables->Next();
  EXPECT_EQ(Dm->tbFields->SchemaInfoObjectName(), "ORDERS");

  Dm->OpenDatabase("Shop");
  EXPECT_EQ(schemaAtDisconnect, Strings{""});
  EXPECT_EQ(Dm->SchemaName(), "main");
  EXPECT_EQ(Opens(Dm->tbTables), 2);
  EXPECT_EQ(Dm->tbTables->RecNo(), 1);
  EXPECT_EQ(Dm->tbFields->SchemaInfoObjectName(), "ITEMS");

  // Another alias: the shared connection opens that alias's database, with nothing left of the
  // first alias's parameters.
  Dm->OpenDatabase("Empty");
  EXPECT_EQ(schemaAtDisconnect, (Strings{"", ""}));
  EXPECT_TRUE(Dm->tbTables->Active());
  EXPECT_TRUE(Dm->tbTables->IsEmpty());

  // A failing open leaves the side disconnected, its lists closed.
  EXPECT_NE(MessageOf([&] { Dm->OpenDatabase("Nowhere"); }).find("Unknown alias name Nowhere"), std::string::npos);
  EXPECT_FALSE(Dm->SQLMetaData->Connected());
  EXPECT_FALSE(Dm->tbTables->Active());
  EXPECT_EQ(Dm->SchemaName(), "");
}

TEST_F(DMetaDataTest, WritingTheSchemaNameReadsTheTablesOnlyWhenItChanges) {
  Dm->OpenDatabase("Shop");
  const struct {
    const char *Name;
    int Opens;
    int Rows;
  } writes[] = {{"main", 1, 2}, {"MAIN", 2, 2}, {"MAIN", 2, 2}, {"elsewhere", 3, 0}};
  for (const auto &w : writes) {
    Dm->SetSchemaName(w.Name);
    EXPECT_EQ(Opens(Dm->tbTables), w.Opens) << w.Name;
    EXPECT_EQ(Dm->SQLMetaData->SchemaName(), w.Name);
    for (TKZQSQLMetadata *list : {Dm->tbTables, Dm->tbFields, Dm->tbIndexes}) EXPECT_EQ(list->SchemaName(), w.Name);
    EXPECT_EQ(Rows(Dm->tbTables), w.Rows) << w.Name;
  }
  // The target side keeps its own.
  EXPECT_EQ(Dm->TargetSchemaName(), "");
  EXPECT_EQ(Dm->tbTargetTables->SchemaName(), "");
}

TEST_F(DMetaDataTest, DetailsFollowTheCurrentTableOnlyWhileShown) {
  Dm->OpenDatabase("Shop");
  Dm->SetSchemaName("");  // connected: the list is read again, and the table has no schema in front
  EXPECT_EQ(State(Dm->tbFields), "closed ITEMS");
  EXPECT_EQ(DataTableState(), "closed ITEMS");

  // Moving through the list with the details off opens nothing, but keeps the names.
  const int scrolls = Scrolls(Dm->tbTables);
  Dm->tbTables->Next();
  Dm->tbTables->First();
  EXPECT_TRUE(Dm->tbTables->Locate(Dm->tbTables->MetadataNames()->META_TABLE_NAME(), "ORDERS", {}));
  EXPECT_EQ(Scrolls(Dm->tbTables), scrolls + 3);
  for (TDataSet *set : {static_cast<TDataSet *>(Dm->tbFields), static_cast<TDataSet *>(Dm->tbIndexes),
                        static_cast<TDataSet *>(Dm->DataTable)})
    EXPECT_EQ(Opens(set), 0) << set->Name();
  EXPECT_EQ(State(Dm->tbFields), "closed ORDERS");
  EXPECT_EQ(State(Dm->tbIndexes), "closed ORDERS");
  EXPECT_EQ(DataTableState(), "closed ORDERS");

  // Switching them on opens all three on the current table, without a scroll.
  Dm->SetShowMetaDetails(true);
  EXPECT_EQ(Scrolls(Dm->tbTables), scrolls + 3);
  EXPECT_EQ(State(Dm->tbFields), "open ORDERS");
  EXPECT_EQ(ColumnNames(Dm->tbFields), (Strings{"ID", "CUSTOMER", "TOTAL"}));
  EXPECT_EQ(Column(Dm->tbIndexes, Dm->tbIndexes->MetadataNames()->META_INDEX_NAME()),
            (Strings{"ORDERS_ALL", "ORDERS_ALL", "ORDERS_CUSTOMER", "sqlite_rowid_pk"}));
  EXPECT_EQ(DataTableState(), "open ORDERS");
  EXPECT_EQ(Column(Dm->DataTable, "CUSTOMER"), (Strings{"Ann", "Bob", "Cid"}));

  // While shown, every move reopens them on the new current table.
  Dm->tbTables->First();
  EXPECT_EQ(ColumnNames(Dm->tbFields), (Strings{"ORDERID", "LINE", "PART"}));
  EXPECT_EQ(DataTableState(), "open ITEMS");
  EXPECT_EQ(Rows(Dm->DataTable), 2);
  EXPECT_EQ(Opens(Dm->tbFields), 2);

  Dm->SetShowMetaDetails(false);
  EXPECT_EQ(State(Dm->tbFields), "closed ITEMS");
  EXPECT_EQ(State(Dm->tbIndexes), "closed ITEMS");
  EXPECT_EQ(DataTableState(), "closed ITEMS");
  Dm->SetShowMetaDetails(false);  // unchanged: nothing happens
  EXPECT_EQ(Opens(Dm->tbFields), 2);
}

TEST_F(DMetaDataTest, TheDataTableIsNamedWithTheSchemaOnlyWhenThereIsOne) {
  const struct {
    const char *Alias;
    const char *Expected;
  } cases[] = {{"NoUser", "ITEMS"}, {"Shop", "MAIN.ITEMS"}};
  Dm->SetShowMetaDetails(true);
  for (const auto &c : cases) {
    Dm->OpenDatabase(c.Alias);
    if (!Dm->tbTables->Active()) Dm->tbTables->Open();  // without a schema name the caller opens it
    EXPECT_EQ(DataTableState(), std::string("open ") + c.Expected);
    EXPECT_EQ(Rows(Dm->DataTable), 2) << c.Alias;
  }
}

// Names with blanks, non-ASCII letters, lower case or a reserved word open with and without a
// schema name in front.
TEST_F(DMetaDataTest, TheDataTableOpensTablesWhoseNamesNeedQuoting) {
  for (const char *sql : {"create table \"Order Lines\" (\"Line No\" integer, Part varchar(10))",
                          "insert into \"Order Lines\" values (1, 'P1'), (2, NULL)",
                          "create table \"St\u00e4dte\" (Name varchar(20))", "insert into \"St\u00e4dte\" values ('K\u00f6ln')",
                          "create table \"order\" (id integer)", "insert into \"order\" values (7)"})
    SqliteExec("shop.db", sql);
  Dm->SetShowMetaDetails(true);
  for (const char *alias : {"Shop", "NoUser"}) {
    Dm->OpenDatabase(alias);
    if (!Dm->tbTables->Active()) Dm->tbTables->Open();
    const struct {
      const char *Table;
      int Rows;
    } cases[] = {{"Order Lines", 2}, {"St\u00e4dte", 1}, {"order", 1}};
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(alias) + " " + c.Table);
      ASSERT_TRUE(Dm->tbTables->Locate(Dm->tbTables->MetadataNames()->META_TABLE_NAME(), c.Table, {}));
      EXPECT_TRUE(Dm->DataTable->Active());
      EXPECT_EQ(Rows(Dm->DataTable), c.Rows);
    }
  }
}

TEST_F(DMetaDataTest, DetailsStayClosedWithoutACurrentTable) {
  // No User_Name: the table list stays closed, and switching the details on finds no table.
  Dm->OpenDatabase("NoUser");
  EXPECT_EQ(Dm->SchemaName(), "");
  EXPECT_FALSE(Dm->tbTables->Active());
  Dm->SetShowMetaDetails(true);
  EXPECT_EQ(State(Dm->tbFields), "closed ");
  EXPECT_EQ(DataTableState(), "closed ");
  // A schema name typed afterwards lists the tables, and the details open on the first.
  Dm->SetSchemaName("main");
  EXPECT_EQ(State(Dm->tbFields), "open ITEMS");
  EXPECT_EQ(State(Dm->tbIndexes), "open ITEMS");
  EXPECT_EQ(DataTableState(), "open MAIN.ITEMS");

  // An empty database: the list opens without a scroll and the details close on the last name.
  Dm->OpenDatabase("Empty");
  EXPECT_TRUE(Dm->tbTables->Active());
  EXPECT_TRUE(Dm->tbTables->IsEmpty());
  EXPECT_EQ(State(Dm->tbFields), "closed ITEMS");
  EXPECT_EQ(DataTableState(), "closed MAIN.ITEMS");
  Dm->SetShowMetaDetails(false);
  Dm->SetShowMetaDetails(true);
  EXPECT_EQ(State(Dm->tbFields), "closed ITEMS");
  EXPECT_EQ(Opens(Dm->tbFields), 1);
}

// The table list opens on connect through the change of the schema name alone: written while
// disconnected to the very name the connection gives, it leaves the list as it is (closed, not
// read again) until a caller opens it or writes another name.
TEST_F(DMetaDataTest, ASchemaNameWrittenWhileDisconnectedLeavesTheListAsItIs) {
  Dm->OpenDatabase("Shop");
  Dm->SQLMetaData->Close();
  Dm->SetSchemaName("main");  // the name the alias gives, written while closed
  EXPECT_FALSE(Dm->tbTables->Active());
  const int opens = Opens(Dm->tbTables);
  Dm->OpenDatabase("Shop");
  EXPECT_EQ(Dm->SchemaName(), "main");
  EXPECT_FALSE(Dm->tbTables->Active());
  EXPECT_EQ(Opens(Dm->tbTables), opens);
  Dm->tbTables->Open();
  EXPECT_EQ(Rows(Dm->tbTables), 2);
}

TEST_F(DMetaDataTest, ShowSystemDataSwitchesTheSourceTableList) {
  auto tableNames = [&] { return Column(Dm->tbTables, Dm->tbTables->MetadataNames()->META_TABLE_NAME()); };
  Dm->OpenDatabase("Shop");
  Dm->SetShowSystemData(true);
  EXPECT_EQ(Dm->tbTables->SchemaInfoType(), stSysTables);
  Strings names = tableNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "sqlite_schema"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "ORDERS"), names.end());
  EXPECT_EQ(Dm->tbTargetTables->SchemaInfoType(), stTables);
  Dm->SetShowSystemData(false);
  EXPECT_EQ(tableNames(), (Strings{"ITEMS", "ORDERS"}));

  // While disconnected only the flag and the type change; the next connect lists system tables.
  Dm->SQLMetaData->Close();
  const int opens = Opens(Dm->tbTables);
  Dm->SetShowSystemData(true);
  EXPECT_EQ(Dm->tbTables->SchemaInfoType(), stSysTables);
  EXPECT_FALSE(Dm->tbTables->Active());
  EXPECT_EQ(Opens(Dm->tbTables), opens);
  Dm->OpenDatabase("Shop");
  names = tableNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "sqlite_schema"), names.end());
}

TEST_F(DMetaDataTest, EachSideOrdersItsDetailsByItsOwnMetadataVersion) {
  const TKZQMetadataNames *v3 = CreateMetadataNames(false);
  const TKZQMetadataNames *current = CreateMetadataNames(!Build::IsOldestBuild);
  // Every detail list opens ordered by the names of its own connection.
  Strings misordered;
  for (TKZQSQLMetadata *list : {Dm->tbFields, Dm->tbIndexes, Dm->tbTargetFields, Dm->tbTargetIndexes}) {
    auto open = list->AfterOpen;
    list->AfterOpen = [&misordered, list, open](TDataSet *dataSet) {
      const TKZQMetadataNames *names = list->MetadataNames();
      const std::string order =
          list->SchemaInfoType() == stColumns ? names->META_COLUMN_POSITION() : names->META_INDEX_NAME();
      if (list->IndexFieldNames() != order) misordered.push_back(list->Name() + " by " + list->IndexFieldNames());
      open(dataSet);
    };
  }
  Dm->SetShowMetaDetails(true);
  // The source first on the current version, then on version 3.0 while the details are shown.
  Dm->OpenDatabase("Shop");
  EXPECT_EQ(Dm->tbFields->IndexFieldNames(), current->META_COLUMN_POSITION());
  Dm->OpenDatabase("Shop3");
  Dm->OpenTargetDatabase("Shop");

  EXPECT_EQ(Dm->tbFields->IndexFieldNames(), v3->META_COLUMN_POSITION());
  EXPECT_EQ(Dm->tbIndexes->IndexFieldNames(), v3->META_INDEX_NAME());
  EXPECT_EQ(Dm->tbTargetFields->IndexFieldNames(), current->META_COLUMN_POSITION());
  EXPECT_EQ(Dm->tbTargetIndexes->IndexFieldNames(), current->META_INDEX_NAME());
  EXPECT_EQ(State(Dm->tbFields), "open ITEMS");
  EXPECT_EQ(ColumnNames(Dm->tbFields), (Strings{"ORDERID", "LINE", "PART"}));
  // The server lists the primary key first; the index lists come ordered by index name.
  const Strings ordersIndexes{"ORDERS_ALL", "ORDERS_ALL", "ORDERS_CUSTOMER", "sqlite_rowid_pk"};
  ASSERT_TRUE(Dm->tbTables->Locate(Dm->tbTables->MetadataNames()->META_TABLE_NAME(), "ORDERS", {}));
  EXPECT_EQ(Column(Dm->tbIndexes, v3->META_INDEX_NAME()), ordersIndexes);

  // The target's details follow its own list.
  EXPECT_EQ(State(Dm->tbTargetFields), "open ITEMS");
  Dm->tbTargetTables->Next();
  EXPECT_EQ(State(Dm->tbTargetFields), "open ORDERS");
  EXPECT_EQ(ColumnNames(Dm->tbTargetFields), (Strings{"ID", "CUSTOMER", "TOTAL"}));
  EXPECT_EQ(State(Dm->tbTargetIndexes), "open ORDERS");
  EXPECT_EQ(Column(Dm->tbTargetIndexes, current->META_INDEX_NAME()), ordersIndexes);
  EXPECT_EQ(State(Dm->tbFields), "open ORDERS");

  // Switching the details off refreshes the source at once; the target follows at its next scroll.
  Dm->SetShowMetaDetails(false);
  EXPECT_EQ(State(Dm->tbFields), "closed ORDERS");
  EXPECT_EQ(State(Dm->tbTargetFields), "open ORDERS");
  Dm->tbTargetTables->First();
  EXPECT_EQ(State(Dm->tbTargetFields), "closed ITEMS");
  EXPECT_EQ(misordered, Strings{});
}

TEST_F(DMetaDataTest, DisconnectingClosesTheSidesLists) {
  Dm->SetShowMetaDetails(true);
  Dm->OpenDatabase("Shop");
  Dm->OpenTargetDatabase("Shop");
  Dm->SQLTargetDB->Close();
  for (TKZQSQLMetadata *list : {Dm->tbTargetTables, Dm->tbTargetFields, Dm->tbTargetIndexes})
    EXPECT_FALSE(list->Active()) << list->Name();
  EXPECT_EQ(Dm->TargetSchemaName(), "");
  EXPECT_TRUE(Dm->tbFields->Active());
  Dm->SQLMetaData->Close();
  for (TKZQSQLMetadata *list : {Dm->tbTables, Dm->tbFields, Dm->tbIndexes}) EXPECT_FALSE(list->Active());
  EXPECT_FALSE(Dm->DataTable->Active());
  EXPECT_EQ(Dm->SchemaName(), "");
}

TEST_F(DMetaDataTest, FreeingTheModuleWhileBothSidesAreOpen) {
  Dm->SetShowMetaDetails(true);
  Dm->OpenDatabase("Shop");
  Dm->OpenTargetDatabase("Shop3");
  Testing::TFreeWatch source(Dm->SQLMetaData);
  Dm.reset();
  EXPECT_TRUE(source.Freed());
}

}  // namespace
