// The option dialog's handlers and the routine that shows it.
#include "tools/admin/FSelectOption.h"

#include <QPushButton>

namespace Plexaro {

TfmSelectOption::TfmSelectOption(QWidget *AOwner) : TForm(AOwner) {
  BuildForm();
}

TfmSelectOption::TfmSelectOption(QWidget *AOwner, const QFont &NewFont, const TStringList &Opzioni,
                                 const std::string &Titolo, int NewWidth, int NewHeight)
    : TfmSelectOption(AOwner) {
  setFont(NewFont);
  if (NewWidth != 0) SetWidth(NewWidth);
  if (NewHeight != 0) SetHeight(NewHeight);
  std::vector<std::string> items;
  for (int i = 0; i < Opzioni.Count(); ++i) items.push_back(Opzioni.Strings(i));
  gb->SetItems(items);
  gb->SetItemIndex(0);  // with no options there is nothing to choose and the index stays -1
  SetCaption(Titolo);
}

std::unique_ptr<TfmSelectOption> TfmSelectOption::CreateSelectOption(QWidget *AOwner, const QFont &NewFont,
                                                                     const TStringList &Opzioni,
                                                                     const std::string &Titolo, int NewWidth,
                                                                     int NewHeight) {
  return std::make_unique<TfmSelectOption>(AOwner, NewFont, Opzioni, Titolo, NewWidth, NewHeight);
}

void TfmSelectOption::FormShow() {
  // The arrow keys then move the choice at once.
  if (gb->isVisible() && gb->isEnabled()) gb->FocusChoice();
}

int SelectOption(const std::string &options, const QFont &font, const std::string &title) {
  TStringList list;
  list.SetText(options);
  auto dialog = TfmSelectOption::CreateSelectOption(nullptr, font, list, title, 0, 20 * list.Count() + 100);
  return dialog->ShowModal() == mrOk ? dialog->gb->ItemIndex() : -1;
}

}  // namespace Plexaro
