// The administrator's main routine: the application object with its title, the driver-choice
// dialog behind the prompts' option choice, the main window, and the message loop. The program
// reads no command line.
#include <memory>

#include <QApplication>

#include "platform/gui/Application.h"
#include "plexaro_build.h"
#include "src/KZQDbTables.h"
#include "tools/common/D6OnHelpFix.h"
#include "tools/admin/FQuorvane.h"
#include "tools/admin/FSelectOption.h"
#include "tools/common/conHTMLHelp.h"

using namespace Plexaro;

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  if constexpr (Build::IsOldestBuild) {
    // The oldest builds route every help request through their own bridge.
    conHTMLHelpInitialize();
    D6OnHelpFixInitialize();
  }
  // The oldest build's administrator opens its statements as written, ".DBF" and all.
  SetKZQQueryRemovesDbfExtension(!Build::IsOldestBuild);
  Application().SetTitle(std::string("Plexaro Administrator ") + Build::Tag);
  auto prompts = std::make_unique<QtPrompts>();
  prompts->OptionChooser = [](const std::string &caption, const std::string &options) {
    return SelectOption(options, fmQuorvane ? fmQuorvane->font() : QApplication::font(), caption);
  };
  Application().SetPrompts(std::move(prompts));
  auto window = std::make_unique<TfmQuorvane>();
  window->show();
  const int result = app.exec();
  window.reset();
  if constexpr (Build::IsOldestBuild) {
    D6OnHelpFixFinalize();
    conHTMLHelpFinalize();
  }
  return result;
}
