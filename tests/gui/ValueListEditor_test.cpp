// The key/value editor on the offscreen platform: masking in every role and the clipboard,
// live commit, pick lists, read-only rows, refused keys and the strings-changed event.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "platform/gui/ValueListEditor.h"
#include "platform/rtl/Strings.h"
#include "tests/support/GuiTestSupport.h"

using namespace Plexaro;

namespace {

class ValueListEditorTest : public Testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Editor = std::make_unique<TValueListEditor>();
    TStringList lines;
    lines.SetText("DriverName=Sqlite\nUser_Name=sa\npassWORD=s3cr3t-Value\nVendorLib=libsqlite3.so\n"
                  "Sqlite TransIsolation=readcommitted\n");
    Editor->SetKeyOptions({keyEdit, keyAdd, keyDelete, keyUnique});
    Editor->SetStrings(lines);
    Editor->SetOnStringsChange([this] { ++Changes; });
    Editor->resize(500, 300);
    Editor->show();
    QApplication::setActiveWindow(Editor.get());
  }
  QModelIndex Cell(int row, int column) { return Editor->model()->index(row, column); }
  // Opens the cell editor of a cell and returns its line edit.
  QLineEdit *OpenEditor(int row, int column) {
    Editor->setFocus();
    Editor->setCurrentIndex(Cell(row, column));
    Editor->edit(Cell(row, column));
    QApplication::processEvents();
    QWidget *w = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(w)) return combo->lineEdit();
    if (auto *line = qobject_cast<QLineEdit *>(w)) return line;
    if (w && qobject_cast<QComboBox *>(w->parentWidget())) return qobject_cast<QComboBox *>(w->parentWidget())->lineEdit();
    return nullptr;
  }
  // The same, with the cursor after the text (an opened editor selects its text).
  QLineEdit *OpenEditorAtEnd(int row, int column) {
    QLineEdit *line = OpenEditor(row, column);
    if (line) line->end(false);
    return line;
  }
  std::string Strings() {
    TStringList lines;
    Editor->GetStrings(lines);
    return lines.Text();
  }

  void TearDown() override {
    Editor.reset();
    GuiTest::TearDown();
  }

  std::unique_ptr<TValueListEditor> Editor;
  int Changes = 0;
};

