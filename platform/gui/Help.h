// The help system's viewer and the shell's open command, each an interface with a Qt
// implementation and a recording one for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Plexaro {

// Help commands, with the values of the Windows help API the programs were written against.
enum THelpCommand : unsigned { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3, HELP_HELPONHELP = 4,
                               HELP_CONTEXTPOPUP = 8, HELP_FINDER = 11, HELP_SETPOPUP_POS = 13,
                               HELP_KEY = 0x101, HELP_COMMAND = 0x102 };

// How a control offers help: by its help keyword or by its help context number.
enum THelpType { htKeyword, htContext };

// The data of a help command, typed: a number (a context, a packed position) or a text (a
// keyword), never an address.
struct THelpData {
  THelpData() = default;
  THelpData(int number) : Number(number) {}
  THelpData(int64_t number) : Number(number) {}
  THelpData(std::string text) : Text(std::move(text)), IsText(true) {}
  THelpData(const char *text) : THelpData(std::string(text)) {}
  int64_t Number = 0;
  std::string Text;
  bool IsText = false;
};

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the help file at a context number; a missing file raises Exception.
  virtual void ShowContext(const std::string &helpFile, int context) = 0;
  virtual void ShowKeyword(const std::string &helpFile, const std::string &keyword) = 0;
  virtual void ShowContents(const std::string &helpFile) = 0;
  // The file's default topic; closing every help window of the program.
  virtual void ShowTopic(const std::string &helpFile) { ShowContents(helpFile); }
  virtual void CloseAll() {}
};

class RecordingHelpViewer : public HelpViewer {
 public:
  struct Request {
    std::string helpFile;
    std::string kind;  // "context", "keyword", "contents", "topic", "close"
    int context = 0;
    std::string keyword;
  };
  void ShowContext(const std::string &helpFile, int context) override;
  void ShowKeyword(const std::string &helpFile, const std::string &keyword) override;
  void ShowContents(const std::string &helpFile) override;
  void ShowTopic(const std::string &helpFile) override;
  void CloseAll() override;
  std::vector<Request> Requests;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Asks the desktop to open an address; whether it could is not reported.
  virtual void Open(const std::string &url) = 0;
};

class QtUrlOpener : public UrlOpener {
 public:
  void Open(const std::string &url) override;
};

class RecordingUrlOpener : public UrlOpener {
 public:
  void Open(const std::string &url) override { Urls.push_back(url); }
  std::vector<std::string> Urls;
};

}  // namespace Plexaro
