// The class library's help manager with pluggable viewers: viewers register and are offered
// each request in the order of their registration; a selector chooses where several could
// serve it; the built-in WinHelp viewer first asks the WinHelp tester, when one is set.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/Strings.h"

namespace Plexaro {

class ICustomHelpViewer {
 public:
  virtual ~ICustomHelpViewer() = default;
  virtual std::string GetViewerName() = 0;
  virtual int UnderstandsKeyword(const std::string &helpString) = 0;
  virtual std::unique_ptr<TStringList> GetHelpStrings(const std::string &helpString) = 0;
  virtual bool CanShowTableOfContents() = 0;
  virtual void ShowTableOfContents() = 0;
  virtual void ShowHelp(const std::string &helpString) = 0;
  virtual void NotifyID(int viewerID) = 0;
  virtual void SoftShutDown() = 0;
  virtual void ShutDown() = 0;
};

class IExtendedHelpViewer {
 public:
  virtual ~IExtendedHelpViewer() = default;
  virtual bool UnderstandsTopic(const std::string &topic) = 0;
  virtual void DisplayTopic(const std::string &topic) = 0;
  virtual bool UnderstandsContext(int contextID, const std::string &helpFileName) = 0;
  virtual void DisplayHelpByContext(int contextID, const std::string &helpFileName) = 0;
};

class IHelpSelector {
 public:
  virtual ~IHelpSelector() = default;
  // The index of the chosen line among keyword entries offered by several viewers (sorted).
  virtual int SelectKeyword(TStrings &keywords) = 0;
  // The index of the chosen viewer name among those that offer a table of contents.
  virtual int TableOfContents(TStrings &contents) = 0;
};

class IHelpManager {
 public:
  virtual ~IHelpManager() = default;
  virtual std::string GetHelpFile() = 0;
  // Drops the viewer of that number; the manager's reference to it goes.
  virtual void Release(int viewerID) = 0;
};

class IHelpSystem {
 public:
  virtual ~IHelpSystem() = default;
  virtual void ShowHelp(const std::string &helpString, const std::string &helpFileName) = 0;
  virtual void ShowContextHelp(int contextID, const std::string &helpFileName) = 0;
  virtual void ShowTableOfContents() = 0;
  virtual void ShowTopicHelp(const std::string &topic, const std::string &helpFileName) = 0;
  virtual void AssignHelpSelector(std::shared_ptr<IHelpSelector> selector) = 0;
};

// The WinHelp viewer's questions; with a tester set it asks before it accepts a request.
class IWinHelpTester {
 public:
  virtual ~IWinHelpTester() = default;
  virtual bool CanShowALink(const std::string &aLink, const std::string &fileName) = 0;
  virtual bool CanShowTopic(const std::string &topic, const std::string &fileName) = 0;
  virtual bool CanShowContext(int context, const std::string &fileName) = 0;
  virtual std::unique_ptr<TStringList> GetHelpStrings(const std::string &aLink) = 0;
  virtual std::string GetHelpPath() = 0;
  virtual std::string GetDefaultHelpFile() = 0;
};

// The WinHelp viewer's tester reference; empty unless a program sets it.
std::shared_ptr<IWinHelpTester> &WinHelpTester();

// The application's help system, created with the built-in WinHelp viewer on first use.
std::shared_ptr<IHelpSystem> GetHelpSystem();
// Registers a viewer (the manager keeps it) and hands back the manager; returns the viewer's
// number, which the viewer also receives through NotifyID.
int RegisterViewer(std::shared_ptr<ICustomHelpViewer> viewer, std::shared_ptr<IHelpManager> &manager);
// The WinHelp viewer's name, and what it was asked to show (there is no WinHelp to show it).
extern const char *const WinHelpViewerName;
int WinHelpViewerRequestCount();
// Drops every viewer and the selector (program exit; tests start afresh with it).
void ResetHelpSystem();

}  // namespace Plexaro
