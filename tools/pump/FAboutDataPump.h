// The data pump's About box: its caption stays "Information".
#pragma once

#include "tools/common/AboutBox.h"

namespace Plexaro {

class TfmAboutDataPump : public TAboutForm {
 public:
  explicit TfmAboutDataPump(QWidget *AOwner);

  TImage *Icon = Image;
};

}  // namespace Plexaro
