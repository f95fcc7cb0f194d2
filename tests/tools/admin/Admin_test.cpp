// The administrator's main window on the offscreen platform, in a temporary program folder with
// a temporary registry: start, the closing questions, the state of lists, editors and actions,
// header texts, popups, help contexts, alias and driver editing with whole-file comparisons,
// parameter editors, Open and Save As, and the schema browser over SQLite aliases.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolBar>

#include <QScreen>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dbx/DriverRegistry.h"
#include "platform/gui/Actions.h"
#include "platform/gui/ChmViewer.h"
#include "platform/gui/DataControls.h"
#include "platform/gui/ValueListEditor.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "plexaro_build.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SuiteState.h"
#include "tests/support/TestSupport.h"
#include "tools/common/DMetaData.h"
#include "tools/admin/FQuorvane.h"

using namespace Plexaro;

namespace {

using Strings = std::vector<std::string>;

constexpr const char *Drivers =
    "[Installed Drivers]\n"
    "Sqlite=1\n"
    "Firebird=1\n"
    "Bare=1\n"
    "\n"
    "; the embedded engine\n"
    "[Sqlite]\n"
    "VendorLib=libsqlite3.so.0\n"
    "Database=\n"
    "FailIfMissing=True\n"
    "\n"
    "[Firebird]\n"
    "LibraryName=plexaro_driver_firebird.so\n"
    "Database=\n"
    "User_Name=SYSDBA\n"
    "Password=secret\n"
    "Firebird TransIsolation=readcommitted\n"
    "Trim Char=False\n"
    "Prepared TransIsolation=x\n"
    "BlobSize=-1\n";

class AdminTest : public Testing::GuiTest {
 public:  // the case tables' setups call the helpers
  void SetUp() override {
    GuiTest::SetUp();
    Testing::ResetKZQDbTablesState();
    Application().SetExeName(Folder() + "KZQAdmin");
    Application().SetTitle(Title());
    Dir.Write(Build::DriversFileName, Drivers);
    const std::string db = Dir.File("shop.db");
    auto connection = Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect(
        {{"Database", db}, {"FailIfMissing", "False"}});
    for (const char *sql : {"create table ORDERS (ID integer primary key, CUSTOMER varchar(20), TOTAL integer)",
                            "create index ORDERS_CUSTOMER on ORDERS (CUSTOMER)",
                            "create table \"Order Lines\" (ORDERID integer not null, LINE integer not null, "
                            "primary key (ORDERID, LINE))",
                            "insert into ORDERS values (1, 'Ann', 10), (2, 'Müller', 20), (3, NULL, 30)"})
      connection->Prepare(sql)->Execute();
    WriteAliases("; my aliases\n[Shop]\nDriverName=Sqlite\nDatabase=" + db +
                 "\nUser_Name=main\n\n[Sales]\nDriverName=Sqlite\nDatabase=" + db +
                 "\nUser_Name=main\nMetaDataVersion=3.0\n[Firebird]\nDriverName=Firebird\nPassword=pw\n");
    Register(AliasFile());
  }
  void TearDown() override {
    W.reset();
    Testing::ResetKZQDbTablesState();
    GuiTest::TearDown();
  }

  static std::string Title() { return std::string("Plexaro Administrator ") + Build::Tag; }
  std::string Folder() const { return Dir.Path() + "/"; }
  std::string AliasFile() const { return Folder() + Build::DefaultAliasFileName; }
  std::string DriversFile() const { return Folder() + Build::DriversFileName; }
  void WriteAliases(const std::string &text) const { Dir.Write(Build::DefaultAliasFileName, text); }
  static void Register(const std::string &path) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Plexaro", true));
    registry.WriteString(Build::RegistryValueName, path);
  }
  static std::string Registered() {
    TRegistry registry;
    registry.SetAccess(KEY_READ);
    return registry.OpenKey("\\SOFTWARE\\Plexaro", false) ? registry.ReadString(Build::RegistryValueName) : "<none>";
  }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TfmQuorvane &Open() {
    W = std::make_unique<TfmQuorvane>();
    W->show();
    Update();
    return *W;
  }
  void Update() { W->ActionList->UpdateNow(); }
  static Strings Items(QListWidget *list) {
    Strings items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  static QListWidgetItem *Item(QListWidget *list, const std::string &text) {
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchFixedString);
    EXPECT_EQ(found.size(), 1) << text;
    return found.isEmpty() ? nullptr : found.front();
  }
  static QPoint Spot(QListWidget *list, const std::string &text) {
    QListWidgetItem *item = Item(list, text);
    return item ? list->visualItemRect(item).center() : QPoint();
  }
  // A mouse click on the item, on the list's viewport where the user clicks.
  void Click(QListWidget *list, const std::string &text, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, Spot(list, text));
    Update();
  }
  // The first click of a double click selects, as it does for the user.
  void DoubleClick(QListWidget *list, const std::string &text) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Spot(list, text));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Spot(list, text));
    Update();
  }
  // The arrow keys, from wherever the list stands, until the item is current.
  void KeyTo(QListWidget *list, const std::string &text) {
    const int row = list->row(Item(list, text));
    ASSERT_GE(row, 0);
    for (int i = 0; i < 2 * list->count() && list->currentRow() != row; ++i)
      QTest::keyClick(list, list->currentRow() < row ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->currentRow(), row);
    Update();
  }
  // Selects as the user does, so the list's handler runs.
  void Pick(QListWidget *list, const std::string &text) {
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchFixedString);
    ASSERT_EQ(found.size(), 1) << text;
    list->setCurrentItem(found.front());
    Update();
  }
  static Strings Rows(TValueListEditor *editor) {
    Strings rows;
    for (int i = 0; i < editor->RowCount(); ++i) rows.push_back(editor->Keys(i) + "=" + editor->Rows()->Value(i));
    return rows;
  }
  void Run(QAction *action) {
    Update();
    ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    action->trigger();
    Update();
  }
  // Sets a value of the alias editor as the user does.
  void SetValue(TValueListEditor *editor, int row, const std::string &value) {
    ASSERT_TRUE(editor->model()->setData(editor->model()->index(row, 1), QString::fromStdString(value)));
    Update();
  }
  bool TabShown(QWidget *page) const {
    return W->pcConfiguration->isTabVisible(W->pcConfiguration->indexOf(page));
  }
  Strings Messages() const {
    Strings texts;
    for (const auto &call : const_cast<AdminTest *>(this)->prompts().Calls)
      if (call.kind == "message") texts.push_back(call.text);
    return texts;
  }
  std::string Question(const std::string &file) const {
    return "Do you wan't to make \"" + file + "\" file as the new configuration file for this machine?";
  }

  Testing::TempDir Dir;
  Testing::ScopedEnv Registry{"PLEXARO_REGISTRY_FILE", Dir.File("registry.ini")};
  std::unique_ptr<TfmQuorvane> W;
};

