// Data-aware pieces over a TDataSource: a grid model that fetches rows on demand and follows
// the data set's cursor, the grid view over it, and the memo and radio-group bindings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTableView>

#include "platform/db/DataSource.h"

class QButtonGroup;
class QGridLayout;
class QKeyEvent;

namespace Plexaro {

// A designed column: the field it shows, its title and its width in pixels (0: fitted to the
// title and the values; a grid widens a column whose title or values need more). An empty or
// unknown field name shows empty cells.
struct TDBGridColumn {
  std::string FieldName;
  std::string Title;
  int Width = 0;
};

// Rows are read by walking the data set's one cursor, with controls disabled and its scroll
// events held back, and the walk ends on the record it started from. The model reads only
// the rows a view asks for (rowCount is what was fetched; canFetchMore/fetchMore grow it a
// packet at a time) and never walks the whole table to count it. Of each row read it keeps
// the record's bookmark alone; the display texts are read when a view asks for them, a block
// of neighbouring rows in one short walk, and a few such blocks are held (TextCacheRows rows
// at most), so a read to the end costs the walk and the bookmarks. While a record is edited
// or inserted the cursor cannot move: rows whose texts are not held then show empty until
// the edit ends, and the reload that follows reads them. A change of the data set
// (post, delete, refresh, reopen) reloads the rows up to the current record; the record being
// edited or inserted is read live from its fields. The model holds no pointer to the data
// set or the source that could dangle: both are reached through its data link, which either
// side's destruction clears.
class TDBGridModel : public QAbstractTableModel {
 public:
  explicit TDBGridModel(QObject *parent = nullptr);
  ~TDBGridModel() override;

  TDataSource *DataSource() const;
  void SetDataSource(TDataSource *dataSource);
  TDataSet *DataSet() const;
  // Designed columns; none: every visible field of the data set, titled by its display label.
  const std::vector<TDBGridColumn> &Columns() const { return FColumns; }
  void SetColumns(std::vector<TDBGridColumn> columns);
  void SetColumnFieldName(int column, const std::string &fieldName);
  int ColumnCount() const;
  std::string ColumnFieldName(int column) const;
  int ColumnWidth(int column) const;  // the designed width, 0: none
  // Rows read per fetch (default 50).
  int PacketRows() const { return FPacketRows; }
  void SetPacketRows(int value) { FPacketRows = value > 0 ? value : 1; }
  // The rows read (the record being inserted included).
  int FetchedRows() const { return rowCount(); }
  // The rows whose display texts are held now, at most TextCacheRows.
  int HeldTextRows() const;
  static constexpr int TextBlockRows = 64;  // rows read in one walk for their texts
  static constexpr int TextBlocks = 8;      // blocks held
  static constexpr int TextCacheRows = TextBlockRows * TextBlocks;
  // The rows read reach the end of the data set.
  bool AtEnd() const { return FAtEnd; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }

  // The row of the data set's current record (-1: none); moving the row moves the data set
  // (posting a pending edit first, as leaving a record does).
  int CurrentRow() const { return FCurrentRow; }
  void SetCurrentRow(int row);
  // Tells the view that the data set's cursor moved to another row.
  std::function<void(int row)> OnCurrentRowChanged;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Edits through the data set: the row becomes current, the source puts the data set into
  // edit state, the field takes the text. An error is shown and the value refused.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex &parent = QModelIndex()) override;
  // Reads every row not read yet, in one walk to the end of the data set.
  void FetchAll();
  // Runs every ProgressRows rows of a long read (the read to the end, a fetch until the current
  // record), inside the walk: it must not move the data set. What it raises ends the read, whose
  // rows are then not taken.
  std::function<void()> OnReadProgress;
  static constexpr int ProgressRows = 1000;

