// The batch mover's keyed lookup (TKZQKeyLookup) as its update and delete modes use it, written
// once and run per driver (KeyLookup_test.cpp for Sqlite, tests/server for the servers): keys
// past 32 bits, a quoted mixed-case and a lower-case table name, blocks of target rows across
// more than 64 source records read with packets of 1, 10 and the default, Null key values, and
// the records that find no row. Each test checks what the server holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"
#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/dbx/DbxTestUtil.h"
#include "tests/suite/DriverSuiteTest.h"

namespace Plexaro::Testing {
namespace {

constexpr int64_t KeyBase = 5000000000LL;  // every key past 2^32
constexpr int LookupRows = 150;            // more than two blocks of 64

class KeyLookup : public DriverSuiteTest {
 protected:
  void SetUp() override {
    DriverSuiteTest::SetUp();
    if (IsSkipped()) return;
    Db = Make<TKZQDatabase>();
    Db->SetAliasName("Main");
    Db->SetDatabaseName("KL");
    Db->SetLoginPrompt(false);
    Db->Open();
    Mover = Make<TKZQBatchMove>();
    Mover->OnUnespectedError = [this](TKZQBatchMove *, const std::string &message) { Errors.push_back(message); };
  }
  void TearDown() override {
    Mover.reset();
    Source.reset();
    Db.reset();
    DriverSuiteTest::TearDown();
  }
  // The source SRC and the target named table, both keyed (ID, "Line No"); the source's key
  // columns take Nulls.
  void CreateTables(const std::string &table) {
    Exec("create table SRC (ID bigint, \"Line No\" int, V varchar(20))");
    Exec("create table " + DoubleQuoted(table) +
         " (ID bigint not null, \"Line No\" int not null, V varchar(20), primary key (ID, \"Line No\"))");
  }
  void Insert(const std::string &table, const std::vector<std::vector<Variant>> &rows) {
    auto insert = FDb->Prepare("insert into " + DoubleQuoted(table) + " (ID, \"Line No\", V) values (?, ?, ?)");
    FDb->BeginTransaction(xilREADCOMMITTED);
    ASSERT_EQ(insert->ExecuteBulk(rows, {ftLargeint, ftInteger, ftString}).Written, rows.size());
    FDb->Commit();
  }
  // Moves SRC (in key order, read in packets of packet records; 0 the default) into the
  // lookup's table through the lookup installed on the mover.
  void Move(TKZQBatchMode mode, int packet, TKZQKeyLookup &lookup) {
    Source = Make<TKZQQuery>();
    Source->SetDatabaseName("KL");
    Source->SQL()->SetText("select * from SRC order by ID, \"Line No\"");
    if (packet > 0) Source->SetPacketRecords(packet);
    Mover->SetSource(Source.get());
    Mover->SetMode(mode);
    Mover->SetCommitCount(10);
    lookup.OnNotFound = [this](const std::string &lines) { NotFound.push_back(lines); };
    lookup.Install(Mover.get());
    EXPECT_EQ(Mover->Destination(), lookup.Destination());
    EXPECT_TRUE(Mover->UniqueKeyFind());
    Mover->Execute();
    lookup.Remove(Mover.get());
    EXPECT_FALSE(Mover->OnFindKey);
    EXPECT_EQ(Mover->Destination(), nullptr);
  }
  // Drops the tables once the suite holds nothing of them open (a server that locks a table
  // in use refuses otherwise).
  void DropTables(const std::string &table) {
    Source.reset();
    Db->Close();
    Exec("drop table SRC");
    Exec("drop table " + DoubleQuoted(table));
    Db->Open();
  }
  std::string Values(const std::string &table) {
    std::string text;
    for (const Dbx::Row &row : Rows("select ID, \"Line No\", V from " + DoubleQuoted(table) + " order by ID, \"Line No\""))
      text += std::to_string(row[0].AsInt64() - KeyBase) + "/" + VarToStr(row[1]) + "=" + VarToStr(row[2]) + ",";
    return text;
  }

