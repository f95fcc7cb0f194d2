// Component ownership and mutual free notification.
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

using namespace Plexaro;

namespace {

// TWatcher writes its name to a shared log when destroyed and clears Peer when told that Peer is
// being removed. The tests read the order of frees and the arrival of notifications through these
// two members.
class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  TComponent *Peer = nullptr;
  // Log is not owned; when it is null, destruction logs nothing.
  std::vector<std::string> *Log = nullptr;
  ~TWatcher() override {
    if (Log) Log->push_back("free " + Name());
  }

 protected:
  // The base handler runs first, and the override only drops its Peer pointer when the removed
  // component is that peer.
  void Notification(TComponent *c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == Peer) Peer = nullptr;
  }
};

// Components made by Create with an owner are destroyed along with it, newest first: c, then b,
// then a.
TEST(Component, OwnerFreesOwnedNewestFirst) {
  std::vector<std::string> log;
  auto owner = Make<TWatcher>();
  for (const char *n : {"a", "b", "c"}) {
    auto *w = Create<TWatcher>(owner.get());
    w->SetName(n);
    w->Log = &log;
  }
  EXPECT_EQ(owner->ComponentCount(), 3);
  // FindComponent matches names without regard to case, so "B" finds the component named "b".
  EXPECT_EQ(owner->FindComponent("B")->Name(), "b");
  owner.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"free c", "free b", "free a"}));
}

// Names must be unique among an owner's components without regard to case and must not begin with
// a digit; after a refused SetName the component still accepts a valid name.
TEST(Component, DuplicateAndInvalidNamesRaise) {
  auto owner = Make<TComponent>();
  Create<TComponent>(owner.get())->SetName("tbTables");
  auto *other = Create<TComponent>(owner.get());
  EXPECT_THROW(other->SetName("TBTABLES"), EComponentError);
  EXPECT_THROW(other->SetName("1abc"), EComponentError);
  other->SetName("tbOther");
  EXPECT_EQ(other->Name(), "tbOther");
}

TEST(Component, FreeNotificationIsMutualAndDropsWithEitherSide) {
  auto a = Make<TWatcher>();
  auto b = Make<TWatcher>();
  a->Peer = b.get();
  b->Peer = a.get();
  // A single FreeNotification call links both sides: freeing b notifies a, even though the call
  // was made on a.
  a->FreeNotification(b.get());
  b.reset();
  EXPECT_EQ(a->Peer, nullptr);
  // The link went with b: freeing a must not touch the freed b (ASan watches this).
  a.reset();

  // RemoveFreeNotification undoes the link, so freeing c must send d no opRemove and d->Peer keeps
  // its value.
  auto c = Make<TWatcher>();
  auto d = Make<TWatcher>();
  c->FreeNotification(d.get());
  c->RemoveFreeNotification(d.get());
  d->Peer = c.get();
  c.reset();
  EXPECT_NE(d->Peer, nullptr);  // no notification after removal
}

// Components under the same owner hear of a sibling's removal without any FreeNotification, and
// FreeComponent also takes the target out of the owner's list.
TEST(Component, SiblingsHearOfRemoval) {
  auto owner = Make<TComponent>();
  auto *watcher = Create<TWatcher>(owner.get());
  auto *target = Create<TComponent>(owner.get());
  watcher->Peer = target;
  FreeComponent(target);
  EXPECT_EQ(watcher->Peer, nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
}

TEST(Component, ClassNameIsUnqualified) {
  auto c = Make<TWatcher>();
  // ClassName gives only the type's own name, with no namespace, although TWatcher lives in an
  // anonymous namespace.
  EXPECT_EQ(c->ClassName(), "TWatcher");
}

}  // namespace
