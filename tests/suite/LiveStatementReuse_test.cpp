// Immediate updates keep the statements they prepared: posts whose generated text was seen
// before (the insert leaves NULL fields out, so the text follows each record's NULLs) run the
// statement prepared for it instead of preparing again.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;

namespace {

class LiveStatementReuseTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    Dbx::RegisterFakeDriver();
    Script().Reset();
    WriteAliases("[Fake]\nDriverName=Fake\nDatabase=x\n");
    Dbx::FakeResult rows;
    rows.Columns = {{"ID", ftInteger}, {"A", ftString, 10}, {"B", ftString, 10}};
    Script().On("select * from T", rows);
    Dbx::FakeResult inserted;
    inserted.RowsAffected = 1;
    Script().On("insert into T*", inserted);
  }
  void TearDown() override {
    SuiteTest::TearDown();
    Script().Reset();
  }
  static Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }
  int Count(const std::string &kind, const std::string &prefix) const {
    int n = 0;
    for (const Dbx::FakeCommand &c : Script().Log)
      if (c.Kind == kind && c.Text.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

TEST_F(LiveStatementReuseTest, PostsWithAPatternSeenBeforeReuseItsStatement) {
  auto query = Make<TKZQQuery>();
  query->SetDatabaseName("Fake");
  query->SQL()->SetText("select * from T");
  query->SetRequestLive(true);
  query->Open();
  struct Row {
    int id;
    Variant a, b;
  } rows[] = {{1, "x", Variant::Null()}, {2, Variant::Null(), "y"}, {3, "x", Variant::Null()},
              {4, Variant::Null(), "y"}, {5, "x", "y"}, {6, "x", Variant::Null()}};
  for (const Row &r : rows) {
    query->Append();
    query->FieldByName("ID")->SetValue(r.id);
    query->FieldByName("A")->SetValue(r.a);
    query->FieldByName("B")->SetValue(r.b);
    query->Post();
  }
  EXPECT_EQ(Count("prepare", "insert into T"), 3);  // one per NULL pattern
  EXPECT_EQ(Count("execute", "insert into T"), 6);
  std::vector<std::string> inserts;
  for (const std::string &line : Script().LogLines())
    if (line.rfind("execute insert", 0) == 0) inserts.push_back(line);
  ASSERT_EQ(inserts.size(), 6u);
  EXPECT_EQ(inserts[2], inserts[0].substr(0, inserts[0].find('[')) + "[3, 'x']");
  EXPECT_EQ(inserts[3], inserts[1].substr(0, inserts[1].find('[')) + "[4, 'y']");
  EXPECT_EQ(query->RecordCount(), 6);

  // Closing drops them: the next open prepares afresh.
  query->Close();
  query->Open();
  query->Append();
  query->FieldByName("ID")->SetValue(7);
  query->FieldByName("A")->SetValue("x");
  query->Post();
  EXPECT_EQ(Count("prepare", "insert into T"), 4);
}

}  // namespace
