// The record store: records in their natural order (fetch order, inserts where they were
// made), each carrying its own part of the change log.
#include "platform/dbclient/RecordStore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace Plexaro {

namespace {
// Record ids are unique in the process, so an answer kept across a close and reopen can never
// name a record of another store: each store (and each generation of one) takes a range of
// its own, and its n-th record gets the n-th id of that range.
constexpr int64_t IdRange = int64_t{1} << 32;
// Starting at IdRange rather than zero makes every record id at least 2^32, so no record ever gets
// id 0, which AppendRows reads as "no wanted id". fetch_add is atomic, so stores made on different
// threads still take disjoint ranges.
std::atomic<int64_t> NextRecordBase{IdRange};

// The kind of value in a column's slot.
enum TSlotTag : uint8_t {
  // One tag byte per column selects how its 8-byte slot is read. tagEmpty is zero, and IsEmpty
  // tests for it.
  tagEmpty, tagNull, tagFalse, tagTrue, tagInt32, tagInt64, tagDouble, tagDate,
  tagStamp,      // a time stamp packed into the slot
  // Used when some part exceeds its PackStamp bit width. The slot then holds a tail reference to a
  // byte copy of the whole TSQLTimeStamp.
  tagWideStamp,  // a time stamp whose parts do not fit the slot, in the tail
  tagString, tagBytes,
  tagBoxed,      // any other value, kept by the arena; the slot points to it
};

// One megabyte. Allocate gives any request over a quarter of this (256 KiB) a chunk of its own.
constexpr size_t ChunkBytes = size_t{1} << 20;

// A block is laid out as: this header, Count tag bytes padded to 8, then one 8-byte slot per
// column, then the tail bytes of strings, byte arrays and wide stamps. The whole block is padded
// to a multiple of 8.
struct TBlockHeader {
  uint32_t Size;   // the whole block, a multiple of 8
  uint16_t Count;  // columns
};

// Rounds up to the next multiple of 8: 13 gives 16, and 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }
size_t SlotsOffset(size_t count) { return Align8(sizeof(TBlockHeader) + count); }

const TBlockHeader &Header(const uint8_t *data) { return *reinterpret_cast<const TBlockHeader *>(data); }
const uint8_t *Tags(const uint8_t *data) { return data + sizeof(TBlockHeader); }
// memcpy reads the slot without needing it to be aligned for uint64_t.
uint64_t Slot(const uint8_t *data, size_t column) {
  uint64_t v;
  std::memcpy(&v, data + SlotsOffset(Header(data).Count) + 8 * column, 8);
  return v;
}

// Year 16 bits, month 4, day 5, hour 5, minute 6, second 6, milliseconds 10.
bool PackStamp(const TSQLTimeStamp &ts, uint64_t &slot) {
  // Each part is checked against its bit width. For example, Fractions 1023 fits but 1024 does
  // not, and the stamp then goes to the tail as tagWideStamp. The year is not checked: its 16 bits
  // are kept as they are, sign included.
  if (ts.Month > 15 || ts.Day > 31 || ts.Hour > 31 || ts.Minute > 63 || ts.Second > 63 || ts.Fractions > 1023)
    return false;
  // The bits run as follows: year 0–15, month 16–19, day 20–24, hour 25–29, minute 30–35, second
  // 36–41, fractions 42–51.
  slot = static_cast<uint64_t>(static_cast<uint16_t>(ts.Year)) | uint64_t{ts.Month} << 16 |
         uint64_t{ts.Day} << 20 | uint64_t{ts.Hour} << 25 | uint64_t{ts.Minute} << 30 |
         uint64_t{ts.Second} << 36 | uint64_t{ts.Fractions} << 42;
  return true;
}

TSQLTimeStamp UnpackStamp(uint64_t slot) {
  TSQLTimeStamp ts;
  // Casting the low 16 bits back to int16_t restores a negative year.
  ts.Year = static_cast<int16_t>(static_cast<uint16_t>(slot & 0xFFFF));
  ts.Month = static_cast<uint16_t>((slot >> 16) & 0xF);
  ts.Day = static_cast<uint16_t>((slot >> 20) & 0x1F);
  ts.Hour = static_cast<uint16_t>((slot >> 25) & 0x1F);
  ts.Minute = static_cast<uint16_t>((slot >> 30) & 0x3F);
  ts.Second = static_cast<uint16_t>((slot >> 36) & 0x3F);
  ts.Fractions = static_cast<uint32_t>((slot >> 42) & 0x3FF);
  return ts;
}

// The low 32 bits are the offset from the start of the block and the high 32 bits are the length.
// Pack refuses blocks over UINT32_MAX bytes, so the offset always fits.
uint64_t TailRef(size_t offset, size_t length) {
  return static_cast<uint64_t>(offset) | static_cast<uint64_t>(length) << 32;
}

// The tail bytes a value needs.
size_t TailBytes(const Variant &v) {
  // This must agree with the branches of Pack that write to the tail. Otherwise Pack would write
  // past the block it sized here.
  if (const std::string *s = v.Peek<std::string>()) return s->size();
  if (const TBytes *b = v.Peek<TBytes>()) return b->size();
  // A stamp takes tail bytes only when PackStamp cannot fit it into the slot.
  if (const TSQLTimeStamp *ts = v.Peek<TSQLTimeStamp>()) {
    uint64_t slot;
    return PackStamp(*ts, slot) ? 0 : sizeof(TSQLTimeStamp);
  }
  return 0;
}
// True when NormalizePacketValue gives the value back unchanged: the value already has the
// variant type of its field type.
bool IsCanonical(TFieldType type, const Variant &value) {
  const TVarType t = value.VarType();
  // Empty and Null count as canonical for every field type.
  if (t == varEmpty || t == varNull) return true;
  switch (type) {
    case ftBoolean: return t == varBoolean;
    case ftSmallint: case ftShortint: case ftByte: case ftWord: case ftInteger: case ftAutoInc:
      return t == varInteger;
    case ftLargeint: case ftLongWord: return t == varInt64;
    case ftFloat: case ftCurrency: case ftSingle: case ftExtended: return t == varDouble;
    case ftBCD: case ftFMTBcd: return false;  // normalized as it always was
    case ftDate: case ftTime: case ftDateTime: return t == varDate;
    case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset: return t == varSQLTimeStamp;
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo: case ftWideMemo:
      return t == varString;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary: case ftOraBlob:
      return t == varBytes;
    default: return false;  // the others as NormalizePacketValue makes them
  }
}
}  // namespace