TEST_F(ValueListEditorTest, ThePasswordIsInNoRoleAndNoCopy) {
  QAbstractItemModelTester tester(Editor->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QModelIndex value = Cell(2, 1);
  for (int role = 0; role < Qt::UserRole + 16; ++role) {
    QVariant v = Editor->model()->data(value, role);
    EXPECT_FALSE(v.toString().contains("s3cr3t")) << role;
    if (v.isValid() && v.canConvert<QString>() && !v.toString().isEmpty())
      EXPECT_EQ(v.toString().toStdString(), "********") << role;  // a fixed mask, not the length
  }
  QMimeData *mime = Editor->model()->mimeData({value});
  ASSERT_NE(mime, nullptr);
  for (const QString &format : mime->formats()) EXPECT_FALSE(mime->data(format).contains("s3cr3t")) << format.toStdString();
  delete mime;

  Editor->setFocus();
  Editor->setCurrentIndex(value);
  QApplication::clipboard()->clear();
  QTest::keySequence(Editor.get(), QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "********");

  // The cell editor starts empty in password mode; closing it untouched keeps the password.
  QLineEdit *line = OpenEditor(2, 1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(line->text().isEmpty());
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(Editor->Values("PASSWORD"), "s3cr3t-Value");
  EXPECT_EQ(Changes, 0);
  // What the user types is stored as typed.
  line = OpenEditor(2, 1);
  ASSERT_NE(line, nullptr);
  QTest::keyClicks(line, "n3w");
  EXPECT_EQ(Editor->Values("password"), "n3w");
  EXPECT_EQ(Editor->model()->data(value).toString().toStdString(), "********");
}

TEST_F(ValueListEditorTest, TypedTextIsCommittedAsItIsTyped) {
  QLineEdit *line = OpenEditorAtEnd(1, 1);
  ASSERT_NE(line, nullptr);
  QTest::keyClicks(line, "x");
  // The editor is still open; the rows already hold the text (a toolbar Apply would see it).
  EXPECT_EQ(QApplication::focusWidget(), line);
  EXPECT_EQ(Editor->Values("User_Name"), "sax");
  EXPECT_EQ(Changes, 1);
  QTest::keyClick(line, Qt::Key_Left);
  QTest::keyClicks(line, "y");  // typing in the middle stays in the middle
  EXPECT_EQ(line->text().toStdString(), "sayx");
  EXPECT_EQ(Editor->Values("User_Name"), "sayx");
  EXPECT_EQ(Strings(),
            "DriverName=Sqlite\nUser_Name=sayx\npassWORD=s3cr3t-Value\nVendorLib=libsqlite3.so\n"
            "Sqlite TransIsolation=readcommitted\n");
}

TEST_F(ValueListEditorTest, PickListsOfferValuesAndTakeTypedText) {
  Editor->ItemProps(4).PickList = {"dirtyread", "readcommitted", "repeatableread"};
  QLineEdit *line = OpenEditor(4, 1);
  ASSERT_NE(line, nullptr);
  auto *combo = qobject_cast<QComboBox *>(line->parentWidget());
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText().toStdString(), "readcommitted");
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  EXPECT_EQ(Editor->Values("Sqlite TransIsolation"), "repeatableread");
  line->selectAll();
  QTest::keyClicks(line, "serial");
  EXPECT_EQ(Editor->Values("Sqlite TransIsolation"), "serial");
}

TEST_F(ValueListEditorTest, ReadOnlyRowsAndRefusedKeys) {
  Editor->ItemProps(3).ReadOnly = true;
  EXPECT_FALSE(Editor->model()->flags(Cell(3, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Editor->model()->setData(Cell(3, 1), "other"));
  EXPECT_TRUE(Editor->model()->flags(Cell(3, 0)) & Qt::ItemIsEditable);

  struct Case {
    std::string key;
    bool valid;
  };
  const Case cases[] = {{"Host", true},     {"Blob Size", true}, {"", false},     {"a=b", false},
                        {"x\ny", false},    {"[Sales]", false},  {";note", false}, {"#x", false},
                        {" lead", false},   {"trail ", false},   {"DriverName", false},  // taken (keyUnique)
                        {"drivername", false}};
  for (const auto &c : cases) {
    EXPECT_EQ(Editor->model()->setData(Cell(1, 0), QString::fromStdString(c.key)), c.valid) << c.key;
    if (c.valid) Editor->model()->setData(Cell(1, 0), "User_Name");
  }
  EXPECT_EQ(Editor->Keys(1), "User_Name");
  EXPECT_THROW(Editor->Rows()->InsertRow("bad=key", "", true), EInvalidOperation);
  EXPECT_FALSE(Editor->model()->setData(Cell(1, 1), "two\nlines"));

  // Typing: "=" cannot even be typed into a key.
  QLineEdit *line = OpenEditorAtEnd(0, 0);
  ASSERT_NE(line, nullptr);
  QTest::keyClicks(line, "X=Y");
  EXPECT_EQ(Editor->Keys(0), "DriverNameXY");
}

TEST_F(ValueListEditorTest, StringsChangeFiresOnRealChangesOnly) {
  Editor->model()->setData(Cell(0, 1), "Sqlite");  // the same text
  EXPECT_EQ(Changes, 0);
  Editor->SetValues("DriverName", "MySQL");
  EXPECT_EQ(Changes, 1);
  Editor->SetValues("Port", "3306");  // a new row
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Editor->RowCount(), 6);
  Editor->setFocus();
  Editor->setCurrentIndex(Cell(5, 0));
  QTest::keyClick(Editor.get(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(Editor->RowCount(), 5);
  // Insert adds a row without a key, which the strings leave out until it is named.
  QTest::keyClick(Editor.get(), Qt::Key_Insert);
  EXPECT_EQ(Editor->RowCount(), 6);
  EXPECT_EQ(Strings().find("\n=\n"), std::string::npos);
  Editor->Clear();
  EXPECT_EQ(Changes, 5);
  Editor->Clear();
  EXPECT_EQ(Changes, 5);
}

}  // namespace
