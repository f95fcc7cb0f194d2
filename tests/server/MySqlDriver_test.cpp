// What only the MySQL driver does, against the run's MariaDB server: the precise time types,
// matched-row counts, procedures with OUT and INOUT parameters and functions, CALL written as
// text, the schema lists on a server that folds table names, the session's settings. Isolation
// levels and lock waits are in the shared driver tests (tests/dbx/Conformance.cpp).
#include <gtest/gtest.h>

#include "plexaro_build.h"
#include "platform/dbx/SchemaColumns.h"
#include "platform/dbx/StatementText.h"
#include "tests/dbx/MySqlContext.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {
namespace {

using Dbx::Connection;
using Dbx::ParamDirection;
using Dbx::Row;
namespace SC = Dbx::SchemaColumns;

// Each test starts from an emptied database or is skipped; the connection that most checks use
// opens on first use through Db(), and Open hands out further connections with changed parameters.
class MySqlDriverTest : public testing::Test {
 protected:
  // GTEST_SKIP here ends SetUp and marks the test skipped, so a run without a server never empties
  // or connects; the database is emptied before the test's own connection exists.
  void SetUp() override {
    const std::string reason = MySqlSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    MySqlEmptyDatabase();
  }
  // The server parameters are copied, then each extra item is set over them, so a given name
  // replaces the server's value and every other value stays; e.g. {{ParamMetaDataVersion, "3.0"}}
  // changes that one setting. Each call returns a new connection, separate from FDb.
  std::unique_ptr<Connection> Open(const Dbx::DriverParams &extra = {}) {
    Dbx::DriverParams p = MySqlServerParams();
    for (const auto &[n, v] : extra.Items()) p.Set(n, v);
    return ConnectDriver("MySQL", p);
  }
  // Opens the connection only on first use and keeps it in FDb, so every later call in the same
  // test shares one session and sees its uncommitted work.
  Connection &Db() {
    if (!FDb) FDb = Open();
    return *FDb;
  }
  void Exec(const std::string &sql, const std::vector<Bound> &params = {}) { ExecSql(Db(), sql, params); }