// ---- Values

size_t TRecordValues::size() const { return FData ? Header(FData).Count : 0; }

// A missing block or an out-of-range column counts as empty here but not as null in IsNull. Get
// returns Null for both.
bool TRecordValues::IsEmpty(size_t column) const {
  return !FData || column >= size() || Tags(FData)[column] == tagEmpty;
}

bool TRecordValues::IsNull(size_t column) const {
  return FData && column < size() && Tags(FData)[column] == tagNull;
}

// The view points into the arena block, so it lasts only as long as that block. CompactIfWasteful
// copies the blocks to a new arena and drops the old one. Null gives true with an empty view;
// Empty and non-string values give false.
bool TRecordValues::PeekString(size_t column, std::string_view &value) const {
  if (!FData || column >= size()) return false;
  switch (Tags(FData)[column]) {
    case tagNull:
      value = {};
      return true;
    case tagString: {
      const uint64_t slot = Slot(FData, column);
      value = std::string_view(reinterpret_cast<const char *>(FData) + (slot & 0xFFFFFFFF), slot >> 32);
      return true;
    }
    default:
      return false;
  }
}

Variant TRecordValues::Get(size_t column) const {
  if (!FData || column >= size()) return Variant::Null();
  const uint64_t slot = Slot(FData, column);
  switch (Tags(FData)[column]) {
    case tagEmpty: return Variant();
    case tagNull: return Variant::Null();
    case tagFalse: return Variant(false);
    case tagTrue: return Variant(true);
    // Pack stored the int32 zero-extended, so truncating the slot back to 32 bits restores the
    // value and its sign.
    case tagInt32: return Variant(static_cast<int>(static_cast<int32_t>(slot)));
    case tagInt64: return Variant(static_cast<long long>(slot));
    case tagDouble: return Variant(std::bit_cast<double>(slot));
    case tagDate: return Variant(TDateTime(std::bit_cast<double>(slot)));
    case tagStamp: return Variant(UnpackStamp(slot));
    case tagWideStamp: {
      TSQLTimeStamp ts;
      std::memcpy(&ts, FData + (slot & 0xFFFFFFFF), sizeof ts);
      return Variant(ts);
    }
    case tagString:
      return Variant(std::string(reinterpret_cast<const char *>(FData) + (slot & 0xFFFFFFFF), slot >> 32));
    case tagBytes: {
      const uint8_t *at = FData + (slot & 0xFFFFFFFF);
      return Variant(TBytes(at, at + (slot >> 32)));
    }
    // The slot holds the address of the copy the arena kept in FBoxed.
    case tagBoxed: return *reinterpret_cast<const Variant *>(static_cast<uintptr_t>(slot));
  }
  return Variant::Null();
}

