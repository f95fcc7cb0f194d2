// The server side of the suite measured against the server's own client library, on the
// MariaDB and Firebird servers named in the environment, each figure in a child process of its
// own (so each peak resident size is its own) and each ratio taken within one run:
// - copying the benchmark's SQLite table into the server with the batch mover (commit count
//   1000) against the client loop committing every 1000 rows (on MariaDB, 500-row arrays);
// - opening and walking the server's table, every field read, with the driver's statement alone
//   and with TKZQQuery and TKZQTable, against mysql_use_result / an isc_dsql_fetch loop;
// - opening the table as the schema browser does (the connection made, a table of 100 records
//   a packet, its first 40 records), and moving from it to another table;
// - copying the server's table into a SQLite file with the batch mover (its memory is the figure).
// Each copy says which way the mover took and is checked by its row count and key sum.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/ServerLoops.h"
#include "platform/dbx/DriverApi.h"
#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables.h"

using namespace Plexaro;
using namespace BenchData;

namespace {

// Row count and key sum of T on a connection.
std::pair<int64_t, int64_t> CountAndKeys(Dbx::Connection &db) {
  auto query = db.Prepare("select count(*), sum(ID) from T");
  query->Execute();
  if (!query->Next()) throw std::runtime_error("no count");
  return {query->Value(0).AsInt64(), query->Value(1).IsNull() ? 0 : static_cast<int64_t>(query->Value(1).AsDouble())};
}

void SqliteExec(sqlite3 *db, const char *sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

struct Outcome {
  double Seconds = 0;
  long PeakKiB = 0;
  int64_t Rows = -1, Keys = 0;
  int Problems = 0;
  bool CopyPath = false, Ok = false;
};

// Runs work in a child process; work fills in what it measured but the time and memory.
Outcome RunChild(const std::function<void(Outcome &)> &work) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(channel[0]);
    Outcome outcome;
    try {
      const auto start = std::chrono::steady_clock::now();
      work(outcome);
      // Work that sets up or checks around what it measures times that part itself.
      if (outcome.Seconds == 0)
        outcome.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      outcome.Ok = true;
    } catch (const std::exception &e) {
      std::fprintf(stderr, "  failed: %s\n", e.what());
    }
    const ssize_t written = write(channel[1], &outcome, sizeof outcome);
    _exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
  }
  close(channel[1]);
  Outcome outcome;
  const ssize_t got = read(channel[0], &outcome, sizeof outcome);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (got != static_cast<ssize_t>(sizeof outcome)) outcome = Outcome{};
  outcome.PeakKiB = usage.ru_maxrss;
  return outcome;
}

TComponentPtr<TKZQDatabase> OpenDatabase(const Server &server) {
  auto database = Make<TKZQDatabase>();
  database->SetAliasName(server.Alias);
  database->SetDatabaseName(server.Alias);
  database->SetLoginPrompt(false);
  const std::string password = server.Params.Value("Password");
  if (!password.empty()) database->Params()->SetValues("Password", password);
  database->Open();
  return database;
}

// The mover as the data pump drives it: a query on the source, a table on the target that
// fetches only its structure and writes by key, append, every error event handled.
void MoverCopy(const std::string &sourceAlias, const std::string &targetAlias, Outcome &outcome) {
  auto query = Make<TKZQQuery>();
  query->SetDatabaseName(sourceAlias);
  query->SQL()->SetText("select * from T");
  auto table = Make<TKZQTable>();
  table->SetDatabaseName(targetAlias);
  table->SetUpdateMode(upWhereKeyOnly);
  table->SetTableName("T");
  table->SetPacketRecords(0);
  table->Open();
  auto mover = Make<TKZQBatchMove>();
  mover->OnAppendError = mover->OnUnespectedError = [&](TKZQBatchMove *, const std::string &message) {
    if (++outcome.Problems <= 3) std::fprintf(stderr, "  problem: %s\n", message.c_str());
  };
  mover->SetSource(query.get());
  mover->SetDestination(table.get());
  mover->SetCommitCount(1000);
  mover->SetMode(batAppend);
  mover->Execute();
  outcome.CopyPath = mover->UsedCopyPath();
}

