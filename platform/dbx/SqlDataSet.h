// The SQL data sets of the driver framework: TCustomSQLDataSet runs a query, a table, a stored
// procedure or a schema list on a TSQLConnection and reads the rows forward, one current row
// at a time; TSQLDataSet, TSQLQuery and TSQLStoredProc are its published forms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/Params.h"
#include "platform/dbx/DriverApi.h"
#include "platform/dbx/SqlConnection.h"
#include "platform/rtl/Strings.h"

namespace Plexaro {

enum TSQLCommandType { ctQuery, ctTable, ctStoredProc };

// A read-only, unidirectional data set: First is allowed (it runs the statement again once
// rows were read), moving backwards or to the last row raises "Operation not allowed on a
// unidirectional dataset". Without SQLConnection every operation that needs the server
// raises "SQLConnection property required for this operation"; with a closed one it opens it.
class TCustomSQLDataSet : public TDataSet {
 public:
  explicit TCustomSQLDataSet(TComponent *owner);
  ~TCustomSQLDataSet() override;
  void BeforeDestruction() override;

  // ---- The statement
  // Changing the connection, the command type or the command text closes an open data set
  // and drops the prepared statement.
  TSQLConnection *SQLConnection() const { return FSQLConnection; }
  virtual void SetSQLConnection(TSQLConnection *value);
  TSQLCommandType CommandType() const { return FCommandType; }
  virtual void SetCommandType(TSQLCommandType value);
  // ctQuery: a statement whose :name parameters become Params when ParamCheck is on (values
  // of names that stay are kept); ctTable: a table name, read as "select * from" it with
  // each part of the name quoted; ctStoredProc: a procedure name, whose parameters are read
  // from the server while connected (else at the first execute, open or prepare). Needs no
  // open connection.
  const std::string &CommandText() const { return FCommandText; }
  virtual void SetCommandText(const std::string &value);
  TParams &Params() { return FParams; }
  const TParams &Params() const { return FParams; }
  void SetParams(const TParams *value) { FParams.Assign(value); }
  int ParamCount() const { return FParams.Count(); }
  TParam *ParamByName(const std::string &name) const { return FParams.ParamByName(name); }
  // A query's Params are read from its text in the dialect of the connection's server (its
  // comments and literals). A text that came while the connection was not connected was read
  // in the default dialect; this reads it again once the connection is connected, keeping the
  // values of the names that stay. True when that changed the parameter list.
  bool ParseParamsInDialect();
  // Off: the text goes to the driver as written and Params bind by position to its "?".
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool value) { FParamCheck = value; }
  // On: opening a query or table marks the fields of the table's primary key pfInKey.
  bool GetMetadata() const { return FGetMetadata; }
  void SetGetMetadata(bool value) { FGetMetadata = value; }
  // Preparing opens the connection and keeps the driver statement until unprepared.
  bool Prepared() const { return FPrepared || IsCursorOpen(); }
  void SetPrepared(bool value);
  // Runs the statement without reading rows and returns the rows it affected; output
  // parameters receive their values. Direct execution prepares nothing to keep.
  int ExecSQL(bool execDirect = false);
  int RowsAffected() const { return FRowsAffected; }

  // ---- Schema lists: instead of the command, the next open lists the tables, columns,
  // indexes, procedures or procedure parameters of the connection in its metadata generation
  // (stNoSchema goes back to the command). Stored only; an open data set keeps its rows.
  void SetSchemaInfo(TSchemaType schemaType, const std::string &schemaObjectName,
                     const std::string &schemaPattern, const std::string &packageName = std::string());
  TSchemaType SchemaInfoType() const { return FSchemaType; }
  const std::string &SchemaInfoObjectName() const { return FSchemaObjectName; }
  const std::string &SchemaInfoPattern() const { return FSchemaPattern; }
  // The schema the lists are limited to; empty means the connection's default.
  const std::string &SchemaName() const { return FSchemaName; }
  void SetSchemaName(const std::string &value) { FSchemaName = value; }

