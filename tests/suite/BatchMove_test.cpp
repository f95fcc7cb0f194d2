// The batch mover on SQLite: both ways with commit counts and failing records (which rows
// survive, which events fire, the counters), commit points, mappings, value lines, the modes
// without a key-finding event, parameter checks and the lifetime of its two ends.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::Lines;
using Testing::MessageOf;

namespace {

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Cases print as their names.
template <typename Case>
requires requires(const Case &c) {
  c.name;
}
void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

// Six source rows; the destination refuses a QTY of 30, so the third record fails.
class BatchMoveTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    WriteAliases(SqliteAlias("Src", "src.db") + SqliteAlias("Dst", "dst.db"));
    SqliteExec("src.db", "create table S (ID int not null primary key, NAME varchar(20), QTY int)");
    SqliteExec("src.db",
               "insert into S values (1, 'a', 10), (2, 'b', 20), (3, 'c', 30), (4, 'd', 40), (5, 'e', 50), "
               "(6, 'f', 60)");
    SqliteExec("dst.db",
               "create table D (ID int not null primary key, NAME varchar(20), QTY int check (QTY <> 30), "
               "EXTRA varchar(10))");
  }

  TComponentPtr<TKZQQuery> Source(const std::string &sql = "select * from S order by ID") {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Src");
    query->SQL()->SetText(sql);
    return query;
  }
  // A writable query on D, writing each post at once or caching its updates.
  TComponentPtr<TKZQQuery> Destination(bool cached = false, const std::string &table = "D") {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Dst");
    query->SQL()->SetText("select * from " + table + " order by ID");
    query->SetUpdateMode(upWhereKeyOnly);
    if (cached)
      query->SetCachedUpdates(true);
    else
      query->SetRequestLive(true);
    return query;
  }
  TComponentPtr<TKZQBatchMove> Mover(TDataSet *source, TKZQDBDataSet *destination, int commitCount = 0) {
    auto mover = Make<TKZQBatchMove>();
    mover->SetSource(source);
    mover->SetDestination(destination);
    mover->SetCommitCount(commitCount);
    return mover;
  }
  // Every report, as "event: message".
  void Record(TKZQBatchMove &mover, bool unexpectedOnly = false) {
    auto log = [this](const char *event) {
      return [this, event](TKZQBatchMove *, const std::string &message) {
        Events.push_back(std::string(event) + ": " + message);
      };
    };
    mover.OnUnespectedError = log("unexpected");
    if (unexpectedOnly) return;
    mover.OnAppendError = log("append");
    mover.OnUpdateError = log("update");
    mover.OnDeleteError = log("delete");
  }
  // The rows of D as "ID:NAME", "~" for Null, as another connection sees them.
  std::string Rows(const std::string &table = "D") const {
    return VarToStr(SqliteValue(
        "dst.db", "select group_concat(ID || ':' || coalesce(NAME, '~'), ',') from (select * from " + table +
                      " order by ID)"));
  }
  std::string Extras() const {
    return VarToStr(SqliteValue(
        "dst.db",
        "select group_concat(ID || ':' || coalesce(EXTRA, '~'), ',') from (select * from D order by ID)"));
  }
  int CommittedRows() const { return SqliteValue("dst.db", "select count(*) from D").AsInteger(); }
  // The source whose third record names no row of P, and F, open, whose rows must name one at
  // the commit (the key is deferred): the batch holding the third record cannot be committed.
  std::pair<TComponentPtr<TKZQQuery>, TComponentPtr<TKZQQuery>> DeferredKeyEnds() {
    SqliteExec("dst.db", "create table P (ID int primary key)");
    SqliteExec("dst.db",
               "create table F (ID int not null primary key, NAME varchar(20), PID int references P (ID) "
               "deferrable initially deferred)");
    auto pragma = Make<TKZQQuery>();
    pragma->SetDatabaseName("Dst");
    pragma->SQL()->SetText("pragma foreign_keys = on");
    auto source = Source("select ID, NAME, case when ID = 3 then 99 end as PID from S order by ID");
    auto destination = Destination(false, "F");
    destination->Open();
    pragma->ExecSQL();
    return {std::move(source), std::move(destination)};
  }
  static void ExpectCounts(const TKZQBatchMove &mover, int moved, int problems, int changed) {
    EXPECT_EQ(mover.MovedCount(), moved);
    EXPECT_EQ(mover.ProblemCount(), problems);
    EXPECT_EQ(mover.ChangedCount(), changed);
    EXPECT_EQ(mover.KeyViolCount(), 0);
  }

  std::vector<std::string> Events;
};

// ---- Parameters

