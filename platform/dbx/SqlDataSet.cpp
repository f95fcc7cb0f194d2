// The SQL data sets. The driver statement keeps the rows; the data set keeps only the current
// row, so that the row a reader stands on stays readable after the statement was read to its
// end. The first row is kept too: going back to the first record right after reading it
// (as a provider's reset does) replays it instead of running the statement again.
#include "platform/dbx/SqlDataSet.h"

#include <algorithm>

#include "platform/db/SqlParse.h"
#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"

namespace Plexaro {

namespace {

// A parameter of unknown type counts as input, so BindParams requires it to carry a value before
// the statement runs.
bool IsInputParam(const TParam &p) {
  return p.ParamType() == ptUnknown || p.ParamType() == ptInput || p.ParamType() == ptInputOutput;
}

// These are the parameters whose values ReadOutputParams copies back from the statement after
// execution; ptResult is included with the output kinds.
bool IsOutputParam(const TParam &p) {
  return p.ParamType() == ptOutput || p.ParamType() == ptInputOutput || p.ParamType() == ptResult;
}

// Every type not listed, ptUnknown and ptInput included, goes to the driver as an input parameter.
Dbx::ParamDirection DirectionOf(TParamType type) {
  switch (type) {
    case ptOutput: return Dbx::ParamDirection::Output;
    case ptInputOutput: return Dbx::ParamDirection::InputOutput;
    case ptResult: return Dbx::ParamDirection::Result;
    default: return Dbx::ParamDirection::Input;
  }
}

// This is the inverse of DirectionOf, used for the parameters the driver reports for a stored
// procedure; a direction the switch does not name falls to ptInput.
TParamType ParamTypeOf(Dbx::ParamDirection direction) {
  switch (direction) {
    case Dbx::ParamDirection::Output: return ptOutput;
    case Dbx::ParamDirection::InputOutput: return ptInputOutput;
    case Dbx::ParamDirection::Result: return ptResult;
    case Dbx::ParamDirection::Input: break;
  }
  return ptInput;
}

// The field type a value of no declared type is bound as.
TFieldType TypeOfValue(const Variant &v) {
  // BindParams uses this only when the parameter's DataType is ftUnknown. For example, a varInt64
  // value binds as ftLargeint. Any other variant type, null and empty included, binds as ftString,
  // so an undeclared output parameter, bound as Null, goes in as a string.
  switch (v.VarType()) {
    case varBoolean: return ftBoolean;
    case varInteger: return ftInteger;
    case varInt64: return ftLargeint;
    case varDouble: return ftFloat;
    case varDate: return ftDateTime;
    case varSQLTimeStamp: return ftTimeStamp;
    case varFMTBcd: return ftFMTBcd;
    case varBytes: return ftBlob;
    default: return ftString;
  }
}

// Field definitions carry a size only for the types that have one; BCD definitions carry the
// scale as their size and the digits as their precision.
int DefinitionSize(const Dbx::ColumnDesc &c) {
  // Integer, float, date and the other types not listed get size 0; for BCD, InternalInitFieldDefs
  // sets the precision separately.
  switch (c.DataType) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftBytes:
    case ftVarBytes: case ftGuid:
      return c.Size;
    case ftBCD: case ftFMTBcd:
      return c.Scale;
    default:
      return 0;
  }
}

// Only the first character of the driver's quote string is used. An empty one falls back to a
// double quote.
char QuoteOf(const Dbx::Connection &c) {
  const std::string q = c.QuoteChar();
  return q.empty() ? '"' : q.front();
}

}  // namespace

TCustomSQLDataSet::TCustomSQLDataSet(TComponent *owner) : TDataSet(owner) {}

TCustomSQLDataSet::~TCustomSQLDataSet() = default;

// The data set detaches from its connection before its driver statement is dropped, so the
// connection no longer lists it as a client.
void TCustomSQLDataSet::BeforeDestruction() {
  TDataSet::BeforeDestruction();
  if (FSQLConnection) {
    FSQLConnection->UnRegisterClient(this);
    RemoveFreeNotification(FSQLConnection);
    FSQLConnection = nullptr;
  }
  FreeStatement();
}

// The statement was prepared on that connection's driver connection, so it is freed before the
// pointer is cleared.
void TCustomSQLDataSet::Notification(TComponent *component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == opRemove && component == FSQLConnection) {
    FreeStatement();
    FSQLConnection = nullptr;
  }
}

