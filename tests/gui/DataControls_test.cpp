// The data-aware grid model, grid and bindings over a client data set that reads a real SQLite
// table in packets.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QButtonGroup>
#include <QCursor>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/dbclient/ClientDataSet.h"
#include "platform/dbx/SqlDataSet.h"
#include "platform/gui/DataControls.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/MemDataSet.h"
#include "tests/support/SqlConnectionSupport.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;

namespace {

class DataControlsTest : public Testing::GuiTest {
 protected:
  void Open(int rows, int packet = 100) {
    Testing::UseSqliteFile(*Db, Dir.File("grid.db"));
    Exec("create table ITEMS (ID integer primary key, NAME varchar(40), NOTE text, MODE integer)");
    Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(rows) +
         ") insert into ITEMS (ID, NAME, NOTE, MODE) select i, 'Item ' || i, 'note ' || i, i % 3 from n");
    Exec("update ITEMS set NAME = null where ID = 2");
    Source->SetSQLConnection(Db.get());
    Source->SQL()->SetText("select * from ITEMS order by ID");
    Provider->SetDataSet(Source.get());
    Client->SetProvider(Provider.get());
    Client->SetPacketRecords(packet);
    Client->Open();
    Ds->SetDataSet(Client.get());
  }
  int Exec(const std::string &sql) { return Testing::ExecOn(*Db, sql); }
  std::string Stored(const std::string &sql) {
    auto q = Testing::OpenOn(*Db, sql);
    return q->IsEmpty() ? "<none>" : VarToStr(q->Fields()[0]->Value());
  }
  int CurrentId() { return Client->FieldByName("ID")->AsInteger(); }
  void Show(TDBGrid &grid, int width, int height) {
    grid.resize(width, height);
    grid.SetDataSource(Ds.get());
    grid.show();
    QApplication::processEvents();
  }
  // The grid stands on the last of rows records, all of them read, and shows it.
  void ExpectOnTheLastRecord(TDBGrid &grid, int rows) {
    EXPECT_EQ(grid.GridModel()->FetchedRows(), rows);
    EXPECT_EQ(grid.currentIndex().row(), rows - 1);
    EXPECT_EQ(CurrentId(), rows);
    EXPECT_EQ(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex()).center()));
    // The marked cell is the current one, not the one the move started from.
    EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{grid.currentIndex()});
  }
  static std::string Text(const QAbstractItemModel &m, int row, int column, int role = Qt::DisplayRole) {
    return m.data(m.index(row, column), role).toString().toStdString();
  }

  Testing::TempDir Dir;
  TComponentPtr<TSQLConnection> Db = Make<TSQLConnection>();
  TComponentPtr<TSQLQuery> Source = Make<TSQLQuery>();
  TComponentPtr<TDataSetProvider> Provider = Make<TDataSetProvider>();
  TComponentPtr<TClientDataSet> Client = Make<TClientDataSet>();
  TComponentPtr<TDataSource> Ds = Make<TDataSource>();
};

