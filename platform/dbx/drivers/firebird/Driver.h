// The Firebird driver (a module over fbclient): its driver, connection and statement classes
// and the type rules they share. See platform/dbx/README.md for the type mapping.
#pragma once

#include <ibase.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "platform/dbx/RowSet.h"

namespace Plexaro::Dbx {

inline constexpr const char *FirebirdDriverName = "Firebird";
inline constexpr unsigned short FirebirdDialect = 3;

class FirebirdStatement;

// The attachment, shared by a connection and its statements so that a statement outliving its
// connection finds the handle gone instead of freed.
struct FirebirdSession {
  isc_db_handle Db = 0;
  isc_tr_handle Tr = 0;  // the transaction begun through the connection; 0 when none
  std::set<FirebirdStatement *> Statements;  // live statements, dropped before detaching
  TTransIsolationLevel DefaultIsolation = xilREADCOMMITTED;  // "Firebird TransIsolation"
  int LockTimeout = 10;  // seconds; 0 waits for no lock at all
  int64_t LastIdentity = 0;
};

// Ends the attachment: its cursors, its transaction (rolled back), its statements, itself.
void FirebirdDetach(FirebirdSession &session);
[[noreturn]] void FirebirdFail(const ISC_STATUS *status, const std::string &context = "");
void FirebirdCheck(const ISC_STATUS *status);  // raises when status holds an error
// The transaction parameter block for an isolation level.
std::string FirebirdTpb(TTransIsolationLevel level, int lockTimeout, bool readOnly);

// The transaction a statement runs in: the connection's own, or one of its own committed
// when the work is done (and rolled back when it fails).
class FirebirdWork {
 public:
  explicit FirebirdWork(FirebirdSession &session, bool readOnly = false);
  ~FirebirdWork();
  isc_tr_handle *Tr() { return FOwn ? &FOwnTr : &FSession.Tr; }
  void Done();  // commits a transaction of its own
  // Hands a transaction of its own to the caller (who ends it); 0 when the work runs in the
  // connection's transaction.
  isc_tr_handle Keep() {
    const isc_tr_handle kept = FOwn ? FOwnTr : 0;
    FOwnTr = 0;
    return kept;
  }

 private:
  FirebirdSession &FSession;
  bool FOwn;
  isc_tr_handle FOwnTr = 0;
};

// An XSQLDA of n variables, in memory aligned for it.
class FirebirdSqlDa {
 public:
  explicit FirebirdSqlDa(int n = 1) { Resize(n); }
  void Resize(int n);
  XSQLDA *Da() { return reinterpret_cast<XSQLDA *>(FMemory.data()); }
  int Count() { return Da()->sqld; }
  int Capacity() { return Da()->sqln; }
  XSQLVAR &Var(int i) { return (&Da()->sqlvar[0])[i]; }

 private:
  std::vector<std::max_align_t> FMemory;
};

// The first statement of sql without the semicolon that ends it; raises SNoStatement when there
// is none and SSecondStatement when another follows.
std::string FirebirdFirstStatement(const std::string &sql);
// A name as the server stores it: an unquoted name in upper case, a quoted one as written.
std::string FirebirdStoredName(const std::string &name);
// The driver's statement for a catalog query (RunCatalogQuery runs it): it looks nothing up
// about its own result columns.
std::unique_ptr<Statement> FirebirdCatalogStatement(const std::shared_ptr<FirebirdSession> &session, const std::string &sql);

// Type rules (Types.cpp).
struct FirebirdColumnFacts {
  bool Known = false;     // the column belongs to a table or view
  bool Identity = false;  // GENERATED ... AS IDENTITY
  bool Computed = false;  // COMPUTED BY
  int Precision = 0;      // declared digits of a NUMERIC or DECIMAL
  int CharLength = 0;     // declared characters of a CHAR or VARCHAR
};
ColumnDesc FirebirdColumnOf(XSQLVAR &var, const FirebirdColumnFacts &facts);
// The characters a CHAR or VARCHAR variable holds; -1 for other types.
int FirebirdTextChars(const XSQLVAR &var);
// A column or parameter as RDB$FIELDS describes it.
struct FirebirdType {
  TFieldType DataType = ftUnknown;
  int Size = 0, Precision = 0, Scale = 0;
  std::string TypeName;
  bool Fixed = false, Unicode = false, Long = false;
};
FirebirdType FirebirdTypeOfField(int fieldType, int subType, int length, int precision, int scale, int charLength,
                                 int charsetId);
// Buffers for a described output variable; the value of one fetched row.
void AllocateOutput(XSQLVAR &var, std::vector<char> &data, short &indicator);
Variant FetchedValue(FirebirdSession &session, isc_tr_handle *tr, XSQLVAR &var, const ColumnDesc &column);
Variant ReadValue(const Variant &stored, const ColumnDesc &column);
// Sets an input variable from a bound value; blobs are written in tr.
void BindInput(FirebirdSession &session, isc_tr_handle *tr, XSQLVAR &var, std::vector<char> &data, short &indicator,
               const Variant &value, TFieldType type, int index);

class FirebirdDriver : public Driver {
 public:
  std::string Name() const override { return FirebirdDriverName; }
  std::vector<std::string> DefaultParams() const override;

 protected:
  std::unique_ptr<Connection> DoConnect(const DriverParams &params) override;
};

class FirebirdConnection : public Connection {
 protected:
  std::unique_ptr<Statement> PrepareCatalogQuery(const std::string &sql) override {
    return FirebirdCatalogStatement(FSession, sql);
  }

 public:
  explicit FirebirdConnection(const DriverParams &params);
  ~FirebirdConnection() override;