 private:
  class Link;
  friend class Link;
  // The bookmarks of the records read, in their order, packed in one buffer: while every
  // bookmark has the same length (as a data set's usually do) no offsets are kept.
  class BookmarkList {
   public:
    size_t Count() const { return FCount; }
    void Append(const TBookmark &bookmark);
    void Append(BookmarkList &&other);  // takes the other's bookmarks after these
    void Get(size_t index, TBookmark &bookmark) const;  // reuses the bookmark's buffer
    TBookmark At(size_t index) const;
    void Clear();

   private:
    std::vector<uint8_t> FData;
    std::vector<size_t> FEnds;  // the end of each bookmark in FData, once the lengths differ
    size_t FWidth = 0;          // the length of every bookmark while FEnds is empty
    size_t FCount = 0;
  };
  // The display texts of TextBlockRows records from record First on.
  struct TextBlock {
    int First = 0;
    uint64_t Used = 0;
    std::vector<std::vector<QString>> Rows;
  };

  TField *ColumnField(int column) const;
  bool Editing() const;
  int LiveRow() const;  // the row read from the fields (edit or insert), -1
  int RecordCount() const { return static_cast<int>(FBookmarks.Count()); }
  // A row's record among the bookmarks (-1: the record being inserted) and back.
  int RecordOf(int row) const { return FInsertRow < 0 || row < FInsertRow ? row : row == FInsertRow ? -1 : row - 1; }
  int RowOf(int record) const { return FInsertRow < 0 || record < FInsertRow ? record : record + 1; }
  void ReadTexts(std::vector<QString> &text) const;  // of the current record
  // The texts of a record: held, or read with its block when the cursor may move now; null
  // when they cannot be read now.
  const std::vector<QString> *Texts(int record) const;
  const std::vector<QString> *ReadBlock(int record);
  void DropTexts();
  // Asks the views again for the rows they were shown empty while texts could not be read.
  void ShowMissed();
  // Reads up to count rows after the last fetched one; with untilCurrent, on until the current
  // record is among them; silent inside a reset (no insertion signals). Returns the rows read.
  int Fetch(int count, bool untilCurrent, bool silent);
  void Reload();
  void Clear();
  void FindCurrent(int hint);
  void SetCurrent(int row);

