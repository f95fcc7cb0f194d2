// The provider: packets out of the source data set, and the resolver that writes a delta back
// through statements with "?" placeholders run by the source's PSExecuteStatement.
#include "platform/dbclient/Provider.h"

#include "platform/db/DBConsts.h"
#include "platform/db/ServerDialect.h"
#include "platform/db/SqlParse.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbclient/DBClientConsts.h"
#include "platform/dbclient/Delta.h"

namespace Plexaro {

namespace {

TIdentifierRules IdentifierRulesOf(const TServerDialect *dialect) {
  return dialect ? dialect->IdentifierRules() : TIdentifierRules{};
}

// Types that can stand in a WHERE list: no blobs, fixed bytes or structured values.
bool Comparable(TFieldType t) {
  switch (t) {
    case ftUnknown: case ftBytes: case ftCursor: case ftADT: case ftArray: case ftReference:
    case ftDataSet: case ftVariant: case ftInterface: case ftIDispatch:
      return false;
    default:
      return !IsBlobType(t);
  }
}

std::vector<TPacketField> Describe(TDataSet *dataSet, bool readOnly) {
  std::vector<TPacketField> result;
  for (TField *f : dataSet->Fields()) {
    if (f->FieldKind() != fkData) continue;
    TPacketField p;
    p.Name = f->FieldName();
    p.DataType = f->DataType();
    p.Size = f->Size();
    if (auto *bcd = dynamic_cast<TBCDField *>(f)) p.Precision = bcd->Precision();
    if (auto *fmt = dynamic_cast<TFMTBCDField *>(f)) p.Precision = fmt->Precision();
    p.Required = f->Required();
    p.ReadOnly = f->ReadOnly() || readOnly;
    p.ProviderFlags = f->ProviderFlags();
    result.push_back(std::move(p));
  }
  return result;
}

// The data fields' values read from the open data set itself, as the field's Value reads
// them, into row (whose values keep their memory: a text goes into the text it replaces).
void ReadCurrentRow(TDataSet *dataSet, bool blobsOnDemand, std::vector<Variant> &row) {
  size_t k = 0;
  for (TField *f : dataSet->Fields()) {
    if (f->FieldKind() != fkData) continue;
    if (k == row.size()) row.emplace_back();
    Variant &value = row[k++];
    if (blobsOnDemand && f->IsBlob())
      value = Variant();  // a blob left out is fetched when the client reads it
    else if (!dataSet->GetFieldData(f, value))
      value = Variant::Null();
  }
  row.resize(k);
}

std::vector<Variant> CurrentRow(TDataSet *dataSet, bool blobsOnDemand) {
  std::vector<Variant> row;
  row.reserve(static_cast<size_t>(dataSet->Fields().Count()));
  ReadCurrentRow(dataSet, blobsOnDemand, row);
  return row;
}

TParam *AddParam(TParams &params, TFieldType type, const Variant &value) {
  TParam *p = params.CreateParam(type, "P" + IntToStr(params.Count() + 1), ptInput);
  if (value.IsEmptyOrNull())
    p->Clear();
  else
    p->SetValue(value);
  p->SetDataType(type);
  p->SetBound(true);
  return p;
}

}  // namespace

TDataSetProvider::TDataSetProvider(TComponent *owner) : TComponent(owner) {}

TDataSetProvider::~TDataSetProvider() = default;

void TDataSetProvider::SetDataSet(TDataSet *value) {
  if (value == FDataSet) return;
  if (FDataSet) RemoveFreeNotification(FDataSet);
  FDataSet = value;
  FSourceOpened = false;
  if (FDataSet) FreeNotification(FDataSet);
}

void TDataSetProvider::Notification(TComponent *component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FDataSet) {
    FDataSet = nullptr;
    FSourceOpened = false;
  }
}

void TDataSetProvider::CheckDataSet() const {
  if (!FDataSet) DatabaseError(DBClientConsts::SNoDataSet, this);
}

std::vector<TPacketField> TDataSetProvider::FieldDescriptions() {
  CheckDataSet();
  return Describe(FDataSet, FOptions.Contains(poReadOnly));
}

