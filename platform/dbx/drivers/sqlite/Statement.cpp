// One prepared SQLite statement. Execute steps it to the end at once and keeps the rows, so no
// statement is left pending: a rollback or a schema change cannot pull rows from under a reader.
// Forward-only, Next steps SQLite's cursor one row at a time and Close (or the end) resets it.
// A statement that writes reads the rest of every other streamed result of its connection
// into memory first: a row the write moves (a changed key) must not meet a reader again, and a
// reader must see the rows as they were when it started.
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/drivers/sqlite/Driver.h"

namespace Plexaro::Dbx {

SqliteStatement::SqliteStatement(std::shared_ptr<SqliteSession> session, sqlite3_stmt *stmt)
    : BufferedStatement(SqliteDriverName), FSession(std::move(session)), FStmt(stmt) {
  FSession->Statements.insert(this);
}

SqliteStatement::~SqliteStatement() { Detach(); }

void SqliteStatement::Detach() {
  if (!FStmt) return;
  sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FSession->Statements.erase(this);
}

sqlite3_stmt *SqliteStatement::Stmt() const {
  if (!FStmt || !FSession->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {SqliteDriverName}));
  return FStmt;
}

int SqliteStatement::ParamCount() const { return sqlite3_bind_parameter_count(Stmt()); }

void SqliteStatement::Bind(int index, const Variant &value, TFieldType type) {
  sqlite3_stmt *stmt = Stmt();
  const int count = sqlite3_bind_parameter_count(stmt);
  if (index < 0 || index >= count) throw EDriverError(Format(DbxConsts::SParamIndex, {SqliteDriverName, index, count}));
  BindValue(stmt, index + 1, value, type);
}

Statement::BulkResult SqliteStatement::ExecuteBulk(const std::vector<std::vector<Variant>> &rows,
                                                   const std::vector<TFieldType> &types) {
  // A statement without result columns is stepped once per row here, as Execute steps it.
  const bool lean = FStmt && sqlite3_column_count(FStmt) == 0;
  if (lean) BufferOthersBeforeWrite();
  return EachRow(rows, [&](const std::vector<Variant> &row) {
    sqlite3_stmt *stmt = Stmt();
    const int count = sqlite3_bind_parameter_count(stmt);
    for (size_t k = 0; k < row.size(); ++k) {
      const int index = static_cast<int>(k);
      if (index >= count) throw EDriverError(Format(DbxConsts::SParamIndex, {SqliteDriverName, index, count}));
      BindValue(stmt, index + 1, row[k], k < types.size() ? types[k] : ftUnknown);
    }
    if (!lean) {
      Execute();
      return;
    }
    sqlite3 *db = FSession->Db;
    FRows.clear();
    FCurrent = -1;
    FStreaming = FFirstPending = FOnRow = false;
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      sqlite3_reset(stmt);
      SqliteFail(db, rc);
    }
    FRowsAffected = sqlite3_total_changes64(db) != before ? sqlite3_changes64(db) : 0;
    sqlite3_reset(stmt);
  });
}

void SqliteStatement::ClearBindings() { sqlite3_clear_bindings(Stmt()); }

void SqliteStatement::Execute() {
  sqlite3_stmt *stmt = Stmt();
  sqlite3 *db = FSession->Db;
  FRows.clear();
  FColumns.clear();
  FCurrent = -1;
  FRowsAffected = 0;
  FStreaming = FFirstPending = FOnRow = false;
  sqlite3_reset(stmt);
  BufferOthersBeforeWrite();
  const sqlite3_int64 before = sqlite3_total_changes64(db);
  const int columns = sqlite3_column_count(stmt);
  const bool stream = FForwardOnly && columns > 0 && DeclaredTypesOnly();
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      sqlite3_reset(stmt);
      FRows.clear();
      SqliteFail(db, rc);
    }
    if (stream) {
      FStreaming = FFirstPending = true;
      DescribeColumns();
      return;
    }
    Row row;
    row.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back(StoredValue(stmt, i));
    FRows.push_back(std::move(row));
  }
  // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, even after DDL: only
  // a statement that moved the running total changed rows itself.
  if (sqlite3_total_changes64(db) != before) FRowsAffected = sqlite3_changes64(db);
  sqlite3_reset(stmt);
  if (columns > 0) DescribeColumns();
}

bool SqliteStatement::DeclaredTypesOnly() const {
  const int count = sqlite3_column_count(FStmt);
  for (int i = 0; i < count; ++i) {
    const char *declared = sqlite3_column_decltype(FStmt, i);
    if (!declared || MapDeclaredType(declared).DataType == ftUnknown) return false;
  }
  return true;
}