TEST_F(BatchMoveTest, RefusesIncompleteParametersBeforeOpeningAnything) {
  auto source = Source();
  auto destination = Destination();
  auto noDatabase = Make<TKZQQuery>();
  auto updateSql = Make<TKZQUpdateSQL>();
  noDatabase->SetUpdateObject(updateSql.get());
  struct Case {
    const char *name;
    TDataSet *source;
    TKZQDBDataSet *destination;
  } cases[] = {{"no source", nullptr, destination.get()},
               {"no destination", source.get(), nullptr},
               {"the same data set", destination.get(), destination.get()},
               {"update object without a database", source.get(), noDatabase.get()}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto mover = Mover(c.source, c.destination);
    EXPECT_EQ(MessageOf([&] { mover->Execute(); }), "Invalid batch move parameters");
    mover->SetName("bmCopy");
    EXPECT_EQ(MessageOf([&] { mover->Execute(); }), "bmCopy: Invalid batch move parameters");
    EXPECT_FALSE(source->Active());
    EXPECT_FALSE(destination->Active());
  }
}

// ---- The data-set way

struct FailingRecordCase {
  const char *name;
  bool cached;
  int commitCount;
  const char *rows;    // what D holds afterwards
  const char *report;  // the start of the one report
  int moved, problems;
};

class BatchMoveFailingRecord : public BatchMoveTest, public testing::WithParamInterface<FailingRecordCase> {};

