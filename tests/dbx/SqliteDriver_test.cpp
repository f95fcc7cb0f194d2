// What only the Sqlite driver does: its declared-type mapping, rowid keys, pragma-based schema
// facts, attached databases, stored text forms, busy timeout and parameters.
#include <gtest/gtest.h>

#include "platform/dbx/DriverRegistry.h"
#include "platform/db/SqlParse.h"
#include "platform/dbx/SchemaColumns.h"
#include "platform/dbx/StatementText.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {
namespace {

using Dbx::Connection;

class SqliteDriverTest : public testing::Test {
 protected:
  // Every call opens a new connection to the same test.db file in the temporary folder, so a test
  // can hold two connections to one database. FailIfMissing=False lets the first call create the
  // file, and each entry of extra overrides or adds a parameter through Set.
  std::unique_ptr<Connection> Open(Dbx::DriverParams extra = {}) {
    Dbx::DriverParams p{{"Database", FDir.File("test.db")}, {"FailIfMissing", "False"}};
    for (const auto &[n, v] : extra.Items()) p.Set(n, v);
    return Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect(p);
  }
  // Opens the shared connection on first use, so a test that never touches Db() never opens a
  // database.
  Connection &Db() {
    if (!FDb) FDb = Open();
    return *FDb;
  }
  void Exec(const std::string &sql, const std::vector<Bound> &params = {}) { ExecSql(Db(), sql, params); }

