// The per-table copy of a data pump run without its window, over two SQLite files: the source
// statement, the delete mode by primary key, a batch mover that outlives the run, a target
// table that fails to open, the update modes' batches as transactions (a killed process leaves
// whole batches), a target that stops accepting writes, and every row written or reported.
#include "tools/pump/PumpRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbx/drivers/fake/Driver.h"
#include "src/KZQDbTables.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;

namespace {

using Lines = std::vector<std::vector<std::string>>;

Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }

class PumpRunTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    for (const char *sql : {"create table \"Line Items\" (A int not null, B int not null, V varchar(5), primary key (A, B))",
                            "insert into \"Line Items\" values (1, 1, 'x'), (1, 2, 'y'), (3, 3, null)"})
      SqliteExec("src.db", sql);
    for (const char *sql : {"create table \"Line Items\" (A int not null, B int not null, V varchar(5), primary key (A, B))",
                            "insert into \"Line Items\" values (1, 2, 'old'), (3, 3, 'old'), (9, 9, 'keep')"})
      SqliteExec("tgt.db", sql);
    WriteAliases(SqliteAlias("Src", "src.db") + SqliteAlias("Tgt", "tgt.db"));
    Mover = Make<TKZQBatchMove>();
    Source = Make<TKZQDatabase>();
    Source->SetAliasName("Src");
    Source->SetDatabaseName("DbxConfig");
    Source->Open();
    Target = Make<TKZQDatabase>();
    Target->SetAliasName("Tgt");
    Target->SetDatabaseName("DbxTarget");
    Target->Open();
  }
  void TearDown() override {
    Mover.reset();
    Source.reset();
    Target.reset();
    SuiteTest::TearDown();
  }
  // The mover's reports reach the report as the wizard's handlers put them there.
  std::unique_ptr<TPumpRun> Run(const std::string &target = "DbxTarget") {
    auto run = std::make_unique<TPumpRun>(Mover.get(), "DbxConfig", target,
                                          [this](const std::string &o, const std::string &op, const std::string &e) {
                                            Report.push_back({o, op, e});
                                          });
    TPumpRun *r = run.get();
    auto handler = [this, r](const char *operation) {
      return [this, r, operation](TKZQBatchMove *mover, const std::string &message) {
        Report.push_back({r->CurrentTable(), operation, message + "\r\n" + mover->RecordValueList()->Text()});
      };
    };
    Mover->OnAppendError = handler("APPEND");
    Mover->OnUpdateError = handler("UPDATE");
    Mover->OnDeleteError = handler("DELETE");
    Mover->OnUnespectedError = handler("BATCH");
    return run;
  }
  // A table BIG of n rows (ID, V) in both files, the target's empty.
  void MakeBig(int n) {
    for (const char *file : {"src.db", "tgt.db"})
      SqliteExec(file, "create table BIG (ID int primary key, V varchar(20))");
    SqliteExec("src.db", "with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                             std::to_string(n) + ") insert into BIG select x, 'v' || x from c");
  }
  void Exec(const std::string &database, const std::string &sql) {
    auto q = Make<TKZQQuery>();
    q->SetDatabaseName(database);
    q->SQL()->SetText(sql);
    q->ExecSQL();
  }
  int TargetCount(const std::string &table) {
    return SqliteValue("tgt.db", "select count(*) from " + table).AsInteger();
  }

  TComponentPtr<TKZQBatchMove> Mover;
  TComponentPtr<TKZQDatabase> Source, Target;
  Lines Report;
};

TEST(PumpSourceSQL, QuotesTheWholeNameSoReservedWordsAndBlanksWork) {
  EXPECT_EQ(PumpSourceSQL("CUSTOMERS"), "select * from \"CUSTOMERS\"");
  EXPECT_EQ(PumpSourceSQL("order"), "select * from \"order\"");
  EXPECT_EQ(PumpSourceSQL("Order \"Lines\""), "select * from \"Order \"\"Lines\"\"\"");
  EXPECT_EQ(PumpSourceSQL("a.b"), "select * from \"a.b\"");
}