  // Null until Db() first runs; the fixture owns it, and it closes when the fixture is destroyed.
  std::unique_ptr<Connection> FDb;
};

// Row K is the case's index, so reading back ordered by K pairs each row with its case.
TEST_F(MySqlDriverTest, ValuesRoundTripOnThePreciseTimeTypes) {
  Exec("create table VALS (K INTEGER NOT NULL, V VARCHAR(40), TM TIME(3), TS DATETIME(3), D DECIMAL(30,10), "
       "M LONGTEXT, B LONGBLOB)");
  const std::string utf8 = "Z\xC3\xBCrich \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80";
  struct Case {
    Variant V, Tm, Ts, D, M, B;
  };
  // The first case is all NULL; the second holds the empty or zero value of each type and the year
  // 1000; the third holds the last millisecond of a day, a decimal filling DECIMAL(30,10), text of
  // over 70000 bytes and bytes with zeros; the fourth holds quotes, the smallest negative step of
  // the scale and text with a NUL inside.
  const std::vector<Case> cases = {
      {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()},
      {std::string(), TDateTime(EncodeTime(0, 0, 0, 0)), Stamp(1000, 1, 1, 0, 0, 0, 0), TBcd::FromString("0"),
       std::string(), TBytes()},
      {utf8, TDateTime(EncodeTime(23, 59, 59, 999)), Stamp(2038, 1, 19, 3, 14, 8, 1),
       TBcd::FromString("12345678901234567890.1234567891"), std::string(70000, 'x') + utf8, TBytes{0, 1, 0, 255, 0}},
      {std::string("it's \"quoted\""), TDateTime(EncodeTime(12, 0, 0, 1)), Stamp(2024, 2, 29, 13, 45, 56, 789),
       TBcd::FromString("-0.0000000001"), std::string("a\0b", 3), TBytes{0}},
  };
  // One statement is prepared once, and all seven parameters are bound again before each Execute.
  auto insert = Db().Prepare("insert into VALS (K, V, TM, TS, D, M, B) values (?, ?, ?, ?, ?, ?, ?)");
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case &c = cases[k];
    insert->Bind(0, static_cast<int>(k), ftInteger);
    insert->Bind(1, c.V, ftString);
    insert->Bind(2, c.Tm, ftTime);
    insert->Bind(3, c.Ts, ftTimeStamp);
    insert->Bind(4, c.D, ftFMTBcd);
    insert->Bind(5, c.M, ftMemo);
    insert->Bind(6, c.B, ftBlob);
    insert->Execute();
  }
  const auto rows = Query(Db(), "select V, TM, TS, D, M, B from VALS order by K");
  ASSERT_EQ(rows.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const Case &c = cases[k];
    // Only the first case has a NULL V, and there every column read back must be NULL.
    if (c.V.IsNull()) {
      for (const Variant &v : rows[k]) EXPECT_TRUE(v.IsNull());
      continue;
    }
    EXPECT_EQ(rows[k][0].AsString(), c.V.AsString());
    // The raw TDateTime values are compared, so a lost millisecond fails the check.
    EXPECT_EQ(rows[k][1].AsDateTime().Value(), c.Tm.AsDateTime().Value());
    EXPECT_EQ(SQLTimeStampToStr(rows[k][2].AsSQLTimeStamp()), SQLTimeStampToStr(c.Ts.AsSQLTimeStamp()));
    EXPECT_TRUE(rows[k][3].AsBcd() == c.D.AsBcd()) << rows[k][3].AsBcd().ToString();
    EXPECT_EQ(rows[k][4].AsString(), c.M.AsString());
    EXPECT_EQ(rows[k][5].AsBytes(), c.B.AsBytes());
  }
  // The empty string and NULL stay apart: exactly one row of each.
  EXPECT_EQ(Query(Db(), "select count(*) from VALS where V = ''").at(0).at(0).AsInt64(), 1);
  EXPECT_EQ(Query(Db(), "select count(*) from VALS where V is null").at(0).at(0).AsInt64(), 1);
  // A bound time stamp with 789 milliseconds matches the stored DATETIME(3) value exactly.
  EXPECT_EQ(Query(Db(), "select K from VALS where TS = ?", {{Stamp(2024, 2, 29, 13, 45, 56, 789), ftTimeStamp}}).size(),
            1u);
  // Microseconds are cut to the millisecond: the time stamp has no finer unit.
  Exec("create table FINE (TS DATETIME(6))");
  // The fraction .123999 reads back as 123 milliseconds, not rounded up to 124.
  Exec("insert into FINE (TS) values ('2024-05-06 07:08:09.123999')");
  EXPECT_EQ(SQLTimeStampToStr(Query(Db(), "select TS from FINE").at(0).at(0).AsSQLTimeStamp()),
            SQLTimeStampToStr(Stamp(2024, 5, 6, 7, 8, 9, 123)));
}

TEST_F(MySqlDriverTest, ColumnsDescribeServerTypes) {
  Exec("create table T (U BIGINT UNSIGNED, F FLOAT, C CHAR(3), VB VARBINARY(8), TI TINYINT, "
       "G INTEGER GENERATED ALWAYS AS (TI + 1) VIRTUAL, E ENUM('a','bb'))");
  // 18446744073709551615 is 2^64 - 1, the largest BIGINT UNSIGNED; it does not fit in the signed
  // 64 bits of ftLargeint, which is why reading column 0 fails below.
  Exec("insert into T (U, F, C, VB, TI, E) values (18446744073709551615, 0.1, 'ab', x'0001', 5, 'bb')");
  auto st = ExecSql(Db(), "select U, F, C, VB, TI, G, E, TI * 2 from T");
  const auto &cols = st->Columns();
  ASSERT_EQ(cols.size(), 8u);
  // TINYINT maps to ftSmallint, the generated column and the expression TI * 2 to ftInteger, and
  // ENUM to ftString.
  const std::vector<TFieldType> types = {ftLargeint, ftFloat, ftFixedChar, ftVarBytes, ftSmallint, ftInteger, ftString,
                                         ftInteger};
  for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(FieldTypeName(cols[i].DataType), std::string(FieldTypeName(types[i]))) << i;
  // Sizes come from the declared lengths CHAR(3) and VARBINARY(8).
  EXPECT_EQ(cols[2].Size, 3);
  EXPECT_EQ(cols[3].Size, 8);
  EXPECT_FALSE(cols[4].ReadOnly);
  EXPECT_TRUE(cols[5].ReadOnly);  // generated
  EXPECT_TRUE(cols[7].ReadOnly);  // an expression
  ASSERT_TRUE(st->Next());
  // A value wider than its field type is refused by name, never cut.
  const std::string message = MessageOf([&] { st->Value(0); });
  // The refusal names the column in double quotes.
  EXPECT_NE(message.find("\"U\""), std::string::npos) << message;
  EXPECT_EQ(st->Value(1).AsDouble(), 0.1);
  EXPECT_EQ(st->Value(2).AsString(), "ab");
  EXPECT_EQ(st->Value(3).AsBytes(), (TBytes{0, 1}));
  // G is TI + 1 = 5 + 1 = 6.
  EXPECT_EQ(st->Value(5).AsInteger(), 6);
  EXPECT_EQ(st->Value(6).AsString(), "bb");
}