void SqliteStatement::DescribeColumns() {
  sqlite3_stmt *stmt = FStmt;
  sqlite3 *db = FSession->Db;
  const int count = sqlite3_column_count(stmt);
  std::vector<std::pair<std::string, SqliteTableFacts>> facts;  // per origin table, read once
  for (int i = 0; i < count; ++i) {
    const char *name = sqlite3_column_name(stmt, i);
    const char *declared = sqlite3_column_decltype(stmt, i);
    const char *database = sqlite3_column_database_name(stmt, i);
    const char *table = sqlite3_column_table_name(stmt, i);
    const char *origin = sqlite3_column_origin_name(stmt, i);
    ColumnDesc c;
    const SqliteDeclaredType mapped = MapDeclaredType(declared ? declared : "");
    if (mapped.DataType == ftUnknown) {
      c = TypeFromValues(FRows, static_cast<size_t>(i));
    } else {
      c.DataType = mapped.DataType;
      c.Size = mapped.Size;
      c.Precision = mapped.Precision;
      c.Scale = mapped.Scale;
    }
    c.Name = name ? name : "";
    c.TypeName = declared ? declared : "";
    if (database && table && origin && !FCatalog) {
      const std::string key = std::string(database) + "." + table;
      auto it = std::find_if(facts.begin(), facts.end(), [&](const auto &f) { return f.first == key; });
      if (it == facts.end()) it = facts.insert(facts.end(), {key, ReadTableFacts(FSession, database, table)});
      int notNull = 0, primary = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(db, database, table, origin, nullptr, nullptr, &notNull, &primary, &autoinc) ==
          SQLITE_OK)
        c.NotNull = notNull != 0;
      if (!it->second.RowidColumn.empty() && SameText(it->second.RowidColumn, origin)) {
        c.DataType = ftLargeint;  // a rowid is 64 bits wide
        c.AutoIncrement = true;
        c.NotNull = true;
      }
      c.ReadOnly = it->second.GeneratedColumns.count(UpperCase(origin)) > 0;
      c.BaseTable = table;
      c.BaseColumn = origin;
    } else {
      c.ReadOnly = true;  // an expression: there is no column to write back to
    }
    FColumns.push_back(std::move(c));
  }
}

bool SqliteStatement::Next() {
  if (FStreaming) {
    if (FFirstPending) {
      FFirstPending = false;
      FOnRow = true;
      return true;
    }
    if (!FOnRow) return false;
    sqlite3_stmt *stmt = Stmt();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    FOnRow = false;
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) SqliteFail(FSession->Db, rc);
    return false;
  }
  return BufferedStatement::Next();
}

Variant SqliteStatement::Value(int column) const {
  if (column >= 0 && column < static_cast<int>(FColumns.size()) && FStreaming) {
    if (!FOnRow || FFirstPending) throw EDriverError(Format(DbxConsts::SNoCurrentRow, {SqliteDriverName}));
    return ColumnValue(Stmt(), column, FColumns[static_cast<size_t>(column)]);
  }
  return BufferedStatement::Value(column);
}

void SqliteStatement::BufferOthersBeforeWrite() {
  if (!FStmt || sqlite3_stmt_readonly(FStmt)) return;
  for (SqliteStatement *other : FSession->Statements)
    if (other != this && other->FStreaming) other->BufferRest();
}

// The rows not handed out yet, and the current one, move into the row buffer; the reader goes
// on from the same row without noticing. A failure met while reading ahead is raised by the
// Next that passes the rows read.
void SqliteStatement::BufferRest() {
  sqlite3_stmt *stmt = FStmt;
  FRows.clear();
  FCurrent = -1;
  FPendingError.clear();
  const int columns = static_cast<int>(FColumns.size());
  auto keep = [&] {
    Row row;
    row.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back(StoredValue(stmt, i));
    FRows.push_back(std::move(row));
  };
  if (FFirstPending || FOnRow) {
    keep();
    if (!FFirstPending) FCurrent = 0;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        keep();
        continue;
      }
      if (rc != SQLITE_DONE) {
        try {
          SqliteFail(FSession->Db, rc);
        } catch (const std::exception &e) {
          FPendingError = e.what();
        }
      }
      break;
    }
  }
  sqlite3_reset(stmt);
  FStreaming = FFirstPending = FOnRow = false;
}

void SqliteStatement::Close() {
  ClearRows();
  if (FStreaming && FStmt && FSession->Db) sqlite3_reset(FStmt);
  FStreaming = FFirstPending = FOnRow = false;
}

}  // namespace Plexaro::Dbx
