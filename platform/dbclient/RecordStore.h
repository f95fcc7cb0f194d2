// The records of a client data set and their change log: one store, shared by a data set and
// its cloned cursors, each of which keeps its own ordered and filtered view of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/dbclient/DataPacket.h"

namespace Plexaro {

class TRecordArena;

// The values of one record, packed into one block of its store's arena: a size, the column
// count, one tag byte per column, one 8-byte slot per column holding a fixed-width value in
// place (integers, floats, booleans, dates, most time stamps), and after the slots the bytes
// of the record's strings and blobs, which their slots locate. A block never changes once
// written, so copies of a handle (a record's original values) share it; a change writes a
// new block. Values of other types (BCD, arrays) are kept boxed by the arena.
class TRecordValues {
 public:
  TRecordValues() = default;  // no values
  bool empty() const { return FData == nullptr; }
  void clear() { FData = nullptr; }
  size_t size() const;
  // The value of a column as a variant (Unassigned: a blob not fetched yet).
  const Variant operator[](size_t column) const { return Get(column); }
  Variant Get(size_t column) const;
  bool IsEmpty(size_t column) const;  // Unassigned
  bool IsNull(size_t column) const;
  // A string value without a copy (empty view for Null); false when the column holds no string.
  bool PeekString(size_t column, std::string_view &value) const;
  // The value of a column in place (strings and bytes as views of the block); false for an
  // Unassigned column.
  bool Peek(size_t column, TStoredValue &value) const;
  std::vector<Variant> ToVector() const;
  operator std::vector<Variant>() const { return ToVector(); }
  friend bool operator==(const TRecordValues &a, const TRecordValues &b) { return a.FData == b.FData; }

 private:
  friend class TRecordArena;
  explicit TRecordValues(const uint8_t *data) : FData(data) {}
  const uint8_t *FData = nullptr;
};

// The blocks of a store's records: chunks filled front to back, so a record costs its bytes
// and no allocation of its own.
class TRecordArena {
 public:
  TRecordValues Pack(const std::vector<Variant> &values, size_t columns);
  // A copy of values with one column changed.
  TRecordValues With(const TRecordValues &values, size_t column, const Variant &value);
  // A block that no record refers to any more; its bytes count towards the next compaction.
  void Release(const TRecordValues &values);
  // A copy of the block in this arena (compaction writes the live blocks into a new arena).
  TRecordValues CopyFrom(const TRecordValues &values);
  size_t LiveBytes() const { return FUsed - FReleased; }
  size_t ReleasedBytes() const { return FReleased; }

 private:
  uint8_t *Allocate(size_t bytes);
  std::vector<std::unique_ptr<uint8_t[]>> FChunks;
  uint8_t *FNext = nullptr;
  size_t FLeft = 0;
  size_t FUsed = 0, FReleased = 0;
  std::deque<Variant> FBoxed;  // values of other types, by index
  friend class TRecordValues;
};

// One record. The change log lives in the records themselves: a record's status says what
// happened to it since the log was last merged, and Original keeps its values from before.
struct TClientRecord {
  int64_t Id = 0;
  uint64_t ChangeSeq = 0;         // when the logged change began (0: none), for the change order
  TRecordValues Values;           // current values
  TRecordValues Original;         // values before the logged change; empty when none
  TUpdateStatus Status = usUnmodified;
  bool Removed = false;           // no longer in the store (views drop it on their next rebuild)

  const TRecordValues &OldValues() const { return Original.empty() ? Values : Original; }
};

// A record of a store as its views hold it. The store owns its records: a removed record stays
// readable until the store is cleared or freed, and a view built before the store's last
// Clear must not read the records it holds (see TRecordStore::Generation).
class TClientRecordPtr {
 public:
  TClientRecordPtr() = default;
  TClientRecordPtr(std::nullptr_t) {}
  explicit TClientRecordPtr(TClientRecord *record) : FRecord(record) {}
  TClientRecord *get() const { return FRecord; }
  TClientRecord *operator->() const { return FRecord; }
  TClientRecord &operator*() const { return *FRecord; }
  explicit operator bool() const { return FRecord != nullptr; }
  void reset() { FRecord = nullptr; }
  friend bool operator==(const TClientRecordPtr &a, const TClientRecordPtr &b) { return a.FRecord == b.FRecord; }

