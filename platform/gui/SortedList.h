// Orders of names that do not depend on the locale: ordinal comparison with ASCII case folded,
// ties broken case-sensitively; and a list box that keeps its items in that order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QListWidget>

namespace Plexaro {

// <0, 0, >0: CompareText first, CompareStr on a tie, so "abc" < "ABD" and "ABC" < "abc".
int CompareNames(std::string_view a, std::string_view b);
inline bool NameLess(std::string_view a, std::string_view b) {
  return CompareNames(a, b) < 0;
}
// Sorts stably by CompareNames.
void SortNames(std::vector<std::string> &names);

// A list box of texts. While Sorted, every item goes to its place by CompareNames (Qt's own
// sorting would compare UTF-16 code units with case).
class TListBox : public QListWidget {
 public:
  explicit TListBox(QWidget *parent = nullptr);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  std::vector<std::string> Items() const;
  // Replaces the items (sorted when Sorted); the selection is cleared.
  void SetItems(const std::vector<std::string> &items);
  int Count() const { return count(); }
  std::string Item(int index) const;
  int Add(const std::string &item);  // the new item's index
  void Delete(int index);
  void Clear() { clear(); }
  // The first item equal to text without ASCII case; -1.
  int IndexOf(const std::string &text) const;
  // The current item; -1 when none. Setting -1 clears the current item and the selection.
  int ItemIndex() const;
  void SetItemIndex(int index);
  int SelCount() const { return static_cast<int>(selectedItems().size()); }
  bool Selected(int index) const;
  void SetSelected(int index, bool value);

 private:
  bool FSorted = false;
};

}  // namespace Plexaro
