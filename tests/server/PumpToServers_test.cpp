// The data pump's wizard copying from a SQLite alias into the run's MariaDB and Firebird
// servers: a table whose name needs quoting, keys, NULLs and text as they were, a refused row
// in the report, and Update/Append matching existing rows by primary key.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbclient/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/IndexDefs.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "tests/dbx/FirebirdContext.h"
#include "tests/dbx/MySqlContext.h"
#include "platform/gui/Application.h"
#include "platform/gui/Help.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SuiteFixture.h"
#include "tools/pump/FWizardPump.h"

namespace Plexaro::Testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;


// Keeps what was shown and declines every question.
class TQuietPrompts : public Prompts {
 public:
  // Every message or error the wizard shows is added to this vector, which is the fixture's Shown
  // member. The tests assert that it stays empty, or that it holds the one expected message.
  std::vector<std::string> *Shown;
  explicit TQuietPrompts(std::vector<std::string> *shown) : Shown(shown) {}
  // Answering mrNo declines every yes/no question the wizard asks during a run, while the text is
  // still kept for the test's checks.
  TModalResult MessageDlg(const std::string &text, TMsgDlgType, TMsgDlgButtons, int) override {
    Shown->push_back(text);
    return mrNo;
  }
  void ShowError(const std::string &text) override { Shown->push_back(text); }
  // Input boxes, file dialogs and option choices are all declined as well: false, or -1 for no
  // option chosen.
  bool InputQuery(const std::string &, const std::string &, std::string &) override { return false; }
  bool OpenFileName(const std::string &, const std::string &, std::string &) override { return false; }
  bool SaveFileName(const std::string &, const std::string &, const std::string &, std::string &) override { return false; }
  int ChooseOption(const std::string &, const std::string &) override { return -1; }
};

// One target server: how to reach it, its alias lines, and its dialect for the test's DDL.
struct TTarget {
  std::string Driver;
  std::function<std::string()> SkipReason;
  // Empty is called in SetUp before any target table is created, so each test starts on an empty
  // server database.
  std::function<void()> Empty;
  std::function<Dbx::DriverParams()> Params;
  // TextType is put into the NOTE column of the target CUSTOMERS table. It must hold the text with
  // CR/LF, a tab, quotes, é and €, which CopiesBothTables expects back unchanged.
  std::string TextType;  // a long text column
};

class PumpToServerTest : public SuiteTest {
 protected:
  virtual TTarget Target() const = 0;

  // The skip check runs before anything on the server is touched. The source tables go into the
  // SQLite file src.db. The target tables are created beforehand, and both aliases are written
  // before the wizard is built, since the tests later pick Local and Server from its lists.
  void SetUp() override {
    SuiteTest::SetUp();
    FTarget = Target();
    const std::string reason = FTarget.SkipReason();
    // A skip here returns from SetUp with FOldPrompts still null and FOldTitle still empty, so the
    // guards in TearDown restore nothing.
    if (!reason.empty()) GTEST_SKIP() << reason;
    FTarget.Empty();
    EnsureQApplication();
    FOldTitle = Application().Title();
    Application().SetTitle("Plexaro Data pump tool D10.4");
    for (const char *sql : {
             "create table CUSTOMERS (ID int primary key, NAME varchar(40), NOTE text)",
             "insert into CUSTOMERS values (5, 'Ann', null), (17, 'Bob', 'line1\r\nline2\t\"q\" é€'), "
             "(1000, null, 'x')",
             "create table \"Order Lines\" (ORDERID int not null, LINE int not null, PART varchar(10), "
             "primary key (ORDERID, LINE))",
             "insert into \"Order Lines\" values (1, 1, 'P1'), (1, 2, null), (2, 1, 'P3')",
         })
      SqliteExec("src.db", sql);
    Exec("create table CUSTOMERS (ID integer not null primary key, NAME varchar(40), NOTE " + FTarget.TextType + ")");
    // The target is spelled "ORDER LINES" while the source is "Order Lines". PART is not null
    // here, so the source row (1, 2, null) is refused. The row (2, 1, 'OLD') gives Update/Append a
    // row to update.
    Exec("create table \"ORDER LINES\" (ORDERID integer not null, LINE integer not null, PART varchar(10) not null, "
         "primary key (ORDERID, LINE))");
    Exec("insert into \"ORDER LINES\" (ORDERID, LINE, PART) values (2, 1, 'OLD')");
    std::string alias = "[Server]\nDriverName=" + FTarget.Driver + "\n";
    const Dbx::DriverParams params = FTarget.Params();
    // Only parameters that have a value are written to the Server alias.
    for (const auto &[name, value] : params.Items())
      if (!value.empty()) alias += name + "=" + value + "\n";
    WriteAliases(SqliteAlias("Local", "src.db", "User_Name=main\n") + alias);
    // SetPrompts hands back the prompts it replaces; they are kept so TearDown can put them back.
    FOldPrompts = Application().SetPrompts(std::make_unique<TQuietPrompts>(&Shown));
    W = std::make_unique<TfmWizardPump>();
    W->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The wizard is destroyed first, so it is gone before the quiet prompts it may use are swapped
    // out.
    W.reset();
    if (FOldPrompts) Application().SetPrompts(std::move(FOldPrompts));
    if (!FOldTitle.empty()) Application().SetTitle(FOldTitle);
    SuiteTest::TearDown();
  }