// Unlike Get, this copies nothing: text and bytes both come back as a view into the block. An
// Empty column gives false, so a caller can tell unassigned from Null.
bool TRecordValues::Peek(size_t column, TStoredValue &value) const {
  if (!FData || column >= size()) return false;
  const uint64_t slot = Slot(FData, column);
  switch (Tags(FData)[column]) {
    case tagEmpty: return false;
    case tagNull: value.Kind = TStoredValue::Null; return true;
    case tagFalse:
    case tagTrue:
      value.Kind = TStoredValue::Boolean;
      value.AsBoolean = Tags(FData)[column] == tagTrue;
      return true;
    case tagInt32:
      value.Kind = TStoredValue::Integer;
      value.AsInteger = static_cast<int32_t>(slot);
      return true;
    case tagInt64:
      value.Kind = TStoredValue::LargeInt;
      value.AsInteger = static_cast<int64_t>(slot);
      return true;
    case tagDouble:
    case tagDate:
      value.Kind = Tags(FData)[column] == tagDate ? TStoredValue::DateTime : TStoredValue::Float;
      value.AsFloat = std::bit_cast<double>(slot);
      return true;
    case tagStamp:
      value.Kind = TStoredValue::TimeStamp;
      value.AsTimeStamp = UnpackStamp(slot);
      return true;
    case tagWideStamp:
      value.Kind = TStoredValue::TimeStamp;
      std::memcpy(&value.AsTimeStamp, FData + (slot & 0xFFFFFFFF), sizeof value.AsTimeStamp);
      return true;
    case tagString:
    case tagBytes:
      value.Kind = Tags(FData)[column] == tagString ? TStoredValue::Text : TStoredValue::Bytes;
      value.AsText = std::string_view(reinterpret_cast<const char *>(FData) + (slot & 0xFFFFFFFF), slot >> 32);
      return true;
    case tagBoxed:
      value.Kind = TStoredValue::Boxed;
      value.AsBoxed = reinterpret_cast<const Variant *>(static_cast<uintptr_t>(slot));
      return true;
  }
  return false;
}

// Decodes every column into owning Variants. With and FillMissing repack from this.
std::vector<Variant> TRecordValues::ToVector() const {
  std::vector<Variant> values;
  values.reserve(size());
  for (size_t i = 0; i < size(); ++i) values.push_back(Get(i));
  return values;
}

// ---- Arena

uint8_t *TRecordArena::Allocate(size_t bytes) {
  // FUsed counts every request, including requests that get their own chunk.
  FUsed += bytes;
  if (bytes > ChunkBytes / 4) {
    // A large value gets a chunk of its own; the current chunk goes on filling.
    FChunks.push_back(std::make_unique<uint8_t[]>(bytes));
    uint8_t *own = FChunks.back().get();
    return own;
  }
  // The rest of the old chunk is abandoned. For example, with 100 bytes left, a 200-byte request
  // opens a new 1 MiB chunk and those 100 bytes stay unused. Requests from Pack and CopyFrom are
  // multiples of 8, so FNext stays 8-aligned within a chunk.
  if (bytes > FLeft) {
    FChunks.push_back(std::make_unique_for_overwrite<uint8_t[]>(ChunkBytes));
    FNext = FChunks.back().get();
    FLeft = ChunkBytes;
  }
  uint8_t *at = FNext;
  FNext += bytes;
  FLeft -= bytes;
  return at;
}

