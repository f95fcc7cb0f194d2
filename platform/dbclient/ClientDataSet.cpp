// The client data set. The cursor is an index into this data set's view of the record store
// (the visible records in index order); the view is rebuilt when the store changed under it,
// and edits of this cursor keep it current themselves so that posting stays cheap.
#include "platform/dbclient/ClientDataSet.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/db/DBConsts.h"
#include "platform/dbclient/DBClientConsts.h"

namespace Plexaro {

namespace {

// Compares names without regard to case. ApplyIndexSettings uses it to test whether an index field
// also appears among the index's DescFields or CaseInsFields.
bool ContainsName(const std::vector<std::string> &names, const std::string &name) {
  for (const auto &n : names)
    if (SameText(n, name)) return true;
  return false;
}

// A bookmark holds the raw bytes of the record id, exactly sizeof(int64_t) of them, in the
// machine's own byte order. It identifies a record only within the store that gave out that id.
TBookmark IdBookmark(int64_t id) {
  TBookmark b(sizeof id);
  std::memcpy(b.data(), &id, sizeof id);
  return b;
}

bool BookmarkId(const TBookmark &b, int64_t &id) {
  // A bookmark of any other size is refused. CompareBookmarks then falls back to the base class,
  // InternalGotoBookmark raises SRecordNotFound, and BookmarkValid answers false.
  if (b.size() != sizeof id) return false;
  std::memcpy(&id, b.data(), sizeof id);
  return true;
}

}  // namespace

// ---- Aggregates

Variant TAggregate::Value() const {
  // An aggregate that is not attached to a data set reads as Null. Otherwise the data set
  // evaluates it over its current view.
  return FDataSet ? FDataSet->AggregateValue(*this) : Variant::Null();
}

// Copies the definition but not FDataSet. A copy therefore stays bound to the data set of the list
// it was added to. Any other kind of source goes to the base class.
void TAggregate::Assign(const TPersistent *source) {
  if (auto *a = dynamic_cast<const TAggregate *>(source)) {
    FAggregateName = a->FAggregateName;
    FExpression = a->FExpression;
    FIndexName = a->FIndexName;
    FGroupingLevel = a->FGroupingLevel;
    FActive = a->FActive;
    FVisible = a->FVisible;
    return;
  }
  TPersistent::Assign(source);
}

TAggregate *TAggregates::Items(int index) const {
  // Throws EListError, carrying the index, for any index outside 0..Count()-1.
  if (index < 0 || index >= Count()) throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FItems[static_cast<size_t>(index)].get();
}

TAggregate *TAggregates::Add() {
  // Each new aggregate takes this list's data set, so its Value() can be evaluated. Assign relies
  // on this by copying through Add.
  FItems.push_back(std::make_unique<TAggregate>());
  FItems.back()->FDataSet = FDataSet;
  return FItems.back().get();
}

void TAggregates::Delete(int index) {
  // Called only for its range check: an invalid index throws here before erase could be reached.
  Items(index);
  FItems.erase(FItems.begin() + index);
}

TAggregate *TAggregates::Find(const std::string &name) const {
  // Returns the first aggregate whose name matches without regard to case, or nullptr when none
  // does.
  for (const auto &a : FItems)
    if (SameText(a->AggregateName(), name)) return a.get();
  return nullptr;
}

void TAggregates::Assign(const TPersistent *source) {
  if (auto *list = dynamic_cast<const TAggregates *>(source)) {
    // Assigning a list to itself must return at once: clearing FItems first would destroy the very
    // items that are about to be copied.
    if (list == this) return;
    FItems.clear();
    for (const auto &a : list->FItems) Add()->Assign(a.get());
    return;
  }
  // A null source empties the list. Any other type goes to the base class Assign.
  if (!source) {
    FItems.clear();
    return;
  }
  TPersistent::Assign(source);
}

// ---- Construction and the provider link

TCustomClientDataSet::TCustomClientDataSet(TComponent *owner)
    : TDataSet(owner), FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  SetObjectView(true);
  // A change of the master's record and the master being disabled both lead to MasterChanged,
  // which reads the range again and rebuilds the view.
  FMasterLink->OnMasterChange = [this](TObject *) { MasterChanged(); };
  FMasterLink->OnMasterDisable = [this](TObject *) { MasterChanged(); };
}

TCustomClientDataSet::~TCustomClientDataSet() {
  // The handlers capture this. They are cleared before detaching from the data source so that
  // detaching cannot call MasterChanged on a data set that is being destroyed.
  FMasterLink->OnMasterChange = nullptr;
  FMasterLink->OnMasterDisable = nullptr;
  FMasterLink->SetDataSource(nullptr);
}

void TCustomClientDataSet::SetProvider(TDataSetProvider *provider) {
  // The free notification lets Notification clear FProvider when the provider is destroyed. The
  // old provider is unregistered before the new one is taken.
  if (provider == FProvider) return;
  if (FProvider) RemoveFreeNotification(FProvider);
  FProvider = provider;
  if (FProvider) FreeNotification(FProvider);
}

void TCustomClientDataSet::Notification(TComponent *component, TOperation operation) {
  TDataSet::Notification(component, operation);
  // After this, every fetch, execute or apply raises SNoDataProvider until another provider is
  // set.
  if (operation == opRemove && component == FProvider) FProvider = nullptr;
}

void TCustomClientDataSet::SetPacketRecords(int value) {
  // Any value below -1 becomes -1 (for example, -5 gives -1). A value of 0 turns off fetching on
  // demand, as CanFetchOnDemand shows.
  FPacketRecords = value < -1 ? -1 : value;
}

void TCustomClientDataSet::DoBeforeApplyUpdates(Variant &ownerData) {
  // Each Do* method calls its event only when one is assigned. ownerData is passed by reference,
  // so the before and after handlers of one request see the same value.
  if (BeforeApplyUpdates) BeforeApplyUpdates(this, ownerData);
}

void TCustomClientDataSet::DoAfterApplyUpdates(Variant &ownerData) {
  if (AfterApplyUpdates) AfterApplyUpdates(this, ownerData);
}

void TCustomClientDataSet::DoBeforeGetRecords(Variant &ownerData) {
  if (BeforeGetRecords) BeforeGetRecords(this, ownerData);
}

void TCustomClientDataSet::DoAfterGetRecords(Variant &ownerData) {
  if (AfterGetRecords) AfterGetRecords(this, ownerData);
}

void TCustomClientDataSet::DoBeforeExecute(Variant &ownerData) {
  if (BeforeExecute) BeforeExecute(this, ownerData);
}

void TCustomClientDataSet::DoAfterExecute(Variant &ownerData) {
  if (AfterExecute) AfterExecute(this, ownerData);
}

void TCustomClientDataSet::DoBeforeGetParams(Variant &ownerData) {
  if (BeforeGetParams) BeforeGetParams(this, ownerData);
}

void TCustomClientDataSet::DoAfterGetParams(Variant &ownerData) {
  if (AfterGetParams) AfterGetParams(this, ownerData);
}

void TCustomClientDataSet::Execute() {
  if (!FProvider) DatabaseError(DBClientConsts::SNoDataProvider, this);
  // A fresh ownerData is created for each call and carried through the before event, the provider
  // and the after event.
  Variant ownerData;
  DoBeforeExecute(ownerData);
  FProvider->Execute(FCommandText, &FParams, ownerData);
  DoAfterExecute(ownerData);
}

void TCustomClientDataSet::FetchParams() {
  if (!FProvider) DatabaseError(DBClientConsts::SNoDataProvider, this);
  // The provider closes its source for the command text: an open set takes its rows first.
  if (Active() && FMoreRecords && !FCommandText.empty()) FetchAll();
  Variant ownerData;
  DoBeforeGetParams(ownerData);
  // The provider fills FParams in place.
  FProvider->GetParams(FParams, FCommandText, ownerData);
  DoAfterGetParams(ownerData);
}

void TCustomClientDataSet::Changed() {
  // Touch moves the store to a new version, and the view adopts that version at once. Edits this
  // cursor made itself therefore do not cause a rebuild at the next EnsureView. FDataChanged tells
  // InternalClose that the file needs writing.
  if (!FStore) return;
  FStore->Touch();
  FViewVersion = FStore->Version();
  FDataChanged = true;
}

// ---- Fetching