// The table as the statements write it. The source names it without quotes, so the parts are
// taken from the statement it runs where it has one: a part written in quotes keeps them (and
// its letter case), a plain word is quoted where the dialect reserves it.
std::string TDataSetProvider::GetTableName() {
  std::string name = FDataSet->PSGetTableName();
  const std::string sourceName = name;
  if (OnGetTableName) OnGetTableName(this, FDataSet, name);
  if (name.empty()) return name;
  std::vector<TSqlToken> parts;
  if (name == sourceName) {
    const std::string commandText = FDataSet->PSGetCommandText();
    if (!commandText.empty()) parts = GetTableNamePartsFromSQL(commandText);
  }
  if (parts.empty()) parts = ReadQualifiedName(name).PartsOrWhole();
  std::string quote = FDataSet->PSGetQuoteChar();
  if (quote.empty()) quote = "\"";
  const TIdentifierRules rules = IdentifierRulesOf(FDataSet->PSGetDialect());
  std::string result;
  for (const TSqlToken &part : parts) {
    if (!result.empty()) result += '.';
    // A word stands for the name the server reads it as (Firebird: in upper case), in quotes too.
    if (part.Kind == TSqlTokenKind::QuotedIdentifier)
      result += quote + StringReplaceAll(part.Value, quote, quote + quote) + quote;
    else if (FOptions.Contains(poUseQuoteChar))
      result += QuoteName(NameOfWord(part.Value, rules));
    else
      result += NameSQL(part, rules);
  }
  return result;
}

std::string TDataSetProvider::QuoteName(const std::string &name) {
  const std::string quote = FDataSet->PSGetQuoteChar();
  if (quote.empty() ||
      (IsPlainIdentifier(name, IdentifierRulesOf(FDataSet->PSGetDialect())) && !FOptions.Contains(poUseQuoteChar)))
    return name;
  return quote + StringReplaceAll(name, quote, quote + quote) + quote;
}

// ---- Packets

TDataPacketPtr TDataSetProvider::GetRecords(int count, int &recsOut, TGetRecordOptions options,
                                            const std::string &commandText, TParams *params) {
  Variant ownerData;
  return GetRecords(count, recsOut, options, commandText, params, ownerData);
}

TDataPacketPtr TDataSetProvider::GetRecords(int count, int &recsOut, TGetRecordOptions options,
                                            const std::string &commandText, TParams *params,
                                            Variant &ownerData) {
  CheckDataSet();
  recsOut = 0;
  if (BeforeGetRecords) BeforeGetRecords(this, ownerData);
  if (options.Contains(grReset) && FDataSet->Active()) {
    FDataSet->Close();
    FSourceOpened = false;
  }
  if (!FDataSet->Active()) {
    if (!commandText.empty()) {
      if (!FOptions.Contains(poAllowCommandText)) DatabaseError(DBClientConsts::SCommandTextNotAllowed, this);
      FDataSet->PSSetCommandText(commandText);
    }
    if (params && params->Count() > 0) FDataSet->PSSetParams(params);
    FDataSet->Open();
    FSourceOpened = true;
  }

  // The spare packet is used again only when no one else holds it.
  TDataPacketPtr packet;
  if (FSparePacket && FSparePacket.use_count() == 1) {
    packet = FSparePacket;
    packet->Fields.clear();
    packet->Properties.clear();
    packet->ChangeLog.clear();
  } else {
    packet = std::make_shared<TDataPacket>();
  }
  FSparePacket.reset();
  if (options.Contains(grMetaData)) packet->Fields = FieldDescriptions();
  const bool blobsOnDemand = FOptions.Contains(poFetchBlobsOnDemand);
  if (count > 0 && count <= 100000) packet->Rows.reserve(static_cast<size_t>(count));
  size_t rows = 0;
  while ((count < 0 || recsOut < count) && !FDataSet->Eof()) {
    if (rows == packet->Rows.size()) packet->Rows.emplace_back();
    TPacketRow &row = packet->Rows[rows++];
    row.RowState = rowUnmodified;
    row.RecordId = 0;
    ReadCurrentRow(FDataSet, blobsOnDemand, row.Values);
    ++recsOut;
    FDataSet->Next();
  }
  packet->Rows.resize(rows);
  packet->MoreRecords = !FDataSet->Eof();
  // Everything read: a source the provider opened is closed again, so it holds no cursor.
  if (!packet->MoreRecords && FSourceOpened) {
    FDataSet->Close();
    FSourceOpened = false;
  }
  if (AfterGetRecords) AfterGetRecords(this, ownerData);
  // Kept for the next request while rows are left to send.
  if (packet->MoreRecords) FSparePacket = packet;
  return packet;
}

