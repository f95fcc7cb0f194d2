// The record store's packed values: every kind of value comes back as it went in, edits keep
// the original values through the arena's compaction, and record ids stay unique.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbclient/RecordStore.h"

namespace Plexaro {
namespace {

// Stamp fills a TSQLTimeStamp part by part with no range check, so the tests can build a negative
// year, an all-zero stamp and a Fractions value wider than the packed form keeps.
TSQLTimeStamp Stamp(int16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                    uint32_t fractions) {
  TSQLTimeStamp ts;
  ts.Year = year;
  ts.Month = month;
  ts.Day = day;
  ts.Hour = hour;
  ts.Minute = minute;
  ts.Second = second;
  ts.Fractions = fractions;
  return ts;
}

// EveryKind builds a fresh list on each call, and the tests compare one call's result against
// another's. The positions matter: 15 is the string with an embedded NUL and trailing spaces, 16
// is the 100000-character string, and 19 is the BCD that ExpectSame and the compaction test read
// back.
std::vector<Variant> EveryKind() {
  return {
      Variant(),
      Variant::Null(),
      Variant(false),
      Variant(true),
      Variant(-2147483647 - 1),
      Variant(static_cast<long long>(INT64_MIN)),
      Variant(static_cast<long long>(INT64_MAX)),
      Variant(-0.0),
      Variant(1e308),
      Variant(TDateTime(45000.75)),
      Variant(Stamp(2021, 12, 31, 23, 59, 59, 999)),
      Variant(Stamp(-4, 1, 1, 0, 0, 0, 0)),
      Variant(Stamp(2021, 1, 1, 0, 0, 0, 123456)),  // parts beyond the packed form
      Variant(Stamp(0, 0, 0, 0, 0, 0, 0)),
      Variant(std::string()),
      Variant(std::string("a\0b  ", 5)),
      Variant(std::string(100000, 'x')),
      Variant(TBytes()),
      Variant(TBytes(300000, 0xAB)),
      Variant(TBcd::FromString("-12345678901234567890.50")),
      VarArrayOf({Variant(1), Variant("two")}),
  };
}

// ExpectSame checks each column four ways. It compares the unpacked Variant's type and value, then
// asks the store itself whether the column is empty or null, so the packed flags and the unpacked
// value must agree.
void ExpectSame(const std::vector<Variant> &expected, const TRecordValues &stored) {
  ASSERT_EQ(stored.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Variant got = stored[i];
    EXPECT_EQ(got.VarType(), expected[i].VarType()) << "column " << i;
    EXPECT_TRUE(got == expected[i]) << "column " << i;
    EXPECT_EQ(stored.IsEmpty(i), expected[i].IsEmpty()) << "column " << i;
    EXPECT_EQ(stored.IsNull(i), expected[i].IsNull()) << "column " << i;
  }
  // This ties index 19 to the BCD in EveryKind. Moving that entry makes this check fail even when
  // the values survive, and comparing the text shows every digit and the trailing zero.
  EXPECT_EQ(stored[19].AsBcd().ToString(), "-12345678901234567890.50");
}

// StoreOf only sizes Columns and leaves each column default-constructed. The returned reference is
// unused by the tests.
TRecordStore &StoreOf(TRecordStore &store, size_t columns) {
  store.Columns.resize(columns);
  return store;
}

TEST(RecordStoreTest, EveryKindOfValueComesBackAsItWentIn) {
  TRecordStore store;
  StoreOf(store, EveryKind().size());
  const TClientRecordPtr r = store.Add(EveryKind(), usUnmodified);
  ExpectSame(EveryKind(), r->Values);
  std::string_view text;
  // PeekString hands back a view of a packed string column without copying, keeping the NUL and
  // both spaces. For column 4, an integer, it reports false.
  ASSERT_TRUE(r->Values.PeekString(15, text));
  EXPECT_EQ(text, std::string_view("a\0b  ", 5));
  EXPECT_FALSE(r->Values.PeekString(4, text));
  // A short row is filled with Nulls.
  const TClientRecordPtr shortRow = store.Add({Variant(1)}, usInserted);
  // One value was given, but the row is as wide as Columns. The missing columns, such as the
  // Boolean position 3, come back as Null.
  EXPECT_EQ(shortRow->Values.size(), EveryKind().size());
  EXPECT_TRUE(shortRow->Values[3].IsNull());
}

TEST(RecordStoreTest, EditsKeepTheOriginalValuesThroughCompaction) {
  TRecordStore store;
  StoreOf(store, EveryKind().size());
  std::vector<TClientRecordPtr> records;
  for (int i = 0; i < 50; ++i) records.push_back(store.Add(EveryKind(), usUnmodified));
  for (const TClientRecordPtr &r : records) {
    // KeepOriginal runs before any SetValue, so Original holds the EveryKind values that the later
    // checks expect.
    store.KeepOriginal(r);
    store.SetStatus(r, usModified);
  }
  // Many edits of large values leave far more released blocks than live ones.
  for (int round = 0; round < 20; ++round)
    for (size_t i = 0; i < records.size(); ++i)
      store.SetValue(records[i], 16, Variant(std::string(100000, static_cast<char>('a' + round % 26))));
  // The last round is 19, and 'a' + 19 is 't', which is why every record's column 16 ends as
  // 100000 't' characters.
  for (const TClientRecordPtr &r : records) {
    ExpectSame(EveryKind(), r->Original);
    EXPECT_EQ(r->Values[16].AsString(), std::string(100000, 't'));
    EXPECT_EQ(r->Values[19].AsBcd().ToString(), "-12345678901234567890.50");
  }
  // Fifty records took a thousand edits, yet the count must stay at or below 50. Repeated edits of
  // one record therefore add no further changes.
  EXPECT_LT(store.ChangeCount(), 51);
  // CancelUpdates puts Original back into Values and empties Original, as the loop below checks
  // for every record.
  store.CancelUpdates();
  for (const TClientRecordPtr &r : records) {
    ExpectSame(EveryKind(), r->Values);
    EXPECT_TRUE(r->Original.empty());
  }
}

TEST(RecordStoreTest, IdsNameOneRecordOfOneStore) {
  TRecordStore first, second;
  StoreOf(first, 1);
  StoreOf(second, 1);
  const TClientRecordPtr a = first.Add({Variant(1)}, usUnmodified);
  const TClientRecordPtr b = first.Add({Variant(2)}, usInserted);
  const TClientRecordPtr c = second.Add({Variant(3)}, usUnmodified);
  EXPECT_NE(a->Id, b->Id);
  EXPECT_NE(a->Id, c->Id);
  EXPECT_EQ(first.Find(a->Id), a);
  EXPECT_FALSE(first.Find(c->Id));
  EXPECT_FALSE(second.Find(a->Id));
  // b still holds the removed record, but Find no longer resolves its Id.
  first.Remove(b);
  EXPECT_FALSE(first.Find(b->Id));
  const int64_t old = a->Id;
  // Clear forgets every id, and the record added afterwards must not reuse the old one.
  first.Clear();
  EXPECT_FALSE(first.Find(old));
  const TClientRecordPtr d = first.Add({Variant(4)}, usUnmodified);
  EXPECT_NE(d->Id, old);
  EXPECT_EQ(first.Find(d->Id), d);
}

// The ids around a store's range name none of its records: the one past its last record
// (the next id it would give), the one before its first, and the last id of the range.
TEST(RecordStoreTest, AnIdOutsideTheRecordsMadeIsRefused) {
  TRecordStore store;
  StoreOf(store, 1);
  const TClientRecordPtr first = store.Add({Variant(1)}, usUnmodified);
  store.Add({Variant(2)}, usUnmodified);
  const TClientRecordPtr last = store.Add({Variant(3)}, usUnmodified);
  // The first record made takes IdBase itself.
  EXPECT_EQ(first->Id, store.IdBase());
  EXPECT_EQ(store.Find(last->Id), last);
  EXPECT_FALSE(store.Find(last->Id + 1));
  // IdBase plus IdCount lies one past the ids handed out, so it names no record.
  EXPECT_FALSE(store.Find(store.IdBase() + static_cast<int64_t>(store.IdCount())));
  EXPECT_FALSE(store.Find(first->Id - 1));
  // This is IdBase + 4294967295, the last id of a 2^32-wide range. It is refused because no record
  // was made there.
  EXPECT_FALSE(store.Find((int64_t{1} << 32) - 1 + store.IdBase()));
  EXPECT_FALSE(store.Find(0));
  EXPECT_FALSE(store.Find(-1));
  store.Clear();
  EXPECT_FALSE(store.Find(first->Id));
  // After Clear, even IdBase is refused until a record is added again.
  EXPECT_FALSE(store.Find(store.IdBase()));
}

// AppendRows keeps the Id carried by each packet row. A delta store built from the client's packet
// therefore finds the row under the client's own id, with rowInserted read as usInserted and
// counted as one change.
TEST(RecordStoreTest, APacketRowKeepsTheIdItNames) {
  TRecordStore client, delta;
  StoreOf(client, 1);
  const TClientRecordPtr edited = client.Add({Variant(7)}, usInserted);
  TDataPacket packet;
  packet.Fields.resize(1);
  packet.Fields[0].DataType = ftInteger;
  packet.Rows.push_back({rowInserted, {Variant(7)}, edited->Id});
  // Columns must match the packet's fields before AppendRows reads its values.
  delta.Columns = packet.Fields;
  delta.AppendRows(packet);
  const TClientRecordPtr copy = delta.Find(edited->Id);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Status, usInserted);
  EXPECT_EQ(copy->Values[0].AsInteger(), 7);
  EXPECT_EQ(delta.ChangeCount(), 1);
  delta.MergeChangeLog();
  EXPECT_EQ(delta.ChangeCount(), 0);
}

}  // namespace
}  // namespace Plexaro
