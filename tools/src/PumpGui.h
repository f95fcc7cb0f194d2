// Two small pieces of window machinery of the data pump beside the GUI layer: buttons that
// follow an action, and a read-only grid model over the records of a data set.
#pragma once

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QAction>

#include <functional>
#include <string>
#include <vector>

namespace Plexaro {

class TDataSet;

namespace PumpGui {

// The button runs the action when clicked and takes its enabled state from it.
void BindButton(QAbstractButton *button, QAction *action);

// The data set's records as rows and the given fields as columns, read once per Reload;
// the data set's cursor is put back where it was. Columns marked editable take a typed text
// through Writer (row, field name, text), which stores it in the record and answers whether
// it did; the cell then shows the value as the record holds it.
class TDataSetModel : public QAbstractTableModel {
 public:
  struct TColumn {
    std::string FieldName;
    std::string Title;
    bool Editable = false;
  };
  std::function<bool(int, const std::string &, const std::string &)> Writer;
  TDataSetModel(TDataSet *dataSet, std::vector<TColumn> columns, QObject *parent);
  void Reload();
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  TDataSet *FDataSet;
  std::vector<TColumn> FColumns;
  std::vector<std::vector<std::string>> FRows;
};

}  // namespace PumpGui
}  // namespace Plexaro
