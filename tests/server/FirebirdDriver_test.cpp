// What only the Firebird driver does, against the run's database: upper-case unquoted names,
// time to the tenth of a millisecond, identities through RETURNING, executable and selectable
// procedures, the schema lists with a descending index. Isolation levels and lock waits are in
// the shared driver tests (tests/dbx/Conformance.cpp).
#include <gtest/gtest.h>

#include "plexaro_build.h"
#include "platform/dbx/SchemaColumns.h"
#include "tests/dbx/FirebirdContext.h"

namespace Plexaro::Testing {
namespace {

using Dbx::Connection;
using Dbx::ParamDirection;
using Dbx::Row;
namespace SC = Dbx::SchemaColumns;

class FirebirdDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = FirebirdSkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    FirebirdEmptyDatabase();
  }
  std::unique_ptr<Connection> Open(const Dbx::DriverParams &extra = {}) {
    Dbx::DriverParams p = FirebirdServerParams();
    for (const auto &[n, v] : extra.Items()) p.Set(n, v);
    return ConnectDriver("Firebird", p);
  }
  Connection &Db() {
    if (!FDb) FDb = Open();
    return *FDb;
  }
  void Exec(const std::string &sql, const std::vector<Bound> &params = {}) { ExecSql(Db(), sql, params); }
  int64_t Count(const std::string &table) { return Query(Db(), "select count(*) from " + table).at(0).at(0).AsInt64(); }

  std::unique_ptr<Connection> FDb;
};

std::vector<std::string> Strings(const std::vector<Row> &rows, int i) {
  std::vector<std::string> v;
  for (const Row &r : rows) v.push_back(VarToStr(r[static_cast<size_t>(i)]));
  return v;
}

TEST_F(FirebirdDriverTest, UnquotedNamesAreStoredInUpperCase) {
  Exec("create table lower_case (abc integer, \"Mixed\" integer)");
  Exec("insert into Lower_Case (ABC, \"Mixed\") values (1, 2)");
  auto st = ExecSql(Db(), "select abc, \"Mixed\" from lower_case");
  EXPECT_EQ(ColumnNames(*st), (std::vector<std::string>{"ABC", "Mixed"}));
  ASSERT_EQ(Db().GetTables({"", ""}, false).size(), 1u);
  EXPECT_EQ(Db().GetTables({"", ""}, false)[0].Name, "LOWER_CASE");
  EXPECT_EQ(Db().GetColumns("", "LOWER_CASE", "").size(), 2u);
  EXPECT_TRUE(Db().GetColumns("", "lower_case", "").empty());  // names are compared as stored
  EXPECT_FALSE(Db().GetTables({"", ""}, true).empty());         // the RDB$ tables
}

TEST_F(FirebirdDriverTest, TimesKeepTheMillisecondAndCutTheTenthBelowIt) {
  Exec("create table STAMPS (K integer, TS timestamp, TM time)");
  Exec("insert into STAMPS (K, TS, TM) values (1, '2024-05-06 07:08:09.1239', '23:59:59.9999')");
  const auto rows = Query(Db(), "select TS, TM from STAMPS");
  const TSQLTimeStamp ts = rows.at(0).at(0).AsSQLTimeStamp();
  EXPECT_EQ(SQLTimeStampToStr(ts), "2024-05-06 07:08:09.123");
  EXPECT_EQ(rows[0][1].AsDateTime().Value(), EncodeTime(23, 59, 59, 999).Value());
  // A bound millisecond is stored exactly: the server finds it by equality.
  TSQLTimeStamp exact = ts;
  exact.Fractions = 456;
  Exec("insert into STAMPS (K, TS) values (2, ?)", {{exact, ftTimeStamp}});
  EXPECT_EQ(Count("STAMPS where TS = '2024-05-06 07:08:09.4560'"), 1);
}

