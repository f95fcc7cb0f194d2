// The data set's state machine over the in-memory test data set: the order of its virtual
// steps, navigation, editing, refusals, state values, search and bookmarks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Strings.h"
#include "tests/support/MemDataSet.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::LogDataSetEvents;
using Plexaro::Testing::MessageOf;
using Plexaro::Testing::TMemDataSet;

namespace {

using Log = std::vector<std::string>;

// Adds an integer ID definition and a 20-character NAME definition, then stores each row as a
// record, leaving the data set closed. The name is the prefix of the messages checked below; an
// empty name drops that prefix, as the unnamed case in MessagesNameTheDataSet shows.
TComponentPtr<TMemDataSet> MakePeople(const std::vector<std::vector<Variant>> &rows,
                                      const std::string &name = "People") {
  auto ds = Make<TMemDataSet>();
  ds->SetName(name);
  ds->FieldDefs().Add("ID", ftInteger);
  ds->FieldDefs().Add("NAME", ftString, 20);
  for (const auto &row : rows) ds->AddRecord(row);
  return ds;
}

// ID and position match here (1/A, 2/B, 3/C), so tests can check RecNo against the ID field.
TComponentPtr<TMemDataSet> MakeABC() {
  return MakePeople({{1, "A"}, {2, "B"}, {3, "C"}});
}

// Reads the stored records directly, not through the cursor, so the result shows only what Post or
// Delete wrote. A pending edit or the current position does not change it; an insert of N before B
// reads "ANBC".
std::string Names(const TMemDataSet &ds) {
  std::string names;
  for (int i = 0; i < ds.StoredRecordCount(); ++i) names += ds.StoredRecord(i)[1].AsString();
  return names;
}

// Records the virtual steps of opening and closing, and the state each ran in.
class TStepDataSet : public TMemDataSet {
 public:
  using TMemDataSet::TMemDataSet;
  // Each override appends one entry before or after calling the base. Tests clear it between Open
  // and Close so each sequence is compared on its own.
  Log Steps;
  // When set, InternalOpen raises before the base opens anything, so a test can watch how Open
  // cleans up after a failure.
  bool FailInternalOpen = false;

  // Logged before the base runs, so the log shows SetActive as the entry point of both Open and
  // Close.
  void SetActive(bool value) override {
    Steps.push_back(value ? "SetActive(1)" : "SetActive(0)");
    TMemDataSet::SetActive(value);
  }

 protected:
  void OpenCursor(bool infoQuery) override {
    Steps.push_back(infoQuery ? "OpenCursor(info)" : "OpenCursor");
    TMemDataSet::OpenCursor(infoQuery);
  }
  void InternalOpen() override {
    Steps.push_back("InternalOpen");
    if (FailInternalOpen) DatabaseError("cannot open", this);
    TMemDataSet::InternalOpen();
  }
  // Only logs and does not call the base, so the field definitions stay the ones MakeSteps added.
  void InternalInitFieldDefs() override { Steps.push_back("InternalInitFieldDefs"); }
  void CreateFields() override {
    Steps.push_back("CreateFields");
    TMemDataSet::CreateFields();
  }
  void BindFields(bool binding) override {
    Steps.push_back(binding ? "BindFields(1)" : "BindFields(0)");
    TMemDataSet::BindFields(binding);
  }
  void InternalFirst() override {
    Steps.push_back("InternalFirst");
    TMemDataSet::InternalFirst();
  }
  // The base is called first so the entry records the result: "OK" for grOK and "none" for any
  // other result.
  TGetResult GetRecord(TGetMode mode) override {
    const TGetResult r = TMemDataSet::GetRecord(mode);
    Steps.push_back(std::string("GetRecord=") + (r == grOK ? "OK" : "none"));
    return r;
  }
  void DoBeforeOpen() override {
    Steps.push_back("DoBeforeOpen");
    TMemDataSet::DoBeforeOpen();
  }
  void DoAfterOpen() override {
    // The bracket records the state at the moment the hook runs. "[browse]" proves the state is
    // already dsBrowse when AfterOpen fires; any other state logs "[?]".
    Steps.push_back(State() == dsBrowse ? "DoAfterOpen[browse]" : "DoAfterOpen[?]");
    TMemDataSet::DoAfterOpen();
  }
  void DoAfterScroll() override {
    Steps.push_back("DoAfterScroll");
    TMemDataSet::DoAfterScroll();
  }
  void DoBeforeClose() override {
    // "[browse]" shows BeforeClose still runs in browse state, before the cursor goes.
    Steps.push_back(State() == dsBrowse ? "DoBeforeClose[browse]" : "DoBeforeClose[?]");
    TMemDataSet::DoBeforeClose();
  }
  void CloseCursor() override {
    // "[inactive]" shows the state is already dsInactive by the time the cursor is closed.
    Steps.push_back(State() == dsInactive ? "CloseCursor[inactive]" : "CloseCursor[?]");
    TMemDataSet::CloseCursor();
  }
  void InternalClose() override {
    Steps.push_back("InternalClose");
    TMemDataSet::InternalClose();
  }
  void DoAfterClose() override {
    Steps.push_back("DoAfterClose");
    TMemDataSet::DoAfterClose();
  }
};

// One ID field, with IDs 1 to records; the data set is left unnamed and closed.
TComponentPtr<TStepDataSet> MakeSteps(int records) {
  auto ds = Make<TStepDataSet>();
  ds->FieldDefs().Add("ID", ftInteger);
  for (int i = 1; i <= records; ++i) ds->AddRecord({i});
  return ds;
}

}  // namespace

