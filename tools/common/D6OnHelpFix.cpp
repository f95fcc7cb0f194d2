// The viewer turns requests into WinHelp commands: a keyword is sent as text cut to 255
// characters (the class library's buffer size), a topic as the keyword topic + "zzz", a context
// after the popup position of the control that asks for help.
#include "tools/common/D6OnHelpFix.h"

#include <QApplication>
#include <QWidget>

#include "platform/gui/Application.h"

namespace Plexaro {

// GetViewerName falls back to this constant while viewerName is empty, and THelpSelector looks for
// it among the contents entries.
const char *const ViewerName = "D6OnHelpFix";

namespace {

std::string viewerName;
// Not owning: the viewer's shared_ptr goes to RegisterViewer.
THTMLHelpViewer *unitViewer = nullptr;
std::shared_ptr<IHelpSelector> unitSelector;

// At most 255 characters (code points, so a keyword is never cut inside a character).
std::string CutTo255(const std::string &s) {
  size_t chars = 0, at = 0;
  while (at < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[at]);
    // Length from the lead byte: below 0x80 one, 110xxxxx two, 1110xxxx three, 11110xxx four, any
    // other byte one; "é" (C3 A9) is one character.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // The test comes before advancing, so 300 ASCII characters give the first 255 bytes, and
    // exactly 255 characters come back whole.
    if (chars == 255) return s.substr(0, at);
    at += len;
    ++chars;
  }
  return s;
}

void SendKeyword(THTMLHelpViewer &viewer, const std::string &keyword) {
  std::string buffer = CutTo255(keyword);
  viewer.SetPopupPosition();
  Application().HelpCommand(HELP_KEY, THelpData(buffer));
}

}  // namespace

std::string THTMLHelpViewer::GetViewerName() { return viewerName.empty() ? ViewerName : viewerName; }

int THTMLHelpViewer::UnderstandsKeyword(const std::string &) { return 1; }

std::unique_ptr<TStringList> THTMLHelpViewer::GetHelpStrings(const std::string &helpString) {
  auto list = std::make_unique<TStringList>();
  list->Add(GetViewerName() + ": " + helpString);
  return list;
}

bool THTMLHelpViewer::CanShowTableOfContents() { return true; }

void THTMLHelpViewer::ShowTableOfContents() { Application().HelpCommand(HELP_CONTENTS, THelpData(0)); }

void THTMLHelpViewer::ShowHelp(const std::string &helpString) { SendKeyword(*this, helpString); }

void THTMLHelpViewer::NotifyID(int viewerID) { FViewerNumber = viewerID; }

void THTMLHelpViewer::SoftShutDown() {}

// Unlike ReleaseHelpManager, only the reference is dropped; the manager is not told through
// Release.
void THTMLHelpViewer::ShutDown() {
  SoftShutDown();
  FManager.reset();
}

bool THTMLHelpViewer::UnderstandsTopic(const std::string &) { return true; }

void THTMLHelpViewer::DisplayTopic(const std::string &topic) { SendKeyword(*this, topic + "zzz"); }

bool THTMLHelpViewer::UnderstandsContext(int, const std::string &) { return true; }

void THTMLHelpViewer::DisplayHelpByContext(int contextID, const std::string &) {
  SetPopupPosition();
  // The WinHelp viewer must not serve the command meanwhile; its tester comes back however the
  // command ends.
  struct Restore {
    std::shared_ptr<IWinHelpTester> saved = std::move(WinHelpTester());
    ~Restore() { WinHelpTester() = std::move(saved); }
  } restore;
  Application().HelpCommand(HELP_CONTEXT, THelpData(contextID));
}

std::string THTMLHelpViewer::ResolveHelpFile(const std::string &name) {
  // A given name wins; an empty one is asked of the manager, and stays empty when there is none.
  if (!name.empty() || !FManager) return name;
  return FManager->GetHelpFile();
}

