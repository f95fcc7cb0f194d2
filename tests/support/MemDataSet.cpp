// Records are vectors of Variant by column; a bookmark is the record's id, which stays with
// the record through inserts and deletes before it.
#include "tests/support/MemDataSet.h"

#include <algorithm>
#include <cstring>

namespace Plexaro::Testing {

TMemDataSet::TMemDataSet(TComponent *owner) : TDataSet(owner) {}

// Record ids increase and are never reused, so a bookmark cannot come to match another record.
// Values are not padded here; ValueAt reads a missing column as Null.
void TMemDataSet::AddRecord(std::vector<Variant> values) {
  FRecords.push_back({FNextId++, std::move(values)});
}

// FNextId is kept, so bookmarks taken before the clear match none of the new records.
void TMemDataSet::ClearRecords() {
  FRecords.clear();
  FCursor = -1;
}

// A cursor of -1 stands before the first record, so the first gmNext lands on index 0.
void TMemDataSet::InternalOpen() {
  FOpen = true;
  FCursor = -1;
  FEditing = false;
}

void TMemDataSet::InternalClose() {
  FOpen = false;
  FEditing = false;
  FBuffer.clear();
  FCursor = -1;
}

// gmNext scans forward from just past the cursor, and gmPrior scans back from just before it. Both
// skip records that FilterRecord rejects and restore the cursor when nothing is found. For
// example, with a cursor of -1, three records and index 0 rejected, gmNext returns grOK at index
// 1.
TGetResult TMemDataSet::GetRecord(TGetMode mode) {
  const int count = StoredRecordCount();
  const int start = FCursor;
  switch (mode) {
    case gmCurrent:
      return OnRecord() ? grOK : grError;
    case gmNext:
      for (int i = std::max(start, -1) + 1; i < count; ++i) {
        FCursor = i;
        if (FilterRecord()) return grOK;
      }
      FCursor = start;
      return grEOF;
    case gmPrior:
      for (int i = std::min(start, count) - 1; i >= 0; --i) {
        FCursor = i;
        if (FilterRecord()) return grOK;
      }
      FCursor = start;
      return grBOF;
  }
  return grError;
}

// Counts every stored record, including those a filter would skip.
int TMemDataSet::GetRecordCount() {
  CheckActive();
  return StoredRecordCount();
}

// Record numbers are 1-based, and -1 is returned off a record or while inserting.
int TMemDataSet::GetRecNo() {
  return OnRecord() && State() != dsInsert ? FCursor + 1 : -1;
}

// A number outside 1 to the record count is ignored silently, without raising or firing the scroll
// events.
void TMemDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  if (value < 1 || value > StoredRecordCount()) return;
  DoBeforeScroll();
  FCursor = value - 1;
  Resync();
  DoAfterScroll();
}

// A bookmark is the 8 bytes of the record id. It is empty when the cursor is on no record.
TBookmark TMemDataSet::InternalGetBookmark() {
  if (!OnRecord()) return TBookmark();
  TBookmark bookmark(sizeof(int64_t));
  std::memcpy(bookmark.data(), &FRecords[static_cast<size_t>(FCursor)].Id, sizeof(int64_t));
  return bookmark;
}

// A bookmark of the wrong size, or one whose id is gone, gives -1.
int TMemDataSet::IndexOfBookmark(const TBookmark &bookmark) const {
  if (bookmark.size() != sizeof(int64_t)) return -1;
  int64_t id;
  std::memcpy(&id, bookmark.data(), sizeof(int64_t));
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Id == id) return static_cast<int>(i);
  return -1;
}

void TMemDataSet::InternalGotoBookmark(const TBookmark &bookmark) {
  const int i = IndexOfBookmark(bookmark);
  if (i < 0) DatabaseError("Record not found", this);
  FCursor = i;
}

bool TMemDataSet::BookmarkValid(const TBookmark &bookmark) {
  return IndexOfBookmark(bookmark) >= 0;
}

