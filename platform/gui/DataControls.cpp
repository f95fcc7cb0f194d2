// The grid model, the grid and the field bindings. The data set keeps one cursor and no
// record buffers, so the model keeps the bookmarks of the rows it has read, and the display
// texts of a few blocks of rows around those a view last asked for, and walks the cursor only
// to read more of them.
#include "platform/gui/DataControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/db/DBConsts.h"
#include "platform/gui/Application.h"
#include "platform/gui/GuiConsts.h"
#include "platform/gui/QtText.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

// What a grid cell shows of a field: the text, empty for Null, a marker for large values.
QString CellText(const TField *field) {
  if (!field) return QString();
  if (IsMemoType(field->DataType())) return QStringLiteral("(MEMO)");
  if (IsBinaryBlobType(field->DataType())) return QStringLiteral("(BLOB)");
  if (field->IsNull()) return QString();
  return ToQString(field->AsString());
}

// The data sets a grid model is walking now. The change the data set reports to its links when
// such a walk gives the controls back is the walk's own (it read and went back to its start
// record): other grid models over the same data set have nothing to reload then. Without this
// two grids on one data set would reload each other for ever, each reading the texts the
// other's reload dropped.
std::vector<const TDataSet *> &WalkedDataSets() {
  static std::vector<const TDataSet *> walked;
  return walked;
}

bool UnderWalk(const TDataSet *dataSet) {
  const auto &walked = WalkedDataSets();
  return dataSet && std::find(walked.begin(), walked.end(), dataSet) != walked.end();
}

// Holds a data set's walk: controls disabled, scroll events kept back, and the record it
// started on made current again at the end, also when the walk fails.
class CursorWalk {
 public:
  explicit CursorWalk(TDataSet *dataSet)
      : FDataSet(dataSet), FBefore(std::move(dataSet->BeforeScroll)), FAfter(std::move(dataSet->AfterScroll)) {
    FDataSet->BeforeScroll = nullptr;
    FDataSet->AfterScroll = nullptr;
    WalkedDataSets().push_back(FDataSet);
    FDataSet->DisableControls();
    FStart = FDataSet->GetBookmark();
  }
  ~CursorWalk() {
    bool back = true;
    try {
      if (!FStart.empty()) FDataSet->GotoBookmark(FStart);
    } catch (...) {
      // The start record cannot be reached again; the data set stays where the walk ended,
      // and every link must hear of it.
      back = false;
    }
    auto &walked = WalkedDataSets();
    auto mine = std::find(walked.rbegin(), walked.rend(), FDataSet);
    if (!back && mine != walked.rend()) {
      walked.erase(std::next(mine).base());
      mine = walked.rend();
    }
    FDataSet->BeforeScroll = std::move(FBefore);
    FDataSet->AfterScroll = std::move(FAfter);
    FDataSet->EnableControls();
    mine = std::find(walked.rbegin(), walked.rend(), FDataSet);
    if (back && mine != walked.rend()) walked.erase(std::next(mine).base());
  }
  const TBookmark &Start() const { return FStart; }

 private:
  TDataSet *FDataSet;
  TDataSetNotifyEvent FBefore, FAfter;
  TBookmark FStart;
};

struct BusyScope {
  bool &flag;
  bool saved;
  explicit BusyScope(bool &f) : flag(f), saved(f) { flag = true; }
  ~BusyScope() { flag = saved; }
};

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// While a long read lets the events through, the user's input to the windows is not taken:
// the window repaints and answers its close box, and nothing else moves the data set in the
// middle of the walk. A modal dialog opened meanwhile (the question of a closing window) takes
// its input as usual.
class InputHold : public QObject {
 public:
  InputHold() { qApp->installEventFilter(this); }
  ~InputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    QWidget *modal = QApplication::activeModalWidget();
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) return modal == nullptr;
    if (!IsUserInput(event->type())) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget) return false;  // a window hands its input on to its widgets, seen here
    return !(modal && (widget == modal || modal->isAncestorOf(widget)));
  }
};

}  // namespace

class TDBGridModel::Link : public TDataLink {
 public:
  explicit Link(TDBGridModel *model) : FModel(model) {}

