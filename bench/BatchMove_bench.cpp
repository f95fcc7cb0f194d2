// Copy speed of the batch mover as the data pump drives it, against a hand-written sqlite3 loop
// on the same data: rows per second, the ratio to the hand loop and the peak resident memory of
// each, with a check of every copy so that a fast wrong run fails. With a MariaDB or Firebird
// server in the environment the same table is also copied into a table on that server.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <fstream>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PLEXARO_BENCH_CALLGRIND 1
#endif

#include "bench/BenchData.h"
#include "bench/QtCopy.h"
#include "bench/ServerLoops.h"
#include "platform/dbx/DriverApi.h"
#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables.h"

#ifdef PLEXARO_BENCH_GRID
#include <QApplication>

#include "platform/db/DataSource.h"
#include "platform/gui/DataControls.h"
#endif

using namespace Plexaro;
using namespace BenchData;

namespace {

// What a copy must reproduce: the row count and sums over every column.
struct Checksum {
  // The integer sums are read back from floating totals and cast to whole numbers. The defaulted
  // == compares every field exactly, including SumPrice and both stamp texts, so a lost, doubled
  // or altered row makes two checksums differ.
  int64_t Rows = 0, NullNotes = 0, SumId = 0, SumQty = 0, SumNameLength = 0, SumNoteLength = 0;
  double SumPrice = 0;
  std::string MinStamp, MaxStamp;
  bool operator==(const Checksum &) const = default;
};

// Takes the same checksum from a server table through the driver layer by running the server's
// SumsSql, which lists its nine columns in Checksum's order.
Checksum ServerSums(const Server &server) {
  auto db = ConnectServer(server);
  auto query = db->Prepare(server.SumsSql);
  query->Execute();
  if (!query->Next()) throw std::runtime_error("no sums from " + server.Name);
  const auto number = [&](int column) {
    const Variant value = query->Value(column);
    // On an empty table a server's sum() is NULL where SQLite's total() is 0.0. Mapping NULL to 0
    // (and to "" for the stamps) lets an empty copy match an empty source.
    return value.IsNull() ? int64_t{0} : static_cast<int64_t>(value.AsDouble());
  };
  const auto text = [&](int column) {
    const Variant value = query->Value(column);
    return value.IsNull() ? std::string() : value.AsString();
  };
  Checksum sums;
  sums.Rows = number(0);
  sums.NullNotes = number(1);
  sums.SumId = number(2);
  sums.SumQty = number(3);
  // Price stays a double, unlike the other sums, because the source prices are quarters and would
  // lose their fractions in an integer.
  sums.SumPrice = query->Value(4).IsNull() ? 0.0 : query->Value(4).AsDouble();
  sums.SumNameLength = number(5);
  sums.SumNoteLength = number(6);
  sums.MinStamp = text(7);
  sums.MaxStamp = text(8);
  query->Close();
  db->Close();
  return sums;
}

// Maps the server's alias parameters onto the settings that the hand-written client loops in
// ServerLoops take. The driver name "MySQL" picks that loop, and any other name picks the Firebird
// loop.
void ServerHandLoop(const std::string &source, const Server &server, int arrayRows) {
  if (server.Driver == "MySQL") {
    BenchServers::MySqlSettings settings;
    settings.Socket = server.Params.Value("Socket");
    settings.Host = server.Params.Value("HostName");
    // A missing Port parameter gives atoi an empty string, so the port becomes 0.
    settings.Port = static_cast<unsigned>(std::atoi(server.Params.Value("Port").c_str()));
    settings.Database = server.Params.Value("Database");
    settings.User = server.Params.Value("User_Name");
    settings.Password = server.Params.Value("Password");
    BenchServers::MySqlHandLoop(source, settings, arrayRows);
  } else {
    BenchServers::FirebirdSettings settings;
    settings.Database = server.Params.Value("Database");
    settings.User = server.Params.Value("User_Name");
    settings.Password = server.Params.Value("Password");
    // The Firebird loop takes no array size, so arrayRows only matters for the MySQL branch.
    BenchServers::FirebirdHandLoop(source, settings);
  }
}

// db can be null when sqlite3_open could not even allocate a handle, so the message then falls
// back to a fixed text.
[[noreturn]] void Fail(sqlite3 *db, const std::string &what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Runs SQL that returns no rows. On failure it copies SQLite's message before freeing it, then
// throws with the SQL text in front.
void Exec(sqlite3 *db, const char *sql) {
  char *message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "";
    sqlite3_free(message);
    throw std::runtime_error(std::string(sql) + ": " + text);
  }
}

// Opens or creates the file; any result other than SQLITE_OK throws through Fail with SQLite's
// message.
sqlite3 *OpenDb(const std::string &file) {
  sqlite3 *db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Fail(db, "open " + file);
  return db;
}

// Owns one connection for a scope and closes it on destruction. Copying is deleted so the handle
// is never closed twice.
struct Db {
  explicit Db(const std::string &file) : Handle(OpenDb(file)) {}
  ~Db() { sqlite3_close(Handle); }
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;
  sqlite3 *Handle;
};

// Owns one prepared statement and finalizes it on destruction. A prepare error throws with the SQL
// as the message.
struct Stmt {
  Stmt(sqlite3 *db, const char *sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &Handle, nullptr) != SQLITE_OK) Fail(db, sql);
  }
  ~Stmt() { sqlite3_finalize(Handle); }
  Stmt(const Stmt &) = delete;
  Stmt &operator=(const Stmt &) = delete;
  sqlite3_stmt *Handle = nullptr;
};