void TCustomClientDataSet::FetchPacket(int count, TGetRecordOptions options) {
  if (!FProvider) DatabaseError(DBClientConsts::SNoDataProvider, this);
  Variant ownerData;
  DoBeforeGetRecords(ownerData);
  int recsOut = 0;
  TDataPacketPtr packet;
  // FFetching is set for the duration of the provider call and cleared on both the normal and the
  // throwing path. While it is set, CanFetchOnDemand and FetchBlobs start no further request.
  FFetching = true;
  try {
    packet = FProvider->GetRecords(count, recsOut, options, FCommandText, &FParams, ownerData);
  } catch (...) {
    FFetching = false;
    throw;
  }
  FFetching = false;
  DoAfterGetRecords(ownerData);
  // A metadata request, or a first packet when there is no store yet, starts a new store from the
  // packet's columns and properties. Later packets append to the existing store. A new store
  // replaces this data set's pointer only; clones keep the store they share.
  if (options.Contains(grMetaData) || !FStore) {
    auto store = std::make_shared<TRecordStore>();
    store->Columns = packet->Fields;
    store->FromPacket = true;
    store->Properties = packet->Properties;
    FStore = std::move(store);
  }
  FStore->AppendRows(*packet);
  // The packet's flag alone decides whether later fetches ask the provider again.
  FMoreRecords = packet->MoreRecords;
}

bool TCustomClientDataSet::CanFetchOnDemand() const {
  // Fetching on demand needs all of the following: a store, a provider, rows still to come,
  // FetchOnDemand set, PacketRecords other than 0, and no request already running.
  return FStore && FProvider && FMoreRecords && FFetchOnDemand && FPacketRecords != 0 && !FFetching;
}

namespace {
// Fetching to the end asks for packets of at least this many rows: few enough requests, and
// no packet holding the whole rest of a large result while its rows enter the store.
constexpr int EndPacketRows = 10000;
// Used as the count to mean "to the end". FetchUntil also picks packets of at least EndPacketRows
// rows for it.
constexpr size_t AllRecords = std::numeric_limits<size_t>::max();
}  // namespace

// The one fetch step. The view is current before it, so the records a packet brings are the
// only change: those the view shows are appended (an index merges them into its order) and
// the cursor stays on its record.
bool TCustomClientDataSet::FetchPackets(size_t count, int packetRows, int packets) {
  EnsureView();
  // When the view already holds count records, the answer is true and the provider is not asked.
  if (FView.size() >= count) return true;
  if (!FStore || !FProvider) return false;
  const TClientRecordPtr current = CurrentRecord();
  // The view up to this length is already in index order. Only the records appended after it need
  // sorting.
  const size_t sorted = FView.size();
  try {
    // The loop stops at the first of three events: the provider has no more rows, the view reaches
    // count, or the packet budget runs out.
    for (; FMoreRecords && FView.size() < count && packets > 0; --packets) {
      // Records at indexes from before onward are the ones this packet added to the store.
      const size_t before = FStore->Records().size();
      FetchPacket(packetRows, {});
      const auto &records = FStore->Records();
      for (size_t i = before; i < records.size(); ++i) {
        ++FViewWork;
        // Visible new records are appended in the order they arrived. With an index they are put
        // into order after the loop.
        if (IsVisible(records[i])) FView.push_back(records[i]);
      }
      // The view follows the store's version after each packet, so it counts as current.
      FViewVersion = FStore->Version();
    }
  } catch (...) {
    // A failed packet or filter leaves the view to be built again at the next look.
    FViewVersion = 0;
    throw;
  }
  // Only the new tail is sorted, and is then merged with the sorted prefix. For example, a sorted
  // prefix of 1000 records plus 200 new ones means sorting 200 and merging 1200. Both steps are
  // stable, so records with equal keys keep their fetch order, with prefix records first.
  if (!FIndexKeys.empty() && FView.size() > sorted) {
    const auto middle = FView.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::stable_sort(middle, FView.end(), [this](const TClientRecordPtr &a, const TClientRecordPtr &b) {
      return IndexLess(a, b);
    });
    std::inplace_merge(FView.begin(), middle, FView.end(), [this](const TClientRecordPtr &a, const TClientRecordPtr &b) {
      return IndexLess(a, b);
    });
    FViewWork += FView.size();
    // Merging moves records within the view, so positions kept by id are dropped. Reposition then
    // finds the cursor's record again, or else keeps the old index.
    ViewReordered();
    Reposition(current ? current->Id : 0, FCursor);
  }
  // False when the provider ran out of rows before the view reached count.
  return FView.size() >= count;
}

bool TCustomClientDataSet::FetchUntil(size_t count) {
  // Fast path: the view is current and already long enough. Without this check every step would go
  // through EnsureView.
  if (FView.size() >= count && FStore && FViewVersion == FStore->Version()) return true;
  // When no fetch on demand is allowed, the answer comes from the rows already in the store.
  if (!CanFetchOnDemand()) {
    EnsureView();
    return FView.size() >= count;
  }
  // Fetching to the end uses packets of max(PacketRecords, 10000) rows. PacketRecords 50 or -1
  // gives 10000, while 20000 gives 20000. Any other count uses PacketRecords as it is.
  return FetchPackets(count, count == AllRecords ? std::max(FPacketRecords, EndPacketRows) : FPacketRecords);
}

int TCustomClientDataSet::GetNextPacket() {
  // Answers 0 without any request when there is no store, no provider, or no row left to come.
  if (!FStore || !FProvider || !FMoreRecords) return 0;
  const size_t before = FStore->Records().size();
  // Exactly one packet, because packets is 1. AllRecords keeps count from stopping it early. A
  // PacketRecords of 0 is sent as -1.
  FetchPackets(AllRecords, FPacketRecords > 0 ? FPacketRecords : -1, 1);
  // The number of rows added to the store, which can exceed the number the view shows under a
  // filter.
  return static_cast<int>(FStore->Records().size() - before);
}

void TCustomClientDataSet::FetchAll() {
  // A pending edit is dealt with first. FetchPackets is called directly, so FetchOnDemand does not
  // matter here.
  CheckBrowseMode();
  if (!FProvider || !FMoreRecords) return;
  FetchPackets(AllRecords, std::max(FPacketRecords, EndPacketRows));
  Resync();
}

// ---- Opening and closing

void TCustomClientDataSet::InternalOpen() {
  // Ends any editing state before a store is chosen.
  EndEditing();
  // A store set before Open (by SetData, CreateDataSet or CloneCursor) is kept. Otherwise the
  // provider is tried first, then the file, and with neither SNoDataProvider is raised.
  if (!FStore) {
    if (FProvider) {
      FetchPacket(FPacketRecords, {grMetaData, grReset});
    } else if (!FFileName.empty()) {
      const TDataPacket packet = LoadDataPacketFromFile(FFileName);
      auto store = std::make_shared<TRecordStore>();
      store->Columns = packet.Fields;
      store->FromPacket = true;
      store->Properties = packet.Properties;
      store->AppendRows(packet);
      FStore = std::move(store);
    } else {
      DatabaseError(DBClientConsts::SNoDataProvider, this);
    }
    // A store just loaded holds no changes, so closing will not rewrite the file until something
    // is edited.
    FDataChanged = false;
  }
  // Not strict: at open, index fields missing from the store are left out instead of raising.
  ApplyIndexSettings(false);
  // The filter is parsed against this store's columns.
  FFilterExpr = ParseFilter(Filter(), Filtered());
  ReadMasterValues();
  // The view is built at the first move, once the fields are bound for OnFilterRecord.
  FView.clear();
  ViewReordered();
  // A version of 0 marks the view as stale, as the catch blocks of FetchPackets and RebuildView
  // also do.
  FViewVersion = 0;
  // A cursor of -1 stands before the first record (BOF).
  FCursor = -1;
}

void TCustomClientDataSet::WriteFile(const std::string &fileName) {
  // The file receives the whole packet that Data() builds, properties included.
  TDataPacketPtr packet = Data();
  SaveDataPacketToFile(*packet, fileName);
}

