// The name order and the sorted list box.
#include "platform/gui/SortedList.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

// Returns CompareText's result unless it is 0; only names equal without ASCII case fall through to
// CompareStr, so case decides only between such names.
int CompareNames(std::string_view a, std::string_view b) {
  int r = CompareText(a, b);
  return r != 0 ? r : CompareStr(a, b);
}

void SortNames(std::vector<std::string> &names) {
  // stable_sort keeps the input order of names CompareNames calls equal, and Add's search places a
  // new equal name after them in the same way.
  std::stable_sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) { return NameLess(a, b); });
}

TListBox::TListBox(QWidget *parent) : QListWidget(parent) {
  // Qt's own sorting stays off; every sorted order here comes from CompareNames.
  setSortingEnabled(false);
}

void TListBox::SetSorted(bool value) {
  if (FSorted == value) return;
  FSorted = value;
  // Switching on reorders the present items through SetItems, which also clears the selection;
  // switching off keeps the present order as it is.
  if (value) SetItems(Items());
}

std::vector<std::string> TListBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i) items.push_back(item(i)->text().toStdString());
  return items;
}

void TListBox::SetItems(const std::vector<std::string> &items) {
  std::vector<std::string> sorted = items;
  if (FSorted) SortNames(sorted);
  clear();
  for (const auto &text : sorted) addItem(QString::fromStdString(text));
}

std::string TListBox::Item(int index) const {
  QListWidgetItem *i = item(index);
  return i ? i->text().toStdString() : std::string();
}

int TListBox::Add(const std::string &text) {
  int at = count();
  if (FSorted) {
    int lo = 0, hi = count();
    // Upper-bound search: items "a","b","b","c" and text "b" give mid=2 ("b", <=0) so lo=3, then
    // mid=3 ("c", >0) so hi=3, and the item goes in at 3, after both "b"s.
    while (lo < hi) {  // after equal items, as a stable sort places them
      int mid = (lo + hi) / 2;
      if (CompareNames(Item(mid), text) <= 0) lo = mid + 1;
      else hi = mid;
    }
    at = lo;
  }
  insertItem(at, QString::fromStdString(text));
  return at;
}

void TListBox::Delete(int index) {
  // takeItem hands the removed item to the caller, so it is deleted here; an index with no item
  // gives nullptr and nothing is deleted.
  delete takeItem(index);
}

int TListBox::IndexOf(const std::string &text) const {
  for (int i = 0; i < count(); ++i)
    if (SameText(Item(i), text)) return i;
  return -1;
}

int TListBox::ItemIndex() const {
  // currentItem is checked so that a view without a current item reads as -1.
  return currentItem() ? currentRow() : -1;
}

void TListBox::SetItemIndex(int index) {
  // Any index outside 0..count()-1, not only -1, clears the current item and the selection.
  if (index < 0 || index >= count()) {
    setCurrentItem(nullptr);
    clearSelection();
    return;
  }
  setCurrentRow(index);
}

bool TListBox::Selected(int index) const {
  // An index with no item answers false.
  QListWidgetItem *i = item(index);
  return i && i->isSelected();
}

void TListBox::SetSelected(int index, bool value) {
  if (QListWidgetItem *i = item(index)) i->setSelected(value);
}

}  // namespace Plexaro
