// The SQLite driver (built in): its driver, connection and statement classes and the type
// rules they share. See platform/dbx/README.md for the declared-type mapping.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "platform/dbx/RowSet.h"

namespace Plexaro::Dbx {

inline constexpr const char *SqliteDriverName = "Sqlite";

class SqliteStatement;

// The open database, shared by a connection and its statements so that a statement outliving
// its connection finds the handle gone instead of freed.
struct SqliteSession {
  sqlite3 *Db = nullptr;
  std::set<SqliteStatement *> Statements;  // live statements, finalized before the database closes
};

[[noreturn]] void SqliteFail(sqlite3 *db, int rc);
void SqliteCheck(sqlite3 *db, int rc);

// What a table's own definition says about its columns.
struct SqliteTableFacts {
  std::string RowidColumn;                 // the INTEGER PRIMARY KEY column that is the rowid, or ""
  std::set<std::string> GeneratedColumns;  // computed columns: never written
};
SqliteTableFacts ReadTableFacts(const std::shared_ptr<SqliteSession> &session, const std::string &schema,
                                const std::string &table);

// The driver's statement for a catalog query (RunCatalogQuery runs it): its values come in
// SQLite's own storage classes (Null, int64, double, string, bytes).
std::unique_ptr<Statement> SqliteCatalogStatement(const std::shared_ptr<SqliteSession> &session, const std::string &sql);

// Type rules (Types.cpp).
struct SqliteDeclaredType {
  TFieldType DataType = ftUnknown;  // ftUnknown: no rule, the values decide
  int Size = 0, Precision = 0, Scale = 0;
};
SqliteDeclaredType MapDeclaredType(std::string_view declared);
bool IsRowidType(std::string_view declared);  // exactly INTEGER, as SQLite decides rowid aliases
// The type of a column without a declared type, from the storage classes of its values.
ColumnDesc TypeFromValues(const std::vector<Row> &rows, size_t column);
Variant ReadValue(const Variant &stored, const ColumnDesc &column);
// The current row's value of a column as ReadValue gives it, read from SQLite directly.
Variant ColumnValue(sqlite3_stmt *stmt, int index, const ColumnDesc &column);
void BindValue(sqlite3_stmt *stmt, int index, const Variant &value, TFieldType type);
Variant StoredValue(sqlite3_stmt *stmt, int column);
int StorageLength(TFieldType type, int size);

class SqliteDriver : public Driver {
 public:
  std::string Name() const override { return SqliteDriverName; }
  std::vector<std::string> DefaultParams() const override;

 protected:
  std::unique_ptr<Connection> DoConnect(const DriverParams &params) override;
};

class SqliteConnection : public Connection {
 protected:
  std::unique_ptr<Statement> PrepareCatalogQuery(const std::string &sql) override {
    return SqliteCatalogStatement(FSession, sql);
  }

 public:
  explicit SqliteConnection(const DriverParams &params);
  ~SqliteConnection() override;

  std::unique_ptr<Statement> Prepare(const std::string &sql) override;
  std::unique_ptr<Statement> PrepareProcedure(const std::string &name,
                                              const std::vector<ProcedureParamDesc> &params) override;
  void BeginTransaction(TTransIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  int TransactionDepth() const override;
  int64_t LastIdentity() override;
  std::string QuoteChar() const override { return "\""; }
  std::string QuoteIdentifier(std::string_view name) const override { return QuoteName(name, '"', '"'); }
  DriverCapabilities Capabilities() const override;
  bool SetOption(int option, const Variant &value) override { return false; }
  bool IsReservedWord(std::string_view word) const override;
  TSqlDialect Dialect() const override { return TSqlDialect::Sqlite(); }
  std::string ComparableValue(const std::string &sql, TFieldType type) const override;

  std::vector<TableInfo> GetTables(const SchemaFilter &filter, bool systemTables) override;
  std::vector<ColumnInfo> GetColumns(const std::string &schema, const std::string &table,
                                     const std::string &columnPattern) override;
  std::vector<IndexInfo> GetIndexes(const std::string &schema, const std::string &table) override;
  std::vector<ProcedureInfo> GetProcedures(const SchemaFilter &filter) override { return {}; }
  std::vector<ProcedureParamInfo> GetProcedureParams(const std::string &, const std::string &,
                                                     const std::string &) override {
    return {};
  }

  void Close() override;
  bool Connected() const override { return FSession->Db != nullptr; }

 private:
  sqlite3 *Db() const;  // raises when closed
  void Run(const char *sql);

  std::shared_ptr<SqliteSession> FSession;
};

class SqliteStatement : public BufferedStatement {
 public:
  SqliteStatement(std::shared_ptr<SqliteSession> session, sqlite3_stmt *stmt);
  ~SqliteStatement() override;

  int ParamCount() const override;
  void Bind(int index, const Variant &value, TFieldType type) override;
  void ClearBindings() override;
  void Execute() override;
  int64_t RowsAffected() const override { return FRowsAffected; }
  const std::vector<ColumnDesc> &Columns() const override { return FColumns; }
  bool Next() override;
  Variant Value(int column) const override;
  Variant OutputValue(int index) const override { return Unassigned; }
  void Close() override;
  void SetForwardOnly(bool value) override { FForwardOnly = value; }
  bool Streaming() const override { return FStreaming; }
  // Binds each row's values straight into SQLite's statement, the parameter count checked once.
  BulkResult ExecuteBulk(const std::vector<std::vector<Variant>> &rows, const std::vector<TFieldType> &types) override;

  void Detach();  // the connection closes: finalize now
  // The driver's own query: no look-ups about its columns, values as stored.
  void SetCatalogQuery() { FCatalog = true; }

 protected:
  Variant ReadStored(const Variant &stored, const ColumnDesc &column) const override {
    return FCatalog ? stored : ReadValue(stored, column);
  }

 private:
  sqlite3_stmt *Stmt() const;  // raises when the connection is gone
  void DescribeColumns();
  // Every column has a declared type the driver maps: its description needs no values, so
  // the rows can stay in SQLite.
  bool DeclaredTypesOnly() const;
  // Before this statement writes: the other streamed results of the connection into memory.
  void BufferOthersBeforeWrite();
  void BufferRest();

  std::shared_ptr<SqliteSession> FSession;
  sqlite3_stmt *FStmt;
  std::vector<ColumnDesc> FColumns;
  int64_t FRowsAffected = 0;
  bool FForwardOnly = false;  // stream the rows when the columns allow it
  bool FStreaming = false;    // the last Execute streams: the cursor is SQLite's own
  bool FFirstPending = false; // streaming: the first row is stepped, not yet handed out
  bool FOnRow = false;        // streaming: stepped onto a row that Value reads
  bool FCatalog = false;
};

}  // namespace Plexaro::Dbx
