// HtmlHelpA over the application's help viewer.
#include "platform/gui/HtmlHelp.h"

#include "platform/gui/Application.h"

namespace Plexaro {

namespace {

// One hook for the whole program, empty until SetHtmlHelpHook sets it.
THtmlHelpHook &Hook() {
  static THtmlHelpHook hook;
  return hook;
}

}  // namespace

intptr_t HtmlHelpA(QWidget *caller, const std::string &file, unsigned command, const THelpData &data) {
  // A set hook replaces the viewer entirely, and its result is returned unchanged.
  if (Hook()) return Hook()(caller, file, command, data);
  HelpViewer &viewer = Application().GetHelpViewer();
  switch (command) {
    // The 64-bit number is narrowed to int for the viewer.
    case HH_HELP_CONTEXT: viewer.ShowContext(file, static_cast<int>(data.Number)); break;
    case HH_DISPLAY_INDEX: viewer.ShowKeyword(file, data.Text); break;
    case HH_DISPLAY_TOC: viewer.ShowContents(file); break;
    case HH_CLOSE_ALL: viewer.CloseAll(); break;
    // Any other command, HH_DISPLAY_TOPIC included, shows the file's default topic.
    default: viewer.ShowTopic(file); break;
  }
  return 0;
}

THtmlHelpHook SetHtmlHelpHook(THtmlHelpHook hook) {
  // Moving the old hook out before assigning lets the caller restore it later.
  THtmlHelpHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace Plexaro