  // Declared before FDb, so it is destroyed after it: members go in reverse order, and the
  // connection is closed before FDir's destructor runs.
  TempDir FDir;
  std::unique_ptr<Connection> FDb;
};

// Puts every declared type into one table, named C0, C1, … in case order. It then checks that the
// column descriptions of a select map each one to a field type, size, precision and scale.
TEST_F(SqliteDriverTest, DeclaredTypesMapToFieldTypes) {
  struct Case {
    const char *Declared;
    TFieldType Type;
    int Size, Precision, Scale;
  };
  // A length decides between string and memo: VARCHAR(20) is a 20-character ftString, while a bare
  // VARCHAR is ftMemo. DECIMAL and NUMERIC give precision and scale but no size.
  const std::vector<Case> cases = {
      {"INT", ftInteger, 0, 0, 0},          {"integer", ftInteger, 0, 0, 0},
      {"MEDIUMINT", ftInteger, 0, 0, 0},    {"BIGINT", ftLargeint, 0, 0, 0},
      {"INT8", ftLargeint, 0, 0, 0},        {"UNSIGNED BIG INT", ftLargeint, 0, 0, 0},
      {"SMALLINT", ftSmallint, 0, 0, 0},    {"TINYINT", ftSmallint, 0, 0, 0},
      {"REAL", ftFloat, 0, 0, 0},           {"DOUBLE", ftFloat, 0, 0, 0},
      {"double  precision", ftFloat, 0, 0, 0}, {"FLOAT", ftFloat, 0, 0, 0},
      {"DECIMAL(10,2)", ftFMTBcd, 0, 10, 2}, {"NUMERIC( 12 )", ftFMTBcd, 0, 12, 0},
      {"VARCHAR(20)", ftString, 20, 0, 0},  {"NVARCHAR(5)", ftString, 5, 0, 0},
      {"CHARACTER VARYING(7)", ftString, 7, 0, 0}, {"CHAR(3)", ftFixedChar, 3, 0, 0},
      {"VARCHAR", ftMemo, 0, 0, 0},         {"TEXT", ftMemo, 0, 0, 0},
      {"CLOB", ftMemo, 0, 0, 0},            {"BLOB", ftBlob, 0, 0, 0},
      {"BOOLEAN", ftBoolean, 0, 0, 0},      {"BOOL", ftBoolean, 0, 0, 0},
      {"DATE", ftDate, 0, 0, 0},            {"TIME", ftTime, 0, 0, 0},
      {"TIMESTAMP", ftTimeStamp, 0, 0, 0},  {"DATETIME", ftTimeStamp, 0, 0, 0},
      {"UNSIGNED INTEGER", ftLargeint, 0, 0, 0},  // by SQLite's affinity rules
      {"VARCHAR2(9)", ftString, 9, 0, 0},   {"LONG TEXT", ftMemo, 0, 0, 0},
      {"DOUBLE FLOAT", ftFloat, 0, 0, 0},
  };
  std::string ddl = "create table T (";
  // The first column gets "C" and every later one gets ", C", giving "create table T (C0 INT, C1
  // integer, …)".
  for (size_t i = 0; i < cases.size(); ++i) ddl += (i ? ", C" : "C") + std::to_string(i) + " " + cases[i].Declared;
  Exec(ddl + ")");
  auto st = ExecSql(Db(), "select * from T");
  ASSERT_EQ(st->Columns().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Dbx::ColumnDesc &c = st->Columns()[i];
    SCOPED_TRACE(cases[i].Declared);
    EXPECT_STREQ(FieldTypeName(c.DataType), FieldTypeName(cases[i].Type));
    EXPECT_EQ(c.Size, cases[i].Size);
    EXPECT_EQ(c.Precision, cases[i].Precision);
    EXPECT_EQ(c.Scale, cases[i].Scale);
    // Compared without regard to case, so "integer" matches whatever capitals come back.
    EXPECT_TRUE(SameText(c.TypeName, cases[i].Declared)) << c.TypeName;  // SQLite may spell it in capitals
  }
}

// Columns that are expressions have no declared type, so their field type comes from the values
// and functions involved.
TEST_F(SqliteDriverTest, ExpressionsTakeTheirTypeFromTheirValues) {
  Exec("create table N (V NUMERIC)");  // NUMERIC without digits: the values decide, too
  Exec("insert into N values (1.5)");
  auto st = ExecSql(Db(), "select count(*), 'abc' || 'de', 2.5, x'0001', null, V, max(V) from N");
  // count(*) is ftLargeint, the literal null is reported as ftString, and the NUMERIC column
  // holding 1.5 and its max() are both ftFloat.
  const std::vector<TFieldType> types = {ftLargeint, ftString, ftFloat, ftBlob, ftString, ftFloat, ftFloat};
  ASSERT_EQ(st->Columns().size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) EXPECT_STREQ(FieldTypeName(st->Columns()[i].DataType), FieldTypeName(types[i])) << i;
  // The size is the length of the concatenated text: "abcde" is 5 characters.
  EXPECT_EQ(st->Columns()[1].Size, 5);
  // The aggregate is read-only; V, a real table column, can be written.
  EXPECT_TRUE(st->Columns()[0].ReadOnly);
  EXPECT_FALSE(st->Columns()[5].ReadOnly);
  ASSERT_TRUE(st->Next());
  EXPECT_EQ(st->Value(1).AsString(), "abcde");
  EXPECT_EQ(st->Value(3).AsBytes(), (TBytes{0, 1}));
  EXPECT_TRUE(st->Value(4).IsNull());
}

// Only a single INTEGER key that SQLite makes an alias of the rowid counts as auto-increment. A
// table-level key on one INTEGER column (R3) counts too. DESC, INT, BIGINT, WITHOUT ROWID or a
// two-column key do not.
TEST_F(SqliteDriverTest, OnlyARealRowidKeyIsAutoIncrement) {
  struct Case {
    const char *Ddl;
    TFieldType Type;
    bool AutoIncrement;
  };
  const std::vector<Case> cases = {
      {"create table R1 (ID INTEGER PRIMARY KEY, V TEXT)", ftLargeint, true},
      {"create table R2 (ID integer primary key autoincrement, V TEXT)", ftLargeint, true},
      {"create table R3 (ID INTEGER, V TEXT, primary key (ID))", ftLargeint, true},
      {"create table R4 (ID INTEGER PRIMARY KEY DESC, V TEXT)", ftInteger, false},  // SQLite keeps an index here
      {"create table R5 (ID INT PRIMARY KEY, V TEXT)", ftInteger, false},
      {"create table R6 (ID BIGINT PRIMARY KEY, V TEXT)", ftLargeint, false},
      {"create table R7 (ID INTEGER PRIMARY KEY, V TEXT) without rowid", ftInteger, false},
      {"create table R8 (ID INTEGER, V TEXT, primary key (ID, V))", ftInteger, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ddl);
    Exec(c.Ddl);
    // "create table " is 13 characters, so the two characters after it are the table name, e.g.
    // "R1".
    const std::string table = std::string(c.Ddl).substr(13, 2);
    auto st = ExecSql(Db(), "select ID, V from " + table);
    EXPECT_STREQ(FieldTypeName(st->Columns()[0].DataType), FieldTypeName(c.Type));
    EXPECT_EQ(st->Columns()[0].AutoIncrement, c.AutoIncrement);
    // The catalog must agree with the statement's column description, and RowId follows the same
    // rule as AutoIncrement.
    auto columns = Db().GetColumns("", table, "ID");
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].AutoIncrement, c.AutoIncrement);
    EXPECT_EQ(columns[0].RowId, c.AutoIncrement);
    const auto indexes = Db().GetIndexes("", table);
    ASSERT_FALSE(indexes.empty());  // every one of them has a primary key
    EXPECT_TRUE(indexes[0].Primary);
    EXPECT_EQ(indexes[0].Columns.at(0).Name, "ID");
    if (c.AutoIncrement) {
      // A rowid key has no real index, so it is listed under the name sqlite_rowid_pk.
      EXPECT_EQ(indexes[0].Name, "sqlite_rowid_pk");
    }
  }
}

