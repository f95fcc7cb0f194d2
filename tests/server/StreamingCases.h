// Results that stay on the server while they are read, written once and run on each server
// (MySqlStreaming_test.cpp, FirebirdStreaming_test.cpp): a forward-only query reads from the
// server's cursor beside other statements and other cursors of its connection, survives the
// end of the connection's transaction, and holds nothing once closed; the suite's data sets
// over such results walk back, locate, filter and edit as before, and two of them on one
// pooled connection read in turns.
#pragma once

#include <gtest/gtest.h>

#include "platform/dbx/DriverRegistry.h"
#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

constexpr int StreamRows = 500;

class ServerStreaming : public DriverSuiteTest {
 protected:
  void SetUp() override {
    DriverSuiteTest::SetUp();
    if (IsSkipped()) return;
    ExecSql(*FDb, "create table T (ID int not null primary key, NAME varchar(20), QTY int)");
    // QTY is ID mod 7; NAME is "n<ID>".
    std::vector<std::vector<Variant>> rows;
    for (int id = 1; id <= StreamRows; ++id) rows.push_back({Variant(id), Variant("n" + IntToStr(id)), Variant(id % 7)});
    auto insert = FDb->Prepare("insert into T (ID, NAME, QTY) values (?, ?, ?)");
    FDb->BeginTransaction(xilREADCOMMITTED);
    ASSERT_EQ(insert->ExecuteBulk(rows, {ftInteger, ftString, ftInteger}).Written, static_cast<size_t>(StreamRows));
    FDb->Commit();
  }
  std::unique_ptr<Dbx::Statement> Stream(const std::string &sql) {
    auto statement = FDb->Prepare(sql);
    statement->SetForwardOnly(true);
    statement->Execute();
    EXPECT_TRUE(statement->Streaming()) << sql;
    return statement;
  }
  // The IDs of the next n rows (fewer at the end).
  static std::vector<int> NextIds(Dbx::Statement &statement, int n) {
    std::vector<int> ids;
    while (n-- > 0 && statement.Next()) ids.push_back(statement.Value(0).AsInteger());
    return ids;
  }
  static std::vector<int> Range(int from, int to) {  // from..to, counting down when to < from
    std::vector<int> ids;
    for (int i = from;; i += from <= to ? 1 : -1) {
      ids.push_back(i);
      if (i == to) break;
    }
    return ids;
  }
};

TEST_P(ServerStreaming, CursorsReadBesideOtherStatementsAndEachOther) {
  auto up = Stream("select ID, NAME, QTY from T order by ID");
  EXPECT_EQ(NextIds(*up, 3), Range(1, 3));
  EXPECT_EQ(up->Value(1).AsString(), "n3");
  EXPECT_EQ(up->Value(2).AsInteger(), 3);
  // Another statement, and a write in a transaction of the connection, while the cursor is open.
  EXPECT_EQ(Query(*FDb, "select count(*) from T").at(0).at(0).AsInt64(), StreamRows);
  auto down = Stream("select ID from T order by ID desc");
  for (int turn = 0; turn < 30; ++turn) {
    EXPECT_EQ(NextIds(*up, 7), Range(4 + 7 * turn, 10 + 7 * turn));
    EXPECT_EQ(NextIds(*down, 5), Range(StreamRows - 5 * turn, StreamRows - 5 * turn - 4));
  }
  FDb->BeginTransaction(xilREADCOMMITTED);
  ExecSql(*FDb, "update T set NAME = 'gone' where ID = 1");
  FDb->Rollback();
  EXPECT_EQ(NextIds(*up, StreamRows), Range(214, StreamRows));
  EXPECT_FALSE(up->Next());
  EXPECT_EQ(NextIds(*down, StreamRows), Range(StreamRows - 150, 1));
  // Run again, a cursor starts afresh.
  up->Execute();
  EXPECT_TRUE(up->Streaming());
  EXPECT_EQ(NextIds(*up, 2), Range(1, 2));
}

