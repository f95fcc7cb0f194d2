// Hand-written copies of the benchmark's SQLite table into a server table through the server's
// own client library: one prepared insert, one transaction, each source value bound as read.
#pragma once

#include <string>

namespace BenchServers {

struct MySqlSettings {
  std::string Socket, Host, Database, User, Password;
  unsigned Port = 0;
};

struct FirebirdSettings {
  std::string Database, User, Password;
};

// Both throw std::runtime_error with the client library's message. With arrayRows the MariaDB
// loop binds that many rows per execute (column-wise arrays, STMT_ATTR_ARRAY_SIZE); with
// commitEvery each commits after that many rows (0: one transaction).
void MySqlHandLoop(const std::string &sourceFile, const MySqlSettings &settings, int arrayRows = 0,
                   int commitEvery = 0);
void FirebirdHandLoop(const std::string &sourceFile, const FirebirdSettings &settings, int commitEvery = 0);

// The client library's own reading of every row of the server's table T, each value looked at:
// MariaDB with mysql_use_result (rows as they come, nothing held), Firebird with an
// isc_dsql_fetch loop. They return the rows read.
long long MySqlWalk(const MySqlSettings &settings);
long long FirebirdWalk(const FirebirdSettings &settings);

}  // namespace BenchServers
