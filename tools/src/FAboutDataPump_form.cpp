// The component tree of the data pump's About box.
#include <QPalette>

#include "tools/src/FAboutDataPump.h"

namespace Plexaro {

void TfmAboutDataPump::BuildForm() {
  setObjectName("fmAboutDataPump");
  SetCaption("Information");
  SetClientSize(350, 165);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  QFont font("Segoe UI");
  font.setPixelSize(11);
  setFont(font);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(268, 129, 74, 28);
  // BindModalResult makes a click on OK end the modal form with mrOk.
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
  // Autofill together with the Button role paints the label on the button-face colour instead of
  // leaving it transparent.
  lbCopyright->setAutoFillBackground(true);  // its own button-face background
  lbCopyright->setBackgroundRole(QPalette::Button);
  lbCopyright->setStyleSheet("color: navy;");
  // A click opens the web address through OpenAboutWebAddress. The pointing cursor, underline and
  // navy colour mark the label as a link.
  lbCopyright->OnClick = [this] { HyperLinkClick(); };

  Bevel = new TBevel(this);
  Bevel->setObjectName("Bevel");
  Bevel->setGeometry(8, 104, 332, 2);

  lbAppName = new TLabel(this);
  lbAppName->setObjectName("lbAppName");
  // The title starts right of the 32-pixel icon and is 32 pixels high. With word wrap and no
  // autosize, a long title breaks onto a second line instead of widening the label.
  lbAppName->setGeometry(42, 5, 298, 32);
  lbAppName->SetAutoSize(false);
  lbAppName->setWordWrap(true);
  lbAppName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont title = font;
  title.setPixelSize(13);
  title.setBold(true);
  lbAppName->setFont(title);
  // This text is only a placeholder; ShowVersionInfo replaces it with the application's title.
  lbAppName->SetCaption("Application Title");

  lbVersion = new TLabel(this);
  lbVersion->setObjectName("lbVersion");
  lbVersion->setGeometry(4, 43, 180, 13);
  // The caption is the format that ShowVersionInfo passes to AboutVersionLine. It must keep four
  // %d and then one %s, in that order.
  lbVersion->SetCaption("Version %d.%d (Build %d.%d) of %s");

  Icon = new TImage(this);
  Icon->setObjectName("Icon");
  // The image stays empty here; FormCreate sets the application icon.
  Icon->setGeometry(4, 5, 32, 32);
}

}  // namespace Plexaro