  // ---- Values and provider support
  bool GetFieldData(TField *field, Variant &value) override;
  // The value of the current row as the driver gave it, in place.
  bool GetStoredValue(TField *field, TStoredValue &value) override;
  std::string PSGetTableName() override;
  int PSExecuteStatement(const std::string &sql, TParams *params,
                         TComponentPtr<TDataSet> *resultSet = nullptr) override;
  bool PSInTransaction() override;
  void PSStartTransaction() override;
  void PSEndTransaction(bool commit) override;
  bool PSIsSQLBased() override { return true; }
  TParams *PSGetParams() override { return &FParams; }
  void PSSetParams(TParams *params) override;
  void PSSetCommandText(const std::string &commandText) override;
  const TServerDialect *PSGetDialect() override;
  std::string PSGetCommandText() override;
  std::string PSGetQuoteChar() override;
  // The driver's description of the result column a field reads (its base table and column
  // among them); nullptr for a field of no column or before the statement ran.
  const Dbx::ColumnDesc *ColumnOf(const TField *field) const;
  // The same by the name of a field definition, also while the data set is closed.
  const Dbx::ColumnDesc *ColumnOf(const std::string &fieldName);

 protected:
  void OpenCursor(bool infoQuery = false) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FCursorOpen; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TGetMode mode) override;
  bool GetCanModify() override { return false; }
  void Notification(TComponent *component, TOperation operation) override;

 private:
  friend class TSQLConnection;
  // The connection, opened when closed; raises without one.
  TSQLConnection &CheckConnection();
  // The driver statement for the command, prepared on first need, with Params bound.
  Dbx::Statement &PrepareStatement();
  void BindParams(Dbx::Statement &statement);
  void ReadOutputParams(Dbx::Statement &statement);
  // The statement ran: the connection may close when it is to keep no idle connection.
  void StatementDone();
  void FreeStatement();
  void ReadProcedureParams();
  // Params from a query's text in the dialect known now, values of the names that stay kept.
  void ParseQueryParams();
  std::string TableSQL() const;
  void MarkKeyFields();
  void Execute();  // runs the open's statement or schema list

  TSQLConnection *FSQLConnection = nullptr;
  TSQLCommandType FCommandType = ctQuery;
  std::string FCommandText;
  TParams FParams{this};
  bool FParamCheck = true;
  bool FGetMetadata = true;
  bool FPrepared = false;
  bool FProcParamsPending = false;  // a procedure name came while disconnected
  bool FParamsInDialect = false;    // Params were read in the connected server's dialect
  int FRowsAffected = 0;
  TSchemaType FSchemaType = stNoSchema;
  std::string FSchemaObjectName, FSchemaPattern, FSchemaName;

  std::unique_ptr<Dbx::Statement> FStatement;
  std::vector<std::string> FOccurrenceNames;  // parameter name of each "?" (ParamCheck on)
  bool FCursorOpen = false;
  bool FHasRows = false;     // the statement ran and its rows are readable
  bool FOnRow = false;       // FRow holds the current row
  bool FAtEnd = false;       // the statement has no rows left
  bool FReplayFirst = false; // back before the first row, which FRow still holds
  bool FStatementIsSchema = false;  // FStatement is a schema list, never kept prepared
  long FFetched = 0;         // rows read since the statement ran
  std::vector<Variant> FRow;  // the current row, kept after the last one was passed
  std::vector<Variant> FSpareRow;  // the row being read
  std::vector<Dbx::ColumnDesc> FColumnDescs;  // of the statement that ran last
  TSQLConnection::TStatementTransaction FPSTransaction;  // the provider's own, while it applies
};

// The SQL data set with its statement members published.
class TSQLDataSet : public TCustomSQLDataSet {
 public:
  explicit TSQLDataSet(TComponent *owner) : TCustomSQLDataSet(owner) {}
};

// A query: its statement is SQL (one change of the lines sets the command text).
class TSQLQuery : public TCustomSQLDataSet {
 public:
  explicit TSQLQuery(TComponent *owner);
  ~TSQLQuery() override;

  TStrings *SQL() const { return FSQL.get(); }
  void SetSQL(const TStrings *value) { FSQL->Assign(value); }
  void Prepare() { SetPrepared(true); }
  void UnPrepare() { SetPrepared(false); }

 private:
  void SQLChanged();
  std::unique_ptr<TStringList> FSQL;
};

// A stored procedure by name. Its parameters come from the server where the driver has
// procedures; ExecProc runs it and writes the output parameters back.
class TSQLStoredProc : public TCustomSQLDataSet {
 public:
  explicit TSQLStoredProc(TComponent *owner);

  const std::string &StoredProcName() const { return CommandText(); }
  void SetStoredProcName(const std::string &value) { SetCommandText(value); }
  int ExecProc() { return ExecSQL(false); }
  void Prepare() { SetPrepared(true); }
  void UnPrepare() { SetPrepared(false); }
};

}  // namespace Plexaro
