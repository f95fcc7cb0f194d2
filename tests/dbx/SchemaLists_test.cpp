// The schema lists' exact layouts in both generations and the reading of metadata command
// texts, driven through the fake driver so that the names reach the driver as written.
#include <gtest/gtest.h>

#include "plexaro_build.h"
#include "platform/dbx/DriverRegistry.h"
#include "platform/dbx/SchemaColumns.h"
#include "platform/dbx/NamePattern.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/dbx/DbxTestUtil.h"

namespace Plexaro::Testing {
namespace {

using Dbx::FakeScript;
using Names = std::vector<std::string>;

// The script holds one table S1.Orders and its autoincrement column ID. It also holds the unique
// index "my index" on A ascending and B descending, the procedure P1, and P1's input-output
// parameter X. Each test opens with MetaDataVersion to pick a generation, or "" for the build's
// own.
class SchemaListsTest : public testing::Test {
 protected:
  void SetUp() override {
    Dbx::RegisterFakeDriver();
    FakeScript &s = Dbx::TheFakeScript();
    s.Reset();
    s.Tables = {{"", "S1", "Orders", Dbx::TableKind::Table}};
    Dbx::ColumnInfo id;
    id.Schema = "S1";
    id.Table = "Orders";
    id.Name = "ID";
    id.Ordinal = 1;
    id.DataType = ftAutoInc;
    id.AutoIncrement = true;
    id.Nullable = false;
    s.Columns = {id};
    Dbx::IndexInfo ix;
    ix.Schema = "S1";
    ix.Table = "Orders";
    ix.Name = "my index";
    ix.Unique = true;
    ix.Columns = {{"A", true}, {"B", false}};
    s.Indexes = {ix};
    s.Procedures = {{"", "S1", "P1", true, 1, 1}};
    Dbx::ProcedureParamInfo p;
    p.Schema = "S1";
    p.Procedure = "P1";
    p.Name = "X";
    p.Direction = Dbx::ParamDirection::InputOutput;
    p.Ordinal = 1;
    s.ProcedureParams = {p};
  }
  void TearDown() override { Dbx::TheFakeScript().Reset(); }

