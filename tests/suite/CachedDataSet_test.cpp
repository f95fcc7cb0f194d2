// The cached data set: its own provider and the members it shows, the routing between the
// provider and the file at open and close, the write-back to the file and LoadFromFile.
#include "src/KZQDBLocal.h"

#include <gtest/gtest.h>

#include "platform/dbx/SqlDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/SqlConnectionSupport.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;
using Testing::TFreeWatch;

namespace {

// A descendant that gives its provider a data set, as the suite's own descendants do.
class TTestCachedDataSet : public TKZQCustomCachedDataSet {
 public:
  using TKZQCustomCachedDataSet::TKZQCustomCachedDataSet;
  // Own exposes the protected OwnProvider, so tests can compare it with the set's Provider.
  TDataSetProvider *Own() const { return OwnProvider(); }
  std::string CommandTextOfDescendant() { return GetCommandText(); }
};

// Each test gets an SQLite file with two ITEMS rows, and a query that the set's own provider reads
// through.
class CachedDataSetTest : public testing::Test {
 protected:
  void SetUp() override {
    Testing::UseSqliteFile(*Db, Dir.File("items.db"));
    Exec("create table ITEMS (ID integer primary key, NAME varchar(20) not null)");
    Exec("insert into ITEMS values (1, 'one'), (2, 'two')");
    Source->SetSQLConnection(Db.get());
    Source->SQL()->SetText("select * from ITEMS order by ID");
    Set->Own()->SetDataSet(Source.get());
  }
  void Exec(const std::string &sql) { Testing::ExecOn(*Db, sql); }
  std::vector<std::string> Names(TDataSet &dataSet) {
    std::vector<std::string> names;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) names.push_back(dataSet.FieldByName("NAME")->AsString());
    return names;
  }
  // A data packet file of the two rows, with the first renamed to name.
  std::string PacketFile(const std::string &file, const std::string &name) {
    // A separate set writes the packet, so the fixture's Set stays unopened.
    auto writer = Make<TTestCachedDataSet>();
    writer->Own()->SetDataSet(Source.get());
    writer->Open();
    writer->Edit();
    writer->FieldByName("NAME")->SetAsString(name);
    writer->Post();
    // Merging the change log stores the new name as the row's plain value, so the file holds no
    // pending change.
    writer->MergeChangeLog();
    writer->SaveToFile(Dir.File(file));
    return Dir.File(file);
  }

  // Members are destroyed in reverse order, so Set and its provider go before Source and Db, and
  // the directory goes last.
  Testing::TempDir Dir;
  TComponentPtr<TSQLConnection> Db = Make<TSQLConnection>();
  TComponentPtr<TSQLQuery> Source = Make<TSQLQuery>();
  TComponentPtr<TTestCachedDataSet> Set = Make<TTestCachedDataSet>();
};

TEST_F(CachedDataSetTest, ANewSetHasItsOwnProviderWithTheSuitesSettings) {
  TDataSetProvider *provider = Set->Own();
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(Set->Provider(), provider);
  // The provider has no owner, which is why freeing the set frees it, as checked below.
  EXPECT_EQ(provider->Owner(), nullptr);
  Set->SetName("Customers");
  // Naming the set does not rename its provider.
  EXPECT_EQ(provider->Name(), "Provider1");
  EXPECT_EQ(Set->Options(), TProviderOptions{poAllowCommandText});
  EXPECT_EQ(Set->UpdateMode(), upWhereAll);
  EXPECT_EQ(Set->CommandTextOfDescendant(), "");

  Set->SetOptions({poReadOnly, poUseQuoteChar});
  Set->SetUpdateMode(upWhereKeyOnly);
  // The set's setters pass the options and update mode on to its provider.
  EXPECT_EQ(provider->Options(), (TProviderOptions{poReadOnly, poUseQuoteChar}));
  EXPECT_EQ(provider->UpdateMode(), upWhereKeyOnly);

  TFreeWatch watch(provider);
  Set.reset();
  EXPECT_TRUE(watch.Freed());
}

TEST_F(CachedDataSetTest, TheProvidersEventsAreTheSets) {
  std::vector<std::string> log;
  Set->SetBeforeUpdateRecord([&](TObject *, TDataSet *source, TCustomClientDataSet *, TUpdateKind kind, bool &) {
    log.push_back(std::string("before ") + (source == Source.get() ? "source " : "?") + (kind == ukModify ? "modify" : "?"));
  });
  Set->SetAfterUpdateRecord([&](TObject *, TDataSet *, TCustomClientDataSet *, TUpdateKind) { log.push_back("after"); });
  Set->SetOnGetTableName([&](TObject *, TDataSet *, std::string &table) {
    log.push_back("table " + table);
    table = "ITEMS";
  });
  Set->SetOnUpdateData([&](TObject *, TCustomClientDataSet *) { log.push_back("update data"); });
  Set->SetOnUpdateError([&](TObject *, TCustomClientDataSet *, EUpdateError &, TUpdateKind, TResolverResponse &) {
    log.push_back("error");
  });
  TDataSetProvider *provider = Set->Own();
  // Setting a set event installs the handler on the provider itself.
  EXPECT_TRUE(provider->BeforeUpdateRecord && provider->AfterUpdateRecord && provider->OnGetTableName &&
              provider->OnUpdateData && provider->OnUpdateError);
  EXPECT_TRUE(Set->BeforeUpdateRecord() && Set->OnUpdateError());

  Set->Open();
  Set->Edit();
  Set->FieldByName("NAME")->SetAsString("uno");
  Set->Post();
  EXPECT_EQ(Set->ApplyUpdates(0), 0);
  // Update data comes first, then the record events around the table-name request. The handler
  // sees ITEMS already proposed. OnUpdateError never fires because the write succeeds.
  EXPECT_EQ(log, (std::vector<std::string>{"update data", "before source modify", "table ITEMS", "after"}));
  Set->Close();
  // The source is reopened to read what the update wrote.
  Source->Open();
  EXPECT_EQ(Names(*Source), (std::vector<std::string>{"uno", "two"}));
}