// Rows 1 and 2 match V = 10 but are left unchanged, and the count is still 2; a DDL statement
// counts 0.
TEST_F(MySqlDriverTest, UpdatesCountTheRowsTheyMatchAlsoWhenNothingChanges) {
  Exec("create table RA (K INTEGER, V INTEGER)");
  Exec("insert into RA (K, V) values (1, 10), (2, 10), (3, 30)");
  EXPECT_EQ(ExecSql(Db(), "update RA set V = 10 where V = 10")->RowsAffected(), 2);
  EXPECT_EQ(ExecSql(Db(), "update RA set V = V where K = ?", {{3, ftInteger}})->RowsAffected(), 1);
  EXPECT_EQ(ExecSql(Db(), "alter table RA add W INTEGER")->RowsAffected(), 0);
}

TEST_F(MySqlDriverTest, ProceduresHandBackOutAndInOutValuesAndTheirRows) {
  Exec("create table NUMS (K INTEGER)");
  Exec("insert into NUMS (K) values (1), (5), (9)");
  // ADD_UP sets B to B + A and C to "sum " followed by the new B; A is input only.
  Exec("create procedure ADD_UP(in A integer, inout B integer, out C varchar(20)) "
       "begin set B = B + A; set C = concat('sum ', B); end");
  // The double-quoted name, with its space and doubled quotes, relies on the session quoting names
  // in ANSI style. The procedure returns a result set and also sets an OUT value.
  Exec("create procedure \"odd \"\"list\"\"\"(in M integer, out N integer) "
       "begin select K from NUMS where K > M order by K; select count(*) into N from NUMS where K > M; end");
  Exec("create function TWICE(X integer) returns integer deterministic return X * 2");

  // The descriptors are in call order, and the index of each in Bind and OutputValue is its place
  // in this list.
  auto call = Db().PrepareProcedure("ADD_UP", {{"A", ParamDirection::Input, ftInteger},
                                               {"B", ParamDirection::InputOutput, ftInteger},
                                               {"C", ParamDirection::Output, ftString}});
  ASSERT_EQ(call->ParamCount(), 3);
  // Two executes of one prepared call show that outputs refresh each time: round 1 gives 40 + 2 =
  // 42 and "sum 42", round 2 gives 44 and "sum 44".
  for (int round = 1; round <= 2; ++round) {
    call->Bind(0, 2 * round, ftInteger);
    call->Bind(1, 40, ftInteger);
    call->Bind(2, Variant::Null(), ftString);
    call->Execute();
    // An input-only parameter hands back no value.
    EXPECT_TRUE(call->OutputValue(0).IsEmpty());
    EXPECT_EQ(call->OutputValue(1).AsInteger(), 40 + 2 * round);
    EXPECT_EQ(call->OutputValue(2).AsString(), "sum " + std::to_string(40 + 2 * round));
    EXPECT_TRUE(call->Columns().empty());
  }

  auto list = Db().PrepareProcedure("\"odd \"\"list\"\"\"",
                                    {{"M", ParamDirection::Input, ftInteger}, {"N", ParamDirection::Output, ftInteger}});
  list->Bind(0, 2, ftInteger);
  list->Execute();
  // NUMS holds 1, 5 and 9, so K > 2 gives the rows 5 and 9; N, read after all rows are consumed,
  // is their count, 2.
  ASSERT_EQ(ColumnNames(*list), (std::vector<std::string>{"K"}));
  const auto rows = AllRows(*list);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0].AsInteger(), 9);
  EXPECT_EQ(list->OutputValue(1).AsInteger(), 2);

  // A function's value is the Result descriptor at index 0, so X binds at index 1 and
  // OutputValue(0) is 21 * 2 = 42.
  auto twice = Db().PrepareProcedure("TWICE", {{"Result", ParamDirection::Result, ftInteger},
                                               {"X", ParamDirection::Input, ftInteger}});
  twice->Bind(1, 21, ftInteger);
  twice->Execute();
  EXPECT_EQ(twice->OutputValue(0).AsInteger(), 42);
  EXPECT_TRUE(twice->OutputValue(1).IsEmpty());

  // A CALL written as text: the placeholders that stand for OUT and INOUT arguments get their
  // values, wherever literals stand between them.
  auto text = ExecSql(Db(), "call ADD_UP(5, ?, ?)", {{1, ftInteger}, {Variant::Null(), ftString}});
  // The INOUT placeholder carried 1, and 1 + 5 = 6; output indexes follow the placeholders, not
  // the arguments.
  EXPECT_EQ(text->OutputValue(0).AsInteger(), 6);
  EXPECT_EQ(text->OutputValue(1).AsString(), "sum 6");
  // A name in backquotes is the name the server reads, in a CALL and as a procedure's name.
  auto backquoted = ExecSql(Db(), "call `ADD_UP`(5, ?, ?)", {{2, ftInteger}, {Variant::Null(), ftString}});
  EXPECT_EQ(backquoted->OutputValue(0).AsInteger(), 7);
  EXPECT_EQ(backquoted->OutputValue(1).AsString(), "sum 7");
  // With A = 1 and B = 1, B becomes 2 and C becomes "sum 2".
  auto byName = Db().PrepareProcedure("`ADD_UP`", {{"A", ParamDirection::Input, ftInteger},
                                                   {"B", ParamDirection::InputOutput, ftInteger},
                                                   {"C", ParamDirection::Output, ftString}});
  byName->Bind(0, 1, ftInteger);
  byName->Bind(1, 1, ftInteger);
  byName->Bind(2, Variant::Null(), ftString);
  byName->Execute();
  EXPECT_EQ(byName->OutputValue(2).AsString(), "sum 2");
  // An argument that is an expression around a placeholder binds as written: the placeholder
  // after it is the OUT argument.
  Exec("create procedure LENGTH_OF(in S varchar(20), out N integer) begin set N = char_length(S); end");
  // The first placeholder sits inside concat, so it is input only and hands back nothing;
  // char_length("abcxy") is 5.
  auto expression = ExecSql(Db(), "call LENGTH_OF(concat(?, 'xy'), ?)", {{"abc", ftString}, {Variant::Null(), ftInteger}});
  EXPECT_TRUE(expression->OutputValue(0).IsEmpty());
  EXPECT_EQ(expression->OutputValue(1).AsInteger(), 5);
  // Dropped so that the procedure list below holds exactly three entries.
  Exec("drop procedure LENGTH_OF");

  // The procedure list and the parameters, in call order, a function's value first.
  const auto procs = Db().GetProcedures({"", ""});
  // The list gives ADD_UP, the odd name in its unquoted form, then TWICE; the INOUT B counts both
  // as an input and as an output, so each count is 2.
  ASSERT_EQ(procs.size(), 3u);
  EXPECT_EQ(procs[0].Name, "ADD_UP");
  EXPECT_EQ(procs[0].InParams, 2);
  EXPECT_EQ(procs[0].OutParams, 2);
  EXPECT_EQ(procs[1].Name, "odd \"list\"");
  EXPECT_TRUE(procs[2].IsFunction);
  // An empty parameter name lists all of them; the name "C" narrows the list to one.
  const auto params = Db().GetProcedureParams("", "ADD_UP", "");
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[1].Name, "B");
  EXPECT_EQ(params[1].Direction, ParamDirection::InputOutput);
  EXPECT_EQ(params[2].Direction, ParamDirection::Output);
  EXPECT_EQ(params[2].DataType, ftString);
  const auto fparams = Db().GetProcedureParams("", "TWICE", "");
  ASSERT_EQ(fparams.size(), 2u);
  EXPECT_EQ(fparams[0].Direction, ParamDirection::Result);
  EXPECT_EQ(fparams[1].Name, "X");
  EXPECT_EQ(Db().GetProcedureParams("", "ADD_UP", "C").size(), 1u);
}

