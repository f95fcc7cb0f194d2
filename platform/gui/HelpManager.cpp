// The help manager keeps its viewers in registration order. A context or topic request goes to
// the first extended viewer that understands it; a keyword or a table of contents that several
// viewers offer goes to the one the selector picks (the first without a selector).
#include "platform/gui/HelpManager.h"

#include <vector>

#include "platform/gui/Application.h"

namespace Plexaro {

const char *const WinHelpViewerName = "WinHelp";

namespace {

int winHelpRequests = 0;

// Stands for the class library's WinHelp viewer: it accepts what its tester allows (all without
// a tester) and shows nothing, as there is no WinHelp here.
class TWinHelpViewer : public ICustomHelpViewer, public IExtendedHelpViewer {
 public:
  std::string GetViewerName() override { return WinHelpViewerName; }
  // Returns 1 when no tester is set or the tester accepts the link, else 0; the manager treats any
  // value above 0 as understood.
  int UnderstandsKeyword(const std::string &helpString) override {
    auto &tester = WinHelpTester();
    return !tester || tester->CanShowALink(helpString, "") ? 1 : 0;
  }
  // Without a tester, one entry is offered, prefixed with the viewer name: "Index" becomes
  // "WinHelp: Index".
  std::unique_ptr<TStringList> GetHelpStrings(const std::string &helpString) override {
    auto &tester = WinHelpTester();
    if (tester) return tester->GetHelpStrings(helpString);
    auto list = std::make_unique<TStringList>();
    list->Add(std::string(WinHelpViewerName) + ": " + helpString);
    return list;
  }
  bool CanShowTableOfContents() override { return true; }
  void ShowTableOfContents() override { ++winHelpRequests; }
  void ShowHelp(const std::string &) override { ++winHelpRequests; }
  void NotifyID(int) override {}
  void SoftShutDown() override {}
  void ShutDown() override {}
  bool UnderstandsTopic(const std::string &topic) override {
    auto &tester = WinHelpTester();
    return !tester || tester->CanShowTopic(topic, "");
  }
  void DisplayTopic(const std::string &) override { ++winHelpRequests; }
  bool UnderstandsContext(int context, const std::string &helpFileName) override {
    auto &tester = WinHelpTester();
    return !tester || tester->CanShowContext(context, helpFileName);
  }
  void DisplayHelpByContext(int, const std::string &) override { ++winHelpRequests; }
};

class THelpManager : public IHelpManager, public IHelpSystem,
                     public std::enable_shared_from_this<THelpManager> {
 public:
  struct Registered {
    int id;
    std::shared_ptr<ICustomHelpViewer> viewer;
  };

  // Numbers start at 1 and grow with each registration, and a released number is never given
  // again. NotifyID runs after the push, so the viewer is already listed when it learns its
  // number.
  int Register(std::shared_ptr<ICustomHelpViewer> viewer) {
    int id = ++FLastID;
    FViewers.push_back({id, viewer});
    viewer->NotifyID(id);
    return id;
  }

  std::string GetHelpFile() override { return Application().HelpFile(); }

  // Only the first entry with that number goes; an unknown number leaves the list unchanged.
  void Release(int viewerID) override {
    for (auto it = FViewers.begin(); it != FViewers.end(); ++it)
      if (it->id == viewerID) {
        auto keep = std::move(it->viewer);  // freed after the list no longer holds it
        FViewers.erase(it);
        return;
      }
  }

  // The help file name is ignored; each viewer decides only from the help string.
  void ShowHelp(const std::string &helpString, const std::string &) override {
    std::vector<Registered> able;
    for (auto &r : Snapshot())
      if (r.viewer->UnderstandsKeyword(helpString) > 0) able.push_back(r);
    if (able.empty()) return;
    // With one capable viewer or no selector, the earliest registered capable viewer serves the
    // request, and GetHelpStrings is never asked.
    if (able.size() == 1 || !FSelector) {
      able.front().viewer->ShowHelp(helpString);
      return;
    }
    TStringList entries;
    for (size_t i = 0; i < able.size(); ++i) {
      auto strings = able[i].viewer->GetHelpStrings(helpString);
      for (int j = 0; strings && j < strings->Count(); ++j)
        entries.AddObject(strings->Strings(j), reinterpret_cast<TObject *>(i + 1));
    }
    // Sorting reorders the entries, but each keeps its tag, so the selector's sorted index still
    // leads to the viewer that offered the line.
    entries.Sort();
    // If the capable viewers offered no strings, nothing is shown, even though some understood the
    // keyword.
    if (entries.Count() == 0) return;
    int chosen = FSelector->SelectKeyword(entries);
    // An index outside the list, such as -1 from a declined choice, shows nothing.
    if (chosen < 0 || chosen >= entries.Count()) return;
    auto which = reinterpret_cast<size_t>(entries.Objects(chosen)) - 1;
    able[which].viewer->ShowHelp(helpString);
  }

  // Only viewers that also implement IExtendedHelpViewer are asked. The first in registration
  // order that understands the context shows it, and with none nothing happens.
  void ShowContextHelp(int contextID, const std::string &helpFileName) override {
    for (auto &r : Snapshot())
      if (auto *extended = dynamic_cast<IExtendedHelpViewer *>(r.viewer.get()))
        if (extended->UnderstandsContext(contextID, helpFileName)) {
          extended->DisplayHelpByContext(contextID, helpFileName);
          return;
        }
  }

  void ShowTableOfContents() override {
    std::vector<Registered> able;
    for (auto &r : Snapshot())
      if (r.viewer->CanShowTableOfContents()) able.push_back(r);
    if (able.empty()) return;
    size_t chosen = 0;
    // The selector receives the names in registration order, so its index picks from able
    // directly; an index out of range shows nothing.
    if (able.size() > 1 && FSelector) {
      TStringList names;
      for (auto &r : able) names.Add(r.viewer->GetViewerName());
      int index = FSelector->TableOfContents(names);
      if (index < 0 || size_t(index) >= able.size()) return;
      chosen = size_t(index);
    }
    able[chosen].viewer->ShowTableOfContents();
  }

  // Same search as context help: the first extended viewer that understands the topic displays it,
  // and the help file name is ignored.
  void ShowTopicHelp(const std::string &topic, const std::string &) override {
    for (auto &r : Snapshot())
      if (auto *extended = dynamic_cast<IExtendedHelpViewer *>(r.viewer.get()))
        if (extended->UnderstandsTopic(topic)) {
          extended->DisplayTopic(topic);
          return;
        }
  }

  void AssignHelpSelector(std::shared_ptr<IHelpSelector> selector) override { FSelector = std::move(selector); }

 private:
  // A viewer may release itself while it serves a request: walk a copy.
  std::vector<Registered> Snapshot() const { return FViewers; }

  int FLastID = 0;
  std::vector<Registered> FViewers;
  std::shared_ptr<IHelpSelector> FSelector;
};

std::shared_ptr<THelpManager> &Manager() {
  static std::shared_ptr<THelpManager> manager;
  if (!manager) {
    manager = std::make_shared<THelpManager>();
    manager->Register(std::make_shared<TWinHelpViewer>());
  }
  return manager;
}

}  // namespace

std::shared_ptr<IWinHelpTester> &WinHelpTester() {
  static std::shared_ptr<IWinHelpTester> tester;
  return tester;
}

std::shared_ptr<IHelpSystem> GetHelpSystem() { return Manager(); }

// The manager reference is handed out before registering, so a viewer's NotifyID already finds it
// set.
int RegisterViewer(std::shared_ptr<ICustomHelpViewer> viewer, std::shared_ptr<IHelpManager> &manager) {
  auto &m = Manager();
  manager = m;
  return m->Register(std::move(viewer));
}

int WinHelpViewerRequestCount() { return winHelpRequests; }

// Only this module's reference is dropped: viewers and the selector owned by nothing else go with
// it, but holders of earlier GetHelpSystem results keep the old manager alive. The WinHelp tester
// is left as set.
void ResetHelpSystem() {
  Manager().reset();
  winHelpRequests = 0;
}

}  // namespace Plexaro