TEST_F(PumpRunTest, DeleteModeRemovesTheRowsWithTheSourceKeysOnly) {
  auto run = Run();
  run->CopyTable({"Line Items", "A=A\r\nB=B\r\nV=V\r\n", batDelete});
  EXPECT_EQ(SqliteValue("tgt.db", "select group_concat(A || '-' || B || '-' || V, ',') from \"Line Items\""),
            Variant("9-9-keep"));
  ASSERT_EQ(run->Counts().size(), 1u);
  EXPECT_EQ(run->Counts()[0].Read, 3);
  EXPECT_EQ(run->Counts()[0].Written, 2);
  // The row (1, 1) has nothing to delete and is reported with its key.
  ASSERT_EQ(Report.size(), 1u) << ::testing::PrintToString(Report);
  EXPECT_EQ(Report[0][1], "DELETE");
  EXPECT_NE(Report[0][2].find("A: 1\r\nB: 1\r\n"), std::string::npos) << Report[0][2];
  EXPECT_EQ(run->Counts()[0].Reported, 1);
  run.reset();
  EXPECT_EQ(Mover->Source(), nullptr);
  EXPECT_EQ(Mover->Destination(), nullptr);
  EXPECT_FALSE(Mover->OnFindKey);
}

TEST_F(PumpRunTest, MappingsRenameColumnsAndOnlyUpdateWritesNoNewRows) {
  SqliteExec("src.db", "alter table \"Line Items\" add column W varchar(5)");
  SqliteExec("src.db", "update \"Line Items\" set W = 'w' || A || B");
  auto run = Run();
  run->CopyTable({"Line Items", "A=A\r\nB=B\r\nV=W\r\n", batUpdate});
  EXPECT_EQ(SqliteValue("tgt.db", "select group_concat(A || '-' || B || '-' || V, ',') from "
                                  "(select * from \"Line Items\" order by A, B)"),
            Variant("1-2-w12,3-3-w33,9-9-keep"));
  ASSERT_EQ(Report.size(), 1u) << ::testing::PrintToString(Report);
  EXPECT_EQ(Report[0][1], "UPDATE");
  EXPECT_NE(Report[0][2].find("A: 1\r\nB: 1\r\n"), std::string::npos) << Report[0][2];
  EXPECT_EQ(run->Counts()[0].Read, run->Counts()[0].Written + run->Counts()[0].Reported);
}

TEST_F(PumpRunTest, AMissingTargetTableRaisesItsOpeningErrorInEveryMode) {
  for (TKZQBatchMode mode : {batAppend, batUpdate, batAppendUpdate}) {
    auto run = Run();
    const std::string message = Testing::MessageOf([&] { run->CopyTable({"Nowhere", "", mode}); });
    // The name in quotes once.
    EXPECT_EQ(message.rfind("Error opening table \"NOWHERE\" of Module \"(Unknown)\": ", 0), 0u) << message;
  }
}

// The update modes hold a batch of the commit count in one transaction: a process killed in
// the middle of a table leaves whole batches, in every mode.
TEST_F(PumpRunTest, AKilledRunLeavesWholeBatchesInEveryMode) {
  MakeBig(1000);
  for (TKZQBatchMode mode : {batAppend, batAppendUpdate, batUpdate}) {
    SqliteExec("tgt.db", "delete from BIG");
    // Only Update needs rows to update: the target holds every row, with other values.
    if (mode == batUpdate)
      SqliteExec("tgt.db", "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000) "
                           "insert into BIG select x, 'old' from c");
    Target->Close();
    Source->Close();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Source->Open();
      Target->Open();
      Mover->SetCommitCount(100);
      auto run = Run();
      // Killed after 300 records (the copy path reports in steps of its own).
      run->OnProgress = [](int done) {
        if (done >= 300) raise(SIGKILL);
      };
      run->CopyTable({"BIG", "", mode});
      _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "mode " << int(mode) << " status " << status;
    const int written = mode == batUpdate ? SqliteValue("tgt.db", "select count(*) from BIG where V <> 'old'").AsInteger()
                                          : TargetCount("BIG");
    EXPECT_GT(written, 0) << "mode " << int(mode);
    EXPECT_LT(written, 1000) << "mode " << int(mode);
    EXPECT_EQ(written % 100, 0) << "mode " << int(mode) << ": " << written;
    Source->Open();
    Target->Open();
  }
}

