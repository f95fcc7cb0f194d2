// Data sources and data links: what a link hears for each data-set operation, silence while
// controls are disabled, master/detail links, circular links and the links' lifetimes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "tests/support/MemDataSet.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::MessageOf;
using Plexaro::Testing::TMemDataSet;

namespace {

using Log = std::vector<std::string>;

// The set is returned unopened. records gives rows with ID 1 to n and NAME "N1" to "Nn"; for
// example, 3 gives (1,N1), (2,N2) and (3,N3).
TComponentPtr<TMemDataSet> MakeData(const std::string &name, int records) {
  auto ds = Make<TMemDataSet>();
  ds->SetName(name);
  ds->FieldDefs().Add("ID", ftInteger);
  ds->FieldDefs().Add("NAME", ftString, 20);
  for (int i = 1; i <= records; ++i) ds->AddRecord({i, "N" + std::to_string(i)});
  return ds;
}

// Records each notification as a short string. The new Active or Editing state, the scroll
// distance, or the field name (nil for a whole-record change) goes in parentheses, so tests can
// compare whole sequences.
class TLogLink : public TDataLink {
 public:
  Log Events;

 protected:
  void ActiveChanged() override { Events.push_back(Active() ? "Active(1)" : "Active(0)"); }
  void EditingChanged() override { Events.push_back(Editing() ? "Editing(1)" : "Editing(0)"); }
  void CheckBrowseMode() override { Events.push_back("CheckBrowseMode"); }
  void DataSetChanged() override { Events.push_back("DataSetChanged"); }
  // One Next gives a distance of 1.
  void DataSetScrolled(int distance) override {
    Events.push_back("Scrolled(" + std::to_string(distance) + ")");
  }
  void LayoutChanged() override { Events.push_back("LayoutChanged"); }
  void RecordChanged(TField *field) override {
    Events.push_back("RecordChanged(" + (field ? field->FieldName() : std::string("nil")) + ")");
  }
  void UpdateData() override { Events.push_back("UpdateData"); }
};

// Gives a closed three-record set behind a source, with a logging link attached. Members are built
// in declaration order, so data exists before source and link use it.
struct Linked {
  TComponentPtr<TMemDataSet> data = MakeData("Data", 3);
  TComponentPtr<TDataSource> source = Make<TDataSource>();
  TLogLink link;
  Linked() {
    source->SetDataSet(data.get());
    link.SetDataSource(source.get());
  }
  Log Take() {
    // The clear after the move matters: a moved-from vector's contents are unspecified, and the
    // log must start empty.
    Log events = std::move(link.Events);
    link.Events.clear();
    return events;
  }
};

}  // namespace

TEST(DataLink, HearsEachDataSetOperation) {
  // Each step is an operation and the exact notifications the link must hear for it, in order.
  struct Step {
    const char *name;
    std::function<void(TDataSet &)> act;
    Log heard;
  } steps[] = {
      {"open", [](TDataSet &d) { d.Open(); }, {"Active(1)"}},
      {"next", [](TDataSet &d) { d.Next(); }, {"CheckBrowseMode", "Scrolled(1)"}},
      {"first", [](TDataSet &d) { d.First(); }, {"CheckBrowseMode", "DataSetChanged"}},
      {"edit", [](TDataSet &d) { d.Edit(); }, {"CheckBrowseMode", "Editing(1)", "RecordChanged(nil)"}},
      {"field change", [](TDataSet &d) { d.FieldByName("NAME")->SetAsString("X"); }, {"RecordChanged(NAME)"}},
      {"post",
       [](TDataSet &d) { d.Post(); },
       {"UpdateData", "CheckBrowseMode", "Editing(0)", "DataSetChanged"}},
      {"insert", [](TDataSet &d) { d.Insert(); }, {"CheckBrowseMode", "Editing(1)", "DataSetChanged"}},
      {"cancel", [](TDataSet &d) { d.Cancel(); }, {"CheckBrowseMode", "Editing(0)", "DataSetChanged"}},
      {"delete", [](TDataSet &d) { d.Delete(); }, {"CheckBrowseMode", "DataSetChanged"}},
      {"close", [](TDataSet &d) { d.Close(); }, {"Active(0)"}},
  };
  Linked l;
  // All steps run on one data set in list order, so each expected log depends on the state the
  // earlier steps left. For example, cancel drops the record that insert began.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    s.act(*l.data);
    EXPECT_EQ(l.Take(), s.heard);
  }
}

