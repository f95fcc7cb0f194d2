// The help viewer of the programs: a window that shows a compiled help file (.chm) at a context
// number, its contents or an index keyword, and the HelpViewer that opens it.
#pragma once

#include <memory>
#include <string>

#include <QTextBrowser>
#include <QWidget>

#include "platform/gui/ChmFile.h"
#include "platform/gui/Help.h"

class QListWidget;
class QTabWidget;
class QTreeWidget;
class QLineEdit;

namespace Plexaro {

class ChmTextBrowser : public QTextBrowser {
 public:
  explicit ChmTextBrowser(QWidget *parent) : QTextBrowser(parent) {}
  void SetFile(const ChmFile *file) { FFile = file; }
  QVariant loadResource(int type, const QUrl &name) override;

 private:
  const ChmFile *FFile = nullptr;
};

// Esc closes the window; the contents tree marks the page shown, however it came to be shown.
// The window is titled by the help file's title, or else by the title of the page shown.
class ChmViewerWindow : public QWidget {
 public:
  explicit ChmViewerWindow(QWidget *parent = nullptr);

  // Opens the help file (again, when it changed name); a file that cannot be opened leaves the
  // viewer's own notice on the page. Returns whether the file is open.
  bool OpenFile(const std::string &helpFile);
  void ShowContext(int context);
  void ShowKeyword(const std::string &keyword);
  void ShowContents();
  void ShowDefaultTopic();

  const std::string &HelpFile() const { return FHelpFile; }
  // The page shown, as a path inside the help file ("/contents.html"); "" for a notice.
  const std::string &CurrentPage() const { return FCurrentPage; }
  // The notice shown instead of a page, "" while a page is shown.
  const std::string &Notice() const { return FNotice; }
  ChmTextBrowser *Browser() const { return FBrowser; }
  QTabWidget *Navigation() const { return FTabs; }
  QListWidget *IndexList() const { return FIndex; }
  QTreeWidget *ContentsTree() const { return FContents; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void MarkContentsItem();
  void UpdateTitle();
  void ShowPage(const std::string &page);
  void ShowNotice(const std::string &text);
  void FillNavigation();

  std::unique_ptr<ChmFile> FFile;
  std::string FHelpFile, FCurrentPage, FNotice;
  QTabWidget *FTabs;
  QTreeWidget *FContents;
  QLineEdit *FKeyword;
  QListWidget *FIndex;
  ChmTextBrowser *FBrowser;
};

// The HelpViewer of the current builds: one viewer window for the program, shown and raised on
// every request.
class ChmHelpViewer : public HelpViewer {
 public:
  ChmHelpViewer();
  ~ChmHelpViewer() override;
  void ShowContext(const std::string &helpFile, int context) override;
  void ShowKeyword(const std::string &helpFile, const std::string &keyword) override;
  void ShowContents(const std::string &helpFile) override;
  void ShowTopic(const std::string &helpFile) override;
  void CloseAll() override;
  // The window, created on the first request; nullptr before.
  ChmViewerWindow *Window() const { return FWindow.get(); }

 private:
  ChmViewerWindow &Prepare(const std::string &helpFile);
  std::unique_ptr<ChmViewerWindow> FWindow;
};

}  // namespace Plexaro