// A batch whose commit fails means the target stopped accepting writes: the table ends with one
// report line naming the cause and the rows not written, and the next table is copied.
TEST_F(PumpRunTest, ATargetThatStopsAcceptingWritesIsReportedOnceAndTheRunGoesOn) {
  MakeBig(10);
  SqliteExec("tgt.db", "create table P (ID int primary key)");
  SqliteExec("tgt.db", "drop table BIG");
  SqliteExec("tgt.db",
             "create table BIG (ID int primary key, V varchar(20), PID int references P (ID) deferrable initially "
             "deferred)");
  SqliteExec("src.db", "alter table BIG add column PID int");
  SqliteExec("src.db", "update BIG set PID = 99 where ID = 5");
  Exec("DbxTarget", "pragma foreign_keys = on");
  Mover->SetCommitCount(2);
  for (TKZQBatchMode mode : {batAppend, batAppendUpdate}) {
    SqliteExec("tgt.db", "delete from BIG");
    SqliteExec("tgt.db", "delete from \"Line Items\"");
    Report.clear();
    auto run = Run();
    run->CopyTable({"BIG", "", mode});
    run->CopyTable({"Line Items", "", mode});
    EXPECT_EQ(TargetCount("BIG"), 4) << int(mode);
    EXPECT_EQ(TargetCount("\"Line Items\""), 3) << int(mode);
    ASSERT_EQ(Report.size(), 1u) << ::testing::PrintToString(Report);
    EXPECT_EQ(Report[0][0], "BIG");
    EXPECT_EQ(Report[0][1], "BATCH");
    EXPECT_NE(Report[0][2].find("Batch of 2 records not written:\r\nSqlite: FOREIGN KEY constraint failed\r\n"),
              std::string::npos)
        << Report[0][2];
    EXPECT_NE(Report[0][2].find("rows 5 to 10 of the table were not written (6 rows of the table in all)"),
              std::string::npos)
        << Report[0][2];
    EXPECT_NE(Report[0][2].find("First row: 5\nLast row: 6\n"), std::string::npos) << Report[0][2];
    ASSERT_EQ(run->Counts().size(), 2u);
    EXPECT_EQ(run->Counts()[0].Read, 10);
    EXPECT_EQ(run->Counts()[0].Written, 4);
    EXPECT_EQ(run->Counts()[0].Reported, 6);
    EXPECT_EQ(run->Counts()[1].Written, 3);
  }
}

// The target's database closes in the middle of a table (as when its server goes away): the
// table gets its report line, no row is left neither written nor reported, and the run goes on.
TEST_F(PumpRunTest, ATargetThatGoesAwayMidTableGetsItsReportLine) {
  MakeBig(1000);
  for (TKZQBatchMode mode : {batAppend, batAppendUpdate}) {
    Target->Open();
    SqliteExec("tgt.db", "delete from BIG");
    Report.clear();
    Mover->SetCommitCount(100);
    auto run = Run();
    bool closed = false;
    run->OnProgress = [&](int done) {
      if (done >= 256 && !closed) {
        closed = true;
        Target->Close();
      }
    };
    run->CopyTable({"BIG", "", mode});
    ASSERT_FALSE(Report.empty()) << int(mode);
    const TPumpTableCounts &c = run->Counts().back();
    EXPECT_EQ(c.Read, 1000);
    EXPECT_EQ(c.Read, c.Written + c.Reported);
    EXPECT_EQ(TargetCount("BIG"), c.Written) << int(mode);
    EXPECT_NE(Report.back()[2].find("of the table were not written"), std::string::npos) << Report.back()[2];
    EXPECT_LE(Report.size(), 2u) << ::testing::PrintToString(Report);
    run->CopyTable({"Line Items", "", batAppendUpdate});
    EXPECT_EQ(run->Counts().back().Written, 3);
  }
}

// Update/Append into a table without a primary key appends every row, as Only Append does;
// Only Update reports the missing key once and writes nothing.
TEST_F(PumpRunTest, UpdateAppendWithoutAPrimaryKeyAppendsEveryRow) {
  for (const char *file : {"src.db", "tgt.db"}) SqliteExec(file, "create table NOKEY (A int, B varchar(5))");
  SqliteExec("src.db", "insert into NOKEY values (1, 'a'), (2, 'b'), (2, 'b')");
  SqliteExec("tgt.db", "insert into NOKEY values (1, 'a')");
  auto run = Run();
  run->CopyTable({"NOKEY", "", batAppendUpdate});
  EXPECT_EQ(TargetCount("NOKEY"), 4);
  EXPECT_TRUE(Report.empty()) << ::testing::PrintToString(Report);
  run->CopyTable({"NOKEY", "", batUpdate});
  EXPECT_EQ(TargetCount("NOKEY"), 4);
  ASSERT_EQ(Report.size(), 1u);
  EXPECT_NE(Report[0][2].find("has no primary key"), std::string::npos);
  EXPECT_EQ(run->Counts()[1].Read, run->Counts()[1].Written + run->Counts()[1].Reported);
}

