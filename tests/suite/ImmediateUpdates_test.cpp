// Immediate updates: the generated statements by update mode, what the server keeps, rows
// affected other than one, refusals that leave the client as it was, awkward column names,
// keys with a Null part, identities and AutoRefresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;
using Testing::TProbeQuery;

namespace {

class ImmediateUpdatesTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table PARTS (ID int not null primary key, NAME varchar(20), QTY int check (QTY >= 0), NOTE text)");
    Exec("insert into PARTS values (1, 'bolt', 10, null), (2, 'nut', 20, 'brass'), (3, 'washer', 30, null)");
  }

  // Opens a TProbeQuery over PARTS in ID order, so the current record after Open is ID 1. The
  // update mode is set before Open, and it decides the where clause of every modify that the test
  // then reads back from Statements.
  TComponentPtr<TProbeQuery> Parts(TUpdateMode mode = upWhereAll) {
    auto q = NewQuery<TProbeQuery>("select * from PARTS order by ID", true);
    q->SetUpdateMode(mode);
    q->Open();
    return q;
  }
  // An ASSERT_TRUE failure inside this void helper returns only from EditTo and not from the test.
  // The caller then goes on with no edit started, and the test's later expectations report the
  // failure. The empty option set asks Locate for an exact match on ID.
  static void EditTo(TDataSet &q, int id, const std::string &field, const Variant &value) {
    ASSERT_TRUE(q.Locate("ID", id, {}));
    q.Edit();
    q.FieldByName(field)->SetValue(value);
  }
  // Reads a row back from the server as text, so the test checks what the server kept and not the
  // client's buffer. Row 1 after SetUp gives "bolt/10/null": coalesce turns a Null QTY or NOTE
  // into the word null. NAME is not wrapped, so under SQL rules a Null NAME would make the whole
  // text Null.
  std::string Row(int id) {
    return Text("select NAME || '/' || coalesce(QTY, 'null') || '/' || coalesce(NOTE, 'null') from PARTS where ID = " +
                std::to_string(id));
  }
};

// One case per update mode. It holds the name gtest prints and the two statement texts the
// ModifyText test expects, in posting order.
struct ModeCase {
  const char *name;
  TUpdateMode mode;
  const char *nameOnly;   // text after changing NAME
  const char *nameNote;   // text after changing NAME and the memo NOTE
};

// gtest calls this to print a parameter in failure messages, so a failing case shows only its mode
// name instead of the raw struct bytes.
void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

class ModifyText : public ImmediateUpdatesTest, public ::testing::WithParamInterface<ModeCase> {};

// Two posts in one open query: row 2 changes only NAME, then row 1 changes NAME and the text
// column NOTE. In every mode NOTE can appear in the set list but never in the where clause, even
// in WhereAll, and even though row 2 has a non-Null NOTE. ChangeCount of 0 shows that nothing is
// left pending after an immediate post.
TEST_P(ModifyText, IsGeneratedAndRun) {
  const ModeCase &c = GetParam();
  auto q = Parts(c.mode);
  EditTo(*q, 2, "NAME", "screw");
  q->Post();
  EditTo(*q, 1, "NAME", "pin");
  q->FieldByName("NOTE")->SetAsString("steel");
  q->Post();
  EXPECT_EQ(q->Statements, (std::vector<std::string>{c.nameOnly, c.nameNote}));
  EXPECT_EQ(Row(2), "screw/20/brass");
  EXPECT_EQ(Row(1), "pin/10/steel");
  EXPECT_EQ(q->ChangeCount(), 0);
}

// WhereAll compares ID, NAME and QTY. WhereChanged compares the key plus NAME but not the changed
// NOTE. WhereKeyOnly compares ID alone. The new values bind as :NAME, and the old values as :OLD_
// prefixed names.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModifyText,
    ::testing::Values(
        ModeCase{"WhereAll", upWhereAll,
                 "update PARTS set NAME = :NAME where ID = :OLD_ID and NAME = :OLD_NAME and QTY = :OLD_QTY",
                 "update PARTS set NAME = :NAME, NOTE = :NOTE where ID = :OLD_ID and NAME = :OLD_NAME and QTY = :OLD_QTY"},
        ModeCase{"WhereChanged", upWhereChanged, "update PARTS set NAME = :NAME where ID = :OLD_ID and NAME = :OLD_NAME",
                 "update PARTS set NAME = :NAME, NOTE = :NOTE where ID = :OLD_ID and NAME = :OLD_NAME"},
        ModeCase{"WhereKeyOnly", upWhereKeyOnly, "update PARTS set NAME = :NAME where ID = :OLD_ID",
                 "update PARTS set NAME = :NAME, NOTE = :NOTE where ID = :OLD_ID"}),
    [](const auto &info) { return std::string(info.param.name); });

