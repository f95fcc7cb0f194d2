// TKZQCustomCachedDataSet: a client data set that brings its own provider and shows the
// provider's options, update mode and update events as its own, or works from its file.
#pragma once

#include <string>

#include "plexaro_build.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbclient/Provider.h"

namespace Plexaro {

// Closed, and while open through the provider, the set's provider is its own one; with a
// FileName and no CommandText it opens from the file with no provider, and only such a set
// writes its data back to FileName when it closes.
class TKZQCustomCachedDataSet : public TCustomClientDataSet {
 public:
  explicit TKZQCustomCachedDataSet(TComponent *owner);
  ~TKZQCustomCachedDataSet() override;

  // The provider's own members.
  TProviderOptions Options() const { return GetOptions(); }
  void SetOptions(TProviderOptions value);
  TUpdateMode UpdateMode() const { return GetUpdateMode(); }
  void SetUpdateMode(TUpdateMode value);
  TBeforeUpdateRecordEvent BeforeUpdateRecord() const { return GetBeforeUpdateRecord(); }
  void SetBeforeUpdateRecord(TBeforeUpdateRecordEvent value);
  TAfterUpdateRecordEvent AfterUpdateRecord() const { return GetAfterUpdateRecord(); }
  void SetAfterUpdateRecord(TAfterUpdateRecordEvent value);
  TGetTableNameEvent OnGetTableName() const { return GetOnGetTableName(); }
  void SetOnGetTableName(TGetTableNameEvent value);
  TProviderDataEvent OnUpdateData() const { return GetOnUpdateData(); }
  void SetOnUpdateData(TProviderDataEvent value);
  TResolverErrorEvent OnUpdateError() const { return GetOnUpdateError(); }
  void SetOnUpdateError(TResolverErrorEvent value);

  using TCustomClientDataSet::MasterFields;
  using TCustomClientDataSet::MasterSource;
  using TCustomClientDataSet::SetMasterFields;
  using TCustomClientDataSet::SetMasterSource;

  // Refused with "Cannot perform this operation on an open dataset" while open.
  void SetAggregates(const TAggregates *value) override;
  void SetActive(bool value) override;

#if !PLEXARO_OLDEST_BUILD
  // FileName := fileName (kept also when the load fails), then the client data set's load.
  // A set loaded so counts as opened from its file.
  void LoadFromFile(const std::string &fileName);
#endif

 protected:
  // The command text of a descendant; this class has none.
  virtual std::string GetCommandText();
  // Every close leaves the own provider attached.
  void CloseCursor() override;
  TDataSetProvider *OwnProvider() const { return FProvider.get(); }

  TProviderOptions GetOptions() const;
  TUpdateMode GetUpdateMode() const;
  TBeforeUpdateRecordEvent GetBeforeUpdateRecord() const;
  TAfterUpdateRecordEvent GetAfterUpdateRecord() const;
  TGetTableNameEvent GetOnGetTableName() const;
  TProviderDataEvent GetOnUpdateData() const;
  TResolverErrorEvent GetOnUpdateError() const;

 private:
  void AttachProvider();

  TComponentPtr<TDataSetProvider> FProvider;
  bool FOpenedFromFile = false;  // the open went to FileName, which the close may write
};

}  // namespace Plexaro
