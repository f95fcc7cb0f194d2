// Filters and aggregates of a client data set with the inputs a ported program brings along:
// odd field names, Nulls, quotes, Unicode case, and texts that are malformed or very long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/db/DataSource.h"
#include "platform/dbclient/ClientDataSet.h"

namespace Plexaro {
namespace {

// Seven rows cover a quote in a name, Nulls in Order, Größe and ACTIVE, German and Turkish case
// pairs, LIKE wildcards inside a stored name, and row 7, whose name is Null. Every expected ID
// list in this file is read against these rows.
struct People {
  TComponentPtr<TClientDataSet> Cds = Make<TClientDataSet>();
  People() {
    Cds->FieldDefs().Add("ID", ftInteger);
    Cds->FieldDefs().Add("Full Name", ftString, 30);
    Cds->FieldDefs().Add("Order", ftInteger);
    // The non-ASCII name is also used without brackets in filters and aggregates, so it must
    // resolve as a plain identifier.
    Cds->FieldDefs().Add("Größe", ftFloat);
    Cds->FieldDefs().Add("ACTIVE", ftBoolean);
    Cds->CreateDataSet();
    struct Row {
      int Id;
      const char *Name;
      // These are Variant rather than int, double or bool so that a row can hold Variant::Null().
      Variant Order, Size, Active;
    };
    const Row rows[] = {
        {1, "O'Brien", 10, 1.5, true},
        {2, "Ärger", Variant::Null(), Variant::Null(), false},
        {3, "ärmel", 30, 2.5, Variant::Null()},
        {4, "Straße", 40, -1.0, true},
        {5, "İstanbul", Variant::Null(), 0.0, false},
        {6, "100% sure_", 60, Variant::Null(), true},
        {7, nullptr, 70, 3.0, true},
    };
    for (const Row &r : rows) {
      Cds->Append();
      Cds->FieldByName("ID")->SetAsInteger(r.Id);
      // A null pointer skips the setter, so row 7's Full Name stays Null; the IS NULL, <> and LIKE
      // '%%' cases count on that.
      if (r.Name) Cds->FieldByName("Full Name")->SetAsString(r.Name);
      Cds->FieldByName("Order")->SetValue(r.Order);
      Cds->FieldByName("Größe")->SetValue(r.Size);
      Cds->FieldByName("ACTIVE")->SetValue(r.Active);
      Cds->Post();
    }
    // Merging makes these seven rows the base state: CancelUpdates in the aggregate test returns
    // to them, which gives the expected 210.
    Cds->MergeChangeLog();
  }
  // The filter is switched off before the options and text change and on again after, so each call
  // starts from a fresh filter. The IDs come back in view order. A bad filter's EDatabaseError
  // propagates to the caller from the switch-on or from the walk.
  std::vector<int> Ids(const std::string &filter, TFilterOptions options = {}) {
    Cds->SetFiltered(false);
    Cds->SetFilterOptions(options);
    Cds->SetFilter(filter);
    Cds->SetFiltered(true);
    std::vector<int> ids;
    for (Cds->First(); !Cds->Eof(); Cds->Next()) ids.push_back(Cds->FieldByName("ID")->AsInteger());
    return ids;
  }
};

TEST(ExpressionEdgesTest, FiltersOverOddNamesNullsQuotesAndCase) {
  People p;
  // Case-insensitive compares fold fully: 'STRASSE' matches Straße and 'ä*' also takes Ärger.
  // 'istanbul' does not match İstanbul, whose lower form is i plus a combining dot, which
  // 'i̇stanbul' spells out.
  const TFilterOptions ci{foCaseInsensitive};
  // With partial compare off, the trailing '*' is no wildcard, so 'ä*' matches no name.
  const TFilterOptions np{foNoPartialCompare};
  // Nulls follow three-valued logic. IN (10, NULL, 30) picks only 1 and 3. NOT ([Order] IN (10,
  // NULL)) is empty: for Order 30 the list gives unknown, not false, and row 1 gives NOT true. <>
  // and NOT IN never pass a Null Order (rows 2 and 5), and <> 'x*' leaves out row 7's Null name.
  const struct {
    const char *Filter;
    TFilterOptions Options;
    // In LIKE, a backslash is no escape, so '100\% sure_' finds nothing, and '%%' acts as a single
    // '%'. ID * 2 - 1 = [Order] / 10 + 0 holds only for row 1 (1 = 10 / 10). ID / 0 yields no row
    // and no error.
    std::vector<int> Ids;
  } cases[] = {
      {"[Full Name] = 'O''Brien'", {}, {1}},
      {"[Order] > 35", {}, {4, 6, 7}},
      {"[Order] IS NULL", {}, {2, 5}},
      {"[Order] IN (10, NULL, 30)", {}, {1, 3}},
      {"NOT ([Order] IN (10, NULL))", {}, {}},
      {"[Order] NOT IN (10, 30)", {}, {4, 6, 7}},
      {"[Order] <> 10", {}, {3, 4, 6, 7}},
      {"Größe < 0", {}, {4}},
      {"[Größe] >= 0 and ((([Order] > 20)) or ID = 1)", {}, {1, 3, 7}},
      {"[Full Name] LIKE '100\\% sure_'", {}, {}},
      {"[Full Name] LIKE '100% sure_'", {}, {6}},
      {"[Full Name] LIKE '_rger'", {}, {2}},
      {"[Full Name] LIKE '%r%'", {}, {1, 2, 3, 4, 6}},
      {"[Full Name] = 'Ä*'", {}, {2}},
      {"[Full Name] = 'ä*'", ci, {2, 3}},
      {"[Full Name] = 'ä*'", np, {}},
      {"[Full Name] = 'STRASSE'", ci, {4}},
      {"[Full Name] = 'istanbul'", ci, {}},
      {"[Full Name] LIKE 'i̇stanbul'", ci, {5}},
      {"[Full Name] <> 'x*'", {}, {1, 2, 3, 4, 5, 6}},
      {"ACTIVE", {}, {1, 4, 6, 7}},
      {"NOT ACTIVE", {}, {2, 5}},
      {"ACTIVE = FALSE or [Full Name] IS NULL", {}, {2, 5, 7}},
      {"ID * 2 - 1 = [Order] / 10 + 0", {}, {1}},
      {"ID / 0 = 1", {}, {}},
      {"[Order] <= 30", {}, {1, 3}},
      {"ID <= 1 or [Order] >= 70", {}, {1, 7}},
      {"[Full Name] <= 'O''Brien'", {}, {1, 6}},
      {"[Full Name] LIKE 'Str%%'", {}, {4}},
      {"[Full Name] LIKE 'O''Brien%%'", {}, {1}},
      {"[Full Name] LIKE '%%'", {}, {1, 2, 3, 4, 5, 6}},
      {"[Full Name] LIKE '%r%%'", {}, {1, 2, 3, 4, 6}},
  };
  // The filter text is streamed into each failure so a mismatch names its case.
  for (const auto &c : cases) EXPECT_EQ(p.Ids(c.Filter, c.Options), c.Ids) << c.Filter;
}

// Syntax errors and filters whose result is not Boolean ("ID", "5", "ID + 1", "'text'", "ID = 1 OR
// 5") must all raise EDatabaseError with a non-empty message. A bare Boolean field such as ACTIVE
// is accepted.
TEST(ExpressionEdgesTest, MalformedOrNonBooleanFiltersRaiseAClearError) {
  People p;
  const char *bad[] = {
      "ID =",          "ID = 'x",      "[Full Name = 'x'", "ID = 1)", "(ID = 1",
      "ID == 1",   "ID = 1 AND",    "NOPE = 1",     "ID IN ()",         "ID IN (1,", "ID IS 1",
      "ID LIKE",   "1.2.3 = ID",    "ID = 1 ; DROP", "SUM(ID) > 1",     "ID",       "5",
      "[Full Name]", "ID + 1",      "'text'",       "ID = 1 OR 5",
  };
  for (const char *text : bad) {
    bool raised = false;
    try {
      // The error may come from switching the filter on or from walking the records; both happen
      // inside the try.
      std::vector<int> ids = p.Ids(text);
      ADD_FAILURE() << "'" << text << "' showed " << ids.size() << " rows";
    } catch (const EDatabaseError &e) {
      raised = true;
      EXPECT_NE(std::string(e.Message()), "") << text;
    }
    (void)raised;
  }
}

// An aggregate belongs to Aggregates; in a filter it is refused by name, while a field that
// happens to be called like one still filters.
TEST(ExpressionEdgesTest, AggregatesInAFilterAreRefusedByName) {
  People p;
  // The aggregate appears lowercased, after an OR, and parenthesised with a space before its
  // argument list. Each must still be refused with the named message.
  for (const char *text : {"SUM([Order]) > 1", "count(*) = 7", "ID = 1 or MAX(ID) > 2", "(AVG (ID)) > 1"}) {
    try {
      p.Ids(text);
      ADD_FAILURE() << text << " was taken";
    } catch (const EDatabaseError &e) {
      EXPECT_NE(std::string(e.Message()).find("aggregates are not allowed in a filter"), std::string::npos)
          << text << ": " << e.Message();
    }
  }
  // The fields here are named SUM and COUNT. Without a parenthesis after them, the names resolve
  // to fields.
  auto cds = Make<TClientDataSet>();
  cds->FieldDefs().Add("SUM", ftInteger);
  cds->FieldDefs().Add("COUNT", ftInteger);
  cds->CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    cds->Append();
    cds->FieldByName("SUM")->SetAsInteger(i);
    cds->FieldByName("COUNT")->SetAsInteger(10 * i);
    cds->Post();
  }
  // SUM holds 1..3 and COUNT holds 10, 20, 30. SUM > 1 keeps rows 2 and 3, and [COUNT] < 30 then
  // leaves only row 2.
  cds->SetFilter("SUM > 1 and [COUNT] < 30");
  cds->SetFiltered(true);
  EXPECT_EQ(cds->RecordCount(), 1);
}

TEST(ExpressionEdgesTest, VeryLongFiltersReadOrRaiseWithoutCrashing) {
  People p;
  std::string ors = "ID = 0";
  // Every third term is ID = 4 and the rest are ID = 100, which no row has, so only record 4
  // passes.
  for (int i = 0; i < 50000; ++i) ors += " OR ID = " + std::to_string(i % 3 == 0 ? 4 : 100);
  EXPECT_EQ(p.Ids(ors), std::vector<int>({4}));
  std::string ands = "ID > 0";
  // The 50,000 repeats of ID < 3 narrow ID > 0 to records 1 and 2.
  for (int i = 0; i < 50000; ++i) ands += " AND ID < 3";
  EXPECT_EQ(p.Ids(ands), std::vector<int>({1, 2}));
  // Nesting 200,000 deep must end in EDatabaseError rather than a crash; the same holds for the
  // long sum, the run of unary minus and the run of NOT below.
  const std::string deep = std::string(200000, '(') + "ID = 1" + std::string(200000, ')');
  EXPECT_THROW(p.Ids(deep), EDatabaseError);
  std::string sum = "ID";
  for (int i = 0; i < 200000; ++i) sum += " + 0";
  EXPECT_THROW(p.Ids(sum + " = 1"), EDatabaseError);
  EXPECT_THROW(p.Ids(std::string(200000, '-') + "ID = 1"), EDatabaseError);
  std::string nots;
  for (int i = 0; i < 200000; ++i) nots += "NOT ";
  EXPECT_THROW(p.Ids(nots + "ID = 1"), EDatabaseError);
}

TEST(ExpressionEdgesTest, AggregatesOverNullsEmptySetsAndChanges) {
  People p;
  auto &aggs = p.Cds->Aggregates();
  // Orders 10, 30, 40, 60 and 70 give SUM 210, AVG 42, MIN 10, MAX 70 and COUNT 5, while COUNT(*)
  // is 7. The Größe values sum to 1.5 + 2.5 - 1 + 0 + 3 = 6, doubled to 12. The least name, "100%
  // sure_", sorts first.
  const char *texts[] = {"SUM([Order])", "AVG([Order])", "MIN([Order])", "MAX([Order])", "COUNT([Order])",
                         "COUNT(*)", "SUM(Größe) * 2", "MIN([Full Name])"};
  for (const char *t : texts) {
    TAggregate *a = aggs.Add();
    a->SetExpression(t);
    a->SetActive(true);
  }
  p.Cds->SetAggregatesActive(true);
  auto values = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < aggs.Count(); ++i) {
      const Variant v = aggs.Items(i)->Value();
      // Null and empty results both print as "Null", so the expected lists need not tell them
      // apart.
      out.push_back(v.IsEmptyOrNull() ? "Null" : v.AsString());
    }
    return out;
  };
  using S = std::vector<std::string>;
  EXPECT_EQ(values(), S({"210", "42", "10", "70", "5", "7", "12", "100% sure_"}));
  // Only rows 2 and 5 remain, so the Order aggregates are Null, COUNT is 0 and COUNT(*) is 2.
  // Größe is Null and 0.0, giving 0. MIN of the names is Ärger, not İstanbul.
  p.Ids("[Order] IS NULL");
  EXPECT_EQ(values(), S({"Null", "Null", "Null", "Null", "0", "2", "0", "Ärger"}));
  // In an empty view COUNT and COUNT(*) are 0 and every other aggregate is Null.
  p.Ids("ID > 100");
  EXPECT_EQ(values(), S({"Null", "Null", "Null", "Null", "0", "0", "Null", "Null"}));
  // The view is unfiltered again, and First stands on ID 1 with Order 10.
  p.Cds->SetFiltered(false);
  p.Cds->First();
  p.Cds->Edit();
  // An edit that is not yet posted, and one cancelled, leave the sum at 210.
  p.Cds->FieldByName("Order")->SetAsInteger(1000);
  EXPECT_EQ(values()[0], "210");
  p.Cds->Cancel();
  EXPECT_EQ(values()[0], "210");
  p.Cds->Edit();
  p.Cds->FieldByName("Order")->SetAsInteger(1000);
  // After the post the sum is 210 - 10 + 1000 = 1200. Deleting the record below brings it to 200,
  // and appending Order -5 to 195, with COUNT(*) back at 7.
  p.Cds->Post();
  EXPECT_EQ(values()[0], "1200");
  p.Cds->Delete();
  EXPECT_EQ(values()[0], "200");
  p.Cds->Append();
  p.Cds->FieldByName("ID")->SetAsInteger(8);
  p.Cds->FieldByName("Order")->SetAsInteger(-5);
  p.Cds->Post();
  EXPECT_EQ(values()[0], "195");
  EXPECT_EQ(values()[5], "7");
  // CancelUpdates drops every change since MergeChangeLog, so the sum returns to 210.
  p.Cds->CancelUpdates();
  EXPECT_EQ(values()[0], "210");
  // On a closed data set the aggregate reads as Null.
  p.Cds->Close();
  EXPECT_EQ(values()[0], "Null");
}

