// The component tree of the option dialog.
#include <QBoxLayout>
#include <QPushButton>
#include <QStyle>

#include "tools/admin/FSelectOption.h"

namespace Plexaro {

// BuildForm sets the Select and Exit buttons' modal results; SelectOption reads the group's
// ItemIndex only when the modal result is mrOk.
void TfmSelectOption::BuildForm() {
  setObjectName("fmSelectOption");
  // The constructor that takes options replaces this caption with its title.
  SetCaption("Select driver");
  SetClientSize(292, 273);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  OnShow = [this] { FormShow(); };

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  gb = new TRadioGroup(this);
  gb->setObjectName("gb");
  gb->setTitle("DbExpress Drivers");
  // Stretch factor 1 gives the radio group all height beyond the 37-pixel bottom panel, so
  // SelectOption's height of 20 per option plus 100 gives three options a form 160 high.
  layout->addWidget(gb, 1);

  paBottom = new TPanel(this);
  paBottom->setObjectName("paBottom");
  paBottom->setFixedHeight(37);
  layout->addWidget(paBottom);
  auto *bottom = new QHBoxLayout(paBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  // The stretch pushes the 171-pixel button panel to the right edge.
  bottom->addStretch(1);

  paButtons = new TPanel(paBottom);
  paButtons->setObjectName("paButtons");
  paButtons->SetBevelOuter(bvLowered);
  paButtons->setFixedWidth(171);
  bottom->addWidget(paButtons);

  bbOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "Select", paButtons);
  bbOK->setObjectName("bbOK");
  bbOK->setGeometry(6, 5, 78, 27);
  bbOK->setDefault(true);
  BindModalResult(bbOK, mrOk);

  bbCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Exit", paButtons);
  bbCancel->setObjectName("bbCancel");
  bbCancel->setGeometry(88, 5, 78, 27);
  // Without auto-default, focusing Exit does not take over Enter, which keeps pressing Select.
  bbCancel->setAutoDefault(false);
  BindModalResult(bbCancel, mrCancel);

  setTabOrder(bbOK, bbCancel);
}

}  // namespace Plexaro
