// A connection to one SQLite database file: opening, preparing exactly one statement,
// transactions and identities.
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/sqlite/Driver.h"

namespace Plexaro::Dbx {

SqliteConnection::SqliteConnection(const DriverParams &params) : FSession(std::make_shared<SqliteSession>()) {
  const std::string database = params.Value("Database");
  if (Trim(database).empty())
    throw EDriverError(std::string(SqliteDriverName) + ": the parameter Database names no database file");
  const std::string failIfMissing = Trim(params.Value("FailIfMissing"));
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (SameText(failIfMissing, "False")) flags |= SQLITE_OPEN_CREATE;
  sqlite3 *db = nullptr;
  const int rc = sqlite3_open_v2(database.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw EDriverError(std::string(SqliteDriverName) + ": cannot open the database \"" + database + "\": " + why, rc);
  }
  sqlite3_extended_result_codes(db, 1);
  const std::string timeout = Trim(params.Value("BusyTimeout"));
  sqlite3_busy_timeout(db, std::max(0, StrToIntDef(timeout.empty() ? "5000" : timeout, 5000)));
  FSession->Db = db;
}

SqliteConnection::~SqliteConnection() { Close(); }

sqlite3 *SqliteConnection::Db() const {
  if (!FSession->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {SqliteDriverName}));
  return FSession->Db;
}

void SqliteConnection::Run(const char *sql) { SqliteCheck(Db(), sqlite3_exec(Db(), sql, nullptr, nullptr, nullptr)); }

std::unique_ptr<Statement> SqliteConnection::Prepare(const std::string &sql) {
  sqlite3 *db = Db();
  const char *p = sql.data();
  const char *end = sql.data() + sql.size();
  sqlite3_stmt *stmt = nullptr;
  // Leading empty statements (";", comments) prepare to nothing; the first real one counts.
  while (p < end) {
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &stmt, &tail);
    if (rc != SQLITE_OK) SqliteFail(db, rc);
    const char *next = tail ? tail : end;
    if (stmt || next == p) {
      p = next;
      break;
    }
    p = next;
  }
  if (!stmt) throw EDriverError(Format(DbxConsts::SNoStatement, {SqliteDriverName}));
  if (!IsBlankSql(std::string_view(p, static_cast<size_t>(end - p)))) {
    sqlite3_finalize(stmt);
    throw EDriverError(Format(DbxConsts::SSecondStatement, {SqliteDriverName}));
  }
  return std::make_unique<SqliteStatement>(FSession, stmt);
}

std::unique_ptr<Statement> SqliteConnection::PrepareProcedure(const std::string &,
                                                              const std::vector<ProcedureParamDesc> &) {
  throw EDriverError(Format(DbxConsts::SNoProcedures, {SqliteDriverName}));
}

// SQLite transactions are serializable whatever the isolation asked for; the level is not an
// error because every level asked for is met or exceeded.
void SqliteConnection::BeginTransaction(TTransIsolationLevel) {
  if (TransactionDepth() > 0) throw EDriverError(Format(DbxConsts::SNestedTransaction, {SqliteDriverName}));
  Run("BEGIN");
}

void SqliteConnection::Commit() {
  if (TransactionDepth() == 0) throw EDriverError(Format(DbxConsts::SNoTransaction, {SqliteDriverName}));
  Run("COMMIT");
}

void SqliteConnection::Rollback() {
  if (TransactionDepth() == 0) throw EDriverError(Format(DbxConsts::SNoTransaction, {SqliteDriverName}));
  Run("ROLLBACK");
}

int SqliteConnection::TransactionDepth() const { return FSession->Db && !sqlite3_get_autocommit(FSession->Db) ? 1 : 0; }

int64_t SqliteConnection::LastIdentity() { return sqlite3_last_insert_rowid(Db()); }

bool SqliteConnection::IsReservedWord(std::string_view word) const {
  return sqlite3_keyword_check(word.data(), static_cast<int>(word.size())) != 0;
}

// SQLite keeps a time stamp as whatever text (or Julian day number) was written; its date
// functions read every form, so two forms of one instant compare equal through julianday.
std::string SqliteConnection::ComparableValue(const std::string &sql, TFieldType type) const {
  switch (type) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftTimeStampOffset:
      return "julianday(" + sql + ")";
    default:
      return sql;
  }
}

DriverCapabilities SqliteConnection::Capabilities() const {
  DriverCapabilities c;
  c.Transactions = true;
  c.NestedTransactions = false;
  c.SchemaQualifiedNames = true;  // the attached databases: main, temp, ...
  c.StoredProcedures = false;
  return c;
}

void SqliteConnection::Close() {
  sqlite3 *db = FSession->Db;
  if (!db) return;
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  while (!FSession->Statements.empty()) (*FSession->Statements.begin())->Detach();
  sqlite3_close(db);
  FSession->Db = nullptr;
}

}  // namespace Plexaro::Dbx