// ---- The statement

void TCustomSQLDataSet::SetSQLConnection(TSQLConnection *value) {
  // Setting the same connection again is a no-op and keeps the prepared statement.
  if (value == FSQLConnection) return;
  if (Active()) Close();
  FreeStatement();
  FPrepared = false;
  if (FSQLConnection) {
    FSQLConnection->UnRegisterClient(this);
    RemoveFreeNotification(FSQLConnection);
  }
  FSQLConnection = value;
  // The parameters were parsed in the old connection's dialect, or in none. Clearing this makes
  // PrepareStatement parse them again in the new one.
  FParamsInDialect = false;
  if (value) value->RegisterClient(this);
}

void TCustomSQLDataSet::SetCommandType(TSQLCommandType value) {
  if (value == FCommandType) return;
  if (Active()) Close();
  FreeStatement();
  FPrepared = false;
  FCommandType = value;
  // Stored procedure parameters are read at once only when the connection is open and a name is
  // set; otherwise they stay pending until PrepareStatement. A query reparses its text; a table
  // keeps its parameters.
  if (value == ctStoredProc) {
    FProcParamsPending = true;
    if (FParamCheck && FSQLConnection && FSQLConnection->Connected() && !FCommandText.empty())
      ReadProcedureParams();
  } else {
    FProcParamsPending = false;
    if (value == ctQuery && FParamCheck) ParseQueryParams();
  }
}

void TCustomSQLDataSet::SetCommandText(const std::string &value) {
  const bool connected = FSQLConnection && FSQLConnection->Connected();
  // The same text is normally a no-op. The exception is a stored procedure whose parameters are
  // still pending on a now open connection: setting its name again reads them.
  if (value == FCommandText && !(FCommandType == ctStoredProc && FProcParamsPending && connected)) return;
  if (Active()) Close();
  FreeStatement();
  FPrepared = false;
  FCommandText = value;
  if (FCommandType == ctStoredProc) {
    FProcParamsPending = true;
    if (FParamCheck && connected && !value.empty()) ReadProcedureParams();
  } else if (FCommandType == ctQuery && FParamCheck) {
    ParseQueryParams();
  }
}

// The current values are snapshotted, the text is reparsed, and the values are given back to the
// new list. Without a driver the default dialect is used and FParamsInDialect stays false, so the
// text is parsed again once connected.
void TCustomSQLDataSet::ParseQueryParams() {
  const Dbx::Connection *driver = FSQLConnection ? FSQLConnection->DriverConnection() : nullptr;
  TParams old;
  old.Assign(&FParams);
  FParams.ParseSQL(FCommandText, true, nullptr, driver ? driver->Dialect() : TSqlDialect{});
  FParams.AssignValues(old);
  FParamsInDialect = driver != nullptr;
}

// The list is rebuilt only when the dialect finds other names, so parameters that stay the
// same stay the same objects.
bool TCustomSQLDataSet::ParseParamsInDialect() {
  // This returns true only when the list was rebuilt. For example, names found as "A","B" against
  // existing "a","b" compare equal under SameText, so the existing objects are kept.
  if (FCommandType != ctQuery || !FParamCheck || FParamsInDialect) return false;
  const Dbx::Connection *driver = FSQLConnection ? FSQLConnection->DriverConnection() : nullptr;
  if (!driver) return false;
  TParams found;
  found.ParseSQL(FCommandText, true, nullptr, driver->Dialect());
  bool same = found.Count() == FParams.Count();
  for (int i = 0; same && i < found.Count(); ++i) same = SameText(found[i]->Name(), FParams[i]->Name());
  // The flag is set whether or not the names differ, so the dialect parse runs once per text and
  // connection.
  FParamsInDialect = true;
  if (same) return false;
  ParseQueryParams();
  return true;
}