void THTMLHelpViewer::ReleaseHelpManager() {
  SoftShutDown();
  if (!FManager) return;
  // Moving out empties FManager, so a repeated call stops at the check above.
  std::shared_ptr<IHelpManager> manager = std::move(FManager);
  int number = FViewerNumber;
  // The manager may drop the last reference to this viewer: nothing of it is touched after.
  manager->Release(number);
}

void THTMLHelpViewer::SetPopupPosition() {
  // Walks up from the focused widget; the first control offering help decides, and with none no
  // position command is sent.
  for (QWidget *control = QApplication::focusWidget(); control; control = control->parentWidget())
    if (ControlOffersHelp(control)) {
      QPoint origin = control->mapToGlobal(QPoint(0, 0));
      // X in the low 16 bits, y in the next 16, each masked: (100, 200) packs to 100 + 200 × 65536
      // = 13107300.
      int64_t packed = (int64_t(origin.x()) & 0xFFFF) | ((int64_t(origin.y()) & 0xFFFF) << 16);
      Application().HelpCommand(HELP_SETPOPUP_POS, THelpData(packed));
      return;
    }
}

// 0 takes the first keyword without asking the user.
int THelpSelector::SelectKeyword(TStrings &) { return 0; }

int THelpSelector::TableOfContents(TStrings &contents) {
  // The last entry equal to ViewerName wins; with none, entry 0 is chosen.
  int found = 0;
  for (int i = 0; i < contents.Count(); ++i)
    if (contents.Strings(i) == ViewerName) found = i;
  return found;
}

// Each query answers no or empty, so the WinHelp viewer serves nothing; only the default help file
// is given, from the unit viewer.
bool TWinHelpTester::CanShowALink(const std::string &, const std::string &) { return false; }
bool TWinHelpTester::CanShowTopic(const std::string &, const std::string &) { return false; }
bool TWinHelpTester::CanShowContext(int, const std::string &) { return false; }
std::unique_ptr<TStringList> TWinHelpTester::GetHelpStrings(const std::string &) {
  return std::make_unique<TStringList>();
}
std::string TWinHelpTester::GetHelpPath() { return {}; }
std::string TWinHelpTester::GetDefaultHelpFile() {
  return unitViewer ? unitViewer->ResolveHelpFile("") : std::string();
}

bool ControlOffersHelp(const QWidget *control) {
  switch (TApplication::HelpTypeOf(control)) {
    case htContext: return TApplication::OwnHelpContext(control) != 0;
    case htKeyword: return !TApplication::HelpKeywordOf(control).empty();
  }
  return false;
}

void InstallWinHelpTester(bool install) {
  auto &tester = WinHelpTester();
  if (install) {
    // A tester already present is kept, whatever its class; removing when none is set does
    // nothing.
    if (!tester) tester = std::make_shared<TWinHelpTester>();
  } else if (tester) {
    tester.reset();
  }
}

THTMLHelpViewer *D6OnHelpFixViewer() { return unitViewer; }

void D6OnHelpFixInitialize() {
  viewerName = ViewerName;
  InstallWinHelpTester(true);
  unitSelector = std::make_shared<THelpSelector>();
  auto viewer = std::make_shared<THTMLHelpViewer>();
  unitViewer = viewer.get();
  GetHelpSystem()->AssignHelpSelector(unitSelector);
  // RegisterViewer is given the viewer's FManager, which ReleaseHelpManager and ResolveHelpFile
  // later use.
  RegisterViewer(viewer, viewer->FManager);
}

void D6OnHelpFixFinalize() {
  unitSelector.reset();
  // ReleaseHelpManager may free the viewer, so the pointer is cleared straight after and not used
  // again.
  if (unitViewer && unitViewer->FManager) unitViewer->ReleaseHelpManager();
  unitViewer = nullptr;
  viewerName.clear();
}

}  // namespace Plexaro