// A cursor opened inside the connection's transaction reads on after the commit or rollback.
TEST_P(ServerStreaming, ACursorOutlivesTheTransactionItWasOpenedIn) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    FDb->BeginTransaction(xilREADCOMMITTED);
    auto reader = Stream("select ID, NAME from T order by ID");
    EXPECT_EQ(NextIds(*reader, 4), Range(1, 4));
    if (commit) FDb->Commit();
    else FDb->Rollback();
    EXPECT_EQ(reader->Value(1).AsString(), "n4") << "the current row stays current";
    EXPECT_EQ(NextIds(*reader, StreamRows), Range(5, StreamRows));
    EXPECT_FALSE(reader->Next());
  }
}

// Once the last Next has said there are no more rows, there is no current row to read.
TEST_P(ServerStreaming, PastTheLastRowThereIsNoCurrentRow) {
  auto reader = Stream("select ID from T where ID <= 3 order by ID");
  EXPECT_EQ(NextIds(*reader, 5), Range(1, 3));
  EXPECT_FALSE(reader->Next());
  EXPECT_NE(MessageOf([&] { reader->Value(0); }).find("there is no current row"), std::string::npos);
}

// A reader that stops halfway and closes keeps no cursor open on the server: once its
// statement is freed, the table can go.
TEST_P(ServerStreaming, AReaderClosedHalfwayHoldsNothing) {
  auto reader = Stream("select ID from T order by ID");
  EXPECT_EQ(NextIds(*reader, 10), Range(1, 10));
  reader->Close();
  EXPECT_FALSE(reader->Next());
  reader.reset();
  EXPECT_EQ(MessageOf([&] { ExecSql(*FDb, "drop table T"); }), "");
}

TEST_P(ServerStreaming, ATableReadInPacketsWalksBackLocatesFiltersAndEdits) {
  auto table = Make<TKZQTable>();
  table->SetDatabaseName("Main");
  table->SetTableName("T");
  table->SetPacketRecords(50);
  table->Open();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 1);
  for (int i = 0; i < 120; ++i) table->Next();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 121);
  for (int i = 0; i < 20; ++i) table->Prior();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 101);
  ASSERT_TRUE(table->Locate("ID", Variant(400), {}));
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "n400");
  table->Last();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), StreamRows);
  int walked = 0;
  for (; !table->Bof(); table->Prior()) ++walked;
  EXPECT_EQ(walked, StreamRows);
  table->SetFilter("QTY = 3");
  table->SetFiltered(true);
  int matched = 0;
  for (table->First(); !table->Eof(); table->Next()) {
    EXPECT_EQ(table->FieldByName("ID")->AsInteger() % 7, 3);
    ++matched;
  }
  EXPECT_EQ(matched, (StreamRows + 4) / 7);
  table->SetFiltered(false);
  ASSERT_TRUE(table->Locate("ID", Variant(250), {}));
  table->Edit();
  table->FieldByName("NAME")->SetAsString("changed");
  table->Post();
  EXPECT_EQ(Query(*FDb, "select NAME from T where ID = 250").at(0).at(0).AsString(), "changed");
  table->Close();
  table->Open();
  ASSERT_TRUE(table->Locate("ID", Variant(250), {}));
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "changed");
}

TEST_P(ServerStreaming, TwoDataSetsOnOnePooledConnectionReadInTurns) {
  auto up = Make<TKZQQuery>();
  auto down = Make<TKZQQuery>();
  up->SetDatabaseName("Main");
  down->SetDatabaseName("Main");
  up->SQL()->SetText("select ID from T order by ID");
  down->SQL()->SetText("select ID from T order by ID desc");
  up->SetPacketRecords(10);
  down->SetPacketRecords(10);
  up->Open();
  down->Open();
  ASSERT_EQ(up->Database(), down->Database());
  for (int i = 1; i <= StreamRows; ++i) {
    ASSERT_FALSE(up->Eof());
    ASSERT_FALSE(down->Eof());
    EXPECT_EQ(up->FieldByName("ID")->AsInteger(), i);
    EXPECT_EQ(down->FieldByName("ID")->AsInteger(), StreamRows + 1 - i);
    up->Next();
    down->Next();
  }
  EXPECT_TRUE(up->Eof());
  EXPECT_TRUE(down->Eof());
}

}  // namespace
}  // namespace Plexaro::Testing
