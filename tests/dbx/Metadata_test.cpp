// Schema lists through SetSchemaInfo in both metadata generations and the version 4.0
// metadata commands through TDBXConnection, on one SQLite fixture.
#include <gtest/gtest.h>

#include <algorithm>

#include "plexaro_build.h"
#include "platform/dbx/SchemaColumns.h"
#include "platform/dbx/SqlDataSet.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {
namespace {

using Strings = std::vector<std::string>;

// SetUp builds the schema in meta.db, inside the test's own temporary directory, with a connection
// it drops at once. Each test then reopens the same file. ORDERS declares its key as (CUST, NO),
// the reverse of its column order, and ORDERS_NOTE is a unique descending index.
class MetadataTest : public testing::Test {
 protected:
  void SetUp() override {
    auto db = Connect("");
    for (const char *sql : {"create table CUSTOMER (ID integer primary key, NAME varchar(30) not null)",
                            "create table ORDERS (NO integer, CUST integer not null, NOTE varchar(10), "
                            "primary key (CUST, NO))",
                            "create unique index ORDERS_NOTE on ORDERS (NOTE desc)"})
      Exec(db.get(), sql);
  }

  // A connection in the metadata generation asked for ("" for the build's own).
  TComponentPtr<TSQLConnection> Connect(const std::string &version) {
    // FailIfMissing False lets the first connection create meta.db. The metadata version is set
    // only when one is asked for.
    auto c = Make<TSQLConnection>();
    c->SetDriverName("Sqlite");
    c->SetLoginPrompt(false);
    c->Params()->SetValues("Database", FDir.File("meta.db"));
    c->Params()->SetValues("FailIfMissing", "False");
    if (!version.empty()) c->Params()->SetValues(Dbx::ParamMetaDataVersion, version);
    c->Open();
    return c;
  }
  static void Exec(TSQLConnection *c, const std::string &sql) {
    auto q = Make<TSQLQuery>();
    q->SetSQLConnection(c);
    q->SQL()->SetText(sql);
    q->ExecSQL();
  }
  // The values of one column of a schema list, row by row.
  static Strings Column(TSQLConnection *c, TSchemaType type, const std::string &object, const std::string &column,
                        const std::string &schema = "") {
    // The schema list is chosen by type and object name, with an empty pattern. The schema name is
    // set separately before Open.
    auto list = Make<TSQLDataSet>();
    list->SetSQLConnection(c);
    list->SetSchemaInfo(type, object, "");
    list->SetSchemaName(schema);
    list->Open();
    Strings values;
    // Each row's value in the named column is read as a string.
    for (; !list->Eof(); list->Next()) values.push_back(list->FieldByName(column)->AsString());
    return values;
  }
  static Strings Sorted(Strings s) {
    std::sort(s.begin(), s.end());
    return s;
  }
  // Rows of a metadata command, with the columns asked for joined by "|".
  static Strings Command(TSQLConnection *c, const std::string &text, const std::vector<int> &columns) {
    // With the metadata command type, the text is a command name and its arguments, not SQL.
    std::unique_ptr<TDBXCommand> command = c->DBXConnection()->CreateCommand();
    command->SetCommandType(TDBXCommandTypes::DbxMetaData);
    command->SetText(text);
    std::unique_ptr<TDBXReader> reader = command->ExecuteQuery();
    Strings rows;
    while (reader->Next()) {
      std::string row;
      for (int column : columns) {
        if (!row.empty()) row += "|";
        const TDBXValue v = reader->Value(column);
        // Boolean values become "T" or "F" so that rows compare as plain text. Every other value
        // is read as a string.
        row += v.AsVariant().VarType() == varBoolean ? (v.GetBoolean() ? "T" : "F") : v.GetString();
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Holds meta.db and, for the attach test, aux.db.
  TempDir FDir;
};

TEST_F(MetadataTest, SchemaListsNameTheirColumnsByGeneration) {
  struct Case {
    const char *Version;
    TSchemaType Type;
    const char *Object;
    const char *Column;
    // The cases compare sorted values for the table lists and list order elsewhere.
    Strings Values;  // sorted for the table lists, in list order otherwise
  };
  const std::vector<Case> cases = {
      {"3.0", stTables, "", "TABLE_NAME", {"CUSTOMER", "ORDERS"}},
      {"3.0", stColumns, "ORDERS", "COLUMN_NAME", {"NO", "CUST", "NOTE"}},
      {"3.0", stColumns, "ORDERS", "COLUMN_POSITION", {"1", "2", "3"}},
      {"3.0", stIndexes, "CUSTOMER", "COLUMN_NAME", {"ID"}},
      {"4.0", stTables, "", "TableName", {"CUSTOMER", "ORDERS"}},
      {"4.0", stColumns, "ORDERS", "ColumnName", {"NO", "CUST", "NOTE"}},
      {"4.0", stColumns, "ORDERS", "Ordinal", {"1", "2", "3"}},
      {"4.0", stIndexes, "CUSTOMER", "ColumnName", {"ID"}},
  };
  for (const Case &k : cases) {
    // The oldest build reports only generation 3.0, so its 4.0 cases are skipped.
    if (Build::IsOldestBuild && std::string(k.Version) == "4.0") continue;  // it reports 3.0 only
    auto c = Connect(k.Version);
    Strings values = Column(c.get(), k.Type, k.Object, k.Column);
    // The table list has no fixed order, while column lists follow ordinal position.
    if (k.Type == stTables) values = Sorted(values);
    EXPECT_EQ(values, k.Values) << k.Version << " " << k.Column;
  }

  // The index list has a row per index column; the key's rows carry the primary mark.
  auto v3 = Connect("3.0");
  // The same list is opened three times and read as parallel columns. Index i then refers to one
  // row in all three.
  const Strings names = Column(v3.get(), stIndexes, "ORDERS", "INDEX_NAME");
  const Strings columns = Column(v3.get(), stIndexes, "ORDERS", "COLUMN_NAME");
  const Strings types = Column(v3.get(), stIndexes, "ORDERS", "INDEX_TYPE");
  // There are three rows: two for the key's columns and one for ORDERS_NOTE.
  ASSERT_EQ(columns.size(), 3u);
  Strings keyColumns, noteIndex;
  for (size_t i = 0; i < columns.size(); ++i) {
    // INDEX_TYPE is a set of flag bits, so the primary flag is tested with a bitwise and.
    if (StrToInt(types[i]) & Dbx::IndexTypePrimary) keyColumns.push_back(columns[i]);
    if (names[i] == "ORDERS_NOTE") noteIndex.push_back(columns[i] + " " + types[i]);
  }
  // The key's columns come in key order, CUST then NO, not in table order.
  EXPECT_EQ(keyColumns, (Strings{"CUST", "NO"}));
  // ORDERS_NOTE's type is the unique flag alone, without the primary bit.
  EXPECT_EQ(noteIndex, (Strings{"NOTE " + IntToStr(Dbx::IndexTypeUnique)}));
  if (!Build::IsOldestBuild) {
    auto v4 = Connect("4.0");
    const Strings primary = Column(v4.get(), stIndexes, "ORDERS", "IsPrimary");
    // In generation 4.0 the primary mark is a column of its own. It reads "True" on the two key
    // rows.
    EXPECT_EQ(std::count(primary.begin(), primary.end(), "True"), 2) << testing::PrintToString(primary);
  }
}

TEST_F(MetadataTest, SchemaNameChoosesTheAttachedDatabase) {
  auto c = Connect("3.0");
  auto attach = Make<TSQLQuery>();
  attach->SetSQLConnection(c.get());
  // Attaching a file that does not exist yet creates it as the AUX database.
  attach->SQL()->SetText("attach database :File as AUX");
  attach->ParamByName("File")->SetAsString(FDir.File("aux.db"));
  attach->ExecSQL();
  Exec(c.get(), "create table AUX.EXTRA (A integer)");
  // The schema name picks the database whose tables are listed: main holds the fixture tables, AUX
  // holds EXTRA.
  EXPECT_EQ(Sorted(Column(c.get(), stTables, "", "TABLE_NAME", "main")), (Strings{"CUSTOMER", "ORDERS"}));
  EXPECT_EQ(Column(c.get(), stTables, "", "TABLE_NAME", "AUX"), (Strings{"EXTRA"}));
  EXPECT_EQ(Column(c.get(), stColumns, "EXTRA", "COLUMN_NAME", "AUX"), (Strings{"A"}));
  // A qualified object name picks AUX without a schema name.
  EXPECT_EQ(Column(c.get(), stColumns, "AUX.EXTRA", "COLUMN_NAME"), (Strings{"A"}));
}

TEST_F(MetadataTest, MetadataCommandsReadByPosition) {
  auto c = Connect("");
  // With no version parameter, the connection reports the build's own generation.
  EXPECT_EQ(c->DBXConnection()->DatabaseMetaData().MetaDataVersion(), Build::MetadataVersion);
  EXPECT_EQ(Sorted(Command(c.get(), "GetTables", {2})), (Strings{"CUSTOMER", "ORDERS"}));
  // In GetColumns, position 3 is ColumnName and position 7 is Ordinal.
  EXPECT_EQ(Command(c.get(), "GetColumns ORDERS", {3, 7}), (Strings{"NO|1", "CUST|2", "NOTE|3"}));

  // GetIndexes: IndexName 3, IsPrimary 5, IsUnique 6; GetIndexColumns: ColumnName 4, IsAscending 6.
  const Strings indexes = Command(c.get(), "GetIndexes main.ORDERS", {3, 5, 6});
  ASSERT_EQ(indexes.size(), 2u);
  std::string key;
  for (const std::string &row : indexes) {
    // The driver chooses the key index's name, so it is found as the row both primary and unique.
    // Its name is the text before the first "|".
    if (row.find("|T|T") != std::string::npos) key = row.substr(0, row.find('|'));
  }
  ASSERT_FALSE(key.empty()) << testing::PrintToString(indexes);
  EXPECT_NE(std::find(indexes.begin(), indexes.end(), "ORDERS_NOTE|F|T"), indexes.end());
  // Both key columns are ascending, while NOTE, declared desc, gives F below.
  EXPECT_EQ(Command(c.get(), "GetIndexColumns ORDERS " + key, {4, 6}), (Strings{"CUST|T", "NO|T"}));
  EXPECT_EQ(Command(c.get(), "GetIndexColumns ORDERS ORDERS_NOTE", {4, 6}), (Strings{"NOTE|F"}));
  EXPECT_EQ(Command(c.get(), "GetIndexes CUSTOMER", {5}), (Strings{"T"}));  // the rowid key
}

TEST_F(MetadataTest, CommandsRunSqlAndDieWithTheirConnection) {
  auto c = Connect("");
  TDBXConnection *dbx = c->DBXConnection();
  std::unique_ptr<TDBXCommand> command = dbx->CreateCommand();
  // A new command defaults to SQL text.
  EXPECT_EQ(command->CommandType(), TDBXCommandTypes::DbxSQL);
  command->SetText("insert into CUSTOMER (NAME) values ('Ann')");
  command->ExecuteUpdate();
  EXPECT_EQ(command->RowsAffected(), 1);
  command->SetText("select NAME from CUSTOMER");
  std::unique_ptr<TDBXReader> reader = command->ExecuteQuery();
  EXPECT_EQ(reader->ColumnCount(), 1);
  EXPECT_EQ(reader->GetOrdinal("NAME"), 0);
  // GetOrdinal matches names case-sensitively and returns -1 for a miss.
  EXPECT_EQ(reader->GetOrdinal("name"), -1);
  ASSERT_TRUE(reader->Next());
  EXPECT_EQ(reader->Value(0).GetString(), "Ann");
  EXPECT_FALSE(reader->Next());

  // An unknown command type is accepted when set and fails only at execute, with the type named in
  // the message.
  command->SetCommandType("Dbx.Nothing");
  EXPECT_EQ(MessageOf([&] { command->ExecuteQuery(); }), "Unknown command type \"Dbx.Nothing\"");
  command->SetCommandType(TDBXCommandTypes::DbxMetaData);
  command->SetText("GetTables");
  std::unique_ptr<TDBXReader> tables = command->ExecuteQuery();

  c->Close();
  // Closing drops the connection's DBXConnection. The earlier object, still held in dbx, then
  // reports itself not open.
  EXPECT_EQ(c->DBXConnection(), nullptr);
  const std::string closed = "Sqlite: the connection is closed";
  EXPECT_EQ(MessageOf([&] { tables->Next(); }), closed);
  EXPECT_EQ(MessageOf([&] { command->ExecuteQuery(); }), closed);
  EXPECT_FALSE(dbx->IsOpen());
  // Reopening makes a fresh DBXConnection, and its new command starts with empty text.
  c->Open();  // a command of the earlier connection stays dead
  EXPECT_EQ(MessageOf([&] { command->ExecuteQuery(); }), closed);
  EXPECT_EQ(c->DBXConnection()->CreateCommand()->Text(), "");
}

}  // namespace
}  // namespace Plexaro::Testing
