// The provider and client data set over a real SQLite table read through a TSQLQuery: packets,
// key flags from the server, the resolver's statements, its transaction, identities and
// record refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbx/SqlDataSet.h"
#include "tests/support/SqlConnectionSupport.h"
#include "tests/support/TestSupport.h"

namespace Plexaro {
namespace {

// Each test gets a fresh SQLite file holding ITEMS rows 1 to 250, where row i is named 'Item i'
// with PRICE i * 1.5 and no NOTE. The query, provider and client are wired in that order but left
// closed.
class SqliteProviderTest : public testing::Test {
 protected:
  void SetUp() override {
    Testing::UseSqliteFile(*Db, Dir.File("items.db"));
    // The not null unique NAME gives the Required and size-20 checks, and the UNIQUE failure the
    // rollback test relies on.
    Exec("create table ITEMS (ID integer primary key, NAME varchar(20) not null unique, "
         "PRICE decimal(10,2), NOTE text)");
    Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
         "insert into ITEMS (ID, NAME, PRICE) select i, 'Item ' || i, i * 1.5 from n");
    Source->SetSQLConnection(Db.get());
    Source->SQL()->SetText("select * from ITEMS order by ID");
    Provider->SetDataSet(Source.get());
    Client->SetProvider(Provider.get());
  }

  int Exec(const std::string &sql) { return Testing::ExecOn(*Db, sql); }
  // Scalar returns Null when the query finds no row.
  Variant Scalar(const std::string &sql) {
    auto q = Testing::OpenOn(*Db, sql);
    return q->IsEmpty() ? Variant::Null() : q->Fields()[0]->Value();
  }
  std::string NameOf(int id) { return VarToStr(Scalar("select NAME from ITEMS where ID = " + std::to_string(id))); }
  TField *Field(const std::string &name) { return Client->FieldByName(name); }
  // EditName asserts the Locate, so a missing id stops the test. Each Post adds one change to the
  // client's log.
  void EditName(int id, const std::string &name) {
    ASSERT_TRUE(Client->Locate("ID", id, {}));
    Client->Edit();
    Field("NAME")->SetAsString(name);
    Client->Post();
  }