  TComponentPtr<TKZQDatabase> Db;
  TComponentPtr<TKZQBatchMove> Mover;
  TComponentPtr<TKZQQuery> Source;
  std::vector<std::string> Errors, NotFound;
};

constexpr const char *TableNames[] = {"Line Items", "orders"};
constexpr int Packets[] = {1, 10, 0};

// The key and the spelling of the table as the server's catalog gives them.
TEST_P(KeyLookup, TheKeyAndTheNameComeFromTheCatalog) {
  for (const char *table : TableNames) {
    SCOPED_TRACE(table);
    CreateTables(table);
    EXPECT_EQ(TKZQKeyLookup::PrimaryKeyOf(Db.get(), table), (std::vector<std::string>{"ID", "Line No"}));
    EXPECT_EQ(TKZQKeyLookup::CatalogName(Db.get(), UpperCase(table)), table);
    EXPECT_EQ(TKZQKeyLookup::PrimaryKeyOf(Db.get(), "SRC"), std::vector<std::string>{});
    DropTables(table);
  }
}

// Update/Append over more than two blocks of source records: every other record finds its row
// (written over, not appended again), the others are appended, a target row without a source
// record stays, whatever packets the source is read in.
TEST_P(KeyLookup, UpdateAppendFindsTheRowsOfEveryBlock) {
  for (const char *table : TableNames) {
    for (int packet : Packets) {
      SCOPED_TRACE(std::string(table) + " packet " + std::to_string(packet));
      CreateTables(table);
      std::vector<std::vector<Variant>> source, target;
      std::string expected;
      for (int i = 1; i <= LookupRows; ++i) {
        source.push_back({Variant(KeyBase + i), Variant(i % 3), Variant("new " + std::to_string(i))});
        if (i % 2 == 1) target.push_back({Variant(KeyBase + i), Variant(i % 3), Variant("old")});
        expected += std::to_string(i) + "/" + std::to_string(i % 3) + "=new " + std::to_string(i) + ",";
      }
      target.push_back({Variant(KeyBase + LookupRows + 1), Variant(0), Variant("keep")});
      expected += std::to_string(LookupRows + 1) + "/0=keep,";
      Insert("SRC", source);
      Insert(table, target);
      {
        TKZQKeyLookup lookup(Db.get(), table, {"ID", "Line No"});
        Move(batAppendUpdate, packet, lookup);
      }
      EXPECT_EQ(Values(table), expected);
      EXPECT_EQ(Mover->MovedCount(), LookupRows);
      EXPECT_EQ(Mover->ChangedCount(), LookupRows / 2);
      EXPECT_EQ(Mover->ProblemCount(), 0);
      EXPECT_TRUE(Errors.empty()) << Errors.front();
      EXPECT_TRUE(NotFound.empty());
      DropTables(table);
    }
  }
}

// Only Update and Delete write the rows found only; a key with a Null finds nothing, as a key
// without a row, and each such record is passed on with its key lines once.
TEST_P(KeyLookup, NullAndMissingKeysFindNothing) {
  struct Case {
    TKZQBatchMode mode;
    const char *after;
  };
  for (const Case &c : {Case{batUpdate, "1/1=a,3/2=other,"}, Case{batDelete, "3/2=other,"}}) {
    SCOPED_TRACE(int(c.mode));
    CreateTables("orders");
    Insert("SRC", {{Variant(KeyBase + 1), Variant(1), Variant("a")},
                   {Variant(KeyBase + 2), Variant::Null(), Variant("b")},
                   {Variant::Null(), Variant(1), Variant("n")},
                   {Variant(KeyBase + 3), Variant(1), Variant("c")}});
    Insert("orders", {{Variant(KeyBase + 1), Variant(1), Variant("old")}, {Variant(KeyBase + 3), Variant(2), Variant("other")}});
    NotFound.clear();
    int notFound = 0;
    {
      TKZQKeyLookup lookup(Db.get(), "orders", {"ID", "Line No"});
      Move(c.mode, 0, lookup);
      notFound = lookup.NotFoundCount();
    }
    EXPECT_EQ(Values("orders"), c.after);
    EXPECT_EQ(notFound, 3);
    std::vector<std::string> sorted = NotFound;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"ID: \r\nLine No: 1\r\n", "ID: 5000000002\r\nLine No: \r\n",
                                                "ID: 5000000003\r\nLine No: 1\r\n"}));
    EXPECT_EQ(Mover->MovedCount(), 1);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    DropTables("orders");
  }
}

}  // namespace
}  // namespace Plexaro::Testing