TEST_F(CachedDataSetTest, OpeningGoesToTheFileOnlyWithoutCommandText) {
  const std::string file = PacketFile("items.xml", "from file");
  const struct {
    const char *Label;
    bool WithFile;
    const char *CommandText;
    bool FromFile;
  } cases[] = {
      {"neither", false, "", false},
      {"file", true, "", true},
      {"file and command text", true, "select * from ITEMS order by ID", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Label);
    Set->SetFileName(c.WithFile ? file : "");
    Set->SetCommandText(c.CommandText);
    Set->Open();
    // Opened from the file, the set has no provider. Closing it restores the own provider in every
    // case.
    EXPECT_EQ(Set->Provider(), c.FromFile ? nullptr : Set->Own());
    // Command text wins over a file name. Only an empty command text with a file reads "from
    // file".
    EXPECT_EQ(Names(*Set).front(), c.FromFile ? "from file" : "one");
    Set->Close();
    EXPECT_EQ(Set->Provider(), Set->Own());
  }
}

TEST_F(CachedDataSetTest, OnlyASetOpenedFromItsFileWritesItBack) {
  const std::string file = PacketFile("items.xml", "from file");
  Set->SetFileName(file);
  Set->Open();
  Set->Edit();
  Set->FieldByName("NAME")->SetAsString("changed in file");
  Set->Post();
  Set->Close();
  // Reopening from the file shows that closing wrote the edit back.
  Set->Open();
  EXPECT_EQ(Names(*Set).front(), "changed in file");
  Set->Close();

  // Opened through the provider, the set neither overwrites nor creates its file.
  const std::string before = ReadFileToString(file);
  const std::string missing = Dir.File("missing.xml");
  // The existing file and a missing name both go through the provider path.
  for (const std::string &name : {file, missing}) {
    Set->SetFileName(name);
    Set->SetCommandText("select * from ITEMS order by ID");
    Set->Open();
    Set->Edit();
    Set->FieldByName("NAME")->SetAsString("changed from server");
    Set->Post();
    Set->Close();
  }
  EXPECT_EQ(ReadFileToString(file), before);
  EXPECT_FALSE(FileExists(missing));
}

TEST_F(CachedDataSetTest, AFailedOpenFromTheFileLeavesTheProviderAttached) {
  Set->SetFileName(Dir.File("none.xml"));
  // A missing file fails the open with a non-empty message, and the provider stays attached.
  EXPECT_NE(MessageOf([&] { Set->Open(); }), "");
  EXPECT_FALSE(Set->Active());
  EXPECT_EQ(Set->Provider(), Set->Own());
  // The same with a handler that refuses before anything is read.
  Set->BeforeOpen = [](TDataSet *) { throw EAbort("stop"); };
  EXPECT_EQ(MessageOf([&] { Set->Open(); }), "stop");
  EXPECT_EQ(Set->Provider(), Set->Own());
}

#if !PLEXARO_OLDEST_BUILD
TEST_F(CachedDataSetTest, LoadFromFileMakesTheFileTheSetsFile) {
  const std::string file = PacketFile("items.xml", "loaded");
  Set->SetCommandText("select * from ITEMS order by ID");
  // Loading reads the file even though command text is set.
  Set->LoadFromFile(file);
  EXPECT_EQ(Set->FileName(), file);
  EXPECT_EQ(Names(*Set).front(), "loaded");
  Set->Edit();
  Set->FieldByName("NAME")->SetAsString("saved back");
  Set->Post();
  // Closing a set loaded from its file writes the edit back into the file.
  Set->Close();
  EXPECT_NE(ReadFileToString(file).find("saved back"), std::string::npos);

  const std::string missing = Dir.File("missing.xml");
  EXPECT_NE(MessageOf([&] { Set->LoadFromFile(missing); }), "");
  // The file name is taken even when the load fails.
  EXPECT_EQ(Set->FileName(), missing);
}
#endif

TEST_F(CachedDataSetTest, AggregatesAreSetOnlyWhileClosed) {
  TAggregates aggregates;
  aggregates.Add()->SetAggregateName("Total");
  Set->SetName("Items");
  Set->Open();
  // On an open set the replacement is refused with this message, and the set's aggregates stay
  // empty.
  EXPECT_EQ(MessageOf([&] { Set->SetAggregates(&aggregates); }), "Cannot perform this operation on an open dataset");
  EXPECT_EQ(Set->Aggregates().Count(), 0);
  Set->Close();
  Set->SetAggregates(&aggregates);
  // Once the set is closed, the one aggregate is taken over.
  EXPECT_EQ(Set->Aggregates().Count(), 1);
}

}  // namespace