TEST(DataLink, DataSourceReportsStateAndChanges) {
  // The lambdas below capture heard by reference, which is why it must be declared before l.
  Log heard;  // outlives the data set, which reports its close while it dies
  Linked l;
  // The state is logged as its number; 0 is dsInactive.
  l.source->OnStateChange = [&](TObject *) { heard.push_back("State " + std::to_string(l.source->State())); };
  l.source->OnDataChange = [&](TObject *, TField *f) {
    heard.push_back("Data " + (f ? f->FieldName() : std::string("nil")));
  };
  l.source->OnUpdateData = [&](TObject *) { heard.push_back("UpdateData"); };
  l.data->Open();
  l.data->Edit();
  l.data->FieldByName("ID")->SetAsInteger(9);
  l.data->Post();
  // The field change is reported with its field, ID. UpdateData comes at the post, before the
  // state changes back.
  EXPECT_EQ(heard, (Log{"State 1", "Data nil", "State 2", "Data nil", "Data ID", "UpdateData", "State 1",
                        "Data nil"}));
  heard.clear();
  // Disabling the source makes it report dsInactive and its links inactive, and only that one
  // state change is heard. The Next afterwards reaches no handler.
  l.source->SetEnabled(false);
  EXPECT_EQ(l.source->State(), dsInactive);
  EXPECT_FALSE(l.link.Active());
  l.data->Next();
  EXPECT_EQ(heard, (Log{"State 0"}));
  l.source->SetEnabled(true);
  EXPECT_TRUE(l.link.Active());
}