TEST_F(DataControlsTest, ModelPassesTheModelTesterThroughFetchEditInsertAndDelete) {
  Open(130, 20);
  TDBGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetDataSource(Ds.get());
  EXPECT_EQ(model.rowCount(), 50);
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString().toStdString(), "NAME");
  EXPECT_EQ(Text(model, 0, 1), "Item 1");
  EXPECT_EQ(Text(model, 1, 1), "");  // Null shows empty
  EXPECT_EQ(Text(model, 0, 2), "(MEMO)");
  while (model.canFetchMore()) model.fetchMore();
  EXPECT_EQ(model.rowCount(), 130);
  EXPECT_EQ(CurrentId(), 1);  // the walks end where they started

  model.SetCurrentRow(4);
  EXPECT_EQ(CurrentId(), 5);
  ASSERT_TRUE(model.setData(model.index(4, 1), "Renamed"));
  EXPECT_EQ(Client->State(), dsEdit);
  EXPECT_EQ(Text(model, 4, 1), "Renamed");
  model.SetCurrentRow(7);  // leaving the row posts
  EXPECT_EQ(Client->State(), dsBrowse);
  EXPECT_EQ(CurrentId(), 8);
  EXPECT_EQ(Text(model, 4, 1), "Renamed");

  Client->Insert();
  EXPECT_EQ(model.rowCount(), 131);
  EXPECT_EQ(model.CurrentRow(), 7);
  Client->FieldByName("ID")->SetAsInteger(1000);
  EXPECT_EQ(Text(model, 7, 0), "1000");
  Client->Cancel();
  EXPECT_EQ(model.rowCount() >= 50, true);
  EXPECT_EQ(Text(model, 7, 0), "8");

  Client->Insert();
  Client->FieldByName("ID")->SetAsInteger(2000);
  Client->FieldByName("NAME")->SetAsString("New 'one'");
  Client->Post();
  EXPECT_EQ(Text(model, model.CurrentRow(), 0), "2000");
  EXPECT_EQ(Text(model, model.CurrentRow(), 1), "New 'one'");
  EXPECT_EQ(Client->ApplyUpdates(0), 0);
  EXPECT_EQ(Stored("select NAME from ITEMS where ID = 2000"), "New 'one'");
  EXPECT_EQ(Stored("select NAME from ITEMS where ID = 5"), "Renamed");
  EXPECT_EQ(Text(model, model.CurrentRow(), 0), "2000");
  Client->Delete();
  ASSERT_TRUE(Client->Locate("ID", 8, {}));
  Client->Delete();
  EXPECT_EQ(Text(model, 7, 0), "9");
  EXPECT_EQ(model.CurrentRow(), 7);
  Client->Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataControlsTest, GridAndDataSetCursorFollowEachOther) {
  Open(300);
  TDBGrid grid;
  grid.resize(600, 400);
  grid.SetDataSource(Ds.get());
  grid.show();
  int scrolls = 0;
  Client->AfterScroll = [&](TDataSet *) { ++scrolls; };
  grid.setCurrentIndex(grid.model()->index(9, 1));
  EXPECT_EQ(CurrentId(), 10);
  EXPECT_EQ(scrolls, 1);  // the move is a real scroll, the reads for the view are not
  ASSERT_TRUE(Client->Locate("ID", 4, {}));
  EXPECT_EQ(grid.currentIndex().row(), 3);
  Client->Refresh();  // a reload keeps the row and the column of the current cell
  EXPECT_EQ(grid.currentIndex(), grid.model()->index(3, 1));
  // Moving the data set beyond the rows read so far makes the model read on to it.
  ASSERT_TRUE(Client->Locate("ID", 170, {}));
  EXPECT_EQ(grid.currentIndex().row(), 169);
  EXPECT_GE(grid.GridModel()->FetchedRows(), 170);
  scrolls = 0;
  while (grid.GridModel()->canFetchMore()) grid.GridModel()->fetchMore();
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(CurrentId(), 170);
}

TEST_F(DataControlsTest, DesignedColumnsTitlesWidthsAndEmptyFieldNames) {
  Open(5);
  TDBGrid grid;
  grid.SetDataSource(Ds.get());
  grid.SetColumns({{"NAME", "Table Name", 160}, {"", "Length", 54}, {"NOSUCH", "", 0}, {"ID", "Pos.", 33}});
  auto *model = grid.GridModel();
  ASSERT_EQ(model->columnCount(), 4);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "Table Name");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString().toStdString(), "NOSUCH");
  EXPECT_EQ(grid.columnWidth(0), 160);
  EXPECT_EQ(grid.columnWidth(3), 33);
  EXPECT_EQ(Text(*model, 0, 0), "Item 1");
  EXPECT_EQ(Text(*model, 0, 1), "");
  EXPECT_EQ(Text(*model, 0, 2), "");
  EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
  model->SetColumnFieldName(1, "MODE");
  EXPECT_EQ(Text(*model, 0, 1), "1");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString().toStdString(), "Length");
  Ds->SetAutoEdit(false);
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(DataControlsTest, NoModelOutlivesItsDataSetOrSource) {
  Open(10);
  TDBGridModel model;
  model.SetDataSource(Ds.get());
  EXPECT_EQ(model.rowCount(), 10);
  Client.reset();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.DataSet(), nullptr);
  Ds.reset();
  EXPECT_EQ(model.DataSource(), nullptr);
  EXPECT_FALSE(model.canFetchMore());
}

TEST_F(DataControlsTest, AMillionRowsShowTheirFirstScreenAfterAFewPackets) {
  Open(1000000, 100);
  TDBGrid grid;
  Show(grid, 800, 900);
  EXPECT_EQ(Text(*grid.model(), 0, 1), "Item 1");
  EXPECT_LE(Client->RecordCount(), 300);  // records the client data set fetched
  EXPECT_LE(grid.GridModel()->FetchedRows(), 200);
  EXPECT_FALSE(Client->ProviderEOF());
  // Scrolling to the bottom of what is shown reads one more packet of rows, no more.
  int before = grid.GridModel()->FetchedRows();
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_GT(grid.GridModel()->FetchedRows(), before);
  EXPECT_LE(Client->RecordCount(), 400);
}