 private:
  TClientRecord *FRecord = nullptr;
};

class TRecordStore {
 public:
  TRecordStore();
  TRecordStore(const TRecordStore &) = delete;
  TRecordStore &operator=(const TRecordStore &) = delete;

  std::vector<TPacketField> Columns;
  bool FromPacket = false;  // columns came with provider flags and read-only marks
  // The packet properties this layer does not use, kept so that a saved packet carries them.
  std::vector<std::pair<std::string, std::string>> Properties;

  const std::vector<TClientRecordPtr> &Records() const { return FRecords; }
  // Counts the store's Clear calls: records held from an earlier generation are gone.
  uint64_t Generation() const { return FGeneration; }
  // Every change to records or their order; views rebuild when theirs is older.
  uint64_t Version() const { return FVersion; }
  void Touch() { ++FVersion; }

  // A new record before the one given (at the end when none).
  TClientRecordPtr Add(std::vector<Variant> values, TUpdateStatus status,
                       const TClientRecord *before = nullptr);
  void Remove(const TClientRecordPtr &record);
  void Clear();
  TClientRecordPtr Find(int64_t id) const;
  // The store's own ids run from IdBase() to IdBase() + IdCount() - 1 (a record renamed after a
  // delta row may carry another).
  int64_t IdBase() const { return FBase; }
  size_t IdCount() const { return FAll.size(); }
  // Every status change goes through here, so the log is known without a scan.
  void SetStatus(const TClientRecordPtr &record, TUpdateStatus status);
  // The record's current values become these (one column: that value).
  void SetValues(const TClientRecordPtr &record, const std::vector<Variant> &values);
  void SetValue(const TClientRecordPtr &record, size_t column, const Variant &value);
  // The record's original values become its current ones (the start of a logged change).
  void KeepOriginal(const TClientRecordPtr &record);
  // The current values go back to the original ones.
  void RestoreOriginal(const TClientRecordPtr &record);
  // Fills the Unassigned values (blobs not fetched) of both value sets with fill's answers.
  void FillMissing(const TClientRecordPtr &record, const std::function<Variant(size_t column)> &fill);

  // Records whose status is not usUnmodified: an insert then delete is gone, several edits of
  // one record are one entry.
  int ChangeCount() const { return static_cast<int>(FLogged.size()); }
  void MergeChangeLog();
  void CancelUpdates();
  // Brings a record back to its state before the log (a logged insert goes).
  void RevertRecord(const TClientRecordPtr &record);
  // The record's change enters the data: a deleted record goes, others become unmodified.
  void MergeRecord(const TClientRecordPtr &record);

  // The rows of a packet (with row states) appended in packet order.
  void AppendRows(const TDataPacket &packet);
  // The whole store (changesOnly: the logged records) as packet rows; modified records as
  // their original row followed by their current one.
  void AppendToPacket(TDataPacket &packet, bool changesOnly) const;

 private:
  TClientRecordPtr NewRecord(TRecordValues values, TUpdateStatus status);
  void Rename(TClientRecord *record, int64_t id);
  void Replace(TClientRecord *record, TRecordValues values);
  void DropOriginal(TClientRecord *record);
  void CompactIfWasteful();

  // Every record since the last Clear, in the order made: the record with id FBase + n is
  // FAll[n] unless it was renamed (FRenamed).
  std::deque<TClientRecord> FAll;
  std::vector<TClientRecordPtr> FRecords;  // natural order
  std::unordered_map<int64_t, TClientRecord *> FRenamed;
  int64_t FBase = 0;
  TRecordArena FArena;
  std::unordered_set<int64_t> FLogged;  // the records whose status is not usUnmodified
  uint64_t FVersion = 1;
  uint64_t FChangeSeq = 0;
  uint64_t FGeneration = 0;
};

}  // namespace Plexaro
