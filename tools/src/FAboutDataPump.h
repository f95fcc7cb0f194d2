// The data pump's About box: the application icon and title, the version line of the program
// file, our copyright notice as a link to our web site, and OK.
#pragma once

#include <QPushButton>

#include "platform/gui/Forms.h"
#include "tools/src/AboutBox.h"

namespace Plexaro {

class TfmAboutDataPump : public TForm {
 public:
  explicit TfmAboutDataPump(QWidget *AOwner);

  QPushButton *OKButton = nullptr;
  TLabel *lbCopyright = nullptr;
  TBevel *Bevel = nullptr;
  TLabel *lbAppName = nullptr;
  TLabel *lbVersion = nullptr;
  TImage *Icon = nullptr;

  void FormCreate();
  void HyperLinkClick();

 private:
  void BuildForm();  // FAboutDataPump_form.cpp
  void UpdateInfo();
  void ShowVersionInfo();
};

}  // namespace Plexaro