// Ctrl+End reads every packet to reach the last record; Ctrl+Home goes back to the first. Both
// keep the column.
TEST_F(DataControlsTest, CtrlEndGoesToTheLastRecordOfTheTable) {
  Open(1000, 100);
  TDBGrid grid;
  Show(grid, 600, 400);
  ASSERT_LT(grid.GridModel()->FetchedRows(), 1000);
  ASSERT_FALSE(Client->ProviderEOF());
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Right);
  ASSERT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  ExpectOnTheLastRecord(grid, 1000);
  EXPECT_EQ(grid.currentIndex().column(), 1);
  EXPECT_EQ(Client->RecordCount(), 1000);
  // The columns widened for the values scrolled into view ("1000" is wider than the first
  // screen's numbers).
  QFontMetrics cells(grid.font());
  for (int row = grid.rowAt(0); row <= 999; ++row)
    for (int column : {0, 1})
      EXPECT_GT(grid.columnWidth(column), cells.horizontalAdvance(QString::fromStdString(Text(*grid.model(), row, column))));
  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
  EXPECT_EQ(CurrentId(), 1);
}

// The scroll bar's end stands for the end of the table: the slider dragged there with the
// mouse, or its Bottom command (End on the bar), reads on to the last record and makes it
// current; the wheel reads a packet at a time.
TEST_F(DataControlsTest, TheScrollBarsEndGoesToTheLastRecordOfTheTable) {
  for (bool drag : {true, false}) {
    SCOPED_TRACE(drag ? "dragged" : "Bottom");
    Open(1000, 100);
    TDBGrid grid;
    Show(grid, 600, 400);
    QScrollBar *bar = grid.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    int fetched = grid.GridModel()->FetchedRows();
    ASSERT_LT(fetched, 1000);
    for (int i = 0; i < 5; ++i) {
      QWheelEvent wheel(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120 * 10),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(grid.viewport(), &wheel);
      QApplication::processEvents();
    }
    EXPECT_GT(grid.GridModel()->FetchedRows(), fetched);
    EXPECT_LT(grid.GridModel()->FetchedRows(), 1000);
    EXPECT_EQ(CurrentId(), 1);
    if (drag) {
      QStyleOptionSlider option;
      option.initFrom(bar);
      option.orientation = bar->orientation();
      option.minimum = bar->minimum();
      option.maximum = bar->maximum();
      option.sliderPosition = bar->sliderPosition();
      option.sliderValue = bar->value();
      option.pageStep = bar->pageStep();
      option.singleStep = bar->singleStep();
      QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
      ASSERT_TRUE(handle.isValid());
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
      for (int y = handle.center().y(); y < bar->height() + 40; y += 20) QTest::mouseMove(bar, QPoint(handle.center().x(), y));
      EXPECT_TRUE(bar->isSliderDown());
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(handle.center().x(), bar->height() + 40));
    } else {
      QTest::keyClick(bar, Qt::Key_End);
    }
    QApplication::processEvents();
    ExpectOnTheLastRecord(grid, 1000);
    grid.SetDataSource(nullptr);
    Client->Close();
    Exec("drop table ITEMS");
  }
}