// Written records stay written; a cached destination loses only the batch whose apply failed,
// and the record after that batch is still moved.
TEST_P(BatchMoveFailingRecord, DataSetWay) {
  const FailingRecordCase &c = GetParam();
  auto source = Source();
  auto destination = Destination(c.cached);
  auto mover = Mover(source.get(), destination.get(), c.commitCount);
  Record(*mover);
  mover->Execute();
  EXPECT_EQ(Rows(), c.rows);
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_TRUE(StartsWith(Events[0], c.report)) << Events[0];
  EXPECT_NE(Events[0].find("CHECK constraint failed"), std::string::npos) << Events[0];
  ExpectCounts(*mover, c.moved, c.problems, 0);
  EXPECT_FALSE(source->Active());
  EXPECT_FALSE(destination->Active());
  EXPECT_FALSE(destination->Database()->InTransaction());
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchMoveFailingRecord,
    testing::Values(
        FailingRecordCase{"Immediate", false, 0, "1:a,2:b,4:d,5:e,6:f", "unexpected: ", 5, 1},
        FailingRecordCase{"ImmediateBatchesOfTwo", false, 2, "1:a,2:b,4:d,5:e,6:f", "unexpected: ", 5, 1},
        FailingRecordCase{"Cached", true, 0, "", "unexpected: Batch of 6 records not written:\r\n", 0, 6},
        FailingRecordCase{"CachedBatchesOfTwo", true, 2, "1:a,2:b,5:e,6:f",
                          "unexpected: Batch of 2 records not written:\r\n", 4, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// The data pump's set-up: a table that fetches only its structure and writes by key. The
// report of the refused row carries that row's values, one line per field.
TEST_F(BatchMoveTest, AsTheDataPumpRunsIt) {
  auto source = Source("select * from S");
  auto table = Make<TKZQTable>();
  table->SetDatabaseName("Dst");
  table->SetUpdateMode(upWhereKeyOnly);
  table->SetTableName("d");
  table->SetPacketRecords(0);
  table->Open();
  auto mover = Mover(source.get(), table.get(), 4);
  std::vector<std::string> lines;
  mover->OnUnespectedError = [&](TKZQBatchMove *sender, const std::string &message) {
    Events.push_back(message);
    lines = Lines(*sender->RecordValueList());
  };
  mover->Execute();
  EXPECT_EQ(Rows(), "1:a,2:b,4:d,5:e,6:f");
  EXPECT_EQ(Events, (std::vector<std::string>{"Sqlite: CHECK constraint failed: QTY <> 30"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"ID: 3", "NAME: c", "QTY: 30", "EXTRA: "}));
  ExpectCounts(*mover, 5, 1, 0);
  EXPECT_TRUE(table->Active());
  EXPECT_FALSE(source->Active());
}

struct CommitPointCase {
  const char *name;
  int commitCount;
  bool callerTransaction;
  std::vector<int> committedAtPost;  // rows another connection sees as each record is posted
};

class BatchMoveCommitPoints : public BatchMoveTest, public testing::WithParamInterface<CommitPointCase> {};

// A destination that writes each post at once still commits only at the end of each batch,
// and never commits a transaction its caller opened.
TEST_P(BatchMoveCommitPoints, DataSetWay) {
  const CommitPointCase &c = GetParam();
  SqliteExec("src.db", "update S set QTY = 31 where ID = 3");
  auto source = Source();
  auto destination = Destination();
  destination->Open();
  if (c.callerTransaction) destination->Database()->StartTransaction();
  std::vector<int> seen;
  destination->AfterPost = [&](TDataSet *) { seen.push_back(CommittedRows()); };
  auto mover = Mover(source.get(), destination.get(), c.commitCount);
  mover->Execute();
  EXPECT_EQ(seen, c.committedAtPost);
  EXPECT_TRUE(destination->Active());
  ExpectCounts(*mover, 6, 0, 0);
  EXPECT_EQ(destination->Database()->InTransaction(), c.callerTransaction);
  if (c.callerTransaction) {
    EXPECT_EQ(CommittedRows(), 0);
    destination->Database()->Rollback();
  } else {
    EXPECT_EQ(CommittedRows(), 6);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, BatchMoveCommitPoints,
                         testing::Values(CommitPointCase{"WholeMove", 0, false, {0, 0, 0, 0, 0, 0}},
                                         CommitPointCase{"Two", 2, false, {0, 0, 2, 2, 4, 4}},
                                         CommitPointCase{"Four", 4, false, {0, 0, 0, 0, 4, 4}},
                                         CommitPointCase{"CallersTransaction", 2, true, {0, 0, 0, 0, 0, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A commit that fails loses its batch, reported once with its size and the numbers of its first
// and last rows; the other batches stay.
TEST_F(BatchMoveTest, AFailingCommitLosesOnlyItsBatch) {
  auto [source, destination] = DeferredKeyEnds();
  auto mover = Mover(source.get(), destination.get(), 2);
  Record(*mover);
  std::string valueLines;
  bool reportedAsLost = false;
  mover->OnUnespectedError = [&, report = mover->OnUnespectedError](TKZQBatchMove *sender,
                                                                    const std::string &message) {
    report(sender, message);
    valueLines = sender->RecordValueList()->Text();
    reportedAsLost = sender->ReportingLostBatch();
  };
  mover->Execute();
  EXPECT_EQ(Rows("F"), "1:a,2:b,5:e,6:f");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0],
            "unexpected: Batch of 2 records not written:\r\nSqlite: FOREIGN KEY constraint failed");
  // No record's values go with a lost batch: the rows it held, by number.
  EXPECT_EQ(valueLines, "First row: 3\nLast row: 4\n");
  EXPECT_TRUE(reportedAsLost);
  EXPECT_FALSE(mover->ReportingLostBatch());
  ExpectCounts(*mover, 4, 2, 0);
  EXPECT_FALSE(destination->Database()->InTransaction());
}

// The counting hook hears of every report before its event, which gets the message as the hook
// left it, and of those that have no event too. A hook that asks for the end at a lost batch
// ends Execute there without raising, the counters as they stand.
TEST_F(BatchMoveTest, TheCountingHookHearsEveryReportAndCanEndTheMove) {
  for (bool withEvents : {true, false}) {
    SCOPED_TRACE(withEvents ? "with events" : "without events");
    Events.clear();
    SqliteExec("dst.db", "delete from D");
    auto source = Source();
    auto destination = Destination();
    auto mover = Mover(source.get(), destination.get());
    if (withEvents) Record(*mover);
    mover->SetAbortOnProblem(withEvents);
    std::vector<std::string> heard;
    mover->OnCount = [&](TKZQBatchMove *, TBatchCount what, std::string &message) {
      heard.push_back(what == TBatchCount::Problem ? "problem" : what == TBatchCount::LostBatch ? "lost" : "progress");
      message += " (counted)";
    };
    EXPECT_EQ(MessageOf([&] { mover->Execute(); }), "");
    EXPECT_EQ(Rows(), "1:a,2:b,4:d,5:e,6:f");
    EXPECT_EQ(heard, std::vector<std::string>{"problem"});
    ASSERT_EQ(Events.size(), withEvents ? 1u : 0u);
    if (withEvents) {
      EXPECT_TRUE(StartsWith(Events[0], "unexpected: Sqlite: CHECK constraint failed")) << Events[0];
      EXPECT_EQ(Events[0].substr(Events[0].size() - 10), " (counted)");
    }
    ExpectCounts(*mover, 5, 1, 0);
  }
  auto [source, destination] = DeferredKeyEnds();
  auto mover = Mover(source.get(), destination.get(), 2);
  Events.clear();
  Record(*mover);
  mover->OnCount = [](TKZQBatchMove *sender, TBatchCount what, std::string &message) {
    if (what != TBatchCount::LostBatch) return;
    EXPECT_TRUE(sender->ReportingLostBatch());
    message += " (the move ends)";
    sender->EndMove();
  };
  EXPECT_EQ(MessageOf([&] { mover->Execute(); }), "");
  EXPECT_EQ(Rows("F"), "1:a,2:b");
  EXPECT_EQ(Events, std::vector<std::string>{
                        "unexpected: Batch of 2 records not written:\r\nSqlite: FOREIGN KEY constraint failed (the move ends)"});
  ExpectCounts(*mover, 2, 2, 0);
  EXPECT_EQ(mover->RecordsDone(), 4);
  EXPECT_FALSE(destination->Database()->InTransaction());
  EXPECT_TRUE(destination->Active());
  EXPECT_FALSE(source->Active());
}

// A record the server refuses costs no commit: the batch goes on in its transaction, so no row
// of it is committed before the batch ends. Where the refusal takes the transaction with it (a
// conflict clause that rolls back), the rows written before it are reported lost with the
// record's error, and the records after it start a new batch; both ways of the mover alike.
TEST_F(BatchMoveTest, ARefusedRecordCostsNoCommitUnlessTheServerDropsTheBatch) {
  {
    auto source = Source();
    auto destination = Destination();
    std::vector<int> seen;
    destination->AfterPost = [&](TDataSet *) { seen.push_back(CommittedRows()); };
    auto mover = Mover(source.get(), destination.get());
    Record(*mover);
    mover->Execute();
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Rows(), "1:a,2:b,4:d,5:e,6:f");
    ASSERT_EQ(Events.size(), 1u);
    ExpectCounts(*mover, 5, 1, 0);
  }
  for (bool recordLoop : {true, false}) {
    SCOPED_TRACE(recordLoop ? "record loop" : "copy path");
    SqliteExec("dst.db", "drop table if exists R");
    SqliteExec("dst.db", "create table R (ID int primary key on conflict rollback, NAME varchar(20), QTY int)");
    SqliteExec("dst.db", "insert into R values (3, 'x', 0)");
    Events.clear();
    auto source = Source();
    auto destination = Destination(false, "R");
    if (recordLoop) destination->BeforePost = [](TDataSet *) {};
    auto mover = Mover(source.get(), destination.get());
    Record(*mover);
    mover->Execute();
    EXPECT_EQ(mover->UsedCopyPath(), !recordLoop);
    EXPECT_EQ(Rows("R"), "3:x,4:d,5:e,6:f");
    EXPECT_EQ(Events, (std::vector<std::string>{
                          "unexpected: Batch of 2 records not written:\r\nSqlite: UNIQUE constraint failed: R.ID",
                          "unexpected: Sqlite: UNIQUE constraint failed: R.ID"}));
    ExpectCounts(*mover, 3, 3, 0);
    EXPECT_FALSE(destination->Database()->InTransaction());
  }
}

struct AbortCase {
  const char *name;
  bool abortOnProblem;
  const char *raised;  // the start of what Execute raises, "" for nothing
  const char *rows;
};

class BatchMoveWithoutHandlers : public BatchMoveTest, public testing::WithParamInterface<AbortCase> {};

TEST_P(BatchMoveWithoutHandlers, AbortOnProblemDecides) {
  const AbortCase &c = GetParam();
  auto source = Source();
  auto destination = Destination();
  auto mover = Mover(source.get(), destination.get());
  mover->SetAbortOnProblem(c.abortOnProblem);
  const std::string message = MessageOf([&] { mover->Execute(); });
  EXPECT_TRUE(StartsWith(message, c.raised)) << message;
  EXPECT_EQ(message.empty(), std::string(c.raised).empty());
  EXPECT_EQ(Rows(), c.rows);
  EXPECT_FALSE(source->Active());
  EXPECT_FALSE(destination->Active());
  EXPECT_FALSE(destination->Database()->InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Flags, BatchMoveWithoutHandlers,
                         testing::Values(AbortCase{"Abort", true, "Sqlite: CHECK constraint failed",
                                                   "1:a,2:b"},
                                         AbortCase{"GoOn", false, "", "1:a,2:b,4:d,5:e,6:f"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FindKeyCase {
  const char *name;
  TKZQBatchMode mode;
  const char *rows, *extras;
  std::vector<std::string> events;
  int moved, problems, changed;
};

class BatchMoveFindKey : public BatchMoveTest, public testing::WithParamInterface<FindKeyCase> {};

// D starts with 2, 3 and 5; the update of the found record 3 fails and is reported, also in
// batAppendUpdate, where nothing is appended after it. Updates keep the destination columns the
// source does not have; appends leave them Null.
TEST_P(BatchMoveFindKey, DataSetWay) {
  const FindKeyCase &c = GetParam();
  SqliteExec("dst.db",
             "insert into D values (2, 'x', 0, 'keep2'), (3, 'y', 0, 'keep3'), (5, 'z', 0, 'keep5')");
  auto source = Source();
  auto destination = Destination();
  auto mover = Mover(source.get(), destination.get());
  mover->SetMode(c.mode);
  mover->OnFindKey = [&](TKZQBatchMove *, bool &found) {
    found = destination->Locate("ID", source->FieldByName("ID")->Value(), {});
  };
  Record(*mover);
  mover->Execute();
  EXPECT_EQ(Rows(), c.rows);
  EXPECT_EQ(Extras(), c.extras);
  ASSERT_EQ(Events.size(), c.events.size());
  for (size_t i = 0; i < Events.size(); ++i) EXPECT_TRUE(StartsWith(Events[i], c.events[i])) << Events[i];
  ExpectCounts(*mover, c.moved, c.problems, c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchMoveFindKey,
    testing::Values(FindKeyCase{"Update",
                                batUpdate,
                                "2:b,3:y,5:e",
                                "2:keep2,3:keep3,5:keep5",
                                {"update: Update failed:\r\nSqlite: CHECK constraint failed"},
                                2,
                                1,
                                2},
                    FindKeyCase{"AppendUpdate",
                                batAppendUpdate,
                                "1:a,2:b,3:y,4:d,5:e,6:f",
                                "1:~,2:keep2,3:keep3,4:~,5:keep5,6:~",
                                {"update: Update failed:\r\nSqlite: CHECK constraint failed"},
                                5,
                                1,
                                2},
                    FindKeyCase{"Delete", batDelete, "", "", {}, 3, 0, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// With UniqueKeyFind the update modes hold their batches in one transaction too: another
// connection sees the appends and the updates of a batch only once its commit count is reached.
// Without it each record commits as the destination writes it.
TEST_F(BatchMoveTest, AUniqueKeyFindHoldsTheUpdateModesInBatches) {
  struct Case {
    bool unique;
    std::vector<std::string> seen;  // committed rows and the committed NAME of ID 2, at each post
  };
  for (const Case &c : {Case{false, {"4 x", "4 b", "4 b", "5 b", "5 b", "6 b"}},
                        Case{true, {"3 x", "3 x", "4 b", "4 b", "5 b", "5 b"}}}) {
    SqliteExec("dst.db", "delete from D");
    SqliteExec("dst.db", "insert into D values (2, 'x', 0, 'keep2'), (3, 'y', 0, 'keep3'), (5, 'z', 0, 'keep5')");
    SqliteExec("src.db", "update S set QTY = 31 where ID = 3");
    auto source = Source();
    auto destination = Destination();
    std::vector<std::string> seen;
    destination->AfterPost = [&](TDataSet *) {
      seen.push_back(std::to_string(CommittedRows()) + " " +
                     VarToStr(SqliteValue("dst.db", "select NAME from D where ID = 2")));
    };
    auto mover = Mover(source.get(), destination.get(), 2);
    mover->SetMode(batAppendUpdate);
    mover->SetUniqueKeyFind(c.unique);
    mover->OnFindKey = [&](TKZQBatchMove *, bool &found) {
      found = destination->Locate("ID", source->FieldByName("ID")->Value(), {});
    };
    mover->Execute();
    EXPECT_EQ(seen, c.seen) << c.unique;
    EXPECT_EQ(Rows(), "1:a,2:b,3:c,4:d,5:e,6:f");
    ExpectCounts(*mover, 6, 0, 3);
    EXPECT_FALSE(destination->Database()->InTransaction());
  }
}

// An edit is not held in a batch: the destination can then undo an update that touched two
// rows, which is reported like any failed update.
TEST_F(BatchMoveTest, AnUpdateThatTouchesTwoRowsIsUndone) {
  SqliteExec("dst.db", "create table N (ID int, NAME varchar(20))");
  SqliteExec("dst.db", "insert into N values (1, 'x'), (1, 'x'), (2, 'y')");
  auto source = Source();
  auto destination = Destination(false, "N");
  destination->SetUpdateMode(upWhereAll);
  auto mover = Mover(source.get(), destination.get(), 10);
  mover->SetMode(batUpdate);
  mover->OnFindKey = [&](TKZQBatchMove *, bool &found) {
    found = destination->Locate("ID", source->FieldByName("ID")->Value(), {});
  };
  Record(*mover);
  mover->Execute();
  EXPECT_EQ(Rows("N"), "1:x,1:x,2:b");
  EXPECT_EQ(Events,
            (std::vector<std::string>{
                "update: Update failed:\r\nUpdate failed. Record changed or deleted by another user."}));
  ExpectCounts(*mover, 1, 1, 1);
}

// Without OnFindKey nothing is found: nothing is written or reported, and each record still
// counts towards RecordCount.
TEST_F(BatchMoveTest, UpdateAndDeleteWithoutFindKeyWriteNothing) {
  SqliteExec("dst.db", "insert into D values (2, 'x', 0, null)");
  for (TKZQBatchMode mode : {batUpdate, batDelete}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto source = Source();
    source->Open();
    auto destination = Destination();
    auto mover = Mover(source.get(), destination.get());
    mover->SetMode(mode);
    mover->SetRecordCount(4);
    Record(*mover);
    mover->Execute();
    EXPECT_EQ(Rows(), "2:x");
    EXPECT_TRUE(Events.empty());
    ExpectCounts(*mover, 0, 0, 0);
    EXPECT_EQ(source->FieldByName("ID")->AsInteger(), 5);
  }
}

TEST_F(BatchMoveTest, RecordCountStartsAtTheCurrentRecordOfAnOpenSource) {
  auto source = Source();
  source->Open();
  source->MoveBy(3);
  auto destination = Destination();
  auto mover = Mover(source.get(), destination.get());
  mover->SetRecordCount(2);
  mover->Execute();
  EXPECT_EQ(Rows(), "4:d,5:e");
  EXPECT_TRUE(source->Active());
  EXPECT_EQ(source->FieldByName("ID")->AsInteger(), 6);
  ExpectCounts(*mover, 2, 0, 0);
}

// A line "destination=source" picks the source field; a line with nothing after "=", or no
// line, takes the field of the destination's name.
TEST_F(BatchMoveTest, MappingsNameTheSourceField) {
  auto source =
      Source("select ID as KEY, NAME as TITLE, QTY, 'x' as EXTRA2 from S where ID <> 3 order by ID");
  auto destination = Destination();
  auto mover = Mover(source.get(), destination.get());
  auto mappings = std::make_unique<TStringList>();
  mappings->SetText("ID=KEY\nname=TITLE\nQTY=\nunknown=EXTRA2\n");
  mover->SetMappings(mappings.get());
  EXPECT_EQ(mover->Mappings()->Count(), 4);
  mover->Execute();
  EXPECT_EQ(Rows(), "1:a,2:b,4:d,5:e,6:f");
  EXPECT_EQ(VarToStr(SqliteValue("dst.db", "select sum(QTY) from D")), "180");
  EXPECT_EQ(Extras(), "1:~,2:~,4:~,5:~,6:~");
}

// The data-set way writes each destination field's name as a statement names it and its value
// unchanged; the list is emptied when the next record starts and kept after the move.
TEST_F(BatchMoveTest, ValueLinesOfTheDataSetWay) {
  SqliteExec("src.db",
             "create table V (ID int not null primary key, \"ORDER\" varchar(20), NOTE varchar(20))");
  SqliteExec("src.db", "insert into V values (1, 'a b.c', null), (2, 'admin', 'x')");
  SqliteExec("dst.db",
             "create table W (ID int not null primary key, \"ORDER\" varchar(20), NOTE varchar(20))");
  SqliteExec("dst.db",
             "create trigger NoDeletes before delete on W begin select raise(abort, 'no deletes'); end");
  auto source = Source("select * from V order by ID");
  auto destination = Destination(false, "W");
  std::vector<std::vector<std::string>> posted;
  auto mover = Mover(source.get(), destination.get());
  destination->AfterPost = [&](TDataSet *) { posted.push_back(Lines(*mover->RecordValueList())); };
  mover->Execute();
  const std::vector<std::vector<std::string>> expected{{"ID: 1", "\"ORDER\": a b.c", "NOTE: "},
                                                       {"ID: 2", "\"ORDER\": admin", "NOTE: x"}};
  EXPECT_EQ(posted, expected);
  EXPECT_EQ(Lines(*mover->RecordValueList()), expected[1]);

  std::vector<std::string> atDeleteError;
  mover->SetMode(batDelete);
  mover->OnFindKey = [&](TKZQBatchMove *, bool &found) {
    found = destination->Locate("ID", source->FieldByName("ID")->Value(), {});
  };
  mover->OnDeleteError = [&](TKZQBatchMove *sender, const std::string &message) {
    EXPECT_EQ(message, "Delete failed:\r\nSqlite: no deletes");
    atDeleteError.push_back(std::to_string(sender->RecordValueList()->Count()));
  };
  mover->Execute();
  EXPECT_EQ(atDeleteError, (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(VarToStr(SqliteValue("dst.db",
                                 "select group_concat(\"ORDER\", ',') from (select * from W order by ID)")),
            "a b.c,admin");
  ExpectCounts(*mover, 0, 2, 0);
}

// ---- The update-object way

class BatchMoveUpdateObjectTest : public BatchMoveTest {
 protected:
  void SetUp() override {
    BatchMoveTest::SetUp();
    Target = Destination();
    UpdateSql = Make<TKZQUpdateSQL>();
    UpdateSql->InsertSQL()->SetText("insert into D (ID, NAME, QTY) values (:ID, :NAME, :QTY)");
    UpdateSql->ModifySQL()->SetText("update D set NAME = :NAME, EXTRA = 'upd' where ID = :OLD_ID");
    UpdateSql->DeleteSQL()->SetText("delete from D where ID = :old_ID");
    Target->SetUpdateObject(UpdateSql.get());
    Target->Database()->Open();
  }
  TComponentPtr<TKZQQuery> Target;
  TComponentPtr<TKZQUpdateSQL> UpdateSql;
};

struct UpdateObjectAppendCase {
  const char *name;
  const char *insertSql;  // "" keeps the fixture's
  bool appendHandler;
  int commitCount;
  const char *rows;
  const char *report;
  int moved, problems;
};

class BatchMoveUpdateObjectAppend : public BatchMoveUpdateObjectTest,
                                    public testing::WithParamInterface<UpdateObjectAppendCase> {};

// A refused insert goes to OnAppendError and stays in its batch; raised without a handler, it
// rolls back its whole batch and reaches OnUnespectedError. The source is a query that does not
// cache its updates, whose current values are taken.
TEST_P(BatchMoveUpdateObjectAppend, FailingRecord) {
  const UpdateObjectAppendCase &c = GetParam();
  if (*c.insertSql) UpdateSql->InsertSQL()->SetText(c.insertSql);
  auto source = Source();
  auto mover = Mover(source.get(), Target.get(), c.commitCount);
  Record(*mover, !c.appendHandler);
  mover->Execute();
  EXPECT_EQ(Rows(), c.rows);
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_TRUE(StartsWith(Events[0], c.report)) << Events[0];
  EXPECT_EQ(Lines(*mover->RecordValueList()), (std::vector<std::string>{"ID: 6", "NAME: f", "QTY: 60"}));
  ExpectCounts(*mover, c.moved, c.problems, 0);
  EXPECT_FALSE(Target->Active());
  EXPECT_FALSE(Target->Database()->InTransaction());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchMoveUpdateObjectAppend,
    testing::Values(
        UpdateObjectAppendCase{"Handled", "", true, 0, "1:a,2:b,4:d,5:e,6:f",
                               "append: Append Error: Sqlite: CHECK constraint failed", 5, 1},
        UpdateObjectAppendCase{
            "NoRowAffected", "insert or ignore into D (ID, NAME, QTY) values (:ID, :NAME, :QTY)", true, 0,
            "1:a,2:b,4:d,5:e,6:f",
            "append: Append failed:\r\ninsert or ignore into D (ID, NAME, QTY) values (:ID, :NAME, "
            ":QTY)\n",
            5, 1},
        UpdateObjectAppendCase{"RaisedRollsBackTheBatch", "", false, 0, "4:d,5:e,6:f",
                               "unexpected: Append Error: Sqlite: CHECK constraint failed", 3, 3},
        UpdateObjectAppendCase{"RaisedFirstInItsBatch", "", false, 2, "1:a,2:b,4:d,5:e,6:f",
                               "unexpected: Append Error: Sqlite: CHECK constraint failed", 5, 1}),
    [](const auto &info) { return std::string(info.param.name); });

struct UpdateObjectModeCase {
  const char *name;
  TKZQBatchMode mode;
  const char *rows;
  const char *report;  // each of the failing records 1, 4 and 6, "" for none
  int moved, problems, changed;
};

class BatchMoveUpdateObjectModes : public BatchMoveUpdateObjectTest,
                                   public testing::WithParamInterface<UpdateObjectModeCase> {};

// D holds 2, 3 and 5: the modify and delete queries touch no row for the others.
TEST_P(BatchMoveUpdateObjectModes, OldValuesAndRowCounts) {
  const UpdateObjectModeCase &c = GetParam();
  SqliteExec("dst.db", "insert into D values (2, 'x', 0, null), (3, 'y', 0, null), (5, 'z', 0, null)");
  SqliteExec("src.db", "update S set QTY = 31 where ID = 3");
  auto source = Source();
  auto mover = Mover(source.get(), Target.get());
  mover->SetMode(c.mode);
  std::vector<std::vector<std::string>> lines;
  Record(*mover);
  for (TBatchErrorEvent *event : {&mover->OnUpdateError, &mover->OnDeleteError}) {
    *event = [&, report = *event](TKZQBatchMove *sender, const std::string &message) {
      report(sender, message);
      lines.push_back(Lines(*sender->RecordValueList()));
    };
  }
  mover->Execute();
  EXPECT_EQ(Rows(), c.rows);
  if (*c.report) {
    ASSERT_EQ(Events.size(), 3u);
    for (const std::string &event : Events) EXPECT_EQ(event, c.report);
    const std::vector<std::string> first = c.mode == batDelete
                                               ? std::vector<std::string>{"old_ID: 1"}
                                               : std::vector<std::string>{"NAME: a", "OLD_ID: 1"};
    EXPECT_EQ(lines.front(), first);
  } else {
    EXPECT_TRUE(Events.empty());
  }
  ExpectCounts(*mover, c.moved, c.problems, c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BatchMoveUpdateObjectModes,
    testing::Values(
        UpdateObjectModeCase{
            "Update", batUpdate, "2:b,3:c,5:e",
            "update: Update failed:\r\nupdate D set NAME = :NAME, EXTRA = 'upd' where ID = :OLD_ID\n", 3, 3,
            3},
        UpdateObjectModeCase{"AppendUpdate", batAppendUpdate, "1:a,2:b,3:c,4:d,5:e,6:f", "", 6, 0, 3},
        UpdateObjectModeCase{"Delete", batDelete, "",
                             "delete: Delete failed:\r\ndelete from D where ID = :old_ID\n", 3, 3, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BatchMoveUpdateObjectTest, AFailingCommitLosesOnlyItsBatch) {
  SqliteExec("dst.db", "create table P (ID int primary key)");
  SqliteExec("dst.db",
             "create table F (ID int not null primary key, NAME varchar(20), PID int references P (ID) "
             "deferrable initially deferred)");
  UpdateSql->InsertSQL()->SetText("insert into F (ID, NAME, PID) values (:ID, :NAME, :PID)");
  auto pragma = Make<TKZQQuery>();
  pragma->SetDatabaseName("Dst");
  pragma->SQL()->SetText("pragma foreign_keys = on");
  pragma->ExecSQL();
  auto source = Source("select ID, NAME, case when ID = 3 then 99 end as PID from S order by ID");
  auto mover = Mover(source.get(), Target.get(), 2);
  Record(*mover);
  mover->Execute();
  EXPECT_EQ(Rows("F"), "1:a,2:b,5:e,6:f");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_TRUE(StartsWith(Events[0], "unexpected: Batch of 2 records not written:\r\n")) << Events[0];
  ExpectCounts(*mover, 4, 2, 0);
  EXPECT_FALSE(Target->Database()->InTransaction());
}

// ---- Lifetime

TEST_F(BatchMoveTest, BothEndsAreWatched) {
  auto mover = Make<TKZQBatchMove>();
  {
    auto source = Source();
    auto destination = Destination();
    mover->SetSource(source.get());
    mover->SetDestination(destination.get());
    mover->SetSource(destination.get());  // replacing the source keeps the destination watched
    mover->SetSource(source.get());
  }
  EXPECT_EQ(mover->Source(), nullptr);
  EXPECT_EQ(mover->Destination(), nullptr);

  auto source = Source();
  auto destination = Destination();
  auto second = Make<TKZQBatchMove>();
  second->SetSource(source.get());
  second->SetDestination(destination.get());
  second.reset();  // the data sets forget the freed mover
  mover->SetSource(source.get());
  mover->SetDestination(destination.get());
  mover->SetAbortOnProblem(false);
  mover->Execute();
  EXPECT_EQ(Rows(), "1:a,2:b,4:d,5:e,6:f");
}

// An error handler that frees the destination ends the move instead of writing through a freed
// data set; the source is closed again.
TEST_F(BatchMoveTest, AHandlerThatFreesAnEndStopsTheMove) {
  auto source = Source();
  TKZQQuery *destination = Destination().release();
  auto mover = Mover(source.get(), destination);
  mover->OnUnespectedError = [&](TKZQBatchMove *, const std::string &) { FreeComponent(destination); };
  EXPECT_EQ(MessageOf([&] { mover->Execute(); }), "Invalid batch move parameters");
  EXPECT_EQ(mover->Destination(), nullptr);
  EXPECT_FALSE(source->Active());
  EXPECT_EQ(Rows(), "1:a,2:b");
}

TEST(BatchMoveDefaults, ANewMover) {
  auto mover = Make<TBatchMove>();
  TKZQBatchMove *base = mover.get();
  EXPECT_TRUE(base->AbortOnProblem());
  EXPECT_EQ(base->Mode(), batAppend);
  EXPECT_EQ(base->CommitCount(), 0);
  EXPECT_EQ(base->RecordCount(), 0);
  EXPECT_EQ(base->Mappings()->Count(), 0);
  EXPECT_EQ(base->RecordValueList()->Count(), 0);
}

}  // namespace