// Without a driver connection the parameters stay pending. The pending flag is cleared before the
// capability check, so a driver without stored procedures is not asked again.
void TCustomSQLDataSet::ReadProcedureParams() {
  Dbx::Connection *driver = FSQLConnection ? FSQLConnection->DriverConnection() : nullptr;
  if (!driver) return;
  FProcParamsPending = false;
  if (!driver->Capabilities().StoredProcedures) return;  // executing will say why
  // A qualified name such as sales.get_total gives schema "sales" and name "get_total"; a single
  // part takes FSchemaName as its schema.
  const std::vector<std::string> parts =
      ReadQualifiedName(Trim(FCommandText), TSqlDialect::NamesQuotedBy(QuoteOf(*driver)), TNameWords::AnyText)
          .Names();
  const std::string schema = parts.size() >= 2 ? parts[parts.size() - 2] : FSchemaName;
  std::vector<Dbx::ProcedureParamInfo> infos = driver->GetProcedureParams(schema, parts.back(), std::string());
  // The parameters are ordered by ordinal; equal ordinals keep the driver's order.
  std::stable_sort(infos.begin(), infos.end(), [](const auto &a, const auto &b) { return a.Ordinal < b.Ordinal; });
  TParams old;
  old.Assign(&FParams);
  FParams.Clear();
  for (const Dbx::ProcedureParamInfo &info : infos) {
    TParam *p = FParams.CreateParam(info.DataType, info.Name, ParamTypeOf(info.Direction));
    p->SetSize(info.Length);
    p->SetPrecision(info.Precision);
    p->SetNumericScale(info.Scale);
    // Types, sizes and directions come from the driver. Only a non-empty value of a same-named old
    // parameter is carried over.
    if (const TParam *o = old.FindParam(info.Name); o && !o->Value().IsEmpty()) p->SetValue(o->Value());
  }
}

// This raises when no connection is set and opens a closed one, which is the implicit open behind
// preparing, executing and PS transactions.
TSQLConnection &TCustomSQLDataSet::CheckConnection() {
  if (!FSQLConnection) DatabaseError(DbxConsts::SMissingSQLConnection);
  FSQLConnection->CheckConnected();
  return *FSQLConnection;
}

// The table is named as the catalog spells it: the name written exactly so, else the one
// table whose name differs from it only in letter case (a server that keeps the case of names
// finds it either way); as written when the catalog cannot say.
std::string TCustomSQLDataSet::TableSQL() const {
  // PrepareStatement calls this after CheckConnection, so the driver connection exists. For
  // example, "orders" with only "ORDERS" in the catalog becomes ORDERS. With both "Orders" and
  // "ORDERS" there are two matches, so it stays as written. Only EDatabaseError is swallowed;
  // other failures of GetTables propagate.
  Dbx::Connection &driver = *FSQLConnection->DriverConnection();
  std::vector<std::string> parts =
      ReadQualifiedName(Trim(FCommandText), TSqlDialect::NamesQuotedBy(QuoteOf(driver)), TNameWords::AnyText)
          .Names();
  try {
    const std::string schema = parts.size() >= 2 ? parts[parts.size() - 2] : FSchemaName;
    std::vector<std::string> matches;
    bool exact = false;
    for (const Dbx::TableInfo &t : driver.GetTables(Dbx::SchemaFilter{schema, std::string()}, false)) {
      exact = exact || t.Name == parts.back();
      if (SameText(t.Name, parts.back())) matches.push_back(t.Name);
    }
    if (!exact && matches.size() == 1) parts.back() = matches.front();
  } catch (const EDatabaseError &) {
    // No catalog to ask: the name goes in as written.
  }
  // Each part is quoted on its own by the driver and joined with dots, so a schema and a table are
  // quoted separately.
  std::string name;
  for (const std::string &part : parts) {
    if (!name.empty()) name += '.';
    name += driver.QuoteIdentifier(part);
  }
  return "select * from " + name;
}

