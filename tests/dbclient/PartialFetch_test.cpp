// A client data set that has fetched only some packets of its SQLite result: filters, record
// numbers, searches, moves and bookmarks reach the records not fetched yet; filter handlers
// read fields; fetching to the end costs the same per row on any size; a data set without a
// provider numbers its auto-increment fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbx/SqlDataSet.h"
#include "tests/support/SqlConnectionSupport.h"
#include "tests/support/TestSupport.h"

namespace Plexaro {
namespace {

constexpr int Rows = 350;

class PartialFetchTest : public testing::Test {
 protected:
  void SetUp() override {
    Testing::UseSqliteFile(*Db, Dir.File("rows.db"));
    Exec("create table S (ID int not null primary key, NAME varchar(20), NOTE text)");
    Fill(Rows);
    Source->SetSQLConnection(Db.get());
    Source->SQL()->SetText("select * from S order by ID");
    Provider->SetDataSet(Source.get());
    Client->SetProvider(Provider.get());
  }

  void Fill(int rows) {
    Exec("delete from S");
    Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(rows) +
         ") insert into S (ID, NAME) select i, 'n' || i from n");
  }
  int Exec(const std::string &sql) { return Testing::ExecOn(*Db, sql); }
  std::string Stored(const std::string &sql) {
    auto q = Testing::OpenOn(*Db, sql);
    return q->IsEmpty() ? "<none>" : (q->Fields()[0]->IsNull() ? "<null>" : q->Fields()[0]->AsString());
  }
  int Id() { return Client->FieldByName("ID")->AsInteger(); }
  // The IDs from the current record to the end.
  std::vector<int> Walk() {
    std::vector<int> ids;
    for (; !Client->Eof(); Client->Next()) ids.push_back(Id());
    return ids;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> ids;
    for (int i = from; i <= to; ++i) ids.push_back(i);
    return ids;
  }

