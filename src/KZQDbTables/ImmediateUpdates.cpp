// Immediate updates: each post and delete of a data set that does not cache its updates is
// written to the server first, by an UPDATE, INSERT or DELETE generated from the fields, and
// enters the client's records only when the server took it. Parameters are bound by position,
// each "?" with the field (current or stored value) recorded when the text was generated, so
// no name of a column can mix up two parameters.
#include <utility>

#include "platform/db/Connection.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/dbclient/DBClientConsts.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/Database.h"

namespace Plexaro {

namespace {

constexpr const char *ReservedFieldNames[] = {"ADMIN", "UPDATE", "INSERT", "DELETE",
                                              "USER",  "DESC",   "ORDER",  "WHERE"};

bool ValueChanged(const Variant &current, const Variant &stored) {
  const Variant a = current.IsEmpty() ? Variant::Null() : current;
  const Variant b = stored.IsEmpty() ? Variant::Null() : stored;
  return a != b;
}

}  // namespace

// ---- Names

Dbx::Connection *TKZQDBDataSet::DialectConnection() const {
  TSQLConnection *connection = FDatabase ? FDatabase->SQLConnection() : nullptr;
  return connection ? connection->DriverConnection() : nullptr;
}

TIdentifierRules TKZQDBDataSet::IdentifierRules() const {
  Dbx::Connection *dialect = DialectConnection();
  return dialect ? dialect->IdentifierRules() : TIdentifierRules{};
}

std::string TKZQDBDataSet::QualifiedFieldName(const std::string &fieldName) const {
  bool quote = fieldName.find_first_of(" .") != std::string::npos || !IsPlainIdentifier(fieldName, IdentifierRules());
  for (const char *word : ReservedFieldNames) quote = quote || SameText(fieldName, word);
  return quote ? DoubleQuoted(fieldName) : fieldName;
}

std::string TKZQDBDataSet::QualifiedParamName(const std::string &fieldName) const {
  std::string result = fieldName;
  for (char &c : result)
    if (c == ' ' || c == '.') c = '_';
  if (SameText(result, "ADMIN")) result = "@" + result;
  return result;
}

// Well-formed names (a table's, a quoted query table) go in as they are; anything else is
// quoted whole, so no text of a name can end the identifier.
std::string TKZQDBDataSet::StatementTableName() {
  const std::string table = GetTableName();
  if (table.empty() || ReadQualifiedName(table).WellFormed()) return table;
  return DoubleQuoted(table);
}

// ---- Generated statements

void TKZQDBDataSet::TLiveStatement::AddText(const std::string &text) {
  Text += text;
  ExecText += text;
}

void TKZQDBDataSet::TLiveStatement::AddParam(const std::string &name, int fieldIndex, bool stored) {
  Text += ":" + name;
  ExecText += "?";
  Bindings.push_back({fieldIndex, stored});
}

Variant TKZQDBDataSet::StoredValue(int index) const {
  if (index < 0 || index >= static_cast<int>(FStoredFieldValues.size())) return Variant::Null();
  return FStoredFieldValues[static_cast<size_t>(index)];
}

// An auto-increment key that the program changed is written like any other field.
bool TKZQDBDataSet::UseFieldInUpdate(TField *field, const Variant &storedValue) const {
  switch (field->DataType()) {
    case ftUnknown: case ftBytes: case ftCursor: case ftADT: case ftArray: case ftReference:
    case ftDataSet:
      return false;
    default:
      break;
  }
  const TProviderFlags flags = field->ProviderFlags();
  return flags.Contains(pfInUpdate) && !field->ReadOnly() && field->FieldKind() == fkData &&
         !flags.Contains(pfHidden) && ValueChanged(field->Value(), storedValue);
}

bool TKZQDBDataSet::UseFieldInWhere(TField *field, TUpdateMode updateMode, const Variant &storedValue) const {
  switch (field->DataType()) {
    case ftUnknown: case ftBytes: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet:
      return false;
    default:
      break;
  }
  if (field->IsBlob() || field->FieldKind() != fkData) return false;
  const TProviderFlags flags = field->ProviderFlags();
  switch (updateMode) {
    case upWhereAll: return flags.Contains(pfInWhere);
    case upWhereChanged:
      return (flags.Contains(pfInWhere) && ValueChanged(field->Value(), storedValue)) || flags.Contains(pfInKey);
    case upWhereKeyOnly: return flags.Contains(pfInKey);
  }
  return false;
}

void TKZQDBDataSet::AppendSetClause(TLiveStatement &statement) {
  bool first = true;
  for (int i = 0; i < FieldCount(); ++i) {
    TField *field = Fields().Fields(i);
    if (!UseFieldInUpdate(field, StoredValue(i))) continue;
    statement.AddText((first ? "set " : ", ") + QualifiedFieldName(field->FieldName()) + " = ");
    statement.AddParam(QualifiedParamName(field->FieldName()), i, false);
    first = false;
  }
}

void TKZQDBDataSet::AppendWhereClause(TLiveStatement &statement, const std::string &paramPrefix,
                                      TUpdateMode updateMode) {
  bool first = true;
  for (int i = 0; i < FieldCount(); ++i) {
    TField *field = Fields().Fields(i);
    const Variant stored = StoredValue(i);
    if (!UseFieldInWhere(field, updateMode, stored)) continue;
    const std::string name = QualifiedFieldName(field->FieldName());
    if (!first) statement.AddText(" and ");
    if (stored.IsEmptyOrNull()) {
      statement.AddText(name + " is null");
    } else if (Dbx::Connection *dialect = DialectConnection()) {
      // Compared as the server means the value (a time stamp in another text form is equal).
      const std::string param = dialect->ComparableValue("?", field->DataType());
      const size_t at = param.find('?');
      statement.AddText(dialect->ComparableValue(name, field->DataType()) + " = " + param.substr(0, at));
      statement.AddParam(paramPrefix + QualifiedParamName(field->FieldName()), i, true);
      statement.AddText(param.substr(at + 1));
    } else {
      statement.AddText(name + " = ");
      statement.AddParam(paramPrefix + QualifiedParamName(field->FieldName()), i, true);
    }
    first = false;
  }
  if (first) DatabaseError(SKZQNoKeySpecified);
}

TKZQDBDataSet::TLiveStatement TKZQDBDataSet::BuildModifyStatement() {
  TLiveStatement set;
  AppendSetClause(set);
  if (set.Text.empty()) return set;
  TLiveStatement statement;
  statement.AddText("update " + StatementTableName() + " ");
  statement.Text += set.Text;
  statement.ExecText += set.ExecText;
  statement.Bindings = std::move(set.Bindings);
  statement.AddText(" where ");
  AppendWhereClause(statement, "OLD_", GetUpdateMode());
  return statement;
}

TKZQDBDataSet::TLiveStatement TKZQDBDataSet::BuildDeleteStatement() {
  TLiveStatement statement;
  statement.AddText("delete from " + StatementTableName() + " where ");
  AppendWhereClause(statement, std::string(), upWhereKeyOnly);
  return statement;
}

TKZQDBDataSet::TLiveStatement TKZQDBDataSet::BuildInsertStatement() {
  std::string columns;
  TLiveStatement values;
  for (int i = 0; i < FieldCount(); ++i) {
    TField *field = Fields().Fields(i);
    // An auto-increment field the program set goes in with its value; a Null one is left to
    // the server.
    if (field->FieldKind() != fkData || field->IsNull()) continue;
    if (!columns.empty()) {
      columns += ", ";
      values.AddText(", ");
    }
    columns += QualifiedFieldName(field->FieldName());
    values.AddParam(QualifiedParamName(field->FieldName()), i, false);
  }
  TLiveStatement statement;
  if (columns.empty()) {
    // Every field Null: a row of the server's defaults, said the way the dialect understands
    // (an empty column list where DEFAULT VALUES is unknown, so no column is written as NULL).
    Dbx::Connection *dialect = DialectConnection();
    if (dialect && !dialect->HasInsertDefaultValues())
      statement.AddText("insert into " + StatementTableName() + " () values ()");
    else
      statement.AddText("insert into " + StatementTableName() + " default values");
    return statement;
  }
  statement.AddText("insert into " + StatementTableName() + " (" + columns + ") values (");
  statement.Text += values.Text;
  statement.ExecText += values.ExecText;
  statement.Bindings = std::move(values.Bindings);
  statement.AddText(")");
  return statement;
}

std::string TKZQDBDataSet::GetUpdateSQLClause() {
  TLiveStatement statement;
  AppendSetClause(statement);
  return statement.Text;
}

std::string TKZQDBDataSet::GetUpdateWhereSQLClause(const std::string &paramPrefix, TUpdateMode updateMode) {
  TLiveStatement statement;
  AppendWhereClause(statement, paramPrefix, updateMode);
  return statement.Text;
}

std::string TKZQDBDataSet::GetLiveModifySQL() { return BuildModifyStatement().Text; }
std::string TKZQDBDataSet::GetLiveDeleteSQL() { return BuildDeleteStatement().Text; }
std::string TKZQDBDataSet::GetLiveInsertSQL() { return BuildInsertStatement().Text; }

// ---- Running them

// A text prepared before stays prepared: posts that alternate between a few NULL patterns
// (the insert leaves NULL fields out) reuse their statements instead of preparing each again.
void TKZQDBDataSet::SetLiveStatement(TLiveQuery &live, TLiveStatement statement) {
  PLEXARO_ASSERT(FDatabase != nullptr);
  constexpr size_t MaxSpares = 16;
  if (!live.Query) live.Spares.clear();  // freed with the data set's cursor, or after a failure
  if (live.Query && live.Statement.ExecText == statement.ExecText) {
    live.Statement = std::move(statement);
    return;
  }
  if (live.Query) {
    if (live.Spares.size() >= MaxSpares) live.Spares.erase(live.Spares.begin());
    live.Spares.emplace_back(live.Statement.ExecText, std::move(live.Query));
  }
  for (auto spare = live.Spares.begin(); spare != live.Spares.end(); ++spare) {
    if (spare->first != statement.ExecText) continue;
    live.Query = std::move(spare->second);
    live.Spares.erase(spare);
    live.Statement = std::move(statement);
    return;
  }
  try {
    if (!live.Query) {
      live.Query = Make<TSQLQuery>();
      live.Query->SetParamCheck(false);
      live.Query->SetSQLConnection(FDatabase->SQLConnection());
    }
    live.Query->SQL()->SetText(statement.ExecText);
    TParams &params = live.Query->Params();
    params.Clear();
    for (size_t k = 0; k < statement.Bindings.size(); ++k)
      params.CreateParam(ftUnknown, "P" + IntToStr(static_cast<int64_t>(k + 1)), ptInput);
    if (live.Query->SQL()->Count() > 0) live.Query->Prepare();
  } catch (...) {
    live.Query.reset();
    live.Statement = TLiveStatement();
    live.Spares.clear();
    throw;
  }
  live.Statement = std::move(statement);
}

int TKZQDBDataSet::RunLiveQuery(TLiveQuery &live) {
  TParams &params = live.Query->Params();
  for (size_t k = 0; k < live.Statement.Bindings.size(); ++k) {
    const TLiveBinding &binding = live.Statement.Bindings[k];
    TField *field = Fields().Fields(binding.FieldIndex);
    const Variant value = binding.Stored ? StoredValue(binding.FieldIndex) : field->Value();
    params.Items(static_cast<int>(k))->AssignFieldValue(field, value);
  }
  return live.Query->ExecSQL(false);
}

void TKZQDBDataSet::RunSingleRowStatement(TLiveQuery &live, const char *message) {
  // Outside the caller's transaction the statement runs in one of its own, so that a statement
  // that hit no row or more than one is undone; inside it, the caller decides.
  TSQLConnection *connection = live.Query->SQLConnection();
  TSQLConnection::TStatementTransaction transaction;
  if (connection && connection->Connected() && connection->TransactionsSupported()) transaction.Begin(*connection);
  if (RunLiveQuery(live) != 1) {
    transaction.Rollback();
    DatabaseError(message, this);
  }
  transaction.Commit();
}

void TKZQDBDataSet::LiveModifyRecord() {
  TLiveStatement statement = BuildModifyStatement();
  if (statement.Text.empty()) {
    // No field changed: nothing to write. A change that no column may take would be shown
    // as posted while the server never had it.
    for (int i = 0; i < FieldCount(); ++i) {
      TField *field = Fields().Fields(i);
      if (field->FieldKind() == fkData && ValueChanged(field->Value(), StoredValue(i)))
        DatabaseErrorFmt(DBClientConsts::SNoFieldToWrite, {GetTableName()}, this);
    }
    return;
  }
  SetLiveStatement(FLiveModify, std::move(statement));
  RunSingleRowStatement(FLiveModify, SKZQUpdateFailed);
}

// While the cursor stays open the field names, the table and the dialect stay as they are, so
// an insert that carries the same fields as the last one (the same NULL pattern) has the same
// text: the prepared statement runs again without its text being built anew.
void TKZQDBDataSet::LiveInsertRecord() {
  bool same = FLiveInsert.Query != nullptr;
  const std::vector<TLiveBinding> &bindings = FLiveInsert.Statement.Bindings;
  size_t next = 0;
  for (int i = 0; same && i < FieldCount(); ++i) {
    TField *field = Fields().Fields(i);
    if (field->FieldKind() != fkData || field->IsNull()) continue;
    same = next < bindings.size() && bindings[next].FieldIndex == i && !bindings[next].Stored;
    ++next;
  }
  if (!same || next != bindings.size()) SetLiveStatement(FLiveInsert, BuildInsertStatement());
  RunLiveQuery(FLiveInsert);
}

// The text follows the Null pattern of the key values, so a later delete never runs a text
// made for another record's Nulls.
void TKZQDBDataSet::LiveDeleteRecord() {
  SetLiveStatement(FLiveDelete, BuildDeleteStatement());
  RunSingleRowStatement(FLiveDelete, SKZQDeleteFailed);
}

void TKZQDBDataSet::SetAutoIncField(TField *field) {
  PLEXARO_ASSERT(field != nullptr);
  PLEXARO_ASSERT(FDatabase != nullptr);
  PLEXARO_ASSERT(FDatabase->SQLConnection() != nullptr);
  FInternalDataSet->SetLastAutoIncValue(0);
  const bool readOnly = field->ReadOnly();
  if (readOnly) field->SetReadOnly(false);
  try {
    Dbx::Connection *connection = FDatabase->SQLConnection()->DriverConnection();
    PLEXARO_ASSERT(connection != nullptr);
    const int64_t identity = connection->LastIdentity();
    if (FCachedUpdates) {
      field->SetNewValue(Variant(static_cast<long long>(identity)));
    } else {
      field->SetAsLargeInt(identity);
      FInternalDataSet->SetLastAutoIncValue(identity);
    }
  } catch (...) {
    if (field->ReadOnly() != readOnly) field->SetReadOnly(readOnly);
    throw;
  }
  if (field->ReadOnly() != readOnly) field->SetReadOnly(readOnly);
}

void TKZQDBDataSet::InternalPost() {
  FIdentityRead = false;
  if (FCachedUpdates) {
    TCustomClientDataSet::InternalPost();
    return;
  }
  CheckRequiredFields();
  // Compared, written and looked for as stored: a CHAR value keeps its trailing blanks.
  const TStoredValuesScope stored(this);
  if (State() == dsEdit) {
    LiveModifyRecord();
  } else {
    const bool serverChoosesIdentity = FAutoIncField && FAutoIncField->IsNull();
    LiveInsertRecord();
    if (serverChoosesIdentity) {
      SetAutoIncField(FAutoIncField);
      FIdentityRead = FInternalDataSet->LastAutoIncValue() != 0;
    }
  }
  TCustomClientDataSet::InternalPost();
}

void TKZQDBDataSet::InternalDelete() {
  if (!FCachedUpdates) {
    const TStoredValuesScope stored(this);
    LiveDeleteRecord();
  }
  TCustomClientDataSet::InternalDelete();
}

// A record with a change in the log is never re-read: the refresh would replace the change.
void TKZQDBDataSet::DoAfterPost() {
  if (!FCachedUpdates) MergeChangeLog();
  const bool identity = FIdentityRead;
  FIdentityRead = false;
  // A record the filter no longer shows is not the current one: nothing to re-read.
  if (FAutoRefresh && !PostedRecordLeftView() && UpdateStatus() == usUnmodified) {
    FInternalDataSet->SetFetchingAutoIncAfterPost(identity);
    try {
      CallRefreshRecord();
    } catch (...) {
      FInternalDataSet->SetFetchingAutoIncAfterPost(false);
      throw;
    }
    FInternalDataSet->SetFetchingAutoIncAfterPost(false);
  }
  TCustomClientDataSet::DoAfterPost();
}

void TKZQDBDataSet::CallRefreshRecord() {
  const TDBScreenCursor cursor = DBScreen().Cursor();
  try {
    RefreshRecord();
  } catch (...) {
    DBScreen().SetCursor(cursor);
    throw;
  }
  DBScreen().SetCursor(cursor);
}

}  // namespace Plexaro