  void Exec(const std::string &sql) {
    // Each Exec and Select opens a connection of its own, apart from the one the wizard uses.
    auto db = ConnectDriver(FTarget.Driver, FTarget.Params());
    ExecSql(*db, sql);
  }
  Rows Select(const std::string &sql) {
    auto db = ConnectDriver(FTarget.Driver, FTarget.Params());
    Rows rows;
    for (const Dbx::Row &row : Query(*db, sql)) {
      std::vector<std::string> r;
      // NULL and empty values both become "<null>", so a row compares as plain strings; for
      // example, the NULL NAME of row 1000 reads "<null>".
      for (const Variant &v : row) r.push_back(v.IsEmptyOrNull() ? "<null>" : VarToStr(v));
      rows.push_back(r);
    }
    return rows;
  }
  void Trigger(QAction *action) {
    // UpdateNow refreshes the action's enabled state from the current selections first. A disabled
    // QAction ignores trigger(), so without it the step could silently do nothing.
    W->ActionList->UpdateNow();
    action->trigger();
    QApplication::processEvents();
  }
  // A click on the first cell of a mappings row.
  void ClickRow(int row) {
    QWidget *viewport = W->DBGrid1->viewport();
    // The centre of cell (row, 0) in viewport coordinates; a press and then a release are sent to
    // the viewport, as a real click would be.
    const QPointF at = W->DBGrid1->visualRect(W->DBGrid1->model()->index(row, 0)).center();
    const QPointF global = viewport->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, global, Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
    QApplication::processEvents();
  }
  // Exactly one item must match. An ASSERT failing inside this helper only returns from the
  // helper, so the calling test goes on.
  void Choose(QListWidget *list, const char *text) {
    auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    list->setCurrentItem(found[0]);
    found[0]->setSelected(true);
  }

  // The wizard pages are checked by index: 2 is the table choice after the source and target
  // aliases, 3 the mappings, and 4 is reached once the run ends.
  void CopiesBothTables() {
    Choose(W->lbAlias, "Local");
    Trigger(W->NextAction);
    Choose(W->lbDest, "Server");
    Trigger(W->NextAction);
    ASSERT_EQ(W->PageControl->currentIndex(), 2) << ::testing::PrintToString(Shown);
    Trigger(W->AddAllAction);
    Trigger(W->NextAction);
    ASSERT_EQ(W->PageControl->currentIndex(), 3) << ::testing::PrintToString(Shown);
    // CUSTOMERS only appends; Order Lines keeps Update/Append and updates the row (2, 1).
    ClickRow(0);
    QApplication::processEvents();
    // After ClickRow(0) selects CUSTOMERS, button 0 gives it the only-append mode. Order Lines
    // keeps its default mode, Update/Append.
    W->rgBatchMode->Buttons()->button(0)->click();
    Trigger(W->UpsizeAction);
    ASSERT_EQ(W->PageControl->currentIndex(), 4) << ::testing::PrintToString(Shown);
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);