// Two passes: the first adds up the tail bytes so the block is sized exactly, and the second
// writes tags, slots and tail. Values beyond columns are ignored, and columns beyond values get
// tagNull with slot 0. For example, two columns holding "ab" and an int32 5 need 2 tail bytes, so
// size = Align8(SlotsOffset(2) + 16 + 2).
TRecordValues TRecordArena::Pack(const std::vector<Variant> &values, size_t columns) {
  const size_t count = columns;
  size_t tail = 0;
  for (size_t i = 0; i < count && i < values.size(); ++i) tail += TailBytes(values[i]);
  const size_t slots = SlotsOffset(count);
  const size_t size = Align8(slots + 8 * count + tail);
  // The header keeps Count in 16 bits and Size in 32, so larger records throw before anything is
  // allocated.
  if (count > UINT16_MAX || size > UINT32_MAX) throw std::length_error("a record too large for the record store");
  uint8_t *data = Allocate(size);
  TBlockHeader header{static_cast<uint32_t>(size), static_cast<uint16_t>(count)};
  std::memcpy(data, &header, sizeof header);
  uint8_t *tags = data + sizeof(TBlockHeader);
  // The tail starts right after the last slot.
  size_t at = slots + 8 * count;
  for (size_t i = 0; i < count; ++i) {
    uint64_t slot = 0;
    uint8_t tag = tagNull;
    if (i < values.size()) {
      const Variant &v = values[i];
      if (v.IsEmpty()) {
        tag = tagEmpty;
      } else if (v.IsNull()) {
        tag = tagNull;
      } else if (const std::string *s = v.Peek<std::string>()) {
        tag = tagString;
        // An empty string skips the copy but still gets a reference of length 0 at the current
        // tail offset.
        if (!s->empty()) std::memcpy(data + at, s->data(), s->size());
        slot = TailRef(at, s->size());
        at += s->size();
      } else if (const int32_t *i32 = v.Peek<int32_t>()) {
        tag = tagInt32;
        // Cast through uint32_t so a negative value is not sign-extended into the upper slot bits.
        slot = static_cast<uint32_t>(*i32);
      } else if (const int64_t *i64 = v.Peek<int64_t>()) {
        tag = tagInt64;
        slot = static_cast<uint64_t>(*i64);
      } else if (const double *d = v.Peek<double>()) {
        tag = tagDouble;
        slot = std::bit_cast<uint64_t>(*d);
      } else if (const TDateTime *dt = v.Peek<TDateTime>()) {
        tag = tagDate;
        slot = std::bit_cast<uint64_t>(dt->Value());
      } else if (const bool *b = v.Peek<bool>()) {
        tag = *b ? tagTrue : tagFalse;
      } else if (const TSQLTimeStamp *ts = v.Peek<TSQLTimeStamp>()) {
        if (PackStamp(*ts, slot)) {
          tag = tagStamp;
        } else {
          tag = tagWideStamp;
          std::memcpy(data + at, ts, sizeof *ts);
          slot = TailRef(at, sizeof *ts);
          at += sizeof *ts;
        }
      } else if (const TBytes *bytes = v.Peek<TBytes>()) {
        tag = tagBytes;
        if (!bytes->empty()) std::memcpy(data + at, bytes->data(), bytes->size());
        slot = TailRef(at, bytes->size());
        at += bytes->size();
      } else {
        tag = tagBoxed;
        // The copy lives as long as this arena. Release never frees it; only a new arena through
        // CompactIfWasteful or Clear drops it.
        FBoxed.push_back(v);
        slot = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&FBoxed.back()));
      }
    }
    tags[i] = tag;
    std::memcpy(data + slots + 8 * i, &slot, 8);
  }
  // The padding between the tags and the slots, and the padding after the tail, are zeroed, so
  // every byte of the block is defined before CopyFrom copies it whole.
  std::memset(tags + count, 0, slots - sizeof(TBlockHeader) - count);
  std::memset(data + at, 0, size - at);
  return TRecordValues(data);
}

// Builds a whole new block, even for a single column. A column out of range gives an unchanged
// copy. The old block is left for the caller to Release, as Replace does.
TRecordValues TRecordArena::With(const TRecordValues &values, size_t column, const Variant &value) {
  std::vector<Variant> all = values.ToVector();
  if (column < all.size()) all[column] = value;
  return Pack(all, all.size());
}

void TRecordArena::Release(const TRecordValues &values) {
  // This only counts bytes. The memory comes back only when CompactIfWasteful moves the live
  // blocks to a new arena.
  if (values.FData) FReleased += Header(values.FData).Size;
}