// The insert lists only the two fields that were assigned, so QTY and NOTE come out Null on the
// server, which the text "rivet/null/null" shows. The delete binds :ID rather than :OLD_ID.
// RecordCount is 3 + 1 - 1.
TEST_F(ImmediateUpdatesTest, InsertAndDeleteTexts) {
  auto q = Parts(upWhereAll);
  q->Append();
  q->FieldByName("ID")->SetAsInteger(4);
  q->FieldByName("NAME")->SetAsString("rivet");
  q->Post();
  ASSERT_TRUE(q->Locate("ID", 2, {}));
  q->Delete();
  EXPECT_EQ(q->Statements, (std::vector<std::string>{"insert into PARTS (ID, NAME) values (:ID, :NAME)",
                                                      "delete from PARTS where ID = :ID"}));
  EXPECT_EQ(Row(4), "rivet/null/null");
  EXPECT_EQ(Value("select count(*) from PARTS where ID = 2").AsInteger(), 0);
  EXPECT_EQ(q->ChangeCount(), 0);
  EXPECT_EQ(q->RecordCount(), 3);
}

// The trigger counts every update statement run on PARTS. Setting NAME to its current value "bolt"
// leaves the record unchanged, so the post records an empty text and runs nothing: LOG stays 0,
// and the query returns to browse with nothing pending.
TEST_F(ImmediateUpdatesTest, AnEditWithoutChangeRunsNothing) {
  Exec("create table LOG (N int)");
  Exec("insert into LOG values (0)");
  Exec("create trigger PARTS_UPD after update on PARTS begin update LOG set N = N + 1; end");
  auto q = Parts(upWhereKeyOnly);
  EditTo(*q, 1, "NAME", "bolt");
  q->Post();
  EXPECT_EQ(q->Statements, (std::vector<std::string>{""}));
  EXPECT_EQ(Value("select N from LOG").AsInteger(), 0);
  EXPECT_EQ(q->ChangeCount(), 0);
  EXPECT_EQ(q->State(), dsBrowse);
}

// Both edits are on the same record. Key-only mode writes just the field changed in each edit, so
// the second statement sets QTY without repeating NAME, and the server ends with both values.
TEST_F(ImmediateUpdatesTest, SuccessiveKeyOnlyEditsWriteTheirOwnFields) {
  auto q = Parts(upWhereKeyOnly);
  EditTo(*q, 3, "NAME", "ring");
  q->Post();
  EditTo(*q, 3, "QTY", 31);
  q->Post();
  EXPECT_EQ(q->Statements, (std::vector<std::string>{"update PARTS set NAME = :NAME where ID = :OLD_ID",
                                                      "update PARTS set QTY = :QTY where ID = :OLD_ID"}));
  EXPECT_EQ(Row(3), "ring/31/null");
}

// ---- Rows affected other than one

TEST_F(ImmediateUpdatesTest, AModifyThatFindsNoRowRaisesAndKeepsTheEdit) {
  // The query reads QTY 10 before the server row changes to 11. The WhereAll update's "QTY =
  // :OLD_QTY" therefore matches no row.
  auto q = Parts(upWhereAll);
  Exec("update PARTS set QTY = 11 where ID = 1");  // someone else changed the row
  EditTo(*q, 1, "NAME", "pin");
  // A post that affects no row raises and keeps the record in dsEdit with the typed value. Only
  // Cancel brings back the buffered "bolt". The server row keeps the other change, 11.
  EXPECT_EQ(MessageOf([&] { q->Post(); }), "Update failed. Record changed or deleted by another user.");
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "pin");
  EXPECT_EQ(q->ChangeCount(), 0);
  q->Cancel();
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "bolt");
  EXPECT_EQ(Row(1), "bolt/11/null");
}

