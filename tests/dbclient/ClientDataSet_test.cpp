// The client data set and its provider over an in-memory source that logs the statements the
// resolver sends it: packets, the change log, applying, reconciling, filters and indexes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dbclient/ClientDataSet.h"
#include "platform/db/ServerDialect.h"
#include "platform/dbclient/Delta.h"
#include "tests/support/MemDataSet.h"

namespace Plexaro {

// In the namespace of Variant so gtest can find it to print failed comparisons. An Unassigned
// value and a Null one print differently, which matters where OldValue and NewValue are compared.
inline void PrintTo(const Variant &v, std::ostream *os) {
  if (v.IsEmpty())
    *os << "Unassigned";
  else if (v.IsNull())
    *os << "Null";
  else
    *os << VarTypeName(v.VarType()) << "(" << v.AsString() << ")";
}

namespace {

// A source that runs no SQL: it logs each statement with its parameter values and answers
// the rows affected that the test scripts.
class TLoggingSource : public Testing::TMemDataSet {
 public:
  using TMemDataSet::TMemDataSet;
  // Each statement the resolver ran, with its parameter values in brackets, plus "start", "commit"
  // and "rollback" entries. Tests compare the whole sequence.
  std::vector<std::string> Log;
  // An optional script that may throw to fail a statement or return a row count. When it is unset,
  // every statement reports one row.
  std::function<int(const std::string &sql, TParams *params)> Execute;
  // PSInTransaction answers from this flag; a test sets it to true to act as a transaction the
  // caller already holds.
  bool Transaction = false;

  // The table the generated statements name.
  std::string PSGetTableName() override { return "ITEMS"; }
  int PSExecuteStatement(const std::string &sql, TParams *params, TComponentPtr<TDataSet> *) override {
    std::string line = sql;
    // Parameters are appended in their order, as " [value]", with a Null one shown as "[NULL]".
    // For example: "update ITEMS set NAME = ? where ID = ? [Two] [2]".
    for (int i = 0; params && i < params->Count(); ++i)
      line += " [" + (params->Items(i)->IsNull() ? std::string("NULL") : params->Items(i)->AsString()) + "]";
    Log.push_back(line);
    // The row count returned is what the provider sees. A 0 is taken as a row that was not found,
    // as the reconcile test shows.
    return Execute ? Execute(sql, params) : 1;
  }
  bool PSInTransaction() override { return Transaction; }
  void PSStartTransaction() override {
    Log.push_back("start");
    Transaction = true;
  }
  void PSEndTransaction(bool commit) override {
    Log.push_back(commit ? "commit" : "rollback");
    Transaction = false;
  }
};

// A source, a provider over it and a client over the provider, wired in that order. Packets counts
// the client's record requests.
struct Items {
  TComponentPtr<TLoggingSource> Source = Make<TLoggingSource>();
  TComponentPtr<TDataSetProvider> Provider = Make<TDataSetProvider>();
  TComponentPtr<TClientDataSet> Client = Make<TClientDataSet>();
  int Packets = 0;

