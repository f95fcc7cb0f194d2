// The application object: title, help file and help hooks, icon, the executable's path, and
// the services every window asks (prompts, help viewer, URL opener); plus `guarded`, through
// which every slot and event handler runs so that no exception crosses Qt's event loop.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <QIcon>

#include "platform/gui/Help.h"
#include "platform/gui/Prompts.h"

class QWidget;

namespace Plexaro {

// Answers a help request before the viewer; set callHelp false to keep the viewer out.
using THelpEvent = std::function<bool(unsigned command, const THelpData &data, bool &callHelp)>;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication &) = delete;
  TApplication &operator=(const TApplication &) = delete;

  // Kept here, not in Qt's display name, which Qt would append to every window title.
  const std::string &Title() const { return FTitle; }
  void SetTitle(const std::string &value) { FTitle = value; }
  const std::string &HelpFile() const { return FHelpFile; }
  void SetHelpFile(const std::string &value) { FHelpFile = value; }
  const QIcon &Icon() const { return FIcon; }
  void SetIcon(const QIcon &value);
  // The program file's path (/proc/self/exe); tests may point it at another file.
  const std::string &ExeName() const { return FExeName; }
  void SetExeName(const std::string &value) { FExeName = value; }
  // The folder of ExeName, ending with "/".
  std::string ExeFolder() const;

  THelpEvent OnHelp;
  // OnHelp first; unless it says otherwise the viewer shows the request for HelpFile.
  // Returns whether the request was served.
  bool HelpCommand(unsigned command, const THelpData &data);
  bool HelpContext(int context);
  bool HelpKeyword(const std::string &keyword);
  // F1: the help context of the focused widget or the nearest parent that has one.
  static void SetHelpContext(QWidget *widget, int context);
  static int HelpContextOf(const QWidget *widget);
  // A widget's own help settings (HelpType is htContext unless set).
  static int OwnHelpContext(const QWidget *widget);
  static void SetHelpKeyword(QWidget *widget, const std::string &keyword);
  static std::string HelpKeywordOf(const QWidget *widget);
  static void SetHelpType(QWidget *widget, THelpType type);
  static THelpType HelpTypeOf(const QWidget *widget);

  // The default exception handler: an error box with the message (a period added when it ends
  // in a letter or digit, as the class library does); EAbort is silent.
  void ShowException(const std::exception &e);
  void ShowException(const std::string &message);
  // Handles the pending events once (the copy run's breathing point).
  void ProcessMessages();
  // Runs every action rule now, as the idle moment does.
  void UpdateActionsNow();

  Prompts &GetPrompts() { return *FPrompts; }
  HelpViewer &GetHelpViewer() { return *FHelpViewer; }
  UrlOpener &GetUrlOpener() { return *FUrlOpener; }
  // Replace the services (tests put recording ones here); the previous one is returned.
  std::unique_ptr<Prompts> SetPrompts(std::unique_ptr<Prompts> value);
  std::unique_ptr<HelpViewer> SetHelpViewer(std::unique_ptr<HelpViewer> value);
  std::unique_ptr<UrlOpener> SetUrlOpener(std::unique_ptr<UrlOpener> value);

 private:
  std::string FTitle;
  std::string FHelpFile;
  std::string FExeName;
  QIcon FIcon;
  std::unique_ptr<Prompts> FPrompts;
  std::unique_ptr<HelpViewer> FHelpViewer;
  std::unique_ptr<UrlOpener> FUrlOpener;
};

// The one application object, created on first use (after the QApplication).
TApplication &Application();

// Runs body; an exception is shown by the default handler and goes no further. Returns false
// when body raised.
bool guarded(const std::function<void()> &body);

// A slot that runs body through guarded: connect(button, &QPushButton::clicked, Guarded(...)).
template <typename F>
auto Guarded(F body) {
  return [body = std::move(body)](auto &&...) { guarded(body); };
}

}  // namespace Plexaro