// DUP has no key and two equal rows, so the where-all update matches both. The post is expected to
// fail on the second affected row and undo both. InTransaction being false shows the post's own
// transaction does not stay open after the failure.
TEST_F(ImmediateUpdatesTest, AModifyOfTwoRowsIsRolledBack) {
  Exec("create table DUP (N int, V varchar(5))");
  Exec("insert into DUP values (1, 'a'), (1, 'a')");
  auto q = NewQuery("select * from DUP", true);
  q->Open();
  q->Edit();
  q->FieldByName("V")->SetAsString("b");
  EXPECT_EQ(MessageOf([&] { q->Post(); }), "Update failed. Record changed or deleted by another user.");
  EXPECT_EQ(Value("select count(*) from DUP where V = 'a'").AsInteger(), 2);
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_FALSE(q->Database()->SQLConnection()->InTransaction());
}

// SQLite lets the nullable B part of a composite primary key hold Null in two rows. The delete's
// "B is null" text then matches both rows. The test expects a refusal with both rows still on the
// server and in the client, and nothing pending.
TEST_F(ImmediateUpdatesTest, ADeleteOfTwoRowsIsRolledBack) {
  Exec("create table K (A int not null, B int, V varchar(5), primary key (A, B))");
  Exec("insert into K values (1, null, 'x'), (1, null, 'y')");
  auto q = NewQuery("select * from K", true);
  q->Open();
  EXPECT_EQ(MessageOf([&] { q->Delete(); }), "Delete failed. Record deleted by another user.");
  EXPECT_EQ(Value("select count(*) from K").AsInteger(), 2);
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->ChangeCount(), 0);
}

// The row is removed behind the query's back, so the delete affects zero rows and raises. The
// current record stays ID 1 in the client.
TEST_F(ImmediateUpdatesTest, ADeleteOfAGoneRowRaises) {
  auto q = Parts();
  Exec("delete from PARTS where ID = 1");
  EXPECT_EQ(MessageOf([&] { q->Delete(); }), "Delete failed. Record deleted by another user.");
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
}

// Here the caller's transaction is open before Post, so the failing two-row update is not undone
// by the post. The check query inside the same transaction still sees both rows as 'b'. Only the
// caller's Rollback, after Cancel resets the client edit, brings back the two 'a' rows.
TEST_F(ImmediateUpdatesTest, InsideTheCallersTransactionTheChangeStaysForTheCaller) {
  Exec("create table DUP (N int, V varchar(5))");
  Exec("insert into DUP values (1, 'a'), (1, 'a')");
  auto q = NewQuery("select * from DUP", true);
  q->Open();
  q->Database()->StartTransaction();
  q->Edit();
  q->FieldByName("V")->SetAsString("b");
  EXPECT_EQ(MessageOf([&] { q->Post(); }), "Update failed. Record changed or deleted by another user.");
  EXPECT_TRUE(q->Database()->InTransaction());
  auto check = NewQuery("select count(*) as C from DUP where V = 'b'");
  check->Open();
  EXPECT_EQ(check->FieldByName("C")->AsInteger(), 2);
  check->Close();
  q->Cancel();
  q->Database()->Rollback();
  EXPECT_EQ(Value("select count(*) from DUP where V = 'a'").AsInteger(), 2);
}

// ---- Refusals of the server

TEST_F(ImmediateUpdatesTest, ARefusedDeleteLeavesTheRecord) {
  // The trigger refuses deletes of ID 2 only, and the server's text is carried into the raised
  // message. The refused record stays current and counted. The following delete of ID 3 after Next
  // is accepted, leaving two rows.
  Exec("create trigger NODEL before delete on PARTS when old.ID = 2 begin select raise(abort, 'parts 2 stays'); end");
  auto q = Parts();
  ASSERT_TRUE(q->Locate("ID", 2, {}));
  EXPECT_NE(MessageOf([&] { q->Delete(); }).find("parts 2 stays"), std::string::npos);
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(q->ChangeCount(), 0);
  q->Next();
  q->Delete();  // the next delete is unaffected
  EXPECT_EQ(Value("select count(*) from PARTS").AsInteger(), 2);
}

