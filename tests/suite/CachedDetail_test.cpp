// A cached detail table with pending changes and its master's moves.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

class CachedDetailTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table CUSTOMER (ID integer primary key, NAME varchar(20))");
    Exec("insert into CUSTOMER values (1, 'Eve'), (2, 'Bob'), (3, 'Dan')");
    Exec("create table ORDERS (ONO integer primary key, CUSTID int, ITEM varchar(20))");
    Exec("insert into ORDERS values (10, 1, 'a'), (11, 1, 'b'), (12, 2, 'c')");
    Master->SetDatabaseName("Main");
    Master->SQL()->SetText("select * from CUSTOMER order by ID");
    Source->SetDataSet(Master.get());
    Master->Open();
    Detail->SetDatabaseName("Main");
    Detail->SetTableName("ORDERS");
    Detail->SetMasterSource(Source.get());
    Detail->SetIndexFieldNames("CUSTID;ONO");
    Detail->SetMasterFields("ID");
    Detail->SetCachedUpdates(true);
    Detail->Open();
  }
  static std::vector<int> Column(TDataSet &dataSet, const std::string &field) {
    std::vector<int> values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) values.push_back(dataSet.FieldByName(field)->AsInteger());
    return values;
  }

  TComponentPtr<TKZQQuery> Master = Make<TKZQQuery>();
  TComponentPtr<TDataSource> Source = Make<TDataSource>();
  TComponentPtr<TKZQTable> Detail = Make<TKZQTable>();
};

// Following the master would reopen the detail and lose the log, so the move is refused
// until the changes are applied; then the detail follows again.
TEST_F(CachedDetailTest, PendingChangesAreNeverLostToAMasterMove) {
  ASSERT_EQ(Column(*Detail, "ONO"), (std::vector<int>{10, 11}));
  Detail->First();
  Detail->Edit();
  Detail->FieldByName("ITEM")->SetAsString("changed");
  Detail->Post();
  EXPECT_EQ(MessageOf([&] { Master->Next(); }), "Must apply updates before refreshing data");
  EXPECT_TRUE(Detail->UpdatesPending());
  EXPECT_EQ(Column(*Detail, "ONO"), (std::vector<int>{10, 11}));

  // An edit in progress is posted and kept, not dropped with the reopen.
  Detail->ApplyUpdates();
  Detail->CommitUpdates();
  Detail->First();
  Detail->Edit();
  Detail->FieldByName("ITEM")->SetAsString("in progress");
  EXPECT_THROW(Master->First(), EDatabaseError);
  EXPECT_TRUE(Detail->UpdatesPending());
  Detail->ApplyUpdates();
  Detail->CommitUpdates();
  EXPECT_EQ(Value("select ITEM from ORDERS where ONO = 10").AsString(), "in progress");

  // Nothing pending: the detail follows its master.
  Master->Last();
  Master->First();
  Master->Next();
  EXPECT_EQ(Column(*Detail, "ONO"), (std::vector<int>{12}));
  EXPECT_FALSE(Detail->UpdatesPending());
}

// A refused move leaves the master on the record whose lines the detail shows, whichever
// way it was to move; once the changes are applied the same move goes through.
TEST_F(CachedDetailTest, ARefusedMoveLeavesTheMasterWhereTheDetailIs) {
  const struct {
    const char *Name;
    std::function<void(TDataSet &)> Move;
    int Reached;  // the master's ID after the move, once allowed
  } moves[] = {
      {"Next", [](TDataSet &m) { m.Next(); }, 3},
      {"Last", [](TDataSet &m) { m.Last(); }, 3},
      {"First", [](TDataSet &m) { m.First(); }, 1},
      {"Locate", [](TDataSet &m) { m.Locate("ID", Variant(1), {}); }, 1},
  };
  ASSERT_TRUE(Master->Locate("ID", Variant(2), {}));
  int added = 100;
  for (const auto &move : moves) {
    SCOPED_TRACE(move.Name);
    const int from = Master->FieldByName("ID")->AsInteger();
    const std::vector<int> lines = Column(*Detail, "ONO");
    Detail->Append();
    Detail->FieldByName("ONO")->SetAsInteger(++added);
    Detail->FieldByName("ITEM")->SetAsString("new");
    EXPECT_EQ(MessageOf([&] { move.Move(*Master); }), "Must apply updates before refreshing data");
    EXPECT_EQ(Master->FieldByName("ID")->AsInteger(), from);
    EXPECT_EQ(Detail->FieldByName("CUSTID")->AsInteger(), from);
    EXPECT_EQ(Detail->ChangeCount(), 1);
    std::vector<int> withNew = lines;
    withNew.push_back(added);
    EXPECT_EQ(Column(*Detail, "ONO"), withNew);
    Detail->ApplyUpdates();
    Detail->CommitUpdates();
    move.Move(*Master);
    EXPECT_EQ(Master->FieldByName("ID")->AsInteger(), move.Reached);
    for (Detail->First(); !Detail->Eof(); Detail->Next())
      EXPECT_EQ(Detail->FieldByName("CUSTID")->AsInteger(), move.Reached);
  }
  EXPECT_EQ(Value("select count(*) from ORDERS where ONO > 100").AsInteger(), 4);
}

}  // namespace