 protected:
  void ActiveChanged() override { FModel->Reload(); }
  void DataSetChanged() override {
    if (!FModel->FBusy && !UnderWalk(FModel->DataSet())) FModel->Reload();
  }
  void LayoutChanged() override {
    if (!FModel->FBusy) FModel->Reload();
  }
  void DataSetScrolled(int distance) override {
    if (!FModel->FBusy) FModel->FindCurrent(FModel->FCurrentRow + distance);
  }
  void RecordChanged(TField *field) override {
    if (FModel->FBusy) return;
    // A new record's defaults (OnNewRecord) come before its row is placed; the change of the
    // data set that follows places it and reads it.
    if (FModel->DataSet()->State() == dsInsert && FModel->FInsertRow < 0) return;
    int row = FModel->LiveRow();
    if (row < 0) row = FModel->FCurrentRow;
    if (row < 0 || row >= FModel->rowCount()) return;
    // The held texts of the current record follow its fields.
    const int record = FModel->RecordOf(row);
    if (record >= 0)
      for (TextBlock &block : FModel->FTexts)
        if (record >= block.First && record < block.First + static_cast<int>(block.Rows.size()))
          FModel->ReadTexts(block.Rows[static_cast<size_t>(record - block.First)]);
    emit FModel->dataChanged(FModel->index(row, 0), FModel->index(row, std::max(0, FModel->columnCount() - 1)));
  }
  void EditingChanged() override {
    if (FModel->FBusy) return;
    if (FModel->FCurrentRow >= 0) emit FModel->headerDataChanged(Qt::Vertical, FModel->FCurrentRow, FModel->FCurrentRow);
    if (!FModel->Editing()) FModel->ShowMissed();
  }

 private:
  TDBGridModel *FModel;
};

// ---- TDBGridModel::BookmarkList

void TDBGridModel::BookmarkList::Append(const TBookmark &bookmark) {
  const bool uniform = FEnds.empty() && (FCount == 0 || bookmark.size() == FWidth);
  if (FCount == 0) FWidth = bookmark.size();
  if (!uniform && FEnds.empty()) {
    FEnds.reserve(FCount + 1);
    for (size_t i = 0; i < FCount; ++i) FEnds.push_back((i + 1) * FWidth);
  }
  FData.insert(FData.end(), bookmark.begin(), bookmark.end());
  if (!uniform) FEnds.push_back(FData.size());
  ++FCount;
}

void TDBGridModel::BookmarkList::Append(BookmarkList &&other) {
  if (other.FCount == 0) return;
  if (FCount == 0) {
    *this = std::move(other);
    return;
  }
  const bool alike = FEnds.empty() && other.FEnds.empty() && FWidth == other.FWidth;
  if (alike && other.FCount > FCount) {
    // A long read after a few rows (the read to the end): the few go in front of the many, so
    // that no second buffer as large as the read is needed.
    other.FData.insert(other.FData.begin(), FData.begin(), FData.end());
    other.FCount += FCount;
    *this = std::move(other);
    return;
  }
  if (alike) {
    FData.insert(FData.end(), other.FData.begin(), other.FData.end());
    FCount += other.FCount;
    return;
  }
  TBookmark bookmark;
  for (size_t i = 0; i < other.FCount; ++i) {
    other.Get(i, bookmark);
    Append(bookmark);
  }
}

void TDBGridModel::BookmarkList::Get(size_t index, TBookmark &bookmark) const {
  const size_t begin = FEnds.empty() ? index * FWidth : index == 0 ? 0 : FEnds[index - 1];
  const size_t end = FEnds.empty() ? begin + FWidth : FEnds[index];
  bookmark.assign(FData.begin() + static_cast<std::ptrdiff_t>(begin), FData.begin() + static_cast<std::ptrdiff_t>(end));
}

TBookmark TDBGridModel::BookmarkList::At(size_t index) const {
  TBookmark bookmark;
  Get(index, bookmark);
  return bookmark;
}

void TDBGridModel::BookmarkList::Clear() {
  FData = {};
  FEnds = {};
  FWidth = 0;
  FCount = 0;
}

// ---- TDBGridModel

TDBGridModel::TDBGridModel(QObject *parent) : QAbstractTableModel(parent), FLink(std::make_unique<Link>(this)) {}

TDBGridModel::~TDBGridModel() {
  FBusy = true;
  FLink.reset();
}

TDataSource *TDBGridModel::DataSource() const {
  return FLink->DataSource();
}

void TDBGridModel::SetDataSource(TDataSource *dataSource) {
  FLink->SetDataSource(dataSource);
  Reload();
}

TDataSet *TDBGridModel::DataSet() const {
  return FLink->DataSet();
}

void TDBGridModel::SetColumns(std::vector<TDBGridColumn> columns) {
  beginResetModel();
  FColumns = std::move(columns);
  FBookmarks.Clear();
  DropTexts();
  FAtEnd = false;
  FInsertRow = -1;
  FCurrentRow = -1;
  endResetModel();
  Reload();
}

void TDBGridModel::SetColumnFieldName(int column, const std::string &fieldName) {
  if (column < 0 || column >= static_cast<int>(FColumns.size())) return;
  FColumns[static_cast<size_t>(column)].FieldName = fieldName;
  Reload();
}