// One prepared insert run again with texts shorter and longer than the one before, Nulls
// between them and one too long for its column: each row keeps exactly its own text, the
// refused one raises and the next row is written as if it had not come.
TEST_F(FirebirdDriverTest, APreparedInsertBindsTextsOfEveryLengthInTurn) {
  Exec("create table TEXTS (K integer, V varchar(5), C char(3), U varchar(2) character set UTF8)");
  auto insert = Db().Prepare("insert into TEXTS (K, V, C, U) values (?, ?, ?, ?)");
  struct Case {
    const char *V, *C, *U;  // nullptr: Null
    bool Refused;
  };
  const Case cases[] = {{"abcde", "xyz", "\xc3\xa4\xc3\xb6", false},
                        {"", "", "", false},
                        {"a", "b", "\xc3\xa4", false},
                        {nullptr, nullptr, nullptr, false},
                        {"abcdef", "x", "a", true},
                        {"abc", "wxyz", "a", true},
                        {"ab", "c", "abc", true},
                        {"ab", nullptr, "ok", false}};
  int k = 0;
  std::vector<std::string> expected;
  for (const Case &c : cases) {
    ++k;
    const auto text = [](const char *s) { return s ? Variant(s) : Variant::Null(); };
    insert->Bind(0, k, ftInteger);
    insert->Bind(1, text(c.V), ftString);
    insert->Bind(2, text(c.C), ftFixedChar);
    insert->Bind(3, text(c.U), ftWideString);
    if (c.Refused) {
      EXPECT_THROW(insert->Execute(), Dbx::EDriverError) << k;
      continue;
    }
    insert->Execute();
    const auto shown = [](const char *s, size_t pad) {
      if (!s) return std::string("null");
      std::string t = s;
      if (t.size() < pad) t.append(pad - t.size(), ' ');
      return t;
    };
    expected.push_back(std::to_string(k) + "|" + shown(c.V, 0) + "|" + shown(c.C, 3) + "|" + shown(c.U, 0));
  }
  std::vector<std::string> lines;
  for (const Row &row : Query(Db(), "select K, V, C, U from TEXTS order by K")) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + (row[i].IsNull() ? "null" : row[i].AsString());
    lines.push_back(line);
  }
  EXPECT_EQ(lines, expected);
}

TEST_F(FirebirdDriverTest, IdentitiesComeThroughReturning) {
  Exec("create table IDS (ID bigint generated by default as identity primary key, V varchar(10))");
  Exec("create table PLAIN (K integer, V varchar(10))");
  // An insert of values into a table with an identity reports it, and shows no row for it.
  auto insert = Db().Prepare("insert into IDS (V) values (?)");
  insert->Bind(0, std::string("a"), ftString);
  insert->Execute();
  EXPECT_TRUE(insert->Columns().empty());
  EXPECT_EQ(insert->RowsAffected(), 1);
  const int64_t first = Db().LastIdentity();
  Exec("insert into IDS default values");
  EXPECT_EQ(Db().LastIdentity(), first + 1);
  EXPECT_EQ(Query(Db(), "select max(ID) from IDS").at(0).at(0).AsInt64(), first + 1);
  // A RETURNING of its own shows its row, and its first integer is the identity.
  auto returning = ExecSql(Db(), "insert into IDS (V) values ('c') returning ID, V");
  EXPECT_EQ(ColumnNames(*returning), (std::vector<std::string>{"ID", "V"}));
  ASSERT_TRUE(returning->Next());
  EXPECT_EQ(returning->Value(0).AsInt64(), first + 2);
  EXPECT_EQ(Db().LastIdentity(), first + 2);
  // Inserts that cannot say which identity they made leave it as it was.
  Exec("insert into PLAIN (K, V) values (1, 'x')");
  EXPECT_EQ(ExecSql(Db(), "insert into IDS (V) select V from PLAIN")->RowsAffected(), 1);
  EXPECT_EQ(Db().LastIdentity(), first + 2);
  // An update with RETURNING that matches nothing gives no row.
  auto none = ExecSql(Db(), "update IDS set V = 'z' where ID = -1 returning ID");
  EXPECT_EQ(none->RowsAffected(), 0);
  EXPECT_FALSE(none->Next());
}

// The statement-end check, the identity rewrite and the transaction check read one text the
// same way: a trailing comment (with a quote in it) is no part of the statement, so the
// RETURNING the driver adds is not swallowed by it, and a semicolon in a literal ends nothing.
TEST_F(FirebirdDriverTest, EveryLayerReadsAStatementAlike) {
  const std::string SecondStatement = "Firebird: the command text holds more than one statement; one execute runs exactly one statement";
  Exec("create table IDS (ID bigint generated by default as identity primary key, V varchar(10))");
  auto insert = Db().Prepare("insert into IDS (V) values ('a;b') -- it's a note");
  insert->Execute();
  EXPECT_TRUE(insert->Columns().empty());
  const int64_t first = Db().LastIdentity();
  EXPECT_GT(first, 0);
  Exec("insert into IDS (V) values ('`;') /* it's; a note */;");
  EXPECT_EQ(Db().LastIdentity(), first + 1);
  EXPECT_EQ(Query(Db(), "select V from IDS order by ID").size(), 2u);
  // A backquote quotes nothing on Firebird, so the semicolon after it ends the statement.
  EXPECT_EQ(MessageOf([&] { Db().Prepare("select 1 as ` from RDB$DATABASE; select 1 as ` from RDB$DATABASE"); }),
            SecondStatement);
  EXPECT_EQ(MessageOf([&] { Db().Prepare("/* commit */ select 1 from RDB$DATABASE; commit"); }), SecondStatement);
  EXPECT_EQ(Query(Db(), "/* commit; */ select 1 from RDB$DATABASE; -- commit").size(), 1u);
}

