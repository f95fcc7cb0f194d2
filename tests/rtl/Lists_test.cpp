// Pointer lists and object lists: order, index errors and what an owning list frees.
#include "platform/rtl/Lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace Plexaro;

namespace {

// Logs its destruction and checks that the list no longer holds it by then.
class TItem : public TObject {
 public:
  TItem(std::string name, std::vector<std::string> *log, const TObjectList<TItem> *list = nullptr)
      : FName(std::move(name)), FLog(log), FList(list) {}
  ~TItem() override {
    FLog->push_back(FName);
    if (FList) {
      EXPECT_EQ(FList->IndexOf(this), -1) << FName << " freed while still listed";
    }
  }
  const std::string &Name() const { return FName; }

 private:
  std::string FName;
  std::vector<std::string> *FLog;
  const TObjectList<TItem> *FList;
};

class TLoggedComponent : public TComponent {
 public:
  TLoggedComponent(TComponent *owner, std::vector<std::string> *log) : TComponent(owner), FLog(log) {}
  void BeforeDestruction() override {
    FLog->push_back("BeforeDestruction");
    TComponent::BeforeDestruction();
  }

 private:
  std::vector<std::string> *FLog;
};

// Exercises the untyped pointer list on the addresses of four local ints, so the sort comparer can
// read the values behind them.
TEST(List, OrderRemovalAndSort) {
  int a = 3, b = 1, c = 2, d = 1;
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  list.Insert(0, &c);
  // Inserting at index 3 while Count is 3 appends, so the end is a valid place to insert; the
  // order is now c, a, b, d.
  list.Insert(3, &d);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Items(0), &c);
  EXPECT_EQ(list.IndexOf(&d), 3);

  // The comparer returns the difference of the two ints; b and d both hold 1, and the expected
  // order keeps b ahead of d as they stood before the sort.
  list.Sort([](void *x, void *y) { return *static_cast<int *>(x) - *static_cast<int *>(y); });
  EXPECT_EQ((std::vector<void *>(list.begin(), list.end())), (std::vector<void *>{&b, &d, &c, &a}));

  list.Exchange(0, 3);
  EXPECT_EQ(list[0], &a);
  // After the exchange the order is a, d, c, b, so Remove reports index 1 for d and -1 once d is
  // no longer listed.
  EXPECT_EQ(list.Remove(&d), 1);
  EXPECT_EQ(list.Remove(&d), -1);
  // Extract hands back the pointer it took out, or nullptr when the pointer is not listed; here a,
  // b remain, and SetItems then overwrites b with c.
  EXPECT_EQ(list.Extract(&c), &c);
  EXPECT_EQ(list.Extract(&c), nullptr);
  list.SetItems(1, &c);
  EXPECT_EQ((std::vector<void *>(list.begin(), list.end())), (std::vector<void *>{&a, &c}));
  list.Delete(0);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, IndexOutOfBounds) {
  int x = 0;
  TList list;
  list.Add(&x);
  list.Add(&x);
  // Each entry pairs an operation with the index its message must quote; Insert accepts up to
  // Count, so 3 is its first bad index, while the others fail at 2 or -1.
  const std::vector<std::tuple<const char *, std::function<void()>, int>> ops = {
      {"Items", [&] { (void)list.Items(2); }, 2},     {"operator[]", [&] { (void)list[-1]; }, -1},
      {"SetItems", [&] { list.SetItems(2, &x); }, 2}, {"Insert", [&] { list.Insert(3, &x); }, 3},
      {"Delete", [&] { list.Delete(-1); }, -1},       {"Exchange", [&] { list.Exchange(2, 0); }, 2},
  };
  for (const auto &[name, op, index] : ops) {
    try {
      op();
      ADD_FAILURE() << name << " accepted";
    } catch (const EListError &e) {
      EXPECT_EQ(e.Message(), Format("List index out of bounds (%d)", {index})) << name;
    }
  }
  // The refused calls left both entries in place.
  EXPECT_EQ(list.Count(), 2);

  TObjectList<TItem> objects;
  EXPECT_THROW((void)objects.Items(0), EListError);
  EXPECT_THROW(objects.Delete(0), EListError);
}

TEST(ObjectList, OwningListFreesWhatLeavesItButNotWhatIsExtracted) {
  std::vector<std::string> log;
  TItem *extracted = nullptr;
  {
    TObjectList<TItem> list;
    EXPECT_TRUE(list.OwnsObjects());
    // Each item is given the list, so its destructor can check that it was taken out before being
    // freed.
    for (const char *n : {"a", "b", "c", "d", "e", "f"}) list.Add(new TItem(n, &log, &list));
    // Delete frees a, Remove frees b and reports index 0, and Extract takes c out without freeing
    // it, leaving d, e, f.
    list.Delete(0);
    EXPECT_EQ(list.Remove(list.Items(0)), 0);
    extracted = list.Extract(list.Items(0));
    list.SetItems(0, new TItem("g", &log, &list));  // replaces d, which is freed
    list.SetItems(0, list.Items(0));                // the same item again frees nothing
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
    std::vector<std::string> names;
    for (TItem *item : list) names.push_back(item->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"g", "e", "f"}));
    list.Sort([](TItem *x, TItem *y) { return x->Name().compare(y->Name()); });
    EXPECT_EQ(list[0]->Name(), "e");
    list.Clear();  // newest first
    // After the sort the order is e, f, g, so freeing from the last index logs g, then f, then e.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d", "g", "f", "e"}));
    log.clear();
    EXPECT_EQ(extracted->Name(), "c");
    // An extracted item belongs to the caller, who must delete it.
    delete extracted;
    // This item is freed by the list's destructor at the end of the scope, after the log was
    // cleared.
    list.Add(new TItem("h", &log, &list));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"c", "h"}));

  log.clear();
  TItem kept("kept", &log);
  {
    // Passing false makes the list non-owning: neither Delete nor the destructor frees kept, and a
    // freed item would have added its name to the log.
    TObjectList<TItem> list(false);
    list.Add(&kept);
    list.Delete(0);
    list.Add(&kept);
  }
  EXPECT_TRUE(log.empty());
}

TEST(ObjectList, OwnedComponentsAreFreedThroughBeforeDestruction) {
  std::vector<std::string> log;
  {
    TObjectList<> list;  // a list of TObject, as the untyped object list is used
    // The component has no owner, so only the list frees it, and the log shows that this went
    // through BeforeDestruction.
    list.Add(new TLoggedComponent(nullptr, &log));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeDestruction"}));
}

}  // namespace
