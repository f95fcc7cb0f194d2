// Data sources and links. Each notification walks a copy of the list and skips members that
// left it meanwhile, since a handler may attach or detach links while it runs.
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"

namespace Plexaro {

namespace {

template <typename L, typename T>
bool Contains(const std::vector<L> &list, const T *item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// ---- TDataSource

TDataSource::TDataSource(TComponent *owner) : TComponent(owner) {}

// Used only when the source is deleted without BeforeDestruction. It erases itself from the data
// set's list directly and resets each link's fields by hand, so no UpdateState, ActiveChanged or
// EditingChanged runs on a link from inside this destructor.
TDataSource::~TDataSource() {
  // After BeforeDestruction both lists are empty; a plain delete still unlinks everything.
  if (FDataSet) {
    auto &sources = FDataSet->FDataSources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
  }
  for (TDataLink *link : FDataLinks) {
    link->FDataSource = nullptr;
    link->FActive = link->FEditing = false;
  }
}

// Links are removed while the source is still whole. Each RemoveDataLink runs the link's
// UpdateState, so each link sees itself go inactive. Removing from the back ends the loop because
// every call erases that entry.
void TDataSource::BeforeDestruction() {
  Destroying();
  if (FDataSet) FDataSet->RemoveDataSource(this);
  while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
  TComponent::BeforeDestruction();
}

// The circular check comes before anything is detached, so a refused data set leaves the old one
// in place. This method never assigns FDataSet itself: RemoveDataSource and AddDataSource on the
// data sets do that.
void TDataSource::SetDataSet(TDataSet *dataSet) {
  if (dataSet == FDataSet) return;
  if (IsLinkedTo(dataSet)) DatabaseError(DBConsts::SCircularDataLink, this);
  if (FDataSet) FDataSet->RemoveDataSource(this);
  if (dataSet) dataSet->AddDataSource(this);
}

void TDataSource::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

// Walks the master chain: from the data set to its master source, then to that source's data set,
// and so on. The seen list stops the walk when data sets point at each other in a ring. Example:
// detail D has master source S, which shows M; S.IsLinkedTo(D) is true at the first step.
bool TDataSource::IsLinkedTo(const TDataSet *dataSet) const {
  std::vector<const TDataSet *> seen;
  while (dataSet) {
    if (Contains(seen, dataSet)) break;
    seen.push_back(dataSet);
    const TDataSource *source = dataSet->GetDataSource();
    if (!source) break;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

TDataLink *TDataSource::DataLinks(int index) const {
  if (index < 0 || index >= DataLinkCount()) throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FDataLinks[static_cast<size_t>(index)];
}

// deUpdateState is handled even while inactive, so the source can leave dsInactive. Every other
// event is dropped then. The links hear an event before OnDataChange or OnUpdateData fires.
void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, EventInfoField(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info) {
  // Links attached during the walk are not in the copy, so they miss this event. Links detached
  // during it fail the Contains check and are skipped.
  const std::vector<TDataLink *> links = FDataLinks;
  for (TDataLink *link : links)
    if (Contains(FDataLinks, link)) link->DataEvent(event, info);
}

// The back pointer is set before UpdateState, so a new link becomes Active or Editing at once from
// the source's current state.
void TDataSource::AddDataLink(TDataLink *link) {
  FDataLinks.push_back(link);
  link->FDataSource = this;
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink *link) {
  link->FDataSource = nullptr;
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), link), FDataLinks.end());
  link->UpdateState();
}

void TDataSource::UpdateState() {
  SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

// OnDataChange fires with no field when the state leaves dsInactive. This comes after the links
// and OnStateChange have heard of the new state.
void TDataSource::SetState(TDataSetState value) {
  if (value == FState) return;
  const TDataSetState prior = FState;
  FState = value;
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
  if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

// ---- TDataLink

TDataLink::~TDataLink() {
  // Both flags are cleared first, so the UpdateState that RemoveDataLink runs finds nothing
  // changed. It then calls neither ActiveChanged nor EditingChanged during destruction.
  FActive = false;
  FEditing = false;
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource *dataSource) {
  if (dataSource == FDataSource) return;
  // The check follows the equality test, so setting the same source again never raises, even when
  // the link is fixed.
  if (FDataSourceFixed) DatabaseError(DBConsts::SDataSourceChange, FDataSource);
  if (FDataSource) FDataSource->RemoveDataLink(this);
  if (dataSource) dataSource->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  UpdateState();
}

// FEditing changes only through deUpdateState. The source's Edit reaches the data set's SetState,
// which updates this flag before it is returned here. Without AutoEdit the current flag comes back
// unchanged.
bool TDataLink::Edit() {
  if (FDataSource) FDataSource->Edit();
  return FEditing;
}

// While FUpdating is set, DataEvent ignores deFieldChange and deRecordChange. The flag is cleared
// on an exception too, so later changes are not silenced.
void TDataLink::UpdateRecord() {
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(EventInfoField(info));
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<int>(info));
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    default:
      break;
  }
}

// Active is settled before Editing, so ActiveChanged always runs before EditingChanged. Editing
// also needs the link not to be ReadOnly.
void TDataLink::UpdateState() {
  SetActive(FDataSource && FDataSource->State() != dsInactive);
  SetEditing(FDataSource && dsEditModes.Contains(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (value == FEditing) return;
  FEditing = value;
  EditingChanged();
}

// ---- TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string &value) {
  if (value == FFieldNames) return;
  FFieldNames = value;
  ActiveChanged();
}

// The field list is rebuilt on every call. When GetFieldList raises, for example because a name is
// unknown, the list stays empty and the error propagates before either event fires.
void TMasterDataLink::ActiveChanged() {
  FFields.clear();
  if (Active()) {
    try {
      DataSet()->GetFieldList(FFields, FFieldNames);
    } catch (...) {
      FFields.clear();
      throw;
    }
  }
  if (FDataSet && FDataSet->Active() && !FDataSet->ComponentState().Contains(csDestroying)) {
    if (Active() && !FFields.empty()) {
      if (OnMasterChange) OnMasterChange(this);
    } else if (OnMasterDisable) {
      OnMasterDisable(this);
    }
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDataSet && FDataSet->Active()) FDataSet->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() {
  ActiveChanged();
}

void TMasterDataLink::RecordChanged(TField *field) {
  // A master in dsSetKey is ignored. A null field means the whole record changed, which fires
  // OnMasterChange. A named field fires it only when it is one of FFields.
  if (!DataSource() || DataSource()->State() == dsSetKey) return;
  if (!FDataSet || !FDataSet->Active() || FFields.empty()) return;
  if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end()) return;
  if (OnMasterChange) OnMasterChange(this);
}

}  // namespace Plexaro