int TDBGridModel::ColumnCount() const {
  if (!FColumns.empty()) return static_cast<int>(FColumns.size());
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active()) return 0;
  int count = 0;
  for (int i = 0; i < ds->Fields().Count(); ++i)
    if (ds->Fields()[i]->Visible()) ++count;
  return count;
}

TField *TDBGridModel::ColumnField(int column) const {
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active() || column < 0) return nullptr;
  if (!FColumns.empty()) {
    if (column >= static_cast<int>(FColumns.size())) return nullptr;
    const std::string &name = FColumns[static_cast<size_t>(column)].FieldName;
    return name.empty() ? nullptr : ds->FindField(name);
  }
  for (int i = 0; i < ds->Fields().Count(); ++i) {
    TField *field = ds->Fields()[i];
    if (field->Visible() && column-- == 0) return field;
  }
  return nullptr;
}

std::string TDBGridModel::ColumnFieldName(int column) const {
  if (!FColumns.empty())
    return column >= 0 && column < static_cast<int>(FColumns.size()) ? FColumns[static_cast<size_t>(column)].FieldName
                                                                      : std::string();
  TField *field = ColumnField(column);
  return field ? field->FieldName() : std::string();
}

int TDBGridModel::ColumnWidth(int column) const {
  if (!FColumns.empty() && column >= 0 && column < static_cast<int>(FColumns.size()))
    return FColumns[static_cast<size_t>(column)].Width;
  return 0;
}

bool TDBGridModel::Editing() const {
  TDataSet *ds = DataSet();
  return ds && FLink->Active() && dsEditModes.Contains(ds->State());
}

int TDBGridModel::LiveRow() const {
  if (!Editing()) return -1;
  return DataSet()->State() == dsInsert ? FInsertRow : FCurrentRow;
}

void TDBGridModel::ReadTexts(std::vector<QString> &text) const {
  const int columns = ColumnCount();
  text.resize(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) text[static_cast<size_t>(c)] = CellText(ColumnField(c));
}

int TDBGridModel::HeldTextRows() const {
  int rows = 0;
  for (const TextBlock &block : FTexts) rows += static_cast<int>(block.Rows.size());
  return rows;
}

void TDBGridModel::DropTexts() {
  FTexts.clear();
  FTextMissed = false;
}

void TDBGridModel::ShowMissed() {
  if (!std::exchange(FTextMissed, false) || rowCount() == 0 || columnCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
}

const std::vector<QString> *TDBGridModel::Texts(int record) const {
  for (TextBlock &block : FTexts)
    if (record >= block.First && record < block.First + static_cast<int>(block.Rows.size())) {
      block.Used = ++FTextUse;
      return &block.Rows[static_cast<size_t>(record - block.First)];
    }
  // The cursor may not move in the middle of a walk, nor leave a record being edited.
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active() || FBusy || ds->State() != dsBrowse || record < 0 || record >= RecordCount()) {
    FTextMissed = true;
    return nullptr;
  }
  return const_cast<TDBGridModel *>(this)->ReadBlock(record);
}

// Reads the texts of the block of rows that holds the record: to the block's first bookmark,
// then on with Next while the records come in the order read (else to each one's bookmark).
// A record that cannot be reached shows empty.
const std::vector<QString> *TDBGridModel::ReadBlock(int record) {
  TDataSet *ds = DataSet();
  TextBlock block;
  block.First = record / TextBlockRows * TextBlockRows;
  const int count = std::min(TextBlockRows, RecordCount() - block.First);
  block.Rows.resize(static_cast<size_t>(count));
  {
    BusyScope busy(FBusy);
    try {
      CursorWalk walk(ds);
      TBookmark wanted, here;
      bool placed = false;
      for (int i = 0; i < count; ++i) {
        std::vector<QString> &text = block.Rows[static_cast<size_t>(i)];
        FBookmarks.Get(static_cast<size_t>(block.First + i), wanted);
        try {
          if (placed) {
            ds->Next();
            placed = !ds->Eof() && !(here = ds->GetBookmark()).empty() && ds->CompareBookmarks(here, wanted) == 0;
          }
          if (!placed) {
            ds->GotoBookmark(wanted);
            placed = true;
          }
          ReadTexts(text);
        } catch (...) {
          placed = false;
          text.assign(static_cast<size_t>(ColumnCount()), QString());
        }
      }
    } catch (...) {
      // The walk could not start; the rows show empty.
    }
  }
  block.Used = ++FTextUse;
  if (static_cast<int>(FTexts.size()) < TextBlocks) {
    FTexts.push_back(std::move(block));
    return &FTexts.back().Rows[static_cast<size_t>(record - FTexts.back().First)];
  }
  auto oldest = std::min_element(FTexts.begin(), FTexts.end(),
                                 [](const TextBlock &a, const TextBlock &b) { return a.Used < b.Used; });
  *oldest = std::move(block);
  return &oldest->Rows[static_cast<size_t>(record - oldest->First)];
}