// The expression index P_LOWER is left out. The partial index P_PART is kept, and the unique
// constraint shows up as SQLite's automatic index.
TEST_F(SqliteDriverTest, IndexListsLeaveOutExpressionIndexes) {
  Exec("create table P (A INTEGER, B TEXT, C TEXT, unique (B, C))");
  Exec("create index P_LOWER on P (lower(B))");
  Exec("create index P_A on P (A desc)");
  Exec("create index P_PART on P (C) where A > 0");
  const auto indexes = Db().GetIndexes("main", "p");  // table names match as SQLite matches them
  std::vector<std::string> names;
  for (const auto &ix : indexes) names.push_back(ix.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"P_A", "P_PART", "sqlite_autoindex_P_1"}));
  // P_A was created on A desc.
  EXPECT_FALSE(indexes[0].Columns[0].Ascending);
  EXPECT_TRUE(indexes[2].Unique);
  EXPECT_EQ(indexes[2].ConstraintName, "sqlite_autoindex_P_1");
  EXPECT_EQ(indexes[2].Table, "P");
  // A plain index belongs to no constraint; only the unique constraint's automatic index carries a
  // constraint name.
  EXPECT_TRUE(indexes[0].ConstraintName.empty());
}

TEST_F(SqliteDriverTest, SchemasAreTheAttachedDatabases) {
  Exec("create table LOCAL (K INTEGER)");
  // The file name goes in as a bound parameter, not spliced into the text.
  Exec("attach database ? as other", {{FDir.File("other.db"), ftString}});
  Exec("create table other.REMOTE (K INTEGER, V TEXT)");
  auto names = [](const std::vector<Dbx::TableInfo> &tables) {
    std::vector<std::string> v;
    for (const auto &t : tables) v.push_back(t.Schema + "." + t.Name);
    return v;
  };
  // An empty schema means main only, so other.REMOTE is not listed. An unknown schema gives an
  // empty list, not an error.
  EXPECT_EQ(names(Db().GetTables({"", ""}, false)), (std::vector<std::string>{"main.LOCAL"}));
  EXPECT_EQ(names(Db().GetTables({"other", ""}, false)), (std::vector<std::string>{"other.REMOTE"}));
  EXPECT_TRUE(Db().GetTables({"nosuch", ""}, false).empty());
  EXPECT_EQ(Db().GetColumns("other", "REMOTE", "").size(), 2u);
  EXPECT_TRUE(Db().GetColumns("nosuch", "REMOTE", "").empty());
  // The schema-list form takes the schema inside the table name, "other.REMOTE".
  EXPECT_EQ(AllRows(*Db().OpenSchemaList(stColumns, "", "other.REMOTE", "")).size(), 2u);
  // System tables are listed apart.
  const auto system = names(Db().GetTables({"", ""}, true));
  // Asking for system tables lists SQLite's own schema table under main.
  EXPECT_NE(std::find(system.begin(), system.end(), "main.sqlite_schema"), system.end());
}

