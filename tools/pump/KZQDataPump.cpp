// The data pump program: the application object, its title with the build's tag, and the
// wizard window as its main window; the builds for the oldest compiler also start their help
// bridge. The program reads no command line.
#include <QApplication>

#include "platform/gui/Application.h"
#include "plexaro_build.h"
#include "tools/common/D6OnHelpFix.h"
#include "tools/pump/FWizardPump.h"
#include "tools/common/conHTMLHelp.h"

using namespace Plexaro;

int main(int argc, char *argv[]) {
  QApplication application(argc, argv);
  if constexpr (Build::IsOldestBuild) {
    conHTMLHelpInitialize();
    D6OnHelpFixInitialize();
  }
  Application().SetTitle(std::string("Plexaro Data pump tool ") + Build::Tag);
  int result = 0;
  {
    TfmWizardPump fmWizardPump;
    fmWizardPump.show();
    result = QApplication::exec();
  }
  if constexpr (Build::IsOldestBuild) {
    D6OnHelpFixFinalize();
    conHTMLHelpFinalize();
  }
  return result;
}