void TCustomClientDataSet::InternalClose() {
  EndEditing();
  // release runs whether or not saving throws, so a failed save still leaves the data set closed
  // and its store released before the exception goes on.
  auto release = [this] {
    FStore.reset();
    FView.clear();
    ViewReordered();
    FCursor = -1;
    FMoreRecords = false;
    FIndexKeys.clear();
    FDataChanged = false;
    FFilterExpr.reset();
    FMasterRange = false;
  };
  try {
    // The file is written only when all of these hold: there is a store, LoadFromFile did not ask
    // to skip the save, a file name is set, and the data changed or the file does not exist yet.
    if (FStore && !FSkipSave && !FFileName.empty() && (FDataChanged || !FileExists(FFileName)))
      WriteFile(FFileName);
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TCustomClientDataSet::InternalInitFieldDefs() {
  // read owns columns that had to be read, so the columns pointer stays valid through the loop
  // below.
  std::vector<TPacketField> read;
  const std::vector<TPacketField> *columns = nullptr;
  if (FStore) {
    columns = &FStore->Columns;
  } else if (FProvider) {
    int recsOut = 0;
    // A request for zero rows with metadata returns only the columns.
    read = FProvider->GetRecords(0, recsOut, {grMetaData, grReset}, FCommandText, &FParams)->Fields;
    columns = &read;
  } else if (!FFileName.empty() && FileExists(FFileName)) {
    read = LoadDataPacketFromFile(FFileName).Fields;
    columns = &read;
  } else {
    // With no store, no provider and no existing file, the field defs are left as they are.
    return;
  }
  FieldDefs().Clear();
  for (const TPacketField &c : *columns) {
    TFieldDef *def = FieldDefs().Add(c.Name, c.DataType, c.Size, c.Required);
    if (c.Precision != 0) def->SetPrecision(c.Precision);
    // A column marked read-only becomes the faReadonly attribute, added to the def's existing
    // attributes.
    if (c.ReadOnly) def->SetAttributes(def->Attributes() + TFieldAttributes{faReadonly});
  }
}

// The provider's flags and read-only marks travel with the packet onto the fields.
void TCustomClientDataSet::BindFields(bool binding) {
  TDataSet::BindFields(binding);
  // Only stores built from a packet carry provider flags. Stores from CreateDataSet do not get
  // this step.
  if (!binding || !FStore || !FStore->FromPacket) return;
  for (TField *f : Fields()) {
    const int no = f->FieldNo();
    // FieldNo is 1-based and maps to Columns[no - 1]. Fields without a column, such as calculated
    // fields or numbers out of range, are skipped.
    if (no <= 0 || no > static_cast<int>(FStore->Columns.size())) continue;
    const TPacketField &c = FStore->Columns[static_cast<size_t>(no - 1)];
    f->SetProviderFlags(c.ProviderFlags);
    if (c.ReadOnly) f->SetReadOnly(true);
  }
}

// ---- The view

bool TCustomClientDataSet::IsVisible(const TClientRecordPtr &record) {
  // An empty status filter hides only deleted records. A non-empty one shows exactly the statuses
  // it contains, so deleted records appear only when usDeleted is in the set.
  if (FStatusFilter.Empty() ? record->Status == usDeleted : !FStatusFilter.Contains(record->Status))
    return false;
  // In a master range, each detail column must equal its master value under a case-sensitive
  // comparison. Fixed-width strings are trimmed by ReadValue first.
  if (FMasterRange)
    for (size_t i = 0; i < FDetailColumns.size(); ++i)
      if (CompareFieldValues(ReadValue(record->Values, FDetailColumns[i]), FMasterValues[i], false) != 0) return false;
  // The parsed filter expression is checked next. The OnFilterRecord handler runs last, and only
  // when Filtered is on.
  if (FFilterExpr && !FFilterExpr->Matches(record->Values, FilterOptions(),
                                           [this](const std::vector<Variant> &values, int column) {
                                             return ReadValue(values, column);
                                           }))
    return false;
  if (!Filtered() || !OnFilterRecord) return true;
  // While the handler runs, FFilterRecord holds the record in question, so GetFieldData in
  // dsFilter state can read it. It is reset on both the normal and the throwing path.
  FFilterRecord = record;
  bool accept = true;
  try {
    accept = FilterRecord();
  } catch (...) {
    FFilterRecord.reset();
    throw;
  }
  FFilterRecord.reset();
  return accept;
}

bool TCustomClientDataSet::IndexLess(const TClientRecordPtr &a, const TClientRecordPtr &b) const {
  // Keys are compared in order, and the first one that differs decides. A descending key negates
  // the comparison. Records with all keys equal compare as not less, so the stable sorts keep them
  // in store order.
  for (const TIndexKey &k : FIndexKeys) {
    int c = CompareFieldValues(a->Values[static_cast<size_t>(k.Column)], b->Values[static_cast<size_t>(k.Column)],
                               k.CaseInsensitive);
    if (k.Descending) c = -c;
    // For example, with keys (Region asc, Amount desc): "East, 10" sorts before "East, 5", and
    // both sort before "West, 99".
    if (c != 0) return c < 0;
  }
  return false;
}

// The view counts as current from the start: a filter handler that reads a field, or asks
// anything else of the data set, must not start another build from inside this one.
void TCustomClientDataSet::RebuildView() {
  FView.clear();
  ViewReordered();
  // A closed data set keeps an empty view.
  if (!FStore) return;
  FViewGeneration = FStore->Generation();
  FViewVersion = FStore->Version();
  try {
    // reserve assumes the worst case, in which every record of the store is visible.
    FView.reserve(FStore->Records().size());
    for (const auto &r : FStore->Records()) {
      ++FViewWork;
      if (IsVisible(r)) FView.push_back(r);
    }
    if (!FIndexKeys.empty()) {
      std::stable_sort(FView.begin(), FView.end(), [this](const TClientRecordPtr &a, const TClientRecordPtr &b) {
        return IndexLess(a, b);
      });
      FViewWork += FView.size();
    }
  } catch (...) {
    // A failed build leaves the view empty and marked stale, so the next look builds it again from
    // the start.
    FView.clear();
    FViewVersion = 0;
    throw;
  }
}

void TCustomClientDataSet::EnsureView() {
  // Nothing happens while the view is current. After a rebuild the cursor returns to the same
  // record by id, or else to its old index.
  if (!FStore || FViewVersion == FStore->Version()) return;
  const TClientRecordPtr current = CurrentRecord();
  const int cursor = FCursor;
  RebuildView();
  Reposition(current ? current->Id : 0, cursor);
}

void TCustomClientDataSet::Reposition(int64_t id, int fallback) {
  const int at = ViewPosition(id);
  // The fallback is clamped to -1..size: -1 is BOF and size is EOF. In a view of 5 records, a
  // fallback of 9 gives 5.
  FCursor = at >= 0 ? at : std::clamp(fallback, -1, static_cast<int>(FView.size()));
}

// Positions are kept by record id for a prefix of the view: records appended to the view
// extend it, any other change to the view drops it (ViewReordered) and the next look-up
// indexes the view again. A position is checked against the view before it is believed.
int TCustomClientDataSet::ViewPosition(int64_t id) {
  // Id 0 stands for no record. A store cleared since the view was built (a different generation)
  // has none of the old records, so the answer is -1.
  if (id == 0 || !FStore || FViewGeneration != FStore->Generation()) return -1;
  const int64_t base = FStore->IdBase();
  // Ids from base up to base + IdCount - 1 have slots in the dense FPositions array. Any other id
  // goes into the FOtherPositions map. For example, with base 100 and IdCount 50, id 120 uses slot
  // 20, while id 40 goes into the map.
  if (FPositionBase != base) {
    FPositions.clear();
    FPositionBase = base;
    FPositionsIndexed = 0;
  }
  // An indexed prefix longer than the view cannot be trusted, so indexing starts again from
  // position 0.
  if (FPositionsIndexed > FView.size()) FPositionsIndexed = 0;
  if (FPositionsIndexed == 0) FOtherPositions.clear();
  if (FPositions.size() < FStore->IdCount()) FPositions.resize(FStore->IdCount(), -1);
  // Only the part of the view not yet indexed is walked, so look-ups after appends cost only the
  // appended records.
  for (size_t i = FPositionsIndexed; i < FView.size(); ++i) {
    const int64_t viewId = FView[i]->Id;
    if (viewId >= base && viewId - base < static_cast<int64_t>(FPositions.size()))
      FPositions[static_cast<size_t>(viewId - base)] = static_cast<int32_t>(i);
    else
      FOtherPositions[viewId] = static_cast<int>(i);
  }
  FViewWork += FView.size() - FPositionsIndexed + 1;
  FPositionsIndexed = FView.size();
  int at = -1;
  if (id >= base && id - base < static_cast<int64_t>(FPositions.size())) {
    at = FPositions[static_cast<size_t>(id - base)];
  } else if (auto it = FOtherPositions.find(id); it != FOtherPositions.end()) {
    at = it->second;
  }
  // An entry left from an earlier order can point at a position that now holds a different record.
  // The id check turns such an entry into -1.
  if (at < 0 || at >= static_cast<int>(FView.size()) || FView[static_cast<size_t>(at)]->Id != id) return -1;
  return at;
}

TClientRecordPtr TCustomClientDataSet::CurrentRecord() const {
  // Returns nullptr at BOF (cursor -1) and at EOF (cursor equal to the view's size).
  if (FCursor < 0 || FCursor >= static_cast<int>(FView.size())) return nullptr;
  // The store was cleared since this view was built: its records are gone.
  if (!FStore || FViewGeneration != FStore->Generation()) return nullptr;
  return FView[static_cast<size_t>(FCursor)];
}

void TCustomClientDataSet::ApplyIndexSettings(bool strict) {
  FIndexKeys.clear();
  if (!FStore) return;
  // With strict set, a name with no matching column raises SFieldNotFound. Otherwise the name is
  // given -1 and left out of the keys.
  auto column = [this, strict](const std::string &name) {
    for (size_t i = 0; i < FStore->Columns.size(); ++i)
      if (SameText(FStore->Columns[i].Name, name)) return static_cast<int>(i);
    if (strict) DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, this);
    return -1;
  };
  // IndexFieldNames take precedence over IndexName. Their keys are always ascending and
  // case-sensitive.
  if (!FIndexFieldNames.empty()) {
    for (const std::string &name : SplitList(FIndexFieldNames))
      if (int c = column(name); c >= 0) FIndexKeys.push_back({c, false, false});
    return;
  }
  if (FIndexName.empty()) return;
  const int i = IndexDefs().IndexOf(FIndexName);
  if (i < 0) {
    // At open an unknown name leaves the natural order (the server may order the rows).
    if (strict) IndexDefs().Find(FIndexName);
    return;
  }
  const TIndexDef *def = IndexDefs().Items(i);
  const std::vector<std::string> desc = SplitList(def->DescFields());
  const std::vector<std::string> caseIns = SplitList(def->CaseInsFields());
  for (const std::string &name : SplitList(def->Fields())) {
    const int c = column(name);
    if (c < 0) continue;
    // A key is descending when the whole index is ixDescending or the field is listed in
    // DescFields, and case-insensitive in the same way with ixCaseInsensitive and CaseInsFields.
    FIndexKeys.push_back({c, def->Options().Contains(ixDescending) || ContainsName(desc, name),
                          def->Options().Contains(ixCaseInsensitive) || ContainsName(caseIns, name)});
  }
}

void TCustomClientDataSet::SetIndexName(const std::string &value) {
  // The old names are kept so that a strict apply that throws can restore both names. The keys are
  // then rebuilt non-strictly, so this second apply does not raise for a missing field.
  const std::string oldName = FIndexName, oldFields = FIndexFieldNames;
  if (Active()) CheckBrowseMode();
  FIndexName = value;
  FIndexFieldNames.clear();
  // While closed, the name is only stored. InternalOpen applies it.
  if (!Active()) return;
  try {
    ApplyIndexSettings(true);
  } catch (...) {
    FIndexName = oldName;
    FIndexFieldNames = oldFields;
    ApplyIndexSettings(false);
    throw;
  }
  const TClientRecordPtr current = CurrentRecord();
  // A new order means a full rebuild. The cursor stays on its record when the record is still
  // visible.
  RebuildView();
  Reposition(current ? current->Id : 0, FCursor);
  Resync();
}

// Works like SetIndexName. Setting the field names clears IndexName, just as setting IndexName
// clears the field names.
void TCustomClientDataSet::SetIndexFieldNames(const std::string &value) {
  const std::string oldName = FIndexName, oldFields = FIndexFieldNames;
  if (Active()) CheckBrowseMode();
  FIndexFieldNames = value;
  FIndexName.clear();
  if (!Active()) return;
  try {
    ApplyIndexSettings(true);
  } catch (...) {
    FIndexName = oldName;
    FIndexFieldNames = oldFields;
    ApplyIndexSettings(false);
    throw;
  }
  const TClientRecordPtr current = CurrentRecord();
  RebuildView();
  Reposition(current ? current->Id : 0, FCursor);
  Resync();
}

void TCustomClientDataSet::SetStatusFilter(TUpdateStatusSet value) {
  // The data set must be open. The cursor goes to BOF, and First then moves it onto the first
  // record the new filter shows.
  CheckActive();
  CheckBrowseMode();
  FStatusFilter = value;
  RebuildView();
  FCursor = -1;
  First();
}

std::unique_ptr<TExpression> TCustomClientDataSet::ParseFilter(const std::string &text, bool filtered) const {
  // Returns null when filtering is off, when there is no store yet, or when the text is blank
  // after trimming.
  if (!filtered || !FStore || Trim(text).empty()) return nullptr;
  return std::make_unique<TExpression>(text, FStore->Columns, TExpression::ekFilter);
}

void TCustomClientDataSet::FilterChanged() {
  // While closed, nothing happens here; InternalOpen parses the filter and builds the view.
  if (!Active()) return;
  RebuildView();
  FCursor = -1;
  First();
}

void TCustomClientDataSet::SetFiltered(bool value) {
  if (value == Filtered()) return;
  if (Active()) CheckBrowseMode();
  // The expression is parsed before the base setter changes any state. A parse that throws
  // therefore leaves Filtered and the old expression as they were.
  std::unique_ptr<TExpression> expr = ParseFilter(Filter(), value);
  TDataSet::SetFiltered(value);
  FFilterExpr = std::move(expr);
  FilterChanged();
}

void TCustomClientDataSet::SetFilterText(const std::string &value) {
  if (value == Filter()) return;
  if (Active()) CheckBrowseMode();
  std::unique_ptr<TExpression> expr = ParseFilter(value, Filtered());
  TDataSet::SetFilterText(value);
  FFilterExpr = std::move(expr);
  // A new filter text changes what is shown only while filtering is on.
  if (Filtered()) FilterChanged();
}

void TCustomClientDataSet::SetFilterOptions(TFilterOptions value) {
  if (value == FilterOptions()) return;
  if (Active()) CheckBrowseMode();
  TDataSet::SetFilterOptions(value);
  // The options affect only the parsed expression, so without one there is nothing to rebuild.
  if (Filtered() && FFilterExpr) FilterChanged();
}

// ---- Master and detail

void TCustomClientDataSet::SetMasterSource(TDataSource *value) {
  // A master source that is linked back to this data set is refused with SCircularDataLink.
  if (value && value->IsLinkedTo(this)) DatabaseError(DBConsts::SCircularDataLink, this);
  FMasterLink->SetDataSource(value);
  // When the link is not active, for example with no source, MasterChanged is called here to drop
  // or read the range.
  if (Active() && !FMasterLink->Active()) MasterChanged();
}

void TCustomClientDataSet::SetMasterFields(const std::string &value) {
  FMasterLink->SetFieldNames(value);
  if (Active() && !FMasterLink->Active()) MasterChanged();
}

std::vector<int> TCustomClientDataSet::DetailColumns() const {
  std::vector<int> columns;
  const size_t wanted = FMasterLink->Fields().size();
  // With an index, the first N index columns stand for the N master fields, taken in order.
  // Without one, each master field is matched by name. For example, with an index on (CustNo,
  // OrderDate) and master field ID, CustNo is compared with the master's ID.
  if (!FIndexKeys.empty()) {
    for (size_t i = 0; i < FIndexKeys.size() && columns.size() < wanted; ++i) columns.push_back(FIndexKeys[i].Column);
  } else {
    for (const TField *master : FMasterLink->Fields()) {
      int column = -1;
      for (size_t i = 0; i < FStore->Columns.size() && column < 0; ++i)
        if (SameText(FStore->Columns[i].Name, master->FieldName())) column = static_cast<int>(i);
      // Without an index, a master field whose name has no detail column raises SFieldNotFound.
      if (column < 0) DatabaseErrorFmt(DBConsts::SFieldNotFound, {master->FieldName()}, this);
      columns.push_back(column);
    }
  }
  // An index with fewer keys than there are master fields raises SMasterDetailFields.
  if (columns.size() < wanted) DatabaseError(DBClientConsts::SMasterDetailFields, this);
  return columns;
}

// The master's current values, or no range while it is closed or has no record.
void TCustomClientDataSet::ReadMasterValues() {
  FMasterRange = false;
  FDetailColumns.clear();
  FMasterValues.clear();
  // Without a store, an active link or master fields, no range applies and every record passes
  // this test.
  if (!FStore || !FMasterLink->Active() || FMasterLink->Fields().empty()) return;
  FDetailColumns = DetailColumns();
  for (TField *master : FMasterLink->Fields()) {
    Variant v = master->Value();
    // An empty master value becomes Null, so it is compared as Null in IsVisible.
    FMasterValues.push_back(v.IsEmpty() ? Variant::Null() : v);
  }
  FMasterRange = true;
  // A range over part of the rows would miss the master's records not fetched yet.
  if (CanFetchOnDemand()) FetchPacket(-1, {});
}

void TCustomClientDataSet::MasterChanged() {
  // A closed data set ignores the change; InternalOpen reads the master values when it opens.
  if (!Active()) return;
  CheckBrowseMode();
  ReadMasterValues();
  RebuildView();
  FCursor = -1;
  First();
}

void TCustomClientDataSet::DoOnNewRecord() {
  // A new detail record gets the master's values in its detail columns before the OnNewRecord
  // handler runs. The field is found by FieldNo, which is column + 1.
  if (FMasterRange)
    for (size_t i = 0; i < FDetailColumns.size() && i < FMasterValues.size(); ++i)
      for (TField *f : Fields())
        if (f->FieldNo() == FDetailColumns[i] + 1) f->SetValue(FMasterValues[i]);
  TDataSet::DoOnNewRecord();
}

// ---- Aggregates

Variant TCustomClientDataSet::AggregateValue(const TAggregate &aggregate) {
  // Returns Null while closed, while aggregates are off, or while this aggregate is inactive. The
  // expression is parsed again on every call.
  if (!Active() || !FStore || !FAggregatesActive || !aggregate.Active()) return Variant::Null();
  const TExpression expr(aggregate.Expression(), FStore->Columns, TExpression::ekAggregate);
  EnsureView();
  std::vector<std::vector<Variant>> rows;
  std::vector<const std::vector<Variant> *> records;
  const int level = aggregate.GroupingLevel();
  // A grouping level needs the aggregate's index to be the active named index, with at least level
  // keys. The group is then the records of the view whose first level keys equal those of the
  // current record.
  if (level > 0) {
    if (!SameText(aggregate.IndexName(), FIndexName) || FIndexName.empty() ||
        static_cast<int>(FIndexKeys.size()) < level)
      return Variant::Null();
    const TClientRecordPtr current = CurrentRecord();
    if (!current) return Variant::Null();
    for (const TClientRecordPtr &r : FView) {
      bool same = true;
      for (int k = 0; k < level && same; ++k) {
        const TIndexKey &key = FIndexKeys[static_cast<size_t>(k)];
        // For example, at level 1 on an index over (Region, City), the group is every record of
        // the view whose Region matches the current record's Region.
        same = CompareFieldValues(ReadValue(r->Values, key.Column), ReadValue(current->Values, key.Column),
                                  key.CaseInsensitive) == 0;
      }
      // The values are copied into vectors because Aggregate takes pointers to vectors.
      if (same) rows.push_back(r->Values.ToVector());
    }
  } else {
    for (const TClientRecordPtr &r : FView) rows.push_back(r->Values.ToVector());
  }
  // The pointers are taken only after rows is complete, so no growth of rows can move what they
  // point to.
  for (const std::vector<Variant> &row : rows) records.push_back(&row);
  return expr.Aggregate(records, [this](const std::vector<Variant> &values, int column) {
    return ReadValue(values, column);
  });
}

Variant TCustomClientDataSet::ReadValue(const std::vector<Variant> &values, int column) const {
  // Only fixed-width character columns are trimmed, and only while trimming is enabled. "AB  "
  // becomes "AB". Values of any other type come back unchanged.
  const Variant &v = values[static_cast<size_t>(column)];
  if (FDisableStringTrim || v.VarType() != varString) return v;
  const TFieldType type = FStore->Columns[static_cast<size_t>(column)].DataType;
  if (type != ftFixedChar && type != ftFixedWideChar) return v;
  const std::string &s = v.AsString();
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return end == s.size() ? v : Variant(s.substr(0, end));
}

Variant TCustomClientDataSet::ReadValue(const TRecordValues &values, int column) const {
  const size_t c = static_cast<size_t>(column);
  if (!FDisableStringTrim) {
    const TFieldType type = FStore->Columns[c].DataType;
    std::string_view s;
    // A Null fixed-width value falls through to Get, like a value of any other column type.
    if ((type == ftFixedChar || type == ftFixedWideChar) && values.PeekString(c, s) && !values.IsNull(c)) {
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return Variant(std::string(s));
    }
  }
  return values.Get(c);
}

TStoredValuesScope::TStoredValuesScope(TDataSet *dataSet)
    : FDataSet(dynamic_cast<TCustomClientDataSet *>(dataSet)) {
  if (!FDataSet) return;
  FPrevious = FDataSet->DisableStringTrim();
  // Turns trimming off for the lifetime of the scope. The destructor restores the previous
  // setting, so scopes can nest.
  FDataSet->SetDisableStringTrim(true);
}

TStoredValuesScope::~TStoredValuesScope() {
  if (FDataSet) FDataSet->SetDisableStringTrim(FPrevious);
}

// ---- Cursor steps

void TCustomClientDataSet::InternalFirst() {
  EnsureView();
  // The next GetRecord(gmNext) then moves to position 0.
  FCursor = -1;
}

void TCustomClientDataSet::InternalLast() {
  // Every row is fetched, so the cursor can stand at EOF (the view's size), and a step back lands
  // on the true last record.
  FetchUntil(AllRecords);
  FCursor = static_cast<int>(FView.size());
}

TGetResult TCustomClientDataSet::GetRecord(TGetMode mode) {
  EnsureView();
  // An edit left behind once the state has returned to browse is ended here before the cursor
  // moves.
  if (FEditing && State() == dsBrowse) EndEditing();
  const int size = static_cast<int>(FView.size());
  switch (mode) {
    case gmCurrent:
      // Outside the view, a cursor of -1 reads as BOF and any other value as EOF.
      if (FCursor >= 0 && FCursor < size) return grOK;
      return FCursor < 0 ? grBOF : grEOF;
    case gmNext:
      // The fast case: the next record is already in the view.
      if (FCursor + 1 < size) {
        ++FCursor;
        return grOK;
      }
      // The next record the view shows may lie packets ahead (a filter that takes none of the
      // rows between).
      if (FCursor < size && FetchUntil(static_cast<size_t>(FCursor + 2)) &&
          FCursor + 1 < static_cast<int>(FView.size())) {
        // FetchUntil(FCursor + 2) asks for a view that holds the record after the cursor. From
        // cursor 4 it asks for 6 records, so that index 5 exists. At EOF (cursor equal to size)
        // nothing is fetched.
        ++FCursor;
        return grOK;
      }
      return grEOF;
    case gmPrior: {
      // From EOF, prior is size - 1, the last record. From BOF, or from 0, prior is -1, which
      // gives grBOF.
      const int prior = std::min(FCursor, size) - 1;
      if (prior >= 0) {
        FCursor = prior;
        return grOK;
      }
      return grBOF;
    }
  }
  return grError;
}

int TCustomClientDataSet::GetRecordCount() {
  // Counts only the visible records fetched so far, not rows the provider still holds.
  if (!FStore) return 0;
  EnsureView();
  return static_cast<int>(FView.size());
}

int TCustomClientDataSet::GetRecNo() {
  EnsureView();
  // Returns -1 while inserting, and 0 at BOF or EOF. Otherwise it is the 1-based position.
  if (State() == dsInsert) return -1;
  return CurrentRecord() ? FCursor + 1 : 0;
}

void TCustomClientDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  EnsureView();
  // Values below 1 are ignored.
  if (value < 1) return;
  FetchUntil(static_cast<size_t>(value));
  // A number beyond the records available after fetching, or the current record's own number,
  // changes nothing and fires no scroll events.
  if (value > static_cast<int>(FView.size()) || value == FCursor + 1) return;
  DoBeforeScroll();
  FCursor = value - 1;
  Resync();
  DoAfterScroll();
}

