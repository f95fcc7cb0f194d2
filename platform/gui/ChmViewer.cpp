// The viewer reads pages and pictures straight out of the help file: the browser asks
// loadResource for every link and image, which the archive answers.
#include "platform/gui/ChmViewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

// Item data role under which tree and list items keep their page path; a contents entry without a
// page stores nothing there, so its QVariant is invalid.
const int kPageRole = Qt::UserRole + 1;

// Gives the archive path that ChmFile::Read takes: only the URL's path part, with a leading slash
// added, so "a.html" and "/a.html" name the same file; an empty path stays empty and Read then
// finds nothing.
std::string PagePath(const QUrl &url) {
  std::string path = url.path().toStdString();
  if (path.empty()) return path;
  return path[0] == '/' ? path : "/" + path;
}

}  // namespace

// Every link, picture and style sheet the browser needs is asked of the archive first; HTML and
// CSS come back as UTF-8 text, anything else as raw bytes, and a path the archive lacks, or no
// file at all, falls back to QTextBrowser's own loading.
QVariant ChmTextBrowser::loadResource(int type, const QUrl &name) {
  if (FFile) {
    if (auto data = FFile->Read(PagePath(name))) {
      QByteArray bytes(data->data(), static_cast<qsizetype>(data->size()));
      if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(bytes);
      return bytes;
    }
  }
  return QTextBrowser::loadResource(type, name);
}

ChmViewerWindow::ChmViewerWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("ChmViewer");
  resize(900, 600);
  auto *splitter = new QSplitter(this);
  FTabs = new QTabWidget(splitter);
  FContents = new QTreeWidget(FTabs);
  FContents->setObjectName("tvContents");
  FContents->setHeaderHidden(true);
  FTabs->addTab(FContents, "Contents");
  auto *indexPage = new QWidget(FTabs);
  auto *indexLayout = new QVBoxLayout(indexPage);
  FKeyword = new QLineEdit(indexPage);
  FKeyword->setObjectName("edKeyword");
  FIndex = new QListWidget(indexPage);
  FIndex->setObjectName("lbIndex");
  indexLayout->addWidget(FKeyword);
  indexLayout->addWidget(FIndex);
  FTabs->addTab(indexPage, "Index");
  FBrowser = new ChmTextBrowser(splitter);
  FBrowser->setObjectName("tbPage");
  splitter->addWidget(FTabs);
  splitter->addWidget(FBrowser);
  // Index 1 is the browser, so it gets the larger share of width as the window grows.
  splitter->setStretchFactor(1, 3);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // Items without page data do nothing; an index item whose page is an empty string is still valid
  // and leads to the "no such topic" notice.
  auto open = [this](const QVariant &page) {
    if (page.isValid()) ShowPage(page.toString().toStdString());
  };
  // Both activation and a single click open the page, so keyboard and mouse work alike.
  connect(FContents, &QTreeWidget::itemActivated, this,
          [open](QTreeWidgetItem *item) { open(item->data(0, kPageRole)); });
  connect(FContents, &QTreeWidget::itemClicked, this,
          [open](QTreeWidgetItem *item) { open(item->data(0, kPageRole)); });
  connect(FIndex, &QListWidget::itemActivated, this,
          [open](QListWidgetItem *item) { open(item->data(kPageRole)); });
  // Typing only moves the selection to the first row that starts with the text, ignoring case; no
  // page is opened until a row is activated.
  connect(FKeyword, &QLineEdit::textEdited, this, [this](const QString &text) {
    for (int i = 0; i < FIndex->count(); ++i)
      if (FIndex->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
        FIndex->setCurrentRow(i);
        break;
      }
  });
  // Fires after the browser navigates, for example through a link inside a page, so the tree and
  // the title follow pages reached that way too.
  connect(FBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
    if (FFile) FCurrentPage = PagePath(url);
    MarkContentsItem();
    UpdateTitle();
  });
}

void ChmViewerWindow::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The first entry of the contents that leads to the page shown becomes the tree's current item;
// a page that no entry leads to, or a notice, leaves no item marked.
void ChmViewerWindow::MarkContentsItem() {
  QTreeWidgetItem *found = nullptr;
  if (!FCurrentPage.empty())
    for (QTreeWidgetItemIterator it(FContents); *it && !found; ++it) {
      const QVariant page = (*it)->data(0, kPageRole);
      if (page.isValid() && SameText(PagePath(QUrl(page.toString())), FCurrentPage)) found = *it;
    }
  // Already right: the same item is current and selected, or none is current; skipping avoids a
  // needless scroll.
  if (found == FContents->currentItem() && (!found || found->isSelected())) return;
  // Keeps the tree's signals quiet while its current item is moved.
  const QSignalBlocker blocker(FContents);
  FContents->setCurrentItem(found);
  if (found)
    FContents->scrollToItem(found);
  else
    FContents->clearSelection();
}

bool ChmViewerWindow::OpenFile(const std::string &helpFile) {
  // Only a file that opened successfully counts as loaded; after a failed open the same name is
  // tried again.
  if (FFile && helpFile == FHelpFile) return true;
  FHelpFile = helpFile;
  // An empty name leaves the viewer without a file; the browser and the navigation lists then
  // follow the new state, emptied when there is none.
  FFile = helpFile.empty() ? nullptr : ChmFile::Open(helpFile);
  FBrowser->SetFile(FFile.get());
  FillNavigation();
  if (!FFile) {
    ShowNotice(Format("The help file \"%s\" cannot be opened.", {helpFile}));
    return false;
  }
  UpdateTitle();
  return true;
}

