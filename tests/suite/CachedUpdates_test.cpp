// Cached updates: the read-only rule, apply then commit, failures that keep the log and leave the
// server as it was, identities of applied inserts, the record-type filter, the guard on state
// values, and what applying twice or flushing sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// Exposes ReconcileData so the tests can check that it is null once updates are committed or when
// nothing was applied.
class TProbeCachedQuery : public TKZQQuery {
 public:
  using TKZQQuery::TKZQQuery;
  using TKZQDBDataSet::ReconcileData;
};

// Writable from construction on, as a table is made: the rule runs only when asked to.
class TWritableDataSet : public TKZQDBDataSet {
 public:
  using TKZQDBDataSet::TKZQDBDataSet;
  // Clears read-only after the base construction, so the set starts writable and only the steps of
  // each case change that.
  void AfterConstruction() override {
    TKZQDBDataSet::AfterConstruction();
    SetReadOnly(false);
  }
};

// Reported when an update statement touches no record, as the ModifySQL with QTY = 999 below does.
constexpr const char *UpdateFailed = "Update failed. Record changed or deleted by another user.";

// Every test starts with three PARTS rows: 1 bolt 10, 2 nut 20, 3 washer 30.
class CachedUpdatesTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table PARTS (ID int not null primary key, NAME varchar(20), QTY int)");
    Exec("insert into PARTS values (1, 'bolt', 10), (2, 'nut', 20), (3, 'washer', 30)");
  }
  // Returns an open query with cached updates on; its name Parts prefixes the error messages
  // checked below.
  TComponentPtr<TProbeCachedQuery> CachedParts() {
    auto q = NewQuery<TProbeCachedQuery>("select * from PARTS order by ID");
    q->SetName("Parts");
    q->SetCachedUpdates(true);
    q->Open();
    return q;
  }
  // Leaves the record in edit state with one field set, so the caller decides whether to post it;
  // a failed Locate ends only this helper.
  static void EditTo(TDataSet &q, int id, const std::string &field, const Variant &value) {
    ASSERT_TRUE(q.Locate("ID", id, {}));
    q.Edit();
    q.FieldByName(field)->SetValue(value);
  }
  // Renders the server's PARTS rows as ID:NAME:QTY in ID order, separated by spaces, so one
  // comparison checks every row.
  std::string Rows() {
    return Text("select group_concat(ID || ':' || NAME || ':' || QTY, ' ') from (select * from PARTS order by ID)");
  }
};

// ---- Read-only rule

enum class Step { CachedOn, CachedOff, Object, NoObject, Writable, Live };
enum class Kind { Base, Writable, Query, Table };

// Steps run in order on a newly made set of the given kind; readOnly is the value ReadOnly must
// show afterwards.
struct ReadOnlyCase {
  const char *name;
  Kind kind;
  std::vector<Step> steps;
  bool readOnly;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ReadOnlyCase &c, std::ostream *os) { *os << c.name; }

class ReadOnlyRule : public CachedUpdatesTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyRule, FollowsCachingAndTheUpdateObject) {
  const ReadOnlyCase &c = GetParam();
  auto u = Make<TKZQUpdateSQL>();
  TComponentPtr<TKZQDBDataSet> dataSet;
  TKZQQuery *query = nullptr;
  switch (c.kind) {
    case Kind::Base: dataSet.reset(Create<TKZQDBDataSet>(nullptr)); break;
    case Kind::Writable: dataSet.reset(Create<TWritableDataSet>(nullptr)); break;
    case Kind::Query: dataSet.reset(query = Create<TKZQQuery>(nullptr)); break;
    case Kind::Table: dataSet.reset(Create<TKZQTable>(nullptr)); break;
  }
  for (Step step : c.steps) {
    switch (step) {
      case Step::CachedOn: dataSet->SetCachedUpdates(true); break;
      case Step::CachedOff: dataSet->SetCachedUpdates(false); break;
      case Step::Object: dataSet->SetUpdateObject(u.get()); break;
      case Step::NoObject: dataSet->SetUpdateObject(nullptr); break;
      case Step::Writable: dataSet->SetReadOnly(false); break;
      // Only Kind::Query cases list Live, since query is set for that kind alone.
      case Step::Live: query->SetRequestLive(true); break;
    }
  }
  EXPECT_EQ(dataSet->ReadOnly(), c.readOnly);
}