// ---- Commands

void TDataSetProvider::Execute(const std::string &commandText, TParams *params, Variant &ownerData) {
  CheckDataSet();
  if (BeforeExecute) BeforeExecute(this, ownerData);
  if (commandText.empty()) DatabaseError(DBClientConsts::SNoSQLStatement, this);
  if (!FOptions.Contains(poAllowCommandText)) DatabaseError(DBClientConsts::SCommandTextNotAllowed, this);
  FDataSet->PSExecuteStatement(commandText, params);
  if (AfterExecute) AfterExecute(this, ownerData);
}

void TDataSetProvider::GetParams(TParams &params, const std::string &commandText, Variant &ownerData) {
  CheckDataSet();
  if (BeforeGetParams) BeforeGetParams(this, ownerData);
  if (!commandText.empty()) {
    if (!FOptions.Contains(poAllowCommandText)) DatabaseError(DBClientConsts::SCommandTextNotAllowed, this);
    // The source may still be open on an earlier command; its parameters are the new text's.
    if (FDataSet->Active()) FDataSet->Close();
    FSourceOpened = false;
    FDataSet->PSSetCommandText(commandText);
  }
  if (TParams *source = FDataSet->PSGetParams()) params.Assign(source);
  if (AfterGetParams) AfterGetParams(this, ownerData);
}

// ---- Resolving

bool TDataSetProvider::UseInWhere(TField *field, bool changed) const {
  if (field->FieldKind() != fkData || field->IsBlob() || !Comparable(field->DataType())) return false;
  const TProviderFlags flags = field->ProviderFlags();
  switch (FUpdateMode) {
    case upWhereAll: return flags.Contains(pfInWhere);
    case upWhereChanged: return flags.Contains(pfInKey) || (flags.Contains(pfInWhere) && changed);
    case upWhereKeyOnly: return flags.Contains(pfInKey);
  }
  return false;
}

void TDataSetProvider::DoUpdateRecord(TUpdateKind kind, TDeltaDataSet *delta) {
  const std::string table = GetTableName();
  if (table.empty()) DatabaseError(DBClientConsts::SNoTableName, this);
  TParams params;
  std::string sql;

  if (kind == ukInsert) {
    std::string columns, values;
    for (TField *f : delta->Fields()) {
      if (f->FieldKind() != fkData || !f->ProviderFlags().Contains(pfInUpdate)) continue;
      const Variant v = f->NewValue();
      if (v.IsEmptyOrNull()) continue;
      if (!columns.empty()) {
        columns += ", ";
        values += ", ";
      }
      columns += QuoteName(f->FieldName());
      values += "?";
      AddParam(params, f->DataType(), v);
    }
    if (columns.empty()) {
      // Every value Null: a row of the server's defaults, said the way the dialect understands
      // (an empty column list where DEFAULT VALUES is unknown, so no column is written as NULL).
      const TServerDialect *dialect = FDataSet->PSGetDialect();
      // Values that no column can take would be lost under a row of defaults.
      for (TField *f : delta->Fields())
        if (f->FieldKind() == fkData && !f->NewValue().IsEmptyOrNull())
          DatabaseErrorFmt(DBClientConsts::SNoFieldToWrite, {table}, this);
      if (dialect && !dialect->HasInsertDefaultValues())
        sql = "insert into " + table + " () values ()";
      else
        sql = "insert into " + table + " default values";
    } else {
      sql = "insert into " + table + " (" + columns + ") values (" + values + ")";
    }
    FDataSet->PSExecuteStatement(sql, &params);
    return;
  }

  std::string set;
  if (kind == ukModify) {
    for (TField *f : delta->Fields()) {
      if (f->FieldKind() != fkData || !f->ProviderFlags().Contains(pfInUpdate)) continue;
      const Variant v = f->NewValue();
      if (v.IsEmpty()) continue;
      set += (set.empty() ? "" : ", ") + QuoteName(f->FieldName()) + " = ?";
      AddParam(params, f->DataType(), v);
    }
    if (set.empty()) {
      // Nothing changed: nothing to write. Changes that no column may take would be lost.
      for (TField *f : delta->Fields())
        if (f->FieldKind() == fkData && !f->NewValue().IsEmpty())
          DatabaseErrorFmt(DBClientConsts::SNoFieldToWrite, {table}, this);
      return;
    }
  }

  std::string where;
  const TServerDialect *dialect = FDataSet->PSGetDialect();
  for (TField *f : delta->Fields()) {
    if (!UseInWhere(f, !f->NewValue().IsEmpty())) continue;
    const Variant old = f->OldValue();
    if (!where.empty()) where += " and ";
    if (old.IsEmptyOrNull()) {
      where += QuoteName(f->FieldName()) + " is null";
    } else if (dialect) {
      where += dialect->ComparableValue(QuoteName(f->FieldName()), f->DataType()) + " = " +
               dialect->ComparableValue("?", f->DataType());
      AddParam(params, f->DataType(), old);
    } else {
      where += QuoteName(f->FieldName()) + " = ?";
      AddParam(params, f->DataType(), old);
    }
  }
  if (where.empty()) DatabaseError(DBClientConsts::SNoKeySpecified, this);
  sql = kind == ukModify ? "update " + table + " set " + set + " where " + where
                         : "delete from " + table + " where " + where;
  const int rows = FDataSet->PSExecuteStatement(sql, &params);
  if (rows == 0) DatabaseError(DBClientConsts::SRecordChanged, this);
  if (rows > 1 && !FOptions.Contains(poAllowMultiRecordUpdates))
    DatabaseErrorFmt(DBClientConsts::STooManyRecordsModified, {rows}, this);
}