Dbx::Statement &TCustomSQLDataSet::PrepareStatement() {
  Dbx::Connection &driver = *CheckConnection().DriverConnection();
  // If a stored procedure's parameter list changed size since it was prepared, it is prepared
  // again with the new descriptions.
  if (FCommandType == ctStoredProc && FStatement && FStatement->ParamCount() != FParams.Count()) FreeStatement();
  if (FStatement) return *FStatement;
  // FOccurrenceNames is filled only for parsed queries. For a stored procedure it stays empty, and
  // BindParams binds by list index instead.
  FOccurrenceNames.clear();
  if (FCommandType == ctStoredProc) {
    if (Trim(FCommandText).empty()) DatabaseError(DbxConsts::SNoSQLStatement, this);
    // Pending parameters are read only when the list is empty, so parameters the caller built by
    // hand are kept.
    if (FProcParamsPending && FParamCheck && FParams.Count() == 0) ReadProcedureParams();
    std::vector<Dbx::ProcedureParamDesc> descs;
    for (int i = 0; i < FParams.Count(); ++i) {
      const TParam &p = *FParams[i];
      descs.push_back({p.Name(), DirectionOf(p.ParamType()), p.DataType()});
    }
    FStatement = driver.PrepareProcedure(Trim(FCommandText), descs);
  } else {
    // A table needs only non-blank text. For the other types, the dialect decides whether the SQL
    // is blank.
    if (FCommandType == ctTable ? Trim(FCommandText).empty() : Dbx::IsBlankSql(FCommandText, driver.Dialect()))
      DatabaseError(DbxConsts::SNoSQLStatement, this);
    std::string sql = FCommandType == ctTable ? TableSQL() : FCommandText;
    // The parameters are reparsed in the dialect first. ParseSQLParams then rewrites the text and
    // records one name per occurrence, in the order the placeholders appear.
    if (FCommandType == ctQuery && FParamCheck) {
      ParseParamsInDialect();
      TParsedSQL parsed = ParseSQLParams(sql, driver.Dialect());
      sql = std::move(parsed.Text);
      FOccurrenceNames = std::move(parsed.ParamNames);
    }
    FStatement = driver.Prepare(sql);
    // The data set reads forward only and keeps just its current row, so the driver need not
    // hold the result either.
    FStatement->SetForwardOnly(true);
  }
  // A statement prepared here is never a schema list, so InternalClose may keep it when Prepared.
  FStatementIsSchema = false;
  return *FStatement;
}

void TCustomSQLDataSet::BindParams(Dbx::Statement &statement) {
  // Clearing first means no value from an earlier execution stays bound.
  statement.ClearBindings();
  auto bind = [&](int position, const TParam &p, const std::string &name) {
    if (IsInputParam(p) && p.Value().IsEmpty()) DatabaseError(Format(DbxConsts::SNoParameterValue, {name}), this);
    const Variant value = IsInputParam(p) ? p.Value() : Variant::Null();
    const TFieldType type = p.DataType() != ftUnknown ? p.DataType() : TypeOfValue(value);
    statement.Bind(position, value, type);
  };
  if (FCommandType == ctStoredProc) {
    for (int i = 0; i < FParams.Count(); ++i) bind(i, *FParams[i], FParams[i]->Name());
  } else if (FCommandType == ctQuery && FParamCheck) {
    // There is one binding per occurrence: "where a = :id or b = :id" binds the same parameter at
    // positions 0 and 1.
    for (size_t k = 0; k < FOccurrenceNames.size(); ++k)
      bind(static_cast<int>(k), *FParams.ParamByName(FOccurrenceNames[k]), FOccurrenceNames[k]);
  } else {
    // With ParamCheck off, or for a table, the statement's own placeholder count rules. Parameters
    // are taken by position, and a missing one is reported by its 1-based number: a third "?" with
    // two parameters reports "3".
    const int count = statement.ParamCount();
    for (int i = 0; i < count; ++i) {
      if (i >= FParams.Count()) DatabaseError(Format(DbxConsts::SNoParameterValue, {IntToStr(i + 1)}), this);
      bind(i, *FParams[i], FParams[i]->Name().empty() ? IntToStr(i + 1) : FParams[i]->Name());
    }
  }
}

// The positions mirror BindParams. FindParam lets an occurrence with no parameter be skipped, and
// an empty driver value leaves the parameter's value unchanged.
void TCustomSQLDataSet::ReadOutputParams(Dbx::Statement &statement) {
  auto take = [&](int position, TParam *p) {
    if (!p || !IsOutputParam(*p)) return;
    const Variant v = statement.OutputValue(position);
    if (!v.IsEmpty()) p->SetValue(v);
  };
  if (FCommandType == ctQuery && FParamCheck) {
    for (size_t k = 0; k < FOccurrenceNames.size(); ++k)
      take(static_cast<int>(k), FParams.FindParam(FOccurrenceNames[k]));
  } else {
    for (int i = 0; i < FParams.Count(); ++i) take(i, FParams[i]);
  }
}