// Quotes in table and column names must survive the catalog queries.
TEST_F(SqliteDriverTest, NamesInCatalogQueriesAreBoundNotSpliced) {
  Exec("create table \"it's\" (\"a'b\" INTEGER)");
  const auto columns = Db().GetColumns("", "it's", "");
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].Name, "a'b");
  // Text shaped like an injected query is taken as a table name that does not exist, so no columns
  // come back.
  EXPECT_TRUE(Db().GetColumns("", "x') union select 1,2,3,4,5,6,7 --", "").empty());
  // The pattern "it_s" matches the table "it's", so the underscore matches any one character.
  EXPECT_EQ(Db().GetTables({"", "it_s"}, false).size(), 1u);
}

TEST_F(SqliteDriverTest, TimeValuesAreStoredAsSqliteText) {
  Exec("create table W (TS TIMESTAMP, D DATE, T TIME)");
  // The last field is 789 milliseconds, which is stored as ".789".
  TSQLTimeStamp ts{2024, 2, 29, 13, 45, 56, 789};
  Exec("insert into W values (?, ?, ?)", {{ts, ftTimeStamp}, {TDateTime(EncodeDate(2024, 3, 1)), ftDate},
                                          {TDateTime(EncodeTime(7, 8, 9, 0)), ftTime}});
  const auto raw = Query(Db(), "select cast(TS as text), cast(D as text), cast(T as text), "
                               "strftime('%Y', TS) from W");
  // Timestamps, dates and times are stored as SQLite's text forms, with milliseconds kept.
  EXPECT_EQ(raw[0][0].AsString(), "2024-02-29 13:45:56.789");
  EXPECT_EQ(raw[0][1].AsString(), "2024-03-01");
  EXPECT_EQ(raw[0][2].AsString(), "07:08:09");
  EXPECT_EQ(raw[0][3].AsString(), "2024");  // SQLite's own date functions read it
  // SQLite's other forms read back too: 'T' and 'Z', no seconds, a Julian day number.
  Exec("delete from W");
  // These are other SQLite forms: a 'T' separator with 'Z', four fraction digits, a date with a
  // zero time, and a time without seconds.
  Exec("insert into W values ('2021-06-05T04:03:02.1234Z', '2021-06-05 00:00:00', '04:03')");
  Exec("insert into W values (julianday('2000-01-01 12:00:00'), null, null)");
  const auto rows = Query(Db(), "select TS, D, T from W");
  // ".1234" reads back as 123 milliseconds; digits past the millisecond are dropped.
  EXPECT_EQ(SQLTimeStampToStr(rows[0][0].AsSQLTimeStamp()), SQLTimeStampToStr(TSQLTimeStamp{2021, 6, 5, 4, 3, 2, 123}));
  EXPECT_EQ(rows[0][1].AsDateTime().Value(), EncodeDate(2021, 6, 5).Value());
  EXPECT_EQ(rows[0][2].AsDateTime().Value(), EncodeTime(4, 3, 0, 0).Value());
  EXPECT_EQ(SQLTimeStampToStr(rows[1][0].AsSQLTimeStamp()), SQLTimeStampToStr(TSQLTimeStamp{2000, 1, 1, 12, 0, 0, 0}));
}