// The schema lists on this server, whose table names may come back in lower case, read with
// table names compared without case.
class MySqlSchemaTest : public MySqlDriverTest {
 protected:
  // The schema holds an auto-increment primary key, a column named by the keyword "select" with
  // default 7, a two-column unique index whose second column descends, a table with a quoted odd
  // name, and a view.
  void CreateSchema() {
    Exec("create table ORDERS (ID BIGINT AUTO_INCREMENT PRIMARY KEY, CUSTOMER VARCHAR(30) NOT NULL, "
         "AMOUNT DECIMAL(18,4), PLACED DATETIME(3), \"select\" INTEGER DEFAULT 7)");
    Exec("create unique index ORDERS_CUST on ORDERS (CUSTOMER, PLACED desc)");
    Exec("create table \"odd \"\"name\"\"\" (ORDER_ID INTEGER, LINE INTEGER)");
    Exec("create view BIG_ORDERS as select ID from ORDERS where AMOUNT > 100");
  }
  // Lowercases column i of every row, because this server may return table and index names in
  // either case.
  static std::vector<std::string> Lower(const std::vector<Row> &rows, int i) {
    std::vector<std::string> v;
    for (const Row &r : rows) v.push_back(LowerCase(VarToStr(r[static_cast<size_t>(i)])));
    return v;
  }
};

