// The SQL data sets: field definitions from the result, forward reading, parameters and their
// binding, rows affected, output parameters, stored procedures, tables by name, key fields
// and the provider's statements.
#include <gtest/gtest.h>

#include "plexaro_build.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/support/TestSupport.h"

namespace Plexaro::Testing {
namespace {

// The parameters' names in the list's order.
std::vector<std::string> ParamNames(const TParams &params) {
  std::vector<std::string> names;
  for (int i = 0; i < params.Count(); ++i) names.push_back(params[i]->Name());
  return names;
}

// Counts fake log lines that begin with "execute " or "call " followed by text; a line such as
// "call ADD_ONE [41, NULL]" counts for "ADD_ONE". rfind from position 0 is a prefix test, so a
// longer statement starting with the same text also counts.
int Executions(const std::string &text) {
  int n = 0;
  for (const std::string &line : Dbx::TheFakeScript().LogLines())
    if (line.rfind("execute " + text, 0) == 0 || line.rfind("call " + text, 0) == 0) ++n;
  return n;
}

// Every test starts with a new SQLite file holding CUSTOMER with three rows, whose IDs the server
// fills.
class SqlDataSetTest : public testing::Test {
 protected:
  void SetUp() override {
    Dbx::RegisterFakeDriver();
    Dbx::TheFakeScript().Reset();
    FDb = Make<TSQLConnection>();
    FDb->SetDriverName("Sqlite");
    FDb->SetLoginPrompt(false);
    FDb->Params()->SetValues("Database", FDir.File("test.db"));
    FDb->Params()->SetValues("FailIfMissing", "False");
    Exec("create table CUSTOMER (ID integer primary key, NAME varchar(20) not null, "
         "CREDIT decimal(10,2), SEEN timestamp, NOTE text)");
    // Cy's CREDIT is null; several tests rely on there being exactly three rows.
    Exec("insert into CUSTOMER (NAME, CREDIT) values ('Ann', 10.5), ('Bob', 20), ('Cy', null)");
  }
  void TearDown() override { Dbx::TheFakeScript().Reset(); }

  int Exec(const std::string &sql) {
    auto q = Query(sql);
    return q->ExecSQL();
  }
  // A null connection means FDb.
  TComponentPtr<TSQLQuery> Query(const std::string &sql, TSQLConnection *connection = nullptr) {
    auto q = Make<TSQLQuery>();
    q->SetSQLConnection(connection ? connection : FDb.get());
    q->SQL()->SetText(sql);
    return q;
  }
  TComponentPtr<TSQLConnection> Fake() {
    auto c = Make<TSQLConnection>();
    c->SetDriverName(Dbx::FakeDriverName);
    c->SetLoginPrompt(false);
    return c;
  }

