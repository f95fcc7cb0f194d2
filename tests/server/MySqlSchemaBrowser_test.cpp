// The administrator's schema browser on the run's MariaDB server, driven with the mouse: the
// schema starts as the alias's database, and the columns and rows of every table show, whatever
// the letter case of its name, on a server whose table names are case-sensitive.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <memory>
#include <string>

#include "platform/gui/Actions.h"
#include "platform/gui/DataControls.h"
#include "platform/rtl/Registry.h"
#include "plexaro_build.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "tests/dbx/MySqlContext.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SuiteState.h"
#include "tests/support/TestSupport.h"
#include "tools/src/DMetaData.h"
#include "tools/src/FQuorvane.h"

namespace Plexaro::Testing {
namespace {

class MySqlSchemaBrowserTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (const std::string reason = MySqlSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    ResetKZQDbTablesState();
    MySqlEmptyDatabase();
    auto db = ConnectDriver("MySQL", MySqlServerParams());
    for (const char *sql : {"create table CUSTOMERS (ID int primary key, NAME varchar(20))",
                            "insert into CUSTOMERS values (1, 'Ann'), (2, 'Bob')",
                            "create table orders (ID int primary key, CUSTOMER int, TOTAL int)",
                            "insert into orders values (1, 1, 10), (2, 1, 20), (3, 2, 30)",
                            "create table \"Order Lines\" (ORDERID int not null, LINE int not null, "
                            "primary key (ORDERID, LINE))",
                            "insert into \"Order Lines\" values (1, 1)"})
      ExecSql(*db, sql);
    std::string alias = "[Maria]\nDriverName=MySQL\n";
    const Dbx::DriverParams params = MySqlServerParams();
    for (const auto &[name, value] : params.Items())
      if (!value.empty()) alias += name + "=" + value + "\n";
    Dir.Write(Build::DefaultAliasFileName, alias);
    Application().SetExeName(Dir.File("KZQAdmin"));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Plexaro", true));
    registry.WriteString(Build::RegistryValueName, Dir.File(Build::DefaultAliasFileName));
  }
  void TearDown() override {
    W.reset();
    ResetKZQDbTablesState();
    GuiTest::TearDown();
  }
  void Update() { W->ActionList->UpdateNow(); }

  TempDir Dir;
  ScopedEnv Registry{"PLEXARO_REGISTRY_FILE", Dir.File("registry.ini")};
  std::unique_ptr<TfmQuorvane> W;
};

TEST_F(MySqlSchemaBrowserTest, TablesOfEveryLetterCaseShowTheirColumnsAndRows) {
  W = std::make_unique<TfmQuorvane>();
  TfmQuorvane &w = *W;
  w.show();
  Update();
  QListWidgetItem *item = w.lbAlias->findItems("Maria", Qt::MatchFixedString).value(0);
  ASSERT_NE(item, nullptr);
  // A double click, whose first click selects.
  QTest::mouseClick(w.lbAlias->viewport(), Qt::LeftButton, {}, w.lbAlias->visualItemRect(item).center());
  QTest::mouseDClick(w.lbAlias->viewport(), Qt::LeftButton, {}, w.lbAlias->visualItemRect(item).center());
  Update();
  ASSERT_TRUE(w.IsConnected()) << (prompts().Errors().empty() ? "" : prompts().Errors()[0]);
  w.pcConfiguration->setCurrentWidget(w.tsStrutture);
  QApplication::processEvents();

  // The schema of a MariaDB alias is its database, so the tables list at once.
  EXPECT_EQ(w.edSchemaName->text().toStdString(), EnvValue("PLEXARO_MYSQL_DATABASE"));
  QAbstractItemModel *tables = w.dgTabelle->model();
  ASSERT_EQ(tables->rowCount(), 3);

  QTest::mouseClick(w.cbShowDetails, Qt::LeftButton, {}, QPoint(8, w.cbShowDetails->height() / 2));
  ASSERT_TRUE(w.dmMetaData->ShowMetaDetails());
  const std::map<std::string, std::pair<int, int>> expected = {
      {"CUSTOMERS", {2, 2}}, {"orders", {3, 3}}, {"Order Lines", {2, 1}}};
  std::map<std::string, std::pair<int, int>> shown;
  for (int row = 0; row < tables->rowCount(); ++row) {
    const QRect cell = w.dgTabelle->visualRect(tables->index(row, 0));
    QTest::mouseClick(w.dgTabelle->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    const std::string name = tables->index(row, 0).data().toString().toStdString();
    SCOPED_TRACE(name);
    EXPECT_EQ(w.dmMetaData->tbTables->FieldByName(w.dmMetaData->tbTables->MetadataNames()->META_TABLE_NAME())
                  ->AsString(),
              name);
    shown[name] = {w.dgCampiTabella->model()->rowCount(), w.dgData->model()->rowCount()};
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(prompts().Errors().size(), 0u) << (prompts().Errors().empty() ? "" : prompts().Errors()[0]);
  prompts().AnswerMessage(mrNo);
}

}  // namespace
}  // namespace Plexaro::Testing
