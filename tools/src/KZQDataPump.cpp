// The data pump program: the application object, its title with the build's tag, and the
// wizard window as its main window. The program reads no command line.
#include <QApplication>

#include "platform/gui/Application.h"
#include "plexaro_build.h"
#include "tools/src/FWizardPump.h"

using namespace Plexaro;

int main(int argc, char *argv[]) {
  QApplication application(argc, argv);
  Application().SetTitle(std::string("Plexaro Data pump tool ") + Build::Tag);
  TfmWizardPump fmWizardPump;
  fmWizardPump.show();
  return QApplication::exec();
}
