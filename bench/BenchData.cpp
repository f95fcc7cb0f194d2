// The benchmarks' source table and server targets; the server drivers are named only where the
// program is built with their modules (PLEXARO_BENCH_MYSQL, PLEXARO_BENCH_FIREBIRD).
#include "bench/BenchData.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/dbx/DriverRegistry.h"

namespace BenchData {

using namespace Plexaro;

namespace {

// Unlike the benchmark's own Exec, this one reads the message from the connection with
// sqlite3_errmsg.
void Exec(sqlite3 *db, const char *sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
}

}  // namespace

// An unset variable and one set to empty text both come back as "", and callers treat them alike.
std::string EnvValue(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// The schema of the source file and of every SQLite target. The server tables use each server's
// CreateSql with the same columns.
const char *const TableSql =
    "create table T (ID int not null primary key, NAME varchar(40) not null, QTY integer, "
    "PRICE real, STAMP timestamp, NOTE varchar(60))";

// Replaces the file with a new table of rows inserted in one transaction. On any failure the
// statement and connection are released before the exception goes on.
void FillSource(const std::string &file, int rows) {
  std::filesystem::remove(file);
  sqlite3 *db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("open " + file);
  }
  sqlite3_stmt *insert = nullptr;
  try {
    Exec(db, TableSql);
    Exec(db, "begin");
    if (sqlite3_prepare_v2(db, "insert into T values (?1, ?2, ?3, ?4, ?5, ?6)", -1, &insert, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
    char text[80];
    for (int i = 0; i < rows; ++i) {
      // IDs run 7, 10, 13 and so on, three apart and all distinct, as the primary key requires.
      sqlite3_bind_int64(insert, 1, 3 * static_cast<int64_t>(i) + 7);
      std::snprintf(text, sizeof text, "Name %d", i);
      sqlite3_bind_text(insert, 2, text, -1, SQLITE_TRANSIENT);
      // QTY cycles through 0..999 in steps of 37. PRICE repeats every 5000 rows in quarter steps,
      // whose values doubles hold exactly.
      sqlite3_bind_int64(insert, 3, (i * 37) % 1000);
      sqlite3_bind_double(insert, 4, (i % 5000) * 0.25);
      // The month cycles 1..12 and the day 1..28, so every stamp is a valid time of the form
      // SQLite stores as text.
      std::snprintf(text, sizeof text, "2021-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                    (i / 60) % 60);
      sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
      // Every tenth row (i = 9, 19, ...) has a NULL note, so 100000 rows give 10000 NULL notes.
      if (i % 10 == 9) {
        sqlite3_bind_null(insert, 6);
      } else {
        std::snprintf(text, sizeof text, "note %d", i * 7);
        sqlite3_bind_text(insert, 6, text, -1, SQLITE_TRANSIENT);
      }
      // Any failed insert aborts the whole fill, and the catch below releases the resources.
      if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(std::string("fill: ") + sqlite3_errmsg(db));
      sqlite3_reset(insert);
    }
    Exec(db, "commit");
  } catch (...) {
    sqlite3_finalize(insert);
    sqlite3_close(db);
    throw;
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

Server MySqlServer(const std::string &alias) {
  Server s;
  s.Name = "MariaDB";
  s.Driver = "MySQL";
  s.Alias = alias;
  // A parameter is set only when its variable holds text, so unset variables leave the alias
  // without that key.
  const auto set = [&](const char *param, const char *env) {
    if (!EnvValue(env).empty()) s.Params.Set(param, EnvValue(env));
  };
  set("HostName", "PLEXARO_MYSQL_HOST");
  set("Port", "PLEXARO_MYSQL_PORT");
  set("Socket", "PLEXARO_MYSQL_SOCKET");
  set("Database", "PLEXARO_MYSQL_DATABASE");
  set("User_Name", "PLEXARO_MYSQL_USER");
  set("Password", "PLEXARO_MYSQL_PASSWORD");
  // A run needs a database plus either a socket or a host; otherwise the server is skipped with
  // this reason.
  if (EnvValue("PLEXARO_MYSQL_DATABASE").empty() ||
      (EnvValue("PLEXARO_MYSQL_SOCKET").empty() && EnvValue("PLEXARO_MYSQL_HOST").empty()))
    s.Skip = "PLEXARO_MYSQL_DATABASE and PLEXARO_MYSQL_SOCKET (or PLEXARO_MYSQL_HOST) are not set";
#ifndef PLEXARO_BENCH_MYSQL
  // Under this build flag the build reason overwrites any environment reason.
  s.Skip = "built without the MySQL driver";
#endif
  s.CreateSql =
      "create table T (ID int not null primary key, NAME varchar(40) not null, QTY integer, "
      "PRICE double, STAMP datetime, NOTE varchar(60))";
  // date_format turns the stamps into the same 19-character text SQLite keeps, so MinStamp and
  // MaxStamp compare equal across the two.
  s.SumsSql =
      "select count(*), count(*) - count(NOTE), sum(ID), sum(QTY), sum(PRICE), sum(char_length(NAME)), "
      "sum(char_length(NOTE)), date_format(min(STAMP), '%Y-%m-%d %H:%i:%s'), "
      "date_format(max(STAMP), '%Y-%m-%d %H:%i:%s') from T";
  return s;
}

Server FirebirdServer(const std::string &alias) {
  Server s;
  s.Name = "Firebird";
  s.Driver = "Firebird";
  s.Alias = alias;
  // Database is always set, even to empty text; the Skip below keeps an empty path from being
  // used.
  s.Params.Set("Database", EnvValue("PLEXARO_FIREBIRD_DATABASE"));
  if (!EnvValue("PLEXARO_FIREBIRD_USER").empty()) s.Params.Set("User_Name", EnvValue("PLEXARO_FIREBIRD_USER"));
  if (!EnvValue("PLEXARO_FIREBIRD_PASSWORD").empty())
    s.Params.Set("Password", EnvValue("PLEXARO_FIREBIRD_PASSWORD"));
  if (EnvValue("PLEXARO_FIREBIRD_DATABASE").empty()) s.Skip = "PLEXARO_FIREBIRD_DATABASE is not set";
#ifndef PLEXARO_BENCH_FIREBIRD
  s.Skip = "built without the Firebird driver";
#endif
  s.CreateSql =
      "create table T (ID int not null primary key, NAME varchar(40) not null, QTY integer, "
      "PRICE double precision, STAMP timestamp, NOTE varchar(60))";
  // Cutting the cast text to its first 19 characters drops the fractional seconds, leaving text
  // comparable with SQLite's stamps.
  s.SumsSql =
      "select count(*), count(*) - count(NOTE), sum(ID), sum(QTY), sum(PRICE), sum(char_length(NAME)), "
      "sum(char_length(NOTE)), substring(cast(min(STAMP) as varchar(30)) from 1 for 19), "
      "substring(cast(max(STAMP) as varchar(30)) from 1 for 19) from T";
  return s;
}

// Looks the driver up by the server's driver name and connects with the same parameters the alias
// file holds, including the password.
std::unique_ptr<Dbx::Connection> ConnectServer(const Server &server) {
  return Dbx::DriverRegistry::Instance().GetDriver(server.Driver)->Connect(server.Params);
}

void CreateServerTable(const Server &server) {
  auto db = ConnectServer(server);
  try {
    // A failed drop is taken to mean no table exists yet, so the create that follows still runs.
    db->Prepare("drop table T")->Execute();
  } catch (const std::exception &) {
    // no table left from an earlier run
  }
  db->Prepare(server.CreateSql)->Execute();
  db->Close();
}

}  // namespace BenchData