// Text stored in typed columns cannot be converted on read. The error must name the column and
// must not echo the stored value.
TEST_F(SqliteDriverTest, UnreadableValuesNameTheColumnNotTheValue) {
  Exec("create table BAD (N INTEGER, TS TIMESTAMP, D DECIMAL(5,2), B BOOLEAN)");
  Exec("insert into BAD values ('secret-1', 'secret-2', 'secret-3', 'secret-4')");
  auto st = ExecSql(Db(), "select N, TS, D, B from BAD");
  ASSERT_TRUE(st->Next());
  for (int i = 0; i < 4; ++i) {
    // Reading each value on its own isolates one column's error per message.
    const std::string message = MessageOf([&] { st->Value(i); });
    EXPECT_NE(message.find("column \"" + st->Columns()[static_cast<size_t>(i)].Name + "\""), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  }
  // A stored value too large for a 32-bit column is handed on whole, never cut.
  Exec("create table WIDE (N INTEGER)");
  // 5000000000 is above 2147483647, the largest 32-bit signed value.
  Exec("insert into WIDE values (5000000000)");
  EXPECT_EQ(Query(Db(), "select N from WIDE").at(0).at(0).AsInt64(), int64_t{5000000000});
}

TEST_F(SqliteDriverTest, ABusyDatabaseFailsInsteadOfHanging) {
  Exec("create table LOCKED (K INTEGER)");
  // With BusyTimeout=0 the second connection gives up at once instead of waiting.
  auto other = Open({{"BusyTimeout", "0"}});
  // "begin immediate" takes the write lock on the shared connection until the rollback below.
  Exec("begin immediate");
  Exec("insert into LOCKED values (1)");
  const std::string message = MessageOf([&] { ExecSql(*other, "insert into LOCKED values (2)"); });
  EXPECT_NE(message.find("locked"), std::string::npos) << message;
  Db().Rollback();
  // Once the lock is released, the same connection can write again.
  EXPECT_NO_THROW(ExecSql(*other, "insert into LOCKED values (3)"));
}

TEST_F(SqliteDriverTest, ParametersOfTheDriver) {
  const auto driver = Dbx::DriverRegistry::Instance().GetDriver("Sqlite");
  EXPECT_EQ(driver->DefaultParams(), (std::vector<std::string>{"Database=", "FailIfMissing=True", "BusyTimeout=5000"}));
  // An empty Database parameter is refused when connecting.
  EXPECT_THROW(driver->Connect({{"Database", ""}}), EDatabaseError);
  // A missing file is an error unless FailIfMissing=False asks for a new one.
  const std::string missing = FDir.File("missing.db");
  // FailIfMissing defaults to True, so this fails, names the file and leaves no file behind.
  const std::string message = MessageOf([&] { driver->Connect({{"Database", missing}}); });
  EXPECT_NE(message.find("missing.db"), std::string::npos) << message;
  EXPECT_FALSE(FileExists(missing));
  EXPECT_TRUE(driver->Connect({{"Database", missing}, {"FailIfMissing", "False"}})->Connected());
  EXPECT_TRUE(FileExists(missing));
  // ":memory:" connects even with FailIfMissing at its default.
  EXPECT_TRUE(driver->Connect({{"Database", ":memory:"}})->Connected());
}

// SQLite ends the first statement itself; the framework's statement-end check and the data
// sets' parameter parsing read the same text alike: bracketed and backquoted names and
// literals hold semicolons and colons, a comment after the statement is no second one.
TEST_F(SqliteDriverTest, EveryLayerSplitsAStatementAlike) {
  // A bracketed name, a backquoted name, a string literal and a trailing line comment each hold a
  // ';' or ':'. None of them may end the statement or make a parameter.
  const std::string one = "select 1 as [a;:b], 2 as `c;d`, ':e;' as e -- f;:g";
  EXPECT_TRUE(Dbx::TrailingStatement(one, TSqlDialect::Sqlite()).empty());
  EXPECT_TRUE(ParseSQLParams(one).ParamNames.empty());
  auto st = Db().Prepare(one);
  st->Execute();
  EXPECT_EQ(ColumnNames(*st), (std::vector<std::string>{"a;:b", "c;d", "e"}));
  // The newline ends the comment, so this semicolon really separates two statements.
  const std::string two = one + "\n; select 2";
  EXPECT_FALSE(Dbx::TrailingStatement(two, TSqlDialect::Sqlite()).empty());
  // The message is prefixed with the driver name "Sqlite".
  EXPECT_EQ(MessageOf([&] { Db().Prepare(two); }), "Sqlite: the command text holds more than one statement; one execute runs exactly one statement");
}

TEST_F(SqliteDriverTest, ThereAreNoStoredProcedures) {
  EXPECT_FALSE(Db().Capabilities().StoredProcedures);
  // Preparing a procedure fails with a message, while listing procedures gives empty results.
  EXPECT_EQ(MessageOf([&] { Db().PrepareProcedure("P", {}); }), "Sqlite: this driver has no stored procedures");
  EXPECT_TRUE(Db().GetProcedures({"", ""}).empty());
  EXPECT_FALSE(Db().OpenSchemaList(stProcedures, "", "", "")->Next());
}

}  // namespace
}  // namespace Plexaro::Testing
