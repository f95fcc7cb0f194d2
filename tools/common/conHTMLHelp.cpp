// Help data travels as a typed value (a number or a text), so a keyword reaches HTML Help as
// text and never as an address squeezed into 32 bits.
#include "tools/common/conHTMLHelp.h"

#include <memory>

#include <QApplication>
#include <QWidget>

#include "platform/gui/Application.h"
#include "platform/gui/HtmlHelp.h"

namespace Plexaro {

namespace {

std::unique_ptr<TconHTMLHelp> &Instance() {
  static std::unique_ptr<TconHTMLHelp> instance;
  return instance;
}

// The calling window: the program's main window (the active one, else the first top level).
QWidget *MainWindow() {
  if (QWidget *active = QApplication::activeWindow()) return active;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible()) return w;
  return nullptr;
}

}  // namespace

THtmlHelpRequest MapHelpCommand(unsigned command, const THelpData &data) {
  switch (command & 0xFFFF) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP: return {HH_HELP_CONTEXT, data};
    case HELP_QUIT: return {HH_CLOSE_ALL, THelpData(0)};
    case HELP_CONTENTS: return {HH_DISPLAY_TOC, THelpData(0)};
    // The contents window opens at the file's default topic; the data of the request names no
    // topic, so 0 is passed.
    case HELP_FINDER: return {HH_DISPLAY_TOPIC, THelpData(0)};
    case HELP_KEY: return {HH_DISPLAY_INDEX, data};
    default: return {HH_DISPLAY_TOPIC, THelpData(0)};
  }
}

bool TconHTMLHelp::HelpHandler(unsigned command, const THelpData &data, bool &callHelp) {
  callHelp = false;
  THtmlHelpRequest request = MapHelpCommand(command, data);
  HtmlHelpA(MainWindow(), Application().HelpFile(), request.Command, request.Data);
  return true;
}

void conHTMLHelpInitialize() {
  Instance() = std::make_unique<TconHTMLHelp>();
  TconHTMLHelp *handler = Instance().get();
  Application().OnHelp = [handler](unsigned command, const THelpData &data, bool &callHelp) {
    return handler->HelpHandler(command, data, callHelp);
  };
}

void conHTMLHelpFinalize() {
  Application().OnHelp = nullptr;
  Instance().reset();
}

}  // namespace Plexaro