// Columns fit their titles and the values on the first screen, a designed width being the
// least: rows read later widen a column that needs it, a width the user set survives reloads,
// and a new set of fields fits afresh.
TEST_F(DataControlsTest, ColumnsFitTheirTitlesAndTheFirstScreenOfValues) {
  Open(200, 100);
  Exec("create table TYPES (SHORT_VALUE_AND_A_LONG_TITLE integer, T varchar(60))");
  Exec("insert into TYPES values (1, 'x'), (2, 'y')");
  TDBGrid grid;
  Show(grid, 800, 400);
  QFontMetrics header(grid.horizontalHeader()->font());
  QFontMetrics cells(grid.font());
  int last = grid.rowAt(grid.viewport()->height() - 1);
  ASSERT_GT(last, 5);
  for (int row = 0; row <= last; ++row)
    EXPECT_GT(grid.columnWidth(1), cells.horizontalAdvance(QString::fromStdString(Text(*grid.model(), row, 1))));
  EXPECT_LT(grid.columnWidth(0), grid.horizontalHeader()->defaultSectionSize());  // "ID" and short numbers
  grid.setColumnWidth(1, 222);
  Exec("update ITEMS set NAME = 'A much longer name than the column has room for' where ID = 3");
  Client->Refresh();
  EXPECT_EQ(grid.columnWidth(1), 222);

  Client->Close();
  Source->SQL()->SetText("select * from TYPES");
  Client->Open();
  QApplication::processEvents();
  ASSERT_EQ(grid.model()->columnCount(), 2);
  EXPECT_GT(grid.columnWidth(0), header.horizontalAdvance("SHORT_VALUE_AND_A_LONG_TITLE"));
  EXPECT_GE(grid.columnWidth(0), grid.horizontalHeader()->sectionSizeHint(0));
  int narrow = grid.columnWidth(1);
  const QString wide = "numeric(18,4) not null default 0";
  EXPECT_LT(narrow, cells.horizontalAdvance(wide));
  Exec("update TYPES set T = '" + wide.toStdString() + "' where SHORT_VALUE_AND_A_LONG_TITLE = 2");
  Client->Refresh();
  EXPECT_GT(grid.columnWidth(1), cells.horizontalAdvance(wide));
  Exec("update TYPES set T = 'z'");
  Client->Refresh();
  EXPECT_GT(grid.columnWidth(1), cells.horizontalAdvance(wide));  // no column shrinks under the user

  // Designed widths are the least: a wide one stays, a narrow one widens for its title and
  // values; a column without a width fits.
  Exec("update TYPES set T = '" + wide.toStdString() + "'");
  Client->Refresh();
  grid.SetColumns({{"T", "Type Name", 400}, {"T", "Type Name", 20}, {"SHORT_VALUE_AND_A_LONG_TITLE", "Object Type", 0}});
  EXPECT_EQ(grid.columnWidth(0), 400);
  EXPECT_GT(grid.columnWidth(1), cells.horizontalAdvance(wide));
  EXPECT_GE(grid.columnWidth(2), grid.horizontalHeader()->sectionSizeHint(2));
  EXPECT_GT(grid.columnWidth(2), header.horizontalAdvance("Object Type"));
}

TEST_F(DataControlsTest, MemoBindingShowsAndStoresAsTheUserTypes) {
  Open(3);
  QPlainTextEdit memo;
  TDBMemoBinding binding(&memo, Ds.get(), "NOTE");
  EXPECT_EQ(memo.toPlainText().toStdString(), "note 1");
  Client->Next();
  EXPECT_EQ(memo.toPlainText().toStdString(), "note 2");
  memo.show();
  memo.setFocus();
  memo.moveCursor(QTextCursor::End);
  QTest::keyClicks(&memo, "!x");
  EXPECT_EQ(Client->State(), dsEdit);
  EXPECT_EQ(Client->FieldByName("NOTE")->AsString(), "note 2!x");
  Client->Post();
  Client->Cancel();
  EXPECT_EQ(memo.toPlainText().toStdString(), "note 2!x");
  Ds->SetAutoEdit(false);
  Client->Next();
  EXPECT_TRUE(memo.isReadOnly());
}

TEST_F(DataControlsTest, RadioGroupBindingChoosesByValueAndStores) {
  Open(3);
  TRadioGroup group;
  group.SetItems({"Only Append", "Only Update", "Update/Append"});
  TDBRadioGroupBinding binding(&group, Ds.get(), "MODE", {"0", "1", "2"});
  EXPECT_EQ(group.ItemIndex(), 1);  // ID 1: MODE 1
  Client->Next();
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(Client->State(), dsBrowse);
  group.show();
  group.Buttons()->button(0)->click();
  EXPECT_EQ(Client->State(), dsEdit);
  EXPECT_EQ(Client->FieldByName("MODE")->AsString(), "0");
  Client->Post();
  Client->FieldByName("MODE");
  Client->Edit();
  Client->FieldByName("MODE")->SetAsInteger(7);  // no item has this value
  EXPECT_EQ(group.ItemIndex(), -1);
}

// The texts of one column, row by row.
std::vector<std::string> ColumnTexts(const QAbstractItemModel &m, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < m.rowCount(); ++row) texts.push_back(m.index(row, column).data().toString().toStdString());
  return texts;
}

using Texts = std::vector<std::string>;

