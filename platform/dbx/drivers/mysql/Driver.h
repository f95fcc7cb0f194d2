// The MySQL driver (a module over MariaDB Connector/C): its driver, connection and statement
// classes and the type rules they share. See platform/dbx/README.md for the type mapping.
#pragma once

#include <mysql.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "platform/dbx/RowSet.h"

namespace Plexaro::Dbx {

inline constexpr const char *MySqlDriverName = "MySQL";

class MySqlStatement;

// The storage behind one MYSQL_BIND, for parameters and for fetched columns.
struct MySqlBuffer {
  int64_t Integer = 0;
  double Double = 0;
  float Single = 0;
  signed char Tiny = 0;
  MYSQL_TIME Time{};
  std::string Bytes;
  unsigned long Length = 0;
  my_bool IsNull = 0;
  my_bool Error = 0;
};
// The open connection, shared by a connection and its statements so that a statement outliving
// its connection finds the handle gone instead of freed.
struct MySqlSession {
  MYSQL *Db = nullptr;
  std::set<MySqlStatement *> Statements;  // live statements, closed before the connection
  int64_t LastIdentity = 0;               // of the last statement that generated one
  TTransIsolationLevel DefaultIsolation = xilREADCOMMITTED;  // "MySQL TransIsolation"
  // The one result whose rows the server is still sending: until they are all read the
  // connection takes no other command. Either a statement's (which reads them as asked for, or
  // was closed half read), or the handle of a statement freed half read.
  MySqlStatement *Pending = nullptr;
  MYSQL_STMT *PendingHandle = nullptr;
  std::vector<MYSQL_BIND> PendingBinds;     // the handle's result binds, and what they point at
  std::vector<MySqlBuffer> PendingBuffers;
  // How the connection was made: a result dropped half read is stopped over a second
  // connection of the same user (see MySqlDropRows).
  DriverParams Params;
};

// Opens a connection with the driver's options; nullptr, with the reason in why and the client
// library's code, when it cannot.
MYSQL *MySqlConnect(const DriverParams &params, std::string &why, int &code);
// Ends a result whose rows the server is still sending and that no one reads any longer, so
// the connection takes the next command: a short rest is read and dropped; a longer one is
// stopped on the server (KILL QUERY ID, over a second connection), which takes a few
// milliseconds where reading it to its end takes a second per million rows.
void MySqlDropRows(MySqlSession &session, MYSQL_STMT *stmt);


// Before a command goes to the server: the rows another statement is still being sent are read
// into its memory, so its reader goes on from the same row; a result no one reads any longer is
// dropped (the rest read and thrown away). self, when given, is the statement about to run.
void MySqlSettle(MySqlSession &session, const MySqlStatement *self = nullptr);

[[noreturn]] void MySqlFail(MYSQL *db);
[[noreturn]] void MySqlStmtFail(MYSQL_STMT *stmt);
// Runs a fixed statement of the driver's own (session settings, transaction control).
void MySqlRun(MYSQL *db, const std::string &sql);
// Prepares sql on the session's connection; raises with the server's message when it refuses.
MYSQL_STMT *MySqlPrepare(MySqlSession &session, const std::string &sql);
// The driver's statement for a catalog query (RunCatalogQuery runs it): it looks nothing up
// about its own result columns.
std::unique_ptr<Statement> MySqlCatalogStatement(const std::shared_ptr<MySqlSession> &session, const std::string &sql);

// The first statement of sql without the semicolon that ends it; raises SNoStatement when there
// is none and SSecondStatement when another follows.
std::string MySqlFirstStatement(const std::string &sql);
// A procedure name ("name" or "db.name", parts possibly quoted) as quoted SQL text.
std::string MySqlRoutineName(const std::string &name);

// Type rules (Types.cpp).
struct MySqlType {
  TFieldType DataType = ftUnknown;
  int Size = 0, Precision = 0, Scale = 0;
  bool Fixed = false, Unicode = false, Long = false, Unsigned = false;
};
// A result column as the client library describes it.
ColumnDesc MySqlColumnOf(const MYSQL_FIELD &field);
// A column or parameter as information_schema describes it (DATA_TYPE, COLUMN_TYPE, ...).
MySqlType MySqlTypeOfName(const std::string &dataType, const std::string &columnType, int64_t charLength,
                          int64_t precision, int64_t scale, bool binary);
std::string MySqlTypeName(const MYSQL_FIELD &field);

// Where a result column comes from ("" for an expression).
struct MySqlOrigin {
  std::string Schema, Table, Column;
};

// One bound value, kept as the caller gave it until the statement runs.
struct MySqlParam {
  Variant Value;
  TFieldType Type = ftUnknown;
};

void BindParam(MYSQL_BIND &bind, MySqlBuffer &buffer, const MySqlParam &param, int index);
// Whether the server runs array executes (MariaDB's bulk operations, with DEFAULT indicators).
bool MySqlBulkSupported(MYSQL *db);

// The kept arrays of one parameter of an array execute.
struct MySqlArrayColumn {
  std::vector<char> Fixed;          // numbers side by side
  std::vector<MYSQL_TIME> Times;    // times, pointed at one by one
  std::string Arena;                // texts and bytes one after another
  std::vector<size_t> Offsets;      // of each value in Arena
  std::vector<char *> Pointers;     // what the client library reads
  std::vector<unsigned long> Lengths;
  std::vector<char> Indicators;     // STMT_INDICATOR_NONE, _NULL or _DEFAULT per row
};
// Prepares bind to fetch a column of field's type; variable-length columns get no buffer and
// are fetched by length afterwards.
void BindResult(MYSQL_BIND &bind, MySqlBuffer &buffer, const MYSQL_FIELD &field);
bool IsVariableLength(const MYSQL_FIELD &field);
// The fetched value, as the Variant kind the column's field type reads (see Value): a value
// that does not fit stays as its text and raises on reading.
Variant FetchedValue(const MySqlBuffer &buffer, const MYSQL_FIELD &field, const ColumnDesc &column);
Variant ReadValue(const Variant &stored, const ColumnDesc &column);

class MySqlDriver : public Driver {
 public:
  std::string Name() const override { return MySqlDriverName; }
  std::vector<std::string> DefaultParams() const override;