// Deletes any earlier file first, so each copy starts from an empty table T built with the shared
// TableSql.
void CreateTable(const std::string &file) {
  std::filesystem::remove(file);
  Db db(file);
  Exec(db.Handle, TableSql);
}

// The reference checksum over a SQLite file. It is run on the source once and on each SQLite
// target after its copy.
Checksum Sums(const std::string &file) {
  Db db(file);
  Stmt query(db.Handle,
             "select count(*), count(*) - count(NOTE), total(ID), total(QTY), total(PRICE), "
             "total(length(NAME)), total(length(NOTE)), min(STAMP), max(STAMP) from T");
  // An aggregate query without GROUP BY always yields one row, even on an empty table, so anything
  // other than SQLITE_ROW is an error.
  if (sqlite3_step(query.Handle) != SQLITE_ROW) Fail(db.Handle, "sums");
  auto text = [&](int column) {
    const unsigned char *value = sqlite3_column_text(query.Handle, column);
    return std::string(value ? reinterpret_cast<const char *>(value) : "");
  };
  Checksum sums;
  sums.Rows = sqlite3_column_int64(query.Handle, 0);
  sums.NullNotes = sqlite3_column_int64(query.Handle, 1);
  // total() returns a float even for integer columns and 0.0 on no rows, hence the double read and
  // the cast.
  sums.SumId = static_cast<int64_t>(sqlite3_column_double(query.Handle, 2));
  sums.SumQty = static_cast<int64_t>(sqlite3_column_double(query.Handle, 3));
  sums.SumPrice = sqlite3_column_double(query.Handle, 4);
  sums.SumNameLength = static_cast<int64_t>(sqlite3_column_double(query.Handle, 5));
  sums.SumNoteLength = static_cast<int64_t>(sqlite3_column_double(query.Handle, 6));
  sums.MinStamp = text(7);
  sums.MaxStamp = text(8);
  return sums;
}

// Every stored value of the source row goes to the insert as it is; with commitEvery the
// transaction is committed every that many rows.
void HandLoop(const std::string &source, const std::string &target, int commitEvery = 0) {
  // Both files are open at once. The select streams the source row by row while the insert writes
  // into the target's open transaction.
  Db from(source), to(target);
  Stmt select(from.Handle, "select * from T");
  Exec(to.Handle, "begin");
  // The insert is prepared once and reused for every row; only its bindings change.
  Stmt insert(to.Handle, "insert into T values (?1, ?2, ?3, ?4, ?5, ?6)");
  int rc;
  int inBatch = 0;
  while ((rc = sqlite3_step(select.Handle)) == SQLITE_ROW) {
    for (int column = 0; column < 6; ++column)
      sqlite3_bind_value(insert.Handle, column + 1, sqlite3_column_value(select.Handle, column));
    // Binding the sqlite3_value passes each value with its stored type, so no text or number
    // conversion happens between the two files.
    if (sqlite3_step(insert.Handle) != SQLITE_DONE) Fail(to.Handle, "insert");
    // Reset rearms the statement for the next row. The old bindings remain but are overwritten,
    // since all six columns are rebound.
    sqlite3_reset(insert.Handle);
    // With commitEvery 1000 and 2500 rows, commits fall after rows 1000 and 2000, and the final
    // commit takes the last 500. With 0 the increment never runs.
    if (commitEvery > 0 && ++inBatch == commitEvery) {
      Exec(to.Handle, "commit");
      Exec(to.Handle, "begin");
      inBatch = 0;
    }
  }
  // The loop also ends on an error code, which must not pass as a finished select.
  if (rc != SQLITE_DONE) Fail(from.Handle, "select");
  Exec(to.Handle, "commit");
}