  std::unique_ptr<Link> FLink;
  std::vector<TDBGridColumn> FColumns;
  BookmarkList FBookmarks;
  mutable std::vector<TextBlock> FTexts;
  mutable uint64_t FTextUse = 0;
  mutable bool FTextMissed = false;  // a view was shown empty texts
  int FPacketRows = 50;
  int FCurrentRow = -1;
  int FInsertRow = -1;  // where the record being inserted shows, -1
  bool FAtEnd = false;  // the walk met the end of the data set
  bool FBusy = false;   // our own walk or move: the data set's notifications are ours
  bool FReadOnly = false;
  bool FResetting = false;  // a reset or insertion signal is out: no fetch may insert rows now
};

// A table view over a TDBGridModel that keeps the view's current row and the data set's
// cursor together and applies the columns' widths. Every column fits its title and the values
// on screen, a column with a width of its own being at least that wide. A new set of columns is
// fitted to its first screen; rows reloaded or scrolled into view under the same columns only
// widen a column that needs it, and a column sized by the user or by code keeps its width
// until the columns change. Ctrl+Home and Ctrl+End go to the first and
// the last record in the current column; Ctrl+End, and the vertical scroll bar taken to its end
// (dragged there, or its Bottom command), read the rows not read yet to reach the last record
// of the data set. A read to the end shows the wait cursor and lets the windows repaint and
// answer their close boxes as it goes (the user's other input is not taken until it is done);
// it stops when the grid's window closes.
//
// The editing keys work on the data set while the source edits on its own (AutoEdit), the
// data set can be modified and the model is not read-only: Insert inserts a record before
// the current one, Ctrl+Delete deletes the current record after the confirmation, Down on
// the last record appends one (and on a record inserted and not changed yet stays, or goes
// back to the record below by cancelling it), and Esc cancels the edit or insert. The cell
// alignment follows each field's Alignment.
class TDBGrid : public QTableView {
 public:
  explicit TDBGrid(QWidget *parent = nullptr);
  TDBGridModel *GridModel() const { return FModel; }
  TDataSource *DataSource() const { return FModel->DataSource(); }
  void SetDataSource(TDataSource *dataSource) { FModel->SetDataSource(dataSource); }
  void SetColumns(std::vector<TDBGridColumn> columns);
  // Re-applies the columns' widths (after SetColumns or a field-name change), fitting the
  // columns without a width of their own again.
  void ApplyWidths();
  // Makes the last record of the data set current, reading the rows up to it.
  void GoToLastRecord();
  // A read to the end is under way.
  bool ReadingToEnd() const { return FReading; }

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // Reads the rows not read yet (wait cursor, repaints); false when the read failed or stopped.
  bool ReadToEnd();
  // The editing keys may change the data set.
  bool CanEditRecords() const;
  void FollowDataSet(int row);
  void FitWidths(bool force);
  int FittedWidth(int column);
  TDBGridModel *FModel;
  int FColumn = 0;  // the column of the last current cell
  bool FFollowing = false;
  QStringList FFittedColumns;    // the columns (field and title) the widths were fitted for
  std::vector<bool> FUserSized;  // per column: sized by the user (or by code), no longer fitted
  bool FSizing = false;          // our own fit is setting widths
  bool FFitPending = false;      // a fit for the rows scrolled into view is queued
  bool FDraggedToEnd = false;  // the scroll bar's slider is held at its end
  bool FReading = false;       // a read to the end is under way
};

// A group box of radio buttons, one per item, of which at most one is chosen.
class TRadioGroup : public QGroupBox {
 public:
  explicit TRadioGroup(QWidget *parent = nullptr);
  std::vector<std::string> Items() const { return FItems; }
  // Rebuilds the buttons; the choice is cleared.
  void SetItems(const std::vector<std::string> &items);
  int ItemIndex() const { return FItemIndex; }
  // An index outside the items clears the choice.
  void SetItemIndex(int index);
  int Columns() const { return FColumns; }
  void SetColumns(int value);
  QButtonGroup *Buttons() const { return FGroup; }
  // Moves the focus to the chosen button (else the first); false when there is none.
  bool FocusChoice();
  // The user chose another item.
  std::function<void(int index)> OnClick;

 private:
  void Rebuild();
  std::vector<std::string> FItems;
  int FItemIndex = -1;
  int FColumns = 1;
  QButtonGroup *FGroup;
  QGridLayout *FLayout;
};

// Binds a plain-text edit to a field: shows the current record's value, and each change the
// user types puts the data set into edit state (through the source's AutoEdit) and stores the
// text at once. Read-only while the data set or the field cannot be modified or the source
// does not edit on its own. A value whose lines end in CR LF is stored back with CR LF.
class TDBMemoBinding {
 public:
  TDBMemoBinding(QPlainTextEdit *edit, TDataSource *dataSource, const std::string &fieldName);
  ~TDBMemoBinding();
  TDBMemoBinding(const TDBMemoBinding &) = delete;
  TDBMemoBinding &operator=(const TDBMemoBinding &) = delete;
  void SetFieldName(const std::string &fieldName);
  TField *Field() const;

 private:
  class Link;
  std::unique_ptr<Link> FLink;
};

// Binds a radio group to a field: the item whose value equals the field's text is chosen (none
// when no value matches); choosing an item puts the data set into edit state and stores that
// item's value. Values default to the items' captions.
class TDBRadioGroupBinding {
 public:
  TDBRadioGroupBinding(TRadioGroup *group, TDataSource *dataSource, const std::string &fieldName,
                       std::vector<std::string> values = {});
  ~TDBRadioGroupBinding();
  TDBRadioGroupBinding(const TDBRadioGroupBinding &) = delete;
  TDBRadioGroupBinding &operator=(const TDBRadioGroupBinding &) = delete;
  TField *Field() const;

 private:
  class Link;
  std::unique_ptr<Link> FLink;
};

}  // namespace Plexaro
