// The stored procedure on the fake driver: handing the name over, ExecProc with output values,
// ParamByName, preparation, CopyParams, a renamed procedure and opening one that returns rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbx/drivers/fake/Driver.h"
#include "src/KZQDbTables.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

class StoredProcTest : public Testing::SuiteTest {
 protected:
  // Parameters are listed with ordinals, and each result's Outputs holds one value per parameter
  // in that order. For P_ADD, A and B get empty Variants and SUM, the third, gets 5.
  void SetUp() override {
    SuiteTest::SetUp();
    Script().Reset();
    Dbx::RegisterFakeDriver();
    WriteAliases("[Fake]\nDriverName=Fake\nDatabase=x\n");
    Script().ProcedureParams = {
        Param("P_ADD", "A", Dbx::ParamDirection::Input, 1, ftInteger),
        Param("P_ADD", "B", Dbx::ParamDirection::Input, 2, ftInteger),
        Param("P_ADD", "SUM", Dbx::ParamDirection::Output, 3, ftInteger),
        Param("P_ECHO", "A", Dbx::ParamDirection::Input, 1, ftInteger),
        Param("P_ECHO", "TEXT", Dbx::ParamDirection::InputOutput, 2, ftString),
    };
    Dbx::FakeResult added;
    added.Outputs = {Variant(), Variant(), Variant(5)};
    Script().On("P_ADD", added);
    Dbx::FakeResult echoed;
    echoed.Outputs = {Variant(), Variant("echo")};
    Script().On("P_ECHO", echoed);
  }
  // The script is shared through TheFakeScript, so it is reset again and carries nothing into the
  // next test.
  void TearDown() override {
    SuiteTest::TearDown();
    Script().Reset();
  }

  static Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }
  static Dbx::ProcedureParamInfo Param(const char *procedure, const char *name, Dbx::ParamDirection direction,
                                       int ordinal, TFieldType type) {
    Dbx::ProcedureParamInfo p;
    p.Procedure = procedure;
    p.Name = name;
    p.Direction = direction;
    p.Ordinal = ordinal;
    p.DataType = type;
    return p;
  }
  // The default name binds to the Fake alias. Passing "" leaves the procedure with no database at
  // all.
  static TComponentPtr<TKZQStoredProc> NewProc(const std::string &databaseName = "Fake") {
    auto proc = Make<TKZQStoredProc>();
    proc->SetDatabaseName(databaseName);
    return proc;
  }
  static std::vector<std::string> Names(const TParams &params) {
    std::vector<std::string> names;
    for (int i = 0; i < params.Count(); ++i) names.push_back(params[i]->Name());
    return names;
  }
  // The command-log lines of one kind ("call", "prepare", ...).
  static std::vector<std::string> Logged(const std::string &kind) {
    std::vector<std::string> lines;
    for (const std::string &line : Script().LogLines())
      if (line.rfind(kind + " ", 0) == 0 || line == kind) lines.push_back(line);
    return lines;
  }
};

// A new procedure is read-only and binds parameters by name. Its internal data set runs stored
// procedures, and it has no data source.
TEST_F(StoredProcTest, NewProcedure) {
  auto proc = NewProc();
  EXPECT_TRUE(proc->ReadOnly());
  EXPECT_EQ(proc->ParamBindMode(), pbByName);
  EXPECT_EQ(proc->Overload(), 0);
  EXPECT_TRUE(proc->DescriptionsAvailable());
  EXPECT_EQ(proc->InternalDataSet()->CommandType(), ctStoredProc);
  EXPECT_EQ(proc->DataSource(), nullptr);
}

// With the database already open, setting the name reads the server's list at once, in ordinal
// order, with SUM as output.
TEST_F(StoredProcTest, ANameSetWhileConnectedIsDescribedAtOnce) {
  auto proc = NewProc();
  proc->Database()->Open();
  proc->SetStoredProcName("P_ADD");
  EXPECT_EQ(Names(proc->Params()), (std::vector<std::string>{"A", "B", "SUM"}));
  EXPECT_EQ(proc->Params()[2]->ParamType(), ptOutput);
  EXPECT_EQ(proc->ParamCount(), 3);
}

// With the database closed, the name alone reads nothing. ParamByName opens the database, reads
// the list and finds "b" as "B". An unknown name throws.
TEST_F(StoredProcTest, ParamByNameOpensTheDatabaseAndReadsTheList) {
  auto proc = NewProc();
  proc->SetStoredProcName("P_ADD");
  EXPECT_FALSE(proc->Database()->Connected());
  EXPECT_EQ(proc->ParamCount(), 0);
  TParam *b = proc->ParamByName("b");
  EXPECT_TRUE(proc->Database()->Connected());
  EXPECT_EQ(b->Name(), "B");
  EXPECT_EQ(proc->ParamCount(), 3);
  EXPECT_EQ(MessageOf([&] { proc->ParamByName("NOPE"); }), "Parameter 'NOPE' not found");
}

