// The key/value editor. Masking lives in the model, so every consumer (painting, tool tips,
// accessibility, drag data, clipboard) sees the mask; the delegate keeps the cell editors of
// masked rows from ever receiving the stored value.
#include "platform/gui/ValueListEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

#include "platform/rtl/Strings.h"
#include "platform/gui/GuiConsts.h"
#include "platform/gui/QtText.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

// Dynamic property set on an editor widget once the user has typed or picked something;
// setEditorData and setModelData read it, and it lives as long as that editor.
const char *const kEditedProperty = "plexaroEdited";

// Refuses, while typing, the characters and starts that would break a key in an INI file.
// Leading and trailing blanks are refused by the model when committing.
class KeyValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Returning Invalid rejects the keystroke or paste outright, so the editor never holds a key
  // with these characters; the checks match IsValidKey apart from blanks.
  State validate(QString &input, int &) const override {
    if (input.contains('=') || input.contains('\n') || input.contains('\r')) return Invalid;
    if (input.startsWith('[') || input.startsWith(';') || input.startsWith('#')) return Invalid;
    return Acceptable;
  }
};

// The value column's validator, refusing CR and LF just as IsValidValue does.
class LineBreakValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString &input, int &) const override {
    return input.contains('\n') || input.contains('\r') ? Invalid : Acceptable;
  }
};

// Builds and feeds the cell editors from FModel directly, through Key, Value and ItemProp, because
// data() would answer the mask for a masked row.
class ValueListDelegate : public QStyledItemDelegate {
 public:
  ValueListDelegate(TValueListModel *model, QObject *parent) : QStyledItemDelegate(parent), FModel(model) {}

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
    const int row = index.row();
    // Masking is decided from the row's key when the editor is created.
    const bool masked = index.column() == 1 && TValueListModel::IsMaskedKey(FModel->Key(row));
    QLineEdit *line = nullptr;
    QWidget *editor = nullptr;
    // A combo box only for an unmasked value cell with a pick list; a masked row always gets a
    // plain line edit, so its pick list is never offered.
    if (index.column() == 1 && !masked && !FModel->ItemProp(row).PickList.empty()) {
      auto *combo = new QComboBox(parent);
      combo->setEditable(true);
      // Typed text is not added to the drop-down list.
      combo->setInsertPolicy(QComboBox::NoInsert);
      for (const auto &item : FModel->ItemProp(row).PickList) combo->addItem(ToQString(item));
      line = combo->lineEdit();
      // Picking an entry commits at once, just as typing does.
      connect(combo, &QComboBox::activated, combo, [this, combo](int) { Commit(combo); });
      editor = combo;
    } else {
      line = new QLineEdit(parent);
      editor = line;
    }
    // The combo box's own line edit is set up here too, so both kinds of editor get the same
    // frame, validator and commit.
    line->setFrame(false);
    if (index.column() == 0) line->setValidator(new KeyValidator(line));
    else line->setValidator(new LineBreakValidator(line));
    if (masked) line->setEchoMode(QLineEdit::Password);
    // textEdited fires only for user edits, not for setText in setEditorData, so filling the
    // editor neither marks it nor commits.
    connect(line, &QLineEdit::textEdited, editor, [this, editor](const QString &) { Commit(editor); });
    return editor;
  }

  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    // Called again whenever the row changes, also by our own live commits: leave a running
    // edit alone, and never hand a masked value to the editor.
    if (editor->property(kEditedProperty).toBool()) return;
    const bool masked = index.column() == 1 && TValueListModel::IsMaskedKey(FModel->Key(index.row()));
    // A masked value cell starts empty rather than holding the stored value or the mask.
    QString text = masked ? QString() : ToQString(index.column() == 0 ? FModel->Key(index.row()) : FModel->Value(index.row()));
    if (auto *combo = qobject_cast<QComboBox *>(editor)) combo->setEditText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor)) line->setText(text);
  }

  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    // An editor closed without typing therefore leaves a masked value as it was instead of storing
    // its empty text.
    if (!editor->property(kEditedProperty).toBool()) return;  // nothing typed: nothing stored
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) text = combo->currentText();
    else if (auto *line = qobject_cast<QLineEdit *>(editor)) text = line->text();
    // Goes through setData, which checks the flags and the key or value; refused text is not
    // stored.
    model->setData(index, text, Qt::EditRole);
  }

 private:
  // The mark is set before commitData, so the setEditorData that follows the model's dataChanged
  // returns early and leaves the typed text and cursor alone.
  void Commit(QWidget *editor) const {
    editor->setProperty(kEditedProperty, true);
    // const_cast because this is called from const members; emitting commitData does not change
    // the delegate.
    emit const_cast<ValueListDelegate *>(this)->commitData(editor);
  }
  TValueListModel *FModel;
};

}  // namespace

