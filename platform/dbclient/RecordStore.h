// The records of a client data set and their change log: one store, shared by a data set and
// its cloned cursors, each of which keeps its own ordered and filtered view of it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/dbclient/DataPacket.h"

namespace Plexaro {

// One record. The change log lives in the records themselves: a record's status says what
// happened to it since the log was last merged, and Original keeps its values from before.
struct TClientRecord {
  int64_t Id = 0;
  TUpdateStatus Status = usUnmodified;
  std::vector<Variant> Values;    // current values (Unassigned: a blob not fetched yet)
  std::vector<Variant> Original;  // values before the logged change; empty when none
  bool Removed = false;           // no longer in the store (views drop it on their next rebuild)
  uint64_t ChangeSeq = 0;         // when the logged change began (0: none), for the change order

  const std::vector<Variant> &OldValues() const { return Original.empty() ? Values : Original; }
};
using TClientRecordPtr = std::shared_ptr<TClientRecord>;

class TRecordStore {
 public:
  std::vector<TPacketField> Columns;
  bool FromPacket = false;  // columns came with provider flags and read-only marks
  // The packet properties this layer does not use, kept so that a saved packet carries them.
  std::vector<std::pair<std::string, std::string>> Properties;

  const std::vector<TClientRecordPtr> &Records() const { return FRecords; }
  // Every change to records or their order; views rebuild when theirs is older.
  uint64_t Version() const { return FVersion; }
  void Touch() { ++FVersion; }

  // A new record before the one given (at the end when none).
  TClientRecordPtr Add(std::vector<Variant> values, TUpdateStatus status,
                       const TClientRecord *before = nullptr);
  void Remove(const TClientRecordPtr &record);
  void Clear();
  TClientRecordPtr Find(int64_t id) const;
  // Every status change goes through here, so the log is known without a scan.
  void SetStatus(const TClientRecordPtr &record, TUpdateStatus status);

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
  std::vector<TClientRecordPtr> FRecords;  // natural order
  std::unordered_map<int64_t, TClientRecordPtr> FById;
  std::unordered_set<int64_t> FLogged;  // the records whose status is not usUnmodified
  uint64_t FVersion = 1;
  uint64_t FChangeSeq = 0;
};

}  // namespace Plexaro