    EXPECT_EQ(Select("select ID, NAME, NOTE from CUSTOMERS order by ID"),
              (Rows{{"5", "Ann", "<null>"}, {"17", "Bob", "line1\r\nline2\t\"q\" é€"}, {"1000", "<null>", "x"}}));
    // (1, 1) is appended, (1, 2) is refused for its NULL PART, and (2, 1) is updated from OLD to
    // P3.
    EXPECT_EQ(Select("select ORDERID, LINE, PART from \"ORDER LINES\" order by ORDERID, LINE"),
              (Rows{{"1", "1", "P1"}, {"2", "1", "P3"}}));
    // The row without PART is refused by the target and reported with its values.
    TClientDataSet *report = W->cdsReport;
    std::vector<std::string> failures;
    for (report->First(); !report->Eof(); report->Next())
      failures.push_back(report->FieldByName("OBJECT")->AsString() + "|" + report->FieldByName("ERROR")->AsString());
    ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
    EXPECT_EQ(failures[0].rfind("Order Lines|", 0), 0u) << failures[0];
    // The error text lists each column of the refused row as "NAME: value" followed by CR/LF, with
    // the NULL PART left empty.
    EXPECT_NE(failures[0].find("ORDERID: 1\r\nLINE: 2\r\nPART: \r\n"), std::string::npos) << failures[0];
    // For every table, each row read is either written or reported.
    for (const auto &c : W->LastRunCounts()) EXPECT_EQ(c.Read, c.Written + c.Reported) << c.TableName;
  }

  // The update modes on tables whose names are not all capitals, a lower-case one and a quoted
  // mixed-case one, each with its primary key found as the catalog spells the name; and a
  // table without a primary key, which Update/Append fills as Only Append does.
  void UpdateModesFindTheKeysOfNamesInAnyCase(int mode) {
    for (const char *sql : {"create table \"orders\" (ID int primary key, NAME varchar(20))",
                            "insert into \"orders\" values (1, 'new1'), (2, 'new2'), (3, 'new3')",
                            "create table \"Line Items\" (A int not null, B int not null, V varchar(10), "
                            "primary key (A, B))",
                            "insert into \"Line Items\" values (1, 1, 'x'), (1, 2, 'y')",
                            "create table \"nokey\" (A int, B varchar(5))",
                            "insert into \"nokey\" values (1, 'a'), (2, 'b')"})
      SqliteExec("src.db", sql);
    Exec("create table \"orders\" (ID integer not null primary key, NAME varchar(20))");
    Exec("insert into \"orders\" (ID, NAME) values (2, 'old2')");
    Exec("create table \"Line Items\" (A integer not null, B integer not null, V varchar(10), primary key (A, B))");
    Exec("insert into \"Line Items\" (A, B, V) values (1, 2, 'old')");
    Exec("create table \"nokey\" (A integer, B varchar(5))");
    Choose(W->lbAlias, "Local");
    Trigger(W->NextAction);
    Choose(W->lbDest, "Server");
    Trigger(W->NextAction);
    ASSERT_EQ(W->PageControl->currentIndex(), 2) << ::testing::PrintToString(Shown);
    for (const char *table : {"Line Items", "orders", "nokey"})
      W->lbSourceTables->findItems(table, Qt::MatchExactly).value(0)->setSelected(true);
    Trigger(W->AddTableAction);
    Trigger(W->NextAction);
    ASSERT_EQ(W->PageControl->currentIndex(), 3) << ::testing::PrintToString(Shown);
    // All three mapping rows get the same mode. Rows 0 to 2 cover the three tables added above.
    for (int row = 0; row < 3; ++row) {
      ClickRow(row);
      QApplication::processEvents();
      W->rgBatchMode->Buttons()->button(mode)->click();
      QApplication::processEvents();
    }
    // A commit count of 2 makes a three-row table such as orders commit after two rows and then
    // once more for the last one.
    W->edCommitCount->setText("2");
    Trigger(W->UpsizeAction);
    ASSERT_EQ(W->PageControl->currentIndex(), 4) << ::testing::PrintToString(Shown);
    std::vector<std::string> report;
    TClientDataSet *r = W->cdsReport;
    for (r->First(); !r->Eof(); r->Next())
      report.push_back(r->FieldByName("OBJECT")->AsString() + "|" + r->FieldByName("ERROR")->AsString());
    // Mode 2 is Update/Append: orders' row 2 goes from old2 to new2 and rows 1 and 3 are appended,
    // Line Items' (1, 2) is updated and (1, 1) appended, and nokey is filled as by appending.
    if (mode == 2) {
      EXPECT_EQ(Select("select ID, NAME from \"orders\" order by ID"),
                (Rows{{"1", "new1"}, {"2", "new2"}, {"3", "new3"}}));
      EXPECT_EQ(Select("select A, B, V from \"Line Items\" order by A, B"), (Rows{{"1", "1", "x"}, {"1", "2", "y"}}));
      EXPECT_EQ(Select("select A, B from \"nokey\" order by A"), (Rows{{"1", "a"}, {"2", "b"}}));
      EXPECT_TRUE(report.empty()) << ::testing::PrintToString(report);
    } else {
      // Mode 1 is Only Update: only rows with a matching key change, so orders keeps its single
      // row and nokey stays empty.
      EXPECT_EQ(Select("select ID, NAME from \"orders\" order by ID"), (Rows{{"2", "new2"}}));
      EXPECT_EQ(Select("select A, B, V from \"Line Items\" order by A, B"), (Rows{{"1", "2", "y"}}));
      EXPECT_EQ(Select("select count(*) from \"nokey\""), (Rows{{"0"}}));
      // The rows without a match, and the table without a key, each reported once.
      ASSERT_EQ(report.size(), 4u) << ::testing::PrintToString(report);
      EXPECT_EQ(report[0].rfind("Line Items|No row of the target table has this primary key\r\nA: 1\r\nB: 1", 0), 0u)
          << report[0];
      EXPECT_NE(report[1].find("has no primary key"), std::string::npos) << report[1];
      EXPECT_EQ(report[2].rfind("orders|No row", 0), 0u) << report[2];
    }
    for (const auto &c : W->LastRunCounts()) EXPECT_EQ(c.Read, c.Written + c.Reported) << c.TableName;
  }

  // A target holding two tables whose names differ from the source's only in letter case: the
  // pump cannot tell which one is meant and refuses the table, in every mode, writing nothing.
  void RefusesAnAmbiguousTargetTable() {
    SqliteExec("src.db", "create table \"album\" (ID int primary key, T varchar(10))");
    SqliteExec("src.db", "insert into \"album\" values (1, 'a')");
    // "Album" and "ALBUM" both differ from the source's "album" only in letter case.
    Exec("create table \"Album\" (ID integer not null primary key, T varchar(10))");
    Exec("create table \"ALBUM\" (ID integer not null primary key, T varchar(10))");
    // The wizard is rebuilt and Shown is cleared for each mode, so every run starts on the first
    // page and must show exactly one message.
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(mode);
      Shown.clear();
      W.reset();
      W = std::make_unique<TfmWizardPump>();
      W->show();
      QApplication::processEvents();
      Choose(W->lbAlias, "Local");
      Trigger(W->NextAction);
      Choose(W->lbDest, "Server");
      Trigger(W->NextAction);
      ASSERT_EQ(W->PageControl->currentIndex(), 2) << ::testing::PrintToString(Shown);
      W->lbSourceTables->findItems("album", Qt::MatchExactly).value(0)->setSelected(true);
      Trigger(W->AddTableAction);
      Trigger(W->NextAction);
      ASSERT_EQ(W->PageControl->currentIndex(), 3) << ::testing::PrintToString(Shown);
      ClickRow(0);
      W->rgBatchMode->Buttons()->button(mode)->click();
      QApplication::processEvents();
      Trigger(W->UpsizeAction);
      ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
      EXPECT_NE(Shown[0].find("several tables named album in different letter case"), std::string::npos) << Shown[0];
      // Neither candidate table receives a row in any mode.
      EXPECT_EQ(Select("select count(*) from \"Album\""), (Rows{{"0"}}));
      EXPECT_EQ(Select("select count(*) from \"ALBUM\""), (Rows{{"0"}}));
    }
  }

  TTarget FTarget;
  std::vector<std::string> Shown;
  std::unique_ptr<Prompts> FOldPrompts;
  std::string FOldTitle;
  std::unique_ptr<TfmWizardPump> W;
};