TBookmark TCustomClientDataSet::InternalGetBookmark() {
  const TClientRecordPtr r = CurrentRecord();
  // At BOF or EOF the bookmark is empty.
  return r ? IdBookmark(r->Id) : TBookmark();
}

void TCustomClientDataSet::InternalGotoBookmark(const TBookmark &bookmark) {
  EnsureView();
  int64_t id = 0;
  const int at = BookmarkId(bookmark, id) ? ViewPosition(id) : -1;
  // Raises when the record is not in the view: filtered out, deleted, or from another store.
  if (at < 0) DatabaseError(DBClientConsts::SRecordNotFound, this);
  FCursor = at;
}

bool TCustomClientDataSet::BookmarkValid(const TBookmark &bookmark) {
  int64_t id = 0;
  if (!FStore || !BookmarkId(bookmark, id)) return false;
  EnsureView();
  return ViewPosition(id) >= 0;
}

int TCustomClientDataSet::CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2) {
  int64_t a = 0, b = 0;
  if (!BookmarkId(bookmark1, a) || !BookmarkId(bookmark2, b))
    return TDataSet::CompareBookmarks(bookmark1, bookmark2);
  // Equal ids are the same record and compare as 0 without the view being consulted.
  if (a == b) return 0;
  EnsureView();
  // A record not in the view has position -1, so it sorts before every record shown. For example,
  // a not shown and b at 3 gives -1.
  return ViewPosition(a) < ViewPosition(b) ? -1 : 1;
}