TEST_F(AdminTest, FirstStartCreatesTheKeyShowsTheDefaultFileAndAsksOnClose) {
  Dir.Write("registry.ini", "");
  auto &w = Open();
  EXPECT_EQ(Registered(), "");
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + AliasFile());
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Sales", "Shop"}));
  EXPECT_EQ(Items(w.lbDrivers), (Strings{"Bare", "Firebird", "Sqlite"}));
  EXPECT_EQ(w.lbAlias->currentRow(), -1);
  EXPECT_EQ(Application().HelpFile(), Folder() + "../tools/help/KZQAdmin.chm");
  // The designed size, made smaller only where the screen is smaller (the offscreen one is).
  const QSize frame = w.frameGeometry().size() - w.size();
  EXPECT_EQ(w.size(), QSize(1024, 768).boundedTo(w.screen()->availableGeometry().size() - frame));
  EXPECT_EQ(w.pcDatabases->currentWidget(), w.tsDatabases);
  EXPECT_TRUE(TabShown(w.tsRiepilogo));
  EXPECT_FALSE(TabShown(w.tsStrutture));
  EXPECT_FALSE(TabShown(w.tsDriverValues));

  prompts().AnswerMessage(mrYes);
  EXPECT_TRUE(w.close());
  ASSERT_EQ(prompts().Calls.size(), 1u);
  EXPECT_EQ(prompts().Calls[0].text, Question(AliasFile()));
  EXPECT_EQ(prompts().Calls[0].type, mtWarning);
  EXPECT_EQ(prompts().Calls[0].buttons, mbYesNo);
  EXPECT_EQ(Registered(), AliasFile());

  W.reset();
  Open();
  EXPECT_TRUE(W->close());
  EXPECT_EQ(prompts().Calls.size(), 1u);
  W = std::make_unique<TfmQuorvane>();
  EXPECT_EQ(W->size(), QSize(1024, 768));
}

TEST_F(AdminTest, ClosingQuestions) {
  struct Case {
    const char *name;
    std::function<std::string(const AdminTest &)> registered;
    bool pending;
    std::vector<TModalResult> answers;
    bool closes;
    size_t questions;
    std::function<std::string(const AdminTest &)> afterwards;
  };
  auto same = [](const AdminTest &t) { return t.AliasFile(); };
  auto upper = [](const AdminTest &t) { return t.Folder() + UpperCase(Build::DefaultAliasFileName); };
  const std::vector<Case> cases = {
      {"registered file shown", same, false, {}, true, 0, same},
      {"case differs, No", upper, false, {mrNo}, true, 1, upper},
      {"case differs, Yes", upper, false, {mrYes}, true, 1, same},
      {"pending, keep the window", same, true, {mrNo}, false, 1, same},
      {"pending, discard", upper, true, {mrYes, mrNo}, true, 2, upper},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    prompts().Calls.clear();
    Register(c.registered(*this));
    auto &w = Open();
    w.actnOpenAccept(AliasFile());  // shown: the file beside the program
    if (c.pending) {
      Pick(w.lbAlias, "Shop");
      SetValue(w.vlEditor, 0, "Other");
      ASSERT_TRUE(w.HasChanges());
    }
    for (TModalResult answer : c.answers) prompts().AnswerMessage(answer);
    EXPECT_EQ(w.close(), c.closes);
    EXPECT_EQ(Messages().size(), c.questions);
    EXPECT_EQ(Registered(), c.afterwards(*this));
    if (c.questions > 0 && !c.pending) {
      EXPECT_EQ(Messages()[0], Question(AliasFile()));
    }
    W.reset();
  }
}

TEST_F(AdminTest, ARegistryFailureAtCloseIsShownAndTheWindowCloses) {
  Register(Dir.File("elsewhere.ini"));
  auto &w = Open();
  Dir.Write("registry.ini", "");  // the key is gone
  EXPECT_TRUE(w.close());
  EXPECT_EQ(Messages().size(), 0u);
  ASSERT_EQ(prompts().Errors().size(), 1u);
  EXPECT_NE(prompts().Errors()[0].find("Cannot read Windows registry parameter"), std::string::npos);
}

