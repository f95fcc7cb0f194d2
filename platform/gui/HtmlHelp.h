// The HTML Help entry point of the oldest builds' help bridge. It drives the application's help
// viewer (the compiled help viewer window); tests put a recording hook in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/Help.h"

class QWidget;

namespace Plexaro {

enum THtmlHelpCommand : unsigned {
  HH_DISPLAY_TOPIC = 0x00,
  HH_DISPLAY_TOC = 0x01,
  HH_DISPLAY_INDEX = 0x02,
  HH_HELP_CONTEXT = 0x0F,
  HH_CLOSE_ALL = 0x12,
};

using THtmlHelpHook =
    std::function<intptr_t(QWidget *caller, const std::string &file, unsigned command, const THelpData &data)>;

// Carries out one HTML Help command on the help file: a context's page, the index at a keyword,
// the contents, the default topic, or closing every help window. Returns 0.
intptr_t HtmlHelpA(QWidget *caller, const std::string &file, unsigned command, const THelpData &data);
// Replaces what HtmlHelpA does (an empty hook restores the viewer); returns the previous hook.
THtmlHelpHook SetHtmlHelpHook(THtmlHelpHook hook);

}  // namespace Plexaro
