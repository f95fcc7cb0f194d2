// The client data set's members as the cached data set shows them, over SQLite: commands and
// parameters through the provider, master and detail, aggregates, filters, Unicode case and
// the trimming of fixed-width strings.
#include "src/KZQDBLocal.h"

#include <gtest/gtest.h>

#include "platform/db/DataSource.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "tests/suite/CachedSqliteFixture.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::TTestCachedDataSet;
using Testing::MessageOf;

namespace {

// Auml and AumlUpper are the two case forms of one letter. Row 4 stores the upper form, so
// filters, Locate and the index below can only match it by folding case.
const std::string Auml = "\xC3\xA4", AumlUpper = "\xC3\x84";  // ä, Ä

class CachedMembersTest : public Testing::CachedSqliteTest {
 protected:
  void SetUp() override {
    Connect("members.db");
    Exec("create table ORDERS (ID integer primary key, CUSTOMER varchar(20))");
    Exec("insert into ORDERS values (1, 'Ann'), (2, 'Bob'), (3, 'Cy')");
    Exec("create table LINES (ID integer primary key, ORDER_ID integer, ITEM varchar(20), QTY integer, "
         "PRICE double precision, CODE char(6))");
    // Rows 4 and 5 hold NULLs so that aggregates and filters must skip them. The padded CODE
    // values 'A   ' and 'C  ' let the trim test see the stored blanks.
    Exec("insert into LINES values (1, 1, 'apple', 2, 1.5, 'A   '), (2, 1, 'pear', 1, 4.0, 'B'), "
         "(3, 2, 'plum', 5, 0.5, 'C  '), (4, 3, '" + AumlUpper + "BC', 1, NULL, NULL), "
         "(5, 2, NULL, NULL, 2.0, 'D')");
  }
};

TEST_F(CachedMembersTest, ExecuteAndFetchParamsFireTheirEventsInOrderWithTheOwnerData) {
  TTestCachedDataSet *set = Over("select * from ORDERS");
  std::vector<std::string> fired;
  // Each handler logs its own name with the owner data it receives, then replaces that data with
  // its name. The expected log therefore shows which event handed data to which. For example,
  // provider.BeforeGetParams receives "BeforeGetParams".
  auto record = [&](const std::string &name) {
    // The name is captured by value because the outer lambda's parameter is gone by the time the
    // event fires. fired is captured by reference so that every handler appends to the one log.
    return [&fired, name](TObject *, Variant &ownerData) {
      fired.push_back(name + ":" + VarToStr(ownerData));
      ownerData = Variant(name);
    };
  };
  set->BeforeExecute = record("BeforeExecute");
  set->AfterExecute = record("AfterExecute");
  set->Own()->BeforeExecute = record("provider.BeforeExecute");
  set->Own()->AfterExecute = record("provider.AfterExecute");
  set->BeforeGetParams = record("BeforeGetParams");
  set->AfterGetParams = record("AfterGetParams");
  set->Own()->BeforeGetParams = record("provider.BeforeGetParams");
  set->Own()->AfterGetParams = record("provider.AfterGetParams");

  set->SetCommandText("insert into ORDERS (ID, CUSTOMER) values (:ID, :CUSTOMER)");
  set->FetchParams();
  ASSERT_EQ(set->Params().Count(), 2);
  EXPECT_EQ(set->Params()[0]->Name(), "ID");
  EXPECT_EQ(set->Params()[1]->Name(), "CUSTOMER");
  set->Params().ParamByName("ID")->SetValue(Variant(7));
  set->Params().ParamByName("CUSTOMER")->SetValue(Variant("O'Neil"));
  set->Execute();
  // The doubled quote in the check shows that the parameter carried O'Neil to the table unchanged.
  EXPECT_EQ(Count("select count(*) from ORDERS where ID = 7 and CUSTOMER = 'O''Neil'"), 1);
  // Owner data passes Before, provider Before, provider After, After within one call. Each call
  // starts again with empty data, as BeforeExecute shows.
  EXPECT_EQ(fired, (std::vector<std::string>{
                       "BeforeGetParams:", "provider.BeforeGetParams:BeforeGetParams",
                       "provider.AfterGetParams:provider.BeforeGetParams",
                       "AfterGetParams:provider.AfterGetParams", "BeforeExecute:",
                       "provider.BeforeExecute:BeforeExecute", "provider.AfterExecute:provider.BeforeExecute",
                       "AfterExecute:provider.AfterExecute"}));

  // A failing statement ends the run: no After event, the server's error passes on.
  fired.clear();
  set->SetCommandText("insert into NO_SUCH_TABLE values (1)");
  // The earlier ID and CUSTOMER parameters are cleared, so the failing statement gets no
  // parameters it does not name.
  set->Params().Clear();
  EXPECT_THROW(set->Execute(), EDatabaseError);
  // Only BeforeExecute and provider.BeforeExecute fired before the error stopped the run.
  EXPECT_EQ(fired.size(), 2u);
  set->SetCommandText("");
  // The error names the provider, Provider1, not the set.
  EXPECT_EQ(MessageOf([&] { set->Execute(); }), "Provider1: No SQL statement available");
}

TEST_F(CachedMembersTest, ADetailFollowsItsMastersScrollsAndKeepsItsPendingChanges) {
  TTestCachedDataSet *master = Over("select * from ORDERS order by ID");
  TTestCachedDataSet *detail = Over("select * from LINES order by ID");
  auto source = Make<TDataSource>();
  source->SetDataSet(master);
  detail->SetIndexFieldNames("ORDER_ID");
  detail->SetPacketRecords(1);  // the range needs the rows not fetched yet
  detail->SetMasterFields("ID");
  detail->SetMasterSource(source.get());
  EXPECT_EQ(detail->MasterSource(), source.get());
  EXPECT_EQ(detail->MasterFields(), "ID");
  master->Open();
  detail->Open();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1, 2}));
  master->Next();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{3, 5}));

  // A new record takes the master's key; a change stays pending across the master's moves.
  detail->Append();
  // The appended record takes ORDER_ID 2 from the master's current ID.
  EXPECT_EQ(detail->FieldByName("ORDER_ID")->AsInteger(), 2);
  detail->FieldByName("ID")->SetAsInteger(10);
  detail->FieldByName("ITEM")->SetAsString("fig");
  detail->Post();
  detail->First();
  detail->Edit();
  detail->FieldByName("QTY")->SetAsInteger(50);
  detail->Post();
  master->Next();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{4}));
  master->First();
  EXPECT_EQ(Ids(*detail), (std::vector<int>{1, 2}));
  EXPECT_EQ(detail->ChangeCount(), 2);
  // ApplyUpdates returns the number of errors. With a limit of 0, any error would show in the
  // count.
  EXPECT_EQ(detail->ApplyUpdates(0), 0);
  EXPECT_EQ(Count("select count(*) from LINES where ID = 10 and ORDER_ID = 2"), 1);
  EXPECT_EQ(Count("select QTY from LINES where ID = 3"), 50);

  // Without an index the detail's fields of the master's names match; a closed master shows all.
  auto byName = Over("select ORDER_ID as ID, ITEM from LINES order by ITEM");
  // The alias renames ORDER_ID to ID so that the master's field name finds a field of the same
  // name in the detail.
  byName->SetMasterFields("ID");
  byName->SetMasterSource(source.get());
  byName->Open();
  // The last order is 3, whose only line is 4. The set is ordered by ITEM, which here matters only
  // for the single item.
  master->Last();
  std::vector<std::string> items;
  for (byName->First(); !byName->Eof(); byName->Next()) items.push_back(byName->FieldByName("ITEM")->AsString());
  EXPECT_EQ(items, (std::vector<std::string>{AumlUpper + "BC"}));
  master->Close();
  EXPECT_EQ(byName->RecordCount(), 6);
}