// Tail references are offsets from the start of the block, so copying the block byte for byte
// keeps them valid. Only boxed slots need rewriting: they point into the old arena's FBoxed, so
// each gets a fresh copy owned by this arena.
TRecordValues TRecordArena::CopyFrom(const TRecordValues &values) {
  if (!values.FData) return {};
  const uint8_t *from = values.FData;
  const size_t size = Header(from).Size;
  uint8_t *data = Allocate(size);
  std::memcpy(data, from, size);
  const size_t count = Header(from).Count;
  for (size_t i = 0; i < count; ++i)
    if (Tags(from)[i] == tagBoxed) {
      FBoxed.push_back(*reinterpret_cast<const Variant *>(static_cast<uintptr_t>(Slot(from, i))));
      const uint64_t slot = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&FBoxed.back()));
      std::memcpy(data + SlotsOffset(count) + 8 * i, &slot, 8);
    }
  return TRecordValues(data);
}

// ---- Store

TRecordStore::TRecordStore() : FBase(NextRecordBase.fetch_add(IdRange)) {}

TClientRecordPtr TRecordStore::NewRecord(TRecordValues values, TUpdateStatus status) {
  // Keeps the record's index below IdRange, so its id stays inside this store's own range.
  if (FAll.size() + 1 >= static_cast<size_t>(IdRange))
    throw std::length_error("too many records in one data set");
  TClientRecord &record = FAll.emplace_back();
  // The n-th record (from 0) gets id FBase + n, which lets Find map an id straight to its index in
  // FAll.
  record.Id = FBase + static_cast<int64_t>(FAll.size() - 1);
  record.Status = status;
  // Only changed records join the log and take the next change sequence number.
  if (status != usUnmodified) {
    FLogged.insert(record.Id);
    record.ChangeSeq = ++FChangeSeq;
  }
  record.Values = values;
  return TClientRecordPtr(&record);
}

TClientRecordPtr TRecordStore::Add(std::vector<Variant> values, TUpdateStatus status,
                                   const TClientRecord *before) {
  TClientRecordPtr record = NewRecord(FArena.Pack(values, Columns.size()), status);
  auto at = FRecords.end();
  // Without before, or when before is not in FRecords, the record goes to the end.
  if (before)
    at = std::find_if(FRecords.begin(), FRecords.end(),
                      [before](const TClientRecordPtr &r) { return r.get() == before; });
  FRecords.insert(at, record);
  Touch();
  return record;
}

void TRecordStore::Rename(TClientRecord *record, int64_t id) {
  // After renaming, the positional id no longer matches record->Id, so Find's positional lookup
  // rejects it. The new id resolves through FRenamed. Log membership moves with the id.
  FRenamed.erase(record->Id);
  if (FLogged.erase(record->Id)) FLogged.insert(id);
  record->Id = id;
  FRenamed.emplace(id, record);
}

// The record stays in FAll so that positional ids stay valid. It is only flagged Removed, so that
// Find misses it, and taken out of the natural order. A record not in FRecords is left alone.
void TRecordStore::Remove(const TClientRecordPtr &record) {
  auto it = std::find(FRecords.begin(), FRecords.end(), record);
  if (it == FRecords.end()) return;
  record->Removed = true;
  FRenamed.erase(record->Id);
  FLogged.erase(record->Id);
  FRecords.erase(it);
  Touch();
}

void TRecordStore::Clear() {
  FRecords.clear();
  FRecords.shrink_to_fit();
  FAll.clear();
  FArena = TRecordArena();
  FRenamed.clear();
  FLogged.clear();
  // A fresh id range and generation mean no id from before the Clear can resolve. Assigning a new
  // arena frees every block and boxed value at once.
  FBase = NextRecordBase.fetch_add(IdRange);
  ++FGeneration;
  Touch();
}

// Renamed ids are checked first, then the positional ones. For example, id FBase + 5 gives
// FAll[5], unless that record was renamed or removed.
TClientRecordPtr TRecordStore::Find(int64_t id) const {
  if (auto it = FRenamed.find(id); it != FRenamed.end()) return TClientRecordPtr(it->second);
  if (id < FBase || id - FBase >= static_cast<int64_t>(FAll.size())) return nullptr;
  const TClientRecord &record = FAll[static_cast<size_t>(id - FBase)];
  if (record.Id != id || record.Removed) return nullptr;
  return TClientRecordPtr(const_cast<TClientRecord *>(&record));
}

