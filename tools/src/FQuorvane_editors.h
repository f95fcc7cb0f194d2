// The administrator's key/value editor of connection parameters: one row per "name=value" line,
// keys editable and unique without regard to case, rows added and deleted by the user, values
// read-only or with a pick list per row, and the value of "Password" masked in every role.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

namespace Plexaro {

class TStrings;

class TParamModel : public QAbstractTableModel {
 public:
  struct Row {
    std::string Key;
    std::string Value;
    bool ReadOnly = false;
    std::vector<std::string> PickList;
  };
  static constexpr const char *Mask = "********";

  explicit TParamModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Editing by the user: a key that another row holds (without regard to case) is refused
  // with the message "Duplicate key"; a masked value is stored as typed.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

  const std::vector<Row> &Rows() const { return FRows; }
  Row &RowAt(int i) { return FRows.at(static_cast<size_t>(i)); }
  // Replaces every row by the lines of list ("name=value"), without their settings.
  void SetLines(const TStrings &list);
  void AddRow(const std::string &key, const std::string &value);
  void DeleteRow(int i);
  static bool IsMasked(const std::string &key);

  // Every change of the rows, by the user or by the program.
  std::function<void()> OnStringsChange;

 private:
  void Changed();
  std::vector<Row> FRows;
};

class TParamEditor : public QTableView {
 public:
  explicit TParamEditor(QWidget *parent = nullptr);

  TParamModel &Model() { return *FModel; }
  int RowCount() const { return static_cast<int>(FModel->Rows().size()); }
  std::string Keys(int i) const { return FModel->Rows().at(static_cast<size_t>(i)).Key; }
  std::string Values(int i) const { return FModel->Rows().at(static_cast<size_t>(i)).Value; }
  // The rows as "name=value" lines.
  void GetStrings(TStrings *list) const;
  void SetStrings(const TStrings &list) { FModel->SetLines(list); }
  void SetColWidths(int key, int value);
  // Takes what the open cell editor holds into the rows and closes it.
  void CommitEdit();
  // Insert adds a row at the end and edits its key; Ctrl+Delete deletes the current row.
  void keyPressEvent(QKeyEvent *event) override;

  std::function<void()> &OnStringsChange() { return FModel->OnStringsChange; }

 private:
  TParamModel *FModel;
};

}  // namespace Plexaro
