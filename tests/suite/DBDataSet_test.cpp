// The data-set core: construction, the binding to a database by name (also one made on the
// fly, and the loss of one), opening in packets and closing, statement changes, key marking,
// date-time parameters and the stored values of an edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;
using Testing::TProbeQuery;

namespace {

// Every test starts from PARTS holding three rows in the file behind alias "Main".
class DBDataSetTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table PARTS (ID int not null primary key, NAME varchar(20), QTY int)");
    Exec("insert into PARTS values (1, 'bolt', 10), (2, 'nut', 20), (3, 'washer', 30)");
  }
  // A database on alias "Main" under the given database name; queries bind to it by setting that
  // name.
  static TComponentPtr<TKZQDatabase> NewDatabase(const std::string &name) {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName("Main");
    database->SetDatabaseName(name);
    return database;
  }
};

// ---- Construction

TEST_F(DBDataSetTest, ANewDataSetHasTheCoresDefaults) {
  // A new data set uses 100-row packets, is read-only and fetches on demand. It belongs to the
  // global session but to no database until a name is set. It owns an internal provider and an
  // internal data set wired to each other, and that provider is its Provider.
  auto dataSet = Make<TKZQDBDataSet>();
  EXPECT_EQ(dataSet->PacketRecords(), 100);
  EXPECT_TRUE(dataSet->CacheBlobs());
  EXPECT_FALSE(dataSet->ObjectView());
  EXPECT_TRUE(dataSet->ReadOnly());
  EXPECT_FALSE(dataSet->CachedUpdates());
  EXPECT_FALSE(dataSet->AutoRefresh());
  EXPECT_FALSE(dataSet->ExpIndex());
  EXPECT_TRUE(dataSet->FetchOnDemand());
  EXPECT_EQ(dataSet->DBSession(), KZQSession());
  EXPECT_EQ(dataSet->Database(), nullptr);

  TKZQDataSetProvider *provider = dataSet->InternalProvider();
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->Name(), "_InternalProvider");
  EXPECT_EQ(dataSet->InternalDataSet()->Name(), "_InternalDataSet");
  EXPECT_EQ(provider->Owner(), dataSet.get());
  EXPECT_EQ(provider->DataSet(), dataSet->InternalDataSet());
  EXPECT_EQ(dataSet->Provider(), provider);
  EXPECT_EQ(provider->UpdateMode(), upWhereAll);
  EXPECT_TRUE(provider->Options().Contains(poPropogateChanges));
  EXPECT_TRUE(provider->Options().Contains(poRetainServerOrder));
  EXPECT_FALSE(dataSet->InternalDataSet()->GetMetadata());

  // Turning CacheBlobs off is stored in the provider, as poFetchBlobsOnDemand.
  dataSet->SetCacheBlobs(false);
  EXPECT_TRUE(provider->Options().Contains(poFetchBlobsOnDemand));
  EXPECT_FALSE(dataSet->CacheBlobs());
}

// KZQDefaultPacketRecords is read only when a data set is constructed, so the query made before
// the change keeps 100. The global is set back to 100 before the checks.
TEST_F(DBDataSetTest, TheDefaultPacketSizeCountsForDataSetsMadeLater) {
  auto before = Make<TKZQQuery>();
  KZQDefaultPacketRecords = 7;
  auto after = Make<TKZQQuery>();
  KZQDefaultPacketRecords = 100;
  EXPECT_EQ(before->PacketRecords(), 100);
  EXPECT_EQ(after->PacketRecords(), 7);
}

// ---- Binding

TEST_F(DBDataSetTest, AnUnknownNameGetsADatabaseMadeOnTheFly) {
  // For a name no database carries, the session creates a database whose alias and database name
  // both equal that name. FindDatabase finds it in upper case, and the query is its one registered
  // data set.
  auto q = NewQuery("select * from PARTS");
  q->SetDatabaseName("Nowhere");
  TKZQDatabase *database = q->Database();
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->DatabaseName(), "Nowhere");
  EXPECT_EQ(database->AliasName(), "Nowhere");
  EXPECT_EQ(KZQSession()->FindDatabase("NOWHERE"), database);
  EXPECT_EQ(database->DataSetCount(), 1);
}

