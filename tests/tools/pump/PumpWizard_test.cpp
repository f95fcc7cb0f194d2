// The data pump's wizard on the offscreen platform over two SQLite aliases made by the test:
// the pages by keys and actions, the table choice and the mappings, the copy checked in the
// target database, failing rows in the report, the update modes by primary key, Stop and
// closing during a run, the saved report read back, and the actions by page and run state.
#include "tools/pump/FWizardPump.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Fields.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbclient/DataPacket.h"
#include "platform/dbx/DriverRegistry.h"
#include "platform/dbx/drivers/fake/Driver.h"
#include "src/KZQDbTables.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataControls.h"
#include "platform/gui/ValueListEditor.h"
#include "platform/gui/Help.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;


// Answers every dialog and keeps what was shown.
class TScriptedPrompts : public Prompts {
 public:
  std::vector<std::string> Shown;          // "info: ...", "error: ...", "ask: ..."
  std::deque<bool> Answers;                // for the Yes/No questions; No when empty
  std::string SaveName;                    // "" cancels
  std::function<void()> DuringQuestion;    // runs while a question is open, as its modal loop would

  TModalResult MessageDlg(const std::string &text, TMsgDlgType, TMsgDlgButtons buttons, int) override {
    if (!(buttons == mbYesNo)) {
      Shown.push_back("info: " + text);
      return mrOk;
    }
    Shown.push_back("ask: " + text);
    if (DuringQuestion) DuringQuestion();
    if (Answers.empty()) return mrNo;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer ? mrYes : mrNo;
  }
  void ShowError(const std::string &text) override { Shown.push_back("error: " + text); }
  bool InputQuery(const std::string &, const std::string &, std::string &) override { return false; }
  bool OpenFileName(const std::string &, const std::string &, std::string &) override { return false; }
  bool SaveFileName(const std::string &, const std::string &filter, const std::string &ext, std::string &name) override {
    Shown.push_back("save: " + filter + " " + ext);
    if (SaveName.empty()) return false;
    name = SaveName;
    return true;
  }
  int ChooseOption(const std::string &, const std::string &) override { return -1; }
};

// The application owns its prompts; the test keeps its own and lends them through this.
class TLentPrompts : public Prompts {
 public:
  explicit TLentPrompts(Prompts *to) : FTo(to) {}
  TModalResult MessageDlg(const std::string &t, TMsgDlgType y, TMsgDlgButtons b, int h) override {
    return FTo->MessageDlg(t, y, b, h);
  }
  void ShowError(const std::string &t) override { FTo->ShowError(t); }
  bool InputQuery(const std::string &c, const std::string &p, std::string &v) override { return FTo->InputQuery(c, p, v); }
  bool OpenFileName(const std::string &t, const std::string &f, std::string &n) override {
    return FTo->OpenFileName(t, f, n);
  }
  bool SaveFileName(const std::string &t, const std::string &f, const std::string &e, std::string &n) override {
    return FTo->SaveFileName(t, f, e, n);
  }
  int ChooseOption(const std::string &c, const std::string &o) override { return FTo->ChooseOption(c, o); }

 private:
  Prompts *FTo;
};

class PumpWizardTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    Testing::EnsureQApplication();
    FOldTitle = Application().Title();
    Application().SetTitle("Plexaro Data pump tool D10.4");
    for (const char *sql : {
             "create table CUSTOMERS (ID int primary key, NAME varchar(40), NOTE text)",
             "insert into CUSTOMERS values (5, 'Ann', null), (17, 'Bob', 'line1\r\nline2\ttab \"q\" <&> é€'), "
             "(1000, null, 'x')",
             "create table \"Order Lines\" (ORDERID int not null, LINE int not null, PART varchar(10), "
             "primary key (ORDERID, LINE))",
             "insert into \"Order Lines\" values (1, 1, 'P1'), (1, 2, null), (2, 1, 'P3')",
             "create table ZCOLS (ZETA int primary key, ALPHA varchar(10), MID int)",
             "insert into ZCOLS values (3, 'c', 30)",
         })
      SqliteExec("src.db", sql);
    for (const char *sql : {
             "create table CUSTOMERS (ID int primary key, NAME varchar(40), NOTE text)",
             "create table \"Order Lines\" (ORDERID int not null, LINE int not null, PART varchar(10) not null, "
             "primary key (ORDERID, LINE))",
             "create table ZCOLS (ZETA int primary key, ALPHA varchar(10), MID int)",
         })
      SqliteExec("tgt.db", sql);
    WriteAliases(SqliteAlias("Source", "src.db", "User_Name=main\nPassword=secret\n") +
                 SqliteAlias("Target", "tgt.db", "User_Name=main\n"));
    FOldPrompts = Application().SetPrompts(std::make_unique<TLentPrompts>(&Prompts));
    auto help = std::make_unique<RecordingHelpViewer>();
    Help = help.get();
    FOldHelp = Application().SetHelpViewer(std::move(help));
    W = std::make_unique<TfmWizardPump>();
    W->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    W.reset();
    Application().SetPrompts(std::move(FOldPrompts));
    Application().SetHelpViewer(std::move(FOldHelp));
    Application().SetTitle(FOldTitle);
    SuiteTest::TearDown();
  }

  Rows Query(const std::string &file, const std::string &sql) const {
    auto connection = Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect(
        {{"Database", Dir().File(file)}, {"FailIfMissing", "False"}});
    auto statement = connection->Prepare(sql);
    statement->Execute();
    Rows rows;
    while (statement->Next()) {
      Row row;
      for (size_t i = 0; i < statement->Columns().size(); ++i) {
        Variant v = statement->Value(static_cast<int>(i));
        row.push_back(v.IsEmptyOrNull() ? "<null>" : VarToStr(v));
      }
      rows.push_back(row);
    }
    return rows;
  }

  static std::vector<std::string> Items(const QListWidget *list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  static void Select(QListWidget *list, const std::string &text) {
    auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    list->setCurrentItem(found[0]);
    found[0]->setSelected(true);
  }
  void Trigger(QAction *action) {
    W->ActionList->UpdateNow();
    action->trigger();
    QApplication::processEvents();
  }
  std::string Caption() const { return W->windowTitle().toStdString(); }
  int Page() const { return W->PageControl->currentIndex(); }

  // Pages 0 to 3 with the given tables chosen.
  void ToMappings(const std::vector<std::string> &tables) {
    Select(W->lbAlias, "Source");
    Trigger(W->NextAction);
    Select(W->lbDest, "Target");
    Trigger(W->NextAction);
    ASSERT_EQ(Page(), 2) << ::testing::PrintToString(Prompts.Shown);
    for (const auto &t : tables) {
      auto found = W->lbSourceTables->findItems(QString::fromStdString(t), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1) << t;
      found[0]->setSelected(true);
    }
    Trigger(W->AddTableAction);
    Trigger(W->NextAction);
    ASSERT_EQ(Page(), 3) << ::testing::PrintToString(Prompts.Shown);
  }
  // Sets the batch mode of one mappings row as the user would: select the row, click the item.
  // A click on the first cell of a grid's row.
  static void ClickRow(QTableView *grid, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    QApplication::processEvents();
  }
  QAbstractButton *ModeItem(int mode) const { return W->rgBatchMode->Buttons()->button(mode); }
  void SetMode(int row, int mode) {
    ClickRow(W->DBGrid1, row);
    ModeItem(mode)->click();
    QApplication::processEvents();
  }
  // The report's rows as OBJECT | OPERATION | ERROR.
  Rows Report() const {
    Rows rows;
    TClientDataSet *r = W->cdsReport;
    if (!r->Active()) return rows;
    for (r->First(); !r->Eof(); r->Next())
      rows.push_back({r->FieldByName("OBJECT")->AsString(), r->FieldByName("OPERATION")->AsString(),
                      r->FieldByName("ERROR")->AsString()});
    return rows;
  }
  // The report holds failures only.
  Rows Failures() const { return Report(); }
  // Runs f with page 3's header text whenever the run changes it: "Copying table n of m: T"
  // as a table starts, with "Rows copied so far: n" as it goes on.
  void OnRunText(std::function<void(const std::string &)> f) {
    QObject::connect(W->MemoMappings, &QPlainTextEdit::textChanged, W.get(),
                     [this, f] { f(W->MemoMappings->toPlainText().toStdString()); });
  }
  static bool StartsTable(const std::string &text, int number) {
    return text.rfind("Copying table " + std::to_string(number) + " of ", 0) == 0 &&
           text.find('\n') == std::string::npos;
  }
  std::map<std::string, bool> EnabledActions() {
    W->ActionList->UpdateNow();
    std::map<std::string, bool> result;
    for (int i = 0; i < W->ActionList->Count(); ++i)
      result[W->ActionList->Actions(i)->objectName().toStdString()] = W->ActionList->Actions(i)->isEnabled();
    return result;
  }

  TScriptedPrompts Prompts;
  RecordingHelpViewer *Help = nullptr;
  std::unique_ptr<Plexaro::Prompts> FOldPrompts;
  std::unique_ptr<HelpViewer> FOldHelp;
  std::string FOldTitle;
  std::unique_ptr<TfmWizardPump> W;
};