// A fixed text, so the mask tells nothing of the value's length.
const char *const TValueListModel::Mask = "********";

TValueListModel::TValueListModel(QObject *parent) : QAbstractTableModel(parent) {}

bool TValueListModel::IsMaskedKey(const std::string &key) {
  // The whole key must match: "password" is masked, "UserPassword" is not.
  return SameText(key, "Password");
}

bool TValueListModel::IsValidKey(const std::string &key) {
  // An empty key is refused here; InsertRow skips this check for an empty key.
  if (key.empty() || key.find_first_of("=\r\n") != std::string::npos) return false;
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
  // Any byte up to a space counts as blank, tabs and control characters included; the unsigned
  // char cast keeps UTF-8 bytes of 0x80 and above from counting.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  return !blank(key.front()) && !blank(key.back());
}

bool TValueListModel::IsValidValue(const std::string &value) {
  return value.find_first_of("\r\n") == std::string::npos;
}

void TValueListModel::Changed() {
  if (OnStringsChange) OnStringsChange();
}

bool TValueListModel::SetKey(int row, const std::string &key) {
  // at() throws std::out_of_range for a row outside the rows.
  Row &r = FRows.at(static_cast<size_t>(row));
  // The comparison is exact, so the same key succeeds with no signal or change event, while a
  // change of case alone goes on and is stored.
  if (r.key == key) return true;
  if (!IsValidKey(key)) return false;
  if (FKeyOptions.Contains(keyUnique)) {
    // FindRow ignores case, so "Name" clashes with "name"; the row's own match is skipped, so a
    // row can change the case of its key.
    int other = FindRow(key);
    if (other >= 0 && other != row) return false;
  }
  const bool wasMasked = IsMaskedKey(r.key);
  r.key = key;
  // When the masking of the row changes, the value cell is repainted too: renaming "User" to
  // "password" spans columns 0 to 1.
  emit dataChanged(index(row, 0), index(row, wasMasked != IsMaskedKey(key) ? 1 : 0));
  Changed();
  return true;
}

bool TValueListModel::SetValue(int row, const std::string &value) {
  Row &r = FRows.at(static_cast<size_t>(row));
  // An unchanged value raises no signal and no change event.
  if (r.value == value) return true;
  if (!IsValidValue(value)) return false;
  r.value = value;
  emit dataChanged(index(row, 1), index(row, 1));
  Changed();
  return true;
}

int TValueListModel::FindRow(const std::string &key) const {
  // Linear scan; the first of several keys equal without case wins.
  for (size_t i = 0; i < FRows.size(); ++i)
    if (SameText(FRows[i].key, key)) return static_cast<int>(i);
  return -1;
}

// A full reset, so views drop their rows and every item prop is lost; the lines are not checked by
// IsValidKey.
void TValueListModel::SetStrings(const TStrings &lines) {
  beginResetModel();
  FRows.clear();
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines.Strings(i);
    auto eq = line.find('=');
    // Split at the first "=": "a=b=c" gives key "a" and value "b=c".
    if (eq == std::string::npos) FRows.push_back(Row{line, {}, {}});
    else FRows.push_back(Row{line.substr(0, eq), line.substr(eq + 1), {}});
  }
  endResetModel();
  Changed();
}

void TValueListModel::GetStrings(TStrings &lines) const {
  lines.BeginUpdate();
  // The handler pairs BeginUpdate with EndUpdate also when Clear or Add throws, then passes the
  // exception on.
  try {
    lines.Clear();
    for (const Row &r : FRows)
      if (!r.key.empty()) lines.Add(r.key + "=" + r.value);
  } catch (...) {
    lines.EndUpdate();
    throw;
  }
  lines.EndUpdate();
}

int TValueListModel::InsertRow(const std::string &key, const std::string &value, bool append, int before) {
  // The key is checked unless it is empty.
  if (!key.empty() && !IsValidKey(key)) throw EInvalidOperation(Format(GuiConsts::SInvalidKeyName, {key}));
  if (!IsValidValue(value)) throw EInvalidOperation(Format(GuiConsts::SInvalidKeyValue, {key}));
  // before is clamped: before=10 with 3 rows inserts at 3, before=-2 at 0.
  int at = append ? RowCount() : std::clamp(before, 0, RowCount());
  beginInsertRows(QModelIndex(), at, at);
  FRows.insert(FRows.begin() + at, Row{key, value, {}});
  endInsertRows();
  Changed();
  return at;
}