void TDataSetProvider::ApplyRecord(TDeltaDataSet *delta, TUpdateKind kind) {
  bool applied = false;
  if (BeforeUpdateRecord) BeforeUpdateRecord(this, FDataSet, delta, kind, applied);
  if (!applied) applied = FDataSet->PSUpdateRecord(kind, delta);
  if (!applied) DoUpdateRecord(kind, delta);
  if (AfterUpdateRecord) AfterUpdateRecord(this, FDataSet, delta, kind);
}

// The first failure is the one to report: a rollback after a failed record or a failed commit
// does not replace it. The source's connection ends what the server still holds when the
// rollback fails too, so no transaction of the provider's outlives the apply.
void TDataSetProvider::RollbackOwnTransaction() noexcept {
  try {
    FDataSet->PSEndTransaction(false);
  } catch (...) {
  }
}

// A commit that fails (a deferred constraint, a lost connection) is rolled back, so that the
// apply leaves no transaction open on the source's connection and raises the commit's error;
// when records failed, their errors are what the caller learns, not a failing rollback's.
void TDataSetProvider::EndOwnTransaction(bool commit) {
  if (!commit) {
    RollbackOwnTransaction();
    return;
  }
  try {
    FDataSet->PSEndTransaction(true);
  } catch (...) {
    if (FDataSet->PSInTransaction()) RollbackOwnTransaction();
    throw;
  }
}

TReconcileData TDataSetProvider::ApplyUpdates(const TDataPacket &delta, int maxErrors, int &errorCount) {
  Variant ownerData;
  return ApplyUpdates(delta, maxErrors, errorCount, ownerData);
}