  static std::unique_ptr<Dbx::Connection> Open(const std::string &version) {
    // The registry finds the driver under "Fake" here and under "fake" in the fake driver tests.
    return Dbx::DriverRegistry::Instance().GetDriver("Fake")->Connect({{"MetaDataVersion", version}});
  }
  // The last log line is the schema request the fake received.
  static std::string LastRequest() { return Dbx::TheFakeScript().LogLines().back(); }
};

TEST_F(SchemaListsTest, OlderListsHaveTheirExactColumns) {
  struct Case {
    TSchemaType Type;
    const char *Object;
    Names Columns;
  };
  const std::vector<Case> cases = {
      {stTables, "", {"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "TABLE_TYPE"}},
      {stColumns, "S1.Orders",
       {"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "COLUMN_NAME", "COLUMN_POSITION", "COLUMN_TYPE",
        "COLUMN_DATATYPE", "COLUMN_TYPENAME", "COLUMN_SUBTYPE", "COLUMN_PRECISION", "COLUMN_SCALE", "COLUMN_LENGTH",
        "COLUMN_NULLABLE"}},
      {stIndexes, "S1.Orders",
       {"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "INDEX_NAME", "PKEY_NAME", "COLUMN_NAME",
        "COLUMN_POSITION", "INDEX_TYPE", "SORT_ORDER", "FILTER"}},
      {stProcedures, "", {"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "PROC_NAME", "PROC_TYPE", "IN_PARAMS", "OUT_PARAMS"}},
      {stProcedureParams, "S1.P1",
       {"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "PROC_NAME", "PARAM_NAME", "PARAM_TYPE", "PARAM_DATATYPE",
        "PARAM_SUBTYPE", "PARAM_TYPENAME", "PARAM_PRECISION", "PARAM_SCALE", "PARAM_LENGTH", "PARAM_NULLABLE",
        "PARAM_POSITION"}},
  };
  // Every list below is read in generation 3.0.
  auto db = Open("3.0");
  for (const Case &c : cases) {
    auto list = db->OpenSchemaList(c.Type, "", c.Object, "");
    EXPECT_EQ(ColumnNames(*list), c.Columns) << c.Type;
    const auto rows = AllRows(*list);
    ASSERT_FALSE(rows.empty()) << c.Type;
    EXPECT_EQ(rows[0][0].AsInteger(), 1);  // RECNO counts from 1
  }
  // Schema and table are given separately here; the case list above qualifies the object instead.
  // The list has one row per index column: row 0 is A and row 1 is B.
  const auto ix = AllRows(*db->OpenSchemaList(stIndexes, "S1", "Orders", ""));
  ASSERT_EQ(ix.size(), 2u);
  EXPECT_EQ(ix[1][4].AsString(), "my index");
  EXPECT_EQ(ix[1][7].AsInteger(), 2);
  EXPECT_EQ(ix[1][8].AsInteger(), Dbx::IndexTypeUnique);
  // B is descending, so its SORT_ORDER is "D". It is the second column, so its COLUMN_POSITION is
  // 2.
  EXPECT_EQ(ix[1][9].AsString(), "D");
  EXPECT_TRUE(ix[1][5].IsNull());  // not a primary key
  const auto params = AllRows(*db->OpenSchemaList(stProcedureParams, "", "S1.P1", ""));
  EXPECT_EQ(params.at(0).at(5).AsInteger(), 3);  // in and out
  // A schema type that names no list is refused.
  EXPECT_THROW(db->OpenSchemaList(stNoSchema, "", "", ""), EDatabaseError);
}

TEST_F(SchemaListsTest, CurrentListsAndCommandsHaveTheirExactColumns) {
  if (Build::IsOldestBuild) GTEST_SKIP() << "the oldest build reports the older lists only";
  struct Case {
    const char *Command;
    Names Columns;
  };
  // GetIndexColumns and the current index schema list share these leading columns.
  const Names indexColumns = {"CatalogName", "SchemaName", "TableName", "IndexName", "ColumnName", "Ordinal",
                              "IsAscending"};
  const std::vector<Case> cases = {
      {"GetTables", {"CatalogName", "SchemaName", "TableName", "TableType"}},
      {"GetColumns S1.Orders",
       {"CatalogName", "SchemaName", "TableName", "ColumnName", "TypeName", "Precision", "Scale", "Ordinal",
        "DefaultValue", "IsNullable", "IsAutoIncrement", "MaxInline", "DbxDataType", "IsFixedLength", "IsUnicode",
        "IsLong", "IsUnsigned"}},
      {"GetIndexes S1.Orders",
       {"CatalogName", "SchemaName", "TableName", "IndexName", "ConstraintName", "IsPrimary", "IsUnique",
        "IsAscending"}},
      {"GetIndexColumns S1.Orders \"my index\"", indexColumns},
      {"GetProcedures", {"CatalogName", "SchemaName", "ProcedureName", "ProcedureType"}},
      {"GetProcedureParameters S1.P1",
       {"CatalogName", "SchemaName", "ProcedureName", "ParameterName", "ParameterMode", "TypeName", "Precision",
        "Scale", "Ordinal", "IsNullable", "DbxDataType", "IsFixedLength", "IsUnicode", "IsLong", "IsUnsigned"}},
  };
  auto db = Open("");
  for (const Case &c : cases) {
    auto list = db->ExecuteMetaDataCommand(c.Command);
    EXPECT_EQ(ColumnNames(*list), c.Columns) << c.Command;
    // The fixture gives each command at least one row.
    EXPECT_TRUE(list->Next()) << c.Command;
  }
  Names schemaIndexColumns = indexColumns;
  // The current index schema list is the index-column layout with three index-level columns
  // appended.
  for (const char *n : {"ConstraintName", "IsPrimary", "IsUnique"}) schemaIndexColumns.push_back(n);
  EXPECT_EQ(ColumnNames(*db->OpenSchemaList(stIndexes, "", "S1.Orders", "")), schemaIndexColumns);
  EXPECT_EQ(ColumnNames(*db->OpenSchemaList(stTables, "", "", "")), cases[0].Columns);
  EXPECT_EQ(ColumnNames(*db->OpenSchemaList(stColumns, "", "S1.Orders", "")), cases[1].Columns);
}

TEST_F(SchemaListsTest, CommandTextsReachTheDriverAsNames) {
  auto db = Open("");
  struct Case {
    std::string Command;
    std::string Request;  // as the fake logs it
    size_t Rows;
  };
  // Command names ignore case and quotes are stripped, but object names pass through as written.
  // An unquoted index name keeps its blank. Without an index name, every index column comes back.
  // A quoted "a.b" keeps its dot, and a doubled quote inside becomes one. A table kind of
  // SystemTable asks for system tables.
  const std::vector<Case> cases = {
      {"GetIndexes S1.Orders", "schema indexes S1.Orders", 1},
      {"GetIndexes \"S1\".\"Orders\"", "schema indexes S1.Orders", 1},
      {"getindexes Orders", "schema indexes Orders", 1},
      {"GetIndexes ORDERS", "schema indexes ORDERS", 0},  // exact case is the driver's business
      {"GetIndexColumns S1.Orders my index", "schema indexes S1.Orders", 2},
      {"GetIndexColumns S1.Orders \"my index\"", "schema indexes S1.Orders", 2},
      {"GetIndexColumns S1.Orders other", "schema indexes S1.Orders", 0},
      {"GetIndexColumns S1.Orders", "schema indexes S1.Orders", 2},
      {"GetColumns \"a.b\".\"c\"\"d\" I%", "schema columns a.b.c\"d I%", 0},
      {"GetTables S1.Ord%", "schema tables S1 Ord%", 1},
      {"GetTables % SystemTable", "schema systables %", 0},
      {"GetProcedureParameters S1.P1 X", "schema procedureparams S1.P1 X", 1},
  };
  for (const Case &c : cases) {
    auto list = db->ExecuteMetaDataCommand(c.Command);
    EXPECT_EQ(LastRequest(), c.Request) << c.Command;
    EXPECT_EQ(AllRows(*list).size(), c.Rows) << c.Command;
  }
  // The bad texts are: empty, an unknown command, a missing object, an unclosed quote, and an
  // unknown table kind.
  for (const char *bad : {"", "GetNothing T", "GetIndexes", "GetColumns", "GetIndexes \"open", "GetTables % Tables"})
    EXPECT_THROW(db->ExecuteMetaDataCommand(bad), EDatabaseError) << bad;
}

TEST_F(SchemaListsTest, SchemaListObjectNamesMayBeQuotedOrQualified) {
  auto db = Open("3.0");
  // The quoted object keeps its inner dot and is joined to the schema S1.
  db->OpenSchemaList(stColumns, "S1", "\"customer.dbf\"", "");
  EXPECT_EQ(LastRequest(), "schema columns S1.customer.dbf");
  // A qualified object name wins over the schema argument: Other, not S1.
  db->OpenSchemaList(stIndexes, "S1", "Other.Orders", "");
  EXPECT_EQ(LastRequest(), "schema indexes Other.Orders");
  db->OpenSchemaList(stTables, "S1", "", "O%");
  EXPECT_EQ(LastRequest(), "schema tables S1 O%");
  db->OpenSchemaList(stSysTables, "", "", "");
  // With no schema and no pattern, the request carries neither.
  EXPECT_EQ(LastRequest(), "schema systables");
}

// The first statement's tokens run from its first to its last: blanks, semicolons and comments
// around it lie outside them, and a rule keeps the semicolons of a body inside it. (The text a
// driver hands on keeps its comments: tests/dbx/StatementText_test.cpp.)
TEST(StatementTextTest, TheFirstStatementRunsFromItsFirstTokenToItsLast) {
  struct Case {
    const char *Sql;
    const char *Statement;
    const char *Rest;
  };
  // The cases cover leading semicolons and comments, which are skipped; quotes, brackets and
  // backticks, which hide semicolons; and text holding only a comment, which gives an empty
  // statement.
  for (const Case &c : std::vector<Case>{{"  -- c\n select 1 ; -- d", "select 1", ""},
                                         {"; /* a */ select 'x;' /* b */;;", "select 'x;'", ""},
                                         {"select 1 -- it's", "select 1", ""},
                                         {"select [a;b], `c;d`", "select [a;b], `c;d`", ""},
                                         {"select 1; select 2", "select 1", "select 2"},
                                         {" ; -- only a comment", "", ""}}) {
    // Begin and End are offsets of the first statement in the text. Rest is whatever follows its
    // terminator.
    const Dbx::StatementBounds b = Dbx::FirstStatementBounds(c.Sql);
    EXPECT_EQ(std::string_view(c.Sql).substr(b.Begin, b.End - b.Begin), c.Statement) << c.Sql;
    EXPECT_EQ(Trim(std::string(b.Rest)), c.Rest) << c.Sql;
  }
  // The rule sees each token and lets a semicolon end the statement only when the BEGIN/END depth
  // is back at zero. For example, BEGIN raises the depth to 1, so the semicolons after "select 1"
  // and "select 2" stay inside the body.
  int depth = 0;
  const Dbx::StatementEndRule body = [&](const TSqlToken &t) {
    if (t.IsWord("BEGIN")) ++depth;
    if (t.IsWord("END")) --depth;
    return depth == 0;
  };
  const std::string routine = "create procedure p begin select 1; select 2; end";
  // The semicolon and comment after the routine are dropped, so the routine alone comes back. "D"
  // prefixes the messages.
  EXPECT_EQ(Dbx::SingleStatement(routine + ";\n-- done", "D", {}, body), routine);
  // The rule shares depth by reference, so it is set back to zero before the rule is used again.
  depth = 0;
  EXPECT_EQ(MessageOf([&] { Dbx::SingleStatement(routine + "; select 3", "D", {}, body); }),
            "D: the command text holds more than one statement; one execute runs exactly one statement");
  // Blanks, a semicolon and a comment hold no statement, which is its own error.
  EXPECT_EQ(MessageOf([&] { Dbx::SingleStatement(" ;-- x", "D"); }), "D: the command text holds no statement");
}

TEST(StatementTextTest, TrailingStatementsAndPatterns) {
  struct Case {
    const char *Sql;
    bool Second;
  };
  // Only a real statement after the first one counts. Semicolons in quotes or comments do not
  // count, and neither do empty statements. In "select 1;\n-- note\n;x", the x after the empty
  // statement does count.
  for (const Case &c : std::vector<Case>{{"select 1", false},
                                         {"select 1;", false},
                                         {"select ';x' from t; -- c;d", false},
                                         {"select \"a;b\" from t /* ; */", false},
                                         {"select 1; select 2", true},
                                         {"; select 1; select 2", true},
                                         {"select 1;\n-- note\n;x", true},
                                         {"select 'it''s;'; ", false}})
    EXPECT_EQ(!Dbx::TrailingStatement(c.Sql).empty(), c.Second) << c.Sql;
  // The "?" inside quotes and the one after "--" are not placeholders, which leaves 2.
  EXPECT_EQ(Dbx::CountPlaceholders("select ? from t where a = '?' and b = ? -- ?"), 2);
  // An empty pattern matches any name. In a pattern, "_" stands for one character and "%" for any
  // run of characters, and the last argument turns on case-sensitive matching.
  EXPECT_TRUE(Dbx::MatchesPattern("", "x", true));
  EXPECT_TRUE(Dbx::MatchesPattern("O_d%s", "Orders", true));
  EXPECT_FALSE(Dbx::MatchesPattern("o%", "Orders", true));
  EXPECT_TRUE(Dbx::MatchesPattern("o%", "Orders", false));
  EXPECT_TRUE(Dbx::MatchesPattern("_", "\xC3\xA9", true));  // one character, two bytes
  // The pattern must match the whole name, so "%a" needs a name ending in "a".
  EXPECT_FALSE(Dbx::MatchesPattern("%a", "abc", true));
}

}  // namespace
}  // namespace Plexaro::Testing