// Every source row is written or named in the report, in each mode, whatever happens to it:
// kept, updated, appended, refused by the target, or without a row to update or delete.
TEST_F(PumpRunTest, EveryRowIsWrittenOrReported) {
  SqliteExec("src.db", "insert into \"Line Items\" values (4, 4, 'toolong'), (5, 5, 'z')");
  SqliteExec("tgt.db", "create table X (A int not null, B int not null, V varchar(5) check (length(V) <= 5), "
                       "primary key (A, B))");
  SqliteExec("tgt.db", "insert into X select * from \"Line Items\"");
  SqliteExec("tgt.db", "drop table \"Line Items\"");
  SqliteExec("tgt.db", "alter table X rename to \"Line Items\"");
  for (TKZQBatchMode mode : {batAppend, batUpdate, batAppendUpdate, batDelete}) {
    SqliteExec("tgt.db", "delete from \"Line Items\"");
    SqliteExec("tgt.db", "insert into \"Line Items\" values (1, 2, 'old'), (3, 3, 'old'), (9, 9, 'keep')");
    Report.clear();
    auto run = Run();
    run->CopyTable({"Line Items", "", mode});
    // The source keys: (1,1) x, (1,2) y, (3,3) null, (4,4) toolong, (5,5) z.
    std::vector<std::string> missing;
    for (const auto &[a, b] : std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {3, 3}, {4, 4}, {5, 5}}) {
      const std::string key = "A = " + std::to_string(a) + " and B = " + std::to_string(b);
      const Variant source = SqliteValue("src.db", "select coalesce(V, '<null>') from \"Line Items\" where " + key);
      const Variant target = SqliteValue("tgt.db", "select coalesce(V, '<null>') from \"Line Items\" where " + key);
      const bool written = mode == batDelete ? target.IsEmptyOrNull() : VarToStr(target) == VarToStr(source);
      bool reported = false;
      for (const auto &line : Report)
        reported = reported || line[2].find("A: " + std::to_string(a) + "\r\nB: " + std::to_string(b)) !=
                                   std::string::npos ||
                   line[2].find("A: " + std::to_string(a) + "\nB: " + std::to_string(b)) != std::string::npos;
      if (!written && !reported) missing.push_back(key);
    }
    EXPECT_TRUE(missing.empty()) << "mode " << int(mode) << ": " << ::testing::PrintToString(missing)
                                 << ::testing::PrintToString(Report);
    const TPumpTableCounts &c = run->Counts().back();
    EXPECT_EQ(c.Read, c.Written + c.Reported) << int(mode);
  }
}

// The update modes find rows as the target's server compares keys, and write each found row
// once per source record: a source without a key may repeat one (the second record updates what
// the first appended), and a key the server compares without regard to case updates its row.
TEST_F(PumpRunTest, MatchedRowsAreThoseTheServerFinds) {
  SqliteExec("src.db", "create table R (K varchar(10), V varchar(10))");
  SqliteExec("src.db", "insert into R values ('a', 'first'), ('a', 'second'), ('abc', 'lower'), ('z', 'new')");
  SqliteExec("tgt.db", "create table R (K varchar(10) collate nocase primary key, V varchar(10))");
  SqliteExec("tgt.db", "insert into R values ('ABC', 'upper'), ('q', 'keep')");
  auto run = Run();
  run->CopyTable({"R", "", batAppendUpdate});
  EXPECT_EQ(SqliteValue("tgt.db", "select group_concat(K || '=' || V, ',') from (select * from R order by K)"),
            Variant("a=second,abc=lower,q=keep,z=new"));
  EXPECT_TRUE(Report.empty()) << ::testing::PrintToString(Report);
  const TPumpTableCounts &c = run->Counts().back();
  EXPECT_EQ(c.Read, 4);
  EXPECT_EQ(c.Written, 4);
}

