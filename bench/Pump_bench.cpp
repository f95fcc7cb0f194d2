// The data pump's whole run (the wizard on Qt's offscreen platform, pages 0 to 4) copying one
// SQLite table of PUMP_BENCH_ROWS rows (default 1,000,000) into another SQLite file, beside the
// batch mover alone on the same copy, each in a process of its own so that each peak RSS is
// its own. Without arguments it runs: mover, the run in Only Append, the run in Update/Append
// into the empty target and into a target that already holds every row (each one matched),
// at the wizard's commit count, and prints the update modes' rows/s as ratios to Only
// Append's, measured in the same run.
#include <QApplication>
#include <QButtonGroup>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/gui/Application.h"
#include "platform/rtl/Registry.h"
#include "plexaro_build.h"
#include "src/KZQDbTables.h"
#include "tools/pump/FWizardPump.h"

using namespace Plexaro;
namespace fs = std::filesystem;

namespace {

long Rows() {
  const char *n = std::getenv("PUMP_BENCH_ROWS");
  return n ? std::atol(n) : 1000000;
}

void Sql(const std::string &file, const std::string &sql) {
  sqlite3 *db = nullptr;
  sqlite3_open(file.c_str(), &db);
  char *error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error);
    std::exit(2);
  }
  sqlite3_close(db);
}

long Count(const std::string &file, const std::string &where = "1 = 1") {
  sqlite3 *db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, ("select count(*) from \"Big Table\" where " + where).c_str(), -1, &st, nullptr);
  long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

const char *Ddl = "create table \"Big Table\" (ID int primary key, NAME varchar(40), AMOUNT double, NOTE text)";

// A fresh folder with the source of n rows, an empty target (or with full, one holding every
// source row with other values), the alias file and the registry.
std::string Prepare(const std::string &dir, bool full) {
  fs::create_directories(dir);
  fs::remove(dir + "/tgt.db");
  if (!fs::exists(dir + "/src.db")) {
    Sql(dir + "/src.db", Ddl);
    Sql(dir + "/src.db", "with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                             std::to_string(Rows()) +
                             ") insert into \"Big Table\" select x, 'name ' || x, x * 0.25, "
                             "case when x % 7 = 0 then null else 'note of row ' || x end from c");
  }
  Sql(dir + "/tgt.db", Ddl);
  if (full)
    Sql(dir + "/tgt.db", "attach '" + dir + "/src.db' as s; insert into \"Big Table\" select ID, 'old', 0, null from "
                         "s.\"Big Table\"");
  FILE *f = std::fopen((dir + "/aliases.ini").c_str(), "w");
  std::fprintf(f, "[Source]\nDriverName=Sqlite\nDatabase=%s/src.db\n\n[Target]\nDriverName=Sqlite\nDatabase=%s/tgt.db\n",
               dir.c_str(), dir.c_str());
  std::fclose(f);
  setenv("PLEXARO_REGISTRY_FILE", (dir + "/registry.ini").c_str(), 1);
  TRegistry registry;
  registry.OpenKey("\\SOFTWARE\\Plexaro", true);
  registry.WriteString(Build::RegistryValueName, dir + "/aliases.ini");
  return dir;
}

void Mover() {
  auto source = Make<TKZQDatabase>();
  source->SetAliasName("Source");
  source->SetDatabaseName("S");
  auto target = Make<TKZQDatabase>();
  target->SetAliasName("Target");
  target->SetDatabaseName("T");
  auto query = Make<TKZQQuery>();
  query->SetDatabaseName("S");
  query->SQL()->SetText("select * from \"Big Table\"");
  auto table = Make<TKZQTable>();
  table->SetDatabaseName("T");
  table->SetTableName("\"Big Table\"");
  table->SetPacketRecords(0);
  table->Open();
  auto mover = Make<TKZQBatchMove>();
  mover->SetSource(query.get());
  mover->SetDestination(table.get());
  mover->SetCommitCount(100);
  mover->SetMode(batAppend);
  mover->Execute();
}

void Wizard(int mode) {
  int argc = 1;
  char name[] = "Pump_bench";
  char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  Application().SetTitle("Plexaro Data pump tool bench");
  TfmWizardPump w;
  w.show();
  QApplication::processEvents();
  auto step = [&](QAction *a) {
    w.ActionList->UpdateNow();
    a->trigger();
    QApplication::processEvents();
  };
  w.lbAlias->setCurrentRow(w.lbAlias->row(w.lbAlias->findItems("Source", Qt::MatchExactly).value(0)));
  step(w.NextAction);
  w.lbDest->setCurrentRow(w.lbDest->row(w.lbDest->findItems("Target", Qt::MatchExactly).value(0)));
  step(w.NextAction);
  step(w.AddAllAction);
  step(w.NextAction);
  w.DBGrid1->selectRow(0);
  QApplication::processEvents();
  w.rgBatchMode->Buttons()->button(mode)->click();
  step(w.UpsizeAction);
  if (w.PageControl->currentIndex() != 4) std::fprintf(stderr, "the run did not reach page 4\n");
}

}  // namespace

int main(int argc, char *argv[]) {
  // The source is kept between runs of one row count; the folder names the count.
  const std::string dir = (fs::temp_directory_path() / ("plexaro-pump-bench-" + std::to_string(Rows()))).string();
  if (argc < 2) {
    std::map<std::string, double> rate;
    for (const char *what : {"mover", "append", "update-append", "update-append-full"}) {
      const std::string times = dir + "/" + what + ".rate";
      fs::remove(times);
      const pid_t pid = fork();
      if (pid == 0) {
        execl("/proc/self/exe", argv[0], what, static_cast<char *>(nullptr));
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      if (FILE *f = std::fopen(times.c_str(), "r")) {
        double r = 0;
        if (std::fscanf(f, "%lf", &r) == 1) rate[what] = r;
        std::fclose(f);
      }
    }
    if (rate["append"] > 0) {
      std::printf("Update/Append, empty target / Only Append: %.2fx (target 0.5x)\n", rate["update-append"] / rate["append"]);
      std::printf("Update/Append, every row matched / Only Append: %.2fx (target 0.25x)\n",
                  rate["update-append-full"] / rate["append"]);
    }
    return 0;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string what = argv[1];
  Prepare(dir, what == "update-append-full");
  const auto start = std::chrono::steady_clock::now();
  if (what == "mover")
    Mover();
  else
    Wizard(what == "append" ? 0 : 2);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long copied = what == "update-append-full" ? Count(dir + "/tgt.db", "NAME <> 'old'") : Count(dir + "/tgt.db");
  // The processor time beside the wall clock: on a shared machine the commits' waits for the
  // disk move the wall clock most.
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%-19s rows %ld  copied %ld  %.2f s (cpu %.2f s, %.2f us/row)  %.0f rows/s  peak RSS %.1f MiB\n",
              what.c_str(), Rows(), copied, seconds, cpu, cpu * 1e6 / Rows(), Rows() / seconds, usage.ru_maxrss / 1024.0);
  if (FILE *f = std::fopen((dir + "/" + what + ".rate").c_str(), "w")) {
    std::fprintf(f, "%f\n", Rows() / seconds);
    std::fclose(f);
  }
  return 0;
}