// SQLite copying inside itself: the ceiling for any copy between two SQLite files.
void AttachCopy(const std::string &source, const std::string &target) {
  Db to(target);
  // SQLite refuses ATTACH inside a transaction, so the source is attached before begin.
  Stmt attach(to.Handle, "attach database ?1 as src");
  // SQLITE_TRANSIENT makes SQLite copy the path, so the binding does not depend on the string's
  // lifetime.
  sqlite3_bind_text(attach.Handle, 1, source.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(attach.Handle) != SQLITE_DONE) Fail(to.Handle, "attach");
  Exec(to.Handle, "begin");
  Exec(to.Handle, "insert into main.T select * from src.T");
  Exec(to.Handle, "commit");
}

// The driver's own walk: every column of every row read as its stored type; the rows read.
int64_t SqliteWalk(const std::string &source) {
  Db from(source);
  Stmt select(from.Handle, "select * from T");
  int64_t walked = 0, sum = 0;
  int rc;
  while ((rc = sqlite3_step(select.Handle)) == SQLITE_ROW) {
    for (int column = 0; column < 6; ++column) {
      // Each value is read with the accessor of its own storage class, so the walk does the least
      // work the driver allows.
      switch (sqlite3_column_type(select.Handle, column)) {
        case SQLITE_INTEGER: sum += sqlite3_column_int64(select.Handle, column); break;
        case SQLITE_FLOAT: sum += static_cast<int64_t>(sqlite3_column_double(select.Handle, column)); break;
        case SQLITE_TEXT:
          sum += std::strlen(reinterpret_cast<const char *>(sqlite3_column_text(select.Handle, column)));
          break;
        // NULLs and any blobs add nothing to the sum but are still visited.
        default: break;
      }
    }
    ++walked;
  }
  if (rc != SQLITE_DONE) Fail(from.Handle, "select");
  if (sum == 42) std::fputc(' ', stderr);  // keeps the reads
  return walked;
}

// A suite query or table over the source opened and walked forward once with every field
// read as text, as a grid would read it all; the rows it walked.
int64_t SuiteWalk(const std::string &aliasFile, bool table) {
  // Points the suite at the benchmark's alias file, so that "Source" names the SQLite source
  // database.
  SetCustomConfigFileName(aliasFile);
  int64_t walked = 0, length = 0;
  {
    // The inner block destroys the dataset before FinalizeKZQSession runs after it.
    TComponentPtr<TKZQDBDataSet> dataSet;
    if (table) {
      auto t = Make<TKZQTable>();
      t->SetDatabaseName("Source");
      t->SetTableName("T");
      dataSet = std::move(t);
    } else {
      auto q = Make<TKZQQuery>();
      q->SetDatabaseName("Source");
      q->SQL()->SetText("select * from T");
      dataSet = std::move(q);
    }
    dataSet->Open();
    std::vector<TField *> fields;
    // The field list is taken once after Open, so each row only walks the cached pointers.
    for (TField *f : dataSet->Fields()) fields.push_back(f);
    for (; !dataSet->Eof(); dataSet->Next()) {
      // AsString is called on every field of every row, and the summed lengths feed the guard
      // below so the reads stay.
      for (TField *f : fields) length += static_cast<int64_t>(f->AsString().size());
      ++walked;
    }
  }
  FinalizeKZQSession();
  if (length == 42) std::fputc(' ', stderr);
  return walked;
}

// A suite query over the source opened and taken to its last record, every packet fetched;
// the records it holds.
int64_t SuiteLast(const std::string &aliasFile) {
  // Counts what Last leaves loaded: RecordCount after Last reports the records the query holds
  // once every packet is fetched.
  SetCustomConfigFileName(aliasFile);
  int64_t held = 0;
  {
    auto q = Make<TKZQQuery>();
    q->SetDatabaseName("Source");
    q->SQL()->SetText("select * from T");
    q->Open();
    q->Last();
    held = q->RecordCount();
  }
  FinalizeKZQSession();
  return held;
}

#ifdef PLEXARO_BENCH_GRID
// The grid's Ctrl+End, as the administrator's rows grid meets it: a TKZQQuery shown in a
// TDBGrid on Qt's offscreen platform, its first screen read, then taken to the last record;
// the rows the grid holds.
int64_t GridToEnd(const std::string &aliasFile) {
  SetCustomConfigFileName(aliasFile);
  // setenv must come before the QApplication is built, because Qt picks its platform plugin when
  // the application starts.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "BatchMove_bench";
  char *argv[] = {name, nullptr};
  int64_t rows = 0;
  {
    QApplication app(argc, argv);
    auto q = Make<TKZQQuery>();
    q->SetDatabaseName("Source");
    q->SQL()->SetText("select * from T");
    q->Open();
    auto source = Make<TDataSource>();
    source->SetDataSet(q.get());
    {
      TDBGrid grid;
      grid.resize(800, 600);
      grid.SetDataSource(source.get());
      grid.show();
      QApplication::processEvents();
      // Setting the current cell first gives the grid a position to move from, as a user's click
      // would.
      grid.setCurrentIndex(grid.model()->index(0, 0));
      grid.GoToLastRecord();
      // The second processEvents lets the grid handle what GoToLastRecord queued before the
      // fetched rows are counted.
      QApplication::processEvents();
      rows = grid.GridModel()->FetchedRows();
      // If the current row is not the last fetched row, -2 is returned. That value is negative, so
      // RunChild checks the empty SQLite target instead, its 0 rows differ from the expected count
      // and the line reads WRONG.
      if (grid.currentIndex().row() != rows - 1) rows = -2;
    }
  }
  FinalizeKZQSession();
  return rows;
}
#endif