void TRecordStore::SetStatus(const TClientRecordPtr &record, TUpdateStatus status) {
  record->Status = status;
  if (status == usUnmodified) {
    FLogged.erase(record->Id);
    record->ChangeSeq = 0;
  } else if (!record->Removed) {
    FLogged.insert(record->Id);
    // A record already in the log keeps its sequence number, so going from modified to deleted
    // keeps its place in the change order.
    if (record->ChangeSeq == 0) record->ChangeSeq = ++FChangeSeq;
  }
  Touch();
}

// The record's current block is replaced; the old one goes unless it is the original.
void TRecordStore::Replace(TClientRecord *record, TRecordValues values) {
  // When Values and Original are the same block, releasing it would count bytes that Original
  // still uses.
  if (!(record->Values == record->Original)) FArena.Release(record->Values);
  record->Values = values;
  CompactIfWasteful();
}

void TRecordStore::DropOriginal(TClientRecord *record) {
  // The block is released only when Values does not share it.
  if (!record->Original.empty() && !(record->Original == record->Values)) FArena.Release(record->Original);
  record->Original.clear();
}

// Edits leave blocks no record refers to; when they outweigh the live ones, the live blocks
// move to a new arena.
void TRecordStore::CompactIfWasteful() {
  // Compaction needs at least 8 MiB released and at least as much released as live. For example,
  // with 6 MiB live, 9 MiB released triggers it and 7 MiB does not.
  if (FArena.ReleasedBytes() < (size_t{8} << 20) || FArena.ReleasedBytes() < FArena.LiveBytes()) return;
  TRecordArena fresh;
  // Every record in FAll is copied, removed ones included. A shared block is copied only once, so
  // Values and Original stay shared.
  for (TClientRecord &r : FAll) {
    const bool shared = r.Original == r.Values;
    r.Values = fresh.CopyFrom(r.Values);
    r.Original = shared ? r.Values : fresh.CopyFrom(r.Original);
  }
  // The old arena goes, and with it its boxed values and any view taken into it.
  FArena = std::move(fresh);
}

void TRecordStore::SetValues(const TClientRecordPtr &record, const std::vector<Variant> &values) {
  Replace(record.get(), FArena.Pack(values, Columns.size()));
}

void TRecordStore::SetValue(const TClientRecordPtr &record, size_t column, const Variant &value) {
  Replace(record.get(), FArena.With(record->Values, column, value));
}

void TRecordStore::KeepOriginal(const TClientRecordPtr &record) {
  DropOriginal(record.get());
  // Values and Original now share one block. The next edit gives Values a new block through
  // Replace and leaves Original as it was.
  record->Original = record->Values;
}

void TRecordStore::RestoreOriginal(const TClientRecordPtr &record) {
  // Afterwards Values shares Original's block.
  if (record->Original.empty() || record->Original == record->Values) return;
  FArena.Release(record->Values);
  record->Values = record->Original;
}

// Each Empty column, in both the current and the original values, is filled with fill(column). If
// the two were shared before, they stay shared.
void TRecordStore::FillMissing(const TClientRecordPtr &record, const std::function<Variant(size_t column)> &fill) {
  auto filled = [&](const TRecordValues &values) {
    std::vector<Variant> all = values.ToVector();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].IsEmpty()) all[i] = fill(i);
    return FArena.Pack(all, all.size());
  };
  const bool shared = record->Original == record->Values;
  const TRecordValues values = filled(record->Values);
  const TRecordValues original = record->Original.empty() ? TRecordValues() : shared ? values : filled(record->Original);
  FArena.Release(record->Values);
  if (!shared) FArena.Release(record->Original);
  record->Values = values;
  record->Original = original;
}

void TRecordStore::MergeRecord(const TClientRecordPtr &record) {
  // A merged delete leaves the store. Any other change becomes unmodified and drops its original.
  if (record->Status == usDeleted) {
    Remove(record);
    return;
  }
  DropOriginal(record.get());
  SetStatus(record, usUnmodified);
}

void TRecordStore::RevertRecord(const TClientRecordPtr &record) {
  switch (record->Status) {
    // An inserted record has nothing to go back to, so it is removed.
    case usInserted:
      Remove(record);
      return;
    case usModified:
    case usDeleted:
      RestoreOriginal(record);
      break;
    default:
      break;
  }
  // Clearing here drops only the reference: after RestoreOriginal, Values shares this block.
  record->Original.clear();
  SetStatus(record, usUnmodified);
}

