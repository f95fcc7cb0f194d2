// The key/value editor: rows of a key and a value with per-row read-only values and pick lists,
// the strings-changed event on every real change, live commit of the text being typed, keys
// that would corrupt an INI file refused, and the value of a "Password" row masked in the model.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

#include "platform/rtl/Set.h"

namespace Plexaro {

class TStrings;

enum TKeyOption { keyEdit, keyAdd, keyDelete, keyUnique };
using TKeyOptions = TSet<TKeyOption>;

// Per-row settings. A pick list offers its values in a drop-down and still takes typed text.
struct TItemProp {
  bool ReadOnly = false;
  std::vector<std::string> PickList;
};

// The rows. Values of rows whose key is "Password" (any case) answer the mask in every role
// (display, edit, tool tip, status tip, accessibility, drag data), never the value or its
// length; Value() gives the stored value to the program.
class TValueListModel : public QAbstractTableModel {
 public:
  explicit TValueListModel(QObject *parent = nullptr);

  static const char *const Mask;                  // "********"
  static bool IsMaskedKey(const std::string &key);  // "Password", without case
  // Whether a key can be written to an INI file and read back the same: not empty, no "=",
  // no line break, no leading or trailing blank, not starting with "[", ";" or "#".
  static bool IsValidKey(const std::string &key);
  // A value holds no line break.
  static bool IsValidValue(const std::string &value);

  int RowCount() const { return static_cast<int>(FRows.size()); }
  const std::string &Key(int row) const { return FRows.at(static_cast<size_t>(row)).key; }
  const std::string &Value(int row) const { return FRows.at(static_cast<size_t>(row)).value; }
  // Return false (nothing changed) for a refused key or value.
  bool SetKey(int row, const std::string &key);
  bool SetValue(int row, const std::string &value);
  int FindRow(const std::string &key) const;  // without case; -1
  TItemProp &ItemProp(int row) { return FRows.at(static_cast<size_t>(row)).prop; }
  const TItemProp &ItemProp(int row) const { return FRows.at(static_cast<size_t>(row)).prop; }

  // Name=value lines; loading clears the item props. A line without "=" is a key with an
  // empty value. Rows with an empty key are left out of GetStrings.
  void SetStrings(const TStrings &lines);
  void GetStrings(TStrings &lines) const;
  // Raises EInvalidOperation for a key that IsValidKey refuses (an empty key is allowed for a
  // row the user is about to name). Returns the new row.
  int InsertRow(const std::string &key, const std::string &value, bool append, int before = 0);
  void DeleteRow(int row);
  void Clear();

  TKeyOptions KeyOptions() const { return FKeyOptions; }
  void SetKeyOptions(TKeyOptions value) { FKeyOptions = value; }
  void SetTitles(const std::string &key, const std::string &value);

  // Every real change of the rows, by the user or by the program.
  std::function<void()> OnStringsChange;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

 private:
  struct Row {
    std::string key, value;
    TItemProp prop;
  };
  void Changed();
  std::vector<Row> FRows;
  TKeyOptions FKeyOptions;
  std::string FKeyTitle = "Key", FValueTitle = "Value";
};

// The editor: a two-column table over a TValueListModel. Cell editors commit every keystroke
// (a toolbar command that does not take the focus still finds the typed text in the rows);
// a masked row is edited in a password field that starts empty and stores only what is typed.
// Insert adds a row (keyAdd), Ctrl+Delete removes the current one (keyDelete); Copy copies
// what the cell shows.
class TValueListEditor : public QTableView {
 public:
  explicit TValueListEditor(QWidget *parent = nullptr);

  TValueListModel *Rows() const { return FModel; }
  int RowCount() const { return FModel->RowCount(); }
  std::string Keys(int row) const { return FModel->Key(row); }
  // The value under key (without case); empty when absent. Setting a missing key appends it.
  std::string Values(const std::string &key) const;
  void SetValues(const std::string &key, const std::string &value);
  TItemProp &ItemProps(int row) { return FModel->ItemProp(row); }
  void SetStrings(const TStrings &lines) { FModel->SetStrings(lines); }
  void GetStrings(TStrings &lines) const { FModel->GetStrings(lines); }
  void Clear() { FModel->Clear(); }
  TKeyOptions KeyOptions() const { return FModel->KeyOptions(); }
  void SetKeyOptions(TKeyOptions value) { FModel->SetKeyOptions(value); }
  void SetColWidths(int keyWidth, int valueWidth);
  // The strings-changed event (the model's).
  void SetOnStringsChange(std::function<void()> handler) { FModel->OnStringsChange = std::move(handler); }

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  TValueListModel *FModel;
};

}  // namespace Plexaro
