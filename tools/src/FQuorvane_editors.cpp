// The key/value editor of connection parameters: a table model of rows with per-row settings,
// a delegate that offers a row's pick list in an editable drop-down, and the view's keys for
// adding and deleting rows.
#include "tools/src/FQuorvane_editors.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "platform/gui/Application.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

// A value with a pick list is edited in an editable drop-down: the list offers the values and
// the user may still type another one. A masked value starts empty in its editor.
class TParamDelegate : public QStyledItemDelegate {
 public:
  TParamDelegate(TParamModel *model, QObject *parent) : QStyledItemDelegate(parent), FModel(model) {}

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // The editor reports to the delegate, which Qt hands out as const here.
    auto *self = const_cast<TParamDelegate *>(this);
    if (index.column() == 1) {
      const TParamModel::Row &row = FModel->Rows().at(static_cast<size_t>(index.row()));
      if (!row.PickList.empty()) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        for (const std::string &item : row.PickList) combo->addItem(Q(item));
        connect(combo, &QComboBox::currentTextChanged, self, [self, combo] { emit self->commitData(combo); });
        return combo;
      }
    }
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
      if (index.column() == 1 && TParamModel::IsMasked(FModel->Rows().at(static_cast<size_t>(index.row())).Key))
        edit->setEchoMode(QLineEdit::Password);
      // Values go into the rows as they are typed, so a change counts (and is applied) at
      // once, also when the user clicks Apply on the tool bar without leaving the cell. Keys
      // are taken when the cell is left, since a half-typed key may equal another one.
      if (index.column() == 1) connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
    }
    return editor;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
      combo->setCurrentText(index.data(Qt::EditRole).toString());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
      model->setData(index, combo->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  TParamModel *FModel;
};

}  // namespace

int TParamModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TParamModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

bool TParamModel::IsMasked(const std::string &key) { return SameText(key, "Password"); }

QVariant TParamModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row &row = FRows[static_cast<size_t>(index.row())];
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
    return {};
  if (index.column() == 0) return Q(row.Key);
  if (IsMasked(row.Key)) {
    // The value never leaves the model in clear; the editor starts empty.
    if (role == Qt::EditRole) return QString();
    return row.Value.empty() ? QString() : QString(Mask);
  }
  return Q(row.Value);
}

QVariant TParamModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section == 0 ? QString("Key") : QString("Value");
  return {};
}

Qt::ItemFlags TParamModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const Row &row = FRows[static_cast<size_t>(index.row())];
  if (index.column() == 0 || !row.ReadOnly) result |= Qt::ItemIsEditable;
  return result;
}

bool TParamModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  Row &row = FRows[static_cast<size_t>(index.row())];
  const std::string text = value.toString().toStdString();
  if (index.column() == 0) {
    const std::string key = Trim(text);
    if (key == row.Key) return false;
    for (size_t i = 0; i < FRows.size(); ++i)
      if (static_cast<int>(i) != index.row() && SameText(FRows[i].Key, key)) {
        guarded([] { throw Exception("Duplicate key"); });
        return false;
      }
    row.Key = key;
  } else {
    if (text == row.Value) return false;
    row.Value = text;
  }
  emit dataChanged(index, index);
  Changed();
  return true;
}

void TParamModel::SetLines(const TStrings &list) {
  beginResetModel();
  FRows.clear();
  for (int i = 0; i < list.Count(); ++i) {
    const std::string &line = list[i];
    const size_t eq = line.find('=');
    FRows.push_back(Row{eq == std::string::npos ? line : line.substr(0, eq),
                        eq == std::string::npos ? std::string() : line.substr(eq + 1), false, {}});
  }
  endResetModel();
  Changed();
}

void TParamModel::AddRow(const std::string &key, const std::string &value) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  FRows.push_back(Row{key, value, false, {}});
  endInsertRows();
  Changed();
}

void TParamModel::DeleteRow(int i) {
  if (i < 0 || i >= rowCount()) return;
  beginRemoveRows({}, i, i);
  FRows.erase(FRows.begin() + i);
  endRemoveRows();
  Changed();
}

void TParamModel::Changed() {
  if (OnStringsChange) OnStringsChange();
}

TParamEditor::TParamEditor(QWidget *parent) : QTableView(parent), FModel(new TParamModel(this)) {
  setModel(FModel);
  setItemDelegate(new TParamDelegate(FModel, this));
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setStretchLastSection(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setTabKeyNavigation(true);
}

void TParamEditor::GetStrings(TStrings *list) const {
  list->Clear();
  for (const TParamModel::Row &row : FModel->Rows()) list->Add(row.Key + "=" + row.Value);
}

void TParamEditor::CommitEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget *editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TParamEditor::SetColWidths(int key, int value) {
  setColumnWidth(0, key);
  setColumnWidth(1, value);
}

void TParamEditor::keyPressEvent(QKeyEvent *event) {
  if (state() != QAbstractItemView::EditingState) {
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
      FModel->AddRow("", "");
      const QModelIndex key = FModel->index(FModel->rowCount() - 1, 0);
      setCurrentIndex(key);
      edit(key);
      return;
    }
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
      FModel->DeleteRow(currentIndex().row());
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

}  // namespace Plexaro