// A new name unregisters the query from the old database and registers it with the new one, and
// the internal data set takes the new database's connection. An empty name unbinds the query and
// clears the connection.
TEST_F(DBDataSetTest, ANewNameMovesTheDataSetToAnotherDatabase) {
  auto sales = NewDatabase("Sales");
  auto stock = NewDatabase("Stock");
  auto q = NewQuery("select * from PARTS");
  q->SetDatabaseName("sales");  // found without regard to case
  EXPECT_EQ(q->Database(), sales.get());
  EXPECT_EQ(sales->DataSetCount(), 1);
  q->SetDatabaseName("Stock");
  EXPECT_EQ(q->Database(), stock.get());
  EXPECT_EQ(sales->DataSetCount(), 0);
  EXPECT_EQ(stock->DataSetCount(), 1);
  EXPECT_EQ(q->InternalDataSet()->SQLConnection(), stock->SQLConnection());
  q->SetDatabaseName("");
  EXPECT_EQ(q->Database(), nullptr);
  EXPECT_EQ(stock->DataSetCount(), 0);
  EXPECT_EQ(q->InternalDataSet()->SQLConnection(), nullptr);
}

// On an open data set only a change is refused. Setting the same name does nothing, while another
// name or an AutoRefresh change raises and leaves both the value and the open state as they were.
TEST_F(DBDataSetTest, TheNameOfAnOpenDataSetStays) {
  auto q = NewQuery("select * from PARTS");
  q->Open();
  q->SetDatabaseName("Main");  // the same name changes nothing
  EXPECT_EQ(MessageOf([&] { q->SetDatabaseName("Other"); }), "Cannot perform this operation on an open dataset");
  EXPECT_EQ(MessageOf([&] { q->SetAutoRefresh(true); }), "Cannot perform this operation on an open dataset");
  EXPECT_EQ(q->DatabaseName(), "Main");
  EXPECT_FALSE(q->AutoRefresh());
  EXPECT_TRUE(q->Active());
}

// Freeing the bound database closes the query and drops the link. The next Database() call goes
// back to the session, which makes a database whose alias is the old name.
TEST_F(DBDataSetTest, ADatabaseThatDiesIsForgotten) {
  auto sales = NewDatabase("Sales");
  auto q = NewQuery("select * from PARTS");
  q->SetDatabaseName("Sales");
  q->Open();
  ASSERT_EQ(q->Database(), sales.get());
  sales.reset();
  EXPECT_FALSE(q->Active());
  // Bound again on the next use: the session makes a database of that name.
  TKZQDatabase *database = q->Database();
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->AliasName(), "Sales");
}

// Without a name there is no connection, so Open fails with the connection message and the query
// stays closed.
TEST_F(DBDataSetTest, OpeningWithoutADatabaseNameFails) {
  auto q = NewQuery("select * from PARTS");
  q->SetDatabaseName("");
  EXPECT_EQ(MessageOf([&] { q->Open(); }), "SQLConnection property required for this operation");
  EXPECT_FALSE(q->Active());
}

// ---- Opening and closing

TEST_F(DBDataSetTest, RowsComeInPackets) {
  // 250 rows make two full packets and a half. Open loads the first 100 with ProviderEOF still
  // false, and FetchAll loads the other 150. A second FetchAll at the end fetches nothing and
  // leaves the cursor on ID 250.
  Exec("create table MANY (ID int primary key)");
  Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) insert into MANY select i from n");
  auto q = NewQuery("select * from MANY order by ID");
  q->Open();
  EXPECT_EQ(q->RecordCount(), 100);
  EXPECT_FALSE(q->ProviderEOF());
  q->FetchAll();
  EXPECT_EQ(q->RecordCount(), 250);
  EXPECT_TRUE(q->Eof());
  q->FetchAll();  // at the end: nothing
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 250);
}