class PumpToMySqlTest : public PumpToServerTest {
  TTarget Target() const override {
    // The target's functions are wrapped in lambdas, so SetUp calls them at its own time, when
    // Target() is read.
    return {"MySQL", [] { return MySqlSkipReason(); }, [] { MySqlEmptyDatabase(); }, [] { return MySqlServerParams(); },
            "longtext"};
  }
};

class PumpToFirebirdTest : public PumpToServerTest {
  TTarget Target() const override {
    return {"Firebird", [] { return FirebirdSkipReason(); }, [] { FirebirdEmptyDatabase(); },
            [] { return FirebirdServerParams(); }, "blob sub_type text"};
  }
};

TEST_F(PumpToMySqlTest, CopiesFromSqliteWithAQuotedTableName) { CopiesBothTables(); }
TEST_F(PumpToFirebirdTest, CopiesFromSqliteWithAQuotedTableName) { CopiesBothTables(); }
// On a server that keeps the letter case of names, "orders" and "ORDERS" are two tables: the
// indexes of the one without any are not looked up under the other's name.
TEST_F(PumpToMySqlTest, IndexDefsOfALowerCaseNameAreNotThoseOfItsCapitals) {
  // The lower-case table has no index; the capital one has a primary key.
  Exec("create table \"orders\" (ID integer)");
  Exec("create table \"ORDERS\" (ID integer not null primary key)");
  auto database = Make<TKZQDatabase>();
  database->SetAliasName("Server");
  database->SetDatabaseName("KeysDb");
  database->Open();
  TIndexDefs defs;
  UpdateDataSetIndexDefs(database.get(), "orders", &defs);
  // Looking up "orders" finds none, because the key of "ORDERS" is not used for it.
  EXPECT_EQ(defs.Count(), 0);
  UpdateDataSetIndexDefs(database.get(), "ORDERS", &defs);
  EXPECT_EQ(defs.Count(), 1);
}
// Mode 2 is Update/Append and mode 1 is Only Update; these are the button indexes of rgBatchMode.
TEST_F(PumpToMySqlTest, UpdateAppendFindsKeysOfNamesInAnyCase) { UpdateModesFindTheKeysOfNamesInAnyCase(2); }
TEST_F(PumpToMySqlTest, OnlyUpdateFindsKeysOfNamesInAnyCase) { UpdateModesFindTheKeysOfNamesInAnyCase(1); }
TEST_F(PumpToFirebirdTest, UpdateAppendFindsKeysOfNamesInAnyCase) { UpdateModesFindTheKeysOfNamesInAnyCase(2); }
TEST_F(PumpToFirebirdTest, OnlyUpdateFindsKeysOfNamesInAnyCase) { UpdateModesFindTheKeysOfNamesInAnyCase(1); }
TEST_F(PumpToMySqlTest, RefusesAnAmbiguousTargetTable) { RefusesAnAmbiguousTargetTable(); }
TEST_F(PumpToFirebirdTest, RefusesAnAmbiguousTargetTable) { RefusesAnAmbiguousTargetTable(); }

}  // namespace
}  // namespace Plexaro::Testing