// QTY has a check constraint, so -5 is refused by the server with a message that contains "CHECK".
// The edit stays open with nothing pending, and a corrected value posts normally. The second half
// repeats this for an insert: the state stays dsInsert until Cancel drops the appended record, so
// RecordCount goes back to 3.
TEST_F(ImmediateUpdatesTest, ARefusedPostKeepsTheEditAndWritesNothing) {
  auto q = Parts();
  EditTo(*q, 1, "QTY", -5);
  EXPECT_NE(MessageOf([&] { q->Post(); }).find("CHECK"), std::string::npos);
  EXPECT_EQ(q->State(), dsEdit);
  EXPECT_EQ(q->ChangeCount(), 0);
  q->FieldByName("QTY")->SetAsInteger(5);
  q->Post();
  EXPECT_EQ(Row(1), "bolt/5/null");

  q->Append();
  q->FieldByName("ID")->SetAsInteger(9);
  q->FieldByName("QTY")->SetAsInteger(-1);
  EXPECT_NE(MessageOf([&] { q->Post(); }).find("CHECK"), std::string::npos);
  EXPECT_EQ(q->State(), dsInsert);
  q->Cancel();
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_EQ(q->ChangeCount(), 0);
}

// ---- Names

struct NameCase {
  // Field name as the data set knows it, the expected text used in SQL, and the expected parameter
  // name.
  const char *field, *qualified, *param;
};

// In these cases NAME and _x1 stay bare. Names such as "order", "user", "Admin", names with a
// blank, dot or dash, and "1x" get double quotes, and an inner quote is doubled. For parameters a
// blank or dot becomes an underscore, "Admin" gains a leading @, and the rest stay as written.
TEST_F(ImmediateUpdatesTest, QualifiedNames) {
  const NameCase cases[] = {
      {"NAME", "NAME", "NAME"},          {"order", "\"order\"", "order"},     {"Admin", "\"Admin\"", "@Admin"},
      {"user", "\"user\"", "user"},       {"first name", "\"first name\"", "first_name"},
      {"a.b", "\"a.b\"", "a_b"},          {"it\"s", "\"it\"\"s\"", "it\"s"}, {"x-y", "\"x-y\"", "x-y"},
      {"_x1", "_x1", "_x1"},             {"1x", "\"1x\"", "1x"},
  };
  // The query is never opened: the test calls both name methods on a fresh instance.
  auto q = Make<TKZQQuery>();
  for (const NameCase &c : cases) {
    EXPECT_EQ(q->QualifiedFieldName(c.field), c.qualified) << c.field;
    EXPECT_EQ(q->QualifiedParamName(c.field), c.param) << c.field;
  }
}