// The editing keys as the user presses them, on a client data set: Insert puts a record before
// the current one and Esc takes it back; a typed record is posted when Down leaves it; Ctrl+Delete
// asks and deletes only on OK; Down on the last record appends, once; Down on a record inserted
// and left unchanged takes it away.
TEST_F(DataControlsTest, TheEditingKeysInsertDeleteAppendAndCancel) {
  Open(5);
  TDBGrid grid;
  Show(grid, 600, 300);
  grid.setFocus();
  const QAbstractItemModel &m = *grid.model();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(m.index(2, 1)).center());
  ASSERT_EQ(CurrentId(), 3);

  QTest::keyClick(&grid, Qt::Key_Insert);
  EXPECT_EQ(Client->State(), dsInsert);
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "", "3", "4", "5"}));
  EXPECT_EQ(grid.currentIndex(), m.index(2, 1));
  EXPECT_EQ(m.headerData(2, Qt::Vertical).toString(), "*");
  QTest::keyClick(&grid, Qt::Key_Escape);
  EXPECT_EQ(Client->State(), dsBrowse);
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(CurrentId(), 3);

  // Typed into the inserted record's cell (F2 opens the editor), posted by Down.
  QTest::keyClick(&grid, Qt::Key_Insert);
  QTest::keyClick(&grid, Qt::Key_Left);
  QTest::keyClick(&grid, Qt::Key_F2);
  QWidget *editor = QApplication::focusWidget();
  ASSERT_NE(editor, &grid);
  QTest::keyClicks(editor, "77");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor hands its text over once the key is done
  EXPECT_EQ(Client->State(), dsInsert);
  EXPECT_EQ(Client->FieldByName("ID")->AsString(), "77");
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(Client->State(), dsBrowse);
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "77", "3", "4", "5"}));
  EXPECT_EQ(CurrentId(), 3);

  // Ctrl+Delete asks; Cancel keeps the record, OK deletes it.
  prompts().AnswerMessage(mrCancel);
  QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(prompts().Calls.size(), 1u);
  EXPECT_EQ(prompts().Calls[0].text, "Delete record?");
  EXPECT_EQ(prompts().Calls[0].type, mtConfirmation);
  EXPECT_EQ(prompts().Calls[0].buttons, mbOKCancel);
  EXPECT_EQ(ColumnTexts(m, 0).size(), 6u);
  prompts().AnswerMessage(mrOk);
  QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "77", "4", "5"}));
  EXPECT_EQ(CurrentId(), 4);

  // Down on the last record appends one, its default set by OnNewRecord, the rows above as they
  // were; Down again stays on it; Up takes it back.
  Client->OnNewRecord = [](TDataSet *d) { d->FieldByName("MODE")->SetAsInteger(9); };
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(Client->State(), dsInsert);
  EXPECT_TRUE(Client->Eof());
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "77", "4", "5", ""}));
  EXPECT_EQ(ColumnTexts(m, 3), (Texts{"1", "2", "", "1", "2", "9"}));
  Client->OnNewRecord = nullptr;
  EXPECT_EQ(grid.currentIndex().row(), 5);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(Client->State(), dsInsert);
  EXPECT_EQ(m.rowCount(), 6);
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(Client->State(), dsBrowse);
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "77", "4", "5"}));
  EXPECT_EQ(CurrentId(), 5);

  // Down on a record inserted in the middle and left unchanged takes it away.
  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(&grid, Qt::Key_Insert);
  ASSERT_EQ(m.rowCount(), 6);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(Client->State(), dsBrowse);
  EXPECT_EQ(ColumnTexts(m, 0), (Texts{"1", "2", "77", "4", "5"}));
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(Client->ApplyUpdates(0), 0);
  EXPECT_EQ(Stored("select count(*) from ITEMS"), "5");
  EXPECT_EQ(Stored("select count(*) from ITEMS where ID in (3, 77)"), "1");
  EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
}