TEST_F(FirebirdDriverTest, ExecutableAndSelectableProcedures) {
  Exec("create procedure ADD_UP (A integer, B integer) returns (S integer, T varchar(20)) as "
       "begin S = A + B; T = 'sum ' || S; end");
  Exec("create procedure \"range of\" (N integer) returns (I integer) as "
       "begin I = 1; while (I <= N) do begin suspend; I = I + 1; end end");

  auto add = Db().PrepareProcedure("add_up", {{"A", ParamDirection::Input, ftInteger},
                                              {"B", ParamDirection::Input, ftInteger},
                                              {"S", ParamDirection::Output, ftInteger},
                                              {"T", ParamDirection::Output, ftString}});
  ASSERT_EQ(add->ParamCount(), 4);
  for (int round = 1; round <= 2; ++round) {
    add->Bind(0, round, ftInteger);
    add->Bind(1, 40, ftInteger);
    add->Execute();
    EXPECT_TRUE(add->OutputValue(0).IsEmpty());
    EXPECT_EQ(add->OutputValue(2).AsInteger(), 40 + round);
    EXPECT_EQ(add->OutputValue(3).AsString(), "sum " + std::to_string(40 + round));
    EXPECT_TRUE(add->Columns().empty());
  }

  auto range = Db().PrepareProcedure("\"range of\"",
                                     {{"N", ParamDirection::Input, ftInteger}, {"I", ParamDirection::Output, ftInteger}});
  range->Bind(0, 3, ftInteger);
  range->Execute();
  EXPECT_EQ(ColumnNames(*range), (std::vector<std::string>{"I"}));
  EXPECT_EQ(Strings(AllRows(*range), 0), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(range->OutputValue(1).AsInteger(), 1);  // the first row's values

  // Written as text, the procedure's outputs are the one row of the statement.
  const auto row = Query(Db(), "execute procedure ADD_UP(?, ?)", {{2, ftInteger}, {3, ftInteger}});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][0].AsInteger(), 5);
  EXPECT_EQ(row[0][1].AsString(), "sum 5");

  const auto procs = Db().GetProcedures({"", ""});
  ASSERT_EQ(procs.size(), 2u);
  EXPECT_EQ(procs[0].Name, "ADD_UP");
  EXPECT_EQ(procs[0].InParams, 2);
  EXPECT_EQ(procs[0].OutParams, 2);
  EXPECT_EQ(procs[1].Name, "range of");
  const auto params = Db().GetProcedureParams("", "ADD_UP", "");
  EXPECT_EQ(Strings({{params[0].Name}, {params[1].Name}, {params[2].Name}, {params[3].Name}}, 0),
            (std::vector<std::string>{"A", "B", "S", "T"}));
  EXPECT_EQ(params[2].Direction, ParamDirection::Output);
  EXPECT_EQ(params[3].DataType, ftString);
  EXPECT_EQ(params[3].Precision, 20);
  EXPECT_EQ(Db().GetProcedureParams("", "ADD_UP", "T").size(), 1u);
}