 protected:
  std::unique_ptr<Connection> DoConnect(const DriverParams &params) override;
};

class MySqlConnection : public Connection {
 protected:
  std::unique_ptr<Statement> PrepareCatalogQuery(const std::string &sql) override {
    return MySqlCatalogStatement(FSession, sql);
  }

 public:
  explicit MySqlConnection(const DriverParams &params);
  ~MySqlConnection() override;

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
  TSqlDialect Dialect() const override { return TSqlDialect::MySql(); }
  bool HasInsertDefaultValues() const override { return false; }

  std::vector<TableInfo> GetTables(const SchemaFilter &filter, bool systemTables) override;
  std::vector<ColumnInfo> GetColumns(const std::string &schema, const std::string &table,
                                     const std::string &columnPattern) override;
  std::vector<IndexInfo> GetIndexes(const std::string &schema, const std::string &table) override;
  std::vector<ProcedureInfo> GetProcedures(const SchemaFilter &filter) override;
  std::vector<ProcedureParamInfo> GetProcedureParams(const std::string &schema, const std::string &procedure,
                                                     const std::string &paramPattern) override;

  void Close() override;
  bool Connected() const override { return FSession->Db != nullptr; }

 private:
  MYSQL *Db() const;  // raises when closed
  std::unique_ptr<MySqlStatement> PrepareText(const std::string &sql);

  std::shared_ptr<MySqlSession> FSession;
};

class MySqlStatement : public BufferedStatement {
 public:
  MySqlStatement(std::shared_ptr<MySqlSession> session, MYSQL_STMT *stmt, std::string sql, bool countsRows);
  ~MySqlStatement() override;

  int ParamCount() const override;
  void Bind(int index, const Variant &value, TFieldType type) override;
  void ClearBindings() override;
  void Execute() override;
  int64_t RowsAffected() const override { return FRowsAffected; }
  const std::vector<ColumnDesc> &Columns() const override { return FColumns; }
  Variant OutputValue(int index) const override;
  void Close() override;
  // A forward-only SELECT (or WITH) reads its rows as Next asks for them, straight off the
  // connection: no cursor, so the server builds no temporary table and the first row comes at
  // once. Other statements, and procedure calls, buffer. While such rows are coming the
  // connection runs nothing else, so any other command on it (another statement, a commit, a
  // rollback, DDL) first has the rest read into memory (see MySqlSettle): the reader sees no
  // difference, and a failure met on that read is raised by the Next past the rows read.
  void SetForwardOnly(bool value) override { FForwardOnly = value; }
  bool Streaming() const override { return FStreamed; }
  // Array binding: a few hundred rows per execute; a chunk the server refuses (undone by the
  // server as one statement) is run again row by row, so the failing row is the one reported.
  // Unassigned values take the column's DEFAULT. Procedure calls run row by row.
  BulkResult ExecuteBulk(const std::vector<std::vector<Variant>> &rows, const std::vector<TFieldType> &types) override;