TEST(DataSetSteps, OpenAndCloseRunTheVirtualStepsInOrder) {
  struct Case {
    int records;
    Log open;
  } cases[] = {
      {2,
       {"SetActive(1)", "DoBeforeOpen", "OpenCursor", "InternalOpen", "InternalInitFieldDefs", "CreateFields",
        "BindFields(1)", "InternalFirst", "GetRecord=OK", "DoAfterOpen[browse]", "DoAfterScroll"}},
      // AfterScroll after an open only when there is a record.
      {0,
       {"SetActive(1)", "DoBeforeOpen", "OpenCursor", "InternalOpen", "InternalInitFieldDefs", "CreateFields",
        "BindFields(1)", "InternalFirst", "GetRecord=none", "DoAfterOpen[browse]"}},
  };
  // Both cases open, compare the steps, then close. The close sequence is the same with or without
  // records. FieldCount is 1 because the only definition is ID.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.records);
    auto ds = MakeSteps(c.records);
    ds->Open();
    EXPECT_EQ(ds->Steps, c.open);
    EXPECT_EQ(ds->FieldCount(), 1);
    ds->Steps.clear();
    ds->Close();
    EXPECT_EQ(ds->Steps, (Log{"SetActive(0)", "DoBeforeClose[browse]", "CloseCursor[inactive]",
                              "InternalClose", "BindFields(0)", "DoAfterClose"}));
    EXPECT_EQ(ds->FieldCount(), 0) << "default fields go with the cursor";
    EXPECT_EQ(ds->State(), dsInactive);
  }
}

// After InternalOpen raises, only the closing steps (CloseCursor, InternalClose, BindFields(0))
// run. Neither DoBeforeClose, DoAfterClose nor AfterOpen fires. Clearing the flag and opening
// again succeeds, so the failure left no half-open state behind.
TEST(DataSetSteps, FailedOpenClosesTheCursorAndStaysClosed) {
  auto ds = MakeSteps(1);
  ds->FailInternalOpen = true;
  bool afterOpen = false;
  ds->AfterOpen = [&](TDataSet *) { afterOpen = true; };
  EXPECT_THROW(ds->Open(), EDatabaseError);
  EXPECT_EQ(ds->Steps, (Log{"SetActive(1)", "DoBeforeOpen", "OpenCursor", "InternalOpen",
                            "CloseCursor[inactive]", "InternalClose", "BindFields(0)"}));
  EXPECT_FALSE(ds->Active());
  EXPECT_FALSE(afterOpen);
  ds->FailInternalOpen = false;
  ds->Open();
  EXPECT_TRUE(ds->Active());
}

// Update on a closed data set opens the cursor only to read definitions. It runs no SetActive, no
// before or after hooks and no CreateFields, then closes again, leaving Updated true and the data
// set inactive.
TEST(DataSetSteps, FieldDefsUpdateOnAClosedDataSetRunsAnInfoOpen) {
  auto ds = MakeSteps(1);
  ds->FieldDefs().Update();
  EXPECT_EQ(ds->Steps, (Log{"OpenCursor(info)", "InternalInitFieldDefs", "CloseCursor[inactive]",
                            "InternalClose", "BindFields(0)"}));
  EXPECT_TRUE(ds->FieldDefs().Updated());
  EXPECT_FALSE(ds->Active());
}