// Enabled states of the window by state, as the actions' rules and the list's update set them.
TEST_F(AdminTest, StateMatrix) {
  struct Expect {
    bool lbAlias, lbDrivers, vlEditor, vlDriver, editAlias, newAlias, close, applyCancel, exit;
  };
  struct Case {
    const char *name;
    std::function<void(AdminTest &, TfmQuorvane &)> setup;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {"nothing pending, Databases",
       [](AdminTest &t, TfmQuorvane &w) {
         t.Pick(w.lbDrivers, "Sqlite");
         t.Pick(w.lbAlias, "Shop");
       },
       {true, true, true, true, true, true, false, false, true}},
      {"nothing pending, Databases, nothing selected", [](AdminTest &, TfmQuorvane &) {},
       {true, true, false, false, false, true, false, false, true}},
      {"nothing pending, Configuration",
       [](AdminTest &t, TfmQuorvane &w) {
         t.Pick(w.lbAlias, "Shop");
         w.pcDatabases->setCurrentWidget(w.tsDrivers);
         t.Pick(w.lbDrivers, "Sqlite");
       },
       {true, true, true, true, false, true, false, false, true}},
      {"alias changes pending",
       [](AdminTest &t, TfmQuorvane &w) {
         t.Pick(w.lbAlias, "Shop");
         t.SetValue(w.vlEditor, 0, "X");
       },
       {false, true, true, false, false, false, false, true, false}},
      {"driver changes pending",
       [](AdminTest &t, TfmQuorvane &w) {
         w.pcDatabases->setCurrentWidget(w.tsDrivers);
         t.Pick(w.lbDrivers, "Sqlite");
         t.SetValue(w.vlDriver, 1, "X");
       },
       {true, false, false, true, false, false, false, true, false}},
      {"connected",
       [](AdminTest &t, TfmQuorvane &w) {
         t.Pick(w.lbDrivers, "Sqlite");
         t.Pick(w.lbAlias, "Shop");
         t.Run(w.acOpenDB);
       },
       {false, false, false, false, false, false, true, false, true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto &w = Open();
    c.setup(*this, w);
    Update();
    const Expect &e = c.expect;
    EXPECT_EQ(w.lbAlias->isEnabled(), e.lbAlias);
    EXPECT_EQ(w.lbDrivers->isEnabled(), e.lbDrivers);
    EXPECT_EQ(w.vlEditor->isEnabled(), e.vlEditor);
    EXPECT_EQ(w.vlDriver->isEnabled(), e.vlDriver);
    for (QAction *a : {w.acOpenDB, w.actnRename, w.actnDelete, w.acClone})
      EXPECT_EQ(a->isEnabled(), e.editAlias) << a->objectName().toStdString();
    EXPECT_EQ(w.actnNew->isEnabled(), e.newAlias);
    EXPECT_EQ(w.acCloseDB->isEnabled(), e.close);
    EXPECT_EQ(w.acApply->isEnabled(), e.applyCancel);
    EXPECT_EQ(w.acCancel->isEnabled(), e.applyCancel);
    EXPECT_EQ(w.acWindowClose->isEnabled(), e.exit);
    EXPECT_EQ(w.actnOpen->isEnabled(), !e.applyCancel);
    EXPECT_EQ(w.vlEditor->font().bold(), e.close);
    EXPECT_EQ(TabShown(w.tsStrutture), e.close);
    if (e.close) {
      // Connected: the page change stays allowed and the Data structure tab shows on both pages.
      w.pcDatabases->setCurrentWidget(w.tsDrivers);
      Update();
      EXPECT_EQ(w.pcDatabases->currentWidget(), w.tsDrivers);
      EXPECT_TRUE(TabShown(w.tsStrutture));
      EXPECT_TRUE(TabShown(w.tsDriverValues));
      EXPECT_FALSE(TabShown(w.tsRiepilogo));
      Run(w.acCloseDB);
      EXPECT_FALSE(TabShown(w.tsStrutture));
      EXPECT_FALSE(w.vlEditor->font().bold());
    }
    prompts().AnswerMessage(mrYes);
    W.reset();
  }
}

TEST_F(AdminTest, TheLeftPageStaysWhileChangesArePending) {
  auto &w = Open();
  Pick(w.lbAlias, "Shop");
  SetValue(w.vlEditor, 1, "other.db");
  w.pcDatabases->setCurrentWidget(w.tsDrivers);
  EXPECT_EQ(w.pcDatabases->currentWidget(), w.tsDatabases);
  Run(w.acCancel);
  w.pcDatabases->setCurrentWidget(w.tsDrivers);
  EXPECT_EQ(w.pcDatabases->currentWidget(), w.tsDrivers);
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + DriversFile());
  Pick(w.lbDrivers, "Sqlite");
  SetValue(w.vlDriver, 1, "x");
  w.pcDatabases->setCurrentWidget(w.tsDatabases);
  EXPECT_EQ(w.pcDatabases->currentWidget(), w.tsDrivers);
}

TEST_F(AdminTest, HeaderTexts) {
  auto &w = Open();
  auto texts = [&] { return Strings{w.stDatabases->text().toStdString(), w.stConfiguration->text().toStdString()}; };
  EXPECT_EQ(texts(), (Strings{"All Database Aliases", ""}));
  Pick(w.lbAlias, "Sales");
  EXPECT_EQ(texts(), (Strings{"All Database Aliases", "Configuration Parameters of Connection \"Sales\""}));
  Run(w.acOpenDB);
  w.pcConfiguration->setCurrentWidget(w.tsStrutture);
  EXPECT_EQ(texts(), (Strings{"All Database Aliases", "Data structure of \"Sales\". Connected User: \"main\""}));
  Run(w.acCloseDB);
  w.pcDatabases->setCurrentWidget(w.tsDrivers);
  EXPECT_EQ(texts(), (Strings{"Configuration parameters", ""}));
  Pick(w.lbDrivers, "Firebird");
  EXPECT_EQ(texts(), (Strings{"Configuration parameters", "Configuration Parameters of Driver \"Firebird\""}));
}

// Delete and Cancel, clicked on the tool bar, leave no item selected: the header names no alias
// or driver any more, not the one that was shown before.
TEST_F(AdminTest, AfterDeleteOrCancelTheHeaderNamesWhatIsSelectedNow) {
  auto &w = Open();
  auto header = [&] { return w.stConfiguration->text().toStdString(); };
  auto clickButton = [&](QToolBar *bar, QAction *action) {
    Update();
    QWidget *button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << action->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    Update();
  };
  Click(w.lbAlias, "Shop");
  EXPECT_EQ(header(), "Configuration Parameters of Connection \"Shop\"");
  clickButton(w.toMain, w.actnDelete);
  EXPECT_EQ(w.GetSelectedAlias(), "");
  EXPECT_EQ(header(), "");
  clickButton(w.toMain, w.acCancel);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Sales", "Shop"}));
  EXPECT_EQ(header(), "");

  // Cancel of an edited value of the alias shown, and of the driver shown.
  struct Case {
    QWidget *page;
    QListWidget *list;
    TValueListEditor *editor;
    const char *item;
    int row;  // a row the user may edit
    const char *shown;
  };
  const Case cases[] = {{w.tsDatabases, w.lbAlias, w.vlEditor, "Sales", 0, "Connection \"Sales\""},
                        {w.tsDrivers, w.lbDrivers, w.vlDriver, "Firebird", 1, "Driver \"Firebird\""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    w.pcDatabases->setCurrentWidget(c.page);
    Click(c.list, c.item);
    SetValue(c.editor, c.row, "edited");
    EXPECT_EQ(header(), std::string("Configuration Parameters of ") + c.shown);
    clickButton(w.toMain, w.acCancel);
    EXPECT_EQ(c.list->selectedItems().size(), 0);
    EXPECT_EQ(header(), "");
  }
}

namespace {

// How much the grey levels of a picture spread: an enabled tool button's picture has its
// drawing on the face, a disabled one little of it.
double Contrast(const QImage &image) {
  double sum = 0, squares = 0;
  const int n = image.width() * image.height();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const double grey = qGray(image.pixel(x, y));
      sum += grey;
      squares += grey * grey;
    }
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

}  // namespace

// Every button of the tool bars looks different enabled and disabled: its picture loses most of
// its contrast. Rename and Clone follow the selection of an alias; Paste is switched directly,
// as the focused edit control and the clipboard would switch it.
TEST_F(AdminTest, ADisabledToolBarButtonLooksDisabled) {
  auto &w = Open();
  struct Case {
    QToolBar *bar;
    QAction *action;
  };
  const Case cases[] = {{w.toMain, w.actnRename}, {w.toMain, w.acClone}, {w.toMain, w.actnDelete},
                        {w.toMain, w.acOpenDB},   {w.toEdit, w.acEditPaste}, {w.toEdit, w.acEditCut}};
  auto picture = [](QWidget *button) { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  std::vector<QImage> disabled;
  for (const Case &c : cases) {
    ASSERT_FALSE(c.action->isEnabled()) << c.action->objectName().toStdString();
    disabled.push_back(picture(c.bar->widgetForAction(c.action)));
  }
  Click(w.lbAlias, "Shop");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.action->objectName().toStdString());
    if (c.bar == w.toEdit) SetEnabled(*c.action, true);
    ASSERT_TRUE(c.action->isEnabled());
    const QImage enabled = picture(c.bar->widgetForAction(c.action));
    EXPECT_LT(Contrast(disabled[i]), 0.6 * Contrast(enabled)) << Contrast(disabled[i]) << " " << Contrast(enabled);
  }
}

TEST_F(AdminTest, PopupsAreBuiltFromTheToolBars) {
  auto &w = Open();
  auto entries = [](QMenu *menu, bool enabledOnly) {
    Strings names;
    for (QAction *a : menu->actions())
      if (!a->isSeparator() && (!enabledOnly || a->isEnabled())) names.push_back(a->text().toStdString());
    return names;
  };
  w.pmActionsPopup();
  EXPECT_EQ(entries(w.pmActions, false), (Strings{"New"}));
  Pick(w.lbAlias, "Shop");
  w.pmActionsPopup();
  EXPECT_EQ(entries(w.pmActions, false), (Strings{"Open", "New", "Rename", "Delete", "Clone as..."}));
  Run(w.acOpenDB);
  w.pmActionsPopup();
  EXPECT_EQ(entries(w.pmActions, false), (Strings{"Close"}));
  w.pmEditorPopup();
  w.pmEditorPopup();  // rebuilt, not appended
  EXPECT_EQ(entries(w.pmEditor, false), (Strings{"Cut", "Copy", "Paste"}));
  EXPECT_EQ(entries(w.pmEditor, true), Strings{});
}

TEST_F(AdminTest, HelpContexts) {
  auto &w = Open();
  Pick(w.lbAlias, "Shop");
  auto f1 = [&](QWidget *widget) {
    widget->setFocus();
    QApplication::processEvents();
    QTest::keyClick(widget, Qt::Key_F1);
    return help().Requests.empty() ? -1 : help().Requests.back().context;
  };
  EXPECT_EQ(f1(w.vlEditor), 50);
  EXPECT_EQ(f1(w.lbAlias), 20);
  EXPECT_EQ(help().Requests.back().helpFile, Folder() + "../tools/help/KZQAdmin.chm");
  Run(w.acOpenDB);
  w.pcConfiguration->setCurrentWidget(w.tsStrutture);
  EXPECT_EQ(f1(w.edSchemaName), 60);
  Run(w.acCloseDB);
  w.pcDatabases->setCurrentWidget(w.tsDrivers);
  Pick(w.lbDrivers, "Sqlite");
  EXPECT_EQ(f1(w.vlDriver), 65);
  Run(w.actnContents);
  EXPECT_EQ(help().Requests.back().context, 10);
}

TEST_F(AdminTest, ApplyWritesBothFilesWhole) {
  auto &w = Open();
  Pick(w.lbAlias, "Shop");
  EXPECT_EQ(Rows(w.vlEditor), (Strings{"DriverName=Sqlite", "Database=" + Dir.File("shop.db"), "User_Name=main"}));
  SetValue(w.vlEditor, 2, "other");
  w.vlEditor->Rows()->DeleteRow(1);
  w.vlEditor->Rows()->InsertRow("BusyTimeout", "100", true);
  Run(w.acApply);
  EXPECT_FALSE(w.HasChanges());
  const std::string db = Dir.File("shop.db");
  EXPECT_EQ(Read(AliasFile()), "[Shop]\nDriverName=Sqlite\nUser_Name=other\nBusyTimeout=100\n\n"
                               "[Sales]\nDriverName=Sqlite\nDatabase=" + db + "\nUser_Name=main\nMetaDataVersion=3.0\n\n"
                               "[Firebird]\nDriverName=Firebird\nPassword=pw\n\n");
  // The drivers file is written on every Apply: comments go, a blank line follows each section.
  EXPECT_EQ(Read(DriversFile()).find(';'), std::string::npos);
  EXPECT_EQ(Read(DriversFile()).substr(0, 40), "[Installed Drivers]\nSqlite=1\nFirebird=1\n");
  // A section whose rows are all deleted stays, empty, and listed.
  Pick(w.lbAlias, "Firebird");
  while (w.vlEditor->RowCount()) w.vlEditor->Rows()->DeleteRow(0);
  Run(w.acApply);
  EXPECT_NE(Read(AliasFile()).find("[Firebird]\n\n"), std::string::npos);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Sales", "Shop"}));
}

TEST_F(AdminTest, NewCloneRenameDeleteAndCancel) {
  auto &w = Open();
  // New: the driver's defaults, then DriverName; the name question follows at once.
  prompts().AnswerOption(1);  // Firebird, in the list's sorted order
  prompts().AnswerInput(true, "Orders");
  Run(w.actnNew);
  ASSERT_GE(prompts().Calls.size(), 2u);
  EXPECT_EQ(prompts().Calls[0].caption, "Select Driver for new Alias");
  EXPECT_EQ(prompts().Calls[0].text, "Bare\nFirebird\nSqlite\n");
  EXPECT_EQ(prompts().Calls[1].caption, "Rename Alias Firebird_2");
  EXPECT_EQ(prompts().Calls[1].text, "Alias Name:");
  EXPECT_EQ(w.GetSelectedAlias(), "Orders");
  EXPECT_EQ(Rows(w.vlEditor), (Strings{"LibraryName=plexaro_driver_firebird.so", "Database=", "User_Name=SYSDBA",
                                       "Password=secret", "Firebird TransIsolation=readcommitted",
                                       "Trim Char=False", "Prepared TransIsolation=x", "BlobSize=-1",
                                       "DriverName=Firebird"}));
  EXPECT_TRUE(w.AliasChanged());
  // The alias that had the driver's name is untouched.
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Orders", "Sales", "Shop"}));
  Run(w.acApply);
  prompts().Calls.clear();

  // A driver without a section of its own; the name question declined keeps the driver's name.
  prompts().AnswerOption(0);
  Run(w.actnNew);
  EXPECT_EQ(w.GetSelectedAlias(), "Bare");
  EXPECT_EQ(Rows(w.vlEditor), (Strings{"DriverName=Bare"}));
  Run(w.acCancel);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Orders", "Sales", "Shop"}));

  // Clone as...: a copy under the new name; the unchanged name does nothing.
  Pick(w.lbAlias, "Shop");
  prompts().AnswerInput(true, "Shop");
  Run(w.acClone);
  EXPECT_FALSE(w.HasChanges());
  prompts().AnswerInput(true, "Shop copy");
  Run(w.acClone);
  EXPECT_EQ(prompts().Calls.back().caption, "Save Shop as");
  EXPECT_EQ(prompts().Calls.back().text, "New Name");
  EXPECT_EQ(w.GetSelectedAlias(), "Shop copy");
  Run(w.acApply);

  // Rename to the unchanged name moves the section to the end; to another case renames it.
  Pick(w.lbAlias, "Sales");
  prompts().AnswerInput(true, "SALES");
  Run(w.actnRename);
  Run(w.acApply);
  const std::string text = Read(AliasFile());
  EXPECT_GT(text.find("[SALES]"), text.find("[Shop copy]"));
  EXPECT_EQ(text.find("[Sales]"), std::string::npos);

  // Delete asks nothing; Cancel brings the alias back.
  Pick(w.lbAlias, "Orders");
  Run(w.actnDelete);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "SALES", "Shop", "Shop copy"}));
  EXPECT_EQ(w.vlEditor->RowCount(), 0);
  EXPECT_TRUE(w.acCancel->isEnabled());
  Run(w.acCancel);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Orders", "SALES", "Shop", "Shop copy"}));
  EXPECT_EQ(w.lbAlias->currentRow(), -1);
  EXPECT_EQ(Read(AliasFile()), text);
}

