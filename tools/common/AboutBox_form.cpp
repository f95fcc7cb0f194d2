// The component tree of the About box.
#include <QPalette>
#include <QPushButton>

#include "tools/common/AboutBox.h"

namespace Plexaro {

void TAboutForm::BuildForm() {
  // Names and caption come from the layout; when CaptionNamesTitle is set, ShowVersionInfo later
  // replaces this caption.
  setObjectName(FLayout.FormName);
  SetCaption(FLayout.Caption);
  SetClientSize(350, 165);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  QFont font("Segoe UI");
  font.setPixelSize(11);
  // The link and title fonts below copy this one, changing only underline or size and weight.
  setFont(font);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  // Only the left edge differs per program; top 129 plus height 28 ends at 157, inside the
  // 165-high client area.
  OKButton->setGeometry(FLayout.OKButtonLeft, 129, 74, 28);
  OKButton->setDefault(true);  // Enter; Esc ends the form as Cancel does
  BindModalResult(OKButton, mrOk);

  lbCopyright = new TLabel(this);
  lbCopyright->setObjectName("lbCopyright");
  lbCopyright->setGeometry(4, 76, 151, 13);
  lbCopyright->SetCaption(AboutCopyright);
  lbCopyright->setCursor(Qt::PointingHandCursor);
  QFont link = font;
  link.setUnderline(true);
  lbCopyright->setFont(link);
  lbCopyright->setStyleSheet("color: navy;");
  if (FLayout.CopyrightOwnBackground) {
    lbCopyright->setAutoFillBackground(true);
    lbCopyright->setBackgroundRole(QPalette::Button);
  }
  lbCopyright->OnClick = [this] { HyperLinkClick(); };

  lbAppName = new TLabel(this);
  lbAppName->setObjectName("lbAppName");
  lbAppName->setGeometry(42, 5, FLayout.AppNameWidth, 32);
  // With auto-size off and word wrap on, a long title wraps within the 32-pixel height instead of
  // widening.
  lbAppName->SetAutoSize(false);
  lbAppName->setWordWrap(true);
  lbAppName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont title = font;
  title.setPixelSize(13);
  title.setBold(true);
  lbAppName->setFont(title);
  lbAppName->SetCaption("Application Title");

  lbVersion = new TLabel(this);
  lbVersion->setObjectName("lbVersion");
  lbVersion->setGeometry(4, 43, 180, 13);
  // This caption is the format ShowVersionInfo fills once: the four %d take major, minor, release
  // and build, and %s takes the date text.
  lbVersion->SetCaption("Version %d.%d (Build %d.%d) of %s");

  Image = new TImage(this);
  Image->setObjectName(FLayout.ImageName);
  Image->setGeometry(4, 5, 32, 32);

  Bevel = new TBevel(this);
  Bevel->setObjectName("Bevel");
  Bevel->setGeometry(8, 104, 332, 2);
}

}  // namespace Plexaro