// Keys whose parts read as one text alike, (1, 23) and (12, 3), are two keys: each source row
// updates its own target row, in both update modes.
TEST_F(PumpRunTest, CompositeKeysWhosePartsRunTogetherAreToldApart) {
  for (TKZQBatchMode mode : {batUpdate, batAppendUpdate}) {
    SCOPED_TRACE(int(mode));
    for (const char *file : {"src.db", "tgt.db"}) {
      SqliteExec(file, "drop table if exists K");
      SqliteExec(file, "create table K (A int not null, B int not null, V varchar(10), primary key (A, B))");
    }
    SqliteExec("src.db", "insert into K values (1, 23, 'new 1-23'), (12, 3, 'new 12-3')");
    SqliteExec("tgt.db", "insert into K values (1, 23, 'old 1-23'), (12, 3, 'old 12-3')");
    Report.clear();
    auto run = Run();
    run->CopyTable({"K", "", mode});
    EXPECT_EQ(SqliteValue("tgt.db", "select group_concat(A || '/' || B || '=' || V, ',') from (select * from K order by A)"),
              Variant("1/23=new 1-23,12/3=new 12-3"));
    EXPECT_TRUE(Report.empty()) << ::testing::PrintToString(Report);
    EXPECT_EQ(run->Counts().back().Written, 2);
  }
}

// ---- A target that fails as a server going away does: the fake driver

// PARTS of six rows copied from SQLite into the fake target, which accepts every insert but
// those the case makes fail.
class PumpRunFakeTargetTest : public PumpRunTest {
 protected:
  void SetUp() override {
    PumpRunTest::SetUp();
    Dbx::RegisterFakeDriver();
    Script().Reset();
    WriteAliases(SqliteAlias("Src", "src.db") + SqliteAlias("Tgt", "tgt.db") + "[Fake]\nDriverName=Fake\nDatabase=x\n");
    SqliteExec("src.db", "create table PARTS (ID int primary key, NAME varchar(20))");
    SqliteExec("src.db", "insert into PARTS values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f')");
    FakeTarget = Make<TKZQDatabase>();
    FakeTarget->SetAliasName("Fake");
    FakeTarget->SetDatabaseName("FakeTarget");
    FakeTarget->SetLoginPrompt(false);
  }
  void TearDown() override {
    FakeTarget.reset();
    PumpRunTest::TearDown();
    Script().Reset();
  }
  // The target's table as the fake serves it, its inserts counted as written.
  static void ScriptParts() {
    Script().Reset();
    Script().Tables = {{"", "", "PARTS"}};
    Dbx::FakeResult parts;
    Dbx::ColumnDesc id, name;
    id.Name = "ID";
    id.DataType = ftInteger;
    id.NotNull = true;
    name.Name = "NAME";
    name.DataType = ftString;
    name.Size = 20;
    for (Dbx::ColumnDesc *c : {&id, &name}) {
      c->BaseTable = "PARTS";
      c->BaseColumn = c->Name;
    }
    parts.Columns = {id, name};
    Script().On("select*", parts);
    Dbx::FakeResult one;
    one.RowsAffected = 1;
    Script().On("insert into*", one);
  }
  // The executes the fake receives in a clean copy before its first insert.
  int ExecutesBeforeTheFirstInsert() {
    ScriptParts();
    FakeTarget->Open();
    {
      auto run = Run("FakeTarget");
      run->CopyTable({"PARTS", "", batAppend});
    }
    FakeTarget->Close();
    int executes = 0;
    for (const Dbx::FakeCommand &c : Script().Log) {
      if (c.Kind != "execute") continue;
      if (c.Text.rfind("insert", 0) == 0) break;
      ++executes;
    }
    Report.clear();
    return executes;
  }
  int Count(const char *kind) const {
    int n = 0;
    for (const Dbx::FakeCommand &c : Script().Log) n += c.Kind == kind;
    return n;
  }
  TComponentPtr<TKZQDatabase> FakeTarget;
};

struct FakeTargetCase {
  const char *name;
  int commitCount;
  int failingInsert;     // 1-based among the inserts, 0 for none
  bool insertLosesConnection;
  int failingCommit;     // 1-based among the move's commits, 0 for none
  bool commitLosesConnection;
  std::vector<std::string> report;  // the start of each report line's error text
  std::vector<std::string> within;  // texts the report holds somewhere
  int written, reported;
};

void PrintTo(const FakeTargetCase &c, std::ostream *os) { *os << c.name; }

class PumpRunFakeTarget : public PumpRunFakeTargetTest, public testing::WithParamInterface<FakeTargetCase> {};