void TCustomClientDataSet::InternalRefresh() {
  if (!FStore) return;
  const TClientRecordPtr current = CurrentRecord();
  const int64_t currentId = current ? current->Id : 0;
  if (FProvider) {
    // A refresh from the provider is refused while changes are logged, because clearing the store
    // would lose them.
    if (ChangeCount() > 0) DatabaseError(DBClientConsts::SApplyUpdatesFirst, this);
    FStore->Clear();
    // After clearing the store, fetching restarts with the first packet.
    FetchPacket(FPacketRecords, {grReset});
    FDataChanged = false;
  }
  RebuildView();
  // The cursor returns to the record with the old id if the new view holds one. Otherwise it keeps
  // its index, clamped to the view.
  Reposition(currentId, FCursor);
}

// ---- Editing

void TCustomClientDataSet::InternalEdit() {
  EnsureView();
  const TClientRecordPtr r = CurrentRecord();
  if (!r) DatabaseError(DBConsts::SDataSetEmpty, this);
  // Blobs still missing are fetched before the values are copied, so the edit buffer holds them.
  FetchBlobs(r);
  FEditing = true;
  // FPosted false marks that this edit has not been posted yet. InternalPost and SetFieldData both
  // test it.
  FPosted = false;
  FEditRecord = r;
  FBuffer = r->Values;
}