// A data set that cannot be modified, a source that does not edit on its own, a read-only grid
// and a grid that edits nothing all refuse the editing keys, silently.
TEST_F(DataControlsTest, TheEditingKeysAreRefusedWhereNothingMayChange) {
  const struct Case {
    const char *name;
    std::function<void(Testing::TMemDataSet &, TDataSource &, TDBGrid &)> setup;
  } cases[] = {
      {"read-only data set", [](Testing::TMemDataSet &d, TDataSource &, TDBGrid &) { d.SetReadOnly(true); }},
      {"source without AutoEdit", [](Testing::TMemDataSet &, TDataSource &s, TDBGrid &) { s.SetAutoEdit(false); }},
      {"read-only grid", [](Testing::TMemDataSet &, TDataSource &, TDBGrid &g) { g.GridModel()->SetReadOnly(true); }},
      {"grid without editing",
       [](Testing::TMemDataSet &, TDataSource &, TDBGrid &g) { g.setEditTriggers(QAbstractItemView::NoEditTriggers); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    prompts().Calls.clear();
    auto data = Make<Testing::TMemDataSet>();
    data->FieldDefs().Add("ID", ftInteger);
    data->FieldDefs().Add("NAME", ftString, 20);
    for (int i = 1; i <= 3; ++i) data->AddRecord({i, "N" + std::to_string(i)});
    auto source = Make<TDataSource>();
    source->SetDataSet(data.get());
    TDBGrid grid;
    c.setup(*data, *source, grid);
    data->Open();
    grid.SetDataSource(source.get());
    grid.resize(400, 200);
    grid.show();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Insert);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(data->State(), dsBrowse);
    EXPECT_EQ(data->StoredRecordCount(), 3);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(prompts().Calls.empty());
    grid.SetDataSource(nullptr);
  }
}

// A large value shows as a marker: text types (the Oracle CLOB too) as a memo, byte types (the
// Oracle BLOB too) as a blob; a memo cell can still be edited, a blob cell cannot.
TEST_F(DataControlsTest, LargeValuesShowAsMemoOrBlob) {
  const struct Case {
    TFieldType Type;
    const char *Shown;
    bool Editable;
  } cases[] = {
      {ftMemo, "(MEMO)", true},         {ftWideMemo, "(MEMO)", true},     {ftFmtMemo, "(MEMO)", true},
      {ftOraClob, "(MEMO)", true},      {ftBlob, "(BLOB)", false},        {ftGraphic, "(BLOB)", false},
      {ftTypedBinary, "(BLOB)", false}, {ftParadoxOle, "(BLOB)", false},  {ftDBaseOle, "(BLOB)", false},
      {ftOraBlob, "(BLOB)", false},     {ftString, "text", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(FieldTypeName(c.Type));
    auto data = Make<Testing::TMemDataSet>();
    data->FieldDefs().Add("V", c.Type, c.Type == ftString ? 10 : 0);
    data->AddRecord({std::string("text")});
    data->Open();
    auto source = Make<TDataSource>();
    source->SetDataSet(data.get());
    TDBGridModel model;
    model.SetDataSource(source.get());
    EXPECT_EQ(Text(model, 0, 0), c.Shown);
    EXPECT_EQ((model.flags(model.index(0, 0)) & Qt::ItemIsEditable) != 0, c.Editable);
    model.SetDataSource(nullptr);
  }
}

// Each cell is aligned as its field says; a field's alignment set in code shows at once.
TEST_F(DataControlsTest, CellsFollowTheFieldsAlignment) {
  Open(3);
  TDBGrid grid;
  grid.SetColumns({{"ID", "", 200}, {"NAME", "", 200}, {"MODE", "", 200}});
  Client->FieldByName("ID")->SetAlignment(taRightJustify);
  Client->FieldByName("NAME")->SetAlignment(taLeftJustify);
  Client->FieldByName("MODE")->SetAlignment(taCenter);
  Show(grid, 700, 200);
  const QAbstractItemModel &m = *grid.model();
  auto alignment = [&](int column) {
    return m.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(alignment(0), Qt::AlignRight);
  EXPECT_EQ(alignment(1), Qt::AlignLeft);
  EXPECT_EQ(alignment(2), Qt::AlignHCenter);
  // Where the text of row 2 (not the current one) is drawn in its cell: the room left of its
  // first dark column of pixels and right of its last.
  const QImage image = grid.viewport()->grab().toImage();
  auto inked = [&](int column) {
    const QRect cell = grid.visualRect(m.index(2, column)).adjusted(2, 2, -2, -2);
    int first = -1, last = -1;
    for (int x = cell.left(); x <= cell.right(); ++x)
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (qGray(image.pixel(x, y)) < 128) {
          if (first < 0) first = x - cell.left();
          last = x - cell.left();
          break;
        }
    return std::make_pair(first, cell.width() - 1 - last);  // room left and right of the text
  };
  const auto [idLeft, idRight] = inked(0);
  const auto [nameLeft, nameRight] = inked(1);
  const auto [modeLeft, modeRight] = inked(2);
  ASSERT_GE(idLeft, 0);
  EXPECT_LT(idRight, 10);
  EXPECT_GT(idLeft, 150);
  EXPECT_LT(nameLeft, 10);
  EXPECT_GT(nameRight, 100);
  EXPECT_LE(std::abs(modeLeft - modeRight), 4);
  Client->FieldByName("NAME")->SetAlignment(taRightJustify);
  EXPECT_EQ(alignment(1), Qt::AlignRight);
}

// A value longer than the grid's limit is cut in its cell: the column stays narrower than the
// value, on the first screen and when rows scrolled into view bring more such values.
TEST_F(DataControlsTest, AColumnHoldingALongValueStaysNarrowerThanIt) {
  Open(300);
  const std::string value(120, 'W');
  Exec("update ITEMS set NAME = '" + value + "' where ID in (1, 250)");
  Client->Refresh();
  TDBGrid grid;
  Show(grid, 1600, 300);
  const int wide = QFontMetrics(grid.font()).horizontalAdvance(QString::fromStdString(value));
  ASSERT_EQ(Text(*grid.model(), 0, 1), value);
  EXPECT_LT(grid.columnWidth(1), wide);
  EXPECT_GT(grid.columnWidth(1), QFontMetrics(grid.font()).horizontalAdvance("Item 300"));
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(grid.GridModel()->FetchedRows(), 300);
  EXPECT_LT(grid.columnWidth(1), wide);
}

// The read to the end shows the wait cursor and lets the window repaint while it goes on: a
// timer that asks for a repaint runs during the read, and the grid paints before the read is
// done; keys and clicks meanwhile are not taken. The close box answered meanwhile stops the
// read.
TEST_F(DataControlsTest, TheReadToTheEndShowsTheWaitCursorAndRepaints) {
  const int rows = 20000;
  Open(rows, 100);
  TDBGrid grid;
  Show(grid, 600, 400);
  ASSERT_LT(grid.GridModel()->FetchedRows(), rows);
  struct Seen {
    int ticks = 0, waitCursors = 0, paints = 0;
  } during;
  bool reading = false;
  class TPaintCounter : public QObject {
   public:
    std::function<void()> onPaint;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint && onPaint) onPaint();
      return false;
    }
  } counter;
  counter.onPaint = [&] {
    if (grid.ReadingToEnd()) ++during.paints;
  };
  grid.viewport()->installEventFilter(&counter);
  // A button of the same program that would close the data set under the read.
  QPushButton closeButton("Close");
  int closeClicks = 0;
  QObject::connect(&closeButton, &QPushButton::clicked, [&] {
    ++closeClicks;
    Client->Close();
  });
  closeButton.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!grid.ReadingToEnd()) return;
    if (!reading) {
      // The user clicks the button, presses Ctrl+Home and clicks the first row meanwhile: none
      // of it is taken.
      QTest::mouseClick(&closeButton, Qt::LeftButton);
      QTest::keyClick(&closeButton, Qt::Key_Space);
      QCoreApplication::postEvent(&grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier));
      QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 0)).center());
    }
    reading = true;
    ++during.ticks;
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) ++during.waitCursors;
    grid.viewport()->update();
  });
  timer.start(0);
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  timer.stop();
  EXPECT_TRUE(reading);
  EXPECT_GT(during.ticks, 0);
  EXPECT_EQ(during.waitCursors, during.ticks);
  EXPECT_GT(during.paints, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(closeClicks, 0);
  ASSERT_TRUE(Client->Active());
  ExpectOnTheLastRecord(grid, rows);
  closeButton.hide();

  // The window closed during the read: the read stops there, quietly, on the record it left.
  Client->Close();
  Client->Open();
  QApplication::processEvents();
  ASSERT_LT(grid.GridModel()->FetchedRows(), rows);
  QObject::disconnect(&timer, nullptr, nullptr, nullptr);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (grid.ReadingToEnd()) grid.windowHandle()->close();  // its close box
  });
  timer.start(0);
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  timer.stop();
  EXPECT_FALSE(grid.isVisible());
  EXPECT_LT(grid.GridModel()->FetchedRows(), rows);
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
}