// Between BeginLoading and Loaded, setting Active is held back, and Loaded carries out the open.
TEST(DataSetSteps, ActiveSetWhileReadingOpensAtLoaded) {
  auto ds = MakeSteps(1);
  ds->BeginLoading();
  ds->SetActive(true);
  EXPECT_FALSE(ds->Active());
  ds->Loaded();
  EXPECT_TRUE(ds->Active());
}

// The steps share one open data set, so each row starts where the previous one stopped. MoveBy
// returns the distance actually moved: from record 2, a move of 5 goes 1 to the last record and
// sets Eof; from record 3, a move of -9 goes -2 to the first and sets Bof. SetRecNo(3) leaves Eof
// false, while Last sets it.
TEST(DataSetNavigation, MovesAndReportsBofEofAndRecNo) {
  auto ds = MakeABC();
  ds->Open();
  struct Step {
    const char *what;
    std::function<int(TDataSet &)> move;
    int moved, recNo;
    bool bof, eof;
  } steps[] = {
      {"open", [](TDataSet &) { return 0; }, 0, 1, true, false},
      {"next", [](TDataSet &d) { return d.MoveBy(1); }, 1, 2, false, false},
      {"by 5", [](TDataSet &d) { return d.MoveBy(5); }, 1, 3, false, true},
      {"next at eof", [](TDataSet &d) { return d.MoveBy(1); }, 0, 3, false, true},
      {"back 9", [](TDataSet &d) { return d.MoveBy(-9); }, -2, 1, true, false},
      {"last",
       [](TDataSet &d) {
         d.Last();
         return 0;
       },
       0, 3, false, true},
      {"prior", [](TDataSet &d) { return d.MoveBy(-1); }, -1, 2, false, false},
      {"first",
       [](TDataSet &d) {
         d.First();
         return 0;
       },
       0, 1, true, false},
      {"recno 3",
       [](TDataSet &d) {
         d.SetRecNo(3);
         return 0;
       },
       0, 3, false, false},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.move(*ds), s.moved);
    EXPECT_EQ(ds->RecNo(), s.recNo);
    EXPECT_EQ(ds->Bof(), s.bof);
    EXPECT_EQ(ds->Eof(), s.eof);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), s.recNo);
  }
}

// With no records, both Bof and Eof are true, fields read null, MoveBy moves 0, and Delete is
// refused with the data set's name as prefix.
TEST(DataSetNavigation, EmptyDataSetIsBofAndEofWithNullFields) {
  auto ds = MakePeople({});
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
  EXPECT_EQ(ds->MoveBy(1), 0);
  EXPECT_EQ(MessageOf([&] { ds->Delete(); }), "People: Cannot perform this operation on an empty dataset");
}

