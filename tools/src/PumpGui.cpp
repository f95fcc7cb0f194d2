// The data pump's button binding and grid model.
#include "tools/src/PumpGui.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

namespace Plexaro::PumpGui {

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

}  // namespace

// The button starts with the action's enabled state and then follows each change of it. The
// connections use the button and the action as context objects, so they end when either is
// destroyed.
void BindButton(QAbstractButton *button, QAction *action) {
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
  QObject::connect(action, &QAction::changed, button, [button, action] {
    // QAction::changed also fires for text or icon changes, so setEnabled is called only when the
    // state really differs.
    if (button->isEnabled() != action->isEnabled()) button->setEnabled(action->isEnabled());
  });
}

TDataSetModel::TDataSetModel(TDataSet *dataSet, std::vector<TColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), FDataSet(dataSet), FColumns(std::move(columns)) {}

// With the data set inactive or not browsing, the model ends up empty. Otherwise every record is
// read in one pass.
void TDataSetModel::Reload() {
  beginResetModel();
  FRows.clear();
  if (FDataSet->Active() && FDataSet->State() == dsBrowse) {
    const int current = FDataSet->RecNo();
    // Keeps controls bound to the data set from following the cursor while it walks every record.
    FDataSet->DisableControls();
    try {
      for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
        std::vector<std::string> row;
        for (const TColumn &c : FColumns) {
          TField *field = FDataSet->FindField(c.FieldName);
          row.push_back(field ? field->AsString() : std::string());
        }
        FRows.push_back(std::move(row));
      }
      // Only a positive record number is put back.
      if (current > 0) FDataSet->SetRecNo(current);
    } catch (...) {
      // On a failure, the controls and the model's reset are closed before rethrowing, so neither
      // is left half-open.
      FDataSet->EnableControls();
      endResetModel();
      throw;
    }
    FDataSet->EnableControls();
  }
  endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDataSetModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole)) return {};
  const std::string &text = FRows[index.row()][index.column()];
  if (role == Qt::EditRole) return Q(text);
  // A cell shows one line; the memo below the grid shows the whole text.
  if (role == Qt::DisplayRole) return Q(text.substr(0, text.find_first_of("\r\n")));
  return Q(text);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Without a Writer, no column is editable, whatever its Editable flag says.
  if (index.isValid() && Writer && FColumns[index.column()].Editable) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !Writer || !FColumns[index.column()].Editable) return false;
  const int row = index.row();
  // When Writer answers false, FRows is untouched and the cell keeps its old text.
  if (!Writer(row, FColumns[index.column()].FieldName, value.toString().toStdString())) return false;
  // The record as it was stored (a text longer than its field is cut) and its calculated fields.
  for (size_t c = 0; c < FColumns.size(); ++c)
    if (TField *field = FDataSet->FindField(FColumns[c].FieldName)) FRows[row][c] = field->AsString();
  // The whole row is signalled, since any column may have been reread.
  emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
  return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows get no header text.
  if (orientation == Qt::Vertical) return {};
  return Q(FColumns[section].Title);
}

}  // namespace Plexaro::PumpGui
