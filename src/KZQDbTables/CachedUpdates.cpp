// Cached updates of the suite's data sets: the update object, applying the change log through
// the internal provider, committing the provider's answer, the record-type filter and the
// guard on the state values of fields.
#include "src/KZQConsts.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/UpdateSQL.h"

namespace Plexaro {

namespace {

struct TRecordTypeStatus {
  TUpdateRecordType RecordType;
  TUpdateStatus Status;
};
constexpr TRecordTypeStatus RecordTypeStatuses[] = {
    {rtModified, usModified}, {rtInserted, usInserted}, {rtDeleted, usDeleted}, {rtUnmodified, usUnmodified}};

}  // namespace

void TKZQDBDataSet::SetUpdateObject(TKZQUpdateSQL *value) {
  FUpdateObject = value;
  if (value) {
    value->FDataSet = this;
    FreeNotification(value);
  }
  UpdateReadOnly();
}

void TKZQDBDataSet::CheckCachedUpdateMode() {
  if (!FCachedUpdates) DatabaseError(SKZQNotInCachedUpdateMode, this);
}

void TKZQDBDataSet::ApplyUpdates() {
  if (Active() && State() != dsBrowse) Post();
  FErrorList->Clear();
  FReconcileData.reset();
  CheckBrowseMode();
  if (ChangeCount() == 0) return;
  int errorCount = 0;
  FReconcileData = DoApplyUpdates(Delta(), 0, errorCount);
  if (errorCount > 0) DatabaseErrorFmt(SKZQUpdateError, {FErrorList->Text()});
}

// Records the provider did not keep (it rolled back its own transaction, or the record
// failed) are not marked applied in the answer and stay in the log.
void TKZQDBDataSet::CommitUpdates() {
  if (!FReconcileData) return;
  Reconcile(FReconcileData);
  FReconcileData.reset();
}

// Only a provider that ran in a transaction of its own has made the changes permanent; inside
// a transaction of the caller the log waits for the caller's CommitUpdates.
void TKZQDBDataSet::FlushBuffers() {
  CheckBrowseMode();
  const bool callersTransaction = FInternalDataSet->PSInTransaction();
  ApplyUpdates();
  if (!callersTransaction) CommitUpdates();
}

TUpdateRecordTypes TKZQDBDataSet::GetUpdateRecordTypes() {
  if (!Active()) return {};
  CheckCachedUpdateMode();
  TUpdateRecordTypes result;
  const TUpdateStatusSet filter = StatusFilter();
  for (const TRecordTypeStatus &entry : RecordTypeStatuses)
    if (filter.Contains(entry.Status)) result.Include(entry.RecordType);
  return result;
}

void TKZQDBDataSet::SetUpdateRecordTypes(TUpdateRecordTypes value) {
  CheckCachedUpdateMode();
  TUpdateStatusSet filter;
  for (const TRecordTypeStatus &entry : RecordTypeStatuses)
    if (value.Contains(entry.RecordType)) filter.Include(entry.Status);
  SetStatusFilter(filter);
}

Variant TKZQDBDataSet::GetStateFieldValue(TDataSetState state, TField *field) {
  CheckCachedUpdateMode();
  return TCustomClientDataSet::GetStateFieldValue(state, field);
}

void TKZQDBDataSet::SetStateFieldValue(TDataSetState state, TField *field, const Variant &value) {
  CheckCachedUpdateMode();
  TCustomClientDataSet::SetStateFieldValue(state, field, value);
}

void TKZQDBDataSet::ProviderBeforeUpdateRecord(TObject *, TDataSet *, TCustomClientDataSet *deltaDS,
                                               TUpdateKind updateKind, bool &applied) {
  if (!FUpdateObject) {
    applied = false;
    return;
  }
  FUpdateObject->SetParamsFromDelta(updateKind, deltaDS);
  FUpdateObject->ExecSQL(updateKind);
  applied = true;
}

}  // namespace Plexaro
