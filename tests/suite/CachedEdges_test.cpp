// The cached data set over SQLite as a ported program uses it: odd column names, Nulls in keys,
// filters and aggregates, padded fixed-width text, and a detail whose records are inserted
// and deleted while its master moves.
#include "src/KZQDBLocal.h"

#include <gtest/gtest.h>

#include "platform/db/DataSource.h"
#include "platform/dbx/SqlDataSet.h"
#include "tests/suite/CachedSqliteFixture.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::TTestCachedDataSet;

namespace {

// Each test gets a fresh edges.db with HEAD and ITEM tables; ITEM's column names hold spaces and a
// non-ASCII letter, so the SQL quotes them and filters and field lookups must accept them.
class CachedEdgesTest : public Testing::CachedSqliteTest {
 protected:
  void SetUp() override {
    Connect("edges.db");
    Exec("create table HEAD (ID integer primary key, \"Group\" integer)");
    Exec("insert into HEAD values (1, 10), (2, NULL), (3, 30)");
    Exec("create table ITEM (ID integer primary key, \"Head Group\" integer, \"Unit Price\" double precision, "
         "\"Größe\" integer, CODE char(4))");
    // Row 1 stores CODE with trailing blanks, rows 2 and 4 have a Null price and size, and row 3
    // has a Null head group, so no master Group matches it.
    Exec("insert into ITEM values (1, 10, 2.5, 1, 'A  '), (2, 10, NULL, NULL, 'B'), (3, NULL, 4.0, 7, NULL), "
         "(4, 30, NULL, NULL, 'A')");
  }
  // An empty or Null aggregate result becomes the text Null, so results compare as strings.
  static std::string Text(const Variant &v) { return v.IsEmptyOrNull() ? "Null" : v.AsString(); }
};

TEST_F(CachedEdgesTest, FiltersOverOddNamesAndPaddedText) {
  TTestCachedDataSet *set = Over("select * from ITEM order by ID");
  set->Open();
  // With trimming on, 'A  ' in row 1 equals 'A'; with blanks kept it equals only 'A  '. A Null in
  // an IN list or a sum matches nothing: for the last filter row 1 gives 10 + 1 = 11 > 10, while
  // rows 2 to 4 each add a Null.
  const struct {
    const char *Filter;
    bool KeepBlanks;
    std::vector<int> Ids;
  } cases[] = {
      {"[Head Group] = 10", false, {1, 2}},
      {"[Unit Price] IS NULL or [Größe] > 5", false, {2, 3, 4}},
      {"CODE = 'A'", false, {1, 4}},
      {"CODE = 'A  '", true, {1}},
      {"CODE LIKE 'A%'", true, {1, 4}},
      {"CODE IN ('B', NULL)", false, {2}},
      {"[Head Group] + [Größe] > 10", false, {1}},
  };
  for (const auto &c : cases) {
    set->SetDisableStringTrim(c.KeepBlanks);
    set->SetFiltered(false);
    set->SetFilter(c.Filter);
    set->SetFiltered(true);
    EXPECT_EQ(Ids(*set), c.Ids) << c.Filter;
  }
  set->SetFiltered(false);
  set->SetDisableStringTrim(false);
  EXPECT_TRUE(set->Locate("CODE", Variant("A"), {}));
  EXPECT_EQ(set->FieldByName("ID")->AsInteger(), 1);
  set->SetFiltered(true);
  // A filter that does not parse throws and leaves the last valid expression in place.
  EXPECT_THROW(set->SetFilter("[Unit Price"), EDatabaseError);
  EXPECT_EQ(set->Filter(), "[Head Group] + [Größe] > 10");
}

TEST_F(CachedEdgesTest, DetailWithInsertsDeletesAndNullKeys) {
  TTestCachedDataSet *master = Over("select * from HEAD order by ID");
  TTestCachedDataSet *detail = Over("select * from ITEM order by ID");
  auto source = Make<TDataSource>();
  source->SetDataSet(master);
  // The detail links its Head Group column to the master's Group, both named without brackets.
  detail->SetIndexFieldNames("Head Group");
  detail->SetMasterFields("Group");
  detail->SetMasterSource(source.get());
  TAggregate *sum = detail->Aggregates().Add();
  sum->SetExpression("SUM([Unit Price])");
  sum->SetActive(true);
  TAggregate *count = detail->Aggregates().Add();
  count->SetExpression("COUNT(*)");
  count->SetActive(true);
  detail->SetAggregatesActive(true);
  master->Open();
  detail->Open();
  // Master ID 1 has Group 10, giving items 1 and 2; SUM skips item 2's Null price, so it is 2.5.
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1, 2}));
  EXPECT_EQ(Text(sum->Value()), "2.5");
  master->Next();
  master->Next();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{4}));
  detail->Delete();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{}));
  EXPECT_EQ(Text(count->Value()), "0");
  detail->Append();
  EXPECT_EQ(detail->FieldByName("Head Group")->AsInteger(), 30);
  detail->FieldByName("ID")->SetAsInteger(9);
  detail->FieldByName("Unit Price")->SetAsFloat(-1.25);
  detail->Post();
  detail->Append();
  detail->FieldByName("ID")->SetAsInteger(10);
  detail->Cancel();
  // Cancel drops the unposted second append, so only item 9 remains and the sum is its own price.
  EXPECT_EQ(Ids(*detail), (std::vector<int>{9}));
  EXPECT_EQ(Text(sum->Value()), "-1.25");
  master->First();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1, 2}));
  detail->Last();
  detail->Delete();
  // The delete of item 2 in group 10 and the insert of item 9 in group 30 both stay in the log
  // while the master moves away and back.
  master->Last();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{9}));
  std::string error;
  detail->OnReconcileError = [&](TCustomClientDataSet *, EReconcileError &e, TUpdateKind, TReconcileAction &) {
    error = e.Message();
  };
  // The log holds the deletes of items 4 and 2 and the insert of item 9, so four rows become
  // three.
  EXPECT_EQ(detail->ApplyUpdates(0), 0) << error;
  EXPECT_EQ(Count("select count(*) from ITEM"), 3);
  EXPECT_EQ(Count("select count(*) from ITEM where ID = 9 and \"Head Group\" = 30"), 1);
  // Cancelling after the apply does not bring item 2 back into group 10.
  detail->CancelUpdates();
  master->First();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1}));
}

}  // namespace