void TCustomClientDataSet::InternalInsert() {
  EnsureView();
  FEditing = true;
  FPosted = false;
  FEditRecord.reset();
  // One Null per column of the store.
  FBuffer.assign(FStore->Columns.size(), Variant::Null());
  // The insert position is the cursor clamped to 0..size, so BOF (-1) inserts at 0 and EOF inserts
  // at the end.
  FInsertPos = std::clamp(FCursor, 0, static_cast<int>(FView.size()));
}

void TCustomClientDataSet::InternalPost() {
  // FPostedLeftView is reset before the early return, so it describes only this post.
  TDataSet::InternalPost();
  FPostedLeftView = false;
  if (!FEditing) return;
  EnsureView();
  TClientRecordPtr r = FEditRecord;
  bool numbered = false;
  if (r) {
    // Several edits of one record are one change: the original stays the first one's.
    if (!FPosted && FLogChanges && r->Status == usUnmodified) {
      FStore->KeepOriginal(r);
      FStore->SetStatus(r, usModified);
    }
    // The buffer replaces the record's values in the store.
    FStore->SetValues(r, FBuffer);
  } else {
    // Auto-increment fields are numbered here only when there is no provider.
    numbered = !FProvider;
    if (numbered) NumberAutoIncFields();
    const TClientRecord *before = nullptr;
    // Without an index, the new record goes into the store before the record at the insert
    // position, so the store's natural order keeps it where it was inserted. With an index, the
    // rebuild below places it.
    if (FIndexKeys.empty() && FInsertPos < static_cast<int>(FView.size()))
      before = FView[static_cast<size_t>(FInsertPos)].get();
    r = FStore->Add(FBuffer, FLogChanges ? usInserted : usUnmodified, before);
    // EnsureView may have rebuilt a shorter view since InternalInsert, so the position is clamped
    // again.
    FInsertPos = std::min(FInsertPos, static_cast<int>(FView.size()));
    // Inserting inside the view moves the records after it, while appending at the end leaves the
    // indexed prefix valid.
    if (FInsertPos < static_cast<int>(FView.size())) ViewReordered();
    FView.insert(FView.begin() + FInsertPos, r);
    FCursor = FInsertPos;
    FEditRecord = r;
  }
  FPosted = true;
  Changed();
  // The numbers just given are the highest held as long as the store stays as this post left it.
  if (numbered) FAutoIncVersion = FStore->Version();
  if (!FIndexKeys.empty()) {
    // With an index, the record is sorted into its place by a full rebuild, and the cursor follows
    // it.
    RebuildView();
    Reposition(r->Id, FCursor);
  } else if (!IsVisible(r)) {
    // A record the filter (or range) no longer takes leaves the view; the cursor stays at
    // its place, on the record that followed it.
    const int at = ViewPosition(r->Id);
    // A record the view no longer holds needs no change to the view.
    if (at >= 0) {
      FView.erase(FView.begin() + at);
      ViewReordered();
      FCursor = at;
    }
  }
  // True when the cursor no longer stands on the posted record, because it sorted elsewhere or
  // left the view.
  FPostedLeftView = CurrentRecord() != r;
}

// Cancelling only ends editing. Nothing reached the store unless an earlier post did.
void TCustomClientDataSet::InternalCancel() { EndEditing(); }

// A data set without a provider numbers its own auto-increment fields: a new record left
// without a value gets one more than the highest value the store holds. The highest value is
// kept from one insert to the next while nothing else changed the store.
void TCustomClientDataSet::NumberAutoIncFields() {
  const size_t columns = FStore->Columns.size();
  // The highest values are recomputed when the store changed since the last numbering, or when the
  // number of columns differs.
  if (FAutoIncVersion != FStore->Version() || FAutoIncHighest.size() != columns) {
    FAutoIncHighest.assign(columns, 0);
    for (size_t c = 0; c < columns; ++c) {
      if (FStore->Columns[c].DataType != ftAutoInc) continue;
      int64_t highest = 0;
      for (const TClientRecordPtr &r : FStore->Records()) {
        const Variant v = r->Values.Get(c);
        // Empty and Null values are ignored. A column with no values starts from 0, so its first
        // number is 1.
        if (!v.IsEmptyOrNull()) highest = std::max(highest, v.AsInt64());
      }
      FAutoIncHighest[c] = highest;
    }
  }
  for (size_t c = 0; c < columns; ++c) {
    if (FStore->Columns[c].DataType != ftAutoInc) continue;
    if (FBuffer[c].IsEmptyOrNull()) {
      // For example, a highest value of 41 gives 42.
      const int64_t next = FAutoIncHighest[c] + 1;
      // A value that fits in 32 bits becomes an int Variant; a larger one becomes long long.
      FBuffer[c] = next <= INT32_MAX ? Variant(static_cast<int>(next)) : Variant(static_cast<long long>(next));
    }
    // A value given in the buffer that is larger than the highest raises the highest, so the next
    // record numbers above it.
    FAutoIncHighest[c] = std::max(FAutoIncHighest[c], FBuffer[c].AsInt64());
  }
}

void TCustomClientDataSet::InternalDelete() {
  EnsureView();
  const TClientRecordPtr r = CurrentRecord();
  // Ends editing first, after the current record has been taken.
  EndEditing();
  if (!r) return;
  // The cursor keeps its index, which now holds the record that followed, or EOF.
  FView.erase(FView.begin() + FCursor);
  ViewReordered();
  // An insert that is deleted again leaves nothing in the log.
  if (r->Status == usInserted || !FLogChanges) {
    // The record leaves the store entirely when it was inserted and not yet applied, or when
    // changes are not logged.
    FStore->Remove(r);
  } else {
    // A record with no original keeps its current values as the original. One already modified
    // goes back to its original values before being marked deleted.
    if (r->Original.empty())
      FStore->KeepOriginal(r);
    else
      FStore->RestoreOriginal(r);
    FStore->SetStatus(r, usDeleted);
  }
  Changed();
}

// ---- Values

bool TCustomClientDataSet::GetFieldData(TField *field, Variant &value) {
  if (!FStore) return false;
  // FieldNo is 1-based. A field with no column of the store yields false.
  const int col = field->FieldNo() - 1;
  if (col < 0 || col >= static_cast<int>(FStore->Columns.size())) return false;
  const TDataSetState state = State();
  // A filter handler reads the record it is asked about, while the view that asks it is being
  // built: the view must not be touched from here.
  if (state == dsFilter) {
    // In dsFilter state the view is not consulted; only the record under test can be read.
    if (!FFilterRecord) return false;
    value = ReadValue(FFilterRecord->Values, col);
    return !value.IsEmptyOrNull();
  }
  EnsureView();
  // An edit left behind once the state has returned to browse is ended here.
  if (FEditing && state == dsBrowse) EndEditing();
  const size_t c = static_cast<size_t>(col);
  TClientRecordPtr r;
  switch (state) {
    case dsOldValue:
      // During an edit, the record being edited is used. An inserted record has no old values, so
      // the answer is false.
      r = FEditing ? FEditRecord : CurrentRecord();
      if (!r || r->Status == usInserted) return false;
      value = ReadValue(r->OldValues(), col);
      break;
    case dsCurValue:
      r = FEditing ? FEditRecord : CurrentRecord();
      if (!r) return false;
      value = ReadValue(r->Values, col);
      break;
    default:
      if (FEditing) {
        // During an edit, values come from the buffer, not from the store.
        value = ReadValue(FBuffer, col);
      } else {
        r = CurrentRecord();
        if (!r) return false;
        // A value still empty is a missing blob, which is fetched when first read.
        if (r->Values.IsEmpty(c)) FetchBlobs(r);
        value = ReadValue(r->Values, col);
      }
      break;
  }
  // False for an empty or Null value; true for any other.
  return !value.IsEmptyOrNull();
}