TEST_F(AdminTest, RenameAndCloneRefuseNamesThatWouldLoseAnAlias) {
  auto &w = Open();
  const std::string before = Read(AliasFile());
  const Strings bad = {"", " Shop", "Shop ", "Two\nLines", "shop", "FIREBIRD"};
  for (QAction *action : {w.actnRename, w.acClone})
    for (const std::string &name : bad) {
      SCOPED_TRACE(action->objectName().toStdString() + " '" + name + "'");
      Pick(w.lbAlias, "Sales");
      const size_t errors = prompts().Errors().size();
      prompts().AnswerInput(true, name);
      Run(action);
      EXPECT_EQ(prompts().Errors().size(), errors + 1);
      EXPECT_FALSE(w.HasChanges());
      EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Sales", "Shop"}));
    }
  // A change of letter case of the alias itself stays allowed.
  Pick(w.lbAlias, "Sales");
  prompts().AnswerInput(true, "sales");
  Run(w.actnRename);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "sales", "Shop"}));
  Run(w.acCancel);
  EXPECT_EQ(Read(AliasFile()), before);
}

TEST_F(AdminTest, PickListsReadOnlyKeysAndMasking) {
  auto &w = Open();
  w.pcDatabases->setCurrentWidget(w.tsDrivers);
  Pick(w.lbDrivers, "Firebird");
  auto row = [&](const std::string &key) {
    for (int i = 0; i < w.vlDriver->RowCount(); ++i)
      if (w.vlDriver->Keys(i) == key) return i;
    return -1;
  };
  TValueListModel &m = *w.vlDriver->Rows();
  auto picks = [&](const std::string &key) { return w.vlDriver->ItemProps(row(key)).PickList; };
  const std::string committed = Build::ReadCommittedName;
  EXPECT_EQ(picks("Firebird TransIsolation"), (Strings{"dirtyread", committed, "repeatableread"}));
  EXPECT_EQ(picks("Trim Char"), (Strings{"False", "True"}));
  EXPECT_EQ(picks("Prepared TransIsolation"), (Strings{"dirtyread", committed, "repeatableread", "False", "True"}));
  EXPECT_TRUE(picks("BlobSize").empty());
  EXPECT_TRUE(w.vlDriver->ItemProps(row("LibraryName")).ReadOnly);
  EXPECT_FALSE(m.flags(m.index(row("LibraryName"), 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(w.vlDriver->ItemProps(row("Database")).ReadOnly);

  // The password never leaves the model in clear; a typed one is stored as typed.
  const QModelIndex password = m.index(row("Password"), 1);
  for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::AccessibleTextRole})
    EXPECT_EQ(m.data(password, role).toString().indexOf("secret"), -1) << role;
  EXPECT_EQ(m.data(password, Qt::DisplayRole).toString(), QString(TValueListModel::Mask));
  EXPECT_TRUE(m.setData(password, QString("n3w")));
  EXPECT_EQ(m.Value(password.row()), "n3w");
  // Keys stay unique without regard to case.
  EXPECT_FALSE(m.setData(m.index(row("BlobSize"), 0), QString("database")));
  EXPECT_EQ(w.vlDriver->Keys(row("BlobSize")), "BlobSize");
  Run(w.acApply);
  EXPECT_NE(Read(DriversFile()).find("Password=n3w\n"), std::string::npos);
}

TEST_F(AdminTest, TypedValueIsAppliedByAToolBarClick) {
  auto &w = Open();
  Pick(w.lbAlias, "Shop");
  const QModelIndex user = w.vlEditor->model()->index(2, 1);
  w.vlEditor->setCurrentIndex(user);
  w.vlEditor->edit(user);
  QApplication::processEvents();
  auto *editor = qobject_cast<QLineEdit *>(w.vlEditor->indexWidget(user));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "typed");
  Update();
  ASSERT_TRUE(w.acApply->isEnabled());
  QTest::mouseClick(w.toMain->widgetForAction(w.acApply), Qt::LeftButton);
  Update();
  EXPECT_FALSE(w.HasChanges());
  EXPECT_NE(Read(AliasFile()).find("User_Name=typed\n"), std::string::npos);
}