  std::unique_ptr<Statement> Prepare(const std::string &sql) override;
  std::unique_ptr<Statement> PrepareProcedure(const std::string &name,
                                              const std::vector<ProcedureParamDesc> &params) override;
  void BeginTransaction(TTransIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  int TransactionDepth() const override { return FSession->Tr ? 1 : 0; }
  int64_t LastIdentity() override;
  std::string QuoteChar() const override { return "\""; }
  std::string QuoteIdentifier(std::string_view name) const override { return QuoteName(name, '"', '"'); }
  DriverCapabilities Capabilities() const override;
  bool SetOption(int option, const Variant &value) override { return false; }
  bool IsReservedWord(std::string_view word) const override;
  TSqlDialect Dialect() const override { return TSqlDialect::Firebird(); }

  std::vector<TableInfo> GetTables(const SchemaFilter &filter, bool systemTables) override;
  std::vector<ColumnInfo> GetColumns(const std::string &schema, const std::string &table,
                                     const std::string &columnPattern) override;
  std::vector<IndexInfo> GetIndexes(const std::string &schema, const std::string &table) override;
  std::vector<ProcedureInfo> GetProcedures(const SchemaFilter &filter) override;
  std::vector<ProcedureParamInfo> GetProcedureParams(const std::string &schema, const std::string &procedure,
                                                     const std::string &paramPattern) override;

  void Close() override;
  bool Connected() const override { return FSession->Db != 0; }

 private:
  void CheckOpen() const;
  // The statement that reports the identity of an INSERT ... VALUES into a table with an
  // identity column: sql with RETURNING that column, or "" when sql is not such an insert.
  std::string WithIdentityReturning(const std::string &sql);

  std::shared_ptr<FirebirdSession> FSession;
};

// What a procedure call needs beyond its statement.
struct FirebirdCall {
  std::vector<ProcedureParamDesc> Params;  // in call order
  bool Selectable = false;                 // SELECT * FROM p(...): rows, outputs from the first
};

class FirebirdStatement : public BufferedStatement {
 public:
  // Prepares sql in the session's current transaction (or one of its own).
  FirebirdStatement(std::shared_ptr<FirebirdSession> session, const std::string &sql);
  ~FirebirdStatement() override;

  int ParamCount() const override;
  void Bind(int index, const Variant &value, TFieldType type) override;
  void ClearBindings() override;
  void Execute() override;
  int64_t RowsAffected() const override { return FRowsAffected; }
  const std::vector<ColumnDesc> &Columns() const override { return FResultColumns; }
  Variant OutputValue(int index) const override;
  void Close() override;
  BulkResult ExecuteBulk(const std::vector<std::vector<Variant>> &rows, const std::vector<TFieldType> &types) override;

  void SetCall(FirebirdCall call) { FCall = std::make_unique<FirebirdCall>(std::move(call)); }
  // The RETURNING clause was added by the driver: its value is the identity, not a row.
  void SetIdentityReturning() { FIdentityReturning = true; }
  void SetCatalogQuery() { FCatalog = true; }  // the driver's own query: no column look-ups
  void Detach();  // the connection closes: drop the handle now
  void SetForwardOnly(bool value) override { FForwardOnly = value; }
  bool Streaming() const override { return FStreamed; }
  // The connection's transaction is about to end: a cursor open in it reads the rest of its
  // rows into memory, and the reader goes on from there.
  void Materialize();

 protected:
  bool Streams() const override { return FCursorOpen; }
  bool FetchRow(Row &row) override { return FetchCursorRow(row); }
  Variant ReadStored(const Variant &stored, const ColumnDesc &column) const override { return ReadValue(stored, column); }

 private:
  isc_stmt_handle *Stmt() const;  // raises when the connection is gone
  void Describe();  // the result columns, with the catalog facts the descriptor lacks
  int PlaceholderOf(int index) const;  // -1 for an output of a procedure call
  isc_tr_handle *CursorTr();           // the transaction the open cursor reads in
  bool FetchCursorRow(Row &row);       // false at the end, which closes the cursor
  bool NamesNothing() const;           // a catalog query bound to a name too long for it
  void EndCursor(bool commit);         // closes the cursor and ends its own transaction

  std::shared_ptr<FirebirdSession> FSession;
  mutable isc_stmt_handle FStmt = 0;
  int FType = 0;  // isc_info_sql_stmt_...
  bool FCountsRows = false, FInsert = false;
  bool FInsertValues = false;  // INSERT ... VALUES: one row an execute
  bool FBulkInsert = false;    // within ExecuteBulk of such an insert: no count asked for
  bool FIdentityReturning = false, FCatalog = false, FDescribed = false;
  FirebirdSqlDa FIn, FOut;
  std::vector<XSQLVAR> FInDescribed;  // the parameters as the server described them
  std::vector<XSQLVAR> FOutDescribed;  // the result columns so, before their buffers were set
  std::vector<std::vector<char>> FOutData;
  std::vector<short> FOutInd;
  struct Bound {
    Variant Value;
    TFieldType Type = ftUnknown;
  };
  std::vector<Bound> FParams;
  std::vector<std::vector<char>> FInData;  // the input values as bound, kept between executes
  std::vector<short> FInInd;
  std::vector<ColumnDesc> FColumns;  // of the result, as described
  std::vector<ColumnDesc> FResultColumns;  // what Columns() shows after an execute
  int64_t FRowsAffected = 0;
  std::unique_ptr<FirebirdCall> FCall;
  Row FOutputs;  // a procedure call's output values, in the order of its outputs
  // Streaming.
  bool FForwardOnly = false;
  bool FStreamed = false;           // the last execute left its cursor open
  bool FCursorOpen = false;         // rows are still on the server
  isc_tr_handle FCursorOwnTr = 0;   // the cursor's own transaction; 0 in the connection's
};

}  // namespace Plexaro::Dbx