// Browsing a record of the store: its value in place. The other states, an edit under way and a
// blob not fetched yet read through GetFieldData.
bool TCustomClientDataSet::GetStoredValue(TField *field, TStoredValue &value) {
  // False sends the caller to GetFieldData: while closed, while editing, or in any state other
  // than dsBrowse.
  if (!FStore || FEditing || State() != dsBrowse) return false;
  const int col = field->FieldNo() - 1;
  if (col < 0 || col >= static_cast<int>(FStore->Columns.size())) return false;
  EnsureView();
  const TClientRecordPtr r = CurrentRecord();
  if (!r) return false;
  const size_t c = static_cast<size_t>(col);
  // Peek fails for values it cannot hand over in place, such as missing blobs.
  if (!r->Values.Peek(c, value)) return false;
  // Trimming here shortens only the view over the text held in the store.
  if (value.Kind == TStoredValue::Text && !FDisableStringTrim) {
    const TFieldType type = FStore->Columns[c].DataType;
    if (type == ftFixedChar || type == ftFixedWideChar)
      while (!value.AsText.empty() && value.AsText.back() == ' ') value.AsText.remove_suffix(1);
  }
  return true;
}

Variant TCustomClientDataSet::GetStateFieldValue(TDataSetState state, TField *field) {
  // Any state other than dsNewValue, or any field that is not a data field, goes to the base
  // class.
  if (state != dsNewValue || !Active() || !FStore || field->FieldKind() != fkData)
    return TDataSet::GetStateFieldValue(state, field);
  const int col = field->FieldNo() - 1;
  if (col < 0 || col >= static_cast<int>(FStore->Columns.size())) return Variant();
  EnsureView();
  if (FEditing && State() == dsBrowse) EndEditing();
  const size_t c = static_cast<size_t>(col);
  TClientRecordPtr r = FEditing ? FEditRecord : CurrentRecord();
  if (!FEditing && !r) return Variant();
  Variant now = FEditing ? FBuffer[c] : r->Values.Get(c);
  if (now.IsEmpty()) now = Variant::Null();
  Variant old = (!r || r->Status == usInserted) ? Variant::Null() : r->OldValues()[c];
  if (old.IsEmpty()) old = Variant::Null();
  // An unassigned Variant means the value did not change. For example, old 5 and new 5 give
  // unassigned, while an inserted record with 7 gives 7, since its old value counts as Null.
  return now == old ? Variant() : now;
}

void TCustomClientDataSet::SetFieldData(TField *field, const Variant &value) {
  if (!FStore) DatabaseError(DBConsts::SDataSetClosed, this);
  const int col = field->FieldNo() - 1;
  if (col < 0 || col >= static_cast<int>(FStore->Columns.size())) return;
  const size_t c = static_cast<size_t>(col);
  // Outside an edit, a new value written in dsNewValue state goes straight into the current
  // record. A record that was unmodified is first marked modified, and its original is kept while
  // changes are logged.
  if (State() == dsNewValue && !FEditing) {
    // A new value written outside an edit (the delta while it is applied) changes the record.
    const TClientRecordPtr r = CurrentRecord();
    if (!r) DatabaseError(DBConsts::SDataSetEmpty, this);
    if (r->Status == usUnmodified && FLogChanges) {
      FStore->KeepOriginal(r);
      FStore->SetStatus(r, usModified);
    }
    FStore->SetValue(r, c, value);
    Changed();
    return;
  }
  // In every other case an edit must be under way, or SNotEditing is raised.
  if (!FEditing) DatabaseError(DBConsts::SNotEditing, this);
  FBuffer[c] = value;
  // After a post within the same edit, the record in the store changes too, so later assignments
  // need no second post.
  if (FPosted && FEditRecord) {
    FStore->SetValue(FEditRecord, c, value);
    Changed();
  }
}

// ---- Change log

int TCustomClientDataSet::ChangeCount() const { return FStore ? FStore->ChangeCount() : 0; }

TDataPacket TCustomClientDataSet::PacketFields() const {
  TDataPacket packet;
  if (!FStore) return packet;
  // Columns come from the store. Provider flags come from the client's fields where a field maps
  // to a column.
  packet.Fields = FStore->Columns;
  // The client's fields may carry other flags than the packet brought.
  for (TField *f : Fields()) {
    const int no = f->FieldNo();
    if (no <= 0 || no > static_cast<int>(packet.Fields.size())) continue;
    packet.Fields[static_cast<size_t>(no - 1)].ProviderFlags = f->ProviderFlags();
  }
  return packet;
}

TDataPacketPtr TCustomClientDataSet::Delta() {
  auto packet = std::make_shared<TDataPacket>(PacketFields());
  // true asks the store for the change log only.
  if (FStore) FStore->AppendToPacket(*packet, true);
  return packet;
}

TDataPacketPtr TCustomClientDataSet::Data() {
  auto packet = std::make_shared<TDataPacket>(PacketFields());
  if (FStore) {
    // The full data carries the store's properties along with its rows.
    packet->Properties = FStore->Properties;
    FStore->AppendToPacket(*packet, false);
  }
  return packet;
}

int TCustomClientDataSet::ApplyUpdates(int maxErrors) {
  CheckBrowseMode();
  // With nothing logged, the provider is not called and the result is 0.
  if (ChangeCount() == 0) return 0;
  int errorCount = 0;
  TReconcileData results = DoApplyUpdates(Delta(), maxErrors, errorCount);
  Reconcile(results);
  return errorCount;
}

TReconcileData TCustomClientDataSet::DoApplyUpdates(const TDataPacketPtr &delta, int maxErrors,
                                                    int &errorCount) {
  // errorCount is reset before anything can throw.
  errorCount = 0;
  if (!FProvider) DatabaseError(DBClientConsts::SNoDataProvider, this);
  Variant ownerData;
  DoBeforeApplyUpdates(ownerData);
  TReconcileData results = FProvider->ApplyUpdates(*delta, maxErrors, errorCount, ownerData);
  DoAfterApplyUpdates(ownerData);
  return results;
}

bool TCustomClientDataSet::Reconcile(const TReconcileData &results) {
  // Without results or without a store there is nothing to reconcile, and the answer is true.
  if (!results || !FStore) return true;
  if (Active()) CheckBrowseMode();
  EnsureView();
  const TClientRecordPtr current = CurrentRecord();
  bool resolved = true;
  for (const TUpdateResultRecord &result : results->Records) {
    // Results for ids the store no longer holds are skipped.
    const TClientRecordPtr r = FStore->Find(result.RecordId);
    if (!r) continue;
    if (result.Applied) {
      // Values the provider wrote into the delta (identities, defaults) enter the record.
      for (size_t i = 0; i < result.NewValues.size() && i < r->Values.size(); ++i)
        if (!result.NewValues[i].IsEmpty())
          FStore->SetValue(r, i, NormalizePacketValue(FStore->Columns[i].DataType, result.NewValues[i]));
      // An applied change is merged, and the record no longer counts as logged.
      FStore->MergeRecord(r);
      continue;
    }
    if (result.ErrorMessage.empty()) {
      resolved = false;  // rolled back or ignored: the change stays logged
      continue;
    }
    // With no handler, a failed change is skipped and stays logged.
    TReconcileAction action = raSkip;
    if (OnReconcileError) {
      EReconcileError e(result.ErrorMessage, result.ErrorCode);
      OnReconcileError(this, e, result.UpdateKind, action);
    }
    // raMerge keeps the client's values and drops the change from the log. raCancel reverts the
    // record. raSkip and raAbort leave it logged, and raAbort also leaves the remaining results
    // unprocessed.
    if (action == raMerge) {
      FStore->MergeRecord(r);
    } else if (action == raCancel) {
      FStore->RevertRecord(r);
    } else {
      resolved = false;
      if (action == raAbort) break;
    }
  }
  Changed();
  RebuildView();
  Reposition(current ? current->Id : 0, FCursor);
  if (Active()) Resync();
  // True only when every result found a record whose change was merged or reverted.
  return resolved;
}

void TCustomClientDataSet::MergeChangeLog() {
  if (!FStore) return;
  EnsureView();
  const TClientRecordPtr current = CurrentRecord();
  // Logged changes become the records' normal state.
  FStore->MergeChangeLog();
  Changed();
  // Merging changes what a status filter shows; the normal view keeps its records.
  if (!FStatusFilter.Empty()) {
    RebuildView();
    Reposition(current ? current->Id : 0, FCursor);
    if (Active()) Resync();
  }
}

void TCustomClientDataSet::CancelUpdates() {
  if (!FStore) return;
  // An edit or insert under way is cancelled, not posted, before the log is undone.
  if (State() == dsEdit || State() == dsInsert) Cancel();
  EnsureView();
  const TClientRecordPtr current = CurrentRecord();
  FStore->CancelUpdates();
  Changed();
  RebuildView();
  Reposition(current ? current->Id : 0, FCursor);
  if (Active()) Resync();
}