  explicit Items(int rows) {
    Source->FieldDefs().Add("ID", ftInteger);
    Source->FieldDefs().Add("NAME", ftString, 20);
    Source->FieldDefs().Add("PRICE", ftFloat);
    // Row i has ID i, NAME "Item i" and PRICE i*1.5, so row 2 has PRICE 3 and row 3 has PRICE 4.5;
    // those values appear in the expected statements below.
    for (int i = 1; i <= rows; ++i) Source->AddRecord({i, "Item " + std::to_string(i), i * 1.5});
    // As a data set marks its key after it opened: ID is the key, PRICE is the server's.
    Source->AfterOpen = [](TDataSet *ds) {
      ds->FieldByName("ID")->SetProviderFlags({pfInUpdate, pfInWhere, pfInKey});
      ds->FieldByName("PRICE")->SetReadOnly(true);
    };
    // The provider reads from the source and the client from the provider.
    Provider->SetDataSet(Source.get());
    Client->SetProvider(Provider.get());
    // The lambda captures this, so the count goes to the fixture object that was built here.
    Client->BeforeGetRecords = [this](TObject *, Variant &) { ++Packets; };
  }
  TField *Field(const std::string &name) { return Client->FieldByName(name); }
  // Moves the client's cursor onto the record with that ID and reports whether there is one.
  bool Find(int id) { return Client->Locate("ID", id, {}); }
  // Walks from the first record to the end, so the cursor ends past the last record.
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (Client->First(); !Client->Eof(); Client->Next()) ids.push_back(Field("ID")->AsInteger());
    return ids;
  }
  void EditName(int id, const std::string &name) {
    // A failed ASSERT here only returns from this helper; the test records the failure and carries
    // on.
    ASSERT_TRUE(Find(id));
    Client->Edit();
    Field("NAME")->SetAsString(name);
    Client->Post();
  }
};

struct FetchCase {
  // The client's packet size, where -1 fetches everything and 0 fetches no rows.
  int PacketRecords;
  bool FetchOnDemand;
  int AfterOpen;
  int AfterWalk;
  int Packets;
};

TEST(ClientDataSetTest, FetchesInPacketsOnDemand) {
  const FetchCase cases[] = {
      {100, true, 100, 250, 3}, {-1, true, 250, 250, 1}, {0, true, 0, 0, 1}, {100, false, 100, 100, 1}};
  for (const FetchCase &c : cases) {
    SCOPED_TRACE(c.PacketRecords);
    // A fresh fixture per case, so neither the packet count nor the fetched records carry over.
    Items t(250);
    t.Client->SetPacketRecords(c.PacketRecords);
    t.Client->SetFetchOnDemand(c.FetchOnDemand);
    t.Client->Open();
    EXPECT_EQ(t.Client->RecordCount(), c.AfterOpen);
    int walked = 0;
    for (; !t.Client->Eof(); t.Client->Next()) ++walked;
    EXPECT_EQ(walked, c.AfterWalk);
    EXPECT_EQ(t.Client->RecordCount(), c.AfterWalk);
    EXPECT_EQ(t.Packets, c.Packets);
  }
}

TEST(ClientDataSetTest, NextPacketKeepsThePositionAndLastFetchesTheRest) {
  Items t(250);
  t.Client->SetPacketRecords(100);
  t.Client->Open();
  // Moving 99 from record 1 lands on record 100, the last one of the first packet.
  t.Client->MoveBy(99);
  EXPECT_EQ(t.Client->RecNo(), 100);
  EXPECT_EQ(t.Client->RecordCount(), 100);
  t.Client->Next();  // past the first packet
  EXPECT_EQ(t.Client->RecNo(), 101);
  EXPECT_EQ(t.Field("ID")->AsInteger(), 101);
  // Stepping past record 100 fetched exactly one more packet: 100 + 100 = 200.
  EXPECT_EQ(t.Client->RecordCount(), 200);
  // 50 rows are still waiting at the provider.
  EXPECT_FALSE(t.Client->ProviderEOF());
  t.Client->Last();
  EXPECT_EQ(t.Client->RecordCount(), 250);
  EXPECT_EQ(t.Field("ID")->AsInteger(), 250);
  EXPECT_TRUE(t.Client->ProviderEOF());

  Items locate(250);
  locate.Client->SetPacketRecords(100);
  locate.Client->Open();
  EXPECT_TRUE(locate.Find(230));  // searching fetches the packets it needs
  EXPECT_EQ(locate.Field("ID")->AsInteger(), 230);
  EXPECT_EQ(locate.Client->RecordCount(), 250);

  Items explicitFetch(250);
  explicitFetch.Client->SetPacketRecords(100);
  explicitFetch.Client->SetFetchOnDemand(false);
  explicitFetch.Client->Open();
  // GetNextPacket returns how many records it fetched, here rows 101 to 200.
  EXPECT_EQ(explicitFetch.Client->GetNextPacket(), 100);
  explicitFetch.Client->FetchAll();
  EXPECT_EQ(explicitFetch.Client->RecordCount(), 250);
  // Fetching explicitly leaves the cursor where it was, on record 1.
  EXPECT_EQ(explicitFetch.Field("ID")->AsInteger(), 1);
}

TEST(ClientDataSetTest, ProviderFlagsAndReadOnlyMarksReachTheClientFields) {
  Items t(3);
  t.Client->Open();
  EXPECT_EQ(t.Field("ID")->ProviderFlags(), (TProviderFlags{pfInUpdate, pfInWhere, pfInKey}));
  // NAME was given no flags at the source, so it carries DefaultProviderFlags.
  EXPECT_EQ(t.Field("NAME")->ProviderFlags(), DefaultProviderFlags);
  EXPECT_FALSE(t.Field("ID")->ReadOnly());
  EXPECT_TRUE(t.Field("PRICE")->ReadOnly());
  EXPECT_EQ(t.Field("NAME")->Size(), 20);
  // The key travels on in the delta: the resolver's WHERE for key-only updates uses it.
  t.Provider->SetUpdateMode(upWhereKeyOnly);
  t.EditName(2, "Two");
  t.Client->ApplyUpdates(0);
  // In key-only mode the WHERE uses the key field alone. The SET values come before the WHERE
  // values: [Two] then [2].
  EXPECT_EQ(t.Source->Log, (std::vector<std::string>{"start", "update ITEMS set NAME = ? where ID = ? [Two] [2]", "commit"}));
}

TEST(ClientDataSetTest, ChangeLogCollapsesEditsAndForgetsCancelledInserts) {
  Items t(5);
  t.Client->Open();

  t.Client->Append();
  t.Field("ID")->SetAsInteger(99);
  // One inserted record is one change.
  t.Client->Post();
  EXPECT_EQ(t.Client->ChangeCount(), 1);
  t.Client->Delete();  // the insert goes without a trace
  EXPECT_EQ(t.Client->ChangeCount(), 0);
  EXPECT_EQ(t.Client->RecordCount(), 5);

  t.EditName(2, "first");
  t.EditName(2, "second");
  // Two edits of the same record collapse into one change.
  EXPECT_EQ(t.Client->ChangeCount(), 1);
  EXPECT_EQ(t.Client->UpdateStatus(), usModified);
  // OldValue keeps the value from before the first edit, not the value between the two edits.
  EXPECT_EQ(t.Field("NAME")->OldValue(), Variant("Item 2"));
  EXPECT_EQ(t.Field("NAME")->NewValue(), Variant("second"));
  EXPECT_EQ(t.Field("NAME")->CurValue(), Variant("second"));
  EXPECT_TRUE(t.Field("ID")->NewValue().IsEmpty());  // unchanged: Unassigned

  t.Client->Insert();
  t.Field("ID")->SetAsInteger(50);
  t.Client->Post();
  t.Client->Edit();
  t.Field("NAME")->SetAsString("fifty");
  t.Client->Post();
  // An inserted record edited afterwards stays an insert, as one change.
  EXPECT_EQ(t.Client->UpdateStatus(), usInserted);
  // An inserted record has no old values, so OldValue is Null.
  EXPECT_TRUE(t.Field("NAME")->OldValue().IsNull());
  EXPECT_EQ(t.Field("NAME")->NewValue(), Variant("fifty"));
  EXPECT_TRUE(t.Field("PRICE")->NewValue().IsEmpty());
  // The edit of record 2 and the insert of 50.
  EXPECT_EQ(t.Client->ChangeCount(), 2);

  ASSERT_TRUE(t.Find(2));
  t.Client->Delete();  // a modified record deleted is one change, with its original values
  EXPECT_EQ(t.Client->ChangeCount(), 2);
  t.Client->SetStatusFilter({usDeleted});
  ASSERT_EQ(t.Client->RecordCount(), 1);
  // The deleted record shows its original NAME, not "second".
  EXPECT_EQ(t.Field("NAME")->AsString(), "Item 2");
  t.Client->SetStatusFilter({});

  // CancelUpdates undoes every logged change: the insert of 50 goes, record 2 comes back with its
  // first name.
  t.Client->CancelUpdates();
  EXPECT_EQ(t.Client->ChangeCount(), 0);
  EXPECT_EQ(t.Ids(), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(t.Find(2));
  EXPECT_EQ(t.Field("NAME")->AsString(), "Item 2");

  t.EditName(3, "kept");
  // MergeChangeLog takes the current values as the base, so OldValue becomes the edited value.
  t.Client->MergeChangeLog();
  EXPECT_EQ(t.Client->ChangeCount(), 0);
  EXPECT_EQ(t.Field("NAME")->AsString(), "kept");
  EXPECT_EQ(t.Field("NAME")->OldValue(), Variant("kept"));

  // With logging off, edits still change the record but add nothing to the log.
  t.Client->SetLogChanges(false);
  t.EditName(4, "unlogged");
  EXPECT_EQ(t.Client->ChangeCount(), 0);

  t.Client->SetLogChanges(true);
  t.EditName(5, "logged");
  // EmptyDataSet drops the records and the logged change on record 5 together.
  t.Client->EmptyDataSet();
  EXPECT_EQ(t.Client->RecordCount(), 0);
  EXPECT_EQ(t.Client->ChangeCount(), 0);
  EXPECT_TRUE(t.Client->Eof());
}

// A server that reserves NAME, reads bare names in upper case, knows no DEFAULT VALUES and
// compares floats in a form of its own.
class TStrictDialect : public TServerDialect {
 public:
  // Only NAME is reserved, so only NAME is quoted in the expected statements.
  bool IsReservedWord(std::string_view word) const override { return SameText(word, "NAME"); }
  // The tokenizer rules of Firebird, which read bare names in upper case.
  TSqlDialect Dialect() const override { return TSqlDialect::Firebird(); }
  // Without DEFAULT VALUES, a record with no values is written as "insert into ... () values ()".
  bool HasInsertDefaultValues() const override { return false; }
  // Wraps both sides of a float comparison, so PRICE compared with its parameter reads "cmp(PRICE)
  // = cmp(?)".
  std::string ComparableValue(const std::string &sql, TFieldType type) const override {
    return type == ftFloat ? "cmp(" + sql + ")" : sql;
  }
};

// Any source that answers the provider interface's dialect and command text is written for
// as its server reads statements: the table as its statement writes it, reserved names quoted.
TEST(ClientDataSetTest, ResolverWritesInTheDialectTheSourceReports) {
  // A logging source that reports a mixed-case table name, a double quote as its quote character,
  // the strict dialect and a command text.
  class TDialectSource : public TLoggingSource {
   public:
    using TLoggingSource::TLoggingSource;
    TStrictDialect Rules;
    std::string PSGetTableName() override { return "Items"; }
    std::string PSGetQuoteChar() override { return "\""; }
    const TServerDialect *PSGetDialect() override { return &Rules; }
    std::string PSGetCommandText() override { return "select * from \"Items\" where 1 = 1"; }
  };
  // The fixture's own source is built but not used: the provider is pointed at this source
  // instead.
  Items t(3);
  auto source = Make<TDialectSource>();
  source->FieldDefs().Add("ID", ftInteger);
  source->FieldDefs().Add("NAME", ftString, 20);
  source->FieldDefs().Add("PRICE", ftFloat);
  for (int i = 1; i <= 3; ++i) source->AddRecord({i, "Item " + std::to_string(i), i * 1.5});
  // The same key flags and read-only PRICE as the fixture's source.
  source->AfterOpen = t.Source->AfterOpen;
  t.Provider->SetDataSet(source.get());
  t.Provider->SetUpdateMode(upWhereAll);
  t.Client->Open();
  t.EditName(2, "Two");
  t.Client->Append();
  // An appended record with no value assigned.
  t.Client->Post();
  EXPECT_EQ(t.Client->ApplyUpdates(0), 0);
  // "Items" is quoted because its bare spelling would read in upper case, and NAME because it is
  // reserved. ID and PRICE stay bare. Under upWhereAll the WHERE holds the old values, [2] [Item
  // 2] [3], where 3 is row 2's price.
  EXPECT_EQ(source->Log, (std::vector<std::string>{
                             "start",
                             "update \"Items\" set \"NAME\" = ? where ID = ? and \"NAME\" = ? and cmp(PRICE) = cmp(?) "
                             "[Two] [2] [Item 2] [3]",
                             "insert into \"Items\" () values ()", "commit"}));
}

struct ResolveCase {
  TUpdateMode Mode;
  std::string Modify;
  std::string Delete;
};

TEST(ClientDataSetTest, ResolverBuildsItsStatementsFromFlagsAndUpdateMode) {
  // upWhereAll compares every field in the WHERE, and the Null NAME of record 3 becomes "NAME is
  // null" with no parameter. upWhereChanged adds only the changed NAME to the key, so a delete
  // uses the key alone. In each mode the insert lists only the fields that were assigned.
  const ResolveCase cases[] = {
      {upWhereAll, "update ITEMS set NAME = ? where ID = ? and NAME = ? and PRICE = ? [Two] [2] [Item 2] [3]",
       "delete from ITEMS where ID = ? and NAME is null and PRICE = ? [3] [4.5]"},
      {upWhereChanged, "update ITEMS set NAME = ? where ID = ? and NAME = ? [Two] [2] [Item 2]",
       "delete from ITEMS where ID = ? [3]"},
      {upWhereKeyOnly, "update ITEMS set NAME = ? where ID = ? [Two] [2]", "delete from ITEMS where ID = ? [3]"},
  };
  for (const ResolveCase &c : cases) {
    // Each mode gets a fresh fixture, so the log starts empty.
    SCOPED_TRACE(c.Mode);
    Items t(3);
    t.Provider->SetUpdateMode(c.Mode);
    t.Client->Open();
    ASSERT_TRUE(t.Find(3));
    t.Client->Edit();
    // Clear makes NAME Null.
    t.Field("NAME")->Clear();
    t.Client->Post();
    t.Client->MergeChangeLog();  // record 3 now has a Null NAME on both sides
    t.EditName(2, "Two");
    ASSERT_TRUE(t.Find(3));
    t.Client->Delete();
    t.Client->Append();
    t.Field("ID")->SetAsInteger(7);
    t.Field("NAME")->SetAsString("New");
    t.Client->Post();
    // The return value is the number of records that failed.
    EXPECT_EQ(t.Client->ApplyUpdates(0), 0);
    // The expected log runs in the order the changes were made: modify, delete, insert, each
    // inside one transaction.
    EXPECT_EQ(t.Source->Log, (std::vector<std::string>{"start", c.Modify, c.Delete,
                                                       "insert into ITEMS (ID, NAME) values (?, ?) [7] [New]",
                                                       "commit"}));
    EXPECT_EQ(t.Client->ChangeCount(), 0);
  }
}

// A record whose values no column may take is refused and stays logged: not counted as
// applied, nor written as a row of defaults. A record that changed nothing is no failure.
TEST(ClientDataSetTest, ARecordTheResolverCannotWriteFailsAndStaysLogged) {
  Items t(2);
  // No field is marked pfInUpdate and PRICE is read-only, so neither the edited NAME nor the new
  // record's NAME has a column it can be written to.
  t.Source->AfterOpen = [](TDataSet *ds) {
    ds->FieldByName("ID")->SetProviderFlags({pfInWhere, pfInKey});
    ds->FieldByName("NAME")->SetProviderFlags({pfInWhere});
    ds->FieldByName("PRICE")->SetReadOnly(true);
  };
  t.Client->Open();
  t.EditName(1, "One");
  t.Client->Append();
  t.Field("NAME")->SetAsString("New");
  t.Client->Post();
  int errors = 0;
  // -1 sets no error limit, so both records are tried. The answer holds a result for each record.
  TReconcileData answer = t.Client->DoApplyUpdates(t.Client->Delta(), -1, errors);
  EXPECT_EQ(errors, 2);
  ASSERT_TRUE(answer);
  for (const auto &r : answer->Records) {
    EXPECT_FALSE(r.Applied);
    EXPECT_EQ(r.ErrorMessage, "Unable to write the record: none of its changed fields can be written to table ITEMS");
  }
  // No statement went out, yet the transaction was started and committed.
  EXPECT_EQ(t.Source->Log, (std::vector<std::string>{"start", "commit"}));
  t.Client->Reconcile(answer);
  // Both refused records stay in the log after the answer is reconciled.
  EXPECT_EQ(t.Client->ChangeCount(), 2);
  t.Client->CancelUpdates();
  t.EditName(2, "Item 2");  // the value it had
  t.Source->Log.clear();
  // Setting NAME to the value it already had gives an update that changes nothing; it counts as no
  // error and leaves no change behind.
  EXPECT_EQ(t.Client->ApplyUpdates(0), 0);
  EXPECT_EQ(t.Client->ChangeCount(), 0);
}

TEST(ClientDataSetTest, FailingRecordRollsBackTheProvidersTransactionAndKeepsTheLog) {
  Items t(4);
  // Any statement with a parameter "Bad" fails with a database error.
  t.Source->Execute = [](const std::string &, TParams *params) -> int {
    for (int i = 0; i < params->Count(); ++i)
      if (params->Items(i)->AsString() == "Bad") throw EDatabaseError("constraint failed");
    return 1;
  };
  t.Client->Open();
  t.EditName(1, "Good");
  t.EditName(2, "Bad");
  t.EditName(3, "Later");

  int errors = 0;
  // 0 allows no errors, so the run stops at the first failure and everything is rolled back.
  TReconcileData answer = t.Client->DoApplyUpdates(t.Client->Delta(), 0, errors);
  EXPECT_EQ(errors, 1);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->RolledBack);
  ASSERT_EQ(answer->Records.size(), 2u);  // the run ends at the failure
  for (const auto &r : answer->Records) EXPECT_FALSE(r.Applied);
  EXPECT_EQ(answer->Records[1].ErrorMessage, "constraint failed");
  EXPECT_EQ(t.Source->Log.front(), "start");
  EXPECT_EQ(t.Source->Log.back(), "rollback");
  // start, the update for "Good", the failed update for "Bad", rollback.
  EXPECT_EQ(t.Source->Log.size(), 4u);
  // Reconcile reports false because no record was applied.
  EXPECT_FALSE(t.Client->Reconcile(answer));
  EXPECT_EQ(t.Client->ChangeCount(), 3);  // nothing counts as applied

  // Without a limit the others go through and only the failing record stays logged.
  t.Source->Log.clear();
  // -1 allows any number of errors. The one failure is returned, and the other two records commit.
  EXPECT_EQ(t.Client->ApplyUpdates(-1), 1);
  EXPECT_EQ(t.Source->Log.back(), "commit");
  EXPECT_EQ(t.Client->ChangeCount(), 1);
  ASSERT_TRUE(t.Find(2));
  EXPECT_EQ(t.Client->UpdateStatus(), usModified);

  // Inside a transaction of the caller the provider neither starts nor ends one.
  t.Source->Log.clear();
  // Acts as a transaction the caller holds; Execute is cleared so every statement succeeds.
  t.Source->Transaction = true;
  t.Source->Execute = nullptr;
  EXPECT_EQ(t.Client->ApplyUpdates(0), 0);
  // Only the single logged update is there, with no start and no end.
  EXPECT_EQ(t.Source->Log.size(), 1u);
  // The provider leaves the caller's transaction open.
  EXPECT_TRUE(t.Source->Transaction);
}

TEST(ClientDataSetTest, UpdateErrorEventDecidesHowTheRunGoesOn) {
  const struct {
    TResolverResponse Response;
    int Errors;
    size_t Attempts;
    int ChangesLeft;
  } cases[] = {
      {rrSkip, 2, 3, 2}, {rrAbort, 1, 1, 3}, {rrIgnore, 0, 3, 2}, {rrMerge, 0, 3, 0}, {rrApply, 2, 5, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Response);
    Items t(3);
    t.Source->Execute = [](const std::string &, TParams *params) -> int {
      // Parameter 0 is the new NAME from the SET clause.
      if (params->Items(0)->AsString() != "ok") throw EDatabaseError("refused");
      return 1;
    };
    int events = 0;
    t.Provider->OnUpdateError = [&](TObject *, TCustomClientDataSet *delta, EUpdateError &e, TUpdateKind kind,
                                    TResolverResponse &response) {
      ++events;
      EXPECT_EQ(e.Message(), "refused");
      EXPECT_EQ(kind, ukModify);
      // The delta seen by the handler carries the record's new NAME.
      EXPECT_FALSE(delta->FieldByName("NAME")->NewValue().IsEmpty());
      response = c.Response;
    };
    t.Client->Open();
    t.EditName(1, "no");
    t.EditName(2, "ok");
    t.EditName(3, "no");
    EXPECT_EQ(t.Client->ApplyUpdates(-1), c.Errors);
    // Every case's log starts with "start" and ends with "commit", so two entries are subtracted.
    const size_t statements = t.Source->Log.size() - 2;  // without start and commit
    EXPECT_EQ(statements, c.Attempts);
    EXPECT_EQ(t.Client->ChangeCount(), c.ChangesLeft);
    // At least one; how many depends on the response.
    EXPECT_GE(events, 1);
  }
}

TEST(ClientDataSetTest, PropagatedValuesEnterTheRecordsAtReconcile) {
  for (bool propagate : {true, false}) {
    SCOPED_TRACE(propagate);
    Items t(2);
    // Only with this option do values set in the provider's events come back into the client's
    // records.
    if (propagate) t.Provider->SetOptions({poPropogateChanges});
    std::vector<std::string> events;
    t.Provider->AfterUpdateRecord = [&](TObject *, TDataSet *source, TCustomClientDataSet *delta, TUpdateKind kind) {
      events.push_back(kind == ukInsert ? "after insert" : "after other");
      EXPECT_EQ(source, t.Source.get());
      // The handler writes an ID into the delta as the server would; with propagation it replaces
      // the Null ID of the new record.
      if (kind == ukInsert) delta->FieldByName("ID")->SetNewValue(1000);  // the server's identity
    };
    t.Client->Open();
    t.Client->Append();
    t.Field("NAME")->SetAsString("new one");
    t.Client->Post();
    t.EditName(1, "changed");
    EXPECT_EQ(t.Client->ApplyUpdates(0), 0);
    // The modify of record 1 is handled before the insert, although the insert was logged first.
    EXPECT_EQ(events, (std::vector<std::string>{"after other", "after insert"}));
    EXPECT_EQ(t.Client->ChangeCount(), 0);
    EXPECT_EQ(t.Client->Locate("NAME", "new one", {}), true);
    // Without propagation, the ID that was never assigned stays Null.
    EXPECT_EQ(t.Field("ID")->Value(), propagate ? Variant(1000) : Variant::Null());
    // After reconciling, the record counts as unmodified.
    EXPECT_EQ(t.Client->UpdateStatus(), usUnmodified);
  }
}

TEST(ClientDataSetTest, AnswerKeptAcrossAReopenNamesNoRecordOfTheNewData) {
  Items t(3);
  t.Provider->SetOptions({poPropogateChanges});
  t.Provider->AfterUpdateRecord = [](TObject *, TDataSet *, TCustomClientDataSet *delta, TUpdateKind) {
    delta->FieldByName("NAME")->SetNewValue("from server");
  };
  t.Client->Open();
  t.EditName(1, "edited");
  int errors = 0;
  TReconcileData answer = t.Client->DoApplyUpdates(t.Client->Delta(), 0, errors);
  // One assert holds every condition, so Records[0] is read only after its size is known.
  ASSERT_TRUE(answer && answer->Records.size() == 1 && answer->Records[0].Applied);
  // Reopening fetches the data again, so the answer refers to records from before.
  t.Client->Close();
  t.Client->Open();
  // Reconcile still succeeds, but it must not write the propagated NAME into any record of the new
  // data.
  EXPECT_TRUE(t.Client->Reconcile(answer));
  EXPECT_EQ(t.Ids(), (std::vector<int>{1, 2, 3}));
  for (t.Client->First(); !t.Client->Eof(); t.Client->Next())
    EXPECT_NE(t.Field("NAME")->AsString(), "from server");
}

TEST(ClientDataSetTest, RecordAppliedByTheHandlerStillGetsItsAfterEvent) {
  Items t(2);
  int after = 0;
  // The handler reports each record as applied, so the resolver writes no statement for it.
  t.Provider->BeforeUpdateRecord = [](TObject *, TDataSet *, TCustomClientDataSet *, TUpdateKind, bool &applied) {
    applied = true;
  };
  t.Provider->AfterUpdateRecord = [&](TObject *, TDataSet *, TCustomClientDataSet *, TUpdateKind) { ++after; };
  t.Client->Open();
  t.EditName(1, "x");
  t.EditName(2, "y");
  EXPECT_EQ(t.Client->ApplyUpdates(0), 0);
  // Each of the two records still gets its after event.
  EXPECT_EQ(after, 2);
  EXPECT_EQ(t.Source->Log, (std::vector<std::string>{"start", "commit"}));
}

TEST(ClientDataSetTest, ReconcileErrorHandlerCanCancelTheFailedChange) {
  Items t(2);
  // Every statement reports 0 rows, which the resolver takes as a record that was not found.
  t.Source->Execute = [](const std::string &, TParams *) -> int { return 0; };  // row gone
  std::string message;
  t.Client->OnReconcileError = [&](TCustomClientDataSet *, EReconcileError &e, TUpdateKind kind,
                                   TReconcileAction &action) {
    message = e.Message();
    EXPECT_EQ(kind, ukModify);
    // raCancel undoes the failed change on the client.
    action = raCancel;
  };
  t.Client->Open();
  t.EditName(1, "lost");
  // The failure still counts as an error, even though the handler cancelled it.
  EXPECT_EQ(t.Client->ApplyUpdates(-1), 1);
  EXPECT_EQ(message, "Record not found or changed by another user");
  EXPECT_EQ(t.Client->ChangeCount(), 0);
  ASSERT_TRUE(t.Find(1));
  // The record shows its value from before the edit.
  EXPECT_EQ(t.Field("NAME")->AsString(), "Item 1");
}

TEST(ClientDataSetTest, StatusFilterShowsRecordsByUpdateStatus) {
  Items t(5);
  t.Client->Open();
  t.EditName(2, "changed");
  ASSERT_TRUE(t.Find(3));
  t.Client->Delete();
  t.Client->Append();
  t.Field("ID")->SetAsInteger(99);
  t.Client->Post();
  const struct {
    TUpdateStatusSet Filter;
    std::vector<int> Ids;
  } cases[] = {
      {{}, {1, 2, 4, 5, 99}},
      {{usDeleted}, {3}},
      {{usModified}, {2}},
      {{usInserted}, {99}},
      {{usModified, usInserted, usDeleted}, {2, 3, 99}},
      {{usUnmodified}, {1, 4, 5}},
  };
  for (const auto &c : cases) {
    t.Client->SetStatusFilter(c.Filter);
    EXPECT_EQ(t.Ids(), c.Ids);
  }
  t.Client->Close();
  // Setting a status filter on a closed data set throws.
  EXPECT_THROW(t.Client->SetStatusFilter({usDeleted}), EDatabaseError);
}

TEST(ClientDataSetTest, MergeChangeLogUnderAStatusFilterShowsWhatTheFilterNowSelects) {
  Items t(4);
  t.Client->Open();
  t.EditName(2, "changed");
  ASSERT_TRUE(t.Find(3));
  t.Client->Delete();
  t.Client->SetStatusFilter({usModified, usDeleted});
  ASSERT_EQ(t.Ids(), (std::vector<int>{2, 3}));
  // After merging, no record is modified or deleted any more, so the filter selects nothing.
  t.Client->MergeChangeLog();
  EXPECT_EQ(t.Client->ChangeCount(), 0);
  EXPECT_EQ(t.Ids(), (std::vector<int>{}));
  EXPECT_TRUE(t.Client->Eof());
  t.Client->SetStatusFilter({usUnmodified});
  // Merged deletes are gone for good, and record 2 is now unmodified with its new name.
  EXPECT_EQ(t.Ids(), (std::vector<int>{1, 2, 4}));
  ASSERT_TRUE(t.Find(2));
  EXPECT_EQ(t.Field("NAME")->AsString(), "changed");
  t.Client->SetStatusFilter({});
  EXPECT_EQ(t.Ids(), (std::vector<int>{1, 2, 4}));
}

TEST(ClientDataSetTest, FiltersCompareDateLiteralsAsDates) {
  auto cds = Make<TClientDataSet>();
  cds->FieldDefs().Add("ID", ftInteger);
  cds->FieldDefs().Add("DAY", ftDate);
  cds->FieldDefs().Add("AT", ftDateTime);
  cds->FieldDefs().Add("STAMP", ftTimeStamp);
  // A BCD column with its own size and precision, used in the AMOUNT filters below.
  cds->FieldDefs().Add("AMOUNT", ftFMTBcd, 2)->SetPrecision(10);
  cds->CreateDataSet();
  const struct {
    int Id, Month, Day, Hour;
    const char *Amount;
  } rows[] = {{1, 1, 5, 10, "1.50"}, {2, 1, 31, 0, "20.00"}, {3, 2, 1, 23, "-3.25"}};
  for (const auto &r : rows) {
    cds->Append();
    cds->FieldByName("ID")->SetAsInteger(r.Id);
    cds->FieldByName("DAY")->SetAsDateTime(EncodeDate(2024, r.Month, r.Day));
    cds->FieldByName("AT")->SetAsDateTime(EncodeDateTime(2024, r.Month, r.Day, r.Hour, 30, 0, 0));
    cds->FieldByName("STAMP")->SetValue(Variant(DateTimeToSQLTimeStamp(EncodeDateTime(2024, r.Month, r.Day, r.Hour, 30, 0, 0))));
    cds->FieldByName("AMOUNT")->SetAsBCD(TBcd::FromString(r.Amount));
    cds->Post();
  }
  const struct {
    const char *Filter;
    std::vector<int> Ids;
  } cases[] = {
      {"DAY >= '2024-01-05' and DAY < '2024-02-01'", {1, 2}},
      {"AT = '2024-01-05 10:30:00'", {1}},
      {"AT > '2024-01-31'", {2, 3}},
      {"STAMP < '2024-01-31 00:30:01'", {1, 2}},
      {"AMOUNT > 1.5", {2}},
      {"AMOUNT >= '1.50' and AMOUNT < 20", {1}},
      {"AMOUNT < 0 or DAY = '2024-01-05'", {1, 3}},
  };
  for (const auto &c : cases) {
    // For each case the filter is switched off, replaced and switched on again, so each case uses
    // only its own expression.
    cds->SetFiltered(false);
    cds->SetFilter(c.Filter);
    cds->SetFiltered(true);
    std::vector<int> ids;
    for (cds->First(); !cds->Eof(); cds->Next()) ids.push_back(cds->FieldByName("ID")->AsInteger());
    EXPECT_EQ(ids, c.Ids) << c.Filter;
  }
}

TEST(ClientDataSetTest, LocalIndexesSortStablyWithDescendingFields) {
  // The fixture starts with no rows; these rows are added to the source before the client opens.
  Items t(0);
  const struct {
    int Id;
    const char *Name;
    double Price;
  } rows[] = {{1, "B", 10}, {2, "a", 5}, {3, "B", 20}, {4, "A", 5}, {5, "A", 7}};
  for (const auto &r : rows) t.Source->AddRecord({r.Id, r.Name, r.Price});
  // NAME ascending and PRICE descending within equal names. The comparison is case-sensitive: A 7
  // (5), A 5 (4), B 20 (3), B 10 (1), then a 5 (2).
  t.Client->IndexDefs().Add("ByNamePriceDesc", "NAME;PRICE", {})->SetDescFields("PRICE");
  t.Client->IndexDefs().Add("ByNameNoCase", "NAME", {ixCaseInsensitive});
  t.Client->IndexDefs().Add("ByPriceDesc", "PRICE", {ixDescending});
  t.Client->SetIndexName("ByNamePriceDesc");
  t.Client->Open();
  EXPECT_EQ(t.Ids(), (std::vector<int>{5, 4, 3, 1, 2}));

  const struct {
    const char *IndexName;
    const char *IndexFieldNames;
    std::vector<int> Ids;
  } cases[] = {
      {"ByNameNoCase", "", {2, 4, 5, 1, 3}},  // equal keys keep their natural order
      {"ByPriceDesc", "", {3, 1, 5, 2, 4}},
      {"", "NAME;PRICE", {4, 5, 1, 3, 2}},
      {"", "", {1, 2, 3, 4, 5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.IndexName) + c.IndexFieldNames);
    // A non-empty index name wins; otherwise the field list is set, and an empty field list
    // removes the order.
    if (*c.IndexName)
      t.Client->SetIndexName(c.IndexName);
    else
      t.Client->SetIndexFieldNames(c.IndexFieldNames);
    EXPECT_EQ(t.Ids(), c.Ids);
  }

  t.Client->SetIndexName("ByPriceDesc");
  t.Client->Append();
  t.Field("ID")->SetAsInteger(6);
  t.Field("NAME")->SetAsString("C");
  t.Client->Post();
  // After Post the cursor stays on the new record.
  EXPECT_EQ(t.Field("ID")->AsInteger(), 6);
  EXPECT_EQ(t.Ids(), (std::vector<int>{3, 1, 5, 2, 4, 6}));  // a Null price sorts last descending
  EXPECT_THROW(t.Client->SetIndexName("NoSuchIndex"), EDatabaseError);
  // A failed SetIndexName keeps the index that was in use.
  EXPECT_EQ(t.Client->IndexName(), "ByPriceDesc");
}

TEST(ClientDataSetTest, ReadOnlyCanChangeWhileOpen) {
  Items t(2);
  t.Client->SetReadOnly(true);
  t.Client->Open();
  // Editing a read-only data set throws.
  EXPECT_THROW(t.Client->Edit(), EDatabaseError);
  t.Client->SetReadOnly(false);
  t.Client->Edit();
  t.Field("NAME")->SetAsString("now");
  t.Client->Post();
  // Once writable again while still open, the edit is logged.
  EXPECT_EQ(t.Client->ChangeCount(), 1);
}

TEST(ClientDataSetTest, ClonedCursorSharesTheRecords) {
  Items t(3);
  t.Client->Open();
  auto clone = Make<TClientDataSet>();
  // The clone's second argument is true.
  clone->CloneCursor(t.Client.get(), true);
  EXPECT_EQ(clone->RecordCount(), 3);
  t.EditName(2, "shared");
  ASSERT_TRUE(clone->Locate("ID", 2, {}));
  EXPECT_EQ(clone->FieldByName("NAME")->AsString(), "shared");
  clone->Delete();
  EXPECT_EQ(t.Client->RecordCount(), 2);
  // A delete through the clone changes the original's records and change log.
  EXPECT_EQ(t.Client->ChangeCount(), 1);
  t.Client->Close();
  EXPECT_EQ(clone->RecordCount(), 2);  // the clone keeps the records it shares
}

}  // namespace
}  // namespace Plexaro