// Bookmarks are ordered by the records' current positions. An invalid bookmark indexes as -1, so
// it sorts before any valid one, and two invalid bookmarks compare equal.
int TMemDataSet::CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2) {
  const int a = IndexOfBookmark(bookmark1), b = IndexOfBookmark(bookmark2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The buffer is a copy of the current record, padded with empty values up to the field count.
// FInsertAt of -1 marks this as an edit and not an insert.
void TMemDataSet::InternalEdit() {
  FBuffer = FRecords.at(static_cast<size_t>(FCursor)).Values;
  FBuffer.resize(static_cast<size_t>(FieldDefs().Count()));
  FInsertAt = -1;
  FEditing = true;
}

// The insert position is clamped into 0 to the record count. A cursor of -1 inserts at the front,
// and a cursor at the count, as after InternalLast, appends.
void TMemDataSet::InternalInsert() {
  FBuffer.assign(static_cast<size_t>(FieldDefs().Count()), Variant::Null());
  FInsertAt = std::clamp(FCursor, 0, StoredRecordCount());
  FEditing = true;
}

// An edit writes the buffer back over the stored record. An insert adds a record with a fresh id
// at FInsertAt and moves the cursor onto it. Either way the buffer is then cleared.
void TMemDataSet::InternalPost() {
  TDataSet::InternalPost();
  if (FInsertAt < 0) {
    FRecords.at(static_cast<size_t>(FCursor)).Values = FBuffer;
  } else {
    FRecords.insert(FRecords.begin() + FInsertAt, TRecord{FNextId++, FBuffer});
    FCursor = FInsertAt;
  }
  InternalCancel();
}

void TMemDataSet::InternalCancel() {
  FEditing = false;
  FInsertAt = -1;
  FBuffer.clear();
}

// Later records move down one index, but their bookmarks still find them by id.
void TMemDataSet::InternalDelete() {
  InternalCancel();
  FRecords.erase(FRecords.begin() + FCursor);
}

// A column past the end of a short record reads as Null and counts as found. A negative column
// gives false.
bool TMemDataSet::ValueAt(const std::vector<Variant> &values, int column, Variant &value) {
  if (column < 0 || column >= static_cast<int>(values.size())) {
    value = Variant::Null();
    return column >= 0;
  }
  value = values[static_cast<size_t>(column)];
  return true;
}

// Old and current values always come from the stored record, never from the edit buffer, so a
// record being inserted has none. Other states read the buffer while editing.
bool TMemDataSet::GetFieldData(TField *field, Variant &value) {
  const int column = field->FieldNo() - 1;
  if (column < 0) return false;
  const bool inserting = FEditing && FInsertAt >= 0;
  switch (State()) {
    case dsOldValue:
    case dsCurValue:
      if (inserting || !OnRecord()) return false;
      return ValueAt(FRecords[static_cast<size_t>(FCursor)].Values, column, value);
    default:
      if (FEditing) return ValueAt(FBuffer, column, value);
      if (!OnRecord()) return false;
      return ValueAt(FRecords[static_cast<size_t>(FCursor)].Values, column, value);
  }
}

// Outside edit mode, a write on a record goes straight into the stored values. The row grows with
// Nulls if the column lies past its end.
void TMemDataSet::SetFieldData(TField *field, const Variant &value) {
  const auto column = static_cast<size_t>(field->FieldNo() - 1);
  std::vector<Variant> *values = nullptr;
  if (FEditing)
    values = &FBuffer;
  else if (OnRecord())
    values = &FRecords[static_cast<size_t>(FCursor)].Values;  // a state value written in browse
  if (!values || field->FieldNo() < 1) DatabaseError("Dataset not in edit or insert mode", this);
  if (values->size() <= column) values->resize(column + 1, Variant::Null());
  (*values)[column] = value;
}

// Every handler only appends its name. The error handlers leave the action as the data set set it,
// so the failing operation still fails.
void LogDataSetEvents(TDataSet &dataSet, std::vector<std::string> &log) {
  auto note = [&log](const char *name) { return [&log, name](TDataSet *) { log.push_back(name); }; };
  dataSet.BeforeOpen = note("BeforeOpen");
  dataSet.AfterOpen = note("AfterOpen");
  dataSet.BeforeClose = note("BeforeClose");
  dataSet.AfterClose = note("AfterClose");
  dataSet.BeforeInsert = note("BeforeInsert");
  dataSet.AfterInsert = note("AfterInsert");
  dataSet.BeforeEdit = note("BeforeEdit");
  dataSet.AfterEdit = note("AfterEdit");
  dataSet.BeforePost = note("BeforePost");
  dataSet.AfterPost = note("AfterPost");
  dataSet.BeforeCancel = note("BeforeCancel");
  dataSet.AfterCancel = note("AfterCancel");
  dataSet.BeforeDelete = note("BeforeDelete");
  dataSet.AfterDelete = note("AfterDelete");
  dataSet.BeforeScroll = note("BeforeScroll");
  dataSet.AfterScroll = note("AfterScroll");
  dataSet.BeforeRefresh = note("BeforeRefresh");
  dataSet.AfterRefresh = note("AfterRefresh");
  dataSet.OnNewRecord = note("OnNewRecord");
  auto error = [&log](const char *name) {
    return [&log, name](TDataSet *, EDatabaseError &, TDataAction &) { log.push_back(name); };
  };
  dataSet.OnPostError = error("OnPostError");
  dataSet.OnEditError = error("OnEditError");
  dataSet.OnDeleteError = error("OnDeleteError");
}

}  // namespace Plexaro::Testing
