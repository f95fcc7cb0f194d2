// TIndexDefs: unique names, look-up errors, the update hook, index choice by fields; and
// the check constraints list.
#include "platform/db/IndexDefs.h"

#include <gtest/gtest.h>

#include "platform/db/DBError.h"

using namespace Plexaro;

TEST(IndexDefs, DuplicateNameIsRefusedBeforeAnythingChanges) {
  TIndexDefs defs;
  TIndexDef *pk = defs.Add("PK_Orders", "ID", {ixPrimary, ixUnique});
  TIndexDef *byDate = defs.Add("ByDate", "OrderDate;ID", {});

  const char *const duplicates[] = {"PK_Orders", "pk_orders", "BYDATE"};
  for (const char *name : duplicates) {
    try {
      defs.Add(name, "X", {});
      FAIL() << name;
    } catch (const EDatabaseError &e) {
      EXPECT_EQ(e.Message(), std::string("Duplicate name '") + name + "' in TIndexDefs");
    }
    EXPECT_EQ(defs.Count(), 2) << name;  // no unnamed definition left behind
  }

  // Renaming into a sibling's name is refused and leaves the name; its own name in another
  // case is accepted; unnamed definitions never collide.
  EXPECT_THROW(byDate->SetName("pk_ORDERS"), EDatabaseError);
  EXPECT_EQ(byDate->Name(), "ByDate");
  pk->SetName("pk_orders");
  EXPECT_EQ(pk->Name(), "pk_orders");
  defs.AddIndexDef();
  defs.AddIndexDef();
  EXPECT_EQ(defs.Count(), 4);

  // Assign checks the name as well and changes nothing when it is taken.
  TIndexDefs other;
  TIndexDef *src = other.Add("ByDate", "Z", {ixDescending});
  EXPECT_THROW(defs.Items(2)->Assign(src), EDatabaseError);
  EXPECT_EQ(defs.Items(2)->Name(), "");
  EXPECT_EQ(defs.Items(2)->Fields(), "");
}

TEST(IndexDefs, FindNamesTheDataSetAndRunsTheUpdateHookOnce) {
  auto dataSet = Make<TComponent>();
  dataSet->SetName("Table1");
  TIndexDefs defs(dataSet.get());
  int loads = 0;
  defs.SetUpdateHook([&] {
    ++loads;
    defs.Clear();
    defs.Add("PRIMARY", "ID", {ixPrimary, ixUnique});
  });
  EXPECT_FALSE(defs.Updated());
  EXPECT_EQ(defs.Find("primary")->Fields(), "ID");
  EXPECT_TRUE(defs.Updated());
  try {
    defs.Find("NoSuch");
    FAIL() << "no error";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "Table1: Index 'NoSuch' not found");
  }
  EXPECT_EQ(loads, 1);
  defs.SetUpdated(false);
  defs.Update();
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(defs.IndexOf("PRIMARY"), 0);
  EXPECT_EQ(defs.IndexOf("nosuch"), -1);

  // A failing load leaves the definitions marked out of date.
  TIndexDefs failing;
  failing.SetUpdateHook([] { throw EDatabaseError("load failed"); });
  EXPECT_THROW(failing.Update(), EDatabaseError);
  EXPECT_FALSE(failing.Updated());

  TIndexDefs ownerless;
  try {
    ownerless.Find("X");
    FAIL() << "no error";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "Index 'X' not found");
  }
}

TEST(IndexDefs, IndexForFields) {
  TIndexDefs defs;
  TIndexDef *desc = defs.Add("Desc", "A", {ixDescending});
  TIndexDef *expr = defs.Add("Expr", "A;B;C", {ixExpression});
  TIndexDef *ab = defs.Add("AB", "A;B", {});
  TIndexDef *abc = defs.Add("ABC", "a;b;c", {ixCaseInsensitive});
  TIndexDef *ax = defs.Add("AX", "AX", {});

  struct Case {
    const char *Fields;
    bool CaseInsensitive;
    TIndexDef *Expected;
  };
  const Case cases[] = {
      {"A;B", false, ab},        // exact
      {"A;B;C", false, abc},     // exact without case; the expression index never matches
      {"A", false, ab},          // prefix at a field boundary; the descending one is skipped
      {"AX", false, ax},
      {"A;B", true, abc},        // only case-insensitive indexes
      {"B", false, nullptr},
      {"A;B;C;D", false, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(defs.GetIndexForFields(c.Fields, c.CaseInsensitive), c.Expected) << c.Fields;
  (void)desc;
  (void)expr;
}

TEST(IndexDefs, AssignCopiesEveryDefinition) {
  TIndexDefs source;
  TIndexDef *d = source.Add("I1", "A;B", {ixUnique, ixDescending});
  d->SetDescFields("B");
  d->SetCaseInsFields("A");
  d->SetSource("T");
  source.Add("I2", "C", {});

  TIndexDefs copy;
  copy.Add("Old", "X", {});
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 2);
  const TIndexDef *c = copy.Items(0);
  EXPECT_EQ(c->Collection(), &copy);
  EXPECT_EQ(c->Name(), "I1");
  EXPECT_EQ(c->Fields(), "A;B");
  EXPECT_EQ(c->DescFields(), "B");
  EXPECT_EQ(c->CaseInsFields(), "A");
  EXPECT_EQ(c->Source(), "T");
  EXPECT_TRUE(c->Options() == (TIndexOptions{ixUnique, ixDescending}));
  EXPECT_EQ(copy.IndexOf("old"), -1);
  EXPECT_THROW(copy.Items(2), EListError);
}

TEST(CheckConstraints, AddAssignAndIndexErrors) {
  TCheckConstraints list;
  TCheckConstraint *c = list.Add();
  EXPECT_TRUE(c->FromDictionary());
  c->SetCustomConstraint("x > 0");
  c->SetErrorMessage("x must be positive");
  c->SetImportedConstraint("CHECK (X > 0)");
  TCheckConstraints copy;
  copy.Assign(&list);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Items(0)->CustomConstraint(), "x > 0");
  EXPECT_EQ(copy.Items(0)->ErrorMessage(), "x must be positive");
  EXPECT_EQ(copy.Items(0)->ImportedConstraint(), "CHECK (X > 0)");
  EXPECT_THROW(copy.Items(1), EListError);
  copy.Delete(0);
  EXPECT_EQ(copy.Count(), 0);
}