// The columns include a reserved word, a mixed-case name, a blank, an embedded quote, and a pair X
// and OLD_X. OLD_X's new-value parameter :OLD_X has the same text as X's old-value parameter.
TEST_F(ImmediateUpdatesTest, AwkwardColumnNamesAreWrittenAndBound) {
  Exec("create table W (ID int primary key, \"order\" int, \"Admin\" varchar(9), \"first name\" varchar(9), "
       "\"it\"\"s\" varchar(9), X varchar(9), OLD_X varchar(9))");
  Exec("insert into W values (1, 5, 'adm', 'ann', 'q', 'x1', 'ox1')");
  auto q = NewQuery<TProbeQuery>("select * from W", true);
  q->Open();
  q->Edit();
  q->FieldByName("X")->SetAsString("x2");
  q->FieldByName("OLD_X")->SetAsString("ox2");
  q->FieldByName("Admin")->SetAsString("adm2");
  q->FieldByName("it\"s")->SetAsString("q2");
  q->Post();
  q->Append();
  q->FieldByName("ID")->SetAsInteger(2);
  q->FieldByName("order")->SetAsInteger(7);
  q->FieldByName("first name")->SetAsString("bob");
  q->FieldByName("X")->SetAsString("x3");
  q->FieldByName("OLD_X")->SetAsString("ox3");
  q->Post();
  // Only the four changed fields are set, in column order, while every column is compared. The
  // server read-back below checks that X and OLD_X each get their own value even though the text
  // uses :OLD_X twice.
  EXPECT_EQ(q->Statements[0],
            "update W set \"Admin\" = :@Admin, \"it\"\"s\" = :it\"s, X = :X, OLD_X = :OLD_X where ID = :OLD_ID and "
            "\"order\" = :OLD_order and \"Admin\" = :OLD_@Admin and \"first name\" = :OLD_first_name and "
            "\"it\"\"s\" = :OLD_it\"s and X = :OLD_X and OLD_X = :OLD_OLD_X");
  EXPECT_EQ(q->Statements[1],
            "insert into W (ID, \"order\", \"first name\", X, OLD_X) values (:ID, :order, :first_name, :X, :OLD_X)");
  EXPECT_EQ(Text("select \"Admin\" || '/' || \"it\"\"s\" || '/' || X || '/' || OLD_X from W where ID = 1"),
            "adm2/q2/x2/ox2");
  EXPECT_EQ(Text("select \"order\" || '/' || \"first name\" || '/' || X || '/' || OLD_X from W where ID = 2"),
            "7/bob/x3/ox3");
  // The current record is the inserted ID 2, so deleting it leaves only ID 1.
  q->Delete();
  EXPECT_EQ(Value("select count(*) from W").AsInteger(), 1);
}

// A table name that is no name as it stands ("stock items") is quoted whole; one the server
// reads as a name, even a word that is no plain identifier ("$" in it), goes in as written.
TEST_F(ImmediateUpdatesTest, ATableNameIsQuotedOnlyWhereItIsNoName) {
  // Each table name is run in full, and SCOPED_TRACE labels any failure with the name under test.
  for (const std::string table : {"\"stock items\"", "STOCK$1"}) {
    SCOPED_TRACE(table);
    Exec("create table " + table + " (ID int primary key, N int)");
    Exec("insert into " + table + " values (1, 1)");
    auto q = NewQuery<TProbeQuery>("select * from " + table, true);
    q->Open();
    q->Edit();
    q->FieldByName("N")->SetAsInteger(2);
    q->Post();
    // The table text in the statement must equal the name exactly as used in the select, quoted or
    // not.
    EXPECT_EQ(q->Statements[0], "update " + table + " set N = :N where ID = :OLD_ID and N = :OLD_N");
    EXPECT_EQ(Value("select N from " + table).AsInteger(), 2);
  }
}

// ---- Keys with a Null part

TEST_F(ImmediateUpdatesTest, TheDeleteTextFollowsTheNullsOfTheKey) {
  // Ascending order by B puts SQLite's Null first, so the record edited right after Open is (1,
  // null, 'n').
  Exec("create table K (A int not null, B int, V varchar(5), primary key (A, B))");
  Exec("insert into K values (1, null, 'n'), (1, 2, 'two'), (1, 3, 'three')");
  auto q = NewQuery<TProbeQuery>("select * from K order by B", true);
  q->Open();
  q->Edit();
  q->FieldByName("V")->SetAsString("m");
  q->Post();
  ASSERT_TRUE(q->Locate("B", 2, {}));
  q->Delete();
  ASSERT_TRUE(q->Locate("V", "m", {}));
  q->Delete();
  ASSERT_TRUE(q->Locate("B", 3, {}));
  q->Delete();
  // A Null key part is written as "B is null" with no parameter, in both the update and the
  // delete. A non-Null part binds :B, so each text follows the key values of its own record.
  EXPECT_EQ(q->Statements, (std::vector<std::string>{
                               "update K set V = :V where A = :OLD_A and B is null and V = :OLD_V",
                               "delete from K where A = :A and B = :B",
                               "delete from K where A = :A and B is null",
                               "delete from K where A = :A and B = :B",
                           }));
  EXPECT_EQ(Value("select count(*) from K").AsInteger(), 0);
}

