// The driver interface: the whole contract between the driver framework and a database driver.
// A driver makes connections; a connection prepares statements, runs transactions and answers
// schema questions; a statement binds values, executes, and hands out buffered rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/ServerDialect.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

// The isolation codes of the older driver interface (xilREADCOMMITTED is 0).
enum TTransIsolationLevel { xilREADCOMMITTED, xilREPEATABLEREAD, xilDIRTYREAD, xilCUSTOM };

// The kinds of schema list a SQL data set asks for (SetSchemaInfo).
enum TSchemaType {
  stNoSchema, stTables, stSysTables, stProcedures, stColumns, stProcedureParams, stIndexes,
  stPackages, stUserNames,
};

}  // namespace Plexaro

namespace Plexaro::Dbx {

// A failure reported by a driver; NativeError is the client library's own code (0 when none).
class EDriverError : public EDatabaseError {
 public:
  explicit EDriverError(std::string message, int nativeError = 0)
      : EDatabaseError(std::move(message)), FNativeError(nativeError) {}
  int NativeError() const { return FNativeError; }

 private:
  int FNativeError;
};

// Connection parameters: name=value pairs in their order, names matched without case.
class DriverParams {
 public:
  DriverParams() = default;
  DriverParams(std::initializer_list<std::pair<std::string, std::string>> items);
  static DriverParams FromLines(const std::vector<std::string> &lines);  // "Name=Value" lines

  std::string Value(std::string_view name) const;  // "" when absent
  bool Has(std::string_view name) const;
  void Set(std::string_view name, std::string value);  // replaces the first match or appends
  void AddLine(std::string_view line);  // appends one "Name=Value" line (no "=": an empty value)
  std::vector<std::string> Lines() const;
  const std::vector<std::pair<std::string, std::string>> &Items() const { return FItems; }
  // The isolation of "<driverName> TransIsolation": "dirtyread", "repeatableread", else (empty,
  // either spelling of read committed, anything else) read committed.
  TTransIsolationLevel TransIsolation(std::string_view driverName) const;

 private:
  std::vector<std::pair<std::string, std::string>> FItems;
};

// Parameter names of our own that every driver understands.
inline constexpr const char *ParamMetaDataVersion = "MetaDataVersion";  // "3.0" or "4.0"

// One column of a result: how the data set builds its field definition.
struct ColumnDesc {
  std::string Name;               // as the server spells it
  TFieldType DataType = ftUnknown;
  int Size = 0;                   // characters (strings), bytes (fixed/varying bytes); else 0
  int Precision = 0;              // total digits (ftFMTBcd, ftBCD); else 0
  int Scale = 0;                  // digits after the point (ftFMTBcd, ftBCD); else 0
  bool NotNull = false;           // the column refuses NULL
  bool AutoIncrement = false;     // the server fills it (identity, rowid)
  bool ReadOnly = false;          // an expression or a generated column: not writable
  std::string TypeName;           // the declared type as the server has it, "" when none
  // Where the value comes from: the table and its column as the catalog spells them; both ""
  // for an expression. Only a column with a base column can be written back.
  std::string BaseTable;
  std::string BaseColumn;
};

enum class ParamDirection { Input, Output, InputOutput, Result };

// One parameter of a stored procedure call, in call order.
struct ProcedureParamDesc {
  std::string Name;
  ParamDirection Direction = ParamDirection::Input;
  TFieldType DataType = ftUnknown;
};

// A prepared statement. Placeholders are "?"; parameters and columns count from 0.
// Values by field type: ftString/ftFixedChar/ftMemo/ftWideString: string (UTF-8);
// ftSmallint/ftInteger/ftWord/ftAutoInc: int32 (int64 when the stored value does not fit);
// ftLargeint: int64; ftFloat: double; ftBoolean: bool; ftFMTBcd/ftBCD: TBcd;
// ftDate/ftTime/ftDateTime: TDateTime; ftTimeStamp: TSQLTimeStamp; ftBlob/ftBytes/ftVarBytes:
// TBytes; a NULL is Null. Unassigned binds as NULL.
using Row = std::vector<Variant>;

class Statement {
 public:
  virtual ~Statement() = default;
  virtual int ParamCount() const = 0;
  // type says how the value is meant (a TDateTime bound as ftDate sends only the date).
  virtual void Bind(int index, const Variant &value, TFieldType type) = 0;
  virtual void ClearBindings() = 0;
  // Runs the statement once. A statement that yields rows has them all buffered when this
  // returns, with the cursor before the first row; running it again starts afresh.
  virtual void Execute() = 0;
  virtual int64_t RowsAffected() const = 0;           // of the last Execute; 0 for DDL and queries
  virtual const std::vector<ColumnDesc> &Columns() const = 0;  // empty when no rows come back
  virtual bool Next() = 0;                            // false past the last row
  virtual Variant Value(int column) const = 0;        // of the current row
  virtual Variant OutputValue(int index) const = 0;   // an output parameter after a procedure call
  virtual void Close() = 0;                           // drops the buffered rows

