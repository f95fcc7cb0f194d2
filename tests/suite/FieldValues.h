// Date, time, Boolean and number columns of a server table as a program meets them through a
// query, written once and run per driver: each driver's program includes this file once and
// instantiates the cases with its context (FieldValues_test.cpp for Sqlite, tests/server for
// the servers). The text a date or time field shows and takes, the order and filters of
// Booleans, and the alignment the fields start with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

class FieldValues : public DriverSuiteTest {
 protected:
  void SetUp() override {
    DriverSuiteTest::SetUp();
    if (IsSkipped()) return;
    ExecSql(*FDb, "create table FV (ID integer not null primary key, DA date, TI " + GetParam().TimeType +
                      ", B boolean, N integer)");
    ExecSql(*FDb, "insert into FV (ID, DA, TI, B, N) values (1, '2021-12-31', '08:15:30', true, 10)");
    ExecSql(*FDb, "insert into FV (ID, DA, TI, B, N) values (2, '2020-02-29', '23:59:59', false, 20)");
    ExecSql(*FDb, "insert into FV (ID, DA, TI, B, N) values (3, null, null, null, null)");
    ExecSql(*FDb, "insert into FV (ID, DA, TI, B, N) values (4, '1999-01-01', '00:00:00', true, 40)");
    ExecSql(*FDb, "insert into FV (ID, DA, TI, B, N) values (5, '2000-06-15', '12:00:00', false, 50)");
  }
  static TComponentPtr<TKZQQuery> NewQuery(const std::string &sql, bool live = false) {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText(sql);
    query->SetRequestLive(live);
    return query;
  }
  // One column's text for every record, in the data set's order.
  static std::vector<std::string> Column(TDataSet &dataSet, const std::string &field) {
    std::vector<std::string> texts;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) texts.push_back(dataSet.FieldByName(field)->AsString());
    return texts;
  }
};

using Texts = std::vector<std::string>;

TEST_P(FieldValues, DateAndTimeColumnsShowAndTakeTheirOwnPart) {
  auto q = NewQuery("select ID, DA, TI from FV order by ID", true);
  q->Open();
  EXPECT_EQ(q->FieldByName("DA")->DataType(), ftDate);
  EXPECT_EQ(q->FieldByName("TI")->DataType(), ftTime);
  EXPECT_EQ(Column(*q, "DA"), (Texts{"2021-12-31", "2020-02-29", "", "1999-01-01", "2000-06-15"}));
  EXPECT_EQ(Column(*q, "TI"), (Texts{"08:15:30", "23:59:59", "", "00:00:00", "12:00:00"}));

  // Editing takes the same text back; the server holds the date and the time written.
  ASSERT_TRUE(q->Locate("ID", 3, {}));
  q->Edit();
  q->FieldByName("DA")->SetAsString("2022-01-15");
  q->FieldByName("TI")->SetAsString("09:05:00");
  q->Post();
  ASSERT_TRUE(q->Locate("ID", 1, {}));
  q->Edit();
  q->FieldByName("DA")->SetAsString(q->FieldByName("DA")->AsString());
  q->FieldByName("TI")->SetAsString(q->FieldByName("TI")->AsString());
  q->Post();
  auto again = NewQuery("select ID, DA, TI from FV where ID in (1, 3) order by ID");
  again->Open();
  EXPECT_EQ(Column(*again, "DA"), (Texts{"2021-12-31", "2022-01-15"}));
  EXPECT_EQ(Column(*again, "TI"), (Texts{"08:15:30", "09:05:00"}));
}

TEST_P(FieldValues, BooleansOrderFalseBeforeTrue) {
  auto q = NewQuery("select ID, B from FV order by ID");
  q->Open();
  q->SetIndexFieldNames("B;ID");
  EXPECT_EQ(Column(*q, "ID"), (Texts{"3", "2", "5", "1", "4"}));
  ASSERT_TRUE(q->Locate("B", true, {}));
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
  q->SetIndexFieldNames("");
  for (const auto &[filter, ids] : {std::pair<const char *, Texts>{"B > False", {"1", "4"}},
                                    {"B < True", {"2", "5"}},
                                    {"B >= False", {"1", "2", "4", "5"}}}) {
    q->SetFilter(filter);
    q->SetFiltered(true);
    EXPECT_EQ(Column(*q, "ID"), ids) << filter;
    q->SetFiltered(false);
  }
}

TEST_P(FieldValues, NumbersStartRightAlignedAndTheRestLeft) {
  auto q = NewQuery("select ID, DA, TI, B, N from FV");
  q->Open();
  for (const char *name : {"ID", "N"}) EXPECT_EQ(q->FieldByName(name)->Alignment(), taRightJustify) << name;
  for (const char *name : {"DA", "TI"}) EXPECT_EQ(q->FieldByName(name)->Alignment(), taLeftJustify) << name;
  // MariaDB's BOOLEAN is a small integer, which is a number there.
  TField *b = q->FieldByName("B");
  EXPECT_EQ(b->Alignment(), b->DataType() == ftBoolean ? taLeftJustify : taRightJustify) << FieldTypeName(b->DataType());
}

}  // namespace
}  // namespace Plexaro::Testing