// Each case gets a fresh ABC data set, positioned at startRecNo before the event logger is
// attached, so the positioning scroll is not in the expected events.
TEST(DataSetEditing, EditInsertAppendDeletePostAndCancel) {
  struct Case {
    const char *name;
    int startRecNo;
    std::function<void(TDataSet &)> act;
    std::string names;
    int recNo;
    Log events;
  } cases[] = {
      {"edit and post writes the record",
       2,
       [](TDataSet &d) {
         d.Edit();
         d.FieldByName("NAME")->SetAsString("X");
         d.Post();
       },
       "AXC",
       2,
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
      {"edit and cancel keeps the record",
       2,
       [](TDataSet &d) {
         d.Edit();
         d.FieldByName("NAME")->SetAsString("X");
         d.Cancel();
       },
       "ABC",
       2,
       {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
      {"moving posts a modified edit",
       2,
       [](TDataSet &d) {
         d.Edit();
         d.FieldByName("NAME")->SetAsString("X");
         // Moving with a modified edit posts it first: BeforePost and AfterPost come before the
         // scroll events.
         d.First();
       },
       "AXC",
       1,
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
      {"moving cancels an unmodified edit",
       2,
       [](TDataSet &d) {
         d.Edit();
         // With nothing written, the move cancels the edit instead of posting it.
         d.First();
       },
       "ABC",
       1,
       {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
      {"insert goes before the current record",
       2,
       [](TDataSet &d) {
         // The new record takes position 2 and B shifts to 3. The scroll events fire around the
         // new record before OnNewRecord.
         d.Insert();
         d.FieldByName("NAME")->SetAsString("N");
         d.Post();
       },
       "ANBC",
       2,
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost",
        "AfterPost"}},
      {"append goes after the last record",
       1,
       [](TDataSet &d) {
         // Started from record 1, the appended record still lands after C, at RecNo 4.
         d.Append();
         d.FieldByName("NAME")->SetAsString("N");
         d.Post();
       },
       "ABCN",
       4,
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost",
        "AfterPost"}},
      {"insert and cancel returns to the record",
       2,
       [](TDataSet &d) {
         d.Insert();
         d.FieldByName("NAME")->SetAsString("N");
         d.Cancel();
       },
       "ABC",
       2,
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
        "AfterCancel"}},
      {"append and cancel lands on the last record",
       1,
       [](TDataSet &d) {
         // The cancelled append ends on the last stored record (RecNo 3), not on the starting
         // record 1.
         d.Append();
         d.Cancel();
       },
       "ABC",
       3,
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
        "AfterCancel"}},
      {"delete moves to the following record",
       2,
       [](TDataSet &d) { d.Delete(); },
       "AC",
       2,
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"delete of the last record moves to the one before",
       3,
       [](TDataSet &d) { d.Delete(); },
       "AB",
       2,
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"delete while editing drops the edit",
       2,
       [](TDataSet &d) {
         // The expected events hold no BeforeCancel or BeforePost: Delete drops the edit buffer
         // and removes B, so C moves up to position 2.
         d.Edit();
         d.FieldByName("NAME")->SetAsString("X");
         d.Delete();
       },
       "AC",
       2,
       {"BeforeEdit", "AfterEdit", "BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"delete in insert state cancels the insert",
       2,
       [](TDataSet &d) {
         // In insert state Delete acts as Cancel: only cancel events follow, and no delete events
         // appear.
         d.Insert();
         d.Delete();
       },
       "ABC",
       2,
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
        "AfterCancel"}},
  };
  // Every case must end back in browse state whatever the action was.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeABC();
    ds->Open();
    ds->SetRecNo(c.startRecNo);
    Log log;
    LogDataSetEvents(*ds, log);
    c.act(*ds);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Names(*ds), c.names);
    EXPECT_EQ(ds->RecNo(), c.recNo);
    EXPECT_EQ(log, c.events);
  }
}

// Reading the field returns the edit buffer ("X") while stored record 0 still holds "A". Modified
// turns on when the field is written and off again after Post.
TEST(DataSetEditing, EditBufferIsSeparateUntilPost) {
  auto ds = MakeABC();
  ds->Open();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("X");
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "X");
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(ds->StoredRecord(0)[1].AsString(), "A") << "the record changes only at Post";
  ds->Post();
  EXPECT_FALSE(ds->Modified());
  EXPECT_EQ(ds->StoredRecord(0)[1].AsString(), "X");
}

// Edit with no current record switches to dsInsert. IsEmpty is false during the insert, and after
// Post the one stored record is current with Eof false.
TEST(DataSetEditing, EditOnAnEmptyDataSetInserts) {
  auto ds = MakePeople({});
  ds->Open();
  ds->Edit();
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_FALSE(ds->IsEmpty());
  ds->FieldByName("ID")->SetAsInteger(7);
  ds->Post();
  EXPECT_EQ(ds->StoredRecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 7);
  EXPECT_FALSE(ds->Eof());
}