TEST_F(FirebirdDriverTest, SchemaListsInBothGenerationsWithTheSchemaIgnored) {
  Exec("create table ORDERS (ID bigint generated by default as identity primary key, CUSTOMER varchar(30) not null, "
       "AMOUNT decimal(18,4), PLACED timestamp, \"select\" integer default 7)");
  Exec("create unique descending index ORDERS_CUST on ORDERS (CUSTOMER, PLACED)");
  Exec("create table ITEMS (ORDER_ID integer, LINE integer)");
  Exec("create view BIG_ORDERS as select ID from ORDERS where AMOUNT > 100");

  auto old = Open({{Dbx::ParamMetaDataVersion, "3.0"}});
  const auto tables = AllRows(*old->OpenSchemaList(stTables, "ANY_SCHEMA", "", ""));
  EXPECT_EQ(Strings(tables, 3), (std::vector<std::string>{"BIG_ORDERS", "ITEMS", "ORDERS"}));
  EXPECT_EQ(Strings(tables, 4), (std::vector<std::string>{"2", "1", "1"}));
  EXPECT_EQ(Strings(tables, 2), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Strings(AllRows(*old->OpenSchemaList(stTables, "", "", "OR%")), 3), (std::vector<std::string>{"ORDERS"}));
  const auto cols = AllRows(*old->OpenSchemaList(stColumns, "", "ORDERS", ""));
  EXPECT_EQ(Strings(cols, 4), (std::vector<std::string>{"ID", "CUSTOMER", "AMOUNT", "PLACED", "select"}));
  EXPECT_EQ(Strings(cols, 5), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Strings(cols, 13), (std::vector<std::string>{"0", "0", "1", "1", "1"}));
  EXPECT_EQ(cols[0][6].AsInteger() & Dbx::ColumnTypeAutoIncrement, Dbx::ColumnTypeAutoIncrement);
  EXPECT_EQ(cols[2][10].AsInteger(), 18);
  EXPECT_EQ(cols[2][11].AsInteger(), 4);
  const auto ix = AllRows(*old->OpenSchemaList(stIndexes, "", "ORDERS", ""));
  ASSERT_EQ(ix.size(), 3u);
  EXPECT_EQ(Strings(ix, 6), (std::vector<std::string>{"ID", "CUSTOMER", "PLACED"}));
  EXPECT_EQ(Strings(ix, 7), (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_EQ(ix[0][8].AsInteger() & Dbx::IndexTypePrimary, Dbx::IndexTypePrimary);
  EXPECT_FALSE(ix[0][5].IsNull());
  EXPECT_EQ(ix[1][8].AsInteger(), Dbx::IndexTypeUnique);
  EXPECT_EQ(Strings(ix, 9), (std::vector<std::string>{"A", "D", "D"}));

  if (Build::IsOldestBuild) return;  // the oldest build has only the older lists
  auto db = Open();
  auto columns = db->OpenSchemaList(stColumns, "", "ORDERS", "");
  const auto colRows = AllRows(*columns);
  EXPECT_EQ(colRows[4][static_cast<size_t>(ColumnIndex(*columns, SC::DefaultValue))].AsString(), "7");
  const auto gi = AllRows(*db->ExecuteMetaDataCommand("GetIndexes ORDERS"));
  ASSERT_EQ(gi.size(), 2u);
  EXPECT_TRUE(gi[0][5].AsBoolean());
  EXPECT_EQ(gi[1][3].AsString(), "ORDERS_CUST");
  EXPECT_FALSE(gi[1][7].AsBoolean());
  const auto gic = AllRows(*db->ExecuteMetaDataCommand("GetIndexColumns ORDERS ORDERS_CUST"));
  EXPECT_EQ(Strings(gic, 4), (std::vector<std::string>{"CUSTOMER", "PLACED"}));
  EXPECT_EQ(Strings(AllRows(*db->ExecuteMetaDataCommand("GetColumns OTHER.ITEMS")), 3),
            (std::vector<std::string>{"ORDER_ID", "LINE"}));
  EXPECT_EQ(Strings(AllRows(*db->ExecuteMetaDataCommand("GetTables")), 2),
            (std::vector<std::string>{"BIG_ORDERS", "ITEMS", "ORDERS"}));
}

TEST_F(FirebirdDriverTest, TransactionsAreTheConnectionsNotTheSqlTexts) {
  for (const char *sql : {"commit", "rollback work", "set transaction read committed"})
    EXPECT_NE(MessageOf([&] { Db().Prepare(sql); }).find("through the connection"), std::string::npos) << sql;
  // A procedure body holds semicolons and is one statement.
  Exec("create procedure P_NOTHING as declare variable X integer; begin X = 1; end");
  EXPECT_EQ(Db().GetProcedures({"", "P_%"}).size(), 1u);
  const std::string message = MessageOf([&] {
    Exec("create table LONGTEXT (V varchar(8000))");
    Exec("insert into LONGTEXT (V) values (?)", {{std::string(40000, 'x'), ftString}});
  });
  EXPECT_NE(message.find("parameter 0"), std::string::npos) << message;
}

}  // namespace
}  // namespace Plexaro::Testing