  // Forward-only reading: when set, the following Executes leave the rows on the server and
  // Next steps its cursor one row at a time, so nothing holds the whole result; Close ends
  // the cursor. A driver (or a statement) that cannot stream buffers as before. Off by default.
  virtual void SetForwardOnly(bool value) { (void)value; }
  // Whether the last Execute left its rows on the server.
  virtual bool Streaming() const { return false; }

  // Bulk execute: runs the prepared statement once for every row of values (each row one
  // value per parameter, bound with the types given), a few hundred rows a round trip where
  // the client library offers it. Rows are written in order; the first row that fails stops
  // the run, and the rows before it stay written. Unassigned values: see
  // DriverCapabilities::BulkDefaults. The result is the count of rows written;
  // failedRow gets the failing row's index (-1 when none) and error its message.
  struct BulkResult {
    size_t Written = 0;   // rows written before the failing one (all of them when none failed)
    long FailedRow = -1;  // index in rows of the row that failed, -1 when none did
    std::string Error;    // that row's message, as Execute would have raised it
  };
  virtual BulkResult ExecuteBulk(const std::vector<std::vector<Variant>> &rows,
                                 const std::vector<TFieldType> &types);

 protected:
  // The row-by-row route: runRow(row) binds and runs one row; the first row that raises ends
  // the run with its index and message.
  template <class RunRow>
  static BulkResult EachRow(const std::vector<std::vector<Variant>> &rows, RunRow &&runRow) {
    BulkResult result;
    for (size_t r = 0; r < rows.size(); ++r) {
      try {
        runRow(rows[r]);
      } catch (const std::exception &e) {
        result.FailedRow = static_cast<long>(r);
        result.Error = e.what();
        return result;
      }
      ++result.Written;
    }
    return result;
  }
};

// What a connection can do; the data sets ask before they rely on it.
struct DriverCapabilities {
  bool Transactions = true;
  bool NestedTransactions = false;
  bool SchemaQualifiedNames = false;
  bool StoredProcedures = false;
  // ExecuteBulk takes an Unassigned value as the column's DEFAULT (as though the insert left
  // the column out) and a Null as NULL, within one statement. Without it, both bind as NULL.
  bool BulkDefaults = false;
};

enum class TableKind { Table, View, SystemTable, Synonym };

// Schema facts a driver reports; the framework lays them out as lists in either generation.
struct TableInfo {
  std::string Catalog, Schema, Name;
  TableKind Kind = TableKind::Table;
};

struct ColumnInfo {
  std::string Catalog, Schema, Table, Name;
  int Ordinal = 0;                // 1-based position in the table
  std::string TypeName;           // as declared
  TFieldType DataType = ftUnknown;
  int Length = 0;                 // characters or bytes; for numbers the storage size
  int Precision = 0;              // digits; for strings the length
  int Scale = 0;
  bool Nullable = true;
  bool AutoIncrement = false;
  bool RowId = false;             // the column is the row's own identifier
  std::string DefaultValue;       // the default's SQL text, "" when none
  bool FixedLength = false, Unicode = false, Long = false, Unsigned = false;
};

struct IndexColumnInfo {
  std::string Name;
  bool Ascending = true;
};

struct IndexInfo {
  std::string Catalog, Schema, Table, Name;
  std::string ConstraintName;     // the primary key or unique constraint it serves, else ""
  bool Primary = false, Unique = false;
  std::vector<IndexColumnInfo> Columns;  // in index order
  std::string Filter;             // a partial index's condition, "" when none
};

struct ProcedureInfo {
  std::string Catalog, Schema, Name;
  bool IsFunction = false;
  int InParams = 0, OutParams = 0;
};

struct ProcedureParamInfo {
  std::string Catalog, Schema, Procedure, Name;
  ParamDirection Direction = ParamDirection::Input;
  int Ordinal = 0;                // 1-based
  std::string TypeName;
  TFieldType DataType = ftUnknown;
  int Length = 0, Precision = 0, Scale = 0;
  bool Nullable = true;
};

// A filter on schema lists: an empty schema means the connection's default; a pattern uses
// % and _ as wildcards, "" matches every name.
struct SchemaFilter {
  std::string Schema;
  std::string Pattern;
};

class Driver;

// An open connection. Closing it (or destroying it) rolls back an open transaction; statements
// that outlive it fail with a clear message instead of touching freed handles.
class Connection : public TServerDialect {
 public:
  ~Connection() override = default;

  virtual std::unique_ptr<Statement> Prepare(const std::string &sql) = 0;
  virtual std::unique_ptr<Statement> PrepareProcedure(const std::string &name,
                                                      const std::vector<ProcedureParamDesc> &params) = 0;

