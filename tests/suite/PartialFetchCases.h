// The suite's data sets over a result they have read only partly, written once and run per
// driver (PartialFetch_test.cpp for Sqlite, tests/server for the servers): filters whose first
// match lies packets ahead, filter handlers that read fields, record numbers past the rows
// read and the edits that follow them, and a key changed while the rest of the table is still
// unread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

constexpr int PartialRows = 350;

class PartialFetch : public DriverSuiteTest {
 protected:
  void SetUp() override {
    DriverSuiteTest::SetUp();
    if (IsSkipped()) return;
    ExecSql(*FDb, "create table S (ID int not null primary key, NAME varchar(20))");
    std::vector<std::vector<Variant>> rows;
    for (int id = 1; id <= PartialRows; ++id) rows.push_back({Variant(id), Variant("n" + IntToStr(id))});
    auto insert = FDb->Prepare("insert into S (ID, NAME) values (?, ?)");
    FDb->BeginTransaction(xilREADCOMMITTED);
    ASSERT_EQ(insert->ExecuteBulk(rows, {ftInteger, ftString}).Written, static_cast<size_t>(PartialRows));
    FDb->Commit();
  }
  static TComponentPtr<TKZQQuery> NewQuery(int packet) {
    auto query = Make<TKZQQuery>();
    query->SetDatabaseName("Main");
    query->SQL()->SetText("select ID, NAME from S order by ID");
    if (packet > 0) query->SetPacketRecords(packet);
    return query;
  }
  static TComponentPtr<TKZQTable> NewTable(int packet) {
    auto table = Make<TKZQTable>();
    table->SetDatabaseName("Main");
    table->SetTableName("S");
    if (packet > 0) table->SetPacketRecords(packet);
    return table;
  }
  static std::vector<int> Walk(TDataSet &ds) {
    std::vector<int> ids;
    for (; !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID")->AsInteger());
    return ids;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> ids;
    for (int i = from; i <= to; ++i) ids.push_back(i);
    return ids;
  }
  std::string NameOf(int id) {
    const auto rows = Query(*FDb, "select NAME from S where ID = " + IntToStr(id));
    return rows.empty() ? "<none>" : rows.at(0).at(0).AsString();
  }
};

// 0: the data set's default packet (100 rows).
constexpr int PartialPackets[] = {1, 10, 0};

TEST_P(PartialFetch, AFilterWhoseFirstMatchLiesPacketsAheadShowsItsRecords) {
  for (const int packet : PartialPackets) {
    for (const bool handler : {false, true}) {
      for (const bool beforeOpen : {true, false}) {
        SCOPED_TRACE("PacketRecords " + IntToStr(packet) + (handler ? ", handler" : ", text") +
                     (beforeOpen ? ", before open" : ", after open"));
        auto query = NewQuery(packet);
        auto filter = [&] {
          if (handler)
            query->OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName("ID")->AsInteger() > 300; };
          else
            query->SetFilter("ID > 300");
          query->SetFiltered(true);
        };
        if (beforeOpen) filter();
        query->Open();
        if (!beforeOpen) filter();
        EXPECT_EQ(Walk(*query), Range(301, PartialRows));
        if (handler) {
          query->Refresh();
          query->First();
          EXPECT_EQ(Walk(*query), Range(301, PartialRows));
        }
      }
    }
  }
}

// A record number past the rows read moves there; the edit that follows changes that row and
// no other.
TEST_P(PartialFetch, ARecordNumberPastTheRowsReadMovesThereAndTheEditLandsOnIt) {
  for (const int packet : PartialPackets) {
    SCOPED_TRACE("PacketRecords " + IntToStr(packet));
    auto table = NewTable(packet);
    table->Open();
    const int target = packet == 0 ? 150 : 25 + packet;
    table->SetRecNo(target);
    EXPECT_EQ(table->RecNo(), target);
    ASSERT_EQ(table->FieldByName("ID")->AsInteger(), target);
    table->Edit();
    table->FieldByName("NAME")->SetAsString("edited");
    table->Post();
    EXPECT_EQ(NameOf(target), "edited");
    EXPECT_EQ(Query(*FDb, "select count(*) from S where NAME = 'edited'").at(0).at(0).AsInt64(), 1);
    ExecSql(*FDb, "update S set NAME = 'n" + IntToStr(target) + "' where ID = " + IntToStr(target));
  }
}

// The table's first packet is read, a record's key is changed and posted: walked from the
// first record, the table shows every row once.
TEST_P(PartialFetch, AKeyChangedInAHalfReadTableShowsItsRowOnce) {
  for (const int packet : PartialPackets) {
    SCOPED_TRACE("PacketRecords " + IntToStr(packet));
    auto table = NewTable(packet);
    table->Open();
    ASSERT_TRUE(table->Locate("ID", Variant(30), {}));
    table->Edit();
    table->FieldByName("ID")->SetAsInteger(1000);
    table->Post();
    table->First();
    std::vector<int> ids = Walk(*table);
    EXPECT_EQ(ids.size(), static_cast<size_t>(PartialRows));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1000), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 30), 0);
    table->Close();
    ExecSql(*FDb, "update S set ID = 30 where ID = 1000");
  }
}

}  // namespace
}  // namespace Plexaro::Testing