TEST_F(AdminTest, OpenAndSaveConfigurationAs) {
  auto &w = Open();
  // Save As stores the editors first, so nothing typed is dropped.
  Pick(w.lbAlias, "Shop");
  SetValue(w.vlEditor, 2, "saved");
  EXPECT_FALSE(w.actnOpen->isEnabled());
  const std::string copy = Dir.File("copy.ini");
  prompts().AnswerInput(true, copy);
  Run(w.actnSaveAs);
  EXPECT_EQ(prompts().Calls.back().kind, "save");
  EXPECT_EQ(prompts().Calls.back().caption, "Configuration File for Plexaro Administrator|*.ini");
  EXPECT_FALSE(w.HasChanges());
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + copy);
  EXPECT_NE(Read(copy).find("User_Name=saved\n"), std::string::npos);
  EXPECT_EQ(Read(AliasFile()).find("saved"), std::string::npos);

  // Open of a file that does not exist: an empty list and its name in the caption.
  const std::string none = Dir.File("none.ini");
  prompts().AnswerInput(true, none);
  Run(w.actnOpen);
  EXPECT_EQ(prompts().Calls.back().kind, "open");
  EXPECT_EQ(Items(w.lbAlias), Strings{});
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + none);
  // A failed save keeps the shown file and the pending changes.
  prompts().AnswerInput(true, Dir.File("no/such/folder/x.ini"));
  Run(w.actnSaveAs);
  EXPECT_EQ(prompts().Errors().size(), 1u);
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + none);
  EXPECT_TRUE(w.AliasChanged());
  prompts().AnswerMessage(mrYes);
}

TEST_F(AdminTest, SchemaBrowserOnSqlite) {
  auto &w = Open();
  struct Binding {
    const char *alias;
    std::unique_ptr<TKZQMetadataNames> names;
  };
  std::vector<Binding> bindings;
  bindings.push_back({"Shop", Build::IsOldestBuild ? std::unique_ptr<TKZQMetadataNames>(new TKZQDBX3MetadataNames)
                                                   : std::unique_ptr<TKZQMetadataNames>(new TKZQDBX4MetadataNames)});
  bindings.push_back({"Sales", std::make_unique<TKZQDBX3MetadataNames>()});
  for (const Binding &b : bindings) {
    SCOPED_TRACE(b.alias);
    Pick(w.lbAlias, b.alias);
    Run(w.acOpenDB);
    EXPECT_TRUE(TabShown(w.tsStrutture));
    EXPECT_EQ(w.edSchemaName->text(), "main");
    const TKZQMetadataNames &m = *b.names;
    EXPECT_EQ(w.dgTabelle->GridModel()->ColumnFieldName(0), m.META_TABLE_NAME());
    EXPECT_EQ(w.dgTabelle->GridModel()->ColumnFieldName(3), m.META_TABLE_TYPE());
    EXPECT_EQ(w.dgCampiTabella->GridModel()->ColumnFieldName(7), m.META_COLUMN_NULLABLE());
    EXPECT_EQ(w.dgIndiciTabella->GridModel()->ColumnFieldName(6), m.META_SORT_ORDER());
    EXPECT_EQ(w.dgTabelle->model()->headerData(0, Qt::Horizontal).toString(), "Table Name");
    EXPECT_EQ(w.dgCampiTabella->columnWidth(1), 33);
    EXPECT_EQ(w.dgTabelle->model()->rowCount(), 2);
    EXPECT_EQ(w.dgTabelle->model()->index(0, 0).data().toString(), "ORDERS");
    // Details off: the column, index and data grids stay empty; on: they follow the table list.
    EXPECT_EQ(w.dgCampiTabella->model()->rowCount(), 0);
    w.cbShowDetails->setChecked(true);
    EXPECT_TRUE(w.dmMetaData->ShowMetaDetails());
    EXPECT_EQ(w.dgCampiTabella->model()->rowCount(), 3);
    EXPECT_EQ(w.dgIndiciTabella->model()->rowCount(), 2);
    EXPECT_EQ(w.dgData->model()->rowCount(), 3);
    EXPECT_EQ(w.dgData->model()->index(1, 1).data().toString(), "Müller");
    guarded([&] { w.dgTabelle->GridModel()->SetCurrentRow(1); });  // "Order Lines"
    EXPECT_EQ(w.dgCampiTabella->model()->rowCount(), 2);
    EXPECT_EQ(w.dgIndiciTabella->model()->rowCount(), 2);  // the key's two columns
    prompts().Calls.clear();
    w.cbShowDetails->setChecked(false);
    EXPECT_EQ(w.dgCampiTabella->model()->rowCount(), 0);
    // A schema name typed and entered lists that schema; leaving with the same text changes nothing.
    w.edSchemaName->setText("temp");
    QTest::keyClick(w.edSchemaName, Qt::Key_Return);
    EXPECT_EQ(w.dmMetaData->SchemaName(), "temp");
    EXPECT_EQ(w.dgTabelle->model()->rowCount(), 0);
    w.edSchemaName->setText("main");
    w.edSchemaNameExit();
    EXPECT_EQ(w.dgTabelle->model()->rowCount(), 2);
    Run(w.acCloseDB);
    EXPECT_FALSE(TabShown(w.tsStrutture));
    EXPECT_EQ(w.dgTabelle->model()->rowCount(), 0);
    EXPECT_EQ(w.edSchemaName->text(), "main");
  }
}