  Testing::TempDir Dir;
  TComponentPtr<TSQLConnection> Db = Make<TSQLConnection>();
  TComponentPtr<TSQLQuery> Source = Make<TSQLQuery>();
  TComponentPtr<TDataSetProvider> Provider = Make<TDataSetProvider>();
  TComponentPtr<TClientDataSet> Client = Make<TClientDataSet>();
};

constexpr int PacketSizes[] = {1, 10, 100};

// The classic filter in code: the handler reads fields of the record it is asked about. On
// open, on refresh, after a clone sharing the records appended one, and with the first match
// several packets ahead.
TEST_F(PartialFetchTest, AFilterHandlerReadsFieldsOfTheRecordItIsAskedAbout) {
  int asked = 0;
  for (const int packet : PacketSizes) {
    SCOPED_TRACE("PacketRecords " + std::to_string(packet));
    Client->Close();
    Client->SetPacketRecords(packet);
    asked = 0;
    Client->OnFilterRecord = [&](TDataSet *ds, bool &accept) {
      ++asked;
      accept = ds->FieldByName("ID")->AsInteger() > 300 && !ds->FieldByName("NAME")->IsNull();
    };
    Client->SetFiltered(true);
    Client->Open();
    EXPECT_EQ(Walk(), Range(301, Rows));
    EXPECT_GE(asked, Rows);
    Client->Refresh();
    Client->First();
    EXPECT_EQ(Walk(), Range(301, Rows));
    Client->Last();
    EXPECT_EQ(Id(), Rows);
  }
  // A clone appends a record to the shared store: the next read of the filtered one rebuilds
  // its view, asking the handler again.
  auto clone = Make<TClientDataSet>();
  clone->CloneCursor(Client.get(), true);
  clone->Append();
  clone->FieldByName("ID")->SetAsInteger(1000);
  clone->FieldByName("NAME")->SetAsString("new");
  clone->Post();
  EXPECT_EQ(Id(), Rows);
  Client->First();
  std::vector<int> expected = Range(301, Rows);
  expected.push_back(1000);
  EXPECT_EQ(Walk(), expected);
}

// A filter (text or handler, set before or after the open) whose first match lies packets
// ahead shows its records; so do moves, searches and record numbers that need rows not fetched.
TEST_F(PartialFetchTest, FiltersAndMovesReachRecordsSeveralPacketsAhead) {
  struct Case {
    const char *Name;
    bool Handler;
    bool BeforeOpen;
  };
  for (const Case &c : {Case{"text, before open", false, true}, Case{"text, after open", false, false},
                        Case{"handler, before open", true, true}, Case{"handler, after open", true, false}}) {
    for (const int packet : PacketSizes) {
      SCOPED_TRACE(std::string(c.Name) + ", PacketRecords " + std::to_string(packet));
      Client->Close();
      Client->SetFiltered(false);
      Client->SetFilter("");
      Client->OnFilterRecord = nullptr;
      Client->SetPacketRecords(packet);
      auto filter = [&] {
        if (c.Handler)
          Client->OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName("ID")->AsInteger() > 300; };
        else
          Client->SetFilter("ID > 300");
        Client->SetFiltered(true);
      };
      if (c.BeforeOpen) filter();
      Client->Open();
      if (!c.BeforeOpen) filter();
      EXPECT_FALSE(Client->IsEmpty());
      EXPECT_EQ(Id(), 301);
      EXPECT_EQ(Walk(), Range(301, Rows));
      Client->First();
      EXPECT_EQ(Client->MoveBy(20), 20);
      EXPECT_EQ(Id(), 321);
      Client->Last();
      EXPECT_EQ(Id(), Rows);
      EXPECT_EQ(Client->RecordCount(), 50);
    }
  }
  // Without a filter: a search and a look-up past the fetched rows, a move across packets.
  for (const int packet : PacketSizes) {
    SCOPED_TRACE("unfiltered, PacketRecords " + std::to_string(packet));
    Client->Close();
    Client->SetFiltered(false);
    Client->SetPacketRecords(packet);
    Client->Open();
    EXPECT_EQ(VarToStr(Client->Lookup("ID", Variant(340), "NAME")), "n340");
    EXPECT_EQ(Id(), 1);
    ASSERT_TRUE(Client->Locate("ID", Variant(333), {}));
    EXPECT_EQ(Id(), 333);
    EXPECT_FALSE(Client->Locate("ID", Variant(9999), {}));
    EXPECT_EQ(Id(), 333);
    Client->First();
    EXPECT_EQ(Client->MoveBy(250), 250);
    EXPECT_EQ(Id(), 251);
    EXPECT_EQ(Client->MoveBy(1000), Rows - 251);
    EXPECT_TRUE(Client->Eof());
  }
}

// A record number past the fetched rows fetches what the move needs; an edit that follows
// lands on that record.
TEST_F(PartialFetchTest, ARecordNumberPastTheFetchedRowsMovesThereAndTheEditLandsOnIt) {
  for (const int packet : PacketSizes) {
    SCOPED_TRACE("PacketRecords " + std::to_string(packet));
    Client->Close();
    Client->SetPacketRecords(packet);
    Client->Open();
    ASSERT_FALSE(Client->ProviderEOF());
    const int target = packet == 100 ? 250 : 25 + packet;
    Client->SetRecNo(target);
    EXPECT_EQ(Client->RecNo(), target);
    EXPECT_EQ(Id(), target);
    Client->Edit();
    Client->FieldByName("NAME")->SetAsString("edited " + std::to_string(packet));
    Client->Post();
    EXPECT_EQ(Client->ApplyUpdates(0), 0);
    EXPECT_EQ(Stored("select NAME from S where ID = " + std::to_string(target)), "edited " + std::to_string(packet));
    EXPECT_EQ(Stored("select count(*) from S where NAME like 'edited%'"), "1");
    Exec("update S set NAME = 'n' || ID");
    // Past the last record: the cursor stays.
    Client->SetRecNo(Rows + 5);
    EXPECT_EQ(Id(), target);
  }
}

