// The option dialog: a list of options shown as radio buttons, returning the index of the one
// chosen. The administrator's New command picks a new alias's driver with it.
#pragma once

#include <memory>
#include <string>

#include <QFont>

#include "platform/gui/DataControls.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Strings.h"

class QPushButton;

namespace Plexaro {

class TfmSelectOption : public TForm {
 public:
  // The form as designed (caption "Select driver", no options).
  explicit TfmSelectOption(QWidget *AOwner);
  // The form with NewFont, the lines of Opzioni as options (the first one chosen) and Titolo
  // as caption; NewWidth and NewHeight, when not 0, replace the designed width and height.
  TfmSelectOption(QWidget *AOwner, const QFont &NewFont, const TStringList &Opzioni, const std::string &Titolo,
                  int NewWidth, int NewHeight);
  static std::unique_ptr<TfmSelectOption> CreateSelectOption(QWidget *AOwner, const QFont &NewFont,
                                                             const TStringList &Opzioni, const std::string &Titolo,
                                                             int NewWidth, int NewHeight);

  TPanel *paBottom = nullptr;
  TPanel *paButtons = nullptr;
  QPushButton *bbOK = nullptr;
  QPushButton *bbCancel = nullptr;
  TRadioGroup *gb = nullptr;

  void FormShow();

 private:
  void BuildForm();  // FSelectOption_form.cpp
};

// Shows the dialog modally for the options text (one option a line), with font and title;
// the index of the option chosen with Select (or Enter), -1 for Exit, Esc or the close box.
int SelectOption(const std::string &options, const QFont &font, const std::string &title);

}  // namespace Plexaro