// Each refusal must raise its message without firing any event hook, without changing the stored
// names and without leaving browse state.
TEST(DataSetEditing, RefusalsLeaveTheDataSetAsItWas) {
  struct Case {
    const char *name;
    std::function<void(TMemDataSet &)> act;
    std::string message;
  } cases[] = {
      {"edit of a read-only data set",
       [](TMemDataSet &d) {
         // ReadOnly is switched on while the data set is already open; the refusal then comes from
         // Edit itself.
         d.SetReadOnly(true);
         d.Edit();
       },
       "People: Cannot modify a read-only dataset"},
      {"insert of a read-only data set",
       [](TMemDataSet &d) {
         d.SetReadOnly(true);
         d.Insert();
       },
       "People: Cannot modify a read-only dataset"},
      {"append of a read-only data set",
       [](TMemDataSet &d) {
         d.SetReadOnly(true);
         d.Append();
       },
       "People: Cannot modify a read-only dataset"},
      {"delete of a read-only data set",
       [](TMemDataSet &d) {
         d.SetReadOnly(true);
         d.Delete();
       },
       "People: Cannot modify a read-only dataset"},
      {"writing a field while browsing", [](TMemDataSet &d) { d.FieldByName("NAME")->SetAsString("X"); },
       "People: Dataset not in edit or insert mode"},
      {"post while browsing", [](TMemDataSet &d) { d.Post(); }, "People: Dataset not in edit or insert mode"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeABC();
    ds->Open();
    Log log;
    LogDataSetEvents(*ds, log);
    EXPECT_EQ(MessageOf([&] { c.act(*ds); }), c.message);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Names(*ds), "ABC");
    // gtest evaluates the streamed message only when the expectation fails, that is when log is
    // non-empty, so front() never reads an empty vector.
    EXPECT_TRUE(log.empty()) << log.front();
  }
}

// The refused write does not end the edit. ID can still be written, and Post stores 5 in record 0
// with NAME unchanged.
TEST(DataSetEditing, ReadOnlyFieldRefusesAWrite) {
  auto ds = MakeABC();
  ds->Open();
  ds->FieldByName("NAME")->SetReadOnly(true);
  ds->Edit();
  EXPECT_EQ(MessageOf([&] { ds->FieldByName("NAME")->SetAsString("X"); }), "Field 'NAME' cannot be modified");
  ds->FieldByName("ID")->SetAsInteger(5);
  ds->Post();
  EXPECT_EQ(Names(*ds), "ABC");
  EXPECT_EQ(ds->StoredRecord(0)[0].AsInteger(), 5);
}

// Without a handler, a failed Post raises the field's message and keeps dsInsert. With daAbort it
// raises EAbort instead. With daRetry, after the handler fills NAME, Post runs again and succeeds;
// tries stays 1 because the second attempt does not fail.
TEST(DataSetEditing, RequiredFieldAndPostErrorActions) {
  auto ds = MakeABC();
  ds->Open();
  ds->FieldByName("NAME")->SetRequired(true);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(4);
  EXPECT_EQ(MessageOf([&] { ds->Post(); }), "Field 'NAME' must have a value");
  EXPECT_EQ(ds->State(), dsInsert) << "a failed post keeps the insert";

  ds->OnPostError = [](TDataSet *, EDatabaseError &, TDataAction &action) { action = daAbort; };
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_EQ(ds->State(), dsInsert);

  int tries = 0;
  ds->OnPostError = [&](TDataSet *d, EDatabaseError &, TDataAction &action) {
    ++tries;
    d->FieldByName("NAME")->SetAsString("D");
    action = daRetry;
  };
  ds->Post();
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(Names(*ds), "ABCD");
}

// Values set by OnNewRecord do not count as a change, so First cancels that append. Once ID is
// written, First posts it, and "default" is stored as the fourth name.
TEST(DataSetEditing, OnNewRecordValuesDoNotCountAsAChange) {
  auto ds = MakeABC();
  ds->Open();
  ds->OnNewRecord = [](TDataSet *d) { d->FieldByName("NAME")->SetAsString("default"); };
  ds->Append();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "default");
  ds->First();  // an untouched insert is cancelled
  EXPECT_EQ(ds->StoredRecordCount(), 3);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(4);
  ds->First();
  EXPECT_EQ(Names(*ds), "ABCdefault");
}