TEST_F(StoredProcTest, ExecProcSendsTheValuesAndTakesTheOutputs) {
  auto proc = NewProc();
  proc->SetStoredProcName("P_ADD");
  proc->ParamByName("A")->SetAsInteger(2);
  proc->ParamByName("B")->SetAsInteger(3);
  proc->ExecProc();
  // Values go in ordinal order, and the output SUM goes as NULL. The 5 the server returns lands in
  // SUM, while A keeps the 2 it was given.
  EXPECT_EQ(Logged("call"), (std::vector<std::string>{"call P_ADD [2, 3, NULL]"}));
  EXPECT_EQ(proc->ParamByName("SUM")->AsInteger(), 5);
  EXPECT_EQ(proc->ParamByName("A")->AsInteger(), 2);

  // Values given before the list was read survive the reading.
  proc->Database()->Close();
  // This procedure also binds to "Fake", whose connection was just closed. So its name is not
  // described, and it starts with no parameters.
  auto echo = NewProc();
  echo->SetStoredProcName("P_ECHO");
  EXPECT_EQ(echo->ParamCount(), 0);
  echo->Params().CreateParam(ftInteger, "A", ptInput)->SetAsInteger(9);
  echo->Params().CreateParam(ftString, "TEXT", ptInputOutput)->SetAsString("in");
  echo->ExecProc();
  EXPECT_EQ(Logged("call").back(), "call P_ECHO [9, 'in']");
  EXPECT_EQ(echo->ParamByName("TEXT")->AsString(), "echo");
}

// The server has no list for this name, so the call carries no bracketed values and no parameters
// are made.
TEST_F(StoredProcTest, AProcedureTheServerDoesNotDescribeGetsNoParameters) {
  auto proc = NewProc();
  proc->SetStoredProcName("P_NOTHING");
  proc->ExecProc();
  EXPECT_EQ(Logged("call"), (std::vector<std::string>{"call P_NOTHING"}));
  EXPECT_EQ(proc->ParamCount(), 0);
}

// ExecProc gives the internal data set the name but sends Params as they are: nothing when
// they are empty, only the parameters the program made otherwise, and the server's list does
// not replace them.
// Each name is given while the database is closed, so it is not handed over before ExecProc.
TEST_F(StoredProcTest, ExecProcSendsExactlyTheParametersHeld) {
  auto none = NewProc();
  none->SetStoredProcName("P_NOTHING");
  none->ExecProc();
  none->Database()->Close();
  auto empty = NewProc();
  empty->SetStoredProcName("P_ADD");
  empty->ExecProc();
  // Even a procedure the server describes stays without parameters when the program gave none.
  EXPECT_EQ(empty->ParamCount(), 0);
  empty->Database()->Close();
  auto some = NewProc();
  some->SetStoredProcName("P_ECHO");
  some->Params().CreateParam(ftString, "TEXT", ptInputOutput)->SetAsString("x");
  some->ExecProc();
  EXPECT_EQ(Names(some->Params()), (std::vector<std::string>{"TEXT"}));
  EXPECT_EQ(Logged("call"), (std::vector<std::string>{"call P_NOTHING", "call P_ADD", "call P_ECHO ['x']"}));
}

TEST_F(StoredProcTest, AFailedExecProcKeepsTheValuesSent) {
  auto proc = NewProc();
  proc->SetStoredProcName("P_ADD");
  proc->ParamByName("A")->SetAsInteger(2);
  proc->ParamByName("B")->SetAsInteger(3);
  // Only the first execution fails. A keeps its value, and SUM never receives an output.
  Script().FailOn(Dbx::FakePoint::Execute, 1, "procedure failed");
  EXPECT_NE(MessageOf([&] { proc->ExecProc(); }).find("procedure failed"), std::string::npos);
  EXPECT_EQ(proc->ParamByName("A")->AsInteger(), 2);
  EXPECT_TRUE(proc->ParamByName("SUM")->IsNull());
}