// Ctrl+End over a large table keeps what finds each row's record again, and the display texts
// of the rows shown alone: the rows at the end, in the middle and back at the top show their
// own records' values, read for the view without moving the data set.
TEST_F(DataControlsTest, CtrlEndHoldsTheTextsOfTheRowsShownAlone) {
  const int rows = 20000;
  Open(rows, 100);
  TDBGrid grid;
  Show(grid, 600, 400);
  TDBGridModel *model = grid.GridModel();
  // Each row on screen shows its record: ID, NAME (Null for ID 2) and the memo marker.
  auto expectShown = [&](const std::string &where) {
    SCOPED_TRACE(where);
    QApplication::processEvents();
    const int first = grid.rowAt(0);
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0) last = model->rowCount() - 1;
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, 5);
    for (int row = first; row <= last; ++row) {
      const std::string id = std::to_string(row + 1);
      EXPECT_EQ(Text(*model, row, 0), id);
      EXPECT_EQ(Text(*model, row, 1), row == 1 ? "" : "Item " + id);
      EXPECT_EQ(Text(*model, row, 2), "(MEMO)");
    }
    EXPECT_GT(model->HeldTextRows(), 0);
    EXPECT_LE(model->HeldTextRows(), TDBGridModel::TextCacheRows);
  };
  expectShown("first screen");
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Right);
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  ExpectOnTheLastRecord(grid, rows);
  expectShown("at the end");
  EXPECT_EQ(Text(*model, rows - 1, 1), "Item 20000");
  EXPECT_EQ(Client->FieldByName("NAME")->AsString(), "Item 20000");
  if (const char *folder = std::getenv("PLEXARO_SCREENSHOTS"))
    grid.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/grid-end.png"));

  // Scrolling reads the texts of the rows scrolled into view; the data set stays on its record.
  int scrolls = 0;
  Client->AfterScroll = [&](TDataSet *) { ++scrolls; };
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
  expectShown("in the middle");
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(CurrentId(), rows);
  Client->AfterScroll = nullptr;

  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid.currentIndex(), model->index(0, 1));
  EXPECT_EQ(CurrentId(), 1);
  expectShown("back at the top");
  EXPECT_EQ(Text(*model, 0, 1), "Item 1");
  EXPECT_EQ(model->FetchedRows(), rows);
  EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
}

