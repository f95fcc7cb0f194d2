// TList over a vector of pointers, with the class library's index errors.
#include "platform/rtl/Lists.h"

#include <algorithm>

namespace Plexaro {

namespace {
// The index fills in the %d, so the message names the position asked for, for example "List index
// out of bounds (5)" on a five-item list.
constexpr const char *SListIndexError = "List index out of bounds (%d)";
}

// Valid indexes run from 0 to limit-1. Insert passes Count()+1 as the limit, so inserting at
// Count() appends, while Count()+1 raises.
void TList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw EListError(Format(SListIndexError, {index}));
}

void *TList::Items(int index) const {
  CheckIndex(index, Count());
  return FItems[static_cast<size_t>(index)];
}

void TList::SetItems(int index, void *item) {
  CheckIndex(index, Count());
  FItems[static_cast<size_t>(index)] = item;
}

int TList::Add(void *item) {
  FItems.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, void *item) {
  CheckIndex(index, Count() + 1);
  FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
  CheckIndex(index, Count());
  FItems.erase(FItems.begin() + index);
}

// Only the first match goes, so a pointer held twice stays once. The returned index is where that
// match stood.
int TList::Remove(void *item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void *TList::Extract(void *item) {
  return Remove(item) >= 0 ? item : nullptr;
}

// A linear search by pointer equality, so the cost grows with Count().
int TList::IndexOf(void *item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() {
  FItems.clear();
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
}

void TList::Sort(const TListSortCompare &compare) {
  // Sorting a copy keeps the list whole when the comparison raises.
  std::vector<void *> sorted = FItems;
  // stable_sort needs a strict less-than, so only a negative comparison puts a before b. Zero
  // keeps equal items in their order.
  std::stable_sort(sorted.begin(), sorted.end(), [&compare](void *a, void *b) { return compare(a, b) < 0; });
  FItems.swap(sorted);
}

void FreeObject(TObject *object) {
  if (!object) return;
  if (auto *component = dynamic_cast<TComponent *>(object))
    FreeComponent(component);
  else
    delete object;
}

}  // namespace Plexaro
