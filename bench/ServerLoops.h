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
// loop binds that many rows per execute (column-wise arrays, STMT_ATTR_ARRAY_SIZE).
void MySqlHandLoop(const std::string &sourceFile, const MySqlSettings &settings, int arrayRows = 0);
void FirebirdHandLoop(const std::string &sourceFile, const FirebirdSettings &settings);

}  // namespace BenchServers