void TValueListModel::DeleteRow(int row) {
  // A row outside the rows is ignored, with no event.
  if (row < 0 || row >= RowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  FRows.erase(FRows.begin() + row);
  endRemoveRows();
  Changed();
}

void TValueListModel::Clear() {
  // Clearing no rows resets nothing and raises no change event.
  if (FRows.empty()) return;
  beginResetModel();
  FRows.clear();
  endResetModel();
  Changed();
}

void TValueListModel::SetTitles(const std::string &key, const std::string &value) {
  FKeyTitle = key;
  FValueTitle = value;
  // Both header sections are refreshed, since either title may have changed.
  emit headerDataChanged(Qt::Horizontal, 0, 1);
}

int TValueListModel::rowCount(const QModelIndex &parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : RowCount();
}

int TValueListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant TValueListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= RowCount()) return QVariant();
  const Row &r = FRows[static_cast<size_t>(index.row())];
  const bool text = role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole ||
                    role == Qt::StatusTipRole || role == Qt::WhatsThisRole || role == Qt::AccessibleTextRole ||
                    role == Qt::AccessibleDescriptionRole;
  // For masked value cells the text roles answer the mask and every other role answers nothing.
  if (index.column() == 1 && IsMaskedKey(r.key)) return text ? QVariant(QString(Mask)) : QVariant();
  // For other cells only display, edit and tool tip carry the text.
  if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
    return ToQString(index.column() == 0 ? r.key : r.value);
  return QVariant();
}

QVariant TValueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QVariant();
  return ToQString(section == 0 ? FKeyTitle : FValueTitle);
}

Qt::ItemFlags TValueListModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // The key column is editable only with keyEdit; a value cell is editable unless its row is
  // ReadOnly.
  if (index.column() == 0 ? FKeyOptions.Contains(keyEdit) : !ItemProp(index.row()).ReadOnly)
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool TValueListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // The flags check applies to any caller of setData; SetKey and SetValue themselves do not look
  // at keyEdit or ReadOnly.
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::string text = value.toString().toStdString();
  // The result is SetKey's or SetValue's: false when the text is refused.
  return index.column() == 0 ? SetKey(index.row(), text) : SetValue(index.row(), text);
}

// The model is parented to the view and lives as long as it.
TValueListEditor::TValueListEditor(QWidget *parent) : QTableView(parent), FModel(new TValueListModel(this)) {
  setModel(FModel);
  setItemDelegate(new ValueListDelegate(FModel, this));
  verticalHeader()->hide();
  // Row height from the font plus 6 pixels of padding.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setStretchLastSection(true);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed starts editing the current cell as soon as the user types.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setDragEnabled(false);
}

std::string TValueListEditor::Values(const std::string &key) const {
  int row = FModel->FindRow(key);
  return row < 0 ? std::string() : FModel->Value(row);
}

void TValueListEditor::SetValues(const std::string &key, const std::string &value) {
  int row = FModel->FindRow(key);
  // A missing key is appended by InsertRow, which throws for a refused key or value; a present key
  // takes the value or throws when it is refused.
  if (row < 0) FModel->InsertRow(key, value, true);
  else if (!FModel->SetValue(row, value)) throw EInvalidOperation(Format(GuiConsts::SInvalidKeyValue, {key}));
}

void TValueListEditor::SetColWidths(int keyWidth, int valueWidth) {
  setColumnWidth(0, keyWidth);
  setColumnWidth(1, valueWidth);
}

void TValueListEditor::keyPressEvent(QKeyEvent *event) {
  // DisplayRole, so copying a masked value copies the mask.
  if (event == QKeySequence::Copy) {
    QModelIndex index = currentIndex();
    if (index.isValid()) QApplication::clipboard()->setText(FModel->data(index, Qt::DisplayRole).toString());
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && KeyOptions().Contains(keyAdd)) {
    // An empty-keyed row is appended and made current; without keyEdit it cannot be named, and
    // GetStrings leaves it out.
    int row = FModel->InsertRow(std::string(), std::string(), true);
    QModelIndex index = FModel->index(row, 0);
    setCurrentIndex(index);
    if (KeyOptions().Contains(keyEdit)) edit(index);
    event->accept();
    return;
  }
  // Only Ctrl alone with Delete removes; other modifiers fall through to the table view.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier && KeyOptions().Contains(keyDelete)) {
    if (currentIndex().isValid()) FModel->DeleteRow(currentIndex().row());
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace Plexaro