TEST_F(CachedMembersTest, AggregatesFollowTheRecordsTheSetShows) {
  TTestCachedDataSet *set = Over("select * from LINES order by ID");
  auto add = [&](const std::string &name, const std::string &expression) {
    TAggregate *a = set->Aggregates().Add();
    a->SetAggregateName(name);
    a->SetExpression(expression);
    a->SetActive(true);
    return a;
  };
  // Over the fixture rows: SUM(QTY) is 2+1+5+1 = 9, with row 5's NULL skipped. COUNT(*) is 5 but
  // Count(QTY) is 4. sum(QTY*PRICE) is 3+4+2.5 = 9.5, since rows with a NULL factor drop out, so
  // the total is 10.5. AVG(PRICE) averages only the 4 non-null prices.
  TAggregate *sum = add("sum", "SUM(QTY)");
  TAggregate *count = add("count", "COUNT(*)");
  TAggregate *countQty = add("countQty", "Count(QTY)");
  TAggregate *total = add("total", "sum(QTY * PRICE) + 1");
  TAggregate *avg = add("avg", "AVG([PRICE])");
  TAggregate *minItem = add("min", "MIN(ITEM)");
  TAggregate *maxId = add("max", "MAX(ID)");
  set->IndexDefs().Add("byOrder", "ORDER_ID;ID", {});
  // A grouping level of 1 on byOrder sums QTY per ORDER_ID, the first field of that index.
  TAggregate *perOrder = add("perOrder", "SUM(QTY)");
  perOrder->SetIndexName("byOrder");
  perOrder->SetGroupingLevel(1);

  EXPECT_TRUE(sum->Value().IsNull()) << "closed";
  set->SetAggregatesActive(true);
  set->Open();
  EXPECT_EQ(sum->Value().AsInt64(), 9);
  EXPECT_EQ(count->Value().AsInt64(), 5);
  EXPECT_EQ(countQty->Value().AsInt64(), 4);
  EXPECT_DOUBLE_EQ(total->Value().AsDouble(), 2 * 1.5 + 4.0 + 5 * 0.5 + 1);
  EXPECT_DOUBLE_EQ(avg->Value().AsDouble(), (1.5 + 4.0 + 0.5 + 2.0) / 4);
  EXPECT_EQ(minItem->Value().AsString(), "apple");
  EXPECT_EQ(maxId->Value().AsInt64(), 5);
  EXPECT_TRUE(perOrder->Value().IsNull()) << "another index is current";

  set->Last();
  set->Edit();
  set->FieldByName("QTY")->SetAsInteger(10);
  set->Post();
  EXPECT_EQ(sum->Value().AsInt64(), 19);
  set->First();
  set->Delete();
  EXPECT_EQ(sum->Value().AsInt64(), 17);
  EXPECT_EQ(count->Value().AsInt64(), 4);
  set->SetFilter("ORDER_ID = 2");
  set->SetFiltered(true);
  EXPECT_EQ(sum->Value().AsInt64(), 15);
  set->SetFiltered(false);
  // CancelUpdates drops the edit and the delete, so the sum is back to 9.
  set->CancelUpdates();
  EXPECT_EQ(sum->Value().AsInt64(), 9);

  set->SetIndexName("byOrder");
  ASSERT_TRUE(set->Locate("ID", Variant(3), {}));
  EXPECT_EQ(perOrder->Value().AsInt64(), 5);
  set->First();
  EXPECT_EQ(perOrder->Value().AsInt64(), 3);

  sum->SetActive(false);
  EXPECT_TRUE(sum->Value().IsNull());
  set->SetAggregatesActive(false);
  // Turning all aggregates off nulls every value, even those still active one by one.
  EXPECT_TRUE(count->Value().IsNull());
  set->SetAggregatesActive(true);
  TAggregate *bad = add("bad", "SUM(QTY");
  // An unbalanced expression is refused only when its value is read.
  EXPECT_THROW(bad->Value(), EDatabaseError);
  TAggregate *loose = add("loose", "SUM(QTY) + ID");
  // A field outside an aggregate cannot be combined with a summary value, so this is refused as
  // well.
  EXPECT_THROW(loose->Value(), EDatabaseError);
  set->Close();
  EXPECT_TRUE(count->Value().IsNull());
}