int TDBGridModel::Fetch(int count, bool untilCurrent, bool silent) {
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active() || Editing() || FAtEnd) return 0;
  // Only the bookmarks are read: the texts come when a view shows the rows.
  BookmarkList read;
  int current = -1;
  bool atEnd = false;
  {
    BusyScope busy(FBusy);
    CursorWalk walk(ds);
    bool seen = !untilCurrent || walk.Start().empty();
    TBookmark bookmark;
    for (size_t i = 0; i < FBookmarks.Count() && !seen; ++i) {
      FBookmarks.Get(i, bookmark);
      if (ds->CompareBookmarks(bookmark, walk.Start()) == 0) seen = true;
    }
    if (FBookmarks.Count() == 0) {
      ds->First();
    } else {
      ds->GotoBookmark(FBookmarks.At(FBookmarks.Count() - 1));
      ds->Next();
    }
    int sinceProgress = 0;
    while (!ds->Eof() && !ds->IsEmpty() && (read.Count() < static_cast<size_t>(count) || !seen)) {
      if (OnReadProgress && ++sinceProgress >= ProgressRows) {
        sinceProgress = 0;
        OnReadProgress();
      }
      bookmark = ds->GetBookmark();
      if (!seen && ds->CompareBookmarks(bookmark, walk.Start()) == 0) {
        seen = true;
        current = static_cast<int>(FBookmarks.Count() + read.Count());
      }
      read.Append(bookmark);
      ds->Next();
    }
    atEnd = ds->Eof() || ds->IsEmpty();
  }
  FAtEnd = atEnd;
  const int added = static_cast<int>(read.Count());
  if (added > 0) {
    const int first = rowCount();
    BusyScope signalling(FResetting);
    if (!silent) beginInsertRows(QModelIndex(), first, first + added - 1);
    FBookmarks.Append(std::move(read));
    read.Clear();
    if (!silent) endInsertRows();
  }
  if (current >= 0) {
    current = RowOf(current);
    if (silent) FCurrentRow = current;
    else SetCurrent(current);
  }
  if (!silent) ShowMissed();
  return added;
}

void TDBGridModel::Clear() {
  beginResetModel();
  FBookmarks.Clear();
  DropTexts();
  FAtEnd = false;
  FInsertRow = -1;
  FCurrentRow = -1;
  endResetModel();
}

void TDBGridModel::Reload() {
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active()) {
    bool had = rowCount() > 0 || FCurrentRow >= 0;
    Clear();
    if (had && OnCurrentRowChanged) OnCurrentRowChanged(-1);
    return;
  }
  if (Editing()) {
    if (ds->State() == dsInsert && FInsertRow < 0) {
      int at = FCurrentRow >= 0 && !ds->Eof() ? FCurrentRow : rowCount();
      beginInsertRows(QModelIndex(), at, at);
      FInsertRow = at;
      endInsertRows();
      SetCurrent(at);
    } else if (FCurrentRow >= 0) {
      emit dataChanged(index(FCurrentRow, 0), index(FCurrentRow, std::max(0, columnCount() - 1)));
    }
    return;
  }
  // The first rows are read inside the reset, so that no insertion follows while views and
  // testers still handle the reset (they may ask fetchMore from there).
  beginResetModel();
  FBookmarks.Clear();
  DropTexts();
  FAtEnd = false;
  FInsertRow = -1;
  FCurrentRow = -1;
  guarded([this] { Fetch(FPacketRows, true, true); });
  {
    BusyScope resetting(FResetting);
    endResetModel();
  }
  if (OnCurrentRowChanged) OnCurrentRowChanged(FCurrentRow);
}

void TDBGridModel::SetCurrent(int row) {
  int old = FCurrentRow;
  FCurrentRow = row;
  if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
  if (OnCurrentRowChanged) OnCurrentRowChanged(row);
}

void TDBGridModel::FindCurrent(int hint) {
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active()) return;
  TBookmark here = ds->GetBookmark();
  if (here.empty()) {
    SetCurrent(-1);
    return;
  }
  TBookmark bookmark;
  const int hinted = hint >= 0 && hint < rowCount() ? RecordOf(hint) : -1;
  if (hinted >= 0) {
    FBookmarks.Get(static_cast<size_t>(hinted), bookmark);
    if (ds->CompareBookmarks(bookmark, here) == 0) {
      SetCurrent(hint);
      return;
    }
  }
  for (size_t i = 0; i < FBookmarks.Count(); ++i) {
    FBookmarks.Get(i, bookmark);
    if (!bookmark.empty() && ds->CompareBookmarks(bookmark, here) == 0) {
      SetCurrent(RowOf(static_cast<int>(i)));
      return;
    }
  }
  int before = FCurrentRow;
  Fetch(0, true, false);
  if (FCurrentRow == before) Reload();
}