  TempDir FDir;
  TComponentPtr<TSQLConnection> FDb;
};

TEST_F(SqlDataSetTest, FieldDefinitionsComeFromTheResultColumns) {
  auto q = Query("select ID, NAME, CREDIT, SEEN, NOTE, NAME from CUSTOMER order by ID");
  // Updated while closed; the definitions are read without leaving the data set active.
  q->FieldDefs().Update();  // on a closed data set
  struct Case {
    const char *Name;
    TFieldType Type;
    int Size;
    int Precision;
    bool Required;
  };
  // CREDIT is decimal(10,2): the scale 2 becomes Size and the 10 becomes Precision.
  const std::vector<Case> cases = {
      {"ID", ftLargeint, 0, 0, false},  // the server fills it (a rowid, 64 bits)
      {"NAME", ftString, 20, 0, true},
      {"CREDIT", ftFMTBcd, 2, 10, false},
      {"SEEN", ftTimeStamp, 0, 0, false},
      {"NOTE", ftMemo, 0, 0, false},
      {"NAME_1", ftString, 20, 0, true},  // a repeated column name is made unique
  };
  ASSERT_EQ(q->FieldDefs().Count(), static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    const TFieldDef *def = q->FieldDefs()[static_cast<int>(i)];
    EXPECT_EQ(def->Name(), cases[i].Name);
    EXPECT_EQ(def->DataType(), cases[i].Type) << cases[i].Name;
    EXPECT_EQ(def->Size(), cases[i].Size) << cases[i].Name;
    EXPECT_EQ(def->Precision(), cases[i].Precision) << cases[i].Name;
    EXPECT_EQ(def->Required(), cases[i].Required) << cases[i].Name;
    // Field numbers start at 1.
    EXPECT_EQ(def->FieldNo(), static_cast<int>(i + 1));
  }
  EXPECT_FALSE(q->Active());

  q->Open();
  std::vector<std::string> names;
  for (; !q->Eof(); q->Next()) names.push_back(q->FieldByName("NAME")->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "Cy");  // the last row stays current at the end
  EXPECT_TRUE(q->FieldByName("CREDIT")->IsNull());
  // The data set is read-only.
  EXPECT_FALSE(q->CanModify());
}

TEST_F(SqlDataSetTest, ReadsForwardAndReplaysOnlyWhatItMust) {
  auto c = Fake();
  // One integer column and three rows, answered only for this exact statement text.
  Dbx::FakeResult rows;
  Dbx::ColumnDesc n;
  n.Name = "N";
  n.DataType = ftInteger;
  rows.Columns = {n};
  rows.Rows = {{Variant(1)}, {Variant(2)}, {Variant(3)}};
  Dbx::TheFakeScript().On("select N from T", rows);
  auto q = Query("select N from T", c.get());
  q->Open();
  q->First();  // right after the open: the buffered first row, no second run
  EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
  EXPECT_EQ(Executions("select N from T"), 1);
  q->Next();
  q->Next();
  EXPECT_EQ(q->Fields()[0]->AsInteger(), 3);
  // Moving backwards is refused outright.
  EXPECT_EQ(MessageOf([&] { q->Prior(); }), "Operation not allowed on a unidirectional dataset");
  EXPECT_EQ(MessageOf([&] { q->Last(); }), "Operation not allowed on a unidirectional dataset");
  q->First();  // further on, the statement runs again
  EXPECT_EQ(q->Fields()[0]->AsInteger(), 1);
  // Going back to the first row after moving past it ran the statement a second time.
  EXPECT_EQ(Executions("select N from T"), 2);
}

TEST_F(SqlDataSetTest, CommandTextMakesParamsWithoutAConnection) {
  auto q = Make<TSQLDataSet>();
  // :a is the same parameter as :A, while ':x' in quotes and :y after -- are not parameters, which
  // leaves A and b.
  q->SetCommandText("select * from T where A = :A and B = :b or A = :a and C = ':x' -- :y");
  EXPECT_EQ(ParamNames(q->Params()), (std::vector<std::string>{"A", "b"}));
  q->ParamByName("A")->SetAsInteger(7);
  q->ParamByName("b")->SetAsString("kept?");
  // New text keeps the value of a parameter whose name remains (A=7), drops b and adds D without a
  // value.
  q->SetCommandText("select * from T where A = :A and D = :D");
  EXPECT_EQ(ParamNames(q->Params()), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(q->ParamByName("A")->AsInteger(), 7);
  EXPECT_TRUE(q->ParamByName("D")->Value().IsEmpty());
  // With ParamCheck off, new text no longer rebuilds the list.
  q->SetParamCheck(false);
  q->SetCommandText("select :Z");
  EXPECT_EQ(ParamNames(q->Params()), (std::vector<std::string>{"A", "D"}));

  // Everything that needs the server says what is missing.
  auto none = Make<TSQLQuery>();
  none->SQL()->SetText("select 1");
  const std::vector<std::function<void()>> actions = {
      [&] { none->Open(); }, [&] { none->ExecSQL(); }, [&] { none->SetPrepared(true); },
      [&] { none->FieldDefs().Update(); }};
  for (const auto &action : actions) EXPECT_EQ(MessageOf(action), "SQLConnection property required for this operation");
  // Unpreparing needs no connection and raises nothing.
  none->SetPrepared(false);
  EXPECT_FALSE(none->Active());
}

TEST_F(SqlDataSetTest, ExecSQLBindsByNameAndCountsRows) {
  struct Case {
    const char *Sql;
    std::vector<std::pair<const char *, Variant>> Params;
    int Rows;
  };
  // The second update matches Bob (20 > 15) and the null credits of Cy and of Dee, just inserted,
  // so 3; the last update reaches all 4 rows, since a name inside quotes is not a parameter. The
  // first binds one N to both places.
  const std::vector<Case> cases = {
      {"insert into CUSTOMER (NAME, NOTE) values (:N, :N)", {{"N", Variant("Dee")}}, 1},
      {"update CUSTOMER set NOTE = 'x' where CREDIT > :Low or CREDIT is null", {{"Low", Variant(15)}}, 3},
      {"delete from CUSTOMER where NAME = :Name", {{"Name", Variant("nobody")}}, 0},
      {"create table OTHER (A integer)", {}, 0},
      {"update CUSTOMER set NOTE = ':N is not a parameter'", {}, 4},
  };
  for (const Case &k : cases) {
    auto q = Query(k.Sql);
    for (const auto &[name, value] : k.Params) q->ParamByName(name)->SetValue(value);
    EXPECT_EQ(q->ExecSQL(), k.Rows) << k.Sql;
    EXPECT_EQ(q->RowsAffected(), k.Rows) << k.Sql;
  }
  auto check = Query("select NOTE from CUSTOMER where NAME = 'Dee'");
  check->Open();
  EXPECT_EQ(check->Fields()[0]->AsString(), ":N is not a parameter");

  // A prepared query runs again with new values; a parameter without one is refused.
  auto q = Query("insert into CUSTOMER (NAME) values (:N)");
  q->SetPrepared(true);
  EXPECT_TRUE(q->Prepared());
  for (const char *name : {"E1", "E2"}) {
    q->ParamByName("N")->SetAsString(name);
    EXPECT_EQ(q->ExecSQL(), 1);
  }
  auto missing = Query("select * from CUSTOMER where NAME = :Who");
  // A parameter never given a value is refused; Clear sets it to Null, which counts as a value and
  // matches no NAME.
  EXPECT_EQ(MessageOf([&] { missing->Open(); }), "No value for parameter 'Who'");
  missing->ParamByName("Who")->Clear();  // Null is a value
  missing->Open();
  EXPECT_TRUE(missing->Eof());

  // With ParamCheck off the text goes as written and the parameters bind by position.
  auto positional = Make<TSQLQuery>();
  positional->SetParamCheck(false);
  positional->SetSQLConnection(FDb.get());
  positional->SQL()->SetText("delete from CUSTOMER where NAME = ? or NAME = ?");
  positional->Params().CreateParam(ftString, "", ptInput)->SetAsString("E1");
  // Two ? need two parameters; with one, the message names the missing one by position.
  EXPECT_EQ(MessageOf([&] { positional->ExecSQL(); }), "No value for parameter '2'");
  positional->Params().CreateParam(ftString, "", ptInput)->SetAsString("E2");
  // Deletes the E1 and E2 rows inserted above.
  EXPECT_EQ(positional->ExecSQL(), 2);
}

TEST_F(SqlDataSetTest, TableNamesAreQuotedNeverSpliced) {
  // A table name holding a space and a doubled quote.
  Exec("create table \"odd \"\"name\" (A integer)");
  Exec("insert into \"odd \"\"name\" values (5)");
  auto t = Make<TSQLDataSet>();
  t->SetSQLConnection(FDb.get());
  t->SetCommandType(ctTable);
  t->SetCommandText("\"odd \"\"name\"");  // a name with quotes is written quoted
  t->Open();
  EXPECT_EQ(t->Fields()[0]->AsInteger(), 5);
  t->Close();
  t->SetCommandText("main.CUSTOMER");
  t->Open();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Ann");
  t->Close();
  // The whole text is taken as one name, so Open fails and the table keeps its three rows.
  t->SetCommandText("CUSTOMER; drop table CUSTOMER");
  EXPECT_THROW(t->Open(), EDatabaseError);
  auto check = Query("select count(*) from CUSTOMER");
  check->Open();
  EXPECT_EQ(check->Fields()[0]->AsInteger(), 3);
}

TEST_F(SqlDataSetTest, GetMetadataMarksTheKeyFields) {
  Exec("create table PAIR (A integer, B varchar(5), C integer, primary key (B, A))");
  for (const bool metadata : {true, false}) {
    auto q = Query("select C, A, B from PAIR");
    // Without metadata no key fields are found, though the table name still is.
    q->SetGetMetadata(metadata);
    q->Open();
    EXPECT_EQ(q->PSGetTableName(), "PAIR");
    // The key declared as (B, A) is expected as "A;B".
    EXPECT_EQ(q->PSGetKeyFields(), metadata ? "A;B" : "") << metadata;
  }
  auto q = Query("select ID, NAME from CUSTOMER");
  q->Open();
  EXPECT_EQ(q->PSGetKeyFields(), "ID");  // a rowid key has no index of its own
}

TEST_F(SqlDataSetTest, OutputParametersComeBack) {
  Dbx::FakeScript &s = Dbx::TheFakeScript();
  auto param = [](const char *name, Dbx::ParamDirection direction, int ordinal, TFieldType type) {
    Dbx::ProcedureParamInfo p;
    p.Procedure = "ADD_ONE";
    p.Name = name;
    p.Direction = direction;
    p.Ordinal = ordinal;
    p.DataType = type;
    return p;
  };
  // Listed out of ordinal order; Prepare orders them X, TOTAL by ordinal.
  s.ProcedureParams = {param("TOTAL", Dbx::ParamDirection::Output, 2, ftInteger),
                       param("X", Dbx::ParamDirection::Input, 1, ftInteger)};
  Dbx::FakeResult call;
  // One output per parameter in call order: nothing for the input X, 42 for TOTAL.
  call.Outputs = {Variant(), Variant(42)};
  s.On("ADD_ONE", call);
  auto c = Fake();

  // The parameters come from the server once it is connected, in call order.
  auto proc = Make<TSQLStoredProc>();
  proc->SetSQLConnection(c.get());
  proc->SetStoredProcName("ADD_ONE");
  // Nothing is fetched before Prepare, which connects c and reads the parameters.
  EXPECT_EQ(proc->ParamCount(), 0);
  proc->Prepare();
  EXPECT_EQ(ParamNames(proc->Params()), (std::vector<std::string>{"X", "TOTAL"}));
  EXPECT_EQ(proc->ParamByName("TOTAL")->ParamType(), ptOutput);
  proc->ParamByName("X")->SetAsInteger(41);
  proc->ExecProc();
  EXPECT_EQ(proc->ParamByName("TOTAL")->AsInteger(), 42);
  EXPECT_EQ(proc->ParamByName("X")->AsInteger(), 41);
  // The call sends 41 for X and NULL for the output.
  EXPECT_EQ(s.LogLines().back(), "call ADD_ONE [41, NULL]");

  auto connected = Make<TSQLStoredProc>();
  connected->SetSQLConnection(c.get());
  connected->SetStoredProcName("ADD_ONE");
  // On the now connected c, the parameters are there at once.
  EXPECT_EQ(connected->ParamCount(), 2);

  // A statement's output parameter is taken by its place in the text.
  Dbx::FakeResult outputs;
  outputs.Outputs = {Variant(), Variant("done")};
  // Keyed on the text as sent, each :name replaced by ?; R is the second place, so it gets "done".
  s.On("execute block (?) returning ?", outputs);
  auto q = Query("execute block (:A) returning :R", c.get());
  q->ParamByName("A")->SetAsInteger(1);
  q->ParamByName("R")->SetParamType(ptOutput);
  q->ExecSQL();
  EXPECT_EQ(q->ParamByName("R")->AsString(), "done");

  // A driver without procedures says so.
  auto sqlite = Make<TSQLStoredProc>();
  sqlite->SetSQLConnection(FDb.get());
  sqlite->SetStoredProcName("ADD_ONE");
  EXPECT_EQ(MessageOf([&] { sqlite->ExecProc(); }), "Sqlite: this driver has no stored procedures");
}

TEST_F(SqlDataSetTest, ProviderStatementsRunBesideTheCursor) {
  auto q = Query("select NAME from CUSTOMER order by ID");
  q->Open();
  TParams byName;
  byName.CreateParam(ftString, "N", ptInput)->SetAsString("Bob");
  // Named parameters bind by name; the statement returns its row count.
  EXPECT_EQ(q->PSExecuteStatement("update CUSTOMER set NOTE = 'b' where NAME = :N", &byName), 1);
  TParams positional;
  positional.CreateParam(ftString, "", ptInput)->SetAsString("b");
  TComponentPtr<TDataSet> result;
  // A statement with a result hands back a new data set through the last argument.
  q->PSExecuteStatement("select NAME from CUSTOMER where NOTE = ?", &positional, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Fields()[0]->AsString(), "Bob");
  EXPECT_EQ(q->Fields()[0]->AsString(), "Ann");  // the cursor kept its rows
  q->Next();
  EXPECT_EQ(q->Fields()[0]->AsString(), "Bob");

  EXPECT_FALSE(q->PSInTransaction());
  q->PSStartTransaction();
  EXPECT_TRUE(q->PSInTransaction());
  // A statement without parameters takes nullptr.
  q->PSExecuteStatement("delete from CUSTOMER", nullptr);
  // false rolls back, so the delete is undone and three rows remain.
  q->PSEndTransaction(false);
  EXPECT_FALSE(q->PSInTransaction());
  auto count = Query("select count(*) from CUSTOMER");
  count->Open();
  EXPECT_EQ(count->Fields()[0]->AsInteger(), 3);
}

TEST_F(SqlDataSetTest, WithoutKeepConnectionAStatementLeavesItClosed) {
  FDb->SetKeepConnection(false);
  FDb->Close();
  // The statement connects, runs and leaves the connection closed again.
  EXPECT_EQ(Exec("update CUSTOMER set NOTE = 'n'"), 3);
  EXPECT_FALSE(FDb->Connected());
  auto q = Query("select * from CUSTOMER");
  q->Open();
  EXPECT_TRUE(FDb->Connected());
  q->Close();
  // An open query keeps the connection until it closes.
  EXPECT_FALSE(FDb->Connected());
}

}  // namespace
}  // namespace Plexaro::Testing