namespace Plexaro {
namespace {

// The typed readers of a record held in the store give what they give through the field's
// Variant: one column per type, a record of values and one of NULLs, read while browsing (in
// place) and while editing (through the record buffer).
TEST(ClientDataSetTest, TypedReadersFromTheStoreMatchTheVariant) {
  struct Column {
    const char *Name;
    TFieldType Type;
    int Size;
    Variant Value;
  };
  TSQLTimeStamp blank{};
  // Each column holds a value that tests its reader: an empty string, a fixed-length text with
  // trailing blanks, INT32_MIN, a large 64-bit integer, a fraction, a time with milliseconds, a
  // default-constructed timestamp, a negative BCD, bytes including 0 and 255, and a memo with a
  // line break.
  const std::vector<Column> columns = {
      {"S", ftString, 40, Variant(std::string("a text longer than sixteen bytes"))},
      {"E", ftString, 10, Variant(std::string())},
      {"FC", ftFixedChar, 6, Variant(std::string("ab    "))},
      {"I", ftInteger, 0, Variant(INT32_MIN)},
      {"SI", ftSmallint, 0, Variant(-7)},
      {"L", ftLargeint, 0, Variant(9007199254740993LL)},
      {"F", ftFloat, 0, Variant(0.1)},
      {"B", ftBoolean, 0, Variant(true)},
      {"D", ftDate, 0, Variant(TDateTime(EncodeDate(2024, 2, 29)))},
      {"T", ftTime, 0, Variant(TDateTime(EncodeTime(13, 45, 7, 89)))},
      {"DT", ftDateTime, 0, Variant(EncodeDateTime(1899, 12, 29, 6, 0, 0, 1))},
      {"TS", ftTimeStamp, 0, Variant(DateTimeToSQLTimeStamp(EncodeDateTime(2100, 3, 1, 0, 0, 0, 999)))},
      {"TZ", ftTimeStamp, 0, Variant(blank)},
      {"BCD", ftFMTBcd, 2, Variant(TBcd::FromString("-12.50"))},
      {"BL", ftBlob, 0, Variant(TBytes{0, 255, 'A'})},
      {"M", ftMemo, 0, Variant(std::string("memo\nlines"))},
  };
  auto cds = Make<TClientDataSet>();
  for (const Column &c : columns) cds->FieldDefs().Add(c.Name, c.Type, c.Size);
  cds->CreateDataSet();
  // Record 1 gets every value; record 2 has no field assigned, so every field is Null.
  for (const bool nulls : {false, true}) {
    cds->Append();
    if (!nulls)
      for (const Column &c : columns) cds->FieldByName(c.Name)->SetValue(c.Value);
    cds->Post();
  }
  // What each reader made of the Variant before the store answered in place.
  const auto text = [](TField *f) {
    const Variant v = f->Value();
    // A Null field reads as an empty text.
    if (v.IsEmptyOrNull()) return std::string();
    if (v.VarType() == varBytes) {
      const TBytes b = v.AsBytes();
      // Bytes are compared as raw characters.
      return std::string(b.begin(), b.end());
    }
    if (f->DataType() == ftDate || f->DataType() == ftTime) {
      // Date and time columns are read from DateTimeToStr: the part before the first space for a
      // date, the part after it for a time.
      const std::string all = DateTimeToStr(v.AsDateTime());
      const size_t space = all.find(' ');
      return f->DataType() == ftDate ? all.substr(0, space) : all.substr(space + 1);
    }
    return v.AsString();
  };
  // Four passes: each record, browsing and then editing.
  for (const bool editing : {false, true})
    for (const int record : {1, 2}) {
      cds->SetRecNo(record);
      // Editing makes the readers go through the record buffer, not through the store in place.
      if (editing) cds->Edit();
      for (const Column &c : columns) {
        TField *f = cds->FieldByName(c.Name);
        SCOPED_TRACE(std::string(c.Name) + (editing ? " editing" : " browsing") + " record " + std::to_string(record));
        const Variant v = f->Value();
        // A field is Null exactly when its Variant is empty or Null.
        EXPECT_EQ(f->IsNull(), v.IsEmptyOrNull());
        EXPECT_EQ(f->AsString(), text(f));
        if (v.IsEmptyOrNull()) {
          // A Null field reads as zero, a zero date-time or false in every typed reader.
          EXPECT_EQ(f->AsLargeInt(), 0);
          EXPECT_EQ(f->AsFloat(), 0.0);
          EXPECT_EQ(f->AsDateTime().Value(), 0.0);
          EXPECT_FALSE(f->AsBoolean());
          continue;
        }
        switch (v.VarType()) {
          case varInteger:
          case varInt64:
            EXPECT_EQ(f->AsLargeInt(), v.AsInt64());
            EXPECT_EQ(f->AsFloat(), v.AsDouble());
            // AsInteger is checked only where the value fits in 32 bits, so the 64-bit column
            // skips it.
            if (v.AsInt64() >= INT32_MIN && v.AsInt64() <= INT32_MAX) {
              EXPECT_EQ(f->AsInteger(), v.AsInteger());
            }
            break;
          case varDouble: EXPECT_EQ(f->AsFloat(), v.AsDouble()); break;
          case varBoolean: EXPECT_EQ(f->AsBoolean(), v.AsBoolean()); break;
          case varDate: EXPECT_EQ(f->AsDateTime().Value(), v.AsDateTime().Value()); break;
          default: break;
        }
      }
      // Cancel leaves no change behind, so the next pass reads the same stored values.
      if (editing) cds->Cancel();
    }
  // The store keeps a fixed-length text with its blanks: reading the stored values shows them.
  cds->SetRecNo(1);
  // AsString drops the trailing blanks of the fixed-length text by default.
  EXPECT_EQ(cds->FieldByName("FC")->AsString(), "ab");
  cds->SetDisableStringTrim(true);
  // With trimming disabled, the stored blanks show.
  EXPECT_EQ(cds->FieldByName("FC")->AsString(), "ab    ");
}

}  // namespace
}  // namespace Plexaro
