// The help system's viewer and the shell's open command, each an interface with a Qt
// implementation and a recording one for tests.
#pragma once

#include <string>
#include <vector>

namespace Plexaro {

// Help commands, with the values of the Windows help API the programs were written against.
enum THelpCommand : unsigned { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3, HELP_KEY = 0x101,
                               HELP_FINDER = 11 };

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the help file at a context number; a missing file raises Exception.
  virtual void ShowContext(const std::string &helpFile, int context) = 0;
  virtual void ShowKeyword(const std::string &helpFile, const std::string &keyword) = 0;
  virtual void ShowContents(const std::string &helpFile) = 0;
};

// Opens the compiled help file with the desktop's handler for it; the context cannot be passed
// on, so every request shows the file.
class QtHelpViewer : public HelpViewer {
 public:
  void ShowContext(const std::string &helpFile, int context) override;
  void ShowKeyword(const std::string &helpFile, const std::string &keyword) override;
  void ShowContents(const std::string &helpFile) override;
};

class RecordingHelpViewer : public HelpViewer {
 public:
  struct Request {
    std::string helpFile;
    std::string kind;  // "context", "keyword", "contents"
    int context = 0;
    std::string keyword;
  };
  void ShowContext(const std::string &helpFile, int context) override;
  void ShowKeyword(const std::string &helpFile, const std::string &keyword) override;
  void ShowContents(const std::string &helpFile) override;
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