  // Makes this statement a procedure call: params in call order; a Result parameter means a
  // function whose value comes back as the one column of its row.
  void SetProcedure(std::vector<ProcedureParamDesc> params, bool function);
  void Detach();  // the connection closes: release the handle now
  // The session's pending result is this statement's: its rows into memory, or, when it was
  // closed half read, dropped.
  void Settle();
  void SetCatalogQuery() { FGeneratedChecked = true; }  // the driver's own query: no metadata look-ups

 protected:
  bool Streams() const override { return FReading; }
  bool FetchRow(Row &row) override { return FetchStreamRow(row); }
  Variant ReadStored(const Variant &stored, const ColumnDesc &column) const override { return ReadValue(stored, column); }

 private:
  MYSQL_STMT *Stmt() const;  // raises when the connection is gone
  // Fetches the current result set into columns and rows.
  void FetchResult(std::vector<ColumnDesc> &columns, std::vector<Row> &rows, std::vector<MySqlOrigin> &origins);
  // The values of the row just fetched into buffers.
  Row FetchedRow(std::vector<MYSQL_BIND> &binds, std::vector<MySqlBuffer> &buffers, const MYSQL_FIELD *fields,
                 const std::vector<ColumnDesc> &columns);
  void OpenStream();                // after an execute whose rows are read as asked for
  bool FetchStreamRow(Row &row);    // false at the end, which ends the stream
  void EndStream();                 // drops what the server still sends, if anything
  void ReadRestIntoMemory();        // the current row stays current; the rest into FRows
  void LookUpGeneratedColumns();    // by the prepared description, before anything executes
  void ReadResults();  // every result set of the execute, to the end
  void Discard();      // drops what is left of an execute that failed
  [[noreturn]] void FailExecute();  // raises the execute's error once the statement is clean
  void MarkGeneratedColumns();  // looked up, then set read-only
  void MapCallOutputs();
  int PlaceholderOf(int index) const;  // the placeholder a parameter binds to, -1 for none
  // Runs rows [from, from + count) as one array execute; false, with the message in error,
  // when the server refused it or the rows cannot be bound as arrays (a column whose values
  // change their kind, a value that cannot be bound).
  bool ExecuteArray(const std::vector<std::vector<Variant>> &rows, size_t from, size_t count,
                    const std::vector<TFieldType> &types, std::string &error);

  std::shared_ptr<MySqlSession> FSession;
  MYSQL_STMT *FStmt;
  std::string FSql;
  bool FCountsRows;  // DML: rows affected are reported
  bool FSelect = false;  // a SELECT (or WITH ... SELECT), for which the server keeps cursors
  std::vector<MySqlParam> FParams;
  std::vector<ColumnDesc> FColumns;
  int64_t FRowsAffected = 0;
  // Procedure calls.
  std::vector<ProcedureParamDesc> FProcParams;
  bool FProcedure = false, FFunction = false;
  std::vector<ColumnDesc> FOutColumns;
  Row FOutRow;  // the OUT and INOUT values (a function: its value)
  // A CALL written as text: the OUT row's slot of each placeholder, -1 for an input.
  bool FCallMapped = false;
  std::vector<int> FPlainOutSlots;
  // Generated columns of the result, looked up once.
  std::vector<MySqlOrigin> FOrigins;
  bool FGeneratedChecked = false;
  std::vector<size_t> FGeneratedColumns;
  // Array executes: the kept arrays, their binds, and one value's scratch binding.
  std::vector<MySqlArrayColumn> FArray;
  std::vector<MYSQL_BIND> FArrayBinds;
  MySqlBuffer FScratch;
  // Rows read as asked for.
  bool FForwardOnly = false;
  bool FStreamed = false;     // the last execute's rows were read as asked for
  bool FRowsComing = false;   // the server is still sending them
  bool FReading = false;      // and Next fetches them (false once closed half read)
  std::vector<MySqlOrigin> FPreparedOrigins;  // the result columns' origins as prepared
  MYSQL_RES *FCursorMeta = nullptr;
  const MYSQL_FIELD *FCursorFields = nullptr;
  std::vector<MYSQL_BIND> FCursorBinds;
  std::vector<MySqlBuffer> FCursorBuffers;
};

}  // namespace Plexaro::Dbx