// All cursor state goes with the statement, since the row counters and buffers describe its
// result.
void TCustomSQLDataSet::FreeStatement() {
  FStatement.reset();
  FStatementIsSchema = false;
  FHasRows = FOnRow = FAtEnd = FReplayFirst = false;
  FFetched = 0;
  FRow.clear();
}

void TCustomSQLDataSet::StatementDone() {
  // Without KeepConnection and with no active data set, this may close the connection.
  if (FSQLConnection) FSQLConnection->DataSetClosed();
}

void TCustomSQLDataSet::SetPrepared(bool value) {
  if (value) {
    // A schema list needs only an open connection; its statement is made by Execute.
    if (FSchemaType == stNoSchema) PrepareStatement();
    else CheckConnection();
    FPrepared = true;
  } else {
    if (Active()) Close();
    FreeStatement();
    FPrepared = false;
  }
}

int TCustomSQLDataSet::ExecSQL(bool execDirect) {
  CheckConnection();
  // The statement of an open cursor keeps its rows: a statement run beside it is a new one.
  std::unique_ptr<Dbx::Statement> kept;
  // Moving the cursor's statement aside lets PrepareStatement build a fresh one while the cursor's
  // rows stay intact.
  if (FCursorOpen) kept = std::move(FStatement);
  // The executed statement stays as FStatement only when Prepared, not executed directly, and no
  // cursor was open. Both the success and the failure paths restore the same state and call
  // StatementDone.
  const bool keep = FPrepared && !execDirect && !kept;
  int rows = 0;
  try {
    Dbx::Statement &statement = PrepareStatement();
    BindParams(statement);
    statement.Execute();
    rows = static_cast<int>(statement.RowsAffected());
    ReadOutputParams(statement);
    statement.Close();
  } catch (...) {
    if (!keep) FStatement.reset();
    if (kept) FStatement = std::move(kept);
    StatementDone();
    throw;
  }
  if (!keep) FStatement.reset();
  if (kept) FStatement = std::move(kept);
  // FRowsAffected changes only after a successful run.
  FRowsAffected = rows;
  StatementDone();
  return rows;
}

void TCustomSQLDataSet::SetSchemaInfo(TSchemaType schemaType, const std::string &schemaObjectName,
                                      const std::string &schemaPattern, const std::string &packageName) {
  FSchemaType = schemaType;
  FSchemaObjectName = schemaObjectName;
  FSchemaPattern = schemaPattern;
  // While a cursor is open its statement is kept; the new schema settings take effect at the next
  // Execute, which frees it anyway.
  if (!FCursorOpen) FreeStatement();
}

// ---- The cursor

void TCustomSQLDataSet::Execute() {
  // A schema list is always a new statement, using FSchemaName as the schema, and is marked so
  // that InternalClose frees it.
  if (FSchemaType != stNoSchema) {
    Dbx::Connection &driver = *CheckConnection().DriverConnection();
    FreeStatement();
    FStatement = driver.OpenSchemaList(FSchemaType, FSchemaName, FSchemaObjectName, FSchemaPattern);
    FStatementIsSchema = true;
    FStatement->Execute();
    FColumnDescs = FStatement->Columns();
    return;
  }
  Dbx::Statement &statement = PrepareStatement();
  BindParams(statement);
  statement.Execute();
  // Output parameters are read right after execution, before any row is fetched.
  ReadOutputParams(statement);
  FColumnDescs = statement.Columns();
  // A statement without result columns, such as an UPDATE opened as a data set, is closed and
  // raises SNoCursor.
  if (statement.Columns().empty()) {
    statement.Close();
    DatabaseError(DbxConsts::SNoCursor, this);
  }
}

// FCursorOpen is set only after Execute succeeded, so a failed open leaves the data set closed.
void TCustomSQLDataSet::InternalOpen() {
  FHasRows = FOnRow = FAtEnd = FReplayFirst = false;
  FFetched = 0;
  FRow.clear();
  Execute();
  FHasRows = true;
  FCursorOpen = true;
}

void TCustomSQLDataSet::InternalClose() {
  FCursorOpen = false;
  FHasRows = FOnRow = FAtEnd = FReplayFirst = false;
  FFetched = 0;
  FRow.clear();
  if (!FStatement) return;
  FStatement->Close();
  // A prepared, non-schema statement is only closed, so the next open reuses it.
  if (!FPrepared || FStatementIsSchema) FreeStatement();
}