void TDBGridModel::SetCurrentRow(int row) {
  TDataSet *ds = DataSet();
  if (!ds || !FLink->Active() || row < 0 || row >= rowCount() || row == FCurrentRow) return;
  if (row == FInsertRow || FBusy) return;  // no move in the middle of our own walk
  // Leaving the record posts its edit; that change reloads the rows, whose places stay.
  ds->CheckBrowseMode();
  if (row >= rowCount() || row == FCurrentRow) return;
  const int record = RecordOf(row);
  if (record < 0) return;
  {
    BusyScope busy(FBusy);
    ds->GotoBookmark(FBookmarks.At(static_cast<size_t>(record)));
  }
  FindCurrent(row);
}

int TDBGridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : RecordCount() + (FInsertRow >= 0 ? 1 : 0);
}

int TDBGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount();
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  if (role == Qt::TextAlignmentRole) {
    const TField *field = ColumnField(index.column());
    const TAlignment alignment = field ? field->Alignment() : taLeftJustify;
    const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                     : alignment == taCenter     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
  if (index.row() == LiveRow()) {
    TField *field = ColumnField(index.column());
    if (role == Qt::EditRole && field && !field->IsNull() && !IsBinaryBlobType(field->DataType()))
      return ToQString(field->AsString());
    return CellText(field);
  }
  const int record = RecordOf(index.row());
  const std::vector<QString> *text = record >= 0 ? Texts(record) : nullptr;
  if (!text) return QString();
  return index.column() < static_cast<int>(text->size()) ? (*text)[static_cast<size_t>(index.column())] : QString();
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) {
    if (section != FCurrentRow) return QString();
    TDataSet *ds = DataSet();
    if (ds && ds->State() == dsInsert) return QStringLiteral("*");
    if (ds && ds->State() == dsEdit) return QStringLiteral("I");
    return QStringLiteral("\u25B6");
  }
  if (!FColumns.empty()) {
    if (section < 0 || section >= static_cast<int>(FColumns.size())) return QVariant();
    const TDBGridColumn &column = FColumns[static_cast<size_t>(section)];
    if (!column.Title.empty()) return ToQString(column.Title);
    return ToQString(column.FieldName);
  }
  TField *field = ColumnField(section);
  return field ? ToQString(field->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  TField *field = ColumnField(index.column());
  TDataSet *ds = DataSet();
  if (!FReadOnly && field && !field->ReadOnly() && !IsBinaryBlobType(field->DataType()) && ds && ds->CanModify() &&
      (Editing() || (DataSource() && DataSource()->AutoEdit())))
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  return guarded([&] {
    if (index.row() != FCurrentRow) SetCurrentRow(index.row());
    if (index.row() != FCurrentRow) return;
    TField *field = ColumnField(index.column());
    if (!field) return;
    std::string text = value.toString().toStdString();
    if (!Editing() && !field->IsNull() && field->AsString() == text) return;
    if (!Editing() && text.empty() && field->IsNull()) return;
    if (!FLink->Edit()) return;
    if (text.empty()) field->Clear();
    else field->SetAsString(text);
  });
}

bool TDBGridModel::canFetchMore(const QModelIndex &parent) const {
  return !parent.isValid() && !FResetting && !FBusy && DataSet() && FLink->Active() && !FAtEnd && !Editing();
}

void TDBGridModel::fetchMore(const QModelIndex &parent) {
  if (!canFetchMore(parent)) return;
  guarded([this] { Fetch(FPacketRows, false, false); });
}

void TDBGridModel::FetchAll() {
  if (canFetchMore()) Fetch(std::numeric_limits<int>::max(), false, false);
}

