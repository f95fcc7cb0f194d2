// The administrator's About box: the application icon and title, the version line of the
// program file, our copyright notice as a link to our web site, and OK.
#pragma once

#include <QPushButton>

#include "platform/gui/Forms.h"
#include "tools/src/AboutBox.h"

namespace Plexaro {

class TfmAboutQJW : public TForm {
 public:
  explicit TfmAboutQJW(QWidget *AOwner);

  QPushButton *OKButton = nullptr;
  TLabel *lbCopyright = nullptr;
  TLabel *lbAppName = nullptr;
  TLabel *lbVersion = nullptr;
  TImage *Icona = nullptr;
  TBevel *Bevel = nullptr;

  void FormCreate();
  void HyperLinkClick();

 private:
  void BuildForm();  // FAboutQJW_form.cpp
  void UpdateInfo();
  void ShowVersionInfo();
};

}  // namespace Plexaro