// Every field of every record read, forward.
int64_t WalkEveryField(TDataSet &dataSet) {
  int64_t rows = 0, kinds = 0;
  for (; !dataSet.Eof(); dataSet.Next()) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) kinds += dataSet.Fields().Fields(i)->Value().VarType();
    ++rows;
  }
  return kinds >= 0 ? rows : -1;
}

void Line(const char *what, const Outcome &o, const Outcome *reference, const char *way = "") {
  std::printf("  %-58s %8.2f s %8.3fx %9.1f MiB %8.2fx %-6s %s\n", what, o.Seconds,
              reference && o.Seconds > 0 ? reference->Seconds / o.Seconds : 0.0, o.PeakKiB / 1024.0,
              reference && reference->PeakKiB > 0 ? static_cast<double>(o.PeakKiB) / reference->PeakKiB : 0.0,
              o.Ok ? "ok" : "FAILED", way);
  std::fflush(stdout);
}

// only: "" for every line, "copies" for the two copies into the server, "loop" or "mover" for
// one of them (so that an outside timer can set them side by side, process against process),
// "reads" for the reading lines alone, over the table the client loop fills.
int BenchServer(const Server &server, int rows, const std::string &dir, int64_t expectedKeys, const std::string &only) {
  const std::string source = dir + "/source.db";
  std::printf("\n%s, %d rows (speed ratio: reference time / time; memory ratio: peak / reference peak)\n",
              server.Name.c_str(), rows);
  int failures = 0;
  auto check = [&](Outcome &o) {
    if (o.Ok && (o.Rows != rows || (o.Keys != 0 && o.Keys != expectedKeys) || o.Problems != 0)) {
      std::fprintf(stderr, "  WRONG: %lld rows, key sum %lld, %d problems\n", static_cast<long long>(o.Rows),
                   static_cast<long long>(o.Keys), o.Problems);
      o.Ok = false;
    }
    if (!o.Ok) ++failures;
  };
  auto serverCount = [&](Outcome &o) {
    auto db = ConnectServer(server);
    std::tie(o.Rows, o.Keys) = CountAndKeys(*db);
  };
  BenchServers::MySqlSettings my;
  my.Socket = server.Params.Value("Socket");
  my.Host = server.Params.Value("HostName");
  my.Port = static_cast<unsigned>(std::atoi(server.Params.Value("Port").c_str()));
  my.Database = server.Params.Value("Database");
  my.User = server.Params.Value("User_Name");
  my.Password = server.Params.Value("Password");
  BenchServers::FirebirdSettings fb{server.Params.Value("Database"), server.Params.Value("User_Name"),
                                    server.Params.Value("Password")};
  const bool mysql = server.Driver == "MySQL";

  // The tables are made in the parent's own children too: an embedded engine does not survive a fork.
  Outcome loop;
  if (only != "mover") loop = RunChild([&](Outcome &o) {
    CreateServerTable(server);
    const auto start = std::chrono::steady_clock::now();
    if (mysql) BenchServers::MySqlHandLoop(source, my, 500, 1000);
    else BenchServers::FirebirdHandLoop(source, fb, 1000);
    o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    serverCount(o);
  });
  if (only != "mover") check(loop);
  if (only != "mover") Line(mysql ? "copy SQLite -> server: client loop, 500-row arrays, commit 1000"
             : "copy SQLite -> server: client loop, commit every 1000",
       loop, &loop);
  if (only == "loop") return failures;
  if (only != "reads") {
  Outcome copy = RunChild([&](Outcome &o) {
    CreateServerTable(server);
    SetCustomConfigFileName(dir + "/aliases.ini");
    auto database = OpenDatabase(server);
    const auto start = std::chrono::steady_clock::now();
    MoverCopy("Source", server.Alias, o);
    o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    database.reset();
    FinalizeKZQSession();
    serverCount(o);
  });
  check(copy);
  Line("copy SQLite -> server: TKZQBatchMove, CommitCount 1000", copy, &loop,
       copy.CopyPath ? "copy path" : "record loop");
  }
  if (!only.empty() && only != "reads") return failures;

  // The table the mover filled is read back.
  Outcome walk = RunChild([&](Outcome &o) { o.Rows = mysql ? BenchServers::MySqlWalk(my) : BenchServers::FirebirdWalk(fb); });
  check(walk);
  Line(mysql ? "walk 1 table: mysql_use_result loop" : "walk 1 table: isc_dsql_fetch loop", walk, &walk);
  // The driver's statement alone, forward only as the data sets read it: what the driver costs
  // beside what the data set's record store adds.
  Outcome statement = RunChild([&](Outcome &o) {
    auto db = ConnectServer(server);
    auto select = db->Prepare("select * from T");
    select->SetForwardOnly(true);
    select->Execute();
    int64_t count = 0, kinds = 0;
    const int columns = static_cast<int>(select->Columns().size());
    while (select->Next()) {
      for (int i = 0; i < columns; ++i) kinds += select->Value(i).VarType();
      ++count;
    }
    o.Rows = kinds >= 0 ? count : -1;
    if (!select->Streaming()) throw std::runtime_error("the statement did not stream");
  });
  check(statement);
  Line("walk 1 table: the driver's statement, forward only", statement, &walk);
  for (const bool query : {true, false}) {
    Outcome o = RunChild([&](Outcome &out) {
      SetCustomConfigFileName(dir + "/aliases.ini");
      {
        auto database = OpenDatabase(server);
        TComponentPtr<TKZQDBDataSet> dataSet;
        if (query) {
          auto q = Make<TKZQQuery>();
          q->SQL()->SetText("select * from T");
          dataSet = std::move(q);
        } else {
          auto t = Make<TKZQTable>();
          t->SetTableName("T");
          dataSet = std::move(t);
        }
        dataSet->SetDatabaseName(server.Alias);
        dataSet->Open();
        out.Rows = WalkEveryField(*dataSet);
      }
      FinalizeKZQSession();
    });
    check(o);
    Line(query ? "walk 1 table: TKZQQuery opened, every field read" : "walk 1 table: TKZQTable opened, every field read",
         o, &walk);
  }
  // The schema browser: the alias opened, then the table's first screen (a table of 100 records
  // a packet, 40 records shown); then the move to another table of the connection, which the
  // browser makes by closing the table and opening it on the other name.
  // The other table: T's first thousand rows, the same columns and key.
  auto dropOther = [&] {
    auto db = ConnectServer(server);
    try {
      db->Prepare("drop table T2")->Execute();
    } catch (const std::exception &) {
      // none left from an earlier run
    }
    return db;
  };
  {
    std::string create = server.CreateSql;
    create.replace(create.find(" T "), 3, " T2 ");
    auto db = dropOther();
    db->Prepare(create)->Execute();
    db->Prepare("insert into T2 select * from T where ID < 3000")->Execute();
  }
  Outcome browse, move;
  browse = RunChild([&](Outcome &o) {
    SetCustomConfigFileName(dir + "/aliases.ini");
    {
      const auto start = std::chrono::steady_clock::now();
      auto database = OpenDatabase(server);
      auto table = Make<TKZQTable>();
      table->SetDatabaseName(server.Alias);
      table->SetTableName("T");
      table->SetPacketRecords(100);
      table->Open();
      int shown = 0;
      for (; !table->Eof() && shown < 40; table->Next()) ++shown;
      const auto screen = std::chrono::steady_clock::now();
      o.Seconds = std::chrono::duration<double>(screen - start).count();
      o.Rows = shown == 40 ? rows : shown;
      table->Close();
      table->SetTableName("T2");
      table->Open();
      int next = 0;
      for (; !table->Eof() && next < 40; table->Next()) ++next;
      // The second figure travels in the key sum's place.
      o.Keys = static_cast<int64_t>(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - screen).count());
      if (next != 40) o.Rows = next;
    }
    FinalizeKZQSession();
  });
  move = browse;
  move.Seconds = static_cast<double>(browse.Keys) / 1e6;
  browse.Keys = move.Keys = 0;
  check(browse);
  Line("schema browser: connect, open (100 records a packet), 40 shown", browse, nullptr);
  Line("schema browser: from that table to another, 40 shown", move, nullptr);
  dropOther();
  if (only == "reads") return failures;
  Outcome back = RunChild([&](Outcome &o) {
    SetCustomConfigFileName(dir + "/aliases.ini");
    {
      auto database = OpenDatabase(server);
      const auto start = std::chrono::steady_clock::now();
      MoverCopy(server.Alias, "Local", o);
      o.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    FinalizeKZQSession();
    auto local = Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect({{"Database", dir + "/local.db"}});
    std::tie(o.Rows, o.Keys) = CountAndKeys(*local);
  });
  check(back);
  Line("copy server -> SQLite: TKZQBatchMove, CommitCount 1000", back, nullptr,
       back.CopyPath ? "copy path" : "record loop");
  return failures;
}

}  // namespace

