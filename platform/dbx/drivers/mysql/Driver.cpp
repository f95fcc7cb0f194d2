// The MySQL driver object: its parameters, connecting, and how client errors become messages.
#include "platform/dbx/drivers/mysql/Driver.h"

#include "plexaro_build.h"

namespace Plexaro::Dbx {

std::vector<std::string> MySqlDriver::DefaultParams() const {
  // HostName and Port reach a server over TCP; Socket names a local server's Unix socket
  // instead. LockTimeout and ConnectTimeout are seconds: no statement waits longer than
  // LockTimeout for another connection's lock.
  return {"HostName=",
          "Port=3306",
          "Socket=",
          "Database=",
          "User_Name=",
          "Password=",
          "LockTimeout=10",
          "ConnectTimeout=10",
          std::string(MySqlDriverName) + " TransIsolation=" + Build::ReadCommittedName};
}

std::unique_ptr<Connection> MySqlDriver::DoConnect(const DriverParams &params) {
  return std::make_unique<MySqlConnection>(params);
}

// The client's messages name users, hosts and objects, never a password.
void MySqlFail(MYSQL *db) {
  const unsigned code = db ? mysql_errno(db) : 0;
  const char *message = db ? mysql_error(db) : "";
  throw EDriverError(std::string(MySqlDriverName) + ": " + (message && *message ? message : "unknown client error"),
                     static_cast<int>(code));
}

void MySqlStmtFail(MYSQL_STMT *stmt) {
  const unsigned code = mysql_stmt_errno(stmt);
  const char *message = mysql_stmt_error(stmt);
  throw EDriverError(std::string(MySqlDriverName) + ": " + (message && *message ? message : "unknown client error"),
                     static_cast<int>(code));
}

void MySqlRun(MYSQL *db, const std::string &sql) {
  if (mysql_real_query(db, sql.data(), static_cast<unsigned long>(sql.size())) != 0) MySqlFail(db);
  // Settings and transaction control return no rows; drain anything a server sends anyway.
  if (MYSQL_RES *res = mysql_store_result(db)) mysql_free_result(res);
}

}  // namespace Plexaro::Dbx