// The help file's own title; a file without one shows the title of the page shown, and where
// neither is there (a notice, a page without a title) the file's name.
void ChmViewerWindow::UpdateTitle() {
  QString title;
  if (FFile) title = QString::fromStdString(FFile->Title()).trimmed();
  // The page's title is used only when a real page, not a notice, is shown.
  if (title.isEmpty() && FFile && !FCurrentPage.empty()) title = FBrowser->documentTitle().trimmed();
  if (title.isEmpty()) title = QString::fromStdString(FHelpFile);
  if (windowTitle() != title) setWindowTitle(title);
}

void ChmViewerWindow::FillNavigation() {
  FContents->clear();
  FIndex->clear();
  if (!FFile) return;
  std::vector<QTreeWidgetItem *> parents;
  for (const ChmFile::Entry &e : FFile->Contents()) {
    // `parents` holds the chain of open ancestors; cutting it to Level keeps exactly that many.
    // Example: after a Level 0 item the chain has 1 entry, so a following Level 2 entry nests
    // under that item, as deep as the chain allows.
    parents.resize(std::min<size_t>(parents.size(), size_t(e.Level)));
    auto *item = parents.empty() ? new QTreeWidgetItem(FContents) : new QTreeWidgetItem(parents.back());
    item->setText(0, QString::fromStdString(e.Name));
    if (!e.Local.empty()) item->setData(0, kPageRole, QString::fromStdString(e.Local));
    parents.push_back(item);
  }
  FContents->expandAll();
  for (const ChmFile::Entry &e : FFile->Index()) {
    auto *item = new QListWidgetItem(QString::fromStdString(e.Name), FIndex);
    item->setData(kPageRole, QString::fromStdString(e.Local));
  }
}

void ChmViewerWindow::ShowPage(const std::string &page) {
  if (!FFile) return;
  // The topic is read once to check it exists, so a missing page shows a notice instead of a blank
  // browser.
  if (page.empty() || !FFile->Read(page)) {
    ShowNotice(Format("The help file \"%s\" has no such topic.", {FHelpFile}));
    return;
  }
  FNotice.clear();
  FCurrentPage = page;
  FBrowser->setSource(QUrl(QString::fromStdString(page)));
  MarkContentsItem();  // also when the browser showed this page already and says nothing
  UpdateTitle();
}

void ChmViewerWindow::ShowNotice(const std::string &text) {
  FNotice = text;
  FCurrentPage.clear();
  // The text is HTML-escaped so quotes and angle brackets in a file name show as written.
  FBrowser->setHtml(QStringLiteral("<p>%1</p>").arg(QString::fromStdString(text).toHtmlEscaped()));
  MarkContentsItem();
  UpdateTitle();
}

void ChmViewerWindow::ShowContext(int context) {
  if (!FFile) return;
  // A negative context number wraps to a large unsigned one, which the map will usually not hold.
  std::string page = FFile->PageOfContext(uint32_t(context));
  if (page.empty())
    ShowNotice(Format("The help file \"%s\" has no topic for the help context %d.", {FHelpFile, context}));
  else
    ShowPage(page);
}

void ChmViewerWindow::ShowKeyword(const std::string &keyword) {
  if (!FFile) return;
  // Tab 1 is the Index page.
  FTabs->setCurrentIndex(1);
  FKeyword->setText(QString::fromStdString(keyword));
  std::string page = FFile->PageOfKeyword(keyword);
  // Among rows, the one chosen must lead to the found page and begin with the typed keyword, so of
  // several entries sharing a page the matching one is selected.
  for (int i = 0; i < FIndex->count(); ++i)
    if (FIndex->item(i)->data(kPageRole).toString().toStdString() == page &&
        FIndex->item(i)->text().startsWith(FKeyword->text(), Qt::CaseInsensitive)) {
      FIndex->setCurrentRow(i);
      break;
    }
  // Without a match the current page stays; only an empty browser (or a notice) falls back to the
  // default topic.
  if (!page.empty()) ShowPage(page);
  else if (FCurrentPage.empty()) ShowDefaultTopic();
}

void ChmViewerWindow::ShowContents() {
  if (!FFile) return;
  FTabs->setCurrentIndex(0);
  if (FCurrentPage.empty()) ShowDefaultTopic();
}

void ChmViewerWindow::ShowDefaultTopic() {
  if (!FFile) return;
  std::string page = FFile->DefaultTopic();
  // A file without a default topic opens its first contents entry; if that has no page either,
  // ShowPage shows the notice.
  if (page.empty() && !FFile->Contents().empty()) page = FFile->Contents().front().Local;
  ShowPage(page);
}

ChmHelpViewer::ChmHelpViewer() = default;
ChmHelpViewer::~ChmHelpViewer() = default;

// One window serves every help file and is reused; even when OpenFile fails it is shown with its
// notice, and the Show calls that follow then return at once.
ChmViewerWindow &ChmHelpViewer::Prepare(const std::string &helpFile) {
  if (!FWindow) FWindow = std::make_unique<ChmViewerWindow>();
  FWindow->OpenFile(helpFile);
  FWindow->show();
  FWindow->raise();
  FWindow->activateWindow();
  return *FWindow;
}

void ChmHelpViewer::ShowContext(const std::string &helpFile, int context) {
  Prepare(helpFile).ShowContext(context);
}

void ChmHelpViewer::ShowKeyword(const std::string &helpFile, const std::string &keyword) {
  Prepare(helpFile).ShowKeyword(keyword);
}

void ChmHelpViewer::ShowContents(const std::string &helpFile) {
  Prepare(helpFile).ShowContents();
}

void ChmHelpViewer::ShowTopic(const std::string &helpFile) {
  Prepare(helpFile).ShowDefaultTopic();
}

// Closing hides the window but keeps it, so the next request reuses it.
void ChmHelpViewer::CloseAll() {
  if (FWindow) FWindow->close();
}

}  // namespace Plexaro