// Bookmarks taken in one packet are gone to from another, and hold after deletes, inserts and
// an index change; a bookmark of a deleted record, or one dropped, is not valid.
TEST_F(PartialFetchTest, BookmarksHoldAcrossPacketsDeletesInsertsAndIndexChanges) {
  Client->SetPacketRecords(10);
  Client->Open();
  Client->MoveBy(4);
  ASSERT_EQ(Id(), 5);
  const TBookmark five = Client->GetBookmark();
  ASSERT_TRUE(Client->Locate("ID", Variant(205), {}));
  const TBookmark late = Client->GetBookmark();
  Client->GotoBookmark(five);
  EXPECT_EQ(Id(), 5);
  EXPECT_LT(Client->CompareBookmarks(five, late), 0);
  EXPECT_GT(Client->CompareBookmarks(late, five), 0);
  EXPECT_EQ(Client->CompareBookmarks(late, late), 0);
  // A delete before both, an insert before the late one.
  Client->First();
  Client->Delete();
  ASSERT_TRUE(Client->Locate("ID", Variant(100), {}));
  Client->Insert();
  Client->FieldByName("ID")->SetAsInteger(5000);
  Client->Post();
  Client->GotoBookmark(late);
  EXPECT_EQ(Id(), 205);
  Client->GotoBookmark(five);
  EXPECT_EQ(Id(), 5);
  EXPECT_LT(Client->CompareBookmarks(five, late), 0);
  // The record itself deleted: its bookmark no longer goes anywhere.
  Client->Delete();
  EXPECT_FALSE(Client->BookmarkValid(five));
  EXPECT_THROW(Client->GotoBookmark(five), EDatabaseError);
  EXPECT_TRUE(Client->BookmarkValid(late));
  // A descending index: the order of the two bookmarks turns round, and both still lead home.
  const TBookmark six = (Client->Locate("ID", Variant(6), {}), Client->GetBookmark());
  Client->SetIndexFieldNames("");
  TIndexDef *down = Client->IndexDefs().AddIndexDef();
  down->SetName("DOWN");
  down->SetFields("ID");
  down->SetOptions({ixDescending});
  Client->SetIndexName("DOWN");
  Client->GotoBookmark(six);
  EXPECT_EQ(Id(), 6);
  Client->GotoBookmark(late);
  EXPECT_EQ(Id(), 205);
  EXPECT_GT(Client->CompareBookmarks(six, late), 0);
  Client->Last();
  EXPECT_EQ(Id(), 2);  // 1 and 5 deleted; every packet is in and in the index's order
  Client->First();
  EXPECT_EQ(Id(), 5000);
  Client->SetIndexName("");
  Client->GotoBookmark(six);
  EXPECT_EQ(Id(), 6);
  // A bookmark dropped (empty) or of another data set leads nowhere.
  EXPECT_FALSE(Client->BookmarkValid(TBookmark()));
  EXPECT_FALSE(Client->BookmarkValid(TBookmark{1, 2, 3}));
}

// Fetching to the end and going to records by bookmark or number cost the same per row on any
// size: the work the view does (records it visits) is compared for 20,000 and 80,000 rows.
TEST_F(PartialFetchTest, FetchingToTheEndAndGoingToRecordsCostTheSamePerRowOnAnySize) {
  struct Work {
    double ToTheEnd;     // per row, Last from the first packet
    double PerMove;      // per bookmark or record-number move after that
  };
  auto measure = [&](int rows, const std::string &index) {
    Client->Close();
    Client->SetIndexFieldNames(index);
    Fill(rows);
    Client->SetPacketRecords(100);
    Client->Open();
    const uint64_t start = Client->ViewWork();
    Client->Last();
    EXPECT_EQ(Id(), index.empty() ? rows : 9999);  // 'n9999' ends the names
    EXPECT_EQ(Client->RecordCount(), rows);
    const uint64_t fetched = Client->ViewWork();
    std::vector<TBookmark> marks;
    for (int i = 0; i < 50; ++i) {
      Client->SetRecNo(1 + i * (rows / 50));
      marks.push_back(Client->GetBookmark());
    }
    Client->GotoBookmark(marks.back());  // the first look-up indexes the view once
    const uint64_t before = Client->ViewWork();
    for (int round = 0; round < 4; ++round)
      for (const TBookmark &b : marks) {
        Client->GotoBookmark(b);
        (void)Client->CompareBookmarks(b, marks.front());
        Client->SetRecNo(rows / 2);
      }
    return Work{static_cast<double>(fetched - start) / rows, static_cast<double>(Client->ViewWork() - before) / 200};
  };
  for (const std::string index : {"", "NAME"}) {
    SCOPED_TRACE("index '" + index + "'");
    const Work small = measure(20000, index), large = measure(80000, index);
    EXPECT_GT(small.ToTheEnd, 0);
    EXPECT_LT(large.ToTheEnd, small.ToTheEnd * 1.25) << small.ToTheEnd << " a row at 20k, " << large.ToTheEnd << " at 80k";
    EXPECT_LT(large.PerMove, 20) << "a move visits records of the view";
    EXPECT_LT(small.PerMove, 20);
  }
}