TEST_F(MySqlSchemaTest, OlderListsInUpperCaseColumns) {
  CreateSchema();
  auto db = Open({{Dbx::ParamMetaDataVersion, "3.0"}});
  const auto tables = AllRows(*db->OpenSchemaList(stTables, "", "", ""));
  // Rows are ordered by table name; column 4 gives 2 for the view and 1 for each table.
  EXPECT_EQ(Lower(tables, 3), (std::vector<std::string>{"big_orders", "odd \"name\"", "orders"}));
  EXPECT_EQ(Lower(tables, 4), (std::vector<std::string>{"2", "1", "1"}));
  EXPECT_EQ(Lower(tables, 2).front(), LowerCase(EnvValue("PLEXARO_MYSQL_DATABASE")));
  EXPECT_EQ(AllRows(*db->OpenSchemaList(stTables, "", "", "OR%")).size(), 1u);  // the pattern is bound

  const auto cols = AllRows(*db->OpenSchemaList(stColumns, "", "ORDERS", ""));
  // Columns come in declaration order; column 13 is 0 for the primary key ID and the NOT NULL
  // CUSTOMER and 1 for the rest.
  EXPECT_EQ(Lower(cols, 4), (std::vector<std::string>{"id", "customer", "amount", "placed", "select"}));
  EXPECT_EQ(Lower(cols, 13), (std::vector<std::string>{"0", "0", "1", "1", "1"}));
  EXPECT_EQ(cols[0][6].AsInteger() & Dbx::ColumnTypeAutoIncrement, Dbx::ColumnTypeAutoIncrement);
  // DECIMAL(18,4) reports precision 18 and scale 4.
  EXPECT_EQ(cols[2][10].AsInteger(), 18);
  EXPECT_EQ(cols[2][11].AsInteger(), 4);
  EXPECT_EQ(AllRows(*db->OpenSchemaList(stColumns, "", "\"odd \"\"name\"\"\"", "")).size(), 2u);

  const auto ix = AllRows(*db->OpenSchemaList(stIndexes, "", "ORDERS", ""));
  // One row for each index column: ID of the primary key, then CUSTOMER and PLACED of ORDERS_CUST,
  // at positions 1, 1, 2.
  ASSERT_EQ(ix.size(), 3u);
  EXPECT_EQ(Lower(ix, 4), (std::vector<std::string>{"primary", "orders_cust", "orders_cust"}));
  EXPECT_EQ(Lower(ix, 6), (std::vector<std::string>{"id", "customer", "placed"}));
  EXPECT_EQ(Lower(ix, 7), (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_EQ(ix[0][8].AsInteger() & Dbx::IndexTypePrimary, Dbx::IndexTypePrimary);
  // The primary key is checked by mask, the unique index by exact value.
  EXPECT_EQ(ix[1][8].AsInteger(), Dbx::IndexTypeUnique);
  EXPECT_EQ(Lower(ix, 9), (std::vector<std::string>{"a", "a", "d"}));
}

TEST_F(MySqlSchemaTest, CurrentListsAndMetadataCommands) {
  // Older builds cannot ask for the current lists, so the test is skipped there.
  if (Build::IsOldestBuild) GTEST_SKIP() << "the oldest build has only the older lists";
  CreateSchema();
  auto db = Open();
  auto tables = db->OpenSchemaList(stTables, "", "", "");
  // Here column 3 is the type name, in the same name order, with the view first.
  EXPECT_EQ(Lower(AllRows(*tables), 3), (std::vector<std::string>{"view", "table", "table"}));
  auto columns = db->OpenSchemaList(stColumns, "", "ORDERS", "");
  const auto colRows = AllRows(*columns);
  // The default column is found by its name, not by its position.
  const auto def = static_cast<size_t>(ColumnIndex(*columns, SC::DefaultValue));
  // The "select" column's default 7 reads back as text; AMOUNT has no default and gives NULL.
  EXPECT_EQ(colRows[4][def].AsString(), "7");
  EXPECT_TRUE(colRows[2][def].IsNull());

  // One row per index: the primary key, then ORDERS_CUST.
  const auto gi = AllRows(*db->ExecuteMetaDataCommand("GetIndexes ORDERS"));
  ASSERT_EQ(gi.size(), 2u);
  EXPECT_TRUE(gi[0][5].AsBoolean());
  EXPECT_EQ(LowerCase(gi[1][3].AsString()), "orders_cust");
  EXPECT_TRUE(gi[1][6].AsBoolean());
  EXPECT_FALSE(gi[1][7].AsBoolean());
  // One row per column of ORDERS_CUST; the second row is PLACED.
  const auto gic = AllRows(*db->ExecuteMetaDataCommand("GetIndexColumns ORDERS ORDERS_CUST"));
  ASSERT_EQ(gic.size(), 2u);
  EXPECT_FALSE(gic[1][6].AsBoolean());
  const std::string schema = EnvValue("PLEXARO_MYSQL_DATABASE");
  EXPECT_EQ(AllRows(*db->ExecuteMetaDataCommand("GetColumns " + schema + ".\"odd \"\"name\"\"\"")).size(), 2u);
  // An unknown schema gives an empty list rather than an error.
  EXPECT_TRUE(AllRows(*db->ExecuteMetaDataCommand("GetColumns no_such_db.ORDERS")).empty());
  const auto gp = AllRows(*db->ExecuteMetaDataCommand("GetProcedures"));
  EXPECT_TRUE(gp.empty());
}

// The driver and the framework's statement-end check read a text in the server's dialect and so
// split it where the server does: "#" starts a comment, "--" only before a blank, backquotes
// quote names.
TEST_F(MySqlDriverTest, StatementsEndWhereTheServerEndsThem) {
  struct Case {
    std::string Sql;
    int64_t Value;  // the first column's value; 0 when a second statement is refused
  };
  // "select 1--1" is 1 minus -1 = 2, since "--" without a blank after it is not a comment; a ";"
  // inside a "#" comment or in a backquoted name with a doubled backquote does not end the
  // statement.
  const std::vector<Case> cases = {
      {"select 1 as `a;b` # it's; a note\n;", 1},
      {"select 2 # it's\n as x", 2},
      {"select 1--1", 2},
      {"select 1 -- it's; a note", 1},
      {"select 1--1; select 2", 0},
      {"select 1 # x\n; select 2", 0},
      {"select 1 as `x``;` -- y\n; select 2", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql);
    // The framework's check finds no trailing statement exactly when the text holds one statement.
    EXPECT_EQ(Dbx::TrailingStatement(c.Sql, TSqlDialect::MySql()).empty(), c.Value != 0);
    if (c.Value == 0) {
      // The driver refuses the text in Prepare, before it executes anything.
      EXPECT_EQ(MessageOf([&] { Db().Prepare(c.Sql); }), "MySQL: the command text holds more than one statement; one execute runs exactly one statement");
    } else {
      const auto rows = Query(Db(), c.Sql);
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0][0].AsInt64(), c.Value);
    }
  }
}

TEST_F(MySqlDriverTest, TheSessionQuotesNamesAndKeepsLiteralsStandard) {
  const auto rows = Query(Db(), "select @@session.sql_mode, 'a\\b', @@session.innodb_lock_wait_timeout");
  // ANSI_QUOTES is why double quotes name tables, columns and procedures in the tests above.
  EXPECT_NE(rows[0][0].AsString().find("ANSI_QUOTES"), std::string::npos);
  EXPECT_EQ(rows[0][1].AsString(), "a\\b");  // a backslash is a character, not an escape
  // The session waits 5 seconds for a row lock.
  EXPECT_EQ(rows[0][2].AsInt64(), 5);
  // An unknown database fails the connect itself with EDatabaseError.
  EXPECT_THROW(Open({{"Database", "no_such_database"}}), EDatabaseError);
}

}  // namespace
}  // namespace Plexaro::Testing