// Each case builds a one-record data set. Active is checked afterwards to show the error neither
// opened nor closed it; CheckInactive raises here because design mode is off (contrast
// DesignModeClosesInsteadOfRefusing).
TEST(DataSetErrors, MessagesNameTheDataSet) {
  struct Case {
    const char *name;
    std::string dataSetName;
    bool open;
    std::function<void(TMemDataSet &)> act;
    std::string message;
  } cases[] = {
      {"field not found", "People", true, [](TMemDataSet &d) { d.FieldByName("NOPE"); },
       "People: Field 'NOPE' not found"},
      {"field not found, unnamed data set", "", true, [](TMemDataSet &d) { d.FieldByName("NOPE"); },
       "Field 'NOPE' not found"},
      {"field definition not found", "People", false, [](TMemDataSet &d) { d.FieldDefs().Find("NOPE"); },
       "People: Field 'NOPE' not found"},
      {"closed data set", "People", false, [](TMemDataSet &d) { d.First(); },
       "People: Cannot perform this operation on a closed dataset"},
      {"open data set", "People", true, [](TMemDataSet &d) { d.CheckInactive(); },
       "People: Cannot perform this operation on an open dataset"},
      {"field size on an open data set", "People", true,
       [](TMemDataSet &d) { d.FieldByName("NAME")->SetSize(5); },
       "People: Cannot perform this operation on an open dataset"},
      {"locate on an unknown field", "People", true,
       [](TMemDataSet &d) {
         // A field list with an unknown name raises "not found" rather than making Locate return
         // false.
         d.Locate("ID;NOPE", VarArrayOf({1, 2}), {});
       },
       "People: Field 'NOPE' not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakePeople({{1, "A"}}, c.dataSetName);
    if (c.open) ds->Open();
    EXPECT_EQ(MessageOf([&] { c.act(*ds); }), c.message);
    EXPECT_EQ(ds->Active(), c.open);
  }
}

// In design mode CheckInactive closes the open data set instead of raising.
TEST(DataSetErrors, DesignModeClosesInsteadOfRefusing) {
  auto ds = MakeABC();
  ds->Open();
  ds->SetDesigning(true);
  ds->CheckInactive();
  EXPECT_FALSE(ds->Active());
}

namespace {

// Records the state values asked through the virtual hooks, and can refuse them the way a
// descendant that allows them only in one mode does.
class TStateValueDataSet : public TMemDataSet {
 public:
  using TMemDataSet::TMemDataSet;
  // Each entry is "get" or "set", the state as its number, and the field name.
  Log Calls;
  // The refusal is raised after the call is logged, so a refused call still appears in Calls.
  bool Refuse = false;
  Variant GetStateFieldValue(TDataSetState state, TField *field) override {
    Calls.push_back("get " + std::to_string(state) + " " + field->FieldName());
    if (Refuse) DatabaseError("Not allowed here", this);
    return TMemDataSet::GetStateFieldValue(state, field);
  }
  void SetStateFieldValue(TDataSetState state, TField *field, const Variant &value) override {
    Calls.push_back("set " + std::to_string(state) + " " + field->FieldName());
    if (Refuse) DatabaseError("Not allowed here", this);
    TMemDataSet::SetStateFieldValue(state, field, value);
  }
};

}  // namespace

// OldValue and CurValue read the stored "before", and NewValue reads the edit buffer. Each runs
// under its own state, which ends with the state back to dsEdit. Calls must hold exactly those
// three reads and one write. After Post, OldValue is the posted "newer". With Refuse set, the
// message carries the data set's name and the state is still dsBrowse afterwards.
TEST(DataSetStateValues, OldNewAndCurValueGoThroughTheHooks) {
  auto ds = Make<TStateValueDataSet>();
  ds->SetName("Values");
  ds->FieldDefs().Add("NAME", ftString, 20);
  ds->AddRecord({"before"});
  ds->Open();
  TField *name = ds->FieldByName("NAME");
  ds->Edit();
  name->SetAsString("after");
  EXPECT_EQ(name->OldValue(), Variant("before"));
  EXPECT_EQ(name->CurValue(), Variant("before"));
  EXPECT_EQ(name->NewValue(), Variant("after"));
  EXPECT_EQ(ds->State(), dsEdit) << "the temporary state ends";
  name->SetNewValue("newer");
  EXPECT_EQ(name->AsString(), "newer");
  EXPECT_EQ(
      ds->Calls,
      (Log{"get " + std::to_string(dsOldValue) + " NAME", "get " + std::to_string(dsCurValue) + " NAME",
           "get " + std::to_string(dsNewValue) + " NAME", "set " + std::to_string(dsNewValue) + " NAME"}));
  ds->Post();
  EXPECT_EQ(name->OldValue(), Variant("newer"));

  ds->Refuse = true;
  EXPECT_EQ(MessageOf([&] { name->OldValue(); }), "Values: Not allowed here");
  EXPECT_EQ(MessageOf([&] { name->SetNewValue(1); }), "Values: Not allowed here");
  EXPECT_EQ(ds->State(), dsBrowse);
}

// A record being inserted has no stored counterpart, so OldValue is null while NewValue is the
// buffer.
TEST(DataSetStateValues, InsertedRecordHasNoOldValue) {
  auto ds = MakeABC();
  ds->Open();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("N");
  EXPECT_TRUE(ds->FieldByName("NAME")->OldValue().IsNull());
  EXPECT_EQ(ds->FieldByName("NAME")->NewValue(), Variant("N"));
}

// Every case starts on record 5 ("Brown"), which no search key matches, so RecNo 5 means nothing
// was found. Locate returns true exactly when it moves. Partial keys keep case: "Smi" finds Smith
// at 1, but "smi" only finds smithers at 2. "SMITHE" without case also finds 2, since "Smith" is
// shorter than the key. Text "2" matches integer 2, a null key finds record 4's null NAME, and
// "CITY;NAME" takes array values in the same order.
TEST(DataSetSearch, LocateByOneOrSeveralFields) {
  struct Case {
    const char *name;
    std::string fields;
    Variant key;
    TLocateOptions options;
    int recNo;  // 5 (where it starts) when nothing matches
  } cases[] = {
      {"exact text", "NAME", "Jones", {}, 3},
      {"case counts by default", "NAME", "jones", {}, 5},
      {"without case", "NAME", "jones", {loCaseInsensitive}, 3},
      {"partial key", "NAME", "Smi", {loPartialKey}, 1},
      {"partial key with case", "NAME", "smi", {loPartialKey}, 2},
      {"partial key without case", "NAME", "SMITHE", {loPartialKey, loCaseInsensitive}, 2},
      {"whole value is needed without partial key", "NAME", "Smi", {}, 5},
      {"two fields with an array", "CITY;NAME", VarArrayOf({"London", "Jones"}), {}, 3},
      {"two fields, no record has both", "CITY;NAME", VarArrayOf({"Paris", "Jones"}), {}, 5},
      {"text key on an integer field", "ID", "2", {}, 2},
      {"null key finds a null value", "NAME", Variant::Null(), {}, 4},
      {"no match", "ID", 99, {}, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = Make<TMemDataSet>();
    ds->FieldDefs().Add("ID", ftInteger);
    ds->FieldDefs().Add("NAME", ftString, 20);
    ds->FieldDefs().Add("CITY", ftString, 20);
    ds->AddRecord({1, "Smith", "London"});
    ds->AddRecord({2, "smithers", "Paris"});
    ds->AddRecord({3, "Jones", "London"});
    ds->AddRecord({4, Variant::Null(), "Rome"});
    ds->AddRecord({5, "Brown", "Oslo"});
    ds->Open();
    ds->Last();
    int scrolled = 0;
    // Attached after Last so the starting move is not counted.
    ds->AfterScroll = [&](TDataSet *) { ++scrolled; };
    EXPECT_EQ(ds->Locate(c.fields, c.key, c.options), c.recNo != 5);
    EXPECT_EQ(ds->RecNo(), c.recNo);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), c.recNo);
    EXPECT_EQ(scrolled, c.recNo != 5 ? 1 : 0) << "AfterScroll only when found";
  }
}