void TCustomSQLDataSet::OpenCursor(bool infoQuery) {
  TDataSet::OpenCursor(infoQuery);
  // Key fields are marked only on a full open, not on a field-definition query.
  if (!infoQuery) MarkKeyFields();
}

void TCustomSQLDataSet::CloseCursor() {
  TDataSet::CloseCursor();
  StatementDone();
}

// On a closed data set this runs the statement and leaves the cursor open.
void TCustomSQLDataSet::InternalInitFieldDefs() {
  // Field definitions on a closed data set come from running the statement once.
  if (!FCursorOpen) InternalOpen();
  TFieldDefs &defs = FieldDefs();
  defs.Clear();
  const std::vector<Dbx::ColumnDesc> &columns = FStatement->Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const Dbx::ColumnDesc &c = columns[i];
    // Names are made unique in turn. A blank name at position 3 becomes COLUMN3; a second "ID"
    // becomes "ID_1", or "ID_2" when "ID_1" is taken.
    std::string name = c.Name.empty() ? "COLUMN" + IntToStr(static_cast<int64_t>(i + 1)) : c.Name;
    if (defs.IndexOf(name) >= 0) {
      int n = 1;
      while (defs.IndexOf(name + "_" + IntToStr(n)) >= 0) ++n;
      name += "_" + IntToStr(n);
    }
    // The server fills auto-increment columns, so they are never required of the client.
    const bool required = c.NotNull && !c.AutoIncrement && !c.ReadOnly;
    TFieldDef *def = defs.Add(name, c.DataType, DefinitionSize(c), required);
    if (c.DataType == ftBCD || c.DataType == ftFMTBcd) def->SetPrecision(c.Precision);
    TFieldAttributes attributes = def->Attributes();
    if (c.ReadOnly) attributes.Include(faReadonly);
    if (c.DataType == ftFixedChar || c.DataType == ftFixedWideChar) attributes.Include(faFixed);
    def->SetAttributes(attributes);
    // FieldNo is the column's 1-based position; GetFieldData, GetStoredValue and ColumnOf subtract
    // one to index the row and the descriptions.
    def->SetFieldNo(static_cast<int>(i + 1));
  }
}

// With nothing fetched there is nothing to rewind. With exactly one row, it is replayed: FFetched
// stays 1 and the next gmNext returns grOK from FRow without calling Next. With two or more,
// Execute runs again without BindParams.
void TCustomSQLDataSet::InternalFirst() {
  if (FFetched == 0) return;
  if (FFetched == 1) {
    FReplayFirst = true;  // the first row is the buffered one
    return;
  }
  FStatement->Execute();
  FOnRow = FAtEnd = FReplayFirst = false;
  FFetched = 0;
  FRow.clear();
}

// The data set reads forward only, so jumping to the last record is refused.
void TCustomSQLDataSet::InternalLast() { DatabaseError(DbxConsts::SUniDirectional, this); }

TGetResult TCustomSQLDataSet::GetRecord(TGetMode mode) {
  if (!FHasRows || !FStatement) return grError;
  switch (mode) {
    case gmCurrent:
      // While a replay is pending, there is no current record until the next gmNext.
      return FOnRow && !FReplayFirst ? grOK : grError;
    case gmPrior:
      // Before a second row, moving back reports BOF; after it, moving back raises, since earlier
      // rows are not kept.
      if (FFetched <= 1) return grBOF;
      DatabaseError(DbxConsts::SUniDirectional, this);
    case gmNext:
      break;
  }
  if (FReplayFirst) {
    FReplayFirst = false;
    return grOK;
  }
  // FAtEnd keeps Next from being called again on a finished statement.
  if (FAtEnd) return grEOF;
  if (!FStatement->Next()) {
    FAtEnd = true;
    return grEOF;
  }
  // Read into the spare row, which becomes the current one when every value was read: the two
  // vectors are kept from row to row.
  const int count = static_cast<int>(FStatement->Columns().size());
  FSpareRow.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) FSpareRow[static_cast<size_t>(i)] = FStatement->Value(i);
  FRow.swap(FSpareRow);
  FOnRow = true;
  // FFetched counts the rows read since the last Execute; InternalFirst and gmPrior decide by it.
  ++FFetched;
  return grOK;
}

