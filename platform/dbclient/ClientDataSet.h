// TCustomClientDataSet and TClientDataSet: a data set that keeps its records in memory, fetches
// them from a provider in packets, logs every change until it is applied or merged, orders
// them by local indexes and loads and saves XML data packets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/IndexDefs.h"
#include "platform/db/Params.h"
#include "platform/dbclient/DataPacket.h"
#include "platform/dbclient/Expression.h"
#include "platform/dbclient/Provider.h"
#include "platform/dbclient/RecordStore.h"

namespace Plexaro {

// The client's answer to a record that its provider could not apply.
enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

class EReconcileError : public EDatabaseError {
 public:
  EReconcileError(std::string message, int errorCode = 0)
      : EDatabaseError(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

using TReconcileErrorEvent = std::function<void(TCustomClientDataSet *dataSet, EReconcileError &e,
                                                TUpdateKind updateKind, TReconcileAction &action)>;

class TAggregates;

// An aggregate of a client data set's visible records. Value is Null while the data set is
// closed, its AggregatesActive is off or the aggregate is not Active; with a GroupingLevel it
// covers the records that share the current record's first GroupingLevel fields of the index
// IndexName, and is Null while the data set uses another index.
class TAggregate : public TPersistent {
 public:
  const std::string &AggregateName() const { return FAggregateName; }
  void SetAggregateName(const std::string &value) { FAggregateName = value; }
  const std::string &Expression() const { return FExpression; }
  void SetExpression(const std::string &value) { FExpression = value; }
  const std::string &IndexName() const { return FIndexName; }
  void SetIndexName(const std::string &value) { FIndexName = value; }
  int GroupingLevel() const { return FGroupingLevel; }
  void SetGroupingLevel(int value) { FGroupingLevel = value; }
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  // Raises EDatabaseError when the expression does not read.
  Variant Value() const;
  void Assign(const TPersistent *source) override;

 private:
  friend class TAggregates;
  TCustomClientDataSet *FDataSet = nullptr;
  std::string FAggregateName, FExpression, FIndexName;
  int FGroupingLevel = 0;
  bool FActive = false;
  bool FVisible = true;
};

class TAggregates : public TPersistent {
 public:
  explicit TAggregates(TCustomClientDataSet *dataSet = nullptr) : FDataSet(dataSet) {}
  TAggregates(const TAggregates &) = delete;
  TAggregates &operator=(const TAggregates &) = delete;
  int Count() const { return static_cast<int>(FItems.size()); }
  TAggregate *Items(int index) const;  // EListError "List index out of bounds (%d)"
  TAggregate *Add();
  void Delete(int index);
  void Clear() { FItems.clear(); }
  TAggregate *Find(const std::string &name) const;  // by AggregateName, without case
  void Assign(const TPersistent *source) override;

 private:
  TCustomClientDataSet *FDataSet;
  std::vector<std::unique_ptr<TAggregate>> FItems;
};

class TCustomClientDataSet : public TDataSet {
 public:
  explicit TCustomClientDataSet(TComponent *owner);
  ~TCustomClientDataSet() override;

  // ---- Where the records come from
  TDataSetProvider *Provider() const { return FProvider; }
  virtual void SetProvider(TDataSetProvider *provider);
  const std::string &CommandText() const { return FCommandText; }
  void SetCommandText(const std::string &value) { FCommandText = value; }
  TParams &Params() { return FParams; }
  // Rows per packet: -1 all, 0 only the structure, n rows; FetchOnDemand fetches the packets a
  // move needs: up to the next record a filter takes, a record number, the end (not with 0).
  int PacketRecords() const { return FPacketRecords; }
  void SetPacketRecords(int value);
  bool FetchOnDemand() const { return FFetchOnDemand; }
  void SetFetchOnDemand(bool value) { FFetchOnDemand = value; }
  int GetNextPacket();  // the rows fetched
  void FetchAll();
  bool ProviderEOF() const { return !FMoreRecords; }
  // The records the view has visited since the data set was made (built, fetched into,
  // indexed by position, looked up): a count of work that tests and benchmarks compare.
  uint64_t ViewWork() const { return FViewWork; }
  // Reads the current record again from the provider; a record with pending changes stays.
  void RefreshRecord();

  // ---- Data
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // The records with their change log as one packet; SetData replaces them and opens.
  TDataPacketPtr Data();
  void SetData(const TDataPacket &packet);
  // An empty data set from FieldDefs (or, without definitions, from the data fields), opened.
  void CreateDataSet();
  void EmptyDataSet();
  // With a file name and no provider the data set opens from the file; closing writes it back
  // when the data changed or the file is missing.
  const std::string &FileName() const { return FFileName; }
  void SetFileName(const std::string &value) { FFileName = value; }
  void LoadFromFile(const std::string &fileName = std::string());
  void SaveToFile(const std::string &fileName = std::string());

  // ---- Change log
  bool LogChanges() const { return FLogChanges; }
  void SetLogChanges(bool value) { FLogChanges = value; }
  int ChangeCount() const;
  TDataPacketPtr Delta();
  // Applies the log through the provider and reconciles; the number of failed records.
  int ApplyUpdates(int maxErrors);
  // BeforeApplyUpdates, the provider's ApplyUpdates, AfterApplyUpdates (not after a failure
  // of the provider itself, which passes on).
  TReconcileData DoApplyUpdates(const TDataPacketPtr &delta, int maxErrors, int &errorCount);
  // Merges the records the provider applied (with the values it propagated) and hands the
  // failed ones to OnReconcileError; True when every record of the answer was resolved.
  bool Reconcile(const TReconcileData &results);
  void MergeChangeLog();
  void CancelUpdates();
  TUpdateStatus UpdateStatus();
  // Empty: every record but the deleted ones; else only records of these statuses.
  TUpdateStatusSet StatusFilter() const { return FStatusFilter; }
  void SetStatusFilter(TUpdateStatusSet value);

  // ---- Local indexes: a stable sort of the records by the fields of IndexFieldNames, or of
  // the IndexDefs entry IndexName names (its DescFields, CaseInsFields and options apply).
  const std::string &IndexName() const { return FIndexName; }
  virtual void SetIndexName(const std::string &value);
  const std::string &IndexFieldNames() const { return FIndexFieldNames; }
  virtual void SetIndexFieldNames(const std::string &value);

  // Record-level check constraints, kept with the data set for the program (not evaluated here).
  TCheckConstraints &Constraints() { return FConstraints; }
  const TCheckConstraints &Constraints() const { return FConstraints; }
  void SetConstraints(const TCheckConstraints *value) { FConstraints.Assign(value); }

  // Shares the records of another open client data set. reset: no index, filter or status
  // filter; keepSettings: this one's own; otherwise the source's.
  virtual void CloneCursor(TCustomClientDataSet *source, bool reset, bool keepSettings = false);

  TAggregates &Aggregates() { return FAggregates; }
  virtual void SetAggregates(const TAggregates *value) { FAggregates.Assign(value); }
  bool AggregatesActive() const { return FAggregatesActive; }
  void SetAggregatesActive(bool value) { FAggregatesActive = value; }
  // The value of one of this data set's aggregates (see TAggregate).
  Variant AggregateValue(const TAggregate &aggregate);

  // Off: trailing blanks of fixed-width string values are trimmed when read; on: kept.
  bool DisableStringTrim() const { return FDisableStringTrim; }
  void SetDisableStringTrim(bool value) { FDisableStringTrim = value; }

  // ---- Commands through the provider
  // The provider runs CommandText without a result set, with Params; output values return.
  void Execute();
  // The provider fills Params from its data set's parameters.
  void FetchParams();

  // ---- TDataSet
  bool GetFieldData(TField *field, Variant &value) override;
  bool GetStoredValue(TField *field, TStoredValue &value) override;
  void SetFieldData(TField *field, const Variant &value) override;
  // Old: the original (Null for an inserted record); new: the current value when it differs
  // from the old, else Unassigned; cur: the stored value.
  Variant GetStateFieldValue(TDataSetState state, TField *field) override;
  bool BookmarkValid(const TBookmark &bookmark) override;
  int CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2) override;
  void SetRecNo(int value) override;
  // A filter text is read when the filter applies; one that does not read raises and the
  // data set stays as it was.
  void SetFiltered(bool value) override;
  void SetFilterText(const std::string &value) override;
  void SetFilterOptions(TFilterOptions value) override;
  TDataSource *GetDataSource() const override { return FMasterLink->DataSource(); }

  TRemoteEvent BeforeApplyUpdates, AfterApplyUpdates, BeforeGetRecords, AfterGetRecords;
  TRemoteEvent BeforeRowRequest, AfterRowRequest;
  TRemoteEvent BeforeExecute, AfterExecute, BeforeGetParams, AfterGetParams;
  TReconcileErrorEvent OnReconcileError;

 protected:
  // Whether the record of the last post left the view (the filter or range no longer takes it).
  bool PostedRecordLeftView() const { return FPostedLeftView; }

  // A detail shows the records whose fields (the current index's, else those of the master's
  // names) equal the master's fields named in MasterFields, follows the master's moves and
  // gives new records the master's values. Records of other master values stay, with their
  // pending changes.
  TDataSource *MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(TDataSource *value);
  const std::string &MasterFields() const { return FMasterLink->FieldNames(); }
  void SetMasterFields(const std::string &value);
  void DoOnNewRecord() override;

  virtual void DoBeforeExecute(Variant &ownerData);
  virtual void DoAfterExecute(Variant &ownerData);
  virtual void DoBeforeGetParams(Variant &ownerData);
  virtual void DoAfterGetParams(Variant &ownerData);
  virtual void DoBeforeApplyUpdates(Variant &ownerData);
  virtual void DoAfterApplyUpdates(Variant &ownerData);
  virtual void DoBeforeGetRecords(Variant &ownerData);
  virtual void DoAfterGetRecords(Variant &ownerData);

  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FStore != nullptr; }
  void InternalInitFieldDefs() override;
  void BindFields(bool binding) override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TGetMode mode) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  TBookmark InternalGetBookmark() override;
  void InternalGotoBookmark(const TBookmark &bookmark) override;
  void InternalRefresh() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  bool GetCanModify() override { return !FReadOnly; }
  void Notification(TComponent *component, TOperation operation) override;

