// TStrings built on its primitives, and TStringList over a vector of line/object pairs.
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Lists.h"

namespace Plexaro {

namespace {

constexpr const char *SListIndexError = "List index out of bounds (%d)";
constexpr const char *SDuplicateString = "String list does not allow duplicates";
constexpr const char *SSortedListError = "Operation not allowed on sorted list";

// Any byte up to and including space counts as blank, so control characters and NUL do too. The
// unsigned cast keeps bytes of 0x80 and above, such as UTF-8 sequences, from counting as blank.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

void TStrings::IndexError(int index) {
  throw EStringListError(Format(SListIndexError, {index}));
}

// Reads the object first, then deletes the line and inserts the new text with that object at the
// same index. The update makes the delete and the insert report as one change.
void TStrings::Put(int index, const std::string &s) {
  InUpdate([&] {
    TObject *object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
  });
}

// The base list stores no objects, so every line reads as having none.
TObject *TStrings::GetObject(int) const {
  return nullptr;
}

void TStrings::PutObject(int, TObject *) {}

void TStrings::InsertObject(int index, const std::string &s, TObject *object) {
  InUpdate([&] {
    Insert(index, s);
    PutObject(index, object);
  });
}

// Appends by inserting at the current count, so the new line's index is the old count.
int TStrings::Add(const std::string &s) {
  int index = GetCount();
  Insert(index, s);
  return index;
}

// The index is set inside the update body and returned once the update has ended.
int TStrings::AddObject(const std::string &s, TObject *object) {
  int index = -1;
  InUpdate([&] {
    index = Add(s);
    PutObject(index, object);
  });
  return index;
}

void TStrings::AddStrings(const TStrings *strings) {
  if (!strings) return;
  // A snapshot, so adding a list to itself (or to a sorted list) reads every source line once.
  std::vector<std::pair<std::string, TObject *>> items;
  items.reserve(static_cast<size_t>(strings->GetCount()));
  for (int i = 0; i < strings->GetCount(); ++i) items.emplace_back(strings->Get(i), strings->GetObject(i));
  // One update around all the adds, so listeners see a single change however many lines arrive.
  InUpdate([&] {
    for (auto &[s, object] : items) AddObject(s, object);
  });
}

// Linear scan that returns the first line CompareStrings calls equal. In the base class this
// ignores ASCII case.
int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// The name is the text before the first separator. Lines without a separator never match. With
// '=', the line "key=a=b" matches the name "key".
int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < GetCount(); ++i) {
    std::string line = Get(i);
    size_t p = line.find(FNameValueSeparator);
    if (p != std::string::npos && CompareStrings(std::string_view(line).substr(0, p), name) == 0) return i;
  }
  return -1;
}

// Compares pointers, so passing nullptr finds the first line that has no object.
int TStrings::IndexOfObject(const TObject *object) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

// Both lines and objects are read before anything is written, because the first Put overwrites the
// text at index1.
void TStrings::Exchange(int index1, int index2) {
  InUpdate([&] {
    std::string s1 = Get(index1), s2 = Get(index2);
    TObject *o1 = GetObject(index1), *o2 = GetObject(index2);
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
  });
}

// After the delete, InsertObject counts newIndex in the shorter list, so the line ends up at
// newIndex. For example, [a, b, c] with curIndex 0 and newIndex 2 becomes [b, c] and then [b, c,
// a].
void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  InUpdate([&] {
    std::string s = Get(curIndex);
    TObject *object = GetObject(curIndex);
    // The line leaves without its object, so an owning list does not free what moves.
    PutObject(curIndex, nullptr);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
  });
}

// Compares text with !=, so case counts. Objects are not compared.
bool TStrings::Equals(const TStrings *strings) const {
  if (!strings || strings->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != strings->Get(i)) return false;
  return true;
}

// Clearing and refilling run in one update, so listeners see a single change.
void TStrings::Assign(const TPersistent *source) {
  if (auto *strings = dynamic_cast<const TStrings *>(source)) {
    if (strings == this) return;  // clearing first would lose the lines
    InUpdate([&] {
      Clear();
      AddStrings(strings);
    });
    return;
  }
  TPersistent::Assign(source);
}

