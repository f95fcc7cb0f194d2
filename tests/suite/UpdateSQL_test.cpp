// The update object: parameters filled from a delta's old and new values, the one-row check of
// every kind, statement changes reaching an existing query, the database its queries run on,
// and the links to its data set in both directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbclient/Delta.h"
#include "tests/suite/DataSetFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// Makes the protected ExecSQL public, so a test can run one kind's statement directly without a
// data set.
class TProbeUpdateSQL : public TKZQUpdateSQL {
 public:
  using TKZQUpdateSQL::TKZQUpdateSQL;
  using TKZQUpdateSQL::ExecSQL;
};

// Separates a parameter that was never assigned from one assigned Null. This lets the case table
// tell "left alone" apart from "set to Null".
std::string Show(const Variant &value) {
  if (value.IsEmpty()) return "unassigned";
  if (value.IsNull()) return "null";
  return value.AsString();
}

// Fixture with three parts, IDs 1 to 3. Record 2 is the only one with a non-Null NOTE.
class UpdateSQLTest : public Testing::DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Exec("create table PARTS (ID int not null primary key, NAME varchar(20), QTY int, NOTE text)");
    Exec("insert into PARTS values (1, 'bolt', 10, null), (2, 'nut', 20, 'brass'), (3, 'washer', 30, null)");
  }
  // Cached updates keep edits in the delta instead of writing them to the table, so
  // SetParamsFromDelta has something to read.
  TComponentPtr<TKZQQuery> CachedParts() {
    auto q = NewQuery("select * from PARTS order by ID");
    q->SetCachedUpdates(true);
    q->Open();
    return q;
  }
  // Wraps a copy of the data set's pending changes in a delta data set, which is the form
  // SetParamsFromDelta takes.
  static TComponentPtr<TDeltaDataSet> DeltaOf(TCustomClientDataSet &dataSet) {
    auto delta = Make<TDeltaDataSet>();
    delta->SetDelta(*dataSet.Delta());
    return delta;
  }
  // Appends the condition to a count over PARTS, so a test can check how many rows match it.
  int Count(const std::string &where) { return Value("select count(*) from PARTS where " + where).AsInteger(); }
};

// ---- Parameters from a delta

struct ParamCase {
  const char *param;
  const char *modified;  // after editing record 2: NAME nut -> screw, NOTE brass -> Null
  const char *inserted;  // after appending record 9 with NAME pin
};

// Parameters are matched to fields case-insensitively. An OLD_ prefix, in any case, selects the
// old value. A parameter with no matching field keeps its prior value, and that includes a bare
// "OLD_".
TEST_F(UpdateSQLTest, ParametersTakeOldAndNewValuesFromTheDelta) {
  const ParamCase cases[] = {
      {"NAME", "screw", "pin"},
      {"qty", "20", "null"},         // unchanged: the old value; an insert's unset field is Null
      {"Note", "null", "null"},      // changed to Null
      {"old_id", "2", "null"},       // the prefix in any case; an insert has no old values
      {"Old_Name", "nut", "null"},
      {"OLD_QTY", "20", "null"},
      {"EXTRA", "kept", "kept"},     // no field: keeps what it had
      {"OLD_", "kept too", "kept too"},
  };
  auto u = Make<TKZQUpdateSQL>();
  u->ModifySQL()->SetText(
      "update PARTS set NAME = :NAME, QTY = :qty, NOTE = :Note "
      "where ID = :old_id and NAME = :Old_Name and QTY = :OLD_QTY and :EXTRA = :OLD_");
  TKZQQuery *query = u->Query(ukModify);
  // The statement names eight distinct parameters, one for each case.
  ASSERT_EQ(query->ParamCount(), 8);

  auto q = CachedParts();
  ASSERT_TRUE(q->Locate("ID", 2, {}));
  q->Edit();
  q->FieldByName("NAME")->SetAsString("screw");
  q->FieldByName("NOTE")->Clear();
  q->Post();
  // These two are set before the fill, so the cases can show the fill leaves them untouched.
  query->ParamByName("EXTRA")->SetAsString("kept");
  query->ParamByName("OLD_")->SetAsString("kept too");
  u->SetParamsFromDelta(ukModify, DeltaOf(*q).get());
  for (const ParamCase &c : cases) EXPECT_EQ(Show(query->ParamByName(c.param)->Value()), c.modified) << c.param;
  // The parameter's type follows the field's type, not just its value.
  EXPECT_EQ(query->ParamByName("qty")->DataType(), ftInteger);

  // Discarding the cached edit leaves the appended record as the delta's only change.
  q->CancelUpdates();
  q->Append();
  q->FieldByName("ID")->SetAsInteger(9);
  q->FieldByName("NAME")->SetAsString("pin");
  q->Post();
  u->SetParamsFromDelta(ukModify, DeltaOf(*q).get());
  for (const ParamCase &c : cases) EXPECT_EQ(Show(query->ParamByName(c.param)->Value()), c.inserted) << c.param;
}