  // Members are destroyed in reverse order, so Client, Provider, Source and Db all go before Dir
  // removes the directory holding the database file.
  Testing::TempDir Dir;
  TComponentPtr<TSQLConnection> Db = Make<TSQLConnection>();
  TComponentPtr<TSQLQuery> Source = Make<TSQLQuery>();
  TComponentPtr<TDataSetProvider> Provider = Make<TDataSetProvider>();
  TComponentPtr<TClientDataSet> Client = Make<TClientDataSet>();
};

TEST_F(SqliteProviderTest, FetchesPacketsAndCarriesTheServersKeyAndRequiredMarks) {
  int packets = 0;
  // BeforeGetRecords fires once for each packet the client fetches.
  Client->BeforeGetRecords = [&](TObject *, Variant &) { ++packets; };
  Client->SetPacketRecords(100);
  Client->Open();
  // Only the first packet of 100 is loaded on Open. Walking to Eof pulls the rest as 100 and then
  // 50 rows, giving the 3 packets counted below.
  EXPECT_EQ(Client->RecordCount(), 100);
  // pfInKey comes from the primary key ID. The unique NAME is not part of the key.
  EXPECT_TRUE(Field("ID")->ProviderFlags().Contains(pfInKey));
  EXPECT_FALSE(Field("NAME")->ProviderFlags().Contains(pfInKey));
  EXPECT_TRUE(Field("NAME")->Required());
  EXPECT_EQ(Field("NAME")->Size(), 20);
  std::vector<int> ids;
  for (; !Client->Eof(); Client->Next()) ids.push_back(Field("ID")->AsInteger());
  ASSERT_EQ(ids.size(), 250u);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(ids[static_cast<size_t>(i)], i + 1);
  EXPECT_EQ(packets, 3);
  EXPECT_FALSE(Source->Active());  // everything read: the provider closed its source
}

TEST_F(SqliteProviderTest, AppliesInsertModifyAndDeleteAndChecksTheRowByUpdateMode) {
  const struct {
    TUpdateMode Mode;
    bool ChangedElsewhereFails;
  } cases[] = {{upWhereAll, true}, {upWhereChanged, false}, {upWhereKeyOnly, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Mode);
    // These two statements undo the first half of the previous case, putting back row 2 and
    // removing row 300, so each mode starts from the same rows.
    Exec("update ITEMS set NAME = 'Item 2', PRICE = 3 where ID = 2");
    Exec("delete from ITEMS where ID > 250");
    Client->Close();
    Provider->SetUpdateMode(c.Mode);
    Client->Open();
    EditName(2, "Two");
    ASSERT_TRUE(Client->Locate("ID", 3, {}));
    Client->Delete();
    Client->Append();
    Field("ID")->SetAsInteger(300);
    Field("NAME")->SetAsString("New");
    Client->Post();
    // ApplyUpdates returns the number of errors, and with no errors the change log is emptied.
    EXPECT_EQ(Client->ApplyUpdates(0), 0);
    EXPECT_EQ(Client->ChangeCount(), 0);
    EXPECT_EQ(NameOf(2), "Two");
    EXPECT_TRUE(Scalar("select count(*) from ITEMS where ID = 3").AsInteger() == 0);
    EXPECT_EQ(NameOf(300), "New");

    // Another writer changes the price of the row the client edits next.
    Exec("update ITEMS set PRICE = 99 where ID = 4");
    EditName(4, "Four");
    const int errors = Client->ApplyUpdates(0);
    EXPECT_EQ(errors, c.ChangedElsewhereFails ? 1 : 0);
    EXPECT_EQ(NameOf(4), c.ChangedElsewhereFails ? "Item 4" : "Four");
    // A failed change stays in the log, so CancelUpdates drops it before the next case.
    EXPECT_EQ(Client->ChangeCount(), c.ChangedElsewhereFails ? 1 : 0);
    Client->CancelUpdates();
    // This restores row 3, deleted above, and row 4 with its original PRICE of 4 * 1.5 = 6.
    Exec("insert or replace into ITEMS (ID, NAME, PRICE) values (3, 'Item 3', 4.5), (4, 'Item 4', 6)");
  }
}

TEST_F(SqliteProviderTest, FailingRecordRollsBackEverythingAndNothingCountsAsApplied) {
  Client->Open();
  EditName(1, "first");
  // This clashes with row 5's existing name, so the second record of the run fails.
  EditName(2, "Item 5");  // NAME is unique
  EditName(3, "third");
  std::string message;
  Provider->OnUpdateError = [&](TObject *, TCustomClientDataSet *, EUpdateError &e, TUpdateKind,
                                TResolverResponse &) { message = e.Message(); };
  int errors = 0;
  // DoApplyUpdates returns the reconcile data instead of reconciling, so the test can inspect what
  // was resolved.
  TReconcileData answer = Client->DoApplyUpdates(Client->Delta(), 0, errors);
  EXPECT_EQ(errors, 1);
  EXPECT_NE(message.find("UNIQUE"), std::string::npos) << message;
  ASSERT_TRUE(answer && answer->RolledBack);
  // The run ended at the failing second record: the first and the second were resolved.
  ASSERT_EQ(answer->Records.size(), 2u);
  // The first record was written, but the rollback undid it, so it too reports not applied.
  for (const auto &r : answer->Records) EXPECT_FALSE(r.Applied);
  // Reconcile fails while errors remain, so all three edits stay in the log.
  EXPECT_FALSE(Client->Reconcile(answer));
  EXPECT_EQ(NameOf(1), "Item 1");  // written, then rolled back with the rest
  EXPECT_EQ(Client->ChangeCount(), 3);
  EXPECT_FALSE(Db->InTransaction());

  // With row 2's name no longer clashing, one run applies all three edits together.
  ASSERT_TRUE(Client->Locate("ID", 2, {}));
  Client->Edit();
  Field("NAME")->SetAsString("second");
  Client->Post();
  EXPECT_EQ(Client->ApplyUpdates(0), 0);
  EXPECT_EQ(NameOf(1), "first");
  EXPECT_EQ(NameOf(2), "second");
  EXPECT_EQ(NameOf(3), "third");
}

TEST_F(SqliteProviderTest, IdentityReadAfterTheInsertReachesTheClientRecord) {
  // poPropogateChanges carries values changed during the update back into the client's record.
  Provider->SetOptions({poPropogateChanges});
  Provider->AfterUpdateRecord = [this](TObject *, TDataSet *, TCustomClientDataSet *delta, TUpdateKind kind) {
    // last_insert_rowid is read on the same connection right after each insert and set as the
    // delta's new ID.
    if (kind == ukInsert) delta->FieldByName("ID")->SetNewValue(Scalar("select last_insert_rowid()"));
  };
  Client->SetPacketRecords(0);  // structure only, as a data set that only appends
  Client->Open();
  EXPECT_EQ(Client->RecordCount(), 0);
  for (const char *name : {"auto one", "auto two"}) {
    Client->Append();
    Field("NAME")->SetAsString(name);
    Client->Post();
  }
  EXPECT_EQ(Client->ApplyUpdates(0), 0);
  ASSERT_TRUE(Client->Locate("NAME", "auto two", {}));
  // The table already holds 250 rows, so the two appended rows take 251 and 252 in the order they
  // were posted.
  EXPECT_EQ(Field("ID")->AsInteger(), 252);
  EXPECT_EQ(NameOf(252), "auto two");
  ASSERT_TRUE(Client->Locate("NAME", "auto one", {}));
  EXPECT_EQ(Field("ID")->AsInteger(), 251);
  EXPECT_EQ(Client->RecordCount(), 2);
}

TEST_F(SqliteProviderTest, ParamsAndCommandTextReachTheSource) {
  Source->SQL()->SetText("select * from ITEMS where ID > :LOW order by ID");
  Client->Params().CreateParam(ftInteger, "LOW", ptInput)->SetAsInteger(240);
  Client->Open();
  // With LOW bound to 240, the rows are IDs 241 to 250, 10 in all, and the first is 241.
  EXPECT_EQ(Client->RecordCount(), 10);
  EXPECT_EQ(Field("ID")->AsInteger(), 241);
  Client->Close();

  Client->SetCommandText("select * from ITEMS where ID <= 5");
  // The client's CommandText is refused until poAllowCommandText is set, and the failed Open
  // leaves the client closed.
  EXPECT_THROW(Client->Open(), EDatabaseError);  // the provider does not allow it
  EXPECT_FALSE(Client->Active());
  Provider->SetOptions({poAllowCommandText});
  Client->Open();
  EXPECT_EQ(Client->RecordCount(), 5);
}

TEST_F(SqliteProviderTest, BlobsLeftOutOfThePacketsComeWhenRead) {
  Exec("update ITEMS set NOTE = 'long text ' || ID where ID in (1, 2)");
  Provider->SetOptions({poFetchBlobsOnDemand});
  Client->Open();
  ASSERT_TRUE(Field("NOTE")->IsBlob());
  // FieldNo counts from 1, while the packet's Values are indexed from 0.
  const int note = Field("NOTE")->FieldNo() - 1;
  EXPECT_TRUE(Client->Data()->Rows[0].Values[static_cast<size_t>(note)].IsEmpty());  // not sent yet
  EXPECT_EQ(Field("NOTE")->AsString(), "long text 1");
  Client->Next();
  Client->Edit();  // an edit starts from the whole record
  Field("NAME")->SetAsString("edited");
  Client->Post();
  // Posting the edit must not lose row 2's NOTE, which was fetched for the edit.
  EXPECT_EQ(Field("NOTE")->AsString(), "long text 2");
  Client->Next();
  // Row 3's NOTE was never set, so fetching it on demand gives Null.
  EXPECT_TRUE(Field("NOTE")->IsNull());
  EXPECT_EQ(Client->ApplyUpdates(0), 0);
  EXPECT_EQ(NameOf(2), "edited");
  // Applying a NAME-only edit leaves the stored NOTE as it was.
  EXPECT_EQ(VarToStr(Scalar("select NOTE from ITEMS where ID = 2")), "long text 2");
}

TEST_F(SqliteProviderTest, RefreshRecordRereadsTheCurrentRowByItsKey) {
  Client->Open();
  ASSERT_TRUE(Client->Locate("ID", 10, {}));
  Exec("update ITEMS set NAME = 'renamed', NOTE = 'line' || char(13, 10) || 'break' where ID = 10");
  Client->RefreshRecord();
  EXPECT_EQ(Field("NAME")->AsString(), "renamed");
  // The reread keeps the carriage return and line feed the server stored, and no change is logged.
  EXPECT_EQ(Field("NOTE")->AsString(), "line\r\nbreak");
  EXPECT_EQ(Client->ChangeCount(), 0);
  Exec("delete from ITEMS where ID = 10");
  // Once the row is gone, its key finds nothing and RefreshRecord throws.
  EXPECT_THROW(Client->RefreshRecord(), EDatabaseError);
}

}  // namespace
}  // namespace Plexaro