// Read across the cases, giving an update object, even none, or turning caching off makes a set
// read-only unless it is cached or live at that moment; a later SetReadOnly(false) wins, setting
// caching to the value it has changes nothing, and a base set starts read-only where the writable
// and table kinds start writable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyRule,
    ::testing::Values(ReadOnlyCase{"WritableAsMade", Kind::Writable, {}, false},
                      ReadOnlyCase{"WritableGivenAnUpdateObject", Kind::Writable, {Step::Object}, true},
                      ReadOnlyCase{"WritableGivenNoUpdateObject", Kind::Writable, {Step::NoObject}, true},
                      ReadOnlyCase{"WritableCached", Kind::Writable, {Step::CachedOn}, false},
                      ReadOnlyCase{"WritableCachedOnAndOff", Kind::Writable, {Step::CachedOn, Step::CachedOff}, true},
                      ReadOnlyCase{"ReadOnlyFalseAfterAnUpdateObject", Kind::Writable, {Step::Object, Step::Writable}, false},
                      ReadOnlyCase{"WritableSameCachedValueRunsNoRule", Kind::Writable, {Step::CachedOff}, false},
                      ReadOnlyCase{"BaseAsMade", Kind::Base, {}, true},
                      ReadOnlyCase{"BaseCachedWithObject", Kind::Base, {Step::CachedOn, Step::Object}, false},
                      ReadOnlyCase{"QueryGivenAnUpdateObject", Kind::Query, {Step::Object}, true},
                      ReadOnlyCase{"QueryLiveWithObject", Kind::Query, {Step::Live, Step::Object}, false},
                      ReadOnlyCase{"QueryCachedOff", Kind::Query, {Step::CachedOn, Step::CachedOff}, true},
                      // A table is writable as made and follows the rule like any other set.
                      ReadOnlyCase{"TableAsMade", Kind::Table, {}, false},
                      ReadOnlyCase{"TableGivenAnUpdateObject", Kind::Table, {Step::Object}, true},
                      ReadOnlyCase{"TableCachedOnAndOff", Kind::Table, {Step::CachedOn, Step::CachedOff}, true},
                      ReadOnlyCase{"TableWritableAgain", Kind::Table, {Step::Object, Step::Writable}, false},
                      ReadOnlyCase{"TableCachedWithObject", Kind::Table, {Step::CachedOn, Step::Object}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Apply and commit

TEST_F(CachedUpdatesTest, ApplySendsTheLogAndCommitMergesIt) {
  auto q = CachedParts();
  std::vector<std::string> events;
  q->BeforeApplyUpdates = [&](TDataSet *d) { events.push_back(d == q.get() ? "before" : "before?"); };
  q->AfterApplyUpdates = [&](TDataSet *d) { events.push_back(d == q.get() ? "after" : "after?"); };
  ASSERT_TRUE(q->Locate("ID", 1, {}));
  q->Delete();
  EditTo(*q, 2, "NAME", "screw");
  q->Post();
  q->Append();
  q->FieldByName("ID")->SetAsInteger(4);
  q->FieldByName("NAME")->SetAsString("pin");
  q->FieldByName("QTY")->SetAsInteger(40);
  q->Post();
  // The edit of ID 3 is still open; ApplyUpdates posts it first, which is why the state is browse
  // and QTY 31 reaches the server.
  EditTo(*q, 3, "QTY", 31);  // still being edited

  q->ApplyUpdates();
  EXPECT_EQ(q->State(), dsBrowse);
  EXPECT_EQ(Rows(), "2:screw:20 3:washer:31 4:pin:40");
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  // The delete, two modifications and the insert make four entries; applying sends them but keeps
  // them until CommitUpdates.
  EXPECT_EQ(q->ChangeCount(), 4);  // applied, not yet committed
  EXPECT_TRUE(q->UpdatesPending());
  // The apply's transaction has already ended when it returns.
  EXPECT_FALSE(q->Database()->SQLConnection()->InTransaction());

  q->CommitUpdates();
  EXPECT_EQ(q->ChangeCount(), 0);
  EXPECT_FALSE(q->UpdatesPending());
  EXPECT_EQ(q->ReconcileData(), nullptr);
  // Three of the four rows remain once the delete of ID 1 is merged.
  EXPECT_EQ(q->RecordCount(), 3);
  q->CommitUpdates();  // nothing left to merge
  EXPECT_EQ(q->ChangeCount(), 0);
}

TEST_F(CachedUpdatesTest, NothingPendingFiresNoEvent) {
  auto q = CachedParts();
  int events = 0;
  q->BeforeApplyUpdates = [&](TDataSet *) { ++events; };
  q->AfterApplyUpdates = [&](TDataSet *) { ++events; };
  q->ApplyUpdates();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(q->ReconcileData(), nullptr);
  q->CommitUpdates();
  EXPECT_EQ(q->ChangeCount(), 0);

  q->Close();
  // On a closed set both calls fail with a message prefixed by the set's name.
  EXPECT_EQ(MessageOf([&] { q->ApplyUpdates(); }), "Parts: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(MessageOf([&] { q->FlushBuffers(); }), "Parts: Cannot perform this operation on a closed dataset");
}

// The provider rolls back its own transaction: the record applied before the failure is not on
// the server, and a commit afterwards merges nothing.
TEST_F(CachedUpdatesTest, AFailingRecordKeepsTheLogAndTheServerAsTheyWere) {
  auto u = Make<TKZQUpdateSQL>();
  u->DeleteSQL()->SetText("delete from PARTS where ID = :OLD_ID");
  // No row has QTY 999, so the update of ID 3 fails after the delete of ID 1 went through; both
  // are rolled back.
  u->ModifySQL()->SetText("update PARTS set NAME = :NAME where ID = :OLD_ID and QTY = 999");
  auto q = CachedParts();
  q->SetUpdateObject(u.get());
  bool handlersCalled = false;
  q->OnUpdateError = [&](TDataSet *, EDatabaseError &, TUpdateKind, TUpdateAction &) { handlersCalled = true; };
  q->OnUpdateRecord = [&](TDataSet *, TUpdateKind, TUpdateAction &) { handlersCalled = true; };
  ASSERT_TRUE(q->Locate("ID", 1, {}));
  q->Delete();
  EditTo(*q, 3, "NAME", "ring");
  q->Post();

  EXPECT_EQ(MessageOf([&] { q->ApplyUpdates(); }), std::string("Update error: \"") + UpdateFailed + "\n\"");
  EXPECT_EQ(Rows(), "1:bolt:10 2:nut:20 3:washer:30");
  EXPECT_FALSE(q->Database()->SQLConnection()->InTransaction());
  EXPECT_EQ(q->ChangeCount(), 2);
  // A commit after a failed apply merges nothing, so both entries stay for the next try.
  q->CommitUpdates();
  EXPECT_EQ(q->ChangeCount(), 2);
  EXPECT_FALSE(handlersCalled);

  // With a statement that matches, the same two entries apply and merge.
  u->ModifySQL()->SetText("update PARTS set NAME = :NAME where ID = :OLD_ID");
  q->ApplyUpdates();
  q->CommitUpdates();
  EXPECT_EQ(q->ChangeCount(), 0);
  EXPECT_EQ(Rows(), "2:nut:20 3:ring:30");
}

TEST_F(CachedUpdatesTest, AServerErrorIsReportedInsideTheQuotes) {
  auto q = CachedParts();
  q->Append();
  // ID 2 already exists, so the server refuses the insert; its UNIQUE message sits inside the
  // quotes, which close after a line break, and the insert stays in the log.
  q->FieldByName("ID")->SetAsInteger(2);
  q->Post();
  const std::string message = MessageOf([&] { q->ApplyUpdates(); });
  EXPECT_EQ(message.rfind("Update error: \"", 0), 0u) << message;
  EXPECT_NE(message.find("UNIQUE"), std::string::npos) << message;
  EXPECT_EQ(message.substr(message.size() - 2), "\n\"");
  EXPECT_EQ(q->ChangeCount(), 1);
}

// ---- Records no column can take

// NAME here is an expression that the program made writable: the driver gives it no column
// of PARTS, so no column takes it. A record whose only change is there is refused with a
// clear error and stays pending, in either mode; a change that a column takes as well is
// written.
TEST_F(CachedUpdatesTest, ARecordThatNoColumnCanTakeFailsAndStaysPending) {
  const std::string refused = "Unable to write the record: none of its changed fields can be written to table PARTS";
  for (const bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "cached" : "immediate");
    auto q = NewQuery("select ID, NAME || '' as KIND, NAME, QTY from PARTS order by ID", !cached);
    q->SetCachedUpdates(cached);
    q->Open();
    // KIND is an expression from the select list; clearing its read-only flag lets the edit reach
    // Post.
    q->FieldByName("KIND")->SetReadOnly(false);
    EditTo(*q, 1, "KIND", "screw");
    if (cached) {
      q->Post();
      // In cached mode the refusal comes back wrapped by the apply and prefixed with
      // _InternalProvider; in immediate mode Post raises it bare and keeps the set in edit.
      EXPECT_EQ(MessageOf([&] { q->ApplyUpdates(); }), "Update error: \"_InternalProvider: " + refused + "\n\"");
      EXPECT_EQ(q->ChangeCount(), 1);
      q->CommitUpdates();
      EXPECT_EQ(q->ChangeCount(), 1);
      q->CancelUpdates();
    } else {
      EXPECT_EQ(MessageOf([&] { q->Post(); }), refused);  // the data set has no name
      EXPECT_EQ(q->State(), dsEdit);
      q->Cancel();
    }
    EXPECT_EQ(Rows(), "1:bolt:10 2:nut:20 3:washer:30");
    EXPECT_FALSE(q->Database()->SQLConnection()->InTransaction());
    // Here QTY changes too, so the record is written through QTY and the value given to KIND is
    // dropped.
    EditTo(*q, 2, "KIND", "ignored");
    q->FieldByName("QTY")->SetAsInteger(21);
    q->Post();
    if (cached) {
      q->ApplyUpdates();
      q->CommitUpdates();
    }
    EXPECT_EQ(q->ChangeCount(), 0);
    EXPECT_EQ(Rows(), "1:bolt:10 2:nut:21 3:washer:30");
    // Restores row 2 so the next mode starts from the same rows.
    Exec("update PARTS set QTY = 20 where ID = 2");
  }
}

// ---- Identities

class IdentityOfAnInsert : public CachedUpdatesTest, public ::testing::WithParamInterface<bool> {};

// The insert never supplies ID, with or without the update object; the server assigns 3.
TEST_P(IdentityOfAnInsert, EntersTheRecordAtCommit) {
  Exec("create table ITEMS (ID integer primary key, NAME varchar(20))");
  Exec("insert into ITEMS values (1, 'one'), (2, 'two')");
  auto u = Make<TKZQUpdateSQL>();
  u->InsertSQL()->SetText("insert into ITEMS (NAME) values (:NAME)");
  u->ModifySQL()->SetText("update ITEMS set NAME = :NAME where ID = :OLD_ID");
  auto q = NewQuery("select * from ITEMS order by ID");
  q->SetCachedUpdates(true);
  if (GetParam()) q->SetUpdateObject(u.get());
  q->Open();
  EditTo(*q, 1, "NAME", "uno");
  q->Post();
  q->Append();
  q->FieldByName("NAME")->SetAsString("three");
  q->Post();

  q->ApplyUpdates();
  // The applied record's ID stays Null until the commit merges the server's value, 3, and the
  // edited ID 1 keeps its key.
  EXPECT_TRUE(q->FieldByName("ID")->IsNull());
  q->CommitUpdates();
  ASSERT_TRUE(q->Locate("NAME", "three", {}));
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
  ASSERT_TRUE(q->Locate("NAME", "uno", {}));
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(Text("select group_concat(ID || NAME, ' ') from ITEMS"), "1uno 2two 3three");
}

INSTANTIATE_TEST_SUITE_P(UpdateObject, IdentityOfAnInsert, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "With" : "Without"; });

// ---- Record types and state values

TEST_F(CachedUpdatesTest, RecordTypesNeedCachedMode) {
  auto q = NewQuery("select * from PARTS order by ID", true);
  q->SetName("Parts");
  const std::string notCached = "Parts: Not in cached update mode";
  EXPECT_TRUE(q->UpdateRecordTypes().Empty());  // closed: no check at all
  // Setting the types is checked even while closed.
  EXPECT_EQ(MessageOf([&] { q->SetUpdateRecordTypes({rtDeleted}); }), notCached);
  q->Open();
  // Open without caching, reading the types and each of the field's state values fails the same
  // way.
  EXPECT_EQ(MessageOf([&] { q->UpdateRecordTypes(); }), notCached);
  TField *qty = q->FieldByName("QTY");
  EXPECT_EQ(MessageOf([&] { qty->OldValue(); }), notCached);
  EXPECT_EQ(MessageOf([&] { qty->CurValue(); }), notCached);
  EXPECT_EQ(MessageOf([&] { qty->NewValue(); }), notCached);
  EXPECT_EQ(MessageOf([&] { qty->SetNewValue(5); }), notCached);

  q->Close();
  q->SetCachedUpdates(true);
  // Cached but closed, setting the types fails on the closed state instead.
  EXPECT_EQ(MessageOf([&] { q->SetUpdateRecordTypes({rtDeleted}); }),
            "Parts: Cannot perform this operation on a closed dataset");
  q->Open();
  qty = q->FieldByName("QTY");  // the fields of the first open are gone
  EditTo(*q, 1, "QTY", 11);
  // OldValue is the fetched 10 and NewValue the edit's 11; after Post CurValue shows 11.
  EXPECT_EQ(qty->OldValue().AsInteger(), 10);
  EXPECT_EQ(qty->NewValue().AsInteger(), 11);
  q->Post();
  EXPECT_EQ(qty->CurValue().AsInteger(), 11);
}

TEST_F(CachedUpdatesTest, RecordTypesFilterTheLog) {
  auto q = CachedParts();
  EXPECT_TRUE(q->UpdateRecordTypes().Empty());
  ASSERT_TRUE(q->Locate("ID", 1, {}));
  q->Delete();
  EditTo(*q, 2, "NAME", "screw");
  q->Post();

  // rtDeleted maps to the usDeleted status filter, so only the deleted ID 1 is visible.
  q->SetUpdateRecordTypes({rtDeleted});
  EXPECT_EQ(q->UpdateRecordTypes(), TUpdateRecordTypes({rtDeleted}));
  EXPECT_EQ(q->StatusFilter(), TUpdateStatusSet({usDeleted}));
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
  // Modified and unmodified show IDs 2 and 3; the deleted ID 1 is hidden.
  q->SetUpdateRecordTypes({rtModified, rtUnmodified});
  EXPECT_EQ(q->RecordCount(), 2);
  q->SetUpdateRecordTypes({});
  EXPECT_EQ(q->RecordCount(), 2);  // the normal view: all but the deleted
  // Changing the view leaves both log entries in place.
  EXPECT_EQ(q->ChangeCount(), 2);
}

// ---- Applying twice and flushing

class ApplyCount : public CachedUpdatesTest {
 protected:
  void SetUp() override {
    CachedUpdatesTest::SetUp();
    FUpdate = Make<TKZQUpdateSQL>();
    // The statement adds 1 to QTY whatever the new NAME, so Qty counts how often the modification
    // was sent, starting from 10.
    FUpdate->ModifySQL()->SetText("update PARTS set QTY = QTY + 1 where ID = :OLD_ID");
    FQuery = CachedParts();
    FQuery->SetUpdateObject(FUpdate.get());
    EditTo(*FQuery, 1, "NAME", "pin");
    FQuery->Post();
  }
  int Qty() { return Value("select QTY from PARTS where ID = 1").AsInteger(); }

  TComponentPtr<TKZQUpdateSQL> FUpdate;
  TComponentPtr<TProbeCachedQuery> FQuery;
};

TEST_F(ApplyCount, TwoAppliesWithoutCommitSendTheChangesTwice) {
  FQuery->ApplyUpdates();
  FQuery->ApplyUpdates();
  // Without a commit the entry is still in the log, so the second apply sends it again: 10 + 1 + 1
  // = 12.
  EXPECT_EQ(Qty(), 12);
  EXPECT_EQ(FQuery->ChangeCount(), 1);
}

TEST_F(ApplyCount, FlushingCommitsWhatTheProviderCommitted) {
  // Outside a transaction, flushing applies and commits, leaving an empty log; the second flush
  // and the apply then send nothing, so QTY stays 11.
  FQuery->FlushBuffers();
  EXPECT_EQ(FQuery->ChangeCount(), 0);
  FQuery->FlushBuffers();
  FQuery->ApplyUpdates();
  EXPECT_EQ(Qty(), 11);
}

TEST_F(ApplyCount, FlushingInsideATransactionLeavesTheLogToTheCaller) {
  TKZQDatabase *database = FQuery->Database();
  database->StartTransaction();
  // Inside the caller's transaction, flushing sends the change but keeps the entry until the
  // caller commits and calls CommitUpdates.
  FQuery->FlushBuffers();
  EXPECT_EQ(FQuery->ChangeCount(), 1);
  database->Commit();
  FQuery->CommitUpdates();
  EXPECT_EQ(FQuery->ChangeCount(), 0);
  EXPECT_EQ(Qty(), 11);
}

}  // namespace