TUpdateStatus TCustomClientDataSet::UpdateStatus() {
  // An insert not yet posted reports usInserted before there is any record to ask.
  if (State() == dsInsert && !FPosted) return usInserted;
  EnsureView();
  const TClientRecordPtr r = FEditing ? FEditRecord : CurrentRecord();
  // Without a record the status is usUnmodified.
  return r ? r->Status : usUnmodified;
}

// ---- Records from elsewhere

void TCustomClientDataSet::SetData(const TDataPacket &packet) {
  // Close may write the old store to its file before the new store replaces it.
  Close();
  auto store = std::make_shared<TRecordStore>();
  store->Columns = packet.Fields;
  store->FromPacket = true;
  store->Properties = packet.Properties;
  store->AppendRows(packet);
  FStore = std::move(store);
  FDataChanged = false;
  // Open keeps the store just set, because InternalOpen loads nothing while FStore is set.
  Open();
}

void TCustomClientDataSet::CreateDataSet() {
  CheckInactive();
  auto store = std::make_shared<TRecordStore>();
  // Columns come from FieldDefs when there are any. Otherwise they come from the data fields, so
  // calculated and lookup fields are left out.
  if (FieldDefs().Count() > 0) {
    for (int i = 0; i < FieldDefs().Count(); ++i) {
      const TFieldDef *def = FieldDefs().Items(i);
      TPacketField c;
      c.Name = def->Name();
      c.DataType = def->DataType();
      c.Size = def->Size();
      c.Precision = def->Precision();
      c.Required = def->Required();
      c.ReadOnly = def->Attributes().Contains(faReadonly);
      c.ProviderFlags = DefaultProviderFlags;
      store->Columns.push_back(std::move(c));
    }
  } else {
    for (TField *f : Fields()) {
      if (f->FieldKind() != fkData) continue;
      TPacketField c;
      c.Name = f->FieldName();
      c.DataType = f->DataType();
      c.Size = f->Size();
      if (auto *bcd = dynamic_cast<TBCDField *>(f)) c.Precision = bcd->Precision();
      if (auto *fmt = dynamic_cast<TFMTBCDField *>(f)) c.Precision = fmt->Precision();
      c.Required = f->Required();
      c.ReadOnly = f->ReadOnly();
      c.ProviderFlags = f->ProviderFlags();
      store->Columns.push_back(std::move(c));
    }
  }
  // Raises SNoFieldDefs when no column results.
  if (store->Columns.empty()) DatabaseError(DBClientConsts::SNoFieldDefs, this);
  FStore = std::move(store);
  FDataChanged = false;
  // A created data set has no provider rows to fetch.
  FMoreRecords = false;
  Open();
}

void TCustomClientDataSet::EmptyDataSet() {
  CheckActive();
  CheckBrowseMode();
  // The store is emptied in place, so every cursor sharing it sees it empty.
  FStore->Clear();
  Changed();
  FView.clear();
  ViewReordered();
  // The view adopts the new generation, so CurrentRecord and ViewPosition go on working with this
  // empty view.
  FViewGeneration = FStore->Generation();
  FCursor = -1;
  Resync();
}

void TCustomClientDataSet::LoadFromFile(const std::string &fileName) {
  const std::string name = fileName.empty() ? FFileName : fileName;
  if (name.empty()) DatabaseError(DBClientConsts::SNoFileName, this);
  // The file is read before closing, so a read that fails leaves the data set as it was.
  const TDataPacket packet = LoadDataPacketFromFile(name);
  // Closing must not write the old records over the file just read.
  FSkipSave = name == FFileName;
  try {
    Close();
  } catch (...) {
    // FSkipSave is reset on both paths, so only this Close skips saving.
    FSkipSave = false;
    throw;
  }
  FSkipSave = false;
  SetData(packet);
}

void TCustomClientDataSet::SaveToFile(const std::string &fileName) {
  const std::string name = fileName.empty() ? FFileName : fileName;
  if (name.empty()) DatabaseError(DBClientConsts::SNoFileName, this);
  // With no store there is nothing to write, and CheckActive raises for the closed data set.
  if (!FStore) CheckActive();
  if (Active()) CheckBrowseMode();
  WriteFile(name);
  // Only saving to the data set's own file counts as saving its changes.
  if (name == FFileName) FDataChanged = false;
}

void TCustomClientDataSet::CloneCursor(TCustomClientDataSet *source, bool reset, bool keepSettings) {
  PLEXARO_ASSERT(source);
  source->CheckActive();
  if (source->State() == dsEdit || source->State() == dsInsert) source->CheckBrowseMode();
  // The source's store is shared, not copied, so both cursors see and change the same records.
  std::shared_ptr<TRecordStore> store = source->FStore;
  Close();
  // reset clears index, status filter and filtering. Without reset, and without keepSettings, the
  // source's index defs, names, filter and read-only setting are taken. keepSettings keeps this
  // data set's own settings.
  if (reset) {
    FIndexName.clear();
    FIndexFieldNames.clear();
    FStatusFilter = TUpdateStatusSet();
    TDataSet::SetFiltered(false);
  } else if (!keepSettings) {
    IndexDefs().Assign(&source->IndexDefs());
    FIndexName = source->FIndexName;
    FIndexFieldNames = source->FIndexFieldNames;
    FStatusFilter = source->FStatusFilter;
    SetFilter(source->Filter());
    TDataSet::SetFiltered(source->Filtered());
    FReadOnly = source->FReadOnly;
  }
  FStore = std::move(store);
  // A clone never fetches from a provider itself.
  FMoreRecords = false;
  Open();
}

// ---- One record from the provider

void TCustomClientDataSet::RefreshRecord() {
  CheckActive();
  CheckBrowseMode();
  if (!FProvider) DatabaseError(DBClientConsts::SNoDataProvider, this);
  EnsureView();
  const TClientRecordPtr r = CurrentRecord();
  // Only unmodified records are refreshed. A modified, inserted or deleted record is left as it
  // is, without an error.
  if (!r || r->Status != usUnmodified) return;
  TDataPacket request = PacketFields();
  // The request carries one row, holding the record's values and its id.
  request.Rows.push_back({rowUnmodified, r->Values, r->Id});
  Variant ownerData;
  if (BeforeRowRequest) BeforeRowRequest(this, ownerData);
  TDataPacketPtr answer = FProvider->RefreshRecord(request);
  if (AfterRowRequest) AfterRowRequest(this, ownerData);
  // An answer without rows raises SRecordNotFound.
  if (answer->Rows.empty()) DatabaseError(DBClientConsts::SRecordNotFound, this);
  const TPacketRow &row = answer->Rows.front();
  std::vector<Variant> values = r->Values;
  for (size_t i = 0; i < FStore->Columns.size(); ++i) {
    // Answer columns are matched by name. A column the answer lacks keeps its current value.
    const int j = answer->FieldIndex(FStore->Columns[i].Name);
    if (j >= 0 && static_cast<size_t>(j) < row.Values.size())
      values[i] = NormalizePacketValue(FStore->Columns[i].DataType, row.Values[static_cast<size_t>(j)]);
  }
  FStore->SetValues(r, values);
  Changed();
  if (!FIndexKeys.empty()) {
    // With an index, the new values may move the record, so the view is rebuilt and the cursor
    // follows the record.
    RebuildView();
    Reposition(r->Id, FCursor);
  }
  Resync();
}

// Blob values a provider left out of its packets come when they are first read.
void TCustomClientDataSet::FetchBlobs(const TClientRecordPtr &record) {
  bool missing = false;
  // Any empty value counts as missing. A Null value does not.
  for (size_t i = 0; i < record->Values.size(); ++i) missing = missing || record->Values.IsEmpty(i);
  if (!missing) return;
  TDataPacketPtr answer;
  // The provider is asked only when fetching on demand is on and no request is already running.
  // Otherwise every missing value is filled with Null.
  if (FProvider && FFetchOnDemand && !FFetching) {
    TDataPacket request = PacketFields();
    // The request identifies the record by its old values and its id.
    request.Rows.push_back({rowUnmodified, record->OldValues(), record->Id});
    FFetching = true;
    try {
      answer = FProvider->RefreshRecord(request);
    } catch (...) {
      FFetching = false;
      throw;
    }
    FFetching = false;
  }
  // FillMissing asks for each missing column. Columns absent from the answer, or an answer without
  // rows, give Null.
  FStore->FillMissing(record, [&](size_t i) {
    if (!answer || answer->Rows.empty()) return Variant::Null();
    const int j = answer->FieldIndex(FStore->Columns[i].Name);
    if (j >= 0 && static_cast<size_t>(j) < answer->Rows.front().Values.size())
      return NormalizePacketValue(FStore->Columns[i].DataType, answer->Rows.front().Values[static_cast<size_t>(j)]);
    return Variant::Null();
  });
}

}  // namespace Plexaro