// Two grids on one data set: one grid's reads for its view are no change of the data set, so
// neither grid reloads for the other's reads, and both show their rows.
TEST_F(DataControlsTest, TwoGridsOnOneDataSetDoNotReloadEachOtherForTheirReads) {
  Open(2000, 100);
  TDBGrid left, right;
  Show(left, 400, 300);
  Show(right, 400, 300);
  left.setFocus();
  QTest::keyClick(&left, Qt::Key_End, Qt::ControlModifier);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  int resets = 0;
  for (TDBGrid *grid : {&left, &right})
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  for (TDBGrid *grid : {&left, &right}) {
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 3);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const int row = grid->rowAt(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Text(*grid->model(), row, 1), "Item " + std::to_string(row + 1));
  }
  EXPECT_EQ(resets, 0);
  // A real change still reloads both.
  ASSERT_TRUE(Client->Locate("ID", 5, {}));
  Client->Edit();
  Client->FieldByName("NAME")->SetAsString("Fifth");
  Client->Post();
  EXPECT_GE(resets, 2);
  EXPECT_EQ(Text(*left.model(), 4, 1), "Fifth");
  EXPECT_EQ(Text(*right.model(), 4, 1), "Fifth");
}

// A record being edited holds the cursor: rows scrolled into view meanwhile whose texts are not
// held show empty, and reading them neither moves the data set nor ends the edit; once the edit
// is posted the rows on screen show their values.
TEST_F(DataControlsTest, RowsScrolledToDuringAnEditLeaveTheEditAlone) {
  const int rows = 3000;
  Open(rows, 100);
  TDBGrid grid;
  Show(grid, 600, 400);
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(CurrentId(), 1);
  Client->Edit();
  Client->FieldByName("NAME")->SetAsString("Edited");
  TDBGridModel *model = grid.GridModel();
  EXPECT_EQ(Text(*model, 0, 1), "Edited");
  EXPECT_EQ(Text(*model, 2, 1), "Item 3");  // held: it is on screen
  int scrolls = 0;
  Client->AfterScroll = [&](TDataSet *) { ++scrolls; };
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  const int row = grid.rowAt(0);
  ASSERT_GT(row, TDBGridModel::TextCacheRows);
  EXPECT_EQ(Text(*model, row, 1), "");
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(Client->State(), dsEdit);
  EXPECT_EQ(Client->FieldByName("NAME")->AsString(), "Edited");
  Client->AfterScroll = nullptr;
  Client->Post();
  QApplication::processEvents();
  EXPECT_EQ(Text(*model, 0, 1), "Edited");
  const int top = grid.rowAt(0);
  ASSERT_GE(top, 0);
  EXPECT_EQ(Text(*model, top + 3, 1), "Item " + std::to_string(top + 4));
  EXPECT_TRUE(prompts().Errors().empty()) << ::testing::PrintToString(prompts().Errors());
}

}  // namespace