TEST_F(CachedMembersTest, FiltersSelectByTheirExpression) {
  TTestCachedDataSet *set = Over("select * from LINES order by ID");
  set->Open();
  struct Case {
    std::string filter;
    std::vector<int> ids;
    TFilterOptions options;
  };
  const Case cases[] = {
      {"ORDER_ID = 1", {1, 2}, {}},
      {"[ORDER_ID] <> 1", {3, 4, 5}, {}},
      {"QTY >= 2 and PRICE < 2", {1, 3}, {}},
      {"QTY > 4 or ITEM = 'pear'", {2, 3}, {}},
      {"not (ORDER_ID = 1)", {3, 4, 5}, {}},
      {"ITEM is null", {5}, {}},
      {"PRICE IS NOT NULL", {1, 2, 3, 5}, {}},
      {"ITEM like 'p%'", {2, 3}, {}},
      {"ITEM not like '_ear'", {1, 3, 4}, {}},
      {"ID in (1, 3, 9)", {1, 3}, {}},
      {"ITEM = 'p*'", {2, 3}, {}},
      {"ITEM = 'p*'", {}, {foNoPartialCompare}},
      {"ITEM = 'APPLE'", {}, {}},
      {"ITEM = 'APPLE'", {1}, {foCaseInsensitive}},
      {"ITEM = '" + Auml + "bc'", {4}, {foCaseInsensitive}},
      {"QTY * PRICE >= 3", {1, 2}, {}},
      {"QTY = 2.0", {1}, {}},
      {"CODE = 'A'", {1}, {}},
  };
  for (const Case &c : cases) {
    // The filter is switched off before options and text change, so each case is applied whole
    // rather than mixed with the previous case's settings.
    set->SetFiltered(false);
    set->SetFilterOptions(c.options);
    set->SetFilter(c.filter);
    set->SetFiltered(true);
    EXPECT_EQ(Ids(*set), c.ids) << c.filter;
  }
  // The filter follows changes of its text and options while it applies.
  set->SetFilterOptions({});
  set->SetFilter("ORDER_ID = 3");
  EXPECT_EQ(Ids(*set), (std::vector<int>{4}));

  // A text that does not read is refused and the set stays as it was.
  set->SetFiltered(false);
  // Each text fails to read in its own way: a missing operand, an open quote, an unknown field, an
  // open parenthesis, a stray token and an open bracket.
  for (const char *bad : {"ORDER_ID = ", "ITEM = 'x", "NOSUCH = 1", "(ID = 1", "ID = 1 ID", "[ID = 1"}) {
    set->SetFilter(bad);
    EXPECT_THROW(set->SetFiltered(true), EDatabaseError) << bad;
    EXPECT_FALSE(set->Filtered());
    EXPECT_EQ(set->RecordCount(), 5);
  }
  set->SetFilter("ID = 2");
  set->SetFiltered(true);
  // While the filter applies, a bad text is refused at once, and both the old text and its rows
  // stay.
  EXPECT_THROW(set->SetFilter("ID = = 2"), EDatabaseError);
  EXPECT_EQ(set->Filter(), "ID = 2");
  EXPECT_EQ(Ids(*set), (std::vector<int>{2}));
  set->Close();
  // A closed set accepts any text, and the error surfaces at Open, which leaves the set closed.
  set->SetFilter("NOSUCH = 1");
  EXPECT_THROW(set->Open(), EDatabaseError);
  EXPECT_FALSE(set->Active());
}

