// The administrator's About box: its caption names the application title.
#pragma once

#include "tools/common/AboutBox.h"

namespace Plexaro {

class TfmAboutQJW : public TAboutForm {
 public:
  explicit TfmAboutQJW(QWidget *AOwner);

  TImage *Icona = Image;
};

}  // namespace Plexaro
