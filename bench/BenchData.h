// What both benchmark programs copy and where to: the six-column SQLite source table, and the
// MariaDB and Firebird targets named by the server tests' settings in the environment.
#pragma once

#include <memory>
#include <string>

#include "platform/dbx/DriverApi.h"

namespace BenchData {

std::string EnvValue(const char *name);

// A fresh SQLite file holding T with rows rows: keys with gaps (so a copy that renumbers them
// fails its check), text, numbers, a time stamp, and a note that is NULL in every tenth row.
// The key is declared "int": an "integer" primary key would be SQLite's rowid, which the suite
// reads as an auto-increment column and leaves to the server when it inserts.
extern const char *const TableSql;
void FillSource(const std::string &file, int rows);

// A server target: its connection settings from the environment, or why it is skipped, and the
// statements that make its table T and sum it up the way the source is summed.
struct Server {
  std::string Name, Driver, Alias, Skip;
  Plexaro::Dbx::DriverParams Params;
  std::string CreateSql, SumsSql;
};
Server MySqlServer(const std::string &alias);
Server FirebirdServer(const std::string &alias);

std::unique_ptr<Plexaro::Dbx::Connection> ConnectServer(const Server &server);
// An empty target table, made afresh.
void CreateServerTable(const Server &server);

}  // namespace BenchData