// Without a key the delete is refused with no row removed. A modify of the same record still
// works, as the existing comment below notes.
TEST_F(ImmediateUpdatesTest, WithoutAKeyADeleteIsRefused) {
  Exec("create table NOKEY (N int)");
  Exec("insert into NOKEY values (1)");
  auto q = NewQuery("select * from NOKEY", true);
  q->Open();
  EXPECT_EQ(MessageOf([&] { q->Delete(); }), "Cannot update or delete record - no key specified");
  EXPECT_EQ(q->RecordCount(), 1);
  q->Edit();
  q->FieldByName("N")->SetAsInteger(2);
  q->Post();  // a modify has every field to find the row by
  EXPECT_EQ(Value("select N from NOKEY").AsInteger(), 2);
}

// ---- Identities and AutoRefresh

class IdentityTest : public ImmediateUpdatesTest {
 protected:
  // ITEMS' integer primary key lets SQLite pick the next ID for inserts that leave it out. STAMP
  // gets 'fresh' by default, and the trigger sets it to 'touched' only when NAME is updated.
  void SetUp() override {
    ImmediateUpdatesTest::SetUp();
    Exec("create table ITEMS (ID integer primary key, NAME varchar(20), STAMP varchar(10) default 'fresh')");
    Exec("insert into ITEMS (ID, NAME) values (1, 'one'), (2, 'two')");
    Exec("create trigger ITEMS_UPD after update of NAME on ITEMS begin "
         "update ITEMS set STAMP = 'touched' where ID = new.ID; end");
  }
  // AutoRefresh is set before Open, so it applies to every post the test makes.
  TComponentPtr<TKZQQuery> Items(bool autoRefresh) {
    auto q = NewQuery("select * from ITEMS order by ID", true);
    q->SetAutoRefresh(autoRefresh);
    q->Open();
    return q;
  }
  // ID is never assigned here, so the server supplies it on insert.
  static void AppendName(TDataSet &q, const std::string &name) {
    q.Append();
    q.FieldByName("NAME")->SetAsString(name);
    q.Post();
  }
};

// The server's new identity, 3 and then 4, is written back into the ID field of the posted record
// even without AutoRefresh.
TEST_F(IdentityTest, AnInsertTakesTheServersIdentity) {
  auto q = Items(false);
  AppendName(*q, "three");
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
  EXPECT_TRUE(q->FieldByName("STAMP")->IsNull());  // no refresh without AutoRefresh
  AppendName(*q, "four");
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(Text("select NAME from ITEMS where ID = 4"), "four");
}

// With AutoRefresh the inserted record reads back the default 'fresh' and the identity 3. The
// later edit of record 1 reads back 'touched' from the trigger.
TEST_F(IdentityTest, AutoRefreshReadsBackWhatTheServerMade) {
  auto q = Items(true);
  AppendName(*q, "three");
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(q->FieldByName("STAMP")->AsString(), "fresh");
  // The identity of the insert is not carried into the refresh of another record.
  ASSERT_TRUE(q->Locate("ID", 1, {}));
  q->Edit();
  q->FieldByName("NAME")->SetAsString("uno");
  q->Post();
  // ID 1 after the refresh shows the refresh found record 1 by its own key and not by the last
  // insert's identity. Record 3 is also still intact.
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "uno");
  EXPECT_EQ(q->FieldByName("STAMP")->AsString(), "touched");
  ASSERT_TRUE(q->Locate("ID", 3, {}));
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "three");
}

// Cached updates keep the edit pending: ChangeCount is 1 and the server still has "two".
// AutoRefresh must not read the server row over the pending value.
TEST_F(IdentityTest, AutoRefreshLeavesAPendingChangeAlone) {
  auto q = NewQuery("select * from ITEMS order by ID", false);
  q->SetCachedUpdates(true);
  q->SetAutoRefresh(true);
  q->Open();
  ASSERT_TRUE(q->Locate("ID", 2, {}));
  q->Edit();
  q->FieldByName("NAME")->SetAsString("dos");
  q->Post();
  EXPECT_EQ(q->FieldByName("NAME")->AsString(), "dos");  // a refresh would bring back "two"
  EXPECT_EQ(q->ChangeCount(), 1);
  EXPECT_EQ(Text("select NAME from ITEMS where ID = 2"), "two");
}

