// Ctrl+End in a grid over a client data set that reads a SQLite table in packets: the grid
// reaches the last record and shows it, holds the texts of the rows around it alone, and the
// work per row the data set's view does on the way stays the same whatever the size of the
// table.
#include <QApplication>
#include <QTest>

#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/gui/DataControls.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

class GridFetchToEndTest : public Testing::GuiTest {
 protected:
  // The work per row of Ctrl+End in a grid over a table of rows records.
  double CtrlEndWorkPerRow(int rows, int packet) {
    Testing::TempDir dir;
    auto db = Make<TSQLConnection>();
    db->SetDriverName("Sqlite");
    db->SetLoginPrompt(false);
    db->Params()->SetValues("Database", dir.File("grid.db"));
    db->Params()->SetValues("FailIfMissing", "False");
    auto exec = [&](const std::string &sql) {
      auto q = Make<TSQLQuery>();
      q->SetSQLConnection(db.get());
      q->SQL()->SetText(sql);
      q->ExecSQL();
    };
    exec("create table ITEMS (ID integer primary key, NAME varchar(40))");
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(rows) +
         ") insert into ITEMS (ID, NAME) select i, 'Item ' || i from n");
    auto source = Make<TSQLQuery>();
    source->SetSQLConnection(db.get());
    source->SQL()->SetText("select * from ITEMS order by ID");
    auto provider = Make<TDataSetProvider>();
    provider->SetDataSet(source.get());
    auto client = Make<TClientDataSet>();
    client->SetProvider(provider.get());
    client->SetPacketRecords(packet);
    client->Open();
    auto ds = Make<TDataSource>();
    ds->SetDataSet(client.get());
    TDBGrid grid;
    grid.resize(600, 400);
    grid.SetDataSource(ds.get());
    grid.show();
    QApplication::processEvents();
    EXPECT_FALSE(client->ProviderEOF());
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Right);
    const uint64_t before = client->ViewWork();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const uint64_t work = client->ViewWork() - before;
    EXPECT_EQ(grid.GridModel()->FetchedRows(), rows);
    // The texts held are those of a few blocks around the rows shown, whatever the size.
    EXPECT_GT(grid.GridModel()->HeldTextRows(), 0);
    EXPECT_LE(grid.GridModel()->HeldTextRows(), TDBGridModel::TextCacheRows);
    EXPECT_EQ(grid.model()->data(grid.currentIndex()).toString().toStdString(), "Item " + std::to_string(rows));
    EXPECT_EQ(grid.currentIndex().row(), rows - 1);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_EQ(client->FieldByName("ID")->AsInteger(), rows);
    EXPECT_TRUE(client->ProviderEOF());
    return static_cast<double>(work) / rows;
  }
};

TEST_F(GridFetchToEndTest, CtrlEndReachesTheLastRecordAtTheSameWorkPerRowOnAnySize) {
  for (const int packet : {100, 1000}) {
    SCOPED_TRACE("PacketRecords " + std::to_string(packet));
    const double small = CtrlEndWorkPerRow(20000, packet);
    const double large = CtrlEndWorkPerRow(80000, packet);
    EXPECT_GT(small, 0);
    EXPECT_LT(large, small * 1.25) << small << " a row at 20,000 rows, " << large << " at 80,000";
  }
}

}  // namespace