// The filter is asked again for each record the data set itself posts: one that no longer
// passes leaves the view, with or without an index, by expression and by OnFilterRecord, and
// the aggregates count only what the view shows.
TEST(ExpressionEdgesTest, PostedRecordsThatNoLongerPassLeaveTheView) {
  enum class By { Expression, Event };
  // Each combination of filter kind (expression or OnFilterRecord) and index builds its own data
  // set, so no state carries between rounds.
  for (const By by : {By::Expression, By::Event}) {
    for (const bool indexed : {false, true}) {
      SCOPED_TRACE(std::string(by == By::Expression ? "expression" : "OnFilterRecord") + (indexed ? ", indexed" : ""));
      auto cds = Make<TClientDataSet>();
      cds->FieldDefs().Add("ID", ftInteger);
      cds->FieldDefs().Add("CITY", ftString, 20);
      cds->FieldDefs().Add("QTY", ftInteger);
      cds->CreateDataSet();
      const struct {
        int Id;
        const char *City;
        int Qty;
      } rows[] = {{1, "Oslo", 1}, {2, "Rome", 2}, {3, "Oslo", 3}, {4, "Oslo", 4}, {5, "Bergen", 5}};
      for (const auto &r : rows) {
        cds->Append();
        cds->FieldByName("ID")->SetAsInteger(r.Id);
        cds->FieldByName("CITY")->SetAsString(r.City);
        cds->FieldByName("QTY")->SetAsInteger(r.Qty);
        cds->Post();
      }
      // QTY equals ID in every row, so the indexed order matches the unindexed one and the
      // expected ID lists hold for both.
      if (indexed) cds->SetIndexFieldNames("QTY");
      TAggregate *count = cds->Aggregates().Add();
      count->SetExpression("COUNT(*)");
      count->SetActive(true);
      TAggregate *sum = cds->Aggregates().Add();
      sum->SetExpression("SUM(QTY)");
      sum->SetActive(true);
      cds->SetAggregatesActive(true);
      if (by == By::Expression) {
        cds->SetFilter("CITY = 'Oslo'");
      } else {
        // The handler applies the same test as the expression, so both rounds expect the same
        // views.
        cds->OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName("CITY")->AsString() == "Oslo"; };
      }
      cds->SetFiltered(true);
      auto ids = [&] {
        std::vector<int> v;
        for (cds->First(); !cds->Eof(); cds->Next()) v.push_back(cds->FieldByName("ID")->AsInteger());
        return v;
      };
      // Only the Oslo rows 1, 3 and 4 pass; ASSERT stops the round if the view is already wrong.
      ASSERT_EQ(ids(), (std::vector<int>{1, 3, 4}));
      EXPECT_EQ(count->Value().AsInteger(), 3);
      // Edited away: the record goes, the cursor stands on the one after it.
      ASSERT_TRUE(cds->Locate("ID", Variant(3), {}));
      cds->Edit();
      cds->FieldByName("CITY")->SetAsString("Rome");
      // Once record 3 is posted as Rome it fails the filter. The cursor moves to 4, COUNT drops to
      // 2 and SUM becomes 1 + 4 = 5.
      cds->Post();
      EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 4);
      EXPECT_EQ(count->Value().AsInteger(), 2);
      EXPECT_EQ(sum->Value().AsInteger(), 5);
      EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
      // Appended outside the filter: not shown, not counted; inside it: shown.
      cds->Append();
      cds->FieldByName("ID")->SetAsInteger(6);
      cds->FieldByName("CITY")->SetAsString("Rome");
      cds->FieldByName("QTY")->SetAsInteger(6);
      // This Rome record is stored but neither shown nor counted. The Oslo record appended next is
      // shown, and the cursor stays on it: COUNT 3, SUM 1 + 4 + 7 = 12.
      cds->Post();
      EXPECT_EQ(count->Value().AsInteger(), 2);
      cds->Append();
      cds->FieldByName("ID")->SetAsInteger(7);
      cds->FieldByName("CITY")->SetAsString("Oslo");
      cds->FieldByName("QTY")->SetAsInteger(7);
      cds->Post();
      EXPECT_EQ(cds->FieldByName("ID")->AsInteger(), 7);
      EXPECT_EQ(count->Value().AsInteger(), 3);
      EXPECT_EQ(sum->Value().AsInteger(), 12);
      EXPECT_EQ(ids(), (std::vector<int>{1, 4, 7}));
      // The last record edited away leaves the cursor at the end of the view.
      ASSERT_TRUE(cds->Locate("ID", Variant(7), {}));
      cds->Edit();
      cds->FieldByName("CITY")->SetAsString("Rome");
      // Record 7 was the last of the view. After it fails the filter, two Oslo records remain.
      cds->Post();
      EXPECT_EQ(count->Value().AsInteger(), 2);
      EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
      // Nothing is lost: without the filter every record is there, with its change.
      cds->SetFiltered(false);
      // Unfiltered, all seven records show, edited ones included, and COUNT(*) counts the whole
      // view.
      EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
      EXPECT_EQ(count->Value().AsInteger(), 7);
    }
  }
}