// A name changed while the database is closed is handed over before the procedure runs,
// is prepared or has its parameters looked up: the old procedure is never called.
TEST_F(StoredProcTest, ARenamedProcedureIsNeverTheOldOne) {
  auto proc = NewProc();
  proc->Database()->Open();
  proc->SetStoredProcName("P_ADD");
  proc->ParamByName("A")->SetAsInteger(4);
  proc->Database()->Close();
  // The database is closed, so the new name waits to be handed over until the next operation.
  proc->SetStoredProcName("P_ECHO");
  // ExecProc sends the parameters the program holds, to the procedure under its new name.
  proc->Params().Clear();
  proc->Params().CreateParam(ftInteger, "A", ptInput)->SetAsInteger(4);
  proc->Params().CreateParam(ftString, "TEXT", ptInputOutput)->SetAsString("t");
  proc->ExecProc();
  EXPECT_EQ(Logged("call"), (std::vector<std::string>{"call P_ECHO [4, 't']"}));

  proc->Database()->Close();
  proc->SetStoredProcName("P_ADD");
  // Prepare hands over P_ADD first, so the log shows it and its list replaces the one made by
  // hand.
  proc->Prepare();
  EXPECT_EQ(Logged("prepare").back(), "prepare P_ADD");
  EXPECT_EQ(Names(proc->Params()), (std::vector<std::string>{"A", "B", "SUM"}));
  proc->UnPrepare();

  proc->Database()->Close();
  proc->SetStoredProcName("P_ECHO");
  // ParamByName reads the list under the new name, P_ECHO, where TEXT is input-output.
  EXPECT_EQ(proc->ParamByName("TEXT")->ParamType(), ptInputOutput);
}

// CopyParams opens the database to read the list without preparing, and copies the values as they
// stand. A null target fails an assertion.
TEST_F(StoredProcTest, CopyParams) {
  auto proc = NewProc();
  proc->SetStoredProcName("P_ADD");
  TParams copy;
  proc->CopyParams(&copy);
  EXPECT_TRUE(proc->Database()->Connected());
  EXPECT_FALSE(proc->Prepared());
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"A", "B", "SUM"}));

  proc->ParamByName("A")->SetAsInteger(1);
  TParams again;
  proc->CopyParams(&again);
  EXPECT_EQ(again.ParamByName("A")->AsInteger(), 1);

  const std::string message = MessageOf([&] { proc->CopyParams(nullptr); });
  EXPECT_EQ(message.rfind("Assertion failure", 0), 0u) << message;
}

struct UnboundCase {
  const char *what;
  void (*run)(TKZQStoredProc &);
  const char *message;
};

// With no database name, the procedure name is still kept. Each operation fails before any
// connection is tried, so the fake driver records no connect at all. ParamByName reports the
// parameter as not found.
TEST_F(StoredProcTest, WithoutADatabaseNothingOpens) {
  const UnboundCase cases[] = {
      {"ExecProc", [](TKZQStoredProc &p) { p.ExecProc(); }, "SQLConnection property required for this operation"},
      {"Prepare", [](TKZQStoredProc &p) { p.Prepare(); }, "SQLConnection property required for this operation"},
      {"Open", [](TKZQStoredProc &p) { p.Open(); }, "SQLConnection property required for this operation"},
      {"ParamByName", [](TKZQStoredProc &p) { p.ParamByName("A"); }, "Parameter 'A' not found"},
  };
  for (const UnboundCase &c : cases) {
    auto proc = NewProc("");
    proc->SetStoredProcName("P_ADD");
    EXPECT_EQ(proc->StoredProcName(), "P_ADD");
    EXPECT_EQ(MessageOf([&] { c.run(*proc); }), c.message) << c.what;
  }
  EXPECT_EQ(Script().Occurrences(Dbx::FakePoint::Connect), 0);
}

// Open calls the procedure with the parameters held, here LIMIT=3, and fetches the three scripted
// rows. The result is read-only, so Edit is refused.
TEST_F(StoredProcTest, AProcedureThatReturnsRowsOpens) {
  Dbx::FakeResult rows;
  rows.Columns = {Dbx::ColumnDesc{"N", ftInteger}};
  rows.Rows = {{Variant(1)}, {Variant(2)}, {Variant(3)}};
  Script().On("P_ROWS", rows);
  Script().ProcedureParams.push_back(Param("P_ROWS", "LIMIT", Dbx::ParamDirection::Input, 1, ftInteger));
  auto proc = NewProc();
  proc->SetStoredProcName("P_ROWS");
  proc->Params().CreateParam(ftInteger, "LIMIT", ptInput)->SetAsInteger(3);
  proc->Open();
  EXPECT_EQ(proc->RecordCount(), 3);
  EXPECT_EQ(Logged("call"), (std::vector<std::string>{"call P_ROWS [3]"}));
  EXPECT_EQ(MessageOf([&] { proc->Edit(); }), "Cannot modify a read-only dataset");
}

}  // namespace
