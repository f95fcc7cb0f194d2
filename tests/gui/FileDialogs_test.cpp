// The open and save dialogs of the Qt prompts, as the user first sees them: every column of the
// detail view shows whole, with its title, beside the side bar.
#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <string>

#include "platform/gui/Prompts.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Testing::WhenModal;

namespace {

class FileDialogTest : public Testing::GuiTest {};

struct Seen {
  bool dialog = false;
  int columns = 0;
  int rows = 0;
  std::string cut;  // the first column not shown whole
};

void LookAt(QWidget *w, Seen &seen) {
  auto *dialog = qobject_cast<QFileDialog *>(w);
  if (!dialog) return;
  seen.dialog = true;
  auto *view = dialog->findChild<QTreeView *>("treeView");
  if (view && view->isVisible()) {
    // The folder's rows come in from a thread of the file system model.
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < 200 && view->model()->rowCount(root) == 0; ++i) QTest::qWait(10);
    const QModelIndex row = view->model()->index(0, 0, root);
    seen.rows = view->model()->rowCount(root);
    QHeaderView *header = view->header();
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      ++seen.columns;
      const int right = header->sectionViewportPosition(i) + header->sectionSize(i);
      const QString title = header->model()->headerData(i, Qt::Horizontal).toString();
      const bool whole = header->sectionViewportPosition(i) >= 0 && right <= view->viewport()->width() &&
                         header->sectionSize(i) >= header->sectionSizeHint(i);
      // The first row's value fits its cell, beside the cell's margins and icon.
      const QString value = view->model()->index(row.row(), i, root).data().toString();
      const int room = header->sectionSize(i) - (i == 0 ? view->iconSize().width() + 8 : 8);
      const bool fits = view->fontMetrics().horizontalAdvance(value) <= room;
      if ((!whole || !fits) && seen.cut.empty()) seen.cut = title.toStdString() + ": " + value.toStdString();
    }
  }
  dialog->reject();
}

TEST_F(FileDialogTest, OpenAndSaveShowEveryColumnWhole) {
  Testing::TempDir dir;
  dir.Write("aliases of the shop.ini", "[Shop]\n");
  QtPrompts qt;
  for (const char *kind : {"open", "save"}) {
    SCOPED_TRACE(kind);
    Seen seen;
    WhenModal([&seen](QWidget *w) { LookAt(w, seen); });
    std::string fileName = dir.File("alias.ini");
    const bool chosen = std::string(kind) == "open"
                            ? qt.OpenFileName("Open Configuration file", "Configuration|*.ini", fileName)
                            : qt.SaveFileName("Save Configuration File", "Configuration|*.ini", "ini", fileName);
    EXPECT_FALSE(chosen);
    ASSERT_TRUE(seen.dialog);
    EXPECT_EQ(seen.columns, 4);
    EXPECT_EQ(seen.rows, 1);
    EXPECT_EQ(seen.cut, "");
  }
}

}  // namespace