void TRecordStore::MergeChangeLog() {
  // The ids are copied first because merging erases entries from FLogged while the loop runs.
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
  // This buffer is reused for every row that needs normalizing.
  std::vector<Variant> values(Columns.size());
  auto normalized = [&](const TPacketRow &row) {
    // A row whose values are already in their canonical form (as a provider sends them) is
    // packed as it stands.
    bool canonical = row.Values.size() >= Columns.size();
    for (size_t i = 0; canonical && i < Columns.size(); ++i) canonical = IsCanonical(Columns[i].DataType, row.Values[i]);
    if (canonical) return FArena.Pack(row.Values, Columns.size());
    for (size_t i = 0; i < Columns.size(); ++i)
      values[i] = i < row.Values.size() ? NormalizePacketValue(Columns[i].DataType, row.Values[i]) : Variant::Null();
    return FArena.Pack(values, Columns.size());
  };
  auto add = [this](TRecordValues values, TUpdateStatus status, int64_t wantedId) {
    // Records from a packet always go to the end of the natural order.
    TClientRecordPtr r = NewRecord(values, status);
    FRecords.push_back(r);
    // A delta row names the client record it stands for; keep that identity when free.
    if (wantedId != 0 && wantedId != r->Id && !Find(wantedId)) Rename(r.get(), wantedId);
    return r;
  };

  // The packet's change order, where it has one, orders the logged changes after the ones
  // already here.
  std::vector<uint64_t> order(packet.Rows.size(), 0);
  // order maps a row index to its position in ChangeLog plus 1, and 0 means unlisted. A row listed
  // twice keeps its first position. For example, ChangeLog {4, 1} gives order[4] = 1 and order[1]
  // = 2.
  for (size_t k = 0; k < packet.ChangeLog.size(); ++k) {
    const int row = packet.ChangeLog[k];
    if (row >= 0 && static_cast<size_t>(row) < order.size() && order[static_cast<size_t>(row)] == 0)
      order[static_cast<size_t>(row)] = k + 1;
  }
  // base is taken before the loop, because NewRecord advances FChangeSeq for every changed row it
  // adds.
  const uint64_t base = FChangeSeq;
  uint64_t highest = base;
  auto sequence = [&](const TClientRecordPtr &r, size_t index) {
    // Unmodified rows, and changed rows missing from ChangeLog, keep the sequence number NewRecord
    // gave them.
    if (r->Status == usUnmodified || order[index] == 0) return;
    r->ChangeSeq = base + order[index];
    highest = std::max(highest, r->ChangeSeq);
  };

  // A pending rowOriginal row, waiting to see whether a rowModified row follows it.
  const TPacketRow *original = nullptr;
  for (size_t index = 0; index < packet.Rows.size(); ++index) {
    const TPacketRow &row = packet.Rows[index];
    const int state = row.RowState;
    if (state & rowModified) {
      TClientRecordPtr r = add(normalized(row), usModified, row.RecordId);
      // The pending row becomes the record's original. Without one, the original shares the
      // current block. The sequence number uses the modified row's index, the same index
      // AppendToPacket puts into ChangeLog.
      r->Original = original ? normalized(*original) : r->Values;
      original = nullptr;
      sequence(r, index);
      continue;
    }
    // A pending original with no rowModified after it becomes an unmodified record of its own.
    if (original) add(normalized(*original), usUnmodified, original->RecordId);
    original = nullptr;
    if (state & rowDeleted) {
      TClientRecordPtr r = add(normalized(row), usDeleted, row.RecordId);
      // A deleted record's original is its own block.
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
  // The counter is lifted past every assigned sequence number plus the row count, so later changes
  // sort after these. For example, with base 10, three rows and ChangeLog {2, 0}, rows 2 and 0 get
  // 11 and 12, and FChangeSeq becomes at least 15.
  if (!packet.ChangeLog.empty()) FChangeSeq = std::max(FChangeSeq, highest + packet.Rows.size());
  Touch();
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
  // The sort is stable, so changes with equal sequence numbers keep their natural order. For
  // example, with A unmodified, B modified (sequence 7) and C inserted (sequence 5), the rows are
  // A, B original, B modified, C, and ChangeLog is {3, 2}.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  packet.ChangeLog.clear();
  for (const auto &change : changes) packet.ChangeLog.push_back(change.second);
}

}  // namespace Plexaro