// With KeepConnection off, closing the only open data set disconnects the database. The internal
// provider survives the close, and reopening reconnects and reads all 3 rows.
TEST_F(DBDataSetTest, ClosingKeepsTheProviderAndTellsTheDatabase) {
  auto q = NewQuery("select * from PARTS");
  q->Open();
  TKZQDatabase *database = q->Database();
  database->SetKeepConnection(false);
  EXPECT_TRUE(database->Connected());
  q->Close();
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(q->Provider(), q->InternalProvider());
  q->Open();
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_TRUE(database->Connected());
}

// Locate on a query that was never opened raises instead of opening it.
TEST_F(DBDataSetTest, LocateNeedsAnOpenDataSet) {
  auto q = NewQuery("select * from PARTS");
  EXPECT_EQ(MessageOf([&] { q->Locate("ID", 1, {}); }), "Cannot perform this operation on a closed dataset");
}

// ---- Statement text and parameters

TEST_F(DBDataSetTest, ChangingTheStatementOfAnOpenCachedQueryDropsItsChanges) {
  // Adding a line to the SQL of an open cached query closes it and drops its logged change, so
  // ChangeCount goes from 1 to 0 and the file keeps "nut". The parameters are rebuilt from the new
  // text: LOW keeps 2 because its name is still there, while SKIP starts null. ID >= 2 without
  // 'washer' leaves only ID 2.
  auto q = NewQuery("select * from PARTS where ID >= :LOW");
  q->SetCachedUpdates(true);
  q->ParamByName("LOW")->SetAsInteger(2);
  q->Open();
  q->Edit();
  q->FieldByName("NAME")->SetAsString("changed");
  q->Post();
  ASSERT_EQ(q->ChangeCount(), 1);

  q->SQL()->Add("and NAME <> :SKIP");
  EXPECT_FALSE(q->Active());
  ASSERT_EQ(q->ParamCount(), 2);
  EXPECT_EQ(q->ParamByName("LOW")->AsInteger(), 2);  // kept: the name is still in the text
  EXPECT_TRUE(q->ParamByName("SKIP")->IsNull());
  q->ParamByName("SKIP")->SetAsString("washer");
  q->Open();
  EXPECT_EQ(q->ChangeCount(), 0);
  EXPECT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "nut");
  EXPECT_EQ(Text("select NAME from PARTS where ID = 2"), "nut");
}

// The two stored times differ by 1 ms, so only an exact match with milliseconds finds row 1.
// Opening turns both date-time parameters into ftTimeStamp, with AT holding a SQL timestamp
// variant. NOTHING stays null, so the second branch also matches row 3, giving IDs {1, 3}.
TEST_F(DBDataSetTest, DateTimeParametersGoAsTimeStamps) {
  Exec("create table EV (ID int primary key, AT timestamp)");
  Exec("insert into EV values (1, '2024-03-01 10:00:00.250'), (2, '2024-03-01 10:00:00.251'), (3, null)");
  auto q = NewQuery("select * from EV where AT = :AT or (:NOTHING is null and AT is null)");
  q->ParamByName("AT")->SetAsDateTime(EncodeDateTime(2024, 3, 1, 10, 0, 0, 250));
  q->ParamByName("NOTHING")->SetDataType(ftDateTime);
  q->ParamByName("NOTHING")->Clear();
  q->Open();
  EXPECT_EQ(q->ParamByName("AT")->DataType(), ftTimeStamp);
  EXPECT_EQ(q->ParamByName("AT")->Value().VarType(), varSQLTimeStamp);
  EXPECT_EQ(q->ParamByName("NOTHING")->DataType(), ftTimeStamp);
  EXPECT_TRUE(q->ParamByName("NOTHING")->IsNull());
  std::vector<int> ids;
  for (q->First(); !q->Eof(); q->Next()) ids.push_back(q->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{1, 3}));
}

// ---- Key fields

