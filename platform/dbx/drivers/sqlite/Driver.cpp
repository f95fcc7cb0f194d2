// The SQLite driver object: its parameters, connecting, and how client errors become messages.
#include "platform/dbx/drivers/sqlite/Driver.h"

#include "platform/dbx/DriverRegistry.h"

namespace Plexaro::Dbx {

std::vector<std::string> SqliteDriver::DefaultParams() const {
  // Database: the file; FailIfMissing=False creates a missing file; BusyTimeout in
  // milliseconds bounds every wait for a lock held by another connection.
  return {"Database=", "FailIfMissing=True", "BusyTimeout=5000"};
}

std::unique_ptr<Connection> SqliteDriver::DoConnect(const DriverParams &params) {
  return std::make_unique<SqliteConnection>(params);
}

std::shared_ptr<Driver> CreateSqliteDriver() { return std::make_shared<SqliteDriver>(); }

void SqliteFail(sqlite3 *db, int rc) {
  // SQLite's messages name objects and positions but never hold parameter values.
  const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  throw EDriverError(std::string(SqliteDriverName) + ": " + (message ? message : sqlite3_errstr(rc)), code);
}

void SqliteCheck(sqlite3 *db, int rc) {
  if (rc != SQLITE_OK) SqliteFail(db, rc);
}

}  // namespace Plexaro::Dbx