int main(int argc, char **argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string only = argc > 2 ? argv[2] : "";
  if (rows <= 0 || !(only.empty() || only == "copies" || only == "loop" || only == "mover" || only == "reads")) {
    std::fprintf(stderr, "usage: %s [rows [copies|loop|mover|reads]]   (default: 1000000 rows, every line)\n", argv[0]);
    return 2;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "plexaro-server-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  int failures = 0;
  try {
    FillSource(dir + "/source.db", rows);
    int64_t keys = 0;
    for (int i = 0; i < rows; ++i) keys += 3 * static_cast<int64_t>(i) + 7;
    const std::vector<Server> servers = {MySqlServer("MySqlServer"), FirebirdServer("FirebirdServer")};
    std::FILE *aliases = std::fopen((dir + "/aliases.ini").c_str(), "w");
    if (!aliases) throw std::runtime_error("cannot write the alias file");
    std::fprintf(aliases, "[Source]\nDriverName=Sqlite\nDatabase=%s/source.db\n\n[Local]\nDriverName=Sqlite\nDatabase=%s/local.db\n",
                 dir.c_str(), dir.c_str());
    for (const Server &server : servers) {
      if (!server.Skip.empty()) continue;
      std::fprintf(aliases, "\n[%s]\nDriverName=%s\n", server.Alias.c_str(), server.Driver.c_str());
      for (const auto &[name, value] : server.Params.Items())
        if (name != "Password") std::fprintf(aliases, "%s=%s\n", name.c_str(), value.c_str());
    }
    std::fclose(aliases);
    std::printf("  %-58s %10s %9s %13s %9s %-6s %s\n", "work", "time", "speed", "peak RSS", "memory", "check", "way");
    for (const Server &server : servers) {
      if (!server.Skip.empty()) {
        std::printf("%s skipped: %s\n", server.Name.c_str(), server.Skip.c_str());
        continue;
      }
      // The SQLite copy target, emptied for each server.
      std::filesystem::remove(dir + "/local.db");
      sqlite3 *local = nullptr;
      sqlite3_open((dir + "/local.db").c_str(), &local);
      SqliteExec(local,
                 "create table T (ID int not null primary key, NAME varchar(40) not null, QTY integer, PRICE real, "
                 "STAMP timestamp, NOTE varchar(60))");
      sqlite3_close(local);
      failures += BenchServer(server, rows, dir, keys, only);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    failures = 1;
  }
  std::filesystem::remove_all(dir);
  if (failures) std::printf("\n%d measurements failed or wrong\n", failures);
  return failures ? 1 : 0;
}