// With several result fields Lookup returns an array in the listed order; with one it returns the
// plain value; with no match it returns null. The current record (2, B) and its field values are
// untouched.
TEST(DataSetSearch, LookupLeavesThePositionAlone) {
  auto ds = MakeABC();
  ds->Open();
  ds->SetRecNo(2);
  EXPECT_EQ(ds->Lookup("ID", 3, "NAME;ID"), VarArrayOf({"C", 3}));
  EXPECT_EQ(ds->Lookup("ID", 3, "NAME"), Variant("C"));
  EXPECT_TRUE(ds->Lookup("ID", 9, "NAME").IsNull());
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "B");
}

// b marks B (position 2) and a marks A. Inserting N at position 1 puts A at 2 and B at 3, yet b
// still finds B, and a compares before b. Deleting B makes b invalid. The record that becomes
// current has a non-empty bookmark, while a record being inserted has none.
TEST(DataSetSearch, BookmarksFollowTheirRecord) {
  auto ds = MakeABC();
  ds->Open();
  ds->SetRecNo(2);
  const TBookmark b = ds->GetBookmark();
  ds->First();
  const TBookmark a = ds->GetBookmark();
  ds->Insert();  // before A: B moves to the third place
  ds->FieldByName("NAME")->SetAsString("N");
  ds->Post();
  EXPECT_TRUE(ds->BookmarkValid(b));
  EXPECT_LT(ds->CompareBookmarks(a, b), 0);
  EXPECT_EQ(ds->CompareBookmarks(b, b), 0);
  ds->GotoBookmark(b);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "B");
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(b));
  EXPECT_TRUE(ds->GetBookmark().size() > 0);
  ds->Insert();
  EXPECT_TRUE(ds->GetBookmark().empty()) << "a record being inserted has no bookmark";
}

