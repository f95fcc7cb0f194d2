// The record store: records in their natural order (fetch order, inserts where they were
// made), each carrying its own part of the change log.
#include "platform/dbclient/RecordStore.h"

#include <algorithm>
#include <atomic>

namespace Plexaro {

namespace {
// Record ids are unique in the process, so an answer kept across a close and reopen can never
// name a record of another store.
std::atomic<int64_t> NextRecordId{1};
}  // namespace

TClientRecordPtr TRecordStore::Add(std::vector<Variant> values, TUpdateStatus status,
                                   const TClientRecord *before) {
  auto record = std::make_shared<TClientRecord>();
  record->Id = NextRecordId++;
  record->Status = status;
  if (status != usUnmodified) {
    FLogged.insert(record->Id);
    record->ChangeSeq = ++FChangeSeq;
  }
  record->Values = std::move(values);
  record->Values.resize(Columns.size(), Variant::Null());
  auto at = FRecords.end();
  if (before)
    at = std::find_if(FRecords.begin(), FRecords.end(),
                      [before](const TClientRecordPtr &r) { return r.get() == before; });
  FRecords.insert(at, record);
  FById.emplace(record->Id, record);
  Touch();
  return record;
}

void TRecordStore::Remove(const TClientRecordPtr &record) {
  auto it = std::find(FRecords.begin(), FRecords.end(), record);
  if (it == FRecords.end()) return;
  record->Removed = true;
  FById.erase(record->Id);
  FLogged.erase(record->Id);
  FRecords.erase(it);
  Touch();
}

void TRecordStore::Clear() {
  for (auto &r : FRecords) r->Removed = true;
  FRecords.clear();
  FById.clear();
  FLogged.clear();
  Touch();
}

TClientRecordPtr TRecordStore::Find(int64_t id) const {
  auto it = FById.find(id);
  return it == FById.end() ? nullptr : it->second;
}

void TRecordStore::SetStatus(const TClientRecordPtr &record, TUpdateStatus status) {
  record->Status = status;
  if (status == usUnmodified) {
    FLogged.erase(record->Id);
    record->ChangeSeq = 0;
  } else if (!record->Removed) {
    FLogged.insert(record->Id);
    if (record->ChangeSeq == 0) record->ChangeSeq = ++FChangeSeq;
  }
  Touch();
}

void TRecordStore::MergeRecord(const TClientRecordPtr &record) {
  if (record->Status == usDeleted) {
    Remove(record);
    return;
  }
  record->Original.clear();
  SetStatus(record, usUnmodified);
}

void TRecordStore::RevertRecord(const TClientRecordPtr &record) {
  switch (record->Status) {
    case usInserted:
      Remove(record);
      return;
    case usModified:
    case usDeleted:
      if (!record->Original.empty()) record->Values = record->Original;
      break;
    default:
      break;
  }
  record->Original.clear();
  SetStatus(record, usUnmodified);
}

// Both walk only the logged records, so merging after every post stays cheap.
void TRecordStore::MergeChangeLog() {
  std::vector<int64_t> logged(FLogged.begin(), FLogged.end());
  for (int64_t id : logged)
    if (TClientRecordPtr r = Find(id)) MergeRecord(r);
}

void TRecordStore::CancelUpdates() {
  std::vector<int64_t> logged(FLogged.begin(), FLogged.end());
  for (int64_t id : logged)
    if (TClientRecordPtr r = Find(id)) RevertRecord(r);
}

void TRecordStore::AppendRows(const TDataPacket &packet) {
  auto normalized = [this](const TPacketRow &row) {
    std::vector<Variant> values(Columns.size(), Variant::Null());
    for (size_t i = 0; i < Columns.size() && i < row.Values.size(); ++i)
      values[i] = NormalizePacketValue(Columns[i].DataType, row.Values[i]);
    return values;
  };
  auto add = [this](std::vector<Variant> values, TUpdateStatus status, int64_t wantedId) {
    TClientRecordPtr r = Add(std::move(values), status);
    // A delta row names the client record it stands for; keep that identity when free.
    if (wantedId != 0 && wantedId != r->Id && !Find(wantedId)) {
      FById.erase(r->Id);
      if (FLogged.erase(r->Id)) FLogged.insert(wantedId);
      r->Id = wantedId;
      FById.emplace(wantedId, r);
    }
    return r;
  };

  // The packet's change order, where it has one, orders the logged changes after the ones
  // already here.
  std::vector<uint64_t> order(packet.Rows.size(), 0);
  for (size_t k = 0; k < packet.ChangeLog.size(); ++k) {
    const int row = packet.ChangeLog[k];
    if (row >= 0 && static_cast<size_t>(row) < order.size() && order[static_cast<size_t>(row)] == 0)
      order[static_cast<size_t>(row)] = k + 1;
  }
  const uint64_t base = FChangeSeq;
  uint64_t highest = base;
  auto sequence = [&](const TClientRecordPtr &r, size_t index) {
    if (r->Status == usUnmodified || order[index] == 0) return;
    r->ChangeSeq = base + order[index];
    highest = std::max(highest, r->ChangeSeq);
  };

  const TPacketRow *original = nullptr;
  for (size_t index = 0; index < packet.Rows.size(); ++index) {
    const TPacketRow &row = packet.Rows[index];
    const int state = row.RowState;
    if (state & rowModified) {
      TClientRecordPtr r = add(normalized(row), usModified, row.RecordId);
      r->Original = original ? normalized(*original) : r->Values;
      original = nullptr;
      sequence(r, index);
      continue;
    }
    if (original) add(normalized(*original), usUnmodified, original->RecordId);
    original = nullptr;
    if (state & rowDeleted) {
      TClientRecordPtr r = add(normalized(row), usDeleted, row.RecordId);
      r->Original = r->Values;
      sequence(r, index);
    } else if (state & rowInserted) {
      sequence(add(normalized(row), usInserted, row.RecordId), index);
    } else if (state == rowOriginal) {
      original = &row;
    } else {
      add(normalized(row), usUnmodified, row.RecordId);
    }
  }
  if (original) add(normalized(*original), usUnmodified, original->RecordId);
  if (!packet.ChangeLog.empty()) FChangeSeq = std::max(FChangeSeq, highest + packet.Rows.size());
}

void TRecordStore::AppendToPacket(TDataPacket &packet, bool changesOnly) const {
  std::vector<std::pair<uint64_t, int>> changes;  // (sequence, row index)
  for (const auto &r : FRecords) {
    if (r->Status != usUnmodified)
      changes.emplace_back(r->ChangeSeq, static_cast<int>(packet.Rows.size()) + (r->Status == usModified ? 1 : 0));
    switch (r->Status) {
      case usUnmodified:
        if (!changesOnly) packet.Rows.push_back({rowUnmodified, r->Values, r->Id});
        break;
      case usInserted:
        packet.Rows.push_back({rowInserted, r->Values, r->Id});
        break;
      case usModified:
        packet.Rows.push_back({rowOriginal, r->OldValues(), r->Id});
        packet.Rows.push_back({rowModified, r->Values, r->Id});
        break;
      case usDeleted:
        packet.Rows.push_back({rowDeleted, r->OldValues(), r->Id});
        break;
    }
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  packet.ChangeLog.clear();
  for (const auto &change : changes) packet.ChangeLog.push_back(change.second);
}

}  // namespace Plexaro