// One aggregate is reused for every text. SetExpression is outside EXPECT_THROW, so the error is
// expected when Value is read. The texts include a plain field, a nested aggregate, an unknown
// field, an unknown function and empty text.
TEST(ExpressionEdgesTest, MalformedAggregatesRaise) {
  People p;
  p.Cds->SetAggregatesActive(true);
  TAggregate *a = p.Cds->Aggregates().Add();
  a->SetActive(true);
  for (const char *text : {"SUM(", "SUM(ID", "ID", "SUM(SUM(ID))", "SUM(NOPE)", "SUM(ID) +", "FOO(ID)", ""}) {
    a->SetExpression(text);
    EXPECT_THROW(a->Value(), EDatabaseError) << text;
  }
}

}  // namespace
}  // namespace Plexaro

namespace Plexaro {
namespace {

TEST(ExpressionEdgesTest, DetailWithUnknownOrSurplusMasterFieldsRaises) {
  People master;
  People detail;
  auto source = Make<TDataSource>();
  source->SetDataSet(master.Cds.get());
  // One master field name is unknown. The other list gives six fields, ID among them twice,
  // against a detail index of one field.
  for (const char *fields : {"NOPE", "ID;Order;ACTIVE;Größe;Full Name;ID"}) {
    SCOPED_TRACE(fields);
    // The master link is cleared before the index and master fields change, so each round starts
    // unlinked.
    detail.Cds->SetMasterSource(nullptr);
    detail.Cds->SetIndexFieldNames("ID");
    // The error may surface at any step, from setting the master fields through Append; reaching
    // ADD_FAILURE means none raised.
    try {
      detail.Cds->SetMasterFields(fields);
      detail.Cds->SetMasterSource(source.get());
      master.Cds->First();
      master.Cds->Next();
      std::vector<int> ids;
      for (detail.Cds->First(); !detail.Cds->Eof(); detail.Cds->Next()) ids.push_back(detail.Cds->FieldByName("ID")->AsInteger());
      detail.Cds->Append();
      detail.Cds->Cancel();
      ADD_FAILURE() << "no error, detail shows " << ids.size();
    } catch (const EDatabaseError &e) {
      EXPECT_NE(std::string(e.Message()), "");
    }
  }
}

}  // namespace
}  // namespace Plexaro