// ---- TDBGrid

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), FModel(new TDBGridModel(this)) {
  setModel(FModel);
  // The selection is the current cell, wherever the mouse or a key (Ctrl+End too) puts it.
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(14);
  FModel->OnCurrentRowChanged = [this](int row) { FollowDataSet(row); };
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current, const QModelIndex &) {
            if (FFollowing || !current.isValid()) return;
            if (!guarded([&] { FModel->SetCurrentRow(current.row()); })) FollowDataSet(FModel->CurrentRow());
          });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
    if (current.isValid()) FColumn = current.column();
  });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FitWidths(false); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (!FSizing && column >= 0 && column < static_cast<int>(FUserSized.size())) FUserSized[static_cast<size_t>(column)] = true;
  });
  // The scroll bar's range covers the rows read so far; its end stands for the end of the
  // data set. The wheel and paging read on a packet at a time, as the view asks.
  QScrollBar *bar = verticalScrollBar();
  // Rows scrolled into view widen the columns they need, once the scrolling has settled.
  connect(bar, &QAbstractSlider::valueChanged, this, [this] {
    if (std::exchange(FFitPending, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          FFitPending = false;
          FitWidths(false);
        },
        Qt::QueuedConnection);
  });
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
    if (action == QAbstractSlider::SliderToMaximum) {
      QMetaObject::invokeMethod(this, [this] { GoToLastRecord(); }, Qt::QueuedConnection);
    } else if (action == QAbstractSlider::SliderMove && bar->isSliderDown()) {
      FDraggedToEnd = bar->sliderPosition() >= bar->maximum();
    }
  });
  connect(bar, &QAbstractSlider::sliderReleased, this, [this] {
    if (std::exchange(FDraggedToEnd, false)) GoToLastRecord();
  });
}

void TDBGrid::SetColumns(std::vector<TDBGridColumn> columns) {
  FModel->SetColumns(std::move(columns));
  ApplyWidths();
}

void TDBGrid::ApplyWidths() {
  FitWidths(true);
}

int TDBGrid::FittedWidth(int column) {
  // The title, and the values of the rows on screen (the view measures the rows it shows, or
  // those read while it is hidden); a long value is cut rather than letting one column take
  // the grid.
  int title = horizontalHeader()->sectionSizeHint(column);
  int values = std::min(sizeHintForColumn(column), fontMetrics().averageCharWidth() * 40);
  return std::max({title, values, horizontalHeader()->minimumSectionSize()});
}

void TDBGrid::FitWidths(bool force) {
  QStringList columns;
  for (int c = 0; c < FModel->columnCount(); ++c)
    columns << QString::fromStdString(FModel->ColumnFieldName(c)) + QLatin1Char('\n') +
                   FModel->headerData(c, Qt::Horizontal).toString();
  // A new set of columns starts from its designed widths; rows reloaded or scrolled into view
  // under the same columns only widen what they need, and leave alone the columns the user
  // sized.
  bool fresh = force || columns != FFittedColumns;
  if (fresh) {
    FFittedColumns = columns;
    FUserSized.assign(static_cast<size_t>(columns.size()), false);
  }
  BusyScope sizing(FSizing);
  for (int c = 0; c < FModel->columnCount(); ++c) {
    if (FUserSized[static_cast<size_t>(c)]) continue;
    // A designed width is the least a column gets: it was chosen for another font, and a title
    // or a value cut short helps nobody.
    int width = std::max(FModel->ColumnWidth(c), FittedWidth(c));
    if (fresh || width > columnWidth(c)) setColumnWidth(c, width);
  }
}

// Ctrl+Home and Ctrl+End go to the first and the last record in the current column.
QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  bool ctrl = modifiers & Qt::ControlModifier;
  if (!ctrl || (cursorAction != MoveHome && cursorAction != MoveEnd) || !currentIndex().isValid())
    return QTableView::moveCursor(cursorAction, modifiers);
  if (cursorAction == MoveEnd && !ReadToEnd()) return currentIndex();
  int row = cursorAction == MoveHome ? 0 : FModel->rowCount() - 1;
  return FModel->index(row, currentIndex().column());
}

void TDBGrid::GoToLastRecord() {
  if (!ReadToEnd()) return;
  int last = FModel->rowCount() - 1;
  if (last < 0) return;
  int column = currentIndex().isValid() ? currentIndex().column() : FColumn;
  if (column < 0 || column >= FModel->columnCount()) column = 0;
  setCurrentIndex(FModel->index(last, column));
  scrollToBottom();
}

// A long read lets the events through every few rows, so the windows repaint, timers run and a
// close box is answered; the user's input is held back (see InputHold). A grid whose window
// closes meanwhile stops reading: the program may be ending.
bool TDBGrid::ReadToEnd() {
  if (FReading) return false;
  if (!FModel->canFetchMore()) return true;
  BusyScope reading(FReading);
  const bool shown = isVisible();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    TDBGridModel *model;
    ~Restore() {
      model->OnReadProgress = nullptr;
      QApplication::restoreOverrideCursor();
    }
  } restore{FModel};
  InputHold hold;
  QPointer<TDBGrid> self(this);
  FModel->OnReadProgress = [self, shown] {
    QCoreApplication::processEvents();
    if (!self || (shown && !self->isVisible())) throw EAbort(DBConsts::SOperationAborted);
  };
  return guarded([this] { FModel->FetchAll(); });
}

bool TDBGrid::CanEditRecords() const {
  TDataSet *ds = FModel->DataSet();
  TDataSource *source = FModel->DataSource();
  return ds && source && ds->Active() && source->AutoEdit() && !FModel->ReadOnly() &&
         editTriggers() != QAbstractItemView::NoEditTriggers && ds->CanModify();
}

