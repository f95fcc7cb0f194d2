// The administrator's schema browser on one of the run's servers, driven with the mouse: the
// alias opens by a double click with the schema its driver starts in, and the columns and rows
// of every table show, whatever the letter case of its name.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/gui/Actions.h"
#include "platform/gui/DataControls.h"
#include "platform/rtl/Registry.h"
#include "plexaro_build.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "tests/dbx/ServerTestUtil.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SuiteState.h"
#include "tests/support/TestSupport.h"
#include "tools/common/DMetaData.h"
#include "tools/admin/FQuorvane.h"

namespace Plexaro::Testing {

// One server: its driver, how to reach and empty it, and the schema name the browser is to
// start with.
struct TBrowsedServer {
  // Written as the alias's DriverName and handed to ConnectDriver for the setup statements.
  std::string Driver;
  // A non-empty reason skips the test in SetUp, before any state is reset or the server is
  // touched.
  std::function<std::string()> SkipReason;
  std::function<void()> Empty;
  // Called twice in SetUp: once for the setup connection, once for the alias text, where only
  // non-empty values are written.
  std::function<Dbx::DriverParams()> Params;
  // Compared with the browser's schema name field once the alias is connected.
  std::function<std::string()> Schema;
};

class SchemaBrowserTest : public GuiTest {
 protected:
  // Called once per test in SetUp; its result is kept in FServer for the rest of the test.
  virtual TBrowsedServer Server() const = 0;

  void SetUp() override {
    GuiTest::SetUp();
    FServer = Server();
    // Skipping here leaves the KZQDbTables state, the server, the alias file and the registry
    // untouched.
    if (const std::string reason = FServer.SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    ResetKZQDbTablesState();
    FServer.Empty();
    // This connection serves only the setup statements; the browser opens its own through the
    // alias file.
    auto db = ConnectDriver(FServer.Driver, FServer.Params());
    for (const char *sql : {"create table CUSTOMERS (ID int not null primary key, NAME varchar(20))",
                            "insert into CUSTOMERS values (1, 'Ann')", "insert into CUSTOMERS values (2, 'Bob')",
                            "create table \"orders\" (ID int not null primary key, CUSTOMER int, TOTAL int)",
                            "insert into \"orders\" values (1, 1, 10)", "insert into \"orders\" values (2, 1, 20)",
                            "insert into \"orders\" values (3, 2, 30)",
                            "create table \"Order Lines\" (ORDERID int not null, LINE int not null, "
                            "primary key (ORDERID, LINE))",
                            "insert into \"Order Lines\" values (1, 1)"})
      ExecSql(*db, sql);
    // The section name "Server" is the alias that BrowseEveryTable looks up in lbAlias.
    std::string alias = "[Server]\nDriverName=" + FServer.Driver + "\n";
    const Dbx::DriverParams params = FServer.Params();
    for (const auto &[name, value] : params.Items())
      if (!value.empty()) alias += name + "=" + value + "\n";
    Dir.Write(Build::DefaultAliasFileName, alias);
    // The executable path points into Dir, and the registry value below points at the alias file
    // beside it.
    Application().SetExeName(Dir.File("KZQAdmin"));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Plexaro", true));
    registry.WriteString(Build::RegistryValueName, Dir.File(Build::DefaultAliasFileName));
  }
  void TearDown() override {
    // The window is destroyed before the KZQDbTables state is reset, so nothing is left using that
    // state.
    W.reset();
    ResetKZQDbTablesState();
    GuiTest::TearDown();
  }
  void Update() { W->ActionList->UpdateNow(); }
  // Gives an empty string when no error was reported, so it can always follow an assertion as its
  // message.
  std::string FirstError() { return prompts().Errors().empty() ? std::string() : prompts().Errors()[0]; }

  void BrowseEveryTable() {
    W = std::make_unique<TfmQuorvane>();
    TfmQuorvane &w = *W;
    w.show();
    Update();
    // Qt::MatchFixedString compares case-insensitively, and value(0) gives nullptr when nothing
    // matched.
    QListWidgetItem *item = w.lbAlias->findItems("Server", Qt::MatchFixedString).value(0);
    ASSERT_NE(item, nullptr);
    // A double click, whose first click selects.
    const QPoint spot = w.lbAlias->visualItemRect(item).center();
    QTest::mouseClick(w.lbAlias->viewport(), Qt::LeftButton, {}, spot);
    QTest::mouseDClick(w.lbAlias->viewport(), Qt::LeftButton, {}, spot);
    Update();
    ASSERT_TRUE(w.IsConnected()) << FirstError();
    w.pcConfiguration->setCurrentWidget(w.tsStrutture);
    QApplication::processEvents();

    EXPECT_EQ(w.edSchemaName->text().toStdString(), FServer.Schema());
    QAbstractItemModel *tables = w.dgTabelle->model();
    // The three tables made in SetUp are CUSTOMERS, orders and Order Lines.
    ASSERT_EQ(tables->rowCount(), 3);

    // The click lands near the box's left edge, halfway down its height.
    QTest::mouseClick(w.cbShowDetails, Qt::LeftButton, {}, QPoint(8, w.cbShowDetails->height() / 2));
    ASSERT_TRUE(w.dmMetaData->ShowMetaDetails());
    // Per table: its columns and its rows.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"CUSTOMERS", {2, 2}}, {"orders", {3, 3}}, {"Order Lines", {2, 1}}};
    std::map<std::string, std::pair<int, int>> shown;
    for (int row = 0; row < tables->rowCount(); ++row) {
      QTest::mouseClick(w.dgTabelle->viewport(), Qt::LeftButton, {}, w.dgTabelle->visualRect(tables->index(row, 0)).center());
      QApplication::processEvents();
      const std::string name = tables->index(row, 0).data().toString().toStdString();
      TKZQSQLMetadata *list = w.dmMetaData->tbTables;
      // The metadata list's current table has to be the row just clicked, whatever the letter case
      // of its name.
      EXPECT_EQ(list->FieldByName(list->MetadataNames()->META_TABLE_NAME())->AsString(), name);
      shown[name] = {w.dgCampiTabella->model()->rowCount(), w.dgData->model()->rowCount()};
    }
    // The map is keyed by name, so the grid's row order does not matter.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(prompts().Errors().size(), 0u) << FirstError();
    prompts().AnswerMessage(mrNo);
  }

  TempDir Dir;
  // Declared after Dir, so Dir already exists when its registry.ini path is built.
  ScopedEnv Registry{"PLEXARO_REGISTRY_FILE", Dir.File("registry.ini")};
  std::unique_ptr<TfmQuorvane> W;

 private:
  TBrowsedServer FServer;
};

}  // namespace Plexaro::Testing