// On a closed data set the names come from the definitions, on an open one from the fields. A
// semicolon list reads or writes an array whose elements follow the listed order, so "NAME;ID"
// pairs "Z" with NAME and 26 with ID. A single name returns a plain value.
TEST(DataSetFields, FieldNamesAndValuesByList) {
  auto ds = MakeABC();
  TStringList names;
  ds->GetFieldNames(&names);  // closed: the definitions
  EXPECT_EQ(names.CommaText(), "ID,NAME");
  ds->Open();
  ds->GetFieldNames(&names);
  EXPECT_EQ(names.CommaText(), "ID,NAME");
  EXPECT_EQ(ds->FieldValues("ID;NAME"), VarArrayOf({1, "A"}));
  ds->Edit();
  ds->SetFieldValues("NAME;ID", VarArrayOf({"Z", 26}));
  ds->Post();
  EXPECT_EQ(ds->FieldValues("ID"), Variant(26));
  EXPECT_EQ(ds->StoredRecord(0)[1].AsString(), "Z");
}

// Fields made before Open are persistent, so no default fields are made (DefaultFields false).
// OnCalcFields recomputes LABEL on each move, on each field write during an edit and on Cancel.
// After Close all three persistent fields remain, and the calculated one reads null.
TEST(DataSetFields, CalculatedFieldFollowsTheRecordAndItsEdits) {
  auto ds = MakeABC();
  auto *id = Create<TIntegerField>(ds.get());
  id->SetFieldName("ID");
  id->SetDataSet(ds.get());
  auto *name = Create<TStringField>(ds.get());
  name->SetFieldName("NAME");
  name->SetDataSet(ds.get());
  auto *label = Create<TStringField>(ds.get());
  label->SetFieldName("LABEL");
  label->SetFieldKind(fkCalculated);
  label->SetDataSet(ds.get());
  ds->OnCalcFields = [&](TDataSet *) { label->SetAsString(id->AsString() + ":" + name->AsString()); };
  ds->Open();
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(label->AsString(), "1:A");
  ds->Next();
  EXPECT_EQ(label->AsString(), "2:B");
  ds->Edit();
  name->SetAsString("X");
  EXPECT_EQ(label->AsString(), "2:X");
  ds->Cancel();
  EXPECT_EQ(label->AsString(), "2:B");
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 3) << "persistent fields stay";
  EXPECT_TRUE(label->IsNull());
}

// The only field is persistent and has no owner, so the open data set has exactly one field.
// Freeing it closes the data set and removes it from the field list.
TEST(DataSetFields, DestroyingAFieldClosesItsDataSet) {
  auto ds = MakeABC();
  auto *name = Create<TStringField>(nullptr);
  name->SetFieldName("NAME");
  name->SetDataSet(ds.get());
  ds->Open();
  EXPECT_EQ(ds->FieldCount(), 1);
  FreeComponent(name);
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->FieldCount(), 0);
}

TEST(DataSetFields, FilterRecordHidesRecords) {
  auto ds = MakeABC();
  ds->OnFilterRecord = [](TDataSet *d, bool &accept) {
    // The handler accepts only while the data set is in dsFilter, so records are accepted only
    // during filtering. B is hidden and iteration sees "AC".
    accept = d->State() == dsFilter && d->FieldByName("NAME")->AsString() != "B";
  };
  ds->SetFiltered(true);
  ds->Open();
  std::string seen;
  for (ds->First(); !ds->Eof(); ds->Next()) seen += ds->FieldByName("NAME")->AsString();
  EXPECT_EQ(seen, "AC");
}
