// The oldest builds' viewer for the help manager: every keyword, topic, context and contents
// request of the help system becomes a WinHelp-style command through Application.HelpCommand,
// which the HTML Help handler carries out. A selector answers the manager's choices without a
// dialog, and a WinHelp tester makes the class library's WinHelp viewer decline everything.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/HelpManager.h"

class QWidget;

namespace Plexaro {

extern const char *const ViewerName;  // "D6OnHelpFix"

class THTMLHelpViewer : public ICustomHelpViewer, public IExtendedHelpViewer {
 public:
  std::string GetViewerName() override;
  int UnderstandsKeyword(const std::string &helpString) override;
  std::unique_ptr<TStringList> GetHelpStrings(const std::string &helpString) override;
  bool CanShowTableOfContents() override;
  void ShowTableOfContents() override;
  void ShowHelp(const std::string &helpString) override;
  void NotifyID(int viewerID) override;
  void SoftShutDown() override;
  void ShutDown() override;
  bool UnderstandsTopic(const std::string &topic) override;
  void DisplayTopic(const std::string &topic) override;
  bool UnderstandsContext(int contextID, const std::string &helpFileName) override;
  void DisplayHelpByContext(int contextID, const std::string &helpFileName) override;

  std::string ResolveHelpFile(const std::string &name);
  void ReleaseHelpManager();
  void SetPopupPosition();

  int FViewerNumber = 0;
  std::shared_ptr<IHelpManager> FManager;
};

class THelpSelector : public IHelpSelector {
 public:
  int SelectKeyword(TStrings &keywords) override;
  int TableOfContents(TStrings &contents) override;
};

class TWinHelpTester : public IWinHelpTester {
 public:
  bool CanShowALink(const std::string &aLink, const std::string &fileName) override;
  bool CanShowTopic(const std::string &topic, const std::string &fileName) override;
  bool CanShowContext(int context, const std::string &fileName) override;
  std::unique_ptr<TStringList> GetHelpStrings(const std::string &aLink) override;
  std::string GetHelpPath() override;
  std::string GetDefaultHelpFile() override;
};

// Whether a control offers help of its own: a context that is not 0 with the help type
// htContext, or a keyword that is not empty with htKeyword.
bool ControlOffersHelp(const QWidget *control);
void InstallWinHelpTester(bool install);

// The unit's viewer while the unit is initialized, else nullptr.
THTMLHelpViewer *D6OnHelpFixViewer();
// Unit start and end (start: the tester, the selector, the viewer, the selector handed to the
// help system, the viewer registered; end: in the reverse sense).
void D6OnHelpFixInitialize();
void D6OnHelpFixFinalize();

}  // namespace Plexaro