  // For the delta view and descendants.
  TRecordStore *Store() const { return FStore.get(); }
  TClientRecordPtr CurrentRecord() const;
  // Replaces the store (the data set must be closed).
  void SetStore(std::shared_ptr<TRecordStore> store) { FStore = std::move(store); }
  // The status filter of a data set that is not open yet.
  void InitStatusFilter(TUpdateStatusSet value) { FStatusFilter = value; }

 private:
  struct TIndexKey {
    int Column;
    bool Descending;
    bool CaseInsensitive;
  };

  void FetchPacket(int count, TGetRecordOptions options);
  bool CanFetchOnDemand() const;
  // Fetches packets of packetRows rows (-1: all the rest), at most packets of them, until the
  // view holds count records or the provider has no more; the new records enter the view and
  // the cursor stays on its record. True when the view holds count records.
  bool FetchPackets(size_t count, int packetRows, int packets = INT32_MAX);
  // The same as far as fetching on demand allows; every move that needs records not fetched
  // yet (the next one a filter takes, a record number, the end) comes through here.
  bool FetchUntil(size_t count);
  bool IsVisible(const TClientRecordPtr &record);
  void EnsureView();
  void RebuildView();
  bool IndexLess(const TClientRecordPtr &a, const TClientRecordPtr &b) const;
  // The position of a record in the view (-1: not in it), found by look-up.
  int ViewPosition(int64_t id);
  // Called on every change to the view other than records appended at its end.
  void ViewReordered() { FPositionsIndexed = 0; }
  void ApplyIndexSettings(bool strict);
  void Reposition(int64_t id, int fallback);
  TDataPacket PacketFields() const;
  void FetchBlobs(const TClientRecordPtr &record);
  void NumberAutoIncFields();
  void EndEditing() { FEditing = false; FPosted = false; FEditRecord.reset(); FBuffer.clear(); }
  // After a change this cursor made: the store's new version is already in its view.
  void Changed();
  void WriteFile(const std::string &fileName);
  // The value of a column as the data set shows it (fixed-width strings trimmed).
  Variant ReadValue(const std::vector<Variant> &values, int column) const;
  Variant ReadValue(const TRecordValues &values, int column) const;
  // Reads the filter text when the filter applies; nullptr otherwise.
  std::unique_ptr<TExpression> ParseFilter(const std::string &text, bool filtered) const;
  void FilterChanged();
  void MasterChanged();
  void ReadMasterValues();
  std::vector<int> DetailColumns() const;