TReconcileData TDataSetProvider::ApplyUpdates(const TDataPacket &deltaPacket, int maxErrors,
                                              int &errorCount, Variant &ownerData) {
  CheckDataSet();
  errorCount = 0;
  auto results = std::make_shared<TUpdateResults>();
  if (BeforeApplyUpdates) BeforeApplyUpdates(this, ownerData);

  TComponentPtr<TDeltaDataSet> delta = Make<TDeltaDataSet>();
  delta->SetDelta(deltaPacket);
  // Values as the client sent them: whatever differs afterwards travels back.
  std::vector<std::vector<Variant>> sent;
  for (delta->First(); !delta->Eof(); delta->Next()) sent.push_back(delta->RecordValues());
  if (OnUpdateData) OnUpdateData(this, delta.get());

  const bool ownTransaction = !FDataSet->PSInTransaction();
  if (ownTransaction) FDataSet->PSStartTransaction();
  try {
    size_t index = 0;
    bool abort = false;
    for (delta->First(); !delta->Eof() && !abort; delta->Next(), ++index) {
      TUpdateResultRecord result;
      result.RecordId = delta->RecordId();
      result.UpdateKind = delta->UpdateKind();
      bool retried = false;
      for (bool again = true; again;) {
        again = false;
        EUpdateError error("");
        try {
          ApplyRecord(delta.get(), result.UpdateKind);
          result.Applied = true;
          break;
        } catch (const EUpdateError &e) {
          error = e;
        } catch (const Exception &e) {
          error = FDataSet->PSGetUpdateException(e, nullptr);
        } catch (const std::exception &e) {
          error = FDataSet->PSGetUpdateException(Exception(e.what()), nullptr);
        }
        TResolverResponse response = rrSkip;
        if (OnUpdateError) OnUpdateError(this, delta.get(), error, result.UpdateKind, response);
        switch (response) {
          case rrMerge:
            result.Applied = true;
            break;
          case rrIgnore:
            break;
          case rrApply:
            if (!retried) {
              retried = again = true;
              break;
            }
            [[fallthrough]];
          case rrSkip:
          case rrAbort:
            ++errorCount;
            result.ErrorMessage = error.Message();
            result.ErrorCode = error.ErrorCode();
            abort = response == rrAbort;
            break;
        }
      }
      if (result.Applied && FOptions.Contains(poPropogateChanges)) {
        const std::vector<Variant> now = delta->RecordValues();
        result.NewValues.assign(now.size(), Variant());
        for (size_t i = 0; i < now.size(); ++i)
          if (index < sent.size() && i < sent[index].size() && now[i] != sent[index][i])
            result.NewValues[i] = now[i].IsEmpty() ? Variant::Null() : now[i];
      }
      results->Records.push_back(std::move(result));
      if (maxErrors >= 0 && errorCount > maxErrors) abort = true;
    }
  } catch (...) {
    if (ownTransaction) RollbackOwnTransaction();
    throw;
  }
  const bool commit = maxErrors < 0 || errorCount <= maxErrors;
  if (ownTransaction) EndOwnTransaction(commit);
  if (ownTransaction && !commit) {
    results->RolledBack = true;
    for (auto &r : results->Records) {
      r.Applied = false;
      r.NewValues.clear();
    }
  }
  results->ErrorCount = errorCount;
  if (AfterApplyUpdates) AfterApplyUpdates(this, ownerData);
  return results;
}

// ---- Refreshing one record

TDataPacketPtr TDataSetProvider::RefreshRecord(const TDataPacket &record) {
  CheckDataSet();
  const std::string table = GetTableName();
  if (table.empty()) DatabaseError(DBClientConsts::SNoTableName, this);
  if (record.Rows.empty()) DatabaseError(DBClientConsts::SNoDeltaRecord, this);
  const TPacketRow &row = record.Rows.front();

  bool hasKey = false;
  for (const auto &f : record.Fields) hasKey = hasKey || f.ProviderFlags.Contains(pfInKey);
  TParams params;
  std::string where;
  for (size_t i = 0; i < record.Fields.size() && i < row.Values.size(); ++i) {
    const TPacketField &f = record.Fields[i];
    const bool key = f.ProviderFlags.Contains(pfInKey);
    if (hasKey ? !key : !(f.ProviderFlags.Contains(pfInWhere) && Comparable(f.DataType))) continue;
    if (!where.empty()) where += " and ";
    // Key fields always take a parameter, so a source can put a value the client does not
    // know yet (an identity) into it.
    if (!key && row.Values[i].IsEmptyOrNull()) {
      where += QuoteName(f.Name) + " is null";
    } else {
      where += QuoteName(f.Name) + " = ?";
      AddParam(params, f.DataType, row.Values[i]);
    }
  }
  if (where.empty()) DatabaseError(DBClientConsts::SNoKeySpecified, this);

  TComponentPtr<TDataSet> resultSet;
  FDataSet->PSExecuteStatement("select * from " + table + " where " + where, &params, &resultSet);
  auto packet = std::make_shared<TDataPacket>();
  if (resultSet) {
    if (!resultSet->Active()) resultSet->Open();
    packet->Fields = Describe(resultSet.get(), false);
    if (!resultSet->IsEmpty()) {
      resultSet->First();
      packet->Rows.push_back({rowUnmodified, CurrentRow(resultSet.get(), false), 0});
    }
  }
  return packet;
}

}  // namespace Plexaro