bool TCustomSQLDataSet::GetFieldData(TField *field, Variant &value) {
  if (!FOnRow || !field) return false;
  const int column = field->FieldNo() - 1;
  if (column < 0 || column >= static_cast<int>(FRow.size())) return false;
  value = FRow[static_cast<size_t>(column)];
  // A null or empty column reads as no data, as does a field whose number lies outside the row.
  return !value.IsEmptyOrNull();
}

bool TCustomSQLDataSet::GetStoredValue(TField *field, TStoredValue &value) {
  if (!FOnRow || !field) return false;
  const int column = field->FieldNo() - 1;
  if (column < 0 || column >= static_cast<int>(FRow.size())) return false;
  const Variant &held = FRow[static_cast<size_t>(column)];
  if (held.IsEmptyOrNull()) {
    value.Kind = TStoredValue::Null;
  } else {
    value.Kind = TStoredValue::Boxed;
    // The pointer points into the row buffer, so it holds only until a later read refills that
    // buffer or FreeStatement clears it.
    value.AsBoxed = &held;
  }
  return true;
}

void TCustomSQLDataSet::MarkKeyFields() {
  // Keys are looked up only when metadata is wanted, for a plain query or table.
  if (!FGetMetadata || FSchemaType != stNoSchema || FCommandType == ctStoredProc) return;
  const std::string table = PSGetTableName();
  if (table.empty()) return;
  Dbx::Connection &driver = *FSQLConnection->DriverConnection();
  // A table's name is as written (quotes possible); a query's comes back unquoted, its parts
  // joined by dots.
  std::vector<std::string> parts;
  if (FCommandType == ctTable) {
    parts =
        ReadQualifiedName(Trim(table), TSqlDialect::NamesQuotedBy(QuoteOf(driver)), TNameWords::AnyText).Names();
  } else {
    // A query's table name is split at each dot: "sales.orders" gives {"sales","orders"}.
    parts.emplace_back();
    for (char c : table) {
      if (c == '.') parts.emplace_back();
      else parts.back().push_back(c);
    }
  }
  const std::string schema = parts.size() >= 2 ? parts[parts.size() - 2] : FSchemaName;
  // Only the first primary index is used; its columns without a matching field are skipped.
  for (const Dbx::IndexInfo &index : driver.GetIndexes(schema, parts.back())) {
    if (!index.Primary) continue;
    for (const Dbx::IndexColumnInfo &column : index.Columns)
      if (TField *f = FindField(column.Name)) f->SetProviderFlags(f->ProviderFlags() + TProviderFlags{pfInKey});
    break;
  }
}

// ---- Provider support

std::string TCustomSQLDataSet::PSGetTableName() {
  // A stored procedure has no table to update.
  switch (FCommandType) {
    case ctTable: return FCommandText;
    case ctQuery: return GetTableNameFromSQL(FCommandText);
    case ctStoredProc: break;
  }
  return std::string();
}

int TCustomSQLDataSet::PSExecuteStatement(const std::string &sql, TParams *params,
                                          TComponentPtr<TDataSet> *resultSet) {
  const TSqlDialect dialect = CheckConnection().DriverConnection()->Dialect();
  // :name parameters bind by name; a text with "?" takes the given parameters by position.
  const bool byName = !ParseSQLParams(sql, dialect).ParamNames.empty();
  TComponentPtr<TCustomSQLDataSet> statement = Make<TCustomSQLDataSet>();
  statement->SetSQLConnection(FSQLConnection);
  statement->SetSchemaName(FSchemaName);
  statement->SetGetMetadata(false);
  statement->SetParamCheck(byName);
  statement->SetCommandText(sql);
  if (params) {
    // By name, only values are copied onto the parsed parameters; by position, the given list is
    // copied whole, names and types included.
    if (byName)
      statement->Params().AssignValues(*params);
    else
      statement->Params().Assign(params);
  }
  // With a result set wanted, the opened data set is handed over and 0 is returned. Otherwise the
  // statement runs directly, so it is not kept.
  if (resultSet) {
    statement->Open();
    *resultSet = std::move(statement);
    return 0;
  }
  const int rows = statement->ExecSQL(true);
  // Output values go back to the caller's parameters by name, or by the same position.
  if (params) {
    for (int i = 0; i < statement->Params().Count(); ++i) {
      const TParam *source = statement->Params()[i];
      if (!IsOutputParam(*source)) continue;
      TParam *target = byName ? params->FindParam(source->Name()) : (i < params->Count() ? params->Items(i) : nullptr);
      if (target) target->SetValue(source->Value());
    }
  }
  return rows;
}