TEST_F(AdminTest, SchemaBrowserFailuresReachTheDefaultHandler) {
  WriteAliases("[Nowhere]\nDriverName=Sqlite\nDatabase=" + Dir.File("missing/x.db") +
               "\nFailIfMissing=True\nUser_Name=main\n[NoUser]\nDriverName=Sqlite\nDatabase=" + Dir.File("shop.db") +
               "\n");
  auto &w = Open();
  Pick(w.lbAlias, "Nowhere");
  Run(w.acOpenDB);
  ASSERT_EQ(prompts().Errors().size(), 1u);
  EXPECT_FALSE(w.IsConnected());
  // The empty part of the list, with nothing selected: the database wants an alias name.
  w.lbAlias->setCurrentRow(-1);
  guarded([&] { w.lbAliasDblClick(); });
  ASSERT_EQ(prompts().Errors().size(), 2u);
  EXPECT_NE(prompts().Errors()[1].find("Alias name required"), std::string::npos);
  // No user name: an empty schema and an empty list; details then find no table list.
  Pick(w.lbAlias, "NoUser");
  Run(w.acOpenDB);
  EXPECT_TRUE(w.IsConnected());
  EXPECT_EQ(w.edSchemaName->text(), "");
  EXPECT_EQ(w.dgTabelle->model()->rowCount(), 0);
  w.edSchemaName->setText("main");
  QTest::keyClick(w.edSchemaName, Qt::Key_Return);
  EXPECT_EQ(w.dgTabelle->model()->rowCount(), 2);
}

// A click, the arrow keys and the program's own selection all show the item chosen, in both
// lists, and none of them marks anything changed; an edit then applied keeps every other line.
TEST_F(AdminTest, MouseKeysAndProgramShowTheSameAliasOrDriver) {
  using Select = std::function<void(AdminTest &, QListWidget *, const std::string &)>;
  struct Way {
    const char *name;
    Select select;
  };
  const std::vector<Way> ways = {
      {"mouse", [](AdminTest &t, QListWidget *list, const std::string &text) { t.Click(list, text); }},
      {"keys", [](AdminTest &t, QListWidget *list, const std::string &text) { t.KeyTo(list, text); }},
      {"program",
       [](AdminTest &t, QListWidget *list, const std::string &text) {
         list->setCurrentItem(Item(list, text));
         t.Update();
       }},
  };
  const std::string db = Dir.File("shop.db");
  const Strings shop = {"DriverName=Sqlite", "Database=" + db, "User_Name=main"};
  const Strings sales = {"DriverName=Sqlite", "Database=" + db, "User_Name=main", "MetaDataVersion=3.0"};
  const Strings sqlite = {"VendorLib=libsqlite3.so.0", "Database=", "FailIfMissing=True"};
  const Strings firebird = {"LibraryName=plexaro_driver_firebird.so", "Database=", "User_Name=SYSDBA",
                            "Password=secret", "Firebird TransIsolation=readcommitted", "Trim Char=False",
                            "Prepared TransIsolation=x", "BlobSize=-1"};
  const std::string aliases = Read(AliasFile());
  for (const Way &first : ways)
    for (const Way &second : ways) {
      SCOPED_TRACE(std::string(first.name) + " then " + second.name);
      auto &w = Open();
      first.select(*this, w.lbAlias, "Sales");
      EXPECT_EQ(Rows(w.vlEditor), sales);
      second.select(*this, w.lbAlias, "Shop");
      EXPECT_EQ(w.GetSelectedAlias(), "Shop");
      EXPECT_EQ(Rows(w.vlEditor), shop);
      EXPECT_EQ(w.stConfiguration->text().toStdString(), "Configuration Parameters of Connection \"Shop\"");
      EXPECT_FALSE(w.HasChanges());
      EXPECT_FALSE(w.acApply->isEnabled());
      EXPECT_TRUE(w.vlEditor->isEnabled());

      w.pcDatabases->setCurrentWidget(w.tsDrivers);
      Update();
      first.select(*this, w.lbDrivers, "Sqlite");
      EXPECT_EQ(Rows(w.vlDriver), sqlite);
      second.select(*this, w.lbDrivers, "Firebird");
      EXPECT_EQ(w.GetSelectedDriver(), "Firebird");
      EXPECT_EQ(Rows(w.vlDriver), firebird);
      EXPECT_EQ(w.stConfiguration->text().toStdString(), "Configuration Parameters of Driver \"Firebird\"");
      EXPECT_FALSE(w.HasChanges());
      EXPECT_TRUE(w.vlDriver->isEnabled());

      // An edit of the alias shown, applied: its other lines and the other aliases stay.
      w.pcDatabases->setCurrentWidget(w.tsDatabases);
      Update();
      SetValue(w.vlEditor, 2, "edited");
      Run(w.acApply);
      const std::string written = Read(AliasFile());
      EXPECT_NE(written.find("[Shop]\nDriverName=Sqlite\nDatabase=" + db + "\nUser_Name=edited\n\n"),
                std::string::npos);
      EXPECT_NE(written.find("[Sales]\nDriverName=Sqlite\nDatabase=" + db + "\nUser_Name=main\nMetaDataVersion=3.0\n"),
                std::string::npos);
      EXPECT_NE(written.find("[Firebird]\nDriverName=Firebird\nPassword=pw\n"), std::string::npos);
      W.reset();
      WriteAliases(aliases);
    }
}

// Taking the selection away with Ctrl and a click empties the editor and marks nothing changed.
TEST_F(AdminTest, AnAliasUnselectedByTheMouseIsNoEdit) {
  auto &w = Open();
  Click(w.lbAlias, "Shop");
  ASSERT_EQ(w.vlEditor->RowCount(), 3);
  Click(w.lbAlias, "Shop", Qt::ControlModifier);
  EXPECT_EQ(w.GetSelectedAlias(), "");
  EXPECT_EQ(w.vlEditor->RowCount(), 0);
  EXPECT_FALSE(w.HasChanges());
  EXPECT_TRUE(w.lbAlias->isEnabled());
  Click(w.lbAlias, "Sales");
  EXPECT_EQ(w.vlEditor->RowCount(), 4);
  EXPECT_FALSE(w.HasChanges());
}

// The registry cannot be read at start: the window still opens a configuration, applies an
// edit and saves it under another name, writing the drivers file it never read.
TEST_F(AdminTest, ARegistryFailureAtStartLeavesAWindowThatAppliesAndSaves) {
  Testing::ScopedEnv nowhere{"PLEXARO_REGISTRY_FILE", Dir.File("no/such/folder/registry.ini")};
  const std::string drivers = Read(DriversFile());
  auto &w = Open();
  ASSERT_EQ(prompts().Errors().size(), 1u);
  EXPECT_NE(prompts().Errors()[0].find("Cannot read Windows registry parameter"), std::string::npos);
  prompts().AnswerInput(true, AliasFile());
  Run(w.actnOpen);
  EXPECT_EQ(Items(w.lbAlias), (Strings{"Firebird", "Sales", "Shop"}));
  Click(w.lbAlias, "Shop");
  SetValue(w.vlEditor, 2, "after");
  Run(w.acApply);
  EXPECT_FALSE(w.HasChanges());
  EXPECT_NE(Read(AliasFile()).find("User_Name=after\n"), std::string::npos);
  EXPECT_EQ(Read(DriversFile()), drivers);

  const std::string copy = Dir.File("copy.ini");
  prompts().AnswerInput(true, copy);
  Run(w.actnSaveAs);
  EXPECT_EQ(prompts().Errors().size(), 1u);
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + copy);
  EXPECT_EQ(Read(copy), Read(AliasFile()));
  EXPECT_FALSE(w.HasChanges());
}

