// The cached data set: provider routing at open and close, and the provider's members.
#include "src/KZQDBLocal/CachedDataSet.h"

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"

namespace Plexaro {

TKZQCustomCachedDataSet::TKZQCustomCachedDataSet(TComponent *owner) : TCustomClientDataSet(owner) {
  // The set has no name yet, so the provider is "Provider1" and stays so.
  FProvider = Make<TDataSetProvider>();
  FProvider->SetName(Name() + "Provider1");
  FProvider->SetOptions({poAllowCommandText});
  FProvider->SetUpdateMode(upWhereAll);
  SetProvider(FProvider.get());
}

TKZQCustomCachedDataSet::~TKZQCustomCachedDataSet() {
  // Detached first, so freeing the provider sends no notification into a half-destroyed set.
  SetProvider(nullptr);
  FProvider.reset();
}

void TKZQCustomCachedDataSet::AttachProvider() {
  if (FProvider) SetProvider(FProvider.get());
}

std::string TKZQCustomCachedDataSet::GetCommandText() { return std::string(); }

void TKZQCustomCachedDataSet::SetActive(bool value) {
  if (value && !Active()) {
    FOpenedFromFile = !FileName().empty() && CommandText().empty();
    if (FOpenedFromFile) SetProvider(nullptr);
    else AttachProvider();
  }
  try {
    TCustomClientDataSet::SetActive(value);
  } catch (...) {
    if (!Active()) {
      FOpenedFromFile = false;
      AttachProvider();
    }
    throw;
  }
  if (!value) AttachProvider();
}

void TKZQCustomCachedDataSet::CloseCursor() {
  // The client data set writes its data to FileName when it closes; a set that did not come
  // from that file must not overwrite it, so the name is hidden from the close.
  const std::string fileName = FileName();
  const bool hideFile = !FOpenedFromFile && !fileName.empty();
  FOpenedFromFile = false;
  if (hideFile) SetFileName(std::string());
  try {
    TCustomClientDataSet::CloseCursor();
  } catch (...) {
    if (hideFile) SetFileName(fileName);
    AttachProvider();
    throw;
  }
  if (hideFile) SetFileName(fileName);
  AttachProvider();
}

void TKZQCustomCachedDataSet::SetAggregates(const TAggregates *value) {
  if (Active()) DatabaseError(DBConsts::SDataSetOpen);
  TCustomClientDataSet::SetAggregates(value);
}

#if !PLEXARO_OLDEST_BUILD
void TKZQCustomCachedDataSet::LoadFromFile(const std::string &fileName) {
  SetFileName(fileName);
  TCustomClientDataSet::LoadFromFile(fileName);
  if (Active()) FOpenedFromFile = true;
}
#endif

TProviderOptions TKZQCustomCachedDataSet::GetOptions() const { return FProvider->Options(); }
void TKZQCustomCachedDataSet::SetOptions(TProviderOptions value) { FProvider->SetOptions(value); }
TUpdateMode TKZQCustomCachedDataSet::GetUpdateMode() const { return FProvider->UpdateMode(); }
void TKZQCustomCachedDataSet::SetUpdateMode(TUpdateMode value) { FProvider->SetUpdateMode(value); }

TBeforeUpdateRecordEvent TKZQCustomCachedDataSet::GetBeforeUpdateRecord() const { return FProvider->BeforeUpdateRecord; }
void TKZQCustomCachedDataSet::SetBeforeUpdateRecord(TBeforeUpdateRecordEvent value) {
  FProvider->BeforeUpdateRecord = std::move(value);
}
TAfterUpdateRecordEvent TKZQCustomCachedDataSet::GetAfterUpdateRecord() const { return FProvider->AfterUpdateRecord; }
void TKZQCustomCachedDataSet::SetAfterUpdateRecord(TAfterUpdateRecordEvent value) {
  FProvider->AfterUpdateRecord = std::move(value);
}
TGetTableNameEvent TKZQCustomCachedDataSet::GetOnGetTableName() const { return FProvider->OnGetTableName; }
void TKZQCustomCachedDataSet::SetOnGetTableName(TGetTableNameEvent value) {
  FProvider->OnGetTableName = std::move(value);
}
TProviderDataEvent TKZQCustomCachedDataSet::GetOnUpdateData() const { return FProvider->OnUpdateData; }
void TKZQCustomCachedDataSet::SetOnUpdateData(TProviderDataEvent value) { FProvider->OnUpdateData = std::move(value); }
TResolverErrorEvent TKZQCustomCachedDataSet::GetOnUpdateError() const { return FProvider->OnUpdateError; }
void TKZQCustomCachedDataSet::SetOnUpdateError(TResolverErrorEvent value) {
  FProvider->OnUpdateError = std::move(value);
}

}  // namespace Plexaro