  TDataSetProvider *FProvider = nullptr;
  std::string FCommandText;
  TParams FParams{this};
  int FPacketRecords = -1;
  bool FFetchOnDemand = true;
  bool FMoreRecords = false;
  bool FFetching = false;
  bool FReadOnly = false;
  bool FLogChanges = true;
  bool FDataChanged = false;
  bool FSkipSave = false;
  std::string FFileName;
  TUpdateStatusSet FStatusFilter;
  std::string FIndexName, FIndexFieldNames;
  std::vector<TIndexKey> FIndexKeys;
  TAggregates FAggregates{this};
  TCheckConstraints FConstraints{this};
  bool FAggregatesActive = false;
  bool FDisableStringTrim = false;
  bool FPostedLeftView = false;  // the last post's record is not in the view (filtered out)
  std::unique_ptr<TExpression> FFilterExpr;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  bool FMasterRange = false;            // the view holds one master's records
  std::vector<int> FDetailColumns;      // the columns matched against FMasterValues
  std::vector<Variant> FMasterValues;

  std::shared_ptr<TRecordStore> FStore;
  std::vector<TClientRecordPtr> FView;  // the records this cursor shows, in its order
  uint64_t FViewVersion = 0;
  uint64_t FViewGeneration = 0;         // the store's generation the view was built from
  int FCursor = -1;                     // -1: before the first; FView.size(): past the last
  // The view's positions by record id: ids of the store's range by offset, others by map;
  // valid for the first FPositionsIndexed records of the view.
  std::vector<int32_t> FPositions;
  std::unordered_map<int64_t, int> FOtherPositions;
  int64_t FPositionBase = 0;
  size_t FPositionsIndexed = 0;
  uint64_t FViewWork = 0;
  uint64_t FAutoIncVersion = 0;          // the store's version FAutoIncHighest was true for
  std::vector<int64_t> FAutoIncHighest;  // per column
  TClientRecordPtr FFilterRecord;       // the record OnFilterRecord is asked about