// The data pump's set-up: a query on the source alias, a table on the target alias that fetches
// only its structure and writes by key, append, every error event handled.
int BatchMoveCopy(const std::string &aliasFile, int commitCount, const Server *server, bool &copyPath) {
  // The target is the "Target" SQLite alias, or the server's alias when one is given.
  SetCustomConfigFileName(aliasFile);
  int problems = 0;
  {
    std::string target = "Target";
    TComponentPtr<TKZQDatabase> database;
    // The alias file never holds the server password, so an explicit database component supplies
    // it through Params, with the login prompt off so nothing waits for input.
    if (server) {
      target = server->Alias;
      database = Make<TKZQDatabase>();
      database->SetAliasName(server->Alias);
      database->SetDatabaseName(server->Alias);
      database->SetLoginPrompt(false);
      const std::string password = server->Params.Value("Password");
      if (!password.empty()) database->Params()->SetValues("Password", password);
    }
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Source");
    query->SQL()->SetText("select * from T");
    auto table = Make<TKZQTable>();
    table->SetDatabaseName(target);
    table->SetUpdateMode(upWhereKeyOnly);
    table->SetTableName("T");
    table->SetPacketRecords(0);
    table->Open();
    auto mover = Make<TKZQBatchMove>();
    // Every reported problem is counted, but only the first three are printed, which keeps a
    // wholesale failure from flooding stderr.
    auto count = [&](TKZQBatchMove *, const std::string &message) {
      if (++problems <= 3) std::fprintf(stderr, "  problem: %s\n", message.c_str());
    };
    // The same handler is set for all four error events, so any problem the mover raises reaches
    // the count.
    mover->OnAppendError = mover->OnUpdateError = mover->OnDeleteError = mover->OnUnespectedError = count;
    mover->SetSource(query.get());
    mover->SetDestination(table.get());
    mover->SetCommitCount(commitCount);
    mover->SetMode(batAppend);
    mover->Execute();
    // Records whether the mover took its copy path or its record loop, for the "way" column.
    copyPath = mover->UsedCopyPath();
    // This cross-checks the mover's own tally against the events the handler saw; a mismatch is
    // printed but not counted as a failure.
    if (mover->ProblemCount() != problems)
      std::fprintf(stderr, "  ProblemCount %d, reported %d\n", mover->ProblemCount(), problems);
  }
  FinalizeKZQSession();
  return problems;
}

// The copy and read methods measured; RunChild maps each one to its function.
enum class Way { HandLoop, Attach, Qt, Mover, SqliteWalk, QtWalk, QueryWalk, TableWalk, QueryLast, GridEnd };

struct CopyKind {
  std::string Name;
  Way How = Way::HandLoop;
  int CommitCount = 0;             // of the mover, or of the hand loop (0: one transaction)
  const Server *Target = nullptr;  // nullptr: the SQLite target file
  bool Reference = false;          // the ratios below it are to this one
  int ArrayRows = 0;               // a server hand loop binding arrays of that many rows
};

// Holds only plain fields, so the child can send the whole struct to the parent as raw bytes
// through the pipe. PeakKiB is filled in by the parent.
struct Outcome {
  double Seconds = 0;
  int Problems = 0;
  bool Correct = false;
  bool CopyPath = false;
  long PeakKiB = 0;
};

