// The oldest builds' application-wide help handler: every WinHelp-style help command of the
// program is carried out with HTML Help on the application's help file.
#pragma once

#include "platform/gui/Help.h"

namespace Plexaro {

class TconHTMLHelp {
 public:
  // The application's OnHelp event: maps the command, calls HtmlHelpA and reports the request
  // handled, with callHelp False so that nothing else serves it.
  bool HelpHandler(unsigned command, const THelpData &data, bool &callHelp);
};

// The HTML Help command and data that a WinHelp command is carried out with.
struct THtmlHelpRequest {
  unsigned Command;
  THelpData Data;
};
THtmlHelpRequest MapHelpCommand(unsigned command, const THelpData &data);

// Unit start and end: install the handler as the application's OnHelp, and clear it again.
void conHTMLHelpInitialize();
void conHTMLHelpFinalize();

}  // namespace Plexaro