// Apply reads from the attached data set only while it is in cached update mode. Otherwise it
// raises an error prefixed with the data set's name.
TEST_F(UpdateSQLTest, ApplyFillsFromTheAttachedDataSetOnlyInCachedMode) {
  auto u = Make<TKZQUpdateSQL>();
  u->ModifySQL()->SetText("update PARTS set QTY = :QTY where ID = :OLD_ID");
  auto q = CachedParts();
  // Setting the update object also links it back to the query.
  q->SetUpdateObject(u.get());
  EXPECT_EQ(u->DataSet(), q.get());
  ASSERT_TRUE(q->Locate("ID", 3, {}));
  q->Edit();
  q->FieldByName("QTY")->SetAsInteger(33);
  q->Post();
  u->Apply(ukModify);
  EXPECT_EQ(Count("ID = 3 and QTY = 33"), 1);

  q->SetCachedUpdates(false);
  q->SetName("Parts");
  EXPECT_EQ(MessageOf([&] { u->Apply(ukModify); }), "Parts: Not in cached update mode");
}

// ---- One row per run

struct RowCountCase {
  const char *name;
  TUpdateKind kind;
  const char *sql;
  const char *afterwards;  // a condition that holds once the statement has run
};

void PrintTo(const RowCountCase &c, std::ostream *os) { *os << c.name; }

class RowCount : public UpdateSQLTest, public ::testing::WithParamInterface<RowCountCase> {};

// The statement runs, and its effect is committed to the table, before the row-count check raises.
// The afterwards condition proves the effect is there.
TEST_P(RowCount, OtherThanOneRowRaisesAfterTheStatementRan) {
  const RowCountCase &c = GetParam();
  auto u = Make<TProbeUpdateSQL>();
  u->SetDatabaseName("Main");
  u->SQL(c.kind)->SetText(c.sql);
  EXPECT_EQ(MessageOf([&] { u->ExecSQL(c.kind); }), "Update failed. Record changed or deleted by another user.");
  EXPECT_GT(Count(c.afterwards), 0) << c.afterwards;
}

// ModifyTwo touches IDs 1 and 2, and ModifyNone touches no row. InsertTwo adds IDs 11 and 12, and
// DeleteTwo leaves only ID 3. Each case gives a count other than one, and the case name becomes
// the test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RowCount,
    ::testing::Values(
        RowCountCase{"ModifyTwo", ukModify, "update PARTS set QTY = 0 where ID < 3", "ID < 3 and QTY = 0"},
        RowCountCase{"ModifyNone", ukModify, "update PARTS set QTY = 0 where ID = 99", "QTY <> 0"},
        RowCountCase{"InsertTwo", ukInsert, "insert into PARTS (ID, NAME) select ID + 10, NAME from PARTS where ID < 3",
                     "ID in (11, 12)"},
        RowCountCase{"DeleteTwo", ukDelete, "delete from PARTS where ID < 3", "ID = 3 and (select count(*) from PARTS) = 1"}),
    [](const auto &info) { return std::string(info.param.name); });