// Runs one copy in a child process, so that each peak resident size is its own.
Outcome RunChild(const CopyKind &kind, const std::string &dir, const Checksum &expected) {
  // A SQLite target file is emptied in the parent before the fork, so the child always copies into
  // a fresh table T.
  const std::string source = dir + "/source.db", target = dir + "/target.db";
  if (!kind.Target) CreateTable(target);
  int channel[2];
  // channel[1] is the child's end for its Outcome and channel[0] is the parent's.
  if (pipe(channel) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(channel[0]);
    Outcome outcome;
    try {
      // A server's engine is only ever started in the child: an embedded one does not survive a fork.
      if (kind.Target) CreateServerTable(*kind.Target);
      const auto start = std::chrono::steady_clock::now();
      // Walks return their row count. -1 marks a real copy, whose target is checked with full sums
      // instead.
      int64_t walked = -1;
      switch (kind.How) {
        case Way::Mover:
          outcome.Problems = BatchMoveCopy(dir + "/aliases.ini", kind.CommitCount, kind.Target, outcome.CopyPath);
          break;
        case Way::HandLoop:
          if (kind.Target)
            ServerHandLoop(source, *kind.Target, kind.ArrayRows);
          else
            HandLoop(source, target, kind.CommitCount);
          break;
        case Way::Attach:
          AttachCopy(source, target);
          break;
        case Way::Qt:
          BenchQt::QtSqlCopy(source, target);
          break;
        case Way::SqliteWalk:
          walked = SqliteWalk(source);
          break;
        case Way::QtWalk:
          walked = BenchQt::QtSqlWalk(source);
          break;
        case Way::QueryWalk:
        case Way::TableWalk:
          walked = SuiteWalk(dir + "/aliases.ini", kind.How == Way::TableWalk);
          break;
        case Way::QueryLast:
          walked = SuiteLast(dir + "/aliases.ini");
          break;
        case Way::GridEnd:
#ifdef PLEXARO_BENCH_GRID
          walked = GridToEnd(dir + "/aliases.ini");
#endif
          break;
      }
      outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A walk writes nothing, so it is checked only on its row count: the other fields are taken
      // from expected and match by construction.
      Checksum copied = expected;
      if (walked >= 0)
        copied.Rows = walked;
      else
        copied = kind.Target ? ServerSums(*kind.Target) : Sums(target);
      outcome.Correct = copied == expected;
      // Only the row count, the NULL notes and the key sum are printed; a difference in another
      // field shows only as WRONG.
      if (!outcome.Correct)
        std::fprintf(stderr,
                     "  %s: copy differs: %" PRId64 " rows (expected %" PRId64 "), %" PRId64
                     " NULL notes (expected %" PRId64 "), key sum %" PRId64 " (expected %" PRId64 ")\n",
                     kind.Name.c_str(), copied.Rows, expected.Rows, copied.NullNotes, expected.NullNotes,
                     copied.SumId, expected.SumId);
    } catch (const std::exception &e) {
      // An exception leaves the default Outcome, with Correct false and Seconds 0, which the
      // parent reports as a wrong copy.
      std::fprintf(stderr, "  %s: %s\n", kind.Name.c_str(), e.what());
    }
    const ssize_t written = write(channel[1], &outcome, sizeof outcome);
    // _exit skips the atexit handlers and stdio buffers the child inherited, so nothing is flushed
    // or torn down twice. A short write gives exit status 1.
    _exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
  }
  close(channel[1]);
  Outcome outcome;
  // If the child died before writing, read returns 0 at end of pipe rather than blocking, because
  // both write ends are closed by then.
  const ssize_t got = read(channel[0], &outcome, sizeof outcome);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  // wait4 both reaps the child and returns its own resource usage, so the peak resident size is
  // that child's alone.
  wait4(pid, &status, 0, &usage);
  // A short read, a crash or a nonzero exit discards whatever arrived and counts the copy as wrong
  // with zero time.
  if (got != static_cast<ssize_t>(sizeof outcome) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    outcome = Outcome{};
  // ru_maxrss is reported in kibibytes on Linux, which the table divides by 1024 to print MiB.
  outcome.PeakKiB = usage.ru_maxrss;
  return outcome;
}

int Bench(int rows, const std::string &dir, const std::vector<Server> &servers) {
  const std::string source = dir + "/source.db";
  FillSource(source, rows);
  // The expected checksum comes from the source itself, so every copy is held to the data actually
  // written.
  const Checksum expected = Sums(source);
  std::FILE *aliases = std::fopen((dir + "/aliases.ini").c_str(), "w");
  if (!aliases) throw std::runtime_error("cannot write the alias file");
  // Writes the alias file the suite's components read: Source and Target as SQLite files in the
  // run's directory.
  std::fprintf(
      aliases,
      "[Source]\nDriverName=Sqlite\nDatabase=%s\n\n[Target]\nDriverName=Sqlite\nDatabase=%s/target.db\n",
      source.c_str(), dir.c_str());
  for (const Server &server : servers) {
    if (!server.Skip.empty()) continue;
    std::fprintf(aliases, "\n[%s]\nDriverName=%s\n", server.Alias.c_str(), server.Driver.c_str());
    // Server passwords are left out of the file; BatchMoveCopy passes them in directly.
    for (const auto &[name, value] : server.Params.Items())
      if (name != "Password") std::fprintf(aliases, "%s=%s\n", name.c_str(), value.c_str());
  }
  std::fclose(aliases);

  // Lines marked as reference (the fifth field) start a group: each ratio is measured against the
  // closest reference line above it.
  std::vector<CopyKind> kinds = {{"sqlite3 loop, one transaction", Way::HandLoop, 0, nullptr, true},
                                 {"INSERT ... SELECT across ATTACH", Way::Attach},
                                 {"Qt SQL, prepared QSqlQuery", Way::Qt},
                                 {"TKZQBatchMove, CommitCount 0", Way::Mover, 0},
                                 {"sqlite3 loop, commit every 1000", Way::HandLoop, 1000, nullptr, true},
                                 {"TKZQBatchMove, CommitCount 1000", Way::Mover, 1000},
                                 {"sqlite3 loop, walk reading every column", Way::SqliteWalk, 0, nullptr, true},
                                 {"Qt SQL walk, every field as text", Way::QtWalk},
                                 {"TKZQQuery open and walk, every field as text", Way::QueryWalk},
                                 {"TKZQTable open and walk, every field as text", Way::TableWalk},
                                 {"TKZQQuery open and Last", Way::QueryLast}};
#ifdef PLEXARO_BENCH_GRID
  kinds.push_back({"TKZQQuery open and Ctrl+End in a TDBGrid", Way::GridEnd});
#endif
  // Each enabled server adds its own reference loop, followed by the mover with CommitCount 1000.
  // The &server pointers stay valid because main's servers vector outlives Bench.
  for (const Server &server : servers) {
    if (!server.Skip.empty()) continue;
    kinds.push_back({server.Name + ": client loop, one transaction", Way::HandLoop, 0, &server, true});
    if (server.Driver == "MySQL")
      kinds.push_back({server.Name + ": client loop, 500-row arrays", Way::HandLoop, 0, &server, true, 500});
    kinds.push_back({server.Name + ": TKZQBatchMove, CommitCount 1000", Way::Mover, 1000, &server});
  }
  std::printf("\n%d rows\n", rows);
  std::printf("  %-44s %12s %8s %9s %12s %8s %-6s %s\n", "copy", "rows/s", "seconds", "ratio", "peak RSS",
              "problems", "check", "way");
  double handRate = 0, qtWalkSeconds = 0, queryWalkSeconds = 0;
  int failures = 0;
  // PLEXARO_BENCH_ONLY limits the run to the lines whose name holds that text (and the
  // references above them).
  const std::string only = EnvValue("PLEXARO_BENCH_ONLY");
  const auto wanted = [&](size_t i) {
    if (only.empty() || kinds[i].Name.find(only) != std::string::npos) return true;
    if (!kinds[i].Reference) return false;
    for (size_t j = i + 1; j < kinds.size() && !kinds[j].Reference; ++j)
      if (kinds[j].Name.find(only) != std::string::npos) return true;
    return false;
  };
  for (size_t i = 0; i < kinds.size(); ++i) {
    const CopyKind &kind = kinds[i];
    if (!wanted(i)) continue;
    const Outcome outcome = RunChild(kind, dir, expected);
    // For 100000 rows in 0.5 s the rate is 200000 rows/s. Against a reference of 400000 rows/s the
    // ratio prints as 0.500x. A failed child with 0 seconds gets rate 0.
    const double rate = outcome.Seconds > 0 ? rows / outcome.Seconds : 0;
    if (kind.Reference) handRate = rate;  // each copy is compared with the hand loop above it
    // Only mover lines say which way they took; other lines leave the column empty.
    const char *way = kind.How != Way::Mover ? "" : outcome.CopyPath ? "copy path" : "record loop";
    std::printf("  %-44s %12.0f %8.2f %8.3fx %9.1f MiB %8d %-6s %s\n", kind.Name.c_str(), rate, outcome.Seconds,
                handRate > 0 ? rate / handRate : 0.0, outcome.PeakKiB / 1024.0, outcome.Problems,
                outcome.Correct ? "ok" : "WRONG", way);
    std::fflush(stdout);
    // Walk times are kept only from correct runs, so the closing comparison never uses a failed
    // run.
    if (kind.How == Way::QtWalk && outcome.Correct) qtWalkSeconds = outcome.Seconds;
    if (kind.How == Way::QueryWalk && outcome.Correct) queryWalkSeconds = outcome.Seconds;
    // A line counts as a failure when its check fails or when the mover reported any problem, even
    // if the data came out right.
    if (!outcome.Correct || outcome.Problems != 0) ++failures;
  }
  if (qtWalkSeconds > 0 && queryWalkSeconds > 0)
    std::printf("  %-44s %12s %8s %8.3fx (above 1: slower than Qt SQL)\n", "TKZQQuery walk against Qt SQL's walk", "",
                "", queryWalkSeconds / qtWalkSeconds);
  return failures;
}

// ---- Instructions and allocations per row, counted by callgrind

// Under callgrind: fills a source of rows and runs the hand loop and the batch mover (commit
// count 0) one after the other, each counted alone; callgrind writes one part per copy.
int CallgrindChild(int rows, const std::string &dir) {
#ifdef PLEXARO_BENCH_CALLGRIND
  // Runs in the child started under valgrind with collection off from the start, so only the
  // regions between the toggle pairs are counted.
  const std::string source = dir + "/source.db", target = dir + "/target.db";
  FillSource(source, rows);
  std::FILE *aliases = std::fopen((dir + "/aliases.ini").c_str(), "w");
  if (!aliases) return 1;
  std::fprintf(aliases, "[Source]\nDriverName=Sqlite\nDatabase=%s\n\n[Target]\nDriverName=Sqlite\nDatabase=%s\n",
               source.c_str(), target.c_str());
  std::fclose(aliases);
  CreateTable(target);
  CALLGRIND_TOGGLE_COLLECT;
  // The first dump holds only the hand loop. Later dumps hold only what ran after the previous
  // dump, which gives the separate parts cg.out.1 to cg.out.4.
  HandLoop(source, target);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("hand");
  // The target is recreated so the mover starts from an empty table, as the hand loop did.
  CreateTable(target);
  bool copyPath = false;
  CALLGRIND_TOGGLE_COLLECT;
  const int problems = BatchMoveCopy(dir + "/aliases.ini", 0, nullptr, copyPath);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("mover");
  // Stdout is redirected to way.txt by the parent, which reads this one line back.
  std::printf("way %s\n", copyPath ? "copy path" : "record loop");
  CALLGRIND_TOGGLE_COLLECT;
  const int64_t handWalked = SqliteWalk(source);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("hand walk");
  CALLGRIND_TOGGLE_COLLECT;
  const int64_t walked = SuiteWalk(dir + "/aliases.ini", false);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("query walk");
  // The exit status fails if the mover had problems, the target's sums differ from the source's,
  // or either walk saw a different row count.
  return problems == 0 && Sums(target) == Sums(source) && walked == rows && handWalked == rows ? 0 : 1;
#else
  (void)rows;
  (void)dir;
  return 1;
#endif
}

// The instructions of a callgrind part and the calls it made to the allocator.
struct Counted {
  double Instructions = 0, Allocations = 0;
};

// Reads one callgrind output part: the instruction total, and the call counts to malloc, calloc
// and realloc summed as allocations.
Counted ReadCallgrindPart(const std::string &file) {
  std::ifstream in(file);
  std::map<std::string, std::string> names;  // "(id)" -> function name
  std::string line, callee;
  Counted counted;
  const auto name = [&](const std::string &spec) {
    // "(12) malloc" names id 12; "(12)" refers to it.
    const size_t close = spec.find(')');
    if (spec.empty() || spec[0] != '(' || close == std::string::npos) return spec;
    const std::string id = spec.substr(0, close + 1);
    // A spec with text after the parenthesis defines the name; the text starts two characters past
    // ')' to skip the space.
    if (close + 1 < spec.size()) names[id] = spec.substr(close + 2);
    return names[id];
  };
  while (std::getline(in, line)) {
    if (line.rfind("fn=", 0) == 0) {
      name(line.substr(3));
    } else if (line.rfind("cfn=", 0) == 0) {
      callee = name(line.substr(4));
    } else if (line.rfind("calls=", 0) == 0) {
      // A calls= line belongs to the most recent cfn=, which is why callee is kept across lines.
      if (callee == "malloc" || callee == "calloc" || callee == "realloc")
        counted.Allocations += std::atof(line.c_str() + 6);
    } else if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
      // Both the totals: and summary: lines hold the event total, and a later one overwrites an
      // earlier one.
      counted.Instructions = std::atof(line.c_str() + line.find(':') + 1);
    }
  }
  return counted;
}