void TDBGrid::keyPressEvent(QKeyEvent *event) {
  TDataSet *ds = FModel->DataSet();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (!ds || !ds->Active() || FReading) {
    QTableView::keyPressEvent(event);
    return;
  }
  if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
    if (CanEditRecords()) guarded([ds] { ds->Insert(); });
    return;
  }
  if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
    if (CanEditRecords() && !ds->IsEmpty())
      guarded([ds] {
        if (Application().GetPrompts().MessageDlg(GuiConsts::SDeleteRecordQuestion, mtConfirmation, mbOKCancel) == mrOk)
          ds->Delete();
      });
    return;
  }
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && dsEditModes.Contains(ds->State())) {
    guarded([ds] { ds->Cancel(); });
    return;
  }
  if (key == Qt::Key_Down && !(modifiers & Qt::ControlModifier)) {
    // A record inserted and not changed yet: at the end it stays, elsewhere it goes.
    if (ds->State() == dsInsert && !ds->Modified()) {
      if (!ds->Eof()) guarded([ds] { ds->Cancel(); });
      return;
    }
    const int row = currentIndex().row();
    if (row >= 0 && row == FModel->rowCount() - 1) {
      bool appended = false;
      const bool ok = guarded([&] {
        ds->CheckBrowseMode();  // posts an edit, as leaving the record does
        if (FModel->canFetchMore()) FModel->fetchMore();
        if (FModel->AtEnd() && currentIndex().row() == FModel->rowCount() - 1 && CanEditRecords()) {
          ds->Append();
          appended = true;
        }
      });
      if (!ok || appended) return;
    }
  }
  QTableView::keyPressEvent(event);
}

void TDBGrid::FollowDataSet(int row) {
  if (FFollowing) return;
  FFollowing = true;
  if (row >= 0 && row < FModel->rowCount()) {
    // A reset forgets the view's current cell; the column the user was in is kept.
    int column = currentIndex().isValid() ? currentIndex().column() : FColumn;
    if (column < 0 || column >= FModel->columnCount()) column = 0;
    QModelIndex target = FModel->index(row, column);
    if (currentIndex() != target) selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
  }
  FFollowing = false;
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), FGroup(new QButtonGroup(this)), FLayout(new QGridLayout(this)) {
  FGroup->setExclusive(true);
  connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (!checked || id == FItemIndex) return;
    FItemIndex = id;
    if (OnClick) guarded([&] { OnClick(id); });
  });
}

void TRadioGroup::SetItems(const std::vector<std::string> &items) {
  FItems = items;
  Rebuild();
}

void TRadioGroup::SetColumns(int value) {
  FColumns = std::max(1, value);
  Rebuild();
}

void TRadioGroup::Rebuild() {
  for (QAbstractButton *button : FGroup->buttons()) {
    FGroup->removeButton(button);
    delete button;
  }
  FItemIndex = -1;
  int n = static_cast<int>(FItems.size());
  int rows = (n + FColumns - 1) / FColumns;
  for (int i = 0; i < n; ++i) {
    auto *button = new QRadioButton(ToQString(FItems[static_cast<size_t>(i)]), this);
    button->setObjectName(QStringLiteral("item%1").arg(i));
    FGroup->addButton(button, i);
    FLayout->addWidget(button, i % rows, i / rows);
  }
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= static_cast<int>(FItems.size())) {
    FItemIndex = -1;
    FGroup->setExclusive(false);
    for (QAbstractButton *button : FGroup->buttons()) button->setChecked(false);
    FGroup->setExclusive(true);
    return;
  }
  FItemIndex = index;  // set first: the toggle is then no click of the user
  FGroup->button(index)->setChecked(true);
}

bool TRadioGroup::FocusChoice() {
  if (FItems.empty() || !isEnabled()) return false;
  QAbstractButton *button = FItemIndex >= 0 ? FGroup->button(FItemIndex) : FGroup->button(0);
  button->setFocus(Qt::OtherFocusReason);
  return true;
}

// ---- Field bindings

namespace {

// A link to one field of the source's data set; Refresh shows the current value.
class FieldLink : public TDataLink {
 public:
  explicit FieldLink(std::string fieldName) : FFieldName(std::move(fieldName)) {}
  TField *Field() const {
    TDataSet *ds = DataSet();
    return ds && Active() && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr;
  }
  void SetFieldName(const std::string &name) {
    FFieldName = name;
    Refresh();
  }
  // Whether the user may change the value now (possibly by putting the data set into edit).
  bool CanChange() const {
    TField *field = Field();
    TDataSet *ds = DataSet();
    if (!field || field->ReadOnly() || !ds->CanModify()) return false;
    return Editing() || (DataSource() && DataSource()->AutoEdit());
  }
  virtual void Refresh() = 0;
  bool FStoring = false;  // our own write: its echo needs no refresh