TEST_F(PumpWizardTest, WalksThePagesAndCopiesEveryRowAsItIs) {
  EXPECT_EQ(Caption(), "Plexaro Data pump tool D10.4 - Select Source Alias");
  EXPECT_EQ(Items(W->lbAlias), (std::vector<std::string>{"Source", "Target"}));
  // The first alias is selected and its parameters shown, the password masked in every role.
  ASSERT_EQ(W->vlEditor->RowCount(), 5);
  for (int i = 0; i < 5; ++i) {
    if (W->vlEditor->Keys(i) != "Password") continue;
    const QModelIndex value = W->vlEditor->model()->index(i, 1);
    EXPECT_EQ(value.data().toString(), TValueListModel::Mask);
    EXPECT_EQ(value.data(Qt::ToolTipRole).toString().toStdString().find("secret"), std::string::npos);
  }
  EXPECT_FALSE(W->vlEditor->isEnabled());

  // Enter on the source list moves on like Next.
  W->lbAlias->setFocus();
  QTest::keyClick(W->lbAlias, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(Page(), 1) << ::testing::PrintToString(Prompts.Shown);
  EXPECT_EQ(Caption(), "Plexaro Data pump tool D10.4 - Select Target Alias");
  EXPECT_EQ(W->lbDest->currentItem()->text(), "Source");

  // The same alias twice is refused and page 1 kept.
  Trigger(W->NextAction);
  EXPECT_EQ(Page(), 1);
  ASSERT_FALSE(Prompts.Shown.empty());
  EXPECT_EQ(Prompts.Shown.back(), "error: Cannot select the same alias for source and target.");
  Select(W->lbDest, "Target");
  Trigger(W->NextAction);
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(Caption(), "Plexaro Data pump tool D10.4 - Select Tables to Move");
  EXPECT_EQ(Items(W->lbSourceTables), (std::vector<std::string>{"CUSTOMERS", "Order Lines", "ZCOLS"}));

  // Add two selected, Add All, Remove All, then the four by Add.
  W->lbSourceTables->item(0)->setSelected(true);
  W->lbSourceTables->item(2)->setSelected(true);
  Trigger(W->AddTableAction);
  EXPECT_EQ(Items(W->lbTargetTables), (std::vector<std::string>{"CUSTOMERS", "ZCOLS"}));
  EXPECT_EQ(Items(W->lbSourceTables), (std::vector<std::string>{"Order Lines"}));
  Trigger(W->AddAllAction);
  EXPECT_TRUE(Items(W->lbSourceTables).empty());
  Trigger(W->RemoveAllAction);
  EXPECT_EQ(Items(W->lbSourceTables).size(), 3u);
  EXPECT_TRUE(W->lbTargetTables->selectedItems().isEmpty());
  W->lbSourceTables->selectAll();
  Trigger(W->AddTableAction);
  Trigger(W->NextAction);
  ASSERT_EQ(Page(), 3) << ::testing::PrintToString(Prompts.Shown);
  EXPECT_EQ(Caption(), "Plexaro Data pump tool D10.4 - Inspect or Modify Items");

  // One mappings record per table, in the list's order, the columns by position.
  TClientDataSet *m = W->cdsMappings;
  Rows mappings;
  for (m->First(); !m->Eof(); m->Next())
    mappings.push_back({m->FieldByName("TABLENAME")->AsString(), m->FieldByName("FIELDSSTATUS")->AsString(),
                        m->FieldByName("FIELDSMAPPING")->AsString(), m->FieldByName("BATCHMODE")->AsString(),
                        m->FieldByName("BATCHMODEDESC")->AsString()});
  EXPECT_EQ(mappings, (Rows{{"CUSTOMERS", "Unchanged", "ID=ID\r\nNAME=NAME\r\nNOTE=NOTE\r\n", "2", "Update/Append"},
                            {"Order Lines", "Unchanged", "ORDERID=ORDERID\r\nLINE=LINE\r\nPART=PART\r\n", "2",
                             "Update/Append"},
                            {"ZCOLS", "Unchanged", "ZETA=ZETA\r\nALPHA=ALPHA\r\nMID=MID\r\n", "2", "Update/Append"}}));
  EXPECT_EQ(W->DBGrid1->model()->rowCount(), 3);
  EXPECT_EQ(W->DBGrid1->model()->index(0, 2).data().toString(), "Update/Append");
  EXPECT_TRUE(ModeItem(2)->isChecked());

  // Choosing "Only Update" stores 1 and shows it in the grid.
  SetMode(2, 1);
  EXPECT_EQ(W->DBGrid1->model()->index(2, 2).data().toString(), "Only Update");
  SetMode(2, 2);

  // Enter on page 3 runs Upsize; the 'Order Lines' row with no PART fails the target's NOT NULL.
  W->DBGrid1->setFocus();
  EXPECT_EQ(W->lbAlias->selectedItems().value(0)->text().toStdString(), "Source");
  EXPECT_EQ(W->lbDest->selectedItems().value(0)->text().toStdString(), "Target");
  QTest::keyClick(W->DBGrid1, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(Page(), 4) << ::testing::PrintToString(Prompts.Shown);
  EXPECT_EQ(Caption(), "Plexaro Data pump tool D10.4 - Report");
  EXPECT_FALSE(W->ProgressBar->isVisible());
  EXPECT_FALSE(W->InProcess());

  EXPECT_EQ(Query("tgt.db", "select ID, NAME, NOTE, typeof(NOTE) from CUSTOMERS order by ID"),
            (Rows{{"5", "Ann", "<null>", "null"},
                  {"17", "Bob", "line1\r\nline2\ttab \"q\" <&> é€", "text"},
                  {"1000", "<null>", "x", "text"}}));
  EXPECT_EQ(Query("tgt.db", "select * from \"Order Lines\" order by 1, 2"), (Rows{{"1", "1", "P1"}, {"2", "1", "P3"}}));
  EXPECT_EQ(Query("tgt.db", "select * from ZCOLS"), (Rows{{"3", "c", "30"}}));

  const Rows failures = Failures();
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(Report());
  EXPECT_EQ(failures[0][0], "Order Lines");
  EXPECT_EQ(failures[0][1], "BATCH");
  EXPECT_NE(failures[0][2].find("PART"), std::string::npos) << failures[0][2];
  EXPECT_NE(failures[0][2].find("\r\nORDERID: 1\r\nLINE: 2\r\nPART: \r\n"), std::string::npos) << failures[0][2];
  const auto &counts = W->LastRunCounts();
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[1].TableName, "Order Lines");
  EXPECT_EQ(counts[1].Read, 3);
  EXPECT_EQ(counts[1].Written, 2);
  EXPECT_EQ(counts[1].Reported, 1);
  for (const auto &c : counts) EXPECT_EQ(c.Read, c.Written + c.Reported) << c.TableName;

  // The saved report reads back with the run's rows; a name without extension gets ".xml".
  Prompts.SaveName = Dir().File("report");
  Trigger(W->SaveReportAction);
  const TDataPacket packet = LoadDataPacketFromFile(Dir().File("report.xml"));
  ASSERT_EQ(packet.Fields.size(), 3u);
  EXPECT_EQ(packet.Fields[0].Name, "OBJECT");
  EXPECT_EQ(packet.Fields[2].Name, "ERROR");
  ASSERT_EQ(packet.Rows.size(), Report().size());
  EXPECT_EQ(packet.Rows[0].Values[2].AsString(), Report()[0][2]);
  // The counts of each table are in the run's memo, not in the report.
  const std::string memo = W->MemoResult->toPlainText().toStdString();
  EXPECT_NE(memo.find("\nCUSTOMERS: 3 read, 3 written, 0 reported"), std::string::npos) << memo;
  EXPECT_NE(memo.find("\nOrder Lines: 3 read, 2 written, 1 reported"), std::string::npos) << memo;

  // Back keeps the mappings; Upsize again empties the report first and updates by key.
  Trigger(W->BackAction);
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(W->cdsMappings->RecordCount(), 3);
  Trigger(W->UpsizeAction);
  EXPECT_EQ(Page(), 4);
  EXPECT_EQ(Failures().size(), 1u);
  EXPECT_EQ(Query("tgt.db", "select count(*) from CUSTOMERS"), (Rows{{"3"}}));

  // Home closes both databases and goes to page 0.
  Trigger(W->HomeAction);
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(Caption(), "Plexaro Data pump tool D10.4 - Select Source Alias");
}

TEST_F(PumpWizardTest, FailingRowsAreReportedWithTheirOriginalValues) {
  SqliteExec("tgt.db", "insert into CUSTOMERS values (17, 'Old', 'old')");
  SqliteExec("src.db", "insert into ZCOLS values (4, 'bell\x07here', 40)");
  ToMappings({"CUSTOMERS", "ZCOLS"});
  SetMode(0, 0);  // Only Append: the key 17 is there already
  W->edCommitCount->setText("0");
  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(Query("tgt.db", "select ID, NAME from CUSTOMERS order by ID"),
            (Rows{{"5", "Ann"}, {"17", "Old"}, {"1000", "<null>"}}));
  const Rows failures = Failures();
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(Report());
  EXPECT_EQ(failures[0][0], "CUSTOMERS");
  EXPECT_EQ(failures[0][1], "BATCH");
  EXPECT_NE(failures[0][2].find("\r\nID: 17\r\nNAME: Bob\r\nNOTE: line1\r\nline2\ttab \"q\" <&> é€\r\n"),
            std::string::npos)
      << failures[0][2];
  // The grid shows the failure and the memo its whole text.
  ClickRow(W->DBGrid2, 0);
  EXPECT_EQ(W->DBGrid2->model()->index(0, 1).data().toString(), "BATCH");
  // The report is for reading only.
  EXPECT_FALSE(W->DBGrid2->model()->index(0, 0).flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(W->DBMemoError->isReadOnly());
  EXPECT_NE(W->DBMemoError->toPlainText().toStdString().find("ID: 17"), std::string::npos);

  // A control character XML does not allow becomes U+FFFD in the file; CR, LF and TAB survive.
  W->cdsReport->Append();
  W->cdsReport->FieldByName("OBJECT")->SetAsString("ZCOLS");
  W->cdsReport->FieldByName("OPERATION")->SetAsString("BATCH");
  W->cdsReport->FieldByName("ERROR")->SetAsString("bell\x07here\r\n\tx");
  W->cdsReport->Post();
  Prompts.SaveName = Dir().File("failures.xml");
  Trigger(W->SaveReportAction);
  const TDataPacket packet = LoadDataPacketFromFile(Dir().File("failures.xml"));
  ASSERT_FALSE(packet.Rows.empty());
  EXPECT_EQ(packet.Rows.back().Values[2].AsString(), "bell\xEF\xBF\xBDhere\r\n\tx");
  EXPECT_EQ(packet.Rows[0].Values[2].AsString(), failures[0][2]);
}

TEST_F(PumpWizardTest, UpdateModesMatchRowsByPrimaryKey) {
  SqliteExec("tgt.db", "insert into CUSTOMERS values (17, 'Old', 'old'), (99, 'Keep', null)");
  SqliteExec("tgt.db", "insert into \"Order Lines\" values (1, 2, 'OLD')");
  SqliteExec("src.db", "create table NOKEY (A int, B varchar(5))");
  SqliteExec("src.db", "insert into NOKEY values (1, 'a')");
  SqliteExec("tgt.db", "create table NOKEY (A int, B varchar(5))");
  ToMappings({"CUSTOMERS", "NOKEY", "Order Lines"});
  SetMode(0, 1);  // CUSTOMERS: Only Update
  SetMode(1, 1);  // NOKEY: Only Update, no key to match on
  // Order Lines stays Update/Append: the row (1, 2) is updated, the others appended.
  SqliteExec("src.db", "update \"Order Lines\" set PART = 'NEW' where LINE = 2");
  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(Query("tgt.db", "select ID, NAME, NOTE from CUSTOMERS order by ID"),
            (Rows{{"17", "Bob", "line1\r\nline2\ttab \"q\" <&> é€"}, {"99", "Keep", "<null>"}}));
  EXPECT_EQ(Query("tgt.db", "select * from \"Order Lines\" order by 1, 2"),
            (Rows{{"1", "1", "P1"}, {"1", "2", "NEW"}, {"2", "1", "P3"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from NOKEY"), (Rows{{"0"}}));
  Rows failures = Failures();
  ASSERT_EQ(failures.size(), 3u) << ::testing::PrintToString(Report());
  EXPECT_EQ(failures[0][1], "UPDATE");
  EXPECT_NE(failures[0][2].find("ID: 5"), std::string::npos);
  EXPECT_NE(failures[1][2].find("ID: 1000"), std::string::npos);
  EXPECT_EQ(failures[2][0], "NOKEY");
  EXPECT_NE(failures[2][2].find("no primary key"), std::string::npos);
  for (const auto &c : W->LastRunCounts()) EXPECT_EQ(c.Read, c.Written + c.Reported) << c.TableName;
}

TEST_F(PumpWizardTest, EditedFieldMappingsReachTheBatchMover) {
  ToMappings({"CUSTOMERS"});
  // Typed over the whole text, one line at a time.
  QPlainTextEdit *memo = W->MemoFieldMappings;
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
  for (const char *line : {"ID=ID", "NAME=NOTE", "NOTE=NAME"}) {
    QTest::keyClicks(memo, line);
    QTest::keyClick(memo, Qt::Key_Return);
  }
  QApplication::processEvents();
  // The memo's lines are stored as the record had them, ended by CR LF.
  EXPECT_EQ(W->cdsMappings->FieldByName("FIELDSMAPPING")->AsString(), "ID=ID\r\nNAME=NOTE\r\nNOTE=NAME\r\n");
  Trigger(W->UpsizeAction);
  EXPECT_EQ(Query("tgt.db", "select ID, NAME, NOTE from CUSTOMERS where ID = 1000"), (Rows{{"1000", "x", "<null>"}}));
}

TEST_F(PumpWizardTest, StopByEscBetweenTablesCopiesTheCurrentTableToItsEnd) {
  ToMappings({"CUSTOMERS", "Order Lines", "ZCOLS"});
  bool posted = false;
  OnRunText([&](const std::string &text) {
    // The first table starts: Esc arrives with the next look at pending messages.
    if (StartsTable(text, 1) && !posted) {
      posted = true;
      QCoreApplication::postEvent(W.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
  });
  Trigger(W->UpsizeAction);
  EXPECT_EQ(Page(), 4);
  EXPECT_EQ(Prompts.Shown, (std::vector<std::string>{"info: Upsize process stopped!"}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from CUSTOMERS"), (Rows{{"3"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from \"Order Lines\""), (Rows{{"0"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from ZCOLS"), (Rows{{"0"}}));
  EXPECT_FALSE(W->InProcess());
  EXPECT_TRUE(EnabledActions()["HelpAction"]);
}

TEST_F(PumpWizardTest, ClosingDuringARunAsksAndNoKeepsTheLock) {
  ToMappings({"CUSTOMERS", "Order Lines", "ZCOLS"});
  std::map<std::string, bool> duringQuestion;
  bool queued = false;
  Prompts.DuringQuestion = [&] {
    duringQuestion = EnabledActions();
    // A click on Upsize and on a batch mode while the question is open do nothing.
    W->UpsizeAction->trigger();
    ModeItem(0)->click();
  };
  OnRunText([&](const std::string &text) {
    if (StartsTable(text, 1) && !queued) {
      queued = true;
      QTimer::singleShot(0, W.get(), [this] { W->close(); });
    }
  });
  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(Prompts.Shown, (std::vector<std::string>{"ask: Are you sure you want to exit the Data Pump?"}));
  for (const auto &[name, enabled] : duringQuestion) EXPECT_EQ(enabled, name == "StopAction") << name;
  EXPECT_TRUE(W->isVisible());
  for (const char *table : {"CUSTOMERS", "\"Order Lines\"", "ZCOLS"})
    EXPECT_NE(Query("tgt.db", std::string("select count(*) from ") + table), (Rows{{"0"}})) << table;
  W->cdsMappings->First();
  EXPECT_EQ(W->cdsMappings->FieldByName("BATCHMODE")->AsInteger(), 2) << "page 3 is locked during the run";
  // One count per table: nothing was copied twice.
  EXPECT_EQ(W->LastRunCounts().size(), 3u);
}

TEST_F(PumpWizardTest, ClosingDuringARunWithYesCopiesTheRest) {
  ToMappings({"CUSTOMERS", "Order Lines", "ZCOLS"});
  Prompts.Answers = {true};
  bool queued = false;
  OnRunText([&](const std::string &text) {
    if (StartsTable(text, 1) && !queued) {
      queued = true;
      QTimer::singleShot(0, W.get(), [this] { W->close(); });
    }
  });
  Trigger(W->UpsizeAction);
  EXPECT_FALSE(W->isVisible());
  EXPECT_EQ(Query("tgt.db", "select count(*) from ZCOLS"), (Rows{{"1"}}));
  EXPECT_EQ(W->LastRunCounts().size(), 3u);
}

TEST_F(PumpWizardTest, ActionsFollowThePageAndTheRunState) {
  using Matrix = std::map<std::string, bool>;
  auto expected = [](std::initializer_list<const char *> on) {
    Matrix m;
    for (const char *name : {"ExitAction", "HelpAction", "NextAction", "BackAction", "UpsizeAction", "HomeAction",
                             "AddTableAction", "RemoveTableAction", "AddAllAction", "RemoveAllAction", "AboutAction",
                             "SaveReportAction", "StopAction", "LoadConnAction"})
      m[name] = false;
    for (const char *name : on) m[name] = true;
    return m;
  };
  EXPECT_EQ(EnabledActions(), expected({"ExitAction", "HelpAction", "NextAction", "AboutAction", "LoadConnAction"}));
  Select(W->lbAlias, "Source");
  Trigger(W->NextAction);
  EXPECT_EQ(EnabledActions(), expected({"ExitAction", "HelpAction", "NextAction", "BackAction", "HomeAction",
                                        "AboutAction"}));
  Select(W->lbDest, "Target");
  Trigger(W->NextAction);
  EXPECT_EQ(EnabledActions(), expected({"ExitAction", "HelpAction", "NextAction", "BackAction", "HomeAction",
                                        "AddAllAction", "AboutAction"}));
  W->lbSourceTables->item(0)->setSelected(true);
  EXPECT_TRUE(EnabledActions()["AddTableAction"]);
  Trigger(W->AddTableAction);
  EXPECT_EQ(EnabledActions(), expected({"ExitAction", "HelpAction", "NextAction", "BackAction", "HomeAction",
                                        "AddAllAction", "RemoveAllAction", "AboutAction"}));
  Trigger(W->NextAction);
  // The table moves' rules look at the lists only, whatever the page.
  EXPECT_EQ(EnabledActions(), expected({"ExitAction", "HelpAction", "BackAction", "UpsizeAction", "HomeAction",
                                        "AddAllAction", "RemoveAllAction", "AboutAction"}));
  Matrix during;
  bool pageControlsEnabled = true;
  OnRunText([&](const std::string &) {
    during = EnabledActions();
    pageControlsEnabled = W->DBGrid1->isEnabled() || W->MemoFieldMappings->isEnabled() ||
                          W->rgBatchMode->isEnabled() || W->edCommitCount->isEnabled();
  });
  Trigger(W->UpsizeAction);
  EXPECT_EQ(during, expected({"StopAction"}));
  EXPECT_FALSE(pageControlsEnabled);
  EXPECT_EQ(EnabledActions(), expected({"ExitAction", "HelpAction", "BackAction", "HomeAction", "AddAllAction",
                                        "RemoveAllAction", "AboutAction", "SaveReportAction"}));
  Trigger(W->HelpAction);
  ASSERT_EQ(Help->Requests.size(), 1u);
  EXPECT_EQ(Help->Requests[0].context, 10);
  EXPECT_NE(Help->Requests[0].helpFile.find("KZQDataPump.chm"), std::string::npos);
  // An action whose rule no longer holds does nothing, even when triggered directly.
  W->PageControl->setCurrentIndex(0);
  W->UpsizeAction->setEnabled(true);
  W->UpsizeAction->trigger();
  EXPECT_EQ(Page(), 0);
}

TEST_F(PumpWizardTest, BadCommitCountAndMissingTargetTableEndTheRunOnPage4) {
  ToMappings({"CUSTOMERS"});
  W->edCommitCount->setText("abc");
  Trigger(W->UpsizeAction);
  EXPECT_EQ(Page(), 4);
  ASSERT_EQ(Prompts.Shown.size(), 1u);
  EXPECT_NE(Prompts.Shown[0].find("'abc' is not a valid integer value"), std::string::npos) << Prompts.Shown[0];
  EXPECT_TRUE(Report().empty());
  EXPECT_EQ(Query("tgt.db", "select count(*) from CUSTOMERS"), (Rows{{"0"}}));

  // A target table missing in the middle: the tables before it are copied, those after untouched.
  Prompts.Shown.clear();
  SqliteExec("tgt.db", "drop table \"Order Lines\"");
  Trigger(W->HomeAction);
  W->edCommitCount->setText("100");
  ToMappings({"CUSTOMERS", "Order Lines", "ZCOLS"});
  Trigger(W->UpsizeAction);
  EXPECT_EQ(Page(), 4);
  ASSERT_EQ(Prompts.Shown.size(), 1u);
  EXPECT_NE(Prompts.Shown[0].find("ORDER LINES"), std::string::npos) << Prompts.Shown[0];
  EXPECT_EQ(Query("tgt.db", "select count(*) from CUSTOMERS"), (Rows{{"3"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from ZCOLS"), (Rows{{"0"}}));
  EXPECT_FALSE(W->InProcess());
}

TEST_F(PumpWizardTest, LoadConnectionFileListsTheAliasesAsTheFileIsNow) {
  EXPECT_EQ(Items(W->lbAlias).size(), 2u);
  WriteAliases(SqliteAlias("Another", "x.db") + SqliteAlias("Source", "src.db") + SqliteAlias("Target", "tgt.db"));
  Trigger(W->LoadConnAction);
  EXPECT_EQ(Items(W->lbAlias), (std::vector<std::string>{"Another", "Source", "Target"}));
  EXPECT_EQ(W->lbAlias->currentItem()->text(), "Another");
}

TEST_F(PumpWizardTest, ClosingOnALaterPageAsksAndNoKeepsEverything) {
  W->close();
  EXPECT_FALSE(W->isVisible()) << "page 0 closes without a question";
  EXPECT_TRUE(Prompts.Shown.empty());
  W->show();
  Select(W->lbAlias, "Source");
  Trigger(W->NextAction);
  W->close();
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(Prompts.Shown, (std::vector<std::string>{"ask: Are you sure you want to exit the Data Pump?"}));
}

// Both table lists are equally wide at every window width (an odd width leaves one pixel), and
// each table button shows its whole caption.
TEST_F(PumpWizardTest, TableListsShareTheWidthOfPage2) {
  ToMappings({"CUSTOMERS"});
  Trigger(W->BackAction);
  for (int width : {800, 1000, 643, 430}) {
    W->resize(width, 600);
    QApplication::processEvents();
    EXPECT_LE(std::abs(W->gbSourceTables->width() - W->gbDestTables->width()), 1)
        << width << ": " << W->gbSourceTables->width() << "/" << W->gbDestTables->width();
    for (QToolButton *button : {W->BitBtn1, W->BitBtn2, W->BitBtn3, W->BitBtn4})
      EXPECT_LE(button->sizeHint().width(), button->width()) << width << ": " << button->text().toStdString();
  }
}

// The parameters of the alias the user picks, whether by a mouse click, the arrow keys or the
// program's own selection, on both alias pages; the alias shown is the one connected.
TEST_F(PumpWizardTest, AliasListsShowTheAliasClickedKeyedOrSelected) {
  WriteAliases(SqliteAlias("Another", "another.db") + SqliteAlias("Source", "src.db", "User_Name=main\n") +
               SqliteAlias("Target", "tgt.db", "User_Name=main\n"));
  Trigger(W->LoadConnAction);
  auto shown = [](TValueListEditor *grid) {
    for (int i = 0; i < grid->RowCount(); ++i)
      if (grid->Keys(i) == "Database") return grid->model()->index(i, 1).data().toString().toStdString();
    return std::string("<none>");
  };
  auto click = [](QListWidget *list, const char *text) {
    QListWidgetItem *item = list->findItems(text, Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr) << text;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QApplication::processEvents();
  };
  struct TAliasPage {
    QListWidget *list;
    TValueListEditor *grid;
  };
  for (const TAliasPage &page : {TAliasPage{W->lbAlias, W->vlEditor}, TAliasPage{W->lbDest, W->vlDest}}) {
    // The page starts with its first alias selected and shown.
    EXPECT_EQ(page.list->selectedItems().value(0)->text(), "Another");
    EXPECT_EQ(shown(page.grid), Dir().File("another.db"));
    click(page.list, "Target");
    EXPECT_EQ(shown(page.grid), Dir().File("tgt.db"));
    QTest::keyClick(page.list, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(shown(page.grid), Dir().File("src.db"));
    page.list->setCurrentRow(2);
    QApplication::processEvents();
    EXPECT_EQ(shown(page.grid), Dir().File("tgt.db"));
    click(page.list, page.list == W->lbAlias ? "Source" : "Target");
    Trigger(W->NextAction);
  }
  // Source and Target were connected: the tables page lists the source's tables.
  ASSERT_EQ(Page(), 2) << ::testing::PrintToString(Prompts.Shown);
  EXPECT_EQ(Items(W->lbSourceTables), (std::vector<std::string>{"CUSTOMERS", "Order Lines", "ZCOLS"}));
}

// Alt+N is Next's key on both alias pages while the alias list has the focus, as on page 2.
// A button's letter presses it visibly before it clicks, so each key is given that time.
TEST_F(PumpWizardTest, AltNMovesOnWhileAnAliasListHasTheFocus) {
  W->activateWindow();
  W->lbAlias->setFocus();
  QApplication::processEvents();
  QTest::keyClick(W->lbAlias, Qt::Key_N, Qt::AltModifier);
  QTest::qWait(250);
  ASSERT_EQ(Page(), 1) << ::testing::PrintToString(Prompts.Shown);
  Select(W->lbDest, "Target");
  W->lbDest->setFocus();
  QTest::keyClick(W->lbDest, Qt::Key_N, Qt::AltModifier);
  QTest::qWait(250);
  ASSERT_EQ(Page(), 2) << ::testing::PrintToString(Prompts.Shown);
  W->lbSourceTables->setFocus();
  QTest::keyClick(W->lbSourceTables, Qt::Key_N, Qt::AltModifier);
  QTest::qWait(250);
  EXPECT_EQ(Page(), 3) << ::testing::PrintToString(Prompts.Shown);
}

// The lists sort as the administrator's: ordinal, without regard to letter case.
TEST_F(PumpWizardTest, ListsSortWithoutRegardToLetterCase) {
  for (const char *sql : {"create table alpha (A int)", "create table beta (B int)", "create table \"_x\" (C int)"})
    SqliteExec("src.db", sql);
  WriteAliases(SqliteAlias("Source", "src.db", "User_Name=main\n") + SqliteAlias("target", "tgt.db", "User_Name=main\n") +
               SqliteAlias("Zeta", "z.db") + SqliteAlias("alias", "a.db"));
  Trigger(W->LoadConnAction);
  EXPECT_EQ(Items(W->lbAlias), (std::vector<std::string>{"alias", "Source", "target", "Zeta"}));
  Select(W->lbAlias, "Source");
  Trigger(W->NextAction);
  EXPECT_EQ(Items(W->lbDest), (std::vector<std::string>{"alias", "Source", "target", "Zeta"}));
  Select(W->lbDest, "target");
  Trigger(W->NextAction);
  ASSERT_EQ(Page(), 2) << ::testing::PrintToString(Prompts.Shown);
  // Letters compare as capitals: "_" comes after "Z", as in the administrator.
  const std::vector<std::string> sorted{"alpha", "beta", "CUSTOMERS", "Order Lines", "ZCOLS", "_x"};
  EXPECT_EQ(Items(W->lbSourceTables), sorted);
  Trigger(W->AddAllAction);
  EXPECT_EQ(Items(W->lbTargetTables), sorted);
  W->lbTargetTables->item(3)->setSelected(true);
  W->lbTargetTables->item(0)->setSelected(true);
  Trigger(W->RemoveTableAction);
  EXPECT_EQ(Items(W->lbSourceTables), (std::vector<std::string>{"alpha", "Order Lines"}));
  EXPECT_EQ(Items(W->lbTargetTables), (std::vector<std::string>{"beta", "CUSTOMERS", "ZCOLS", "_x"}));
}

// Tables whose names are equal but for letter case (a server that keeps them apart) stand in
// ordinal order, capitals first, in both lists and however they got there: the administrator's
// rule with its ties broken one way.
TEST_F(PumpWizardTest, NamesEqualButForCaseStandInOneOrder) {
  Dbx::RegisterFakeDriver();
  Dbx::FakeScript &script = Dbx::TheFakeScript();
  script.Reset();
  for (const char *name : {"abc", "Zed", "ABC", "abd", "Abc"}) script.Tables.push_back({"", "", name});
  WriteAliases("[Fake]\nDriverName=Fake\nDatabase=x\n" + SqliteAlias("Target", "tgt.db"));
  const char *shots = std::getenv("PLEXARO_SCREENSHOTS");
  auto shot = [&](const char *name) {
    if (shots) W->grab().save(QString(shots) + "/" + name);
  };
  Trigger(W->LoadConnAction);
  Select(W->lbAlias, "Fake");
  shot("pump-source-page.png");
  Trigger(W->NextAction);
  Select(W->lbDest, "Target");
  shot("pump-target-page.png");
  Trigger(W->NextAction);
  ASSERT_EQ(Page(), 2) << ::testing::PrintToString(Prompts.Shown);
  EXPECT_EQ(Items(W->lbSourceTables), (std::vector<std::string>{"ABC", "Abc", "abc", "abd", "Zed"}));
  // A double click moves one table; its twin of other case goes to its place beside it.
  auto moveByDoubleClick = [](QListWidget *list, const char *name) {
    auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    const QPoint at = list->visualItemRect(found[0]).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  };
  for (const char *name : {"abc", "Zed", "ABC", "Abc"}) moveByDoubleClick(W->lbSourceTables, name);
  EXPECT_EQ(Items(W->lbTargetTables), (std::vector<std::string>{"ABC", "Abc", "abc", "Zed"}));
  moveByDoubleClick(W->lbTargetTables, "Abc");
  EXPECT_EQ(Items(W->lbSourceTables), (std::vector<std::string>{"Abc", "abd"}));
  EXPECT_EQ(Items(W->lbTargetTables), (std::vector<std::string>{"ABC", "abc", "Zed"}));
  shot("pump-tables-page.png");
  W.reset();
  script.Reset();
}

// The mappings grid edits the table name in place, Insert adds a record and Ctrl+Delete
// removes one after asking; the run copies the records as they then stand.
TEST_F(PumpWizardTest, TheMappingsGridEditsInsertsAndDeletesRecords) {
  ToMappings({"CUSTOMERS", "Order Lines"});
  QTableView *grid = W->DBGrid1;
  auto cell = [&](int row, int column) { return grid->model()->index(row, column); };
  auto typeInto = [&](int row, int column, const char *text) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(row, column)).center());
    QApplication::processEvents();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  };
  // The batch mode's description follows BATCHMODE and takes no typing.
  EXPECT_TRUE(cell(0, 0).flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(cell(0, 2).flags() & Qt::ItemIsEditable);
  typeInto(1, 1, "Checked");
  W->cdsMappings->SetRecNo(2);
  EXPECT_EQ(W->cdsMappings->FieldByName("FIELDSSTATUS")->AsString(), "Checked");
  EXPECT_EQ(cell(1, 1).data().toString(), "Checked");

  // Insert before the first record; the record starts in the mode every new record has, shown
  // alike by the grid and the radio group; its name typed into the cell that typing opens.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(0, 0)).center());
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Insert);
  QApplication::processEvents();
  EXPECT_EQ(W->cdsMappings->State(), dsInsert);
  ASSERT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(cell(0, 2).data().toString(), "Update/Append");
  EXPECT_TRUE(ModeItem(2)->isChecked());
  QTest::keyClick(grid, 'Z');
  QWidget *editor = QApplication::focusWidget();
  ASSERT_NE(editor, grid);
  QTest::keyClicks(editor, "COLS");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(cell(0, 0).data().toString(), "ZCOLS");

  // Down past the last record appends one in the same mode; Esc takes it back.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(2, 0)).center());
  EXPECT_EQ(W->cdsMappings->State(), dsBrowse);
  ASSERT_EQ(W->cdsMappings->RecordCount(), 3);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(W->cdsMappings->State(), dsInsert);
  ASSERT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(grid->currentIndex().row(), 3);
  EXPECT_EQ(cell(3, 2).data().toString(), "Update/Append");
  EXPECT_TRUE(ModeItem(2)->isChecked());
  EXPECT_EQ(cell(2, 0).data().toString(), "Order Lines");  // the record above keeps its texts
  EXPECT_EQ(cell(2, 1).data().toString(), "Checked");
  if (const char *shots = std::getenv("PLEXARO_SCREENSHOTS")) W->grab().save(QString(shots) + "/pump-mappings-append.png");
  QTest::keyClick(grid, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(W->cdsMappings->State(), dsBrowse);
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(Page(), 3);

  // Ctrl+Delete on "Order Lines" (now row 2) asks, and the answer OK deletes it.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(2, 0)).center());
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(Prompts.Shown.back(), "info: Delete record?");
  ASSERT_EQ(W->cdsMappings->RecordCount(), 2);
  std::vector<std::string> names;
  for (W->cdsMappings->First(); !W->cdsMappings->Eof(); W->cdsMappings->Next())
    names.push_back(W->cdsMappings->FieldByName("TABLENAME")->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"ZCOLS", "CUSTOMERS"}));

  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4) << ::testing::PrintToString(Prompts.Shown);
  EXPECT_EQ(Query("tgt.db", "select count(*) from ZCOLS"), (Rows{{"1"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from CUSTOMERS"), (Rows{{"3"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from \"Order Lines\""), (Rows{{"0"}}));
}

// The mappings grid shows its designed columns and follows the data set: a rebuild after Back
// and Next shows the new records, and the memo and the batch mode follow the row clicked.
TEST_F(PumpWizardTest, TheMappingsPageFollowsItsRecords) {
  ToMappings({"CUSTOMERS", "ZCOLS"});
  TDBGrid *grid = W->DBGrid1;
  const std::vector<std::pair<QString, int>> columns{{"Table Name", 176}, {"Fields status", 117}, {"Batch Mode", 87}};
  ASSERT_EQ(grid->model()->columnCount(), 3);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), columns[c].first);
    EXPECT_EQ(grid->columnWidth(c), columns[c].second) << c;
  }
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), columns[2].first);
  EXPECT_EQ(grid->model()->rowCount(), 2);
  SetMode(1, 0);

  Trigger(W->BackAction);
  QListWidgetItem *item = W->lbSourceTables->findItems("Order Lines", Qt::MatchExactly).value(0);
  ASSERT_NE(item, nullptr);
  const QPoint at = W->lbSourceTables->visualItemRect(item).center();
  QTest::mouseClick(W->lbSourceTables->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(W->lbSourceTables->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  Trigger(W->NextAction);
  ASSERT_EQ(Page(), 3) << ::testing::PrintToString(Prompts.Shown);
  ASSERT_EQ(Items(W->lbTargetTables).size(), 3u) << ::testing::PrintToString(Items(W->lbTargetTables));
  ASSERT_EQ(W->cdsMappings->RecordCount(), 3);
  ASSERT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "Order Lines");
  // The rebuild dropped the earlier choice of Only Append.
  EXPECT_EQ(grid->model()->index(2, 2).data().toString(), "Update/Append");

  ClickRow(grid, 1);
  EXPECT_EQ(W->MemoFieldMappings->toPlainText(), "ORDERID=ORDERID\nLINE=LINE\nPART=PART\n");
  SetMode(2, 1);
  EXPECT_TRUE(ModeItem(1)->isChecked());
  ClickRow(grid, 0);
  EXPECT_EQ(W->MemoFieldMappings->toPlainText(), "ID=ID\nNAME=NAME\nNOTE=NOTE\n");
  EXPECT_TRUE(ModeItem(2)->isChecked());
  W->cdsMappings->Last();
  EXPECT_EQ(W->cdsMappings->FieldByName("BATCHMODE")->AsInteger(), 1);
}

// During a long table the window handles its messages: the rows copied so far show in page
// 3's header, and Esc is taken at once; the table still ends, and the run stops before the
// next one. The progress bar counts tables.
TEST_F(PumpWizardTest, TheWindowAnswersDuringATableAndStopWaitsForItsEnd) {
  SqliteExec("src.db", "with recursive c(x) as (select 2000 union all select x + 1 from c where x < 3999) "
                       "insert into CUSTOMERS select x, 'n' || x, null from c");
  ToMappings({"CUSTOMERS", "ZCOLS"});
  SetMode(0, 0);
  std::vector<std::string> texts;
  bool stoppedDuringTable = false;
  int progressMaximum = -1;
  OnRunText([&](const std::string &text) {
    texts.push_back(text);
    if (StartsTable(text, 1)) {
      progressMaximum = W->ProgressBar->maximum();
      QCoreApplication::postEvent(W.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    if (text.find("Rows copied so far: 1024") != std::string::npos) {
      stoppedDuringTable = !W->InProcess();
      // The rest of the table runs with every action still locked.
      for (const auto &[name, enabled] : EnabledActions()) EXPECT_FALSE(enabled) << name;
    }
  });
  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(progressMaximum, 2);
  EXPECT_TRUE(stoppedDuringTable) << ::testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Copying table 1 of 2: CUSTOMERS\nRows copied so far: 256"),
            texts.end())
      << ::testing::PrintToString(texts);
  EXPECT_EQ(Prompts.Shown, (std::vector<std::string>{"info: Upsize process stopped!"}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from CUSTOMERS"), (Rows{{"2003"}}));
  EXPECT_EQ(Query("tgt.db", "select count(*) from ZCOLS"), (Rows{{"0"}}));
  // Page 3's header reads as before the run.
  EXPECT_EQ(W->MemoMappings->toPlainText().left(24).toStdString(), "To modify fields mapping");
}

// Update/Append into a table without a primary key appends every row; Only Update reports it.
TEST_F(PumpWizardTest, UpdateAppendWithoutAPrimaryKeyAppends) {
  SqliteExec("src.db", "create table NOKEY (A int, B varchar(5))");
  SqliteExec("src.db", "insert into NOKEY values (1, 'a'), (2, 'b')");
  SqliteExec("tgt.db", "create table NOKEY (A int, B varchar(5))");
  ToMappings({"NOKEY"});
  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(Query("tgt.db", "select A, B from NOKEY order by A"), (Rows{{"1", "a"}, {"2", "b"}}));
  EXPECT_TRUE(Report().empty()) << ::testing::PrintToString(Report());
  EXPECT_NE(W->MemoResult->toPlainText().toStdString().find("NOKEY: 2 read, 2 written, 0 reported"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PumpWizardTest, AboutShowsTheDataPumpsBox) {
  std::string caption;
  Testing::WhenModal([&](QWidget *dialog) {
    caption = dialog->windowTitle().toStdString();
    dialog->close();
  });
  Trigger(W->AboutAction);
  EXPECT_EQ(caption, "Information");
}

// The run's header on the report page holds a line per table copied, and scrolls to the last.
TEST_F(PumpWizardTest, TheReportHeaderShowsEveryTablesLine) {
  for (const char *name : {"T1", "T2", "T3"}) {
    SqliteExec("src.db", std::string("create table ") + name + " (ID int primary key)");
    SqliteExec("src.db", std::string("insert into ") + name + " values (1)");
    SqliteExec("tgt.db", std::string("create table ") + name + " (ID int primary key)");
  }
  ToMappings({"CUSTOMERS", "Order Lines", "T1", "T2", "T3", "ZCOLS"});
  Trigger(W->UpsizeAction);
  ASSERT_EQ(Page(), 4);
  QPlainTextEdit *memo = W->MemoResult;
  const QStringList lines = memo->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 8) << memo->toPlainText().toStdString();
  EXPECT_EQ(lines.back().toStdString(), "ZCOLS: 1 read, 1 written, 0 reported");
  // More lines than the header shows: its scroll bar is there, and the wheel brings the last
  // line into view.
  QScrollBar *bar = memo->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_TRUE(bar->isVisible());
  auto lastLineShown = [&] {
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    return memo->viewport()->rect().contains(memo->cursorRect(end));
  };
  EXPECT_FALSE(lastLineShown());
  const QPoint at = memo->viewport()->rect().center();
  for (int i = 0; i < 10; ++i) {
    QWheelEvent wheel(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo->viewport(), &wheel);
  }
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(lastLineShown());
  if (const char *shots = std::getenv("PLEXARO_SCREENSHOTS")) W->grab().save(QString(shots) + "/pump-report-page.png");
}

// The menu items are objects of their own names in the menus; each follows its action, and
// choosing one does what the action does.
TEST_F(PumpWizardTest, TheMenuItemsAreObjectsThatFollowTheirActions) {
  const struct Item {
    const char *name;
    QAction *action;
    QMenu *menu;
  } items[] = {{"LoadConnectionFile1", W->LoadConnAction, W->FileMenu},
               {"SaveReport1", W->SaveReportAction, W->FileMenu},
               {"Exit1", W->ExitAction, W->FileMenu},
               {"Help2", W->HelpAction, W->Help1},
               {"About1", W->AboutAction, W->Help1}};
  std::vector<std::string> fileMenu, helpMenu;
  for (QAction *a : W->FileMenu->actions()) fileMenu.push_back(a->objectName().toStdString());
  for (QAction *a : W->Help1->actions()) helpMenu.push_back(a->objectName().toStdString());
  EXPECT_EQ(fileMenu, (std::vector<std::string>{"LoadConnectionFile1", "SaveReport1", "N1", "Exit1"}));
  EXPECT_EQ(helpMenu, (std::vector<std::string>{"Help2", "About1"}));
  W->ActionList->UpdateNow();
  for (const Item &item : items) {
    SCOPED_TRACE(item.name);
    auto *found = W->findChild<QAction *>(item.name);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, item.action);
    EXPECT_EQ(found->text(), item.action->text());
    EXPECT_EQ(found->toolTip(), item.action->toolTip());
    EXPECT_EQ(found->isEnabled(), item.action->isEnabled());
    EXPECT_TRUE(item.menu->actions().contains(found));
  }
  EXPECT_TRUE(W->LoadConnectionFile1->isEnabled());
  EXPECT_FALSE(W->SaveReport1->isEnabled());
  // Chosen from the menu: Help shows context 10, Load Connection File reads the file again.
  W->Help2->trigger();
  ASSERT_EQ(Help->Requests.size(), 1u);
  EXPECT_EQ(Help->Requests[0].context, 10);
  WriteAliases(SqliteAlias("Another", "x.db") + SqliteAlias("Source", "src.db") + SqliteAlias("Target", "tgt.db"));
  W->LoadConnectionFile1->trigger();
  EXPECT_EQ(Items(W->lbAlias), (std::vector<std::string>{"Another", "Source", "Target"}));
  // On page 1 Load Connection File is off, in the menu too; Exit asks there.
  Select(W->lbAlias, "Source");
  Trigger(W->NextAction);
  ASSERT_EQ(Page(), 1);
  W->ActionList->UpdateNow();
  EXPECT_FALSE(W->LoadConnectionFile1->isEnabled());
  W->Exit1->trigger();
  EXPECT_EQ(Prompts.Shown.back(), "ask: Are you sure you want to exit the Data Pump?");
  EXPECT_TRUE(W->isVisible());
}

}  // namespace