TEST_F(CachedMembersTest, DataValuesFoldUnicodeCase) {
  TTestCachedDataSet *set = Over("select * from LINES order by ID");
  set->Open();
  EXPECT_TRUE(set->Locate("ITEM", Variant(Auml + "bc"), {loCaseInsensitive}));
  EXPECT_EQ(set->FieldByName("ID")->AsInteger(), 4);
  set->First();
  // A partial key with folded case matches the start of row 4's text.
  EXPECT_TRUE(set->Locate("ITEM", Variant(Auml + "B"), {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(set->FieldByName("ID")->AsInteger(), 4);
  EXPECT_FALSE(set->Locate("ITEM", Variant(Auml + "bc"), {}));

  // A case-insensitive index puts "äa" between "ÄBC"'s neighbours by folded text.
  set->Append();
  set->FieldByName("ID")->SetAsInteger(6);
  set->FieldByName("ITEM")->SetAsString(Auml + "a");
  set->Post();
  set->IndexDefs().Add("byItem", "ITEM", {ixCaseInsensitive});
  set->SetIndexName("byItem");
  EXPECT_EQ(Ids(*set), (std::vector<int>{5, 1, 2, 3, 6, 4}));
}

TEST_F(CachedMembersTest, FixedWidthStringsAreTrimmedUnlessDisabled) {
  TTestCachedDataSet *set = Over("select * from LINES order by ID");
  EXPECT_FALSE(set->DisableStringTrim());
  // ObjectView is on by default for this set.
  EXPECT_TRUE(set->ObjectView());
  set->Open();
  EXPECT_EQ(set->FieldByName("CODE")->AsString(), "A");
  set->SetDisableStringTrim(true);
  // With trimming off, the field shows the three stored blanks.
  EXPECT_EQ(set->FieldByName("CODE")->AsString(), "A   ");
  set->SetDisableStringTrim(false);

  // The stored value keeps its blanks, so the record is found again when it is written.
  set->Edit();
  set->FieldByName("QTY")->SetAsInteger(3);
  set->Post();
  EXPECT_EQ(set->ApplyUpdates(0), 0);
  // The query's single value is QTY, now 3, and CODE in the table still has its blanks.
  EXPECT_EQ(Count("select QTY from LINES where ID = 1 and CODE = 'A   '"), 3);
}

}  // namespace
