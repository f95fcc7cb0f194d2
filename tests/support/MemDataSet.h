// An in-memory data set for tests: the test gives the field definitions and the records,
// and the data set edits them, with bookmarks, record numbers and OnFilterRecord.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"

namespace Plexaro::Testing {

class TMemDataSet : public TDataSet {
 public:
  explicit TMemDataSet(TComponent *owner);

  // Adds a record directly (open or closed), values in field-definition order; missing
  // values are Null. An open data set is not told: call Resync or First to see it.
  void AddRecord(std::vector<Variant> values);
  void ClearRecords();
  int StoredRecordCount() const { return static_cast<int>(FRecords.size()); }
  const std::vector<Variant> &StoredRecord(int index) const { return FRecords.at(index).Values; }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // The master source the data set reports (it follows nothing by itself).
  void SetMasterSource(TDataSource *value) { FMasterSource = value; }
  TDataSource *GetDataSource() const override { return FMasterSource; }

  void SetRecNo(int value) override;
  bool BookmarkValid(const TBookmark &bookmark) override;
  int CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2) override;
  bool GetFieldData(TField *field, Variant &value) override;
  void SetFieldData(TField *field, const Variant &value) override;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = StoredRecordCount(); }
  TGetResult GetRecord(TGetMode mode) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  TBookmark InternalGetBookmark() override;
  void InternalGotoBookmark(const TBookmark &bookmark) override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  bool GetCanModify() override { return !FReadOnly; }

 private:
  struct TRecord {
    int64_t Id;
    std::vector<Variant> Values;
  };
  bool OnRecord() const { return FCursor >= 0 && FCursor < StoredRecordCount(); }
  int IndexOfBookmark(const TBookmark &bookmark) const;
  static bool ValueAt(const std::vector<Variant> &values, int column, Variant &value);

  std::vector<TRecord> FRecords;
  std::vector<Variant> FBuffer;  // the edit buffer
  int FCursor = -1;
  int FInsertAt = -1;  // where an insert goes; -1 while editing an existing record
  bool FEditing = false;
  bool FOpen = false;
  bool FReadOnly = false;
  int64_t FNextId = 1;
  TDataSource *FMasterSource = nullptr;
};

// Appends the name of every data-set event as it fires ("BeforeOpen", "AfterScroll", ...);
// the error events log and fail.
void LogDataSetEvents(TDataSet &dataSet, std::vector<std::string> &log);

}  // namespace Plexaro::Testing