// The alias file is written under the new name and then the drivers file fails: the window
// names the new file, and the next Apply writes there and nowhere else.
TEST_F(AdminTest, SaveAsThatFailsAtTheDriversFileSwitchesToTheNewFile) {
  auto &w = Open();
  Click(w.lbAlias, "Shop");
  SetValue(w.vlEditor, 2, "saved");
  const std::string before = Read(AliasFile());
  std::filesystem::remove(DriversFile());
  std::filesystem::create_directory(DriversFile());  // no file can be written there
  const std::string copy = Dir.File("copy.ini");
  prompts().AnswerInput(true, copy);
  Run(w.actnSaveAs);
  ASSERT_EQ(prompts().Errors().size(), 1u);
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + copy);
  EXPECT_EQ(w.dmMetaData->ConfigFile(), copy);
  EXPECT_NE(Read(copy).find("User_Name=saved\n"), std::string::npos);
  EXPECT_FALSE(w.AliasChanged());
  EXPECT_TRUE(w.DriverChanged());  // the drivers file is still to be written

  std::filesystem::remove(DriversFile());
  SetValue(w.vlEditor, 1, "second.db");
  Run(w.acApply);
  EXPECT_FALSE(w.HasChanges());
  EXPECT_NE(Read(copy).find("Database=second.db\nUser_Name=saved\n"), std::string::npos);
  EXPECT_EQ(Read(AliasFile()), before);
  EXPECT_NE(Read(DriversFile()).find("[Installed Drivers]"), std::string::npos);
  EXPECT_EQ(w.windowTitle().toStdString(), Title() + " " + copy);
  prompts().AnswerMessage(mrNo);
}

// A double click opens the alias while the list is enabled, and does nothing on the disabled
// list: neither while connected nor while alias changes are pending.
TEST_F(AdminTest, ADoubleClickOnTheDisabledAliasListDoesNothing) {
  auto &w = Open();
  DoubleClick(w.lbAlias, "Shop");
  ASSERT_TRUE(w.IsConnected());
  EXPECT_EQ(w.edSchemaName->text(), "main");
  w.edSchemaName->setText("temp");
  QTest::keyClick(w.edSchemaName, Qt::Key_Return);
  ASSERT_EQ(w.dmMetaData->SchemaName(), "temp");
  ASSERT_FALSE(w.lbAlias->isEnabled());
  DoubleClick(w.lbAlias, "Sales");
  EXPECT_TRUE(w.IsConnected());
  EXPECT_EQ(w.dmMetaData->SchemaName(), "temp");
  EXPECT_EQ(w.edSchemaName->text(), "temp");
  EXPECT_EQ(w.dmMetaData->SQLMetaData->AliasName(), "Shop");
  Run(w.acCloseDB);

  Click(w.lbAlias, "Shop");
  SetValue(w.vlEditor, 2, "pending");
  ASSERT_FALSE(w.lbAlias->isEnabled());
  DoubleClick(w.lbAlias, "Shop");
  EXPECT_FALSE(w.IsConnected());
  EXPECT_TRUE(w.AliasChanged());
  EXPECT_EQ(prompts().Errors().size(), 0u);
  prompts().AnswerMessage(mrYes);
}

TEST_F(AdminTest, TheWindowIsCentredOnTheScreenWhenShown) {
  auto &w = Open();
  const QRect area = w.screen()->availableGeometry();
  EXPECT_LE((w.frameGeometry().center() - area.center()).manhattanLength(), 2);
  w.hide();
  w.move(area.topLeft());
  w.show();
  EXPECT_LE((w.frameGeometry().center() - area.center()).manhattanLength(), 2);
}

// A value typed into an editor is stored as the editor loses the focus to a click on another
// item of the list: the edit stays pending, for the item it was typed for, and Apply writes it.
TEST_F(AdminTest, AValueTypedBeforeAClickOnAnotherItemIsKept) {
  struct Case {
    const char *name;
    TListBox *TfmQuorvane::*list;
    TValueListEditor *TfmQuorvane::*editor;
    QWidget *TfmQuorvane::*page;
    const char *first, *second;
    int row;
    std::function<std::string(const AdminTest &)> file;
    const char *written;
  };
  const std::vector<Case> cases = {
      {"alias", &TfmQuorvane::lbAlias, &TfmQuorvane::vlEditor, &TfmQuorvane::tsDatabases, "Shop", "Sales", 2,
       [](const AdminTest &t) { return t.AliasFile(); }, "[Shop]\nDriverName=Sqlite\n"},
      {"driver", &TfmQuorvane::lbDrivers, &TfmQuorvane::vlDriver, &TfmQuorvane::tsDrivers, "Sqlite", "Firebird", 1,
       [](const AdminTest &t) { return t.DriversFile(); }, "[Sqlite]\nVendorLib=libsqlite3.so.0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto &w = Open();
    QListWidget *list = w.*c.list;
    TValueListEditor *editor = w.*c.editor;
    w.pcDatabases->setCurrentWidget(w.*c.page);
    Update();
    Click(list, c.first);
    const QModelIndex cell = editor->model()->index(c.row, 1);
    editor->setFocus();
    editor->setCurrentIndex(cell);
    editor->edit(cell);
    QApplication::processEvents();
    auto *edit = qobject_cast<QLineEdit *>(editor->indexWidget(cell));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "typed");
    Click(list, c.second);
    EXPECT_EQ(list->selectedItems().value(0) ? list->selectedItems()[0]->text().toStdString() : "", c.first);
    EXPECT_TRUE(w.HasChanges());
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(editor->Rows()->Value(c.row), "typed");
    Run(w.acApply);
    EXPECT_NE(Read(c.file(*this)).find(std::string(c.written)), std::string::npos);
    EXPECT_NE(Read(c.file(*this)).find("=typed\n"), std::string::npos);
    W.reset();
  }
}

}  // namespace

namespace {

// The chosen table's rows on the Data page, the details shown.
void ShowRowsOf(AdminTest &t, TfmQuorvane &w, const std::string &table) {
  t.Pick(w.lbAlias, "Shop");
  t.Run(w.acOpenDB);
  w.cbShowDetails->setChecked(true);
  w.pcConfiguration->setCurrentWidget(w.tsStrutture);
  w.pcStruttura->setCurrentWidget(w.tsData);
  const QAbstractItemModel &tables = *w.dgTabelle->model();
  for (int row = 0; row < tables.rowCount(); ++row)
    if (tables.index(row, 0).data().toString().toStdString() == table) {
      QTest::mouseClick(w.dgTabelle->viewport(), Qt::LeftButton, {}, w.dgTabelle->visualRect(tables.index(row, 0)).center());
      break;
    }
  const std::string shown = w.dmMetaData->DataTable->TableName();
  ASSERT_TRUE(shown == table || shown == "MAIN." + table) << shown;
  QApplication::processEvents();
}

std::string Shot(const QString &name) {
  const char *folder = std::getenv("PLEXARO_SCREENSHOTS");
  return folder ? std::string(folder) + "/" + name.toStdString() : std::string();
}

}  // namespace

