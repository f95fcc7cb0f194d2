// TDataSource, the meeting point of a data set and the objects that follow it, and the data
// links through which they follow: TDataLink, TDetailDataLink and TMasterDataLink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Classes.h"

namespace Plexaro {

class TDataLink;

using TDataChangeEvent = std::function<void(TObject *sender, TField *field)>;

// Passes its data set's notifications to its links, while Enabled and the data set is open;
// its State follows the data set's (dsInactive while disabled or without a data set).
class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent *owner);
  ~TDataSource() override;
  void BeforeDestruction() override;

  TDataSet *DataSet() const { return FDataSet; }
  // EDatabaseError "Circular datalinks are not allowed" when the data set follows this source.
  void SetDataSet(TDataSet *dataSet);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool value) { FAutoEdit = value; }
  TDataSetState State() const { return FState; }
  // Puts the data set into edit state when AutoEdit and browsing.
  void Edit();
  // True when the data set is this source's data set or follows it through a master chain.
  bool IsLinkedTo(const TDataSet *dataSet) const;
  int DataLinkCount() const { return static_cast<int>(FDataLinks.size()); }
  TDataLink *DataLinks(int index) const;

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;  // field nil: the record or the data set changed
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, intptr_t info);
  void NotifyDataLinks(TDataEvent event, intptr_t info);
  void AddDataLink(TDataLink *link);
  void RemoveDataLink(TDataLink *link);
  void UpdateState();
  void SetState(TDataSetState value);

  TDataSet *FDataSet = nullptr;
  std::vector<TDataLink *> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
};

// Follows the data set of a data source. Active while the source's state is not inactive;
// Editing while it is in an edit mode. The notifications are virtual: a descendant overrides
// the ones it needs. The link shows one record, the current one (ActiveRecord 0).
class TDataLink : public TPersistent {
 public:
  TDataLink() = default;
  ~TDataLink() override;
  TDataLink(const TDataLink &) = delete;
  TDataLink &operator=(const TDataLink &) = delete;

  TDataSource *DataSource() const { return FDataSource; }
  // EDatabaseError "DataSource cannot be changed" while DataSourceFixed.
  void SetDataSource(TDataSource *dataSource);
  TDataSet *DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  int ActiveRecord() const { return 0; }
  int BufferCount() const { return 1; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool value) { FDataSourceFixed = value; }

  // Asks the data source to edit; whether the link is editing afterwards.
  bool Edit();
  // Runs UpdateData (without RecordChanged echoes from the values it writes).
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  // Dispatches one notification: deUpdateState to the Active/Editing changes, the rest only
  // while Active.
  virtual void DataEvent(TDataEvent event, intptr_t info);
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField *field) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);

  TDataSource *FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
};

// A link through which a data set follows a master; GetDetailDataSet names the follower.
class TDetailDataLink : public TDataLink {
 public:
  TDataSet *DetailDataSet() const { return GetDetailDataSet(); }
  virtual TDataSet *GetDetailDataSet() const { return nullptr; }
};

// The link of a detail data set to its master's source, over the master fields named in
// FieldNames. OnMasterChange fires when the master becomes usable (open with those fields),
// when it moves to another record and when one of those fields changes; OnMasterDisable when
// the master closes or the names give no field. Both only while the detail is open.
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet *dataSet) : FDataSet(dataSet) {}

  const std::string &FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::string &value);
  // The master's fields named in FieldNames, while the link is active.
  const std::vector<TField *> &Fields() const { return FFields; }
  TDataSet *GetDetailDataSet() const override { return FDataSet; }

  TNotifyEvent OnMasterChange;
  TNotifyEvent OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField *field) override;

 private:
  TDataSet *FDataSet;
  std::string FFieldNames;
  std::vector<TField *> FFields;
};

}  // namespace Plexaro