bool TCustomSQLDataSet::PSInTransaction() { return FSQLConnection && FSQLConnection->InTransaction(); }

// This opens a closed connection, then joins the transaction already open on it or begins one of
// its own.
void TCustomSQLDataSet::PSStartTransaction() { FPSTransaction.Begin(CheckConnection()); }

void TCustomSQLDataSet::PSEndTransaction(bool commit) {
  // A joined caller's transaction is left for the caller to end.
  if (!FPSTransaction.Owned()) return;
  if (FPSTransaction.Connection() != FSQLConnection) {
    // The connection it was begun on is gone (which ended it) or no longer this data set's.
    FPSTransaction.Release();
    // It raises only when the data set now has another connection; with none, the transaction went
    // with the old one.
    if (FSQLConnection) DatabaseError(DbxConsts::SInvalidTransaction);
    return;
  }
  if (commit)
    FPSTransaction.Commit();
  else
    FPSTransaction.Rollback();
}

void TCustomSQLDataSet::PSSetParams(TParams *params) {
  // An empty or null list keeps the existing parameters; the data set is closed either way so the
  // next open binds anew.
  if (params && params->Count() > 0) FParams.Assign(params);
  if (Active()) Close();
}

void TCustomSQLDataSet::PSSetCommandText(const std::string &commandText) {
  // Empty text is ignored and keeps the current command.
  if (!commandText.empty()) SetCommandText(commandText);
}

const TServerDialect *TCustomSQLDataSet::PSGetDialect() {
  // The driver connection serves as the dialect, so there is none while closed.
  return FSQLConnection ? FSQLConnection->DriverConnection() : nullptr;
}

std::string TCustomSQLDataSet::PSGetCommandText() {
  // Only a query has command text for the provider; a table or procedure name gives an empty
  // string.
  return FCommandType == ctQuery ? FCommandText : std::string();
}

// This looks up the column description by field number, using FColumnDescs as set by the last
// Execute, and returns nullptr outside it.
const Dbx::ColumnDesc *TCustomSQLDataSet::ColumnOf(const TField *field) const {
  if (!field) return nullptr;
  const int column = field->FieldNo() - 1;
  if (column < 0 || column >= static_cast<int>(FColumnDescs.size())) return nullptr;
  return &FColumnDescs[static_cast<size_t>(column)];
}

// This is the same lookup by field definition name; a name without a definition gives nullptr.
const Dbx::ColumnDesc *TCustomSQLDataSet::ColumnOf(const std::string &fieldName) {
  const int i = FieldDefs().IndexOf(fieldName);
  if (i < 0) return nullptr;
  const int column = FieldDefs()[i]->FieldNo() - 1;
  if (column < 0 || column >= static_cast<int>(FColumnDescs.size())) return nullptr;
  return &FColumnDescs[static_cast<size_t>(column)];
}

std::string TCustomSQLDataSet::PSGetQuoteChar() {
  // The quote character is empty unless the connection is open, since it is read when the driver
  // connects.
  return FSQLConnection && FSQLConnection->Connected() ? FSQLConnection->QuoteChar() : std::string();
}

// ---- TSQLQuery and TSQLStoredProc

TSQLQuery::TSQLQuery(TComponent *owner) : TCustomSQLDataSet(owner), FSQL(std::make_unique<TStringList>()) {
  // Every edit of SQL becomes SetCommandText, which closes the data set, frees the statement and
  // reparses the parameters.
  FSQL->OnChange = [this](TObject *) { SQLChanged(); };
}

// Clearing the handler keeps changes made to SQL during destruction from reaching the data set.
TSQLQuery::~TSQLQuery() { FSQL->OnChange = nullptr; }

void TSQLQuery::SQLChanged() { SetCommandText(FSQL->Text()); }

// The stored procedure type is set at construction, so its parameters start pending until a name
// and a connection are there.
TSQLStoredProc::TSQLStoredProc(TComponent *owner) : TCustomSQLDataSet(owner) { SetCommandType(ctStoredProc); }

}  // namespace Plexaro