  virtual void BeginTransaction(TTransIsolationLevel isolation) = 0;
  virtual void Commit() = 0;    // the innermost open transaction
  virtual void Rollback() = 0;  // the innermost open transaction
  virtual int TransactionDepth() const = 0;  // 0 when none is open
  bool InTransaction() const { return TransactionDepth() > 0; }

  virtual int64_t LastIdentity() = 0;  // of the last insert on this connection
  virtual std::string QuoteChar() const = 0;
  virtual std::string QuoteIdentifier(std::string_view name) const = 0;  // embedded quotes doubled
  virtual DriverCapabilities Capabilities() const = 0;
  // An option of the older interface's connection options (number and 32-bit or text value);
  // false when the driver does not know it. Callers ignore the result.
  virtual bool SetOption(int option, const Variant &value) = 0;

  // The dialect's words and forms, for the statements that the framework generates, are those
  // of TServerDialect: IsReservedWord (which every driver writes), Dialect, IdentifierRules,
  // HasInsertDefaultValues and ComparableValue.

  virtual std::vector<TableInfo> GetTables(const SchemaFilter &filter, bool systemTables) = 0;
  virtual std::vector<ColumnInfo> GetColumns(const std::string &schema, const std::string &table,
                                             const std::string &columnPattern) = 0;
  virtual std::vector<IndexInfo> GetIndexes(const std::string &schema, const std::string &table) = 0;
  virtual std::vector<ProcedureInfo> GetProcedures(const SchemaFilter &filter) = 0;
  virtual std::vector<ProcedureParamInfo> GetProcedureParams(const std::string &schema,
                                                             const std::string &procedure,
                                                             const std::string &paramPattern) = 0;

  virtual void Close() = 0;
  virtual bool Connected() const = 0;

  // The name of the driver that made the connection, and its metadata version ("4.0" or
  // "3.0"), both fixed by Driver::Connect.
  const std::string &DriverName() const { return FDriverName; }
  const std::string &MetaDataVersion() const { return FMetaDataVersion; }
  // A schema list in the connection's metadata generation, as a buffered statement.
  std::unique_ptr<Statement> OpenSchemaList(TSchemaType type, const std::string &schema,
                                            const std::string &objectName, const std::string &pattern);
  // A metadata command ("GetTables", "GetColumns", "GetIndexes", "GetIndexColumns",
  // "GetProcedures", "GetProcedureParameters" with its arguments), always in the 4.0 layout.
  std::unique_ptr<Statement> ExecuteMetaDataCommand(const std::string &text);

 protected:
  // Schema questions are answered by queries of the server's catalog: a driver supplies the
  // SQL, with a "?" for every name and pattern, and maps the rows to facts; CatalogQuery runs
  // it. PrepareCatalogQuery prepares the driver's statement for such a query (one that looks
  // nothing up about its own result columns); the default prepares it as any statement.
  virtual std::unique_ptr<Statement> PrepareCatalogQuery(const std::string &sql) { return Prepare(sql); }
  std::vector<Row> CatalogQuery(const std::string &sql, const std::vector<std::string> &params);

 private:
  friend class Driver;
  std::string FDriverName;
  std::string FMetaDataVersion = "4.0";
};

// The one runner of catalog queries, for a statement a driver prepared for one: binds params
// as text in order (names and patterns are never spliced into the text), executes and reads
// every row. Connection::CatalogQuery uses it, and so do a driver's statements that look up
// facts about their own columns.
std::vector<Row> RunCatalogQuery(Statement &query, const std::vector<std::string> &params);

// A database driver. Connect is the framework's; a driver implements DoConnect.
class Driver {
 public:
  virtual ~Driver() = default;
  virtual std::string Name() const = 0;
  virtual std::vector<std::string> DefaultParams() const = 0;  // "Name=Value" lines, in order

  // Connects with the given parameters and fixes the connection's metadata version: the
  // oldest build always reports "3.0"; the others "4.0" unless MetaDataVersion=3.0 asks for it.
  std::unique_ptr<Connection> Connect(const DriverParams &params);

 protected:
  virtual std::unique_ptr<Connection> DoConnect(const DriverParams &params) = 0;
};

// A loadable driver module exports one C function of this name and type. It returns a new
// driver (the caller owns it) when apiVersion equals DriverApiVersion, else nothing.
inline constexpr const char *DriverEntryPointName = "PlexaroDriverEntry";
inline constexpr int DriverApiVersion = 1;
using DriverEntryPoint = Driver *(*)(int apiVersion);
// Marks a module's entry point as the one symbol it shows (modules build with hidden symbols).
#define PLEXARO_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Quotes one name with the given quote characters, doubling embedded closing quotes.
std::string QuoteName(std::string_view name, char open, char close);

}  // namespace Plexaro::Dbx
