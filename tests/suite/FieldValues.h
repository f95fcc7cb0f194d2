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


// Every value reads the same from the store as through its Variant: the text of dates (the
// date alone), times (the time alone) and time stamps, 64-bit integers beyond a double's
// digits, NULLs, memos and blobs, through a query and a table, a packet of one row, of ten
// and the default. A row of each kind crosses packets, so each packet's rows are checked.
TEST_P(FieldValues, EveryValueReadsTheSameFromTheStoreAsThroughItsVariant) {
  ExecSql(*FDb, "create table RV (ID integer not null primary key, DA date, TI " + GetParam().TimeType + ", TS " +
                    GetParam().TimeStampType + ", BIG bigint, F double precision, S varchar(30), M " +
                    GetParam().TextType + ", BL " + GetParam().BlobType + ")");
  struct Row {
    int Id;
    std::string Date, Time, Stamp, Big, Float, Text, Memo, Blob;
  };
  const std::vector<Row> rows = {
      {1, "2024-02-29", "13:45:07", "2024-02-29 13:45:07.123", "9007199254740993", "2.5", "a text longer than sixteen",
       "memo text", std::string("\x01\xFF" "A", 3)},
      {2, "", "", "", "", "", "", "", ""},
      {3, "1970-01-01", "00:00:00", "1999-12-31 23:59:59", "-9223372036854775807", "-0.125", "short", "",
       std::string("\0z", 2)},
      {4, "2038-01-19", "23:59:59", "2100-03-01 00:00:00.001", "4294967296", "1024.75", "", "x", "b"},
  };
  // Twelve rows: each kind three times, so packets of ten end inside the table.
  for (int copy = 0; copy < 3; ++copy)
    for (const Row &r : rows) {
      const int id = copy * 10 + r.Id;
      const auto moment = [](const std::string &text, const std::string &prefix, const std::string &suffix) {
        return text.empty() ? Variant::Null() : Variant(StrToDateTime(prefix + text + suffix));
      };
      ExecSql(*FDb, "insert into RV (ID, DA, TI, TS, BIG, F, S, M, BL) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {{Variant(id), ftInteger},
               {moment(r.Date, "", " 00:00:00"), ftDate},
               {moment(r.Time, "1899-12-30 ", ""), ftTime},
               {moment(r.Stamp, "", ""), ftDateTime},
               {r.Big.empty() ? Variant::Null() : Variant(static_cast<long long>(std::stoll(r.Big))), ftLargeint},
               {r.Float.empty() ? Variant::Null() : Variant(std::stod(r.Float)), ftFloat},
               {r.Text.empty() ? Variant::Null() : Variant(r.Text), ftString},
               {r.Id == 2 ? Variant::Null() : Variant(r.Memo), ftMemo},
               {r.Blob.empty() ? Variant::Null() : Variant(TBytes(r.Blob.begin(), r.Blob.end())), ftBlob}});
    }
  // The Variant's own text, with a date field's date and a time field's time.
  const auto variantText = [](TField *f) {
    const Variant v = f->Value();
    if (v.IsEmptyOrNull()) return std::string();
    if (v.VarType() == varBytes) {
      const TBytes b = v.AsBytes();
      return std::string(b.begin(), b.end());
    }
    const std::string text = v.AsString();
    if (f->DataType() == ftDate) return text.substr(0, text.find(' '));
    if (f->DataType() == ftTime) return text.substr(text.find(' ') + 1);
    return text;
  };
  for (const bool table : {false, true})
    for (const int packet : {1, 10, 0}) {
      SCOPED_TRACE(std::string(table ? "table" : "query") + ", packet " + std::to_string(packet));
      TComponentPtr<TKZQDBDataSet> dataSet;
      if (table) {
        auto t = NewTable("RV", false);
        t->SetIndexFieldNames("ID");
        if (packet > 0) t->SetPacketRecords(packet);
        dataSet = std::move(t);
      } else {
        auto q = NewQuery("select ID, DA, TI, TS, BIG, F, S, M, BL from RV order by ID");
        if (packet > 0) q->SetPacketRecords(packet);
        dataSet = std::move(q);
      }
      dataSet->Open();
      int seen = 0;
      for (; !dataSet->Eof(); dataSet->Next(), ++seen) {
        const int id = dataSet->FieldByName("ID")->AsInteger();
        const Row &r = rows[static_cast<size_t>(id % 10 - 1)];
        SCOPED_TRACE("ID " + std::to_string(id));
        EXPECT_EQ(dataSet->FieldByName("DA")->AsString(), r.Date);
        EXPECT_EQ(dataSet->FieldByName("TI")->AsString(), r.Time);
        EXPECT_EQ(dataSet->FieldByName("TS")->AsString(), r.Stamp);
        EXPECT_EQ(dataSet->FieldByName("BIG")->AsString(), r.Big);
        EXPECT_EQ(dataSet->FieldByName("BIG")->AsLargeInt(), r.Big.empty() ? 0 : std::stoll(r.Big));
        EXPECT_EQ(dataSet->FieldByName("F")->AsString(), r.Float);
        EXPECT_EQ(dataSet->FieldByName("S")->AsString(), r.Text);
        EXPECT_EQ(dataSet->FieldByName("M")->AsString(), r.Memo);
        EXPECT_EQ(dataSet->FieldByName("BL")->AsString(), r.Blob);
        for (TField *f : dataSet->Fields()) {
          SCOPED_TRACE(f->FieldName());
          const Variant v = f->Value();
          EXPECT_EQ(f->IsNull(), v.IsEmptyOrNull());
          EXPECT_EQ(f->AsString(), variantText(f));
          if (v.IsEmptyOrNull() || v.VarType() == varBytes || v.VarType() == varString) continue;
          if (f->DataType() == ftDate || f->DataType() == ftTime || f->DataType() == ftDateTime)
            EXPECT_EQ(f->AsDateTime().Value(), v.AsDateTime().Value());
          if (v.VarType() == varInteger || v.VarType() == varInt64 || v.VarType() == varDouble) {
            EXPECT_EQ(f->AsFloat(), v.AsDouble());
            if (v.VarType() != varDouble) {
              EXPECT_EQ(f->AsLargeInt(), v.AsInt64());
            }
          }
        }
      }
      EXPECT_EQ(seen, 12);
    }
}

}  // namespace
}  // namespace Plexaro::Testing