TEST_F(DBDataSetTest, AWritableDataSetMarksTheKeyColumns) {
  // The primary key lists B before A, and both columns get pfInKey while V does not. Replacing the
  // statement text clears the looked-up key names, so the count is 0 right after.
  Exec("create table K (A int not null, B int not null, V varchar(5), primary key (B, A))");
  auto live = NewQuery<TProbeQuery>("select * from K", true);
  live->Open();
  EXPECT_TRUE(live->FieldByName("A")->ProviderFlags().Contains(pfInKey));
  EXPECT_TRUE(live->FieldByName("B")->ProviderFlags().Contains(pfInKey));
  EXPECT_FALSE(live->FieldByName("V")->ProviderFlags().Contains(pfInKey));
  EXPECT_EQ(live->KeyFieldNames()->Count(), 2);
  live->SQL()->SetText("select * from K where A > 0");  // a new statement asks again
  EXPECT_EQ(live->KeyFieldNames()->Count(), 0);

  // A read-only query marks no key column.
  auto readOnly = NewQuery("select * from K");
  readOnly->Open();
  EXPECT_FALSE(readOnly->FieldByName("A")->ProviderFlags().Contains(pfInKey));
}

// A live query needs every key column in its select list. Without ID, Open fails with the internal
// data set's "not found" error and stays closed, while the same select read-only opens with 3
// rows.
TEST_F(DBDataSetTest, AWritableDataSetNeedsTheKeyColumns) {
  auto live = NewQuery("select NAME from PARTS", true);
  EXPECT_EQ(MessageOf([&] { live->Open(); }), "_InternalDataSet: Field 'ID' not found");
  EXPECT_FALSE(live->Active());
  auto readOnly = NewQuery("select NAME from PARTS");
  readOnly->Open();
  EXPECT_EQ(readOnly->RecordCount(), 3);
}

// A table without a primary key still opens live, with no field marked.
TEST_F(DBDataSetTest, ATableWithoutKeyOpensUnmarked) {
  Exec("create table NOKEY (N int, V varchar(5))");
  auto live = NewQuery("select * from NOKEY", true);
  live->Open();
  ASSERT_EQ(live->FieldCount(), 2);
  for (TField *field : live->Fields()) EXPECT_FALSE(field->ProviderFlags().Contains(pfInKey)) << field->FieldName();
}

// ---- Stored values

TEST_F(DBDataSetTest, AnEditStoresEveryFieldByItsPlace) {
  // Aliases containing ";" and a doubled quote, and NAME selected three times, still give one
  // stored value per field in select order: five values for five fields.
  auto q = NewQuery<TProbeQuery>("select ID, NAME as \"a;b\", QTY as \"it\"\"s\", NAME, NAME from PARTS where ID = 2", true);
  q->Open();
  ASSERT_EQ(q->FieldCount(), 5);
  q->Edit();
  EXPECT_EQ(q->StoredFieldValues(), (std::vector<Variant>{2, "nut", 20, "nut", "nut"}));
  q->Cancel();

  // For a one-field cached query, the stored values are taken both for an Edit and for a Delete
  // after a Cancel.
  auto single = NewQuery<TProbeQuery>("select ID from PARTS where ID = 3", false);
  single->SetCachedUpdates(true);
  single->Open();
  single->Edit();
  EXPECT_EQ(single->StoredFieldValues(), (std::vector<Variant>{3}));
  single->Cancel();
  single->Delete();
  EXPECT_EQ(single->StoredFieldValues(), (std::vector<Variant>{3}));
}

// Deleting during an edit drops the pending "pending" and stores the row as read, {1, "bolt", 10}.
// The live delete removes it from the file, leaving 2 rows.
TEST_F(DBDataSetTest, ADeleteDuringAnEditStoresTheRecordAsStored) {
  auto q = NewQuery<TProbeQuery>("select * from PARTS order by ID", true);
  q->Open();
  q->Edit();
  q->FieldByName("NAME")->SetAsString("pending");
  q->Delete();
  EXPECT_EQ(q->StoredFieldValues(), (std::vector<Variant>{1, "bolt", 10}));
  EXPECT_EQ(Value("select count(*) from PARTS").AsInteger(), 2);
}

}  // namespace