// The rows grid takes the grid's editing keys, and what they do reaches the table; the schema
// grids over the read-only metadata sets refuse them.
TEST_F(AdminTest, TheRowsGridEditsByKeysAndTheSchemaGridsRefuse) {
  auto &w = Open();
  ShowRowsOf(*this, w, "ORDERS");
  TDBGrid *grid = w.dgData;
  const QAbstractItemModel &m = *grid->model();
  ASSERT_EQ(m.rowCount(), 3);
  TDataSet *rows = w.dmMetaData->DataTable;
  auto stored = [&](const std::string &where) {
    auto connection = Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect({{"Database", Dir.File("shop.db")}});
    auto statement = connection->Prepare("select count(*) from ORDERS where " + where);
    statement->Execute();
    statement->Next();
    return statement->Value(0).AsInteger();
  };
  auto type = [&](int column, const char *text) {
    grid->setCurrentIndex(m.index(grid->currentIndex().row(), column));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  };
  grid->setFocus();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m.index(0, 0)).center());

  // Insert, then Esc: nothing changes.
  QTest::keyClick(grid, Qt::Key_Insert);
  EXPECT_EQ(rows->State(), dsInsert);
  EXPECT_EQ(m.rowCount(), 4);
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_EQ(rows->State(), dsBrowse);
  EXPECT_EQ(m.rowCount(), 3);

  // Down past the last record appends; typed and left, the record is in the table.
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(rows->State(), dsInsert);
  ASSERT_EQ(grid->currentIndex().row(), 3);
  type(0, "4");
  type(1, "Dora");
  if (const std::string file = Shot("admin-rows-insert.png"); !file.empty()) w.grab().save(QString::fromStdString(file));
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(rows->State(), dsBrowse);
  EXPECT_EQ(stored("ID = 4 and CUSTOMER = 'Dora'"), 1);

  // Ctrl+Delete asks; OK deletes the record from the table.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m.index(0, 0)).center());
  prompts().AnswerMessage(mrOk);
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(Messages(), (Strings{"Delete record?"}));
  EXPECT_EQ(stored("ID = 1"), 0);
  EXPECT_EQ(stored("1 = 1"), 3);
  EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());

  // The schema grids: the keys change nothing and ask nothing.
  prompts().Calls.clear();
  for (TDBGrid *schema : {w.dgTabelle, w.dgCampiTabella, w.dgIndiciTabella}) {
    SCOPED_TRACE(schema->objectName().toStdString());
    TDataSet *set = schema->GridModel()->DataSet();
    const int before = schema->model()->rowCount();
    schema->setFocus();
    QTest::keyClick(schema, Qt::Key_Insert);
    QTest::keyClick(schema, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(schema, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(schema, Qt::Key_Down);
    EXPECT_EQ(set->State(), dsBrowse);
    EXPECT_EQ(schema->model()->rowCount(), before);
  }
  EXPECT_TRUE(prompts().Calls.empty());
}

namespace {

// A table of the given rows beside the fixture's.
void CreateBigTable(const std::string &db, int rows) {
  auto connection = Dbx::DriverRegistry::Instance().GetDriver("Sqlite")->Connect({{"Database", db}});
  connection->Prepare("create table BIG (ID integer primary key, NAME varchar(20), AMOUNT integer)")->Execute();
  connection->Prepare("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                      std::to_string(rows) + ") insert into BIG select i, 'Row ' || i, i * 7 from n")
      ->Execute();
}

}  // namespace

// Ctrl+End in the rows grid of a big table: the wait cursor shows and the window repaints while
// the rows are read, and the grid ends on the table's last record.
TEST_F(AdminTest, CtrlEndOnABigTableShowsTheWaitCursorAndRepaints) {
  const int total = 20000;
  CreateBigTable(Dir.File("shop.db"), total);
  auto &w = Open();
  ShowRowsOf(*this, w, "BIG");
  TDBGrid *grid = w.dgData;
  ASSERT_LT(grid->GridModel()->FetchedRows(), total);
  int ticks = 0, waits = 0, paints = 0;
  class TPaints : public QObject {
   public:
    std::function<void()> seen;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint) seen();
      return false;
    }
  } counter;
  counter.seen = [&] {
    if (grid->ReadingToEnd()) ++paints;
  };
  w.stConfiguration->installEventFilter(&counter);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!grid->ReadingToEnd()) return;
    ++ticks;
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) ++waits;
    w.stConfiguration->update();  // another part of the window asks to be painted
  });
  timer.start(0);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  timer.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(waits, ticks);
  EXPECT_GT(paints, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(grid->GridModel()->FetchedRows(), total);
  EXPECT_EQ(grid->currentIndex().row(), total - 1);
  EXPECT_EQ(w.dmMetaData->DataTable->FieldByName("ID")->AsInteger(), total);
  EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
  QApplication::processEvents();
  if (const std::string file = Shot("admin-rows-end.png"); !file.empty()) w.grab().save(QString::fromStdString(file));
}

// The window closes, and the program's loop ends, whether the close box is pressed during a
// long read or after it, while closing the rows' data set fails (a server that cannot drop a
// cursor's temporary table); the failure at destruction keeps nothing and is not shown.
TEST_F(AdminTest, TheWindowClosesAndTheProgramEndsWhenClosingADataSetFails) {
  const int total = 20000;
  CreateBigTable(Dir.File("shop.db"), total);
  for (bool duringRead : {true, false}) {
    SCOPED_TRACE(duringRead ? "during the read" : "after the read");
    prompts().Calls.clear();
    auto &w = Open();
    ShowRowsOf(*this, w, "BIG");
    TDBGrid *grid = w.dgData;
    w.dmMetaData->DataTable->BeforeClose = [](TDataSet *) {
      throw Exception("Error on delete of '/tmp/#sql-temptable-1' (Errcode: 2)");
    };
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (duringRead && grid->ReadingToEnd()) w.windowHandle()->close();  // the close box
    });
    closer.start(0);
    QTimer::singleShot(0, [&] {
      grid->setFocus();
      QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
      if (!duringRead) w.windowHandle()->close();
    });
    bool stuck = false;
    QTimer::singleShot(120000, [&] {
      stuck = true;
      QApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    closer.stop();
    EXPECT_FALSE(stuck);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(grid->GridModel()->FetchedRows() < total, duringRead);
    EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
    W.reset();  // FormDestroy closes the database; the data set's failure goes no further
    EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
  }
}

// The help window shows the title of the administrator's help file.
TEST_F(AdminTest, TheHelpWindowShowsTheHelpFilesTitle) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe(buffer, n > 0 ? size_t(n) : 0);
  std::string build = exe.substr(0, exe.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  std::filesystem::copy_file(build + "/tools/help/KZQAdmin.chm", Folder() + "KZQAdmin.chm");
  auto viewer = std::make_unique<ChmHelpViewer>();
  ChmHelpViewer *shown = viewer.get();
  auto recording = Application().SetHelpViewer(std::move(viewer));
  auto &w = Open();
  Run(w.actnContents);
  ASSERT_NE(shown->Window(), nullptr);
  EXPECT_EQ(shown->Window()->windowTitle().toStdString(), "Plexaro Administrator");
  EXPECT_EQ(shown->Window()->CurrentPage(), "/contents.html");
  if (const std::string file = Shot("admin-help.png"); !file.empty())
    shown->Window()->grab().save(QString::fromStdString(file));
  shown->CloseAll();
  Application().SetHelpViewer(std::move(recording));
}