namespace Plexaro {
namespace {

TEST(ExpressionEdgesTest, TextsThatAreNoValueOfTheirFieldsKindRaise) {
  auto cds = Make<TClientDataSet>();
  cds->FieldDefs().Add("ID", ftInteger);
  cds->FieldDefs().Add("DAY", ftDate);
  // An FMTBcd field of size 2 and precision 10 holds the value 2.50.
  cds->FieldDefs().Add("AMOUNT", ftFMTBcd, 2)->SetPrecision(10);
  cds->CreateDataSet();
  cds->Append();
  cds->FieldByName("ID")->SetAsInteger(1);
  cds->FieldByName("DAY")->SetAsDateTime(EncodeDate(2024, 3, 1));
  cds->FieldByName("AMOUNT")->SetAsBCD(TBcd::FromString("2.50"));
  cds->Post();
  // A text that cannot convert to its field's kind must raise, even when it stands on the left or
  // is one bad item of an IN list. ' 1 ' with spaces passes as an integer, '2.5' equals 2.50, and
  // a date text with a trailing '*' is taken as a partial compare.
  const struct {
    const char *Filter;
    bool Good;
  } cases[] = {
      {"DAY > 'abc'", false},        {"'yesterday' = DAY", false}, {"DAY IN ('2024-03-01', 'x')", false},
      {"ID = 'one'", false},         {"AMOUNT < '1,5x'", false},   {"DAY = '2024-03-01'", true},
      {"ID = ' 1 '", true},          {"AMOUNT = '2.5'", true},     {"DAY = '2024*'", true},
  };
  for (const auto &c : cases) {
    // The filter is switched off before the text changes, so the EXPECT_THROW below covers only
    // SetFiltered(true).
    cds->SetFiltered(false);
    cds->SetFilter(c.Filter);
    if (c.Good) {
      cds->SetFiltered(true);
      EXPECT_EQ(cds->RecordCount(), 1) << c.Filter;
    } else {
      EXPECT_THROW(cds->SetFiltered(true), EDatabaseError) << c.Filter;
    }
  }
}

// False orders before True wherever values are compared: the filter's comparisons, a local index,
// Locate under an index, and MIN and MAX.
TEST(ExpressionEdgesTest, BooleansOrderFalseBeforeTrue) {
  // Row 3's Null ACTIVE passes none of these comparisons. The texts 'False', 'TRUE' and 'True' and
  // the numbers 0 and 1 compare as False and True.
  People p;
  const struct {
    const char *Filter;
    std::vector<int> Ids;
  } cases[] = {
      {"ACTIVE > FALSE", {1, 4, 6, 7}},
      {"ACTIVE < TRUE", {2, 5}},
      {"ACTIVE >= FALSE", {1, 2, 4, 5, 6, 7}},
      {"ACTIVE <= FALSE", {2, 5}},
      {"ACTIVE >= TRUE", {1, 4, 6, 7}},
      {"ACTIVE <> TRUE", {2, 5}},
      {"ACTIVE > 'False'", {1, 4, 6, 7}},
      {"ACTIVE < 'TRUE'", {2, 5}},
      {"ACTIVE = 'True'", {1, 4, 6, 7}},
      {"ACTIVE = 0", {2, 5}},
      {"ACTIVE < 1", {2, 5}},
  };
  for (const auto &c : cases) EXPECT_EQ(p.Ids(c.Filter), c.Ids) << c.Filter;

  p.Cds->SetFiltered(false);
  // The index orders row 3's Null first, then False (2, 5), then True (1, 4, 6, 7), with ties kept
  // in record order.
  p.Cds->SetIndexFieldNames("ACTIVE");
  std::vector<int> order;
  for (p.Cds->First(); !p.Cds->Eof(); p.Cds->Next()) order.push_back(p.Cds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(order, std::vector<int>({3, 2, 5, 1, 4, 6, 7}));
  for (const bool key : {false, true}) {
    p.Cds->Last();
    // Each search starts from Last, yet Locate finds the first match in index order: 2 for False
    // and 1 for True.
    ASSERT_TRUE(p.Cds->Locate("ACTIVE", Variant(key), {}));
    EXPECT_EQ(p.Cds->FieldByName("ID")->AsInteger(), key ? 1 : 2);
  }

  auto &aggs = p.Cds->Aggregates();
  for (const char *t : {"MIN(ACTIVE)", "MAX(ACTIVE)"}) {
    TAggregate *a = aggs.Add();
    a->SetExpression(t);
    a->SetActive(true);
  }
  p.Cds->SetAggregatesActive(true);
  // MIN gives False and MAX gives True, the same order the filter and the index use.
  EXPECT_EQ(aggs.Items(0)->Value(), Variant(false));
  EXPECT_EQ(aggs.Items(1)->Value(), Variant(true));
}

}  // namespace
}  // namespace Plexaro