// Whatever fails, the report names the first real error, never commits or reports a batch of
// no records, tells a batch whose commit was cut off from one that was refused, and every row
// of the table is written or reported.
TEST_P(PumpRunFakeTarget, TheReportNamesWhatHappened) {
  const FakeTargetCase &c = GetParam();
  const int before = ExecutesBeforeTheFirstInsert();
  ScriptParts();
  if (c.failingInsert > 0) {
    const int nth = before + c.failingInsert;
    if (c.insertLosesConnection)
      Script().LoseConnectionOn(Dbx::FakePoint::Execute, nth, "Lost connection to server during query");
    else
      Script().FailOn(Dbx::FakePoint::Execute, nth, "insert refused");
  }
  if (c.failingCommit > 0) {
    if (c.commitLosesConnection)
      Script().LoseConnectionOn(Dbx::FakePoint::Commit, c.failingCommit, "Lost connection to server during query");
    else
      Script().FailOn(Dbx::FakePoint::Commit, c.failingCommit, "commit refused");
  }
  FakeTarget->Open();
  Mover->SetCommitCount(c.commitCount);
  auto run = Run("FakeTarget");
  run->CopyTable({"PARTS", "", batAppend});
  std::vector<std::string> starts;
  std::string all;
  for (const auto &line : Report) {
    starts.push_back(line[2].substr(0, std::min(line[2].size(), line[2].find("\r\n"))));
    all += line[2] + "\n";
    EXPECT_EQ(line[1], "BATCH");
  }
  EXPECT_EQ(starts, c.report) << all;
  for (const std::string &text : c.within) EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
  EXPECT_EQ(all.find("Batch of 0"), std::string::npos) << all;
  ASSERT_EQ(run->Counts().size(), 1u);
  const TPumpTableCounts &counts = run->Counts()[0];
  EXPECT_EQ(counts.Read, 6);
  EXPECT_EQ(counts.Written, c.written);
  EXPECT_EQ(counts.Reported, c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PumpRunFakeTarget,
    testing::Values(
        // The batch before was committed: nothing is left to commit, the record is reported
        // with its error, and the table ends with that same error, not with an echo of it.
        FakeTargetCase{"TheThirdInsertLosesTheConnectionAfterACommit", 2, 3, true, 0, false,
                       {"Lost connection to server during query", "Lost connection to server during query"},
                       {"ID: 3", "rows 4 to 6 of the table were not written (4 rows of the table in all)"}, 2, 4},
        // The batch held two rows, which went with the connection: reported with the insert's
        // error, no commit tried.
        FakeTargetCase{"TheThirdInsertLosesTheConnectionInsideABatch", 0, 3, true, 0, false,
                       {"Batch of 2 records not written:"},
                       {"Lost connection to server during query", "First row: 1\nLast row: 2\n",
                        "rows 1 to 6 of the table were not written (6 rows of the table in all)"}, 0, 6},
        // A refused insert leaves the batch in its transaction; the commit closing that batch
        // fails later, and the batch (the two rows after the refused one, which has its own
        // line) is lost with the commit's error.
        FakeTargetCase{"TheThirdInsertIsRefusedAndTheCommitClosingItsBatchFails", 2, 3, false, 2, false,
                       {"insert refused", "Batch of 2 records not written:"},
                       {"commit refused", "First row: 4\nLast row: 5\n",
                        "rows 4 to 6 of the table were not written (4 rows of the table in all)"},
                       2, 4},
        // The connection goes during the second commit: the server may have made it durable.
        FakeTargetCase{"TheSecondCommitLosesTheConnection", 2, 0, false, 2, true,
                       {"Batch of 2 records may have been written:"},
                       {"Lost connection to server during query",
                        "rows 3 to 4 of the table may have been written (the connection was lost during their "
                        "commit), rows 5 to 6 were not written (4 rows of the table reported in all)"},
                       2, 4},
        FakeTargetCase{"TheLastCommitLosesTheConnection", 0, 0, false, 1, true,
                       {"Batch of 6 records may have been written:"},
                       {"rows 1 to 6 of the table may have been written (the connection was lost during their "
                        "commit) (6 rows of the table reported in all)"},
                       0, 6},
        // A commit the server refuses keeps its transaction: not written, as before.
        FakeTargetCase{"TheSecondCommitIsRefused", 2, 0, false, 2, false,
                       {"Batch of 2 records not written:"},
                       {"rows 3 to 6 of the table were not written (4 rows of the table in all)"}, 2, 4}),
    [](const auto &info) { return std::string(info.param.name); });

// Refused rows cost a statement each, not a transaction: one begin and one commit for the
// whole table however many rows the target refuses.
TEST_F(PumpRunFakeTargetTest, RefusedRowsCostNoTransactionOfTheirOwn) {
  const int before = ExecutesBeforeTheFirstInsert();
  ScriptParts();
  // Each refused row adds the savepoint pair that shows the transaction still holds.
  for (int nth : {2, 3 + 2, 5 + 4}) Script().FailOn(Dbx::FakePoint::Execute, before + nth, "refused");
  FakeTarget->Open();
  Mover->SetCommitCount(0);
  auto run = Run("FakeTarget");
  Script().Log.clear();
  run->CopyTable({"PARTS", "", batAppend});
  EXPECT_EQ(Report.size(), 3u) << ::testing::PrintToString(Report);
  EXPECT_EQ(Count("begin"), 1);
  EXPECT_EQ(Count("commit"), 1);
  EXPECT_EQ(Count("rollback"), 0);
  const TPumpTableCounts &counts = run->Counts()[0];
  EXPECT_EQ(counts.Written, 3);
  EXPECT_EQ(counts.Reported, 3);
}

// Rows the source gained after it was counted are read all the same: the lost batch's last row
// and the rows not written are the mover's. The fake source counts 10 rows and then gives 12,
// the last one refused by the target's deferred key at the commit.
TEST_F(PumpRunTest, ALostBatchEndsAtTheMoversLastRecordWhenRowsWereAdded) {
  Dbx::RegisterFakeDriver();
  Script().Reset();
  WriteAliases(SqliteAlias("Src", "src.db") + SqliteAlias("Tgt", "tgt.db") + "[FakeSrc]\nDriverName=Fake\nDatabase=x\n");
  SqliteExec("tgt.db", "create table P (ID int primary key)");
  SqliteExec("tgt.db", "create table BIG (ID int primary key, V varchar(20), PID int references P (ID) deferrable "
                       "initially deferred)");
  Exec("DbxTarget", "pragma foreign_keys = on");
  Dbx::FakeResult count, rows;
  Dbx::ColumnDesc n, id, v, pid;
  n.Name = "COUNT";
  n.DataType = ftInteger;
  count.Columns = {n};
  count.Rows = {{Variant(10)}};
  id.Name = "ID";
  id.DataType = ftInteger;
  v.Name = "V";
  v.DataType = ftString;
  v.Size = 20;
  pid.Name = "PID";
  pid.DataType = ftInteger;
  rows.Columns = {id, v, pid};
  for (int i = 1; i <= 12; ++i)
    rows.Rows.push_back({Variant(i), Variant("v" + std::to_string(i)), i == 12 ? Variant(99) : Variant::Null()});
  Script().On("select count(*) from \"BIG\"", count);
  Script().On("select * from \"BIG\"", rows);
  auto source = Make<TKZQDatabase>();
  source->SetAliasName("FakeSrc");
  source->SetDatabaseName("FakeSource");
  source->Open();
  TPumpRun run(Mover.get(), "FakeSource", "DbxTarget",
               [this](const std::string &o, const std::string &op, const std::string &e) { Report.push_back({o, op, e}); });
  Mover->OnUnespectedError = [this](TKZQBatchMove *mover, const std::string &message) {
    Report.push_back({"BIG", "BATCH", message + "\r\n" + mover->RecordValueList()->Text()});
  };
  Mover->SetCommitCount(0);
  run.CopyTable({"BIG", "", batAppend});
  ASSERT_EQ(Report.size(), 1u) << ::testing::PrintToString(Report);
  EXPECT_NE(Report[0][2].find("First row: 1\nLast row: 12\n"), std::string::npos) << Report[0][2];
  EXPECT_NE(Report[0][2].find("rows 1 to 12 of the table were not written (12 rows of the table in all)"),
            std::string::npos)
      << Report[0][2];
  const TPumpTableCounts &c = run.Counts().back();
  EXPECT_EQ(c.Read, 12);
  EXPECT_EQ(c.Written, 0);
  EXPECT_EQ(c.Reported, 12);
  EXPECT_EQ(TargetCount("BIG"), 0);
  Mover->OnUnespectedError = nullptr;
  source.reset();
  Script().Reset();
}

}  // namespace