 protected:
  void ActiveChanged() override { Refresh(); }
  void DataSetChanged() override { Refresh(); }
  void EditingChanged() override { Refresh(); }
  void RecordChanged(TField *field) override {
    if (!FStoring && (!field || field == Field())) Refresh();
  }

 private:
  std::string FFieldName;
};

}  // namespace

class TDBMemoBinding::Link : public FieldLink {
 public:
  Link(QPlainTextEdit *edit, const std::string &fieldName) : FieldLink(fieldName), FEdit(edit) {
    FConnection = QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
      if (!FShowing) guarded([this] { Store(); });
    });
  }
  void Refresh() override {
    if (!FEdit || FStoring) return;
    TField *field = Field();
    QString text = field && !field->IsNull() ? ToQString(field->AsString()) : QString();
    // The edit holds LF line breaks; a value whose lines end in CR LF keeps them when stored.
    FCrLf = text.contains(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FEdit->setReadOnly(!CanChange());
    if (FEdit->toPlainText() == text) return;
    FShowing = true;
    FEdit->setPlainText(text);
    FShowing = false;
  }

 private:
  void Store() {
    TField *field = Field();
    if (!field) return;
    if (!CanChange()) {
      Refresh();
      return;
    }
    {
      // Entering edit state must not show the stored value over the text being typed.
      BusyScope storing(FStoring);
      if (Edit()) {
        QString text = FEdit->toPlainText();
        if (FCrLf) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        field->SetAsString(text.toStdString());
        return;
      }
    }
    Refresh();
  }
  QPointer<QPlainTextEdit> FEdit;
  QMetaObject::Connection FConnection;
  bool FShowing = false;
  bool FCrLf = false;  // the value shown ended its lines with CR LF

 public:
  ~Link() override { QObject::disconnect(FConnection); }
};

TDBMemoBinding::TDBMemoBinding(QPlainTextEdit *edit, TDataSource *dataSource, const std::string &fieldName)
    : FLink(std::make_unique<Link>(edit, fieldName)) {
  FLink->SetDataSource(dataSource);
  FLink->Refresh();
}

TDBMemoBinding::~TDBMemoBinding() = default;

void TDBMemoBinding::SetFieldName(const std::string &fieldName) {
  FLink->SetFieldName(fieldName);
}

TField *TDBMemoBinding::Field() const {
  return FLink->Field();
}

class TDBRadioGroupBinding::Link : public FieldLink {
 public:
  Link(TRadioGroup *group, const std::string &fieldName, std::vector<std::string> values)
      : FieldLink(fieldName), FGroup(group), FValues(std::move(values)) {
    group->OnClick = [this](int index) { Store(index); };
  }
  std::string ValueOf(int index) const {
    if (index < 0) return std::string();
    if (index < static_cast<int>(FValues.size())) return FValues[static_cast<size_t>(index)];
    auto items = FGroup->Items();
    return index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : std::string();
  }
  void Refresh() override {
    if (!FGroup || FStoring) return;
    TField *field = Field();
    int chosen = -1;
    if (field && !field->IsNull()) {
      std::string value = field->AsString();
      for (int i = 0; i < static_cast<int>(FGroup->Items().size()); ++i)
        if (ValueOf(i) == value) {
          chosen = i;
          break;
        }
    }
    if (chosen != FGroup->ItemIndex()) FGroup->SetItemIndex(chosen);
    bool enabled = field != nullptr && CanChange();
    for (QAbstractButton *button : FGroup->Buttons()->buttons()) button->setEnabled(enabled);
  }

 private:
  void Store(int index) {
    TField *field = Field();
    if (field && CanChange()) {
      BusyScope storing(FStoring);
      if (Edit()) {
        field->SetAsString(ValueOf(index));
        return;
      }
    }
    Refresh();
  }
  QPointer<TRadioGroup> FGroup;
  std::vector<std::string> FValues;

 public:
  ~Link() override {
    if (FGroup) FGroup->OnClick = nullptr;
  }
};

TDBRadioGroupBinding::TDBRadioGroupBinding(TRadioGroup *group, TDataSource *dataSource, const std::string &fieldName,
                                           std::vector<std::string> values)
    : FLink(std::make_unique<Link>(group, fieldName, std::move(values))) {
  FLink->SetDataSource(dataSource);
  FLink->Refresh();
}

TDBRadioGroupBinding::~TDBRadioGroupBinding() = default;

TField *TDBRadioGroupBinding::Field() const {
  return FLink->Field();
}

}  // namespace Plexaro
