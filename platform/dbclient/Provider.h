// TDataSetProvider: reads a source data set into data packets and resolves a client data set's
// delta back to it, record by record, through SQL it builds and runs on the source.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"
#include "platform/dbclient/DataPacket.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

class TCustomClientDataSet;
class TDeltaDataSet;

enum TProviderOption {
  poFetchBlobsOnDemand, poFetchDetailsOnDemand, poIncFieldProps, poCascadeDeletes,
  poCascadeUpdates, poReadOnly, poAllowMultiRecordUpdates, poDisableInserts, poDisableEdits,
  poDisableDeletes, poNoReset, poAutoRefresh, poPropogateChanges, poAllowCommandText,
  poRetainServerOrder, poUseQuoteChar,
};
using TProviderOptions = TSet<TProviderOption>;

// How the provider goes on after a record failed.
enum TResolverResponse { rrSkip, rrAbort, rrMerge, rrApply, rrIgnore };

enum TGetRecordOption { grMetaData, grReset };
using TGetRecordOptions = TSet<TGetRecordOption>;

// The answer for one delta record.
struct TUpdateResultRecord {
  int64_t RecordId = 0;                // the client record
  TUpdateKind UpdateKind = ukModify;
  bool Applied = false;                // written to the source and kept (not rolled back)
  std::string ErrorMessage;            // empty when the record did not fail
  int ErrorCode = 0;
  std::vector<Variant> NewValues;      // per field: the value written into the delta, else Unassigned
};

// The answer of one ApplyUpdates: what the client reconciles its change log with.
struct TUpdateResults {
  std::vector<TUpdateResultRecord> Records;  // in delta order
  int ErrorCount = 0;
  bool RolledBack = false;             // the provider undid its own transaction
};
// Empty: no answer (nothing was applied).
using TReconcileData = std::shared_ptr<const TUpdateResults>;

using TRemoteEvent = std::function<void(TObject *sender, Variant &ownerData)>;
using TBeforeUpdateRecordEvent = std::function<void(TObject *sender, TDataSet *sourceDS,
                                                    TCustomClientDataSet *deltaDS,
                                                    TUpdateKind updateKind, bool &applied)>;
using TAfterUpdateRecordEvent = std::function<void(TObject *sender, TDataSet *sourceDS,
                                                   TCustomClientDataSet *deltaDS,
                                                   TUpdateKind updateKind)>;
using TGetTableNameEvent = std::function<void(TObject *sender, TDataSet *dataSet, std::string &tableName)>;
using TProviderDataEvent = std::function<void(TObject *sender, TCustomClientDataSet *dataSet)>;
using TResolverErrorEvent = std::function<void(TObject *sender, TCustomClientDataSet *dataSet,
                                               EUpdateError &e, TUpdateKind updateKind,
                                               TResolverResponse &response)>;

class TDataSetProvider : public TComponent {
 public:
  explicit TDataSetProvider(TComponent *owner);
  ~TDataSetProvider() override;

  // The source; the provider hears of its destruction.
  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *value);
  TProviderOptions Options() const { return FOptions; }
  void SetOptions(TProviderOptions value) { FOptions = value; }
  TUpdateMode UpdateMode() const { return FUpdateMode; }
  void SetUpdateMode(TUpdateMode value) { FUpdateMode = value; }

  // A packet of up to count rows (-1 all, 0 none) from where the last one ended. grReset
  // closes the source first; grMetaData adds the field descriptions. The command text (only
  // with poAllowCommandText) and the parameters reach the source before it opens.
  TDataPacketPtr GetRecords(int count, int &recsOut, TGetRecordOptions options,
                            const std::string &commandText = std::string(),
                            TParams *params = nullptr);
  TDataPacketPtr GetRecords(int count, int &recsOut, TGetRecordOptions options,
                            const std::string &commandText, TParams *params, Variant &ownerData);

  // Resolves every record of the delta in its own transaction when the source is not in one:
  // committed when the errors stay within maxErrors (-1: no limit), else rolled back, and then
  // no record counts as applied. errorCount receives the failed records. A commit that fails
  // is rolled back and its error raised; a rollback that fails gives way to the first failure.
  TReconcileData ApplyUpdates(const TDataPacket &delta, int maxErrors, int &errorCount);
  TReconcileData ApplyUpdates(const TDataPacket &delta, int maxErrors, int &errorCount,
                              Variant &ownerData);

  // Reads one record again by its key fields (pfInKey; without keys the fields the WHERE of
  // upWhereAll uses). The packet row holds the record's values; the answer has its current
  // row, or no row when the source has none.
  TDataPacketPtr RefreshRecord(const TDataPacket &record);

  // Runs the command text (which needs poAllowCommandText) on the source without a result
  // set, with params; output values come back into params.
  void Execute(const std::string &commandText, TParams *params, Variant &ownerData);
  // params := the source's parameters; a command text is set on the source first (closing it).
  void GetParams(TParams &params, const std::string &commandText, Variant &ownerData);

  // The packet's field descriptions of the source's fields (the source must be open).
  std::vector<TPacketField> FieldDescriptions();

  TBeforeUpdateRecordEvent BeforeUpdateRecord;
  TAfterUpdateRecordEvent AfterUpdateRecord;
  TGetTableNameEvent OnGetTableName;
  TProviderDataEvent OnUpdateData;
  TResolverErrorEvent OnUpdateError;
  TRemoteEvent BeforeApplyUpdates, AfterApplyUpdates, BeforeGetRecords, AfterGetRecords;
  TRemoteEvent BeforeExecute, AfterExecute, BeforeGetParams, AfterGetParams;

 protected:
  void Notification(TComponent *component, TOperation operation) override;
  // The statements of one delta record; each must touch exactly one row (inserts excepted).
  virtual void DoUpdateRecord(TUpdateKind kind, TDeltaDataSet *delta);
  virtual std::string GetTableName();

 private:
  void CheckDataSet() const;
  void ApplyRecord(TDeltaDataSet *delta, TUpdateKind kind);
  // The end of a transaction the provider started for an apply.
  void EndOwnTransaction(bool commit);
  void RollbackOwnTransaction() noexcept;
  std::string QuoteName(const std::string &name);
  bool UseInWhere(TField *field, bool changed) const;

  TDataSet *FDataSet = nullptr;
  TProviderOptions FOptions;
  TUpdateMode FUpdateMode = upWhereAll;
  bool FSourceOpened = false;  // the provider opened the source and closes it after the last row
  // The last packet sent; once its receiver let it go, the next packet is written into it, so
  // its rows and their values keep their memory from packet to packet.
  TDataPacketPtr FSparePacket;
};

}  // namespace Plexaro