TEST_F(IdentityTest, ARecordPostedInAfterOpenGetsItsIdentity) {
  auto q = NewQuery("select * from ITEMS order by ID", true);
  // The handler posts an insert during Open itself, so the new identity must land in fields that
  // already exist at that point.
  q->AfterOpen = [](TDataSet *dataSet) {
    dataSet->Append();
    dataSet->FieldByName("NAME")->SetAsString("early");
    dataSet->Post();
  };
  q->Open();
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
  q->Close();
  q->Open();  // the fields of the first open are gone; the new ones serve
  // The handler runs again on the second Open, giving ID 4 and a second 'early' row on the server.
  EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(Value("select count(*) from ITEMS where NAME = 'early'").AsInteger(), 2);
}

}  // namespace

namespace {

// A result whose columns the driver traces to another table than the one the statement
// reads (as through a view) or to no table: only the table's own columns are written and
// compared; names the dialect reserves are quoted.
class ForeignColumnsTest : public Testing::SuiteTest {
 protected:
  // The fake script is cleared before the fake driver registers. The alias "Fake" written here is
  // the database name the test connects through.
  void SetUp() override {
    SuiteTest::SetUp();
    Dbx::TheFakeScript().Reset();
    Dbx::RegisterFakeDriver();
    WriteAliases(std::string("[Fake]\nDriverName=") + Dbx::FakeDriverName + "\n");
  }
  // The script is cleared again after the base teardown so no scripted answer or log reaches the
  // next test.
  void TearDown() override {
    SuiteTest::TearDown();
    Dbx::TheFakeScript().Reset();
  }
  // Builds an integer column traced to a base table and column. An empty base column marks the
  // column read-only, as for X, which traces to no table.
  static Dbx::ColumnDesc Column(const std::string &name, const std::string &table, const std::string &column) {
    Dbx::ColumnDesc c;
    c.Name = name;
    c.DataType = ftInteger;
    c.BaseTable = table;
    c.BaseColumn = column;
    c.ReadOnly = column.empty();
    return c;
  }
};

// GROUP is a reserved word of the scripted dialect. PK_T on T(ID) gives the key, B traces to
// OTHER, and X to nothing. The update and delete texts are given scripted answers, matched by
// prefix, so both calls complete.
TEST_F(ForeignColumnsTest, OnlyTheTablesOwnColumnsTakePart) {
  Dbx::FakeScript &script = Dbx::TheFakeScript();
  script.ReservedWords = {"GROUP"};
  Dbx::IndexInfo key;
  key.Table = "T";
  key.Name = "PK_T";
  key.Primary = key.Unique = true;
  key.Columns = {{"ID", true}};
  script.Indexes = {key};
  const std::string select = "select ID, \"GROUP\", B, X from T";
  script.On(select, {{Column("ID", "T", "ID"), Column("GROUP", "T", "GROUP"), Column("B", "OTHER", "B"),
                      Column("X", "", "")},
                     {{Variant(1), Variant(2), Variant(3), Variant(4)}}});
  script.On("update*", {{}, {}, 1});
  script.On("delete*", {{}, {}, 1});
  auto q = Make<TKZQQuery>();
  q->SetDatabaseName("Fake");
  q->SQL()->SetText(select);
  q->SetRequestLive(true);
  q->Open();
  q->Edit();
  q->FieldByName("GROUP")->SetAsInteger(20);
  q->Post();
  q->Delete();
  std::vector<std::string> written;
  // rfind(prefix, 0) == 0 is a prefix test, so only the executed update and delete lines are kept
  // from the fake driver's log.
  for (const std::string &line : script.LogLines())
    if (line.rfind("execute update", 0) == 0 || line.rfind("execute delete", 0) == 0)
      written.push_back(StringReplaceAll(line, "\n", ""));  // the text's own line break, where it has one
  // B and X are left out of both the set and where lists, and GROUP is quoted. The bound values
  // follow the ? order: new GROUP 20, old ID 1, old GROUP 2. The delete binds only the key, 1.
  EXPECT_EQ(written, (std::vector<std::string>{"execute update T set \"GROUP\" = ? where ID = ? and \"GROUP\" = ? [20, 1, 2]",
                                               "execute delete from T where ID = ? [1]"}));
}

}  // namespace