// The provider left the blobs out of the packets; fetching one brings no other value of the
// record: a Null read in the packet stays Null though the server has a value now.
TEST_F(PartialFetchTest, ANullStaysNullAfterABlobOfItsRecordIsFetchedOnDemand) {
  Exec("update S set NOTE = 'text ' || ID, NAME = null where ID <= 3");
  Provider->SetOptions({poFetchBlobsOnDemand});
  Client->SetPacketRecords(10);
  Client->Open();
  ASSERT_TRUE(Client->FieldByName("NAME")->IsNull());
  Exec("update S set NAME = 'later' where ID <= 3");
  EXPECT_EQ(Client->FieldByName("NOTE")->AsString(), "text 1");
  EXPECT_TRUE(Client->FieldByName("NAME")->IsNull());
  Client->Next();
  EXPECT_TRUE(Client->FieldByName("NAME")->IsNull());
  EXPECT_EQ(Client->FieldByName("NOTE")->AsString(), "text 2");
  EXPECT_TRUE(Client->FieldByName("NAME")->IsNull());
  EXPECT_EQ(Client->ChangeCount(), 0);
}

// Built in memory, the data set numbers its auto-increment field: one more than the highest
// value it holds, also after its records came from a packet; a value given is kept. Numbered
// by a server (a provider), the field stays empty until the server gives it.
TEST_F(PartialFetchTest, AnInMemoryDataSetNumbersItsAutoIncrementField) {
  auto mem = Make<TClientDataSet>();
  mem->FieldDefs().Add("ID", ftAutoInc);
  mem->FieldDefs().Add("NAME", ftString, 10);
  mem->CreateDataSet();
  ASSERT_NE(dynamic_cast<TAutoIncField *>(mem->FieldByName("ID")), nullptr);
  auto add = [&](TClientDataSet &ds, const char *name, int id = 0) {
    ds.Append();
    if (id) ds.FieldByName("ID")->SetAsInteger(id);
    ds.FieldByName("NAME")->SetAsString(name);
    ds.Post();
    return ds.FieldByName("ID")->IsNull() ? -1 : ds.FieldByName("ID")->AsInteger();
  };
  EXPECT_EQ(add(*mem, "a"), 1);
  EXPECT_EQ(add(*mem, "b"), 2);
  EXPECT_EQ(add(*mem, "c", 10), 10);
  EXPECT_EQ(add(*mem, "d"), 11);
  mem->First();
  mem->Delete();  // 1 goes; the highest stays 11
  EXPECT_EQ(add(*mem, "e"), 12);
  const std::string file = Dir.File("auto.xml");
  mem->SaveToFile(file);

  auto loaded = Make<TClientDataSet>();
  loaded->LoadFromFile(file);
  EXPECT_EQ(loaded->RecordCount(), 4);
  EXPECT_EQ(add(*loaded, "f"), 13);
  loaded->SetData(*mem->Data());
  EXPECT_EQ(add(*loaded, "g"), 13);
  EXPECT_EQ(add(*loaded, "h"), 14);

  // SQLite's rowid column is a 64-bit key the server numbers: the client leaves it to the server.
  Exec("create table A (ID integer primary key, NAME varchar(20))");
  Exec("insert into A (ID, NAME) values (7, 'seven')");
  Source->SQL()->SetText("select * from A");
  Client->Open();
  ASSERT_EQ(Client->FieldByName("ID")->DataType(), ftLargeint);
  Client->Append();
  Client->FieldByName("NAME")->SetAsString("server");
  Client->Post();
  EXPECT_TRUE(Client->FieldByName("ID")->IsNull());
  EXPECT_EQ(Client->ApplyUpdates(0), 0);
  EXPECT_EQ(Stored("select ID from A where NAME = 'server'"), "8");
}

}  // namespace
}  // namespace Plexaro