  // The edit buffer. After InternalPost it stays bound to the stored record until the data
  // set is in browse state again, so values written in AfterPost-time steps reach the record.
  bool FEditing = false;
  bool FPosted = false;
  TClientRecordPtr FEditRecord;         // the record being edited; none for an insert
  std::vector<Variant> FBuffer;
  int FInsertPos = 0;
};

// While it lives, the values of a client data set read as it stores them: fixed-width texts
// keep their trailing blanks. Statements that find a record by its values, and copies of
// values, read through it, so 'AB  ' is neither changed nor looked for as 'AB'. Any other
// data set reads as always.
class TStoredValuesScope {
 public:
  explicit TStoredValuesScope(TDataSet *dataSet);
  ~TStoredValuesScope();
  TStoredValuesScope(const TStoredValuesScope &) = delete;
  TStoredValuesScope &operator=(const TStoredValuesScope &) = delete;

 private:
  TCustomClientDataSet *FDataSet;
  bool FPrevious = false;
};

class TClientDataSet : public TCustomClientDataSet {
 public:
  using TCustomClientDataSet::TCustomClientDataSet;
  using TCustomClientDataSet::MasterFields;
  using TCustomClientDataSet::MasterSource;
  using TCustomClientDataSet::SetMasterFields;
  using TCustomClientDataSet::SetMasterSource;
};

}  // namespace Plexaro
