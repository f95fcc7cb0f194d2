// TList, the class library's list of untyped pointers, and TObjectList<T>, a typed list that
// may own (and then frees) the objects it holds.
#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/rtl/Classes.h"

namespace Plexaro {

// Compares two items: <0, 0, >0.
using TListSortCompare = std::function<int(void *item1, void *item2)>;

class TList : public TObject {
 public:
  TList() = default;
  TList(const TList &) = delete;
  TList &operator=(const TList &) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Index failures raise EListError "List index out of bounds (%d)".
  void *Items(int index) const;
  void SetItems(int index, void *item);
  void *operator[](int index) const { return Items(index); }

  int Add(void *item);                 // the new item's index
  void Insert(int index, void *item);  // index may be Count()
  void Delete(int index);
  int Remove(void *item);         // removes the first occurrence; its index, or -1
  void *Extract(void *item);      // as Remove, returning the item or nullptr
  int IndexOf(void *item) const;  // -1 when absent
  void Clear();
  void Exchange(int index1, int index2);
  void Sort(const TListSortCompare &compare);  // stable: equal items keep their order

  std::vector<void *>::const_iterator begin() const { return FItems.begin(); }
  std::vector<void *>::const_iterator end() const { return FItems.end(); }

 private:
  void CheckIndex(int index, int limit) const;
  std::vector<void *> FItems;
};

// Frees an object the way its kind asks: components through FreeComponent (so their
// BeforeDestruction runs), every other object by delete. Safe on nullptr.
void FreeObject(TObject *object);

template <typename T>
void FreeOwnedItem(T *item) {
  if constexpr (std::is_base_of_v<TObject, T>)
    FreeObject(item);
  else
    delete item;
}

// A list of T pointers. While OwnsObjects is set (the default), the list frees an item when it
// is deleted, removed, replaced or cleared and when the list dies; Extract hands an item back
// without freeing it. An item leaves the list before it is freed.
template <typename T = TObject>
class TObjectList : public TObject {
 public:
  explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
  ~TObjectList() override { Clear(); }
  TObjectList(const TObjectList &) = delete;
  TObjectList &operator=(const TObjectList &) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

  int Count() const { return FList.Count(); }
  T *Items(int index) const { return static_cast<T *>(FList.Items(index)); }
  void SetItems(int index, T *item) {
    T *old = Items(index);
    if (old == item) return;
    FList.SetItems(index, item);
    Release(old);
  }
  T *operator[](int index) const { return Items(index); }

  int Add(T *item) { return FList.Add(item); }
  void Insert(int index, T *item) { FList.Insert(index, item); }
  void Delete(int index) {
    T *item = Items(index);
    FList.Delete(index);
    Release(item);
  }
  int Remove(T *item) {
    int index = FList.Remove(item);
    if (index >= 0) Release(item);
    return index;
  }
  T *Extract(T *item) { return static_cast<T *>(FList.Extract(item)); }
  int IndexOf(T *item) const { return FList.IndexOf(item); }
  void Clear() noexcept {
    while (FList.Count() > 0) Delete(FList.Count() - 1);  // newest first
  }
  void Exchange(int index1, int index2) { FList.Exchange(index1, index2); }
  void Sort(const std::function<int(T *, T *)> &compare) {
    FList.Sort([&compare](void *a, void *b) { return compare(static_cast<T *>(a), static_cast<T *>(b)); });
  }

  class const_iterator {
   public:
    explicit const_iterator(std::vector<void *>::const_iterator it) : FIt(it) {}
    T *operator*() const { return static_cast<T *>(*FIt); }
    const_iterator &operator++() {
      ++FIt;
      return *this;
    }
    bool operator==(const const_iterator &o) const { return FIt == o.FIt; }
    bool operator!=(const const_iterator &o) const { return FIt != o.FIt; }

   private:
    std::vector<void *>::const_iterator FIt;
  };
  const_iterator begin() const { return const_iterator(FList.begin()); }
  const_iterator end() const { return const_iterator(FList.end()); }

 private:
  void Release(T *item) {
    if (FOwnsObjects && item) FreeOwnedItem(item);
  }
  TList FList;
  bool FOwnsObjects;
};

}  // namespace Plexaro