// Runs this program under callgrind on a copy of rows rows and prints its counts per row.
void CallgrindCounts(const char *self, int rows, const std::string &dir) {
  // Without valgrind on the PATH the counts are skipped, not failed.
  if (std::system("valgrind --version > /dev/null 2>&1") != 0) {
    std::printf("\ninstructions per row: skipped, valgrind is not installed\n");
    return;
  }
#ifndef PLEXARO_BENCH_CALLGRIND
  // Without callgrind.h the child's CallgrindChild would only return 1, so nothing is run.
  std::printf("\ninstructions per row: skipped, built without valgrind's callgrind.h\n");
  return;
#endif
  const std::string cgDir = dir + "/callgrind";
  std::filesystem::create_directories(cgDir);
  // The program reruns itself as a callgrind child, with the paths quoted for the shell, stdout to
  // way.txt and valgrind's own messages to valgrind.log.
  const std::string command = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + cgDir +
                              "/cg.out '" + self + "' --callgrind-child " + std::to_string(rows) + " '" + cgDir +
                              "' > " + cgDir + "/way.txt 2> " + cgDir + "/valgrind.log";
  const int status = std::system(command.c_str());
  std::string way;
  if (std::ifstream wayFile(cgDir + "/way.txt"); wayFile) std::getline(wayFile, way);
  // The parts are read even when the run failed; a missing file gives zero counts.
  const Counted hand = ReadCallgrindPart(cgDir + "/cg.out.1"), mover = ReadCallgrindPart(cgDir + "/cg.out.2");
  std::printf("\nSQLite -> SQLite copy, commit count 0, under callgrind (%d rows)%s\n", rows,
              status != 0 ? ": FAILED (see valgrind's log)" : "");
  std::printf("  %-44s %14s %12s %9s\n", "copy", "instr/row", "allocs/row", "ratio");
  std::printf("  %-44s %14.0f %12.2f %8.3fx\n", "sqlite3 loop, one transaction", hand.Instructions / rows,
              hand.Allocations / rows, 1.0);
  // The ratio is hand over mover instructions, so below 1 means the mover spends more. For
  // example, 2000 against 5000 per row prints 0.400x. The "way " prefix of the child's line is cut
  // off before printing.
  std::printf("  %-44s %14.0f %12.2f %8.3fx %s\n", "TKZQBatchMove, CommitCount 0", mover.Instructions / rows,
              mover.Allocations / rows, mover.Instructions > 0 ? hand.Instructions / mover.Instructions : 0.0,
              way.c_str() + (way.rfind("way ", 0) == 0 ? 4 : 0));
  const Counted handWalk = ReadCallgrindPart(cgDir + "/cg.out.3"), queryWalk = ReadCallgrindPart(cgDir + "/cg.out.4");
  std::printf("\nSQLite walk, every field as text, under callgrind (%d rows)\n", rows);
  std::printf("  %-44s %14.0f %12.2f %8.3fx\n", "sqlite3 loop, walk reading every column", handWalk.Instructions / rows,
              handWalk.Allocations / rows, 1.0);
  std::printf("  %-44s %14.0f %12.2f %8.3fx\n", "TKZQQuery open and walk, every field as text",
              queryWalk.Instructions / rows, queryWalk.Allocations / rows,
              queryWalk.Instructions > 0 ? handWalk.Instructions / queryWalk.Instructions : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  // The callgrind child form is checked first, because CallgrindCounts reruns this program with
  // exactly four arguments.
  if (argc == 4 && std::strcmp(argv[1], "--callgrind-child") == 0) return CallgrindChild(std::atoi(argv[2]), argv[3]);
  // --callgrind N: only the counts under callgrind, on N rows.
  int callgrindRows = 100000;
  bool onlyCallgrind = false;
  if (argc == 3 && std::strcmp(argv[1], "--callgrind") == 0) {
    onlyCallgrind = true;
    callgrindRows = std::atoi(argv[2]);
    // Resetting argc makes the size loop below see no arguments, so the sizes list only gets its
    // default, which the callgrind-only run ignores.
    argc = 1;
  }
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const int rows = std::atoi(argv[i]);
    // Any argument that is not a positive number, including text that atoi turns into 0, stops the
    // run with the usage text and status 2.
    if (rows <= 0) {
      std::fprintf(stderr, "usage: %s [rows ...]   (default: 100000)\n", argv[0]);
      return 2;
    }
    sizes.push_back(rows);
  }
  if (sizes.empty()) sizes.push_back(100000);

  // mkdtemp replaces the XXXXXX in place and creates the directory, so pattern then names the
  // unique run directory that every file goes into.
  std::string pattern = (std::filesystem::temp_directory_path() / "plexaro-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  // Each server carries a Skip reason when its environment or driver is missing; skipped servers
  // get no alias and no copy lines.
  const std::vector<Server> servers = {MySqlServer("MySqlTarget"), FirebirdServer("FirebirdTarget")};
  for (const Server &server : servers)
    if (!server.Skip.empty()) std::printf("%s copies skipped: %s\n", server.Name.c_str(), server.Skip.c_str());
  int failures = 0;
  try {
    if (!onlyCallgrind)
      for (int rows : sizes) failures += Bench(rows, pattern, servers);
    // The callgrind counts run only when no PLEXARO_BENCH_ONLY filter is set, because a filtered
    // run is meant to cover just the chosen lines.
    if (EnvValue("PLEXARO_BENCH_ONLY").empty()) CallgrindCounts(argv[0], callgrindRows, pattern);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    failures = 1;
  }
  // The run directory is removed even after an exception, since the catch above lets control reach
  // this line.
  std::filesystem::remove_all(pattern);
  if (failures) std::printf("\n%d copies wrong or with problems\n", failures);
  return failures ? 1 : 0;
}