// The text before the first separator: "key=a=b" gives "key".
std::string TStrings::Names(int index) const {
  std::string line = Get(index);
  size_t p = line.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

// Everything after the first separator: "key=a=b" gives "a=b".
std::string TStrings::ValueFromIndex(int index) const {
  std::string line = Get(index);
  size_t p = line.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : line.substr(p + 1);
}

std::string TStrings::Values(std::string_view name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

// An empty value deletes the named line, or does nothing when the name is absent. Otherwise the
// line is rebuilt as name, separator and value.
void TStrings::SetValues(std::string_view name, const std::string &value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::string line = std::string(name) + FNameValueSeparator + value;
  // A new name is added whole, which also places it right in a sorted list.
  if (index < 0)
    Add(line);
  else
    Put(index, line);
}

// Each line gets its own trailing break. An empty list gives "", and a list of one empty line
// gives just sLineBreak.
std::string TStrings::GetTextStr() const {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) {
    text += Get(i);
    text += sLineBreak;
  }
  return text;
}

// Each pass collects up to a CR or LF, adds the line, then steps past one break, treating CR LF as
// a single break. Because the loop stops at the end, "a\r\nb\n" gives "a", "b" with no empty last
// line, while "a\n\nb" gives "a", "", "b".
void TStrings::SetTextStr(std::string_view text) {
  InUpdate([&] {
    Clear();
    size_t i = 0, n = text.size();
    while (i < n) {
      size_t start = i;
      while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
      Add(std::string(text.substr(start, i - start)));
      if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') ++i;  // CR LF is one break
      if (i < n) ++i;
    }
  });
}

std::string TStrings::JoinDelimited(char delimiter, char quote, bool strict) const {
  int count = GetCount();
  // A lone empty line would otherwise join to "", which reads back as no lines at all. Two quotes
  // read back as one empty item.
  if (count == 1 && Get(0).empty()) return std::string(2, quote);
  std::string result;
  for (int i = 0; i < count; ++i) {
    std::string s = Get(i);
    // With strict on, blanks alone do not force quotes. With ',' and '"' and strict off, the line
    // "a b" is written as "\"a b\"".
    bool quoted = std::any_of(s.begin(), s.end(), [&](char c) {
      return c == quote || c == delimiter || c == '\0' || (!strict && IsBlank(c));
    });
    if (i > 0) result += delimiter;
    result += quoted ? QuotedStr(s, quote) : s;
  }
  return result;
}

// Clears the list, then reads items in turn. A quoted item runs to its closing quote, and an
// unquoted one runs to the delimiter, or also to a blank when not strict. Non-strict, the text a,
// "b""c", (10 bytes) gives "a", b"c, "". Unquoted "a b" gives two items, "a" and "b".
void TStrings::SplitDelimited(std::string_view text, char delimiter, char quote, bool strict) {
  InUpdate([&] {
    Clear();
    size_t p = 0, n = text.size();
    auto skipBlanks = [&] {
      if (!strict)
        while (p < n && IsBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
      std::string item;
      if (text[p] == quote) {
        // Doubled quotes stand for one; an unterminated item runs to the end.
        ++p;
        while (p < n) {
          if (text[p] == quote) {
            if (p + 1 < n && text[p + 1] == quote) {
              item += quote;
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          item += text[p++];
        }
      } else {
        size_t start = p;
        while (p < n && (strict || !IsBlank(text[p])) && text[p] != delimiter) ++p;
        item = std::string(text.substr(start, p - start));
      }
      Add(item);
      skipBlanks();
      // Only one delimiter is consumed after each item. In "a,,b" the next pass therefore reads an
      // empty unquoted item before "b", so empty items between delimiters are kept.
      if (p < n && text[p] == delimiter) {
        if (p + 1 == n) Add(std::string());  // a trailing delimiter ends with an empty item
        ++p;
        skipBlanks();
      }
    }
  });
}

std::string TStrings::DelimitedText() const {
  return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(std::string_view text) {
  SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

std::string TStrings::CommaText() const {
  return JoinDelimited(',', '"', false);
}

void TStrings::SetCommaText(std::string_view text) {
  SplitDelimited(text, ',', '"', false);
}

// Only the outermost BeginUpdate enters the update state. Nested calls just count.
void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

// An unmatched EndUpdate is ignored. The last one leaves the update state, and in TStringList that
// can run OnChange, which may raise.
void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

// Swallows whatever leaving the update raises, so InUpdate rethrows the body's exception and not
// this one.
void TStrings::EndUpdateQuietly() noexcept {
  try {
    EndUpdate();
  } catch (...) {
  }
}

void TStrings::LoadFromFile(const std::string &fileName) {
  std::string content = ReadFileToString(fileName);
  std::string_view text(content);
  // Text shorter than three bytes never matches, so it is passed on whole.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  SetTextStr(text);
}

void TStrings::SaveToFile(const std::string &fileName) const {
  // The whole text is built first and written in one call, one sLineBreak after every line.
  WriteFileAtomically(fileName, GetTextStr());
}

// The base comparison ignores ASCII case, through CompareText.
int TStrings::CompareStrings(std::string_view s1, std::string_view s2) const {
  return CompareText(s1, s2);
}

void TStrings::SetUpdateState(bool) {}

// The handlers are dropped and the items swapped out first, so the list is already empty and has
// no handlers while an owning list frees the objects.
TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  std::vector<TStringItem> items;
  items.swap(FList);
  if (FOwnsObjects)
    for (auto &item : items) FreeObject(item.FObject);
}

// The limit is the count for reading and the count plus one for inserting, which lets an insert
// append at the end.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) IndexError(index);
}

void TStringList::CheckUnsorted() const {
  if (FSorted) throw EStringListError(SSortedListError);
}

std::string TStringList::Get(int index) const {
  CheckIndex(index, GetCount());
  return FList[static_cast<size_t>(index)].FString;
}

// Only the text changes, so the line keeps its object. A sorted list refuses, because new text
// could break the order.
void TStringList::Put(int index, const std::string &s) {
  CheckUnsorted();
  CheckIndex(index, GetCount());
  Changing();
  FList[static_cast<size_t>(index)].FString = s;
  Changed();
}

TObject *TStringList::GetObject(int index) const {
  CheckIndex(index, GetCount());
  return FList[static_cast<size_t>(index)].FObject;
}

// Allowed on sorted lists, since order never depends on the object. The replaced object is left to
// the caller.
void TStringList::PutObject(int index, TObject *object) {
  CheckIndex(index, GetCount());
  Changing();
  FList[static_cast<size_t>(index)].FObject = object;
  Changed();
}

void TStringList::Insert(int index, const std::string &s) {
  InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string &s, TObject *object) {
  CheckUnsorted();
  CheckIndex(index, GetCount() + 1);
  InsertItem(index, s, object);
}

// Checks nothing itself. AddObject calls it directly with the index Find chose, which passes a
// sorted list's restriction on insertion.
void TStringList::InsertItem(int index, const std::string &s, TObject *object) {
  Changing();
  FList.insert(FList.begin() + index, TStringItem{s, object});
  Changed();
}

// The item is erased before its object is freed, so the freed object is no longer reachable
// through the list when Changed runs.
void TStringList::Delete(int index) {
  CheckIndex(index, GetCount());
  Changing();
  TObject *object = FList[static_cast<size_t>(index)].FObject;
  FList.erase(FList.begin() + index);
  if (FOwnsObjects) FreeObject(object);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (FList.empty()) return;
  Changing();
  std::vector<TStringItem> items;
  items.swap(FList);
  if (FOwnsObjects)
    for (auto &item : items) FreeObject(item.FObject);
  Changed();
}

int TStringList::Add(const std::string &s) {
  return AddObject(s, nullptr);
}

// An unsorted list appends at the count. A sorted list inserts where Find points. For example,
// adding "b" to [a, c] gives index 1. With dupAccept and an equal line present, Find's index is
// the first equal line, so the new line goes before it.
int TStringList::AddObject(const std::string &s, TObject *object) {
  int index = GetCount();
  if (FSorted && Find(s, index)) {
    switch (FDuplicates) {
      case dupIgnore:
        return index;
      case dupError:
        throw EStringListError(SDuplicateString);
      case dupAccept:
        break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

int TStringList::IndexOf(std::string_view s) const {
  // A sorted list uses binary search, which returns the first of several equal lines.
  if (!FSorted) return TStrings::IndexOf(s);
  int index = -1;
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int index1, int index2) {
  CheckUnsorted();
  CheckIndex(index1, GetCount());
  CheckIndex(index2, GetCount());
  Changing();
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckUnsorted();
  CheckIndex(curIndex, GetCount());
  CheckIndex(newIndex, GetCount());
  Changing();
  // Both rotations shift the lines in between by one. [a, b, c] with 0 to 2 becomes [b, c, a], and
  // with 2 to 0 it becomes [c, a, b]. Unlike insertion, newIndex must already be a valid index.
  auto first = FList.begin();
  if (curIndex < newIndex)
    std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  else
    std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  Changed();
}

// Lower-bound binary search: lo ends at the first line not below s. The midpoint as lo + (hi - lo)
// / 2 keeps the sum from overflowing. Searching [a, b, b, c] for "b" narrows to lo 1 and returns
// true with index 1.
bool TStringList::Find(std::string_view s, int &index) const {
  int lo = 0, hi = GetCount();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(FList[static_cast<size_t>(mid)].FString, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < GetCount() && CompareStrings(FList[static_cast<size_t>(lo)].FString, s) == 0;
}

void TStringList::Sort() {
  // Goes through CustomSort, which does nothing on a sorted list. That is why SetSorted sorts
  // before setting the flag and SetCaseSensitive clears it around the sort.
  CustomSort([](TStringList *list, int i1, int i2) {
    return list->CompareStrings(list->FList[static_cast<size_t>(i1)].FString,
                                list->FList[static_cast<size_t>(i2)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare &compare) {
  if (!FSorted) SortBy(compare);
}

void TStringList::SortBy(const TStringListSortCompare &compare) {
  // Zero or one line is already in order, and no events fire.
  if (GetCount() < 2) return;
  // The comparison reads lines by index, so the order is found on a permutation while the
  // lines stay in place, then applied in one step (the list is unchanged when it raises).
  std::vector<int> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  // Items are moved out of FList in the found order. The swap then leaves the emptied old items in
  // sorted, which is discarded.
  for (int i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  // Changing fires only after every comparison has run, so a comparison that raises leaves no
  // event behind.
  Changing();
  FList.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  // Sorts first, while still unsorted, because CustomSort skips sorted lists. Turning sorting off
  // keeps the current order.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  // The new comparison is set before re-sorting, so the order follows it. For example, "B" and "a"
  // swap places when case starts to count.
  FCaseSensitive = value;
  if (FSorted) {
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

int TStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
  return FCaseSensitive ? CompareStr(s1, s2) : CompareText(s1, s2);
}

// Entering an update resets both flags. Leaving clears them before OnChange, so they are reset
// even if the handler raises.
void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    FChangingSent = false;
    FChangedInUpdate = false;
    return;
  }
  bool changed = FChangedInUpdate;
  FChangingSent = false;
  FChangedInUpdate = false;
  if (changed && OnChange) OnChange(this);
}

// Outside an update OnChanging fires for every change. Inside one it fires once, before the first
// change.
void TStringList::Changing() {
  if (UpdateCount() > 0) {
    if (FChangingSent) return;
    FChangingSent = true;
  }
  if (OnChanging) OnChanging(this);
}

// Inside an update the change is only recorded, and SetUpdateState reports it when the update
// ends.
void TStringList::Changed() {
  if (UpdateCount() > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange) OnChange(this);
}

}  // namespace Plexaro