TEST(DataLink, DisabledControlsSilenceLinksUntilOneChangeAtEnable) {
  // Each case starts with a freshly opened set and checks what the link hears at the outer
  // EnableControls: one DataSetChanged after moves or edits, Editing first if left in edit,
  // Active(0) if closed, LayoutChanged if closed and reopened.
  struct Case {
    const char *name;
    std::function<void(TDataSet &)> whileDisabled;
    Log atEnable;
  } cases[] = {
      {"moves and edits",
       [](TDataSet &d) {
         d.Next();
         d.Edit();
         d.FieldByName("NAME")->SetAsString("X");
         d.Post();
         d.Last();
       },
       {"DataSetChanged"}},
      {"nothing", [](TDataSet &) {}, {"DataSetChanged"}},
      {"left in edit state", [](TDataSet &d) { d.Edit(); }, {"Editing(1)", "DataSetChanged"}},
      {"closed", [](TDataSet &d) { d.Close(); }, {"Active(0)"}},
      {"closed and reopened",
       [](TDataSet &d) {
         d.Close();
         d.Open();
       },
       {"LayoutChanged"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Linked l;
    l.data->Open();
    // Discards the Active(1) from the open so only what follows is compared.
    l.Take();
    l.data->DisableControls();
    // Disabled twice: the links stay silent until EnableControls has been called as many times.
    l.data->DisableControls();
    EXPECT_TRUE(l.data->ControlsDisabled());
    c.whileDisabled(*l.data);
    l.data->EnableControls();
    EXPECT_TRUE(l.Take().empty()) << "nested: still disabled";
    l.data->EnableControls();
    EXPECT_FALSE(l.data->ControlsDisabled());
    EXPECT_EQ(l.Take(), c.atEnable);
  }
}

TEST(DataLink, LifetimesUnlinkBothSides) {
  auto data = MakeData("Data", 1);
  auto source = Make<TDataSource>();
  auto link = std::make_unique<TLogLink>();
  source->SetDataSet(data.get());
  link->SetDataSource(source.get());
  data->Open();
  EXPECT_EQ(source->DataLinkCount(), 1);
  // Destroying the link removes it from its source's list.
  link.reset();
  EXPECT_EQ(source->DataLinkCount(), 0);

  TLogLink kept;
  kept.SetDataSource(source.get());
  EXPECT_TRUE(kept.Active());
  data.reset();  // the data set goes first: the source forgets it and the link goes inactive
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_EQ(source->State(), dsInactive);
  EXPECT_FALSE(kept.Active());
  // Destroying the source clears the link's DataSource.
  source.reset();
  EXPECT_EQ(kept.DataSource(), nullptr);

  TLogLink fixed;
  auto other = Make<TDataSource>();
  fixed.SetDataSource(other.get());
  fixed.SetDataSourceFixed(true);
  // While fixed, any change of the source throws, even to null.
  EXPECT_EQ(MessageOf([&] { fixed.SetDataSource(nullptr); }), "DataSource cannot be changed");
  fixed.SetDataSourceFixed(false);
}

TEST(DataLink, EditThroughTheLink) {
  Linked l;
  l.data->Open();
  l.source->SetAutoEdit(false);
  // With AutoEdit off, Edit through the link returns false and leaves the set browsing. With
  // AutoEdit on, the set is put in edit state.
  EXPECT_FALSE(l.link.Edit());
  l.source->SetAutoEdit(true);
  EXPECT_TRUE(l.link.Edit());
  EXPECT_EQ(l.data->State(), dsEdit);
  l.link.SetReadOnly(true);
  // A read-only link reports not Editing, although the data set is in dsEdit.
  EXPECT_FALSE(l.link.Editing());
}

namespace {

// Holds a three-record master, a two-record detail whose master source is masterSource, and a
// master link logging change and disable. detail is declared before link, so it exists when link
// is built from it. The source is named so error messages carry its name.
struct MasterDetail {
  TComponentPtr<TMemDataSet> master = MakeData("Master", 3);
  TComponentPtr<TMemDataSet> detail = MakeData("Detail", 2);
  TComponentPtr<TDataSource> masterSource = Make<TDataSource>();
  TMasterDataLink link{detail.get()};
  Log heard;
  MasterDetail() {
    masterSource->SetName("MasterSource");
    masterSource->SetDataSet(master.get());
    detail->SetMasterSource(masterSource.get());
    link.OnMasterChange = [this](TObject *) { heard.push_back("change"); };
    link.OnMasterDisable = [this](TObject *) { heard.push_back("disable"); };
    link.SetFieldNames("ID");
    master->Open();
    detail->Open();
    // The link is attached last, after both sets are open; this attach gives the first change the
    // test expects.
    link.SetDataSource(masterSource.get());
  }
  Log Take() {
    Log events = std::move(heard);
    heard.clear();
    return events;
  }
};

}  // namespace

TEST(MasterDataLink, FollowsMasterRecordAndKeyChanges) {
  MasterDetail md;
  EXPECT_EQ(md.Take(), (Log{"change"})) << "the link became usable";
  ASSERT_EQ(md.link.Fields().size(), 1u);
  EXPECT_EQ(md.link.Fields()[0], md.master->FieldByName("ID"));
  EXPECT_EQ(md.link.GetDetailDataSet(), md.detail.get());

  struct Step {
    const char *name;
    std::function<void(TDataSet &)> act;
    Log heard;
  } steps[] = {
      {"next", [](TDataSet &m) { m.Next(); }, {"change"}},
      {"move past the end",
       [](TDataSet &m) {
         // From the second record, Last and the Next at the end together give one change.
         m.Last();
         m.Next();
       },
       {"change"}},
      {"edit", [](TDataSet &m) { m.Edit(); }, {"change"}},
      {"a field outside the key", [](TDataSet &m) { m.FieldByName("NAME")->SetAsString("X"); }, {}},
      {"a key field", [](TDataSet &m) { m.FieldByName("ID")->SetAsInteger(30); }, {"change"}},
      {"post", [](TDataSet &m) { m.Post(); }, {"change"}},
      {"three moves with controls off",
       [](TDataSet &m) {
         // With controls off, the three moves give one change, heard at EnableControls.
         m.DisableControls();
         m.First();
         m.Next();
         m.Next();
         m.EnableControls();
       },
       {"change"}},
      {"close", [](TDataSet &m) { m.Close(); }, {"disable"}},
      {"open", [](TDataSet &m) { m.Open(); }, {"change"}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    s.act(*md.master);
    EXPECT_EQ(md.Take(), s.heard);
  }
}

TEST(MasterDataLink, ClosedDetailHearsNothingAndPendingDetailEditIsPosted) {
  MasterDetail md;
  md.Take();
  md.detail->Edit();
  md.detail->FieldByName("NAME")->SetAsString("edited");
  md.master->Next();  // the master's browse check reaches the detail through the link
  EXPECT_EQ(md.detail->State(), dsBrowse);
  // The edited value reached the stored row, so the master's move posted the detail's pending edit
  // rather than cancelling it.
  EXPECT_EQ(md.detail->StoredRecord(0)[1].AsString(), "edited");
  md.Take();
  md.detail->Close();
  // With the detail closed, a master move is heard by no one.
  md.master->Next();
  EXPECT_TRUE(md.Take().empty());
}

TEST(MasterDataLink, UnknownMasterFieldIsReported) {
  MasterDetail md;
  // The message names the master data set. The failed call leaves the field list empty, ID
  // included.
  EXPECT_EQ(MessageOf([&] { md.link.SetFieldNames("ID;NOPE"); }), "Master: Field 'NOPE' not found");
  EXPECT_TRUE(md.link.Fields().empty());
}

TEST(MasterDataLink, DetailDataSetsAndCircularLinks) {
  MasterDetail md;
  std::vector<TDataSet *> details;
  md.master->GetDetailDataSets(details);
  EXPECT_EQ(details, (std::vector<TDataSet *>{md.detail.get()}));

  auto detailSource = Make<TDataSource>();
  detailSource->SetDataSet(md.detail.get());
  EXPECT_FALSE(md.detail->IsLinkedTo(md.masterSource.get())) << "following the master is no circle";
  EXPECT_TRUE(md.master->IsLinkedTo(detailSource.get())) << "the detail's source leads back to the master";
  EXPECT_TRUE(md.detail->IsLinkedTo(detailSource.get())) << "its own source";
  EXPECT_TRUE(md.masterSource->IsLinkedTo(md.detail.get()));
  // The detail already follows masterSource, so pointing masterSource at the detail would make a
  // loop. The call throws and leaves the master in place.
  EXPECT_EQ(MessageOf([&] { md.masterSource->SetDataSet(md.detail.get()); }),
            "MasterSource: Circular datalinks are not allowed");
  EXPECT_EQ(md.masterSource->DataSet(), md.master.get());
}