// Exactly one row deleted passes without error. Running the statement opens database Main on its
// own.
TEST_F(UpdateSQLTest, OneRowPassesAndOpensTheDatabase) {
  auto u = Make<TProbeUpdateSQL>();
  u->SetDatabaseName("Main");
  u->DeleteSQL()->SetText("delete from PARTS where ID = :ID");
  u->Query(ukDelete)->ParamByName("ID")->SetAsInteger(2);
  u->ExecSQL(ukDelete);
  EXPECT_EQ(Count("ID = 2"), 0);
  EXPECT_TRUE(u->Query(ukDelete)->Database()->Connected());
}

// ---- Statement text and the queries

TEST_F(UpdateSQLTest, ChangingATextReachesItsExistingQueryOnly) {
  // Setting new text on ModifySQL updates the query that already exists. Its parameters are parsed
  // again, so NAME disappears and QTY and OLD_ID follow in statement order. The text comes back
  // with a trailing newline.
  auto u = Make<TKZQUpdateSQL>();
  u->ModifySQL()->SetText("update PARTS set NAME = :NAME where ID = :OLD_ID");
  TKZQQuery *modify = u->Query(ukModify);
  modify->ParamByName("NAME")->SetAsString("old value");
  u->ModifySQL()->SetText("update PARTS set QTY = :QTY where ID = :OLD_ID");
  EXPECT_EQ(modify->SQL()->Text(), "update PARTS set QTY = :QTY where ID = :OLD_ID\n");
  ASSERT_EQ(modify->ParamCount(), 2);
  EXPECT_EQ(modify->Params()[0]->Name(), "QTY");
  EXPECT_EQ(modify->Params()[1]->Name(), "OLD_ID");

  TStringList lines;
  lines.Add("delete from PARTS");
  lines.Add("where ID = :OLD_ID");
  // SetDeleteSQL copies the lines and does not adopt the list. Each line becomes one newline-ended
  // line of the query text.
  u->SetDeleteSQL(&lines);
  EXPECT_NE(u->DeleteSQL(), &lines);
  EXPECT_EQ(u->Query(ukDelete)->SQL()->Text(), "delete from PARTS\nwhere ID = :OLD_ID\n");
  // The modify query is the same object as before and is still owned by the update object.
  EXPECT_EQ(u->Query(ukModify), modify);
  EXPECT_EQ(modify->Owner(), u.get());
}

// With no data set attached, the queries use the update object's own database name. Once a data
// set is attached, every kind follows that data set's name, including later changes to it.
TEST_F(UpdateSQLTest, QueriesFollowTheDatabaseOfTheAttachedDataSet) {
  auto u = Make<TKZQUpdateSQL>();
  u->SetDatabaseName("Loose");
  EXPECT_EQ(u->Query(ukInsert)->DatabaseName(), "Loose");
  auto q = NewQuery("select * from PARTS");
  q->SetCachedUpdates(true);
  q->SetUpdateObject(u.get());
  EXPECT_EQ(u->Query(ukInsert)->DatabaseName(), "Main");
  q->SetDatabaseName("Elsewhere");
  EXPECT_EQ(u->Query(ukInsert)->DatabaseName(), "Elsewhere");
  EXPECT_EQ(u->Query(ukModify)->DatabaseName(), "Elsewhere");
}

// ---- Links between the update object and its data set

TEST_F(UpdateSQLTest, EachSideForgetsTheOtherWhenItDies) {
  auto u = Make<TKZQUpdateSQL>();
  auto first = NewQuery("select * from PARTS");
  first->SetUpdateObject(u.get());
  {
    auto second = NewQuery("select * from PARTS");
    second->SetUpdateObject(u.get());
    EXPECT_EQ(u->DataSet(), second.get());
  }
  EXPECT_EQ(u->DataSet(), nullptr);
  EXPECT_EQ(first->UpdateObject(), u.get());  // the earlier data set still names it
  u.reset();
  EXPECT_EQ(first->UpdateObject(), nullptr);

  auto other = Make<TKZQUpdateSQL>();
  first->SetUpdateObject(other.get());
  first->SetUpdateObject(nullptr);
  EXPECT_EQ(other->DataSet(), first.get());  // replaced, it keeps its reference
  first.reset();
  EXPECT_EQ(other->DataSet(), nullptr);
}

}  // namespace
