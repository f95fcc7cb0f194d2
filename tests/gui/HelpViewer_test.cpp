// The compiled help files of both programs and the viewer window that shows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <fstream>
#include <map>

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBrowser>

#include "platform/gui/ChmFile.h"
#include "platform/gui/ChmViewer.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::TempDir;

namespace {

// The build puts the compiled files in <build>/tools/help; the tests run from <build>/tests.
std::string HelpFile(const std::string &name) {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe(buffer, n > 0 ? size_t(n) : 0);
  std::string folder = exe.substr(0, exe.rfind('/'));
  return folder.substr(0, folder.rfind('/')) + "/tools/help/" + name;
}

struct Program {
  std::string file;
  std::map<uint32_t, std::string> contexts;
};

const Program kPrograms[] = {
    {"KZQAdmin.chm",
     {{10, "/contents.html"}, {20, "/mainwindow.html"}, {50, "/aliasparams.html"},
      {60, "/datastructure.html"}, {65, "/driverparams.html"}}},
    {"KZQDataPump.chm", {{10, "/contents.html"}, {50, "/aliasparams.html"}}},
};

void App() { Testing::EnsureQApplication(); }

}  // namespace

TEST(HelpFilesTest, EachProgramsFileListsItsPagesAndMapsEveryContext) {
  for (const Program &p : kPrograms) {
    SCOPED_TRACE(p.file);
    auto chm = ChmFile::Open(HelpFile(p.file));
    ASSERT_NE(chm, nullptr);
    EXPECT_EQ(chm->ContextMap(), p.contexts);
    EXPECT_EQ(chm->DefaultTopic(), "/contents.html");
    auto files = chm->Files();
    for (const auto &[context, page] : p.contexts) {
      EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
      auto html = chm->Read(page);
      ASSERT_TRUE(html.has_value());
      EXPECT_NE(html->find("<h1>"), std::string::npos) << page;
    }
    ASSERT_FALSE(chm->Contents().empty());
    EXPECT_EQ(chm->Contents().front().Local, "/contents.html");
    EXPECT_FALSE(chm->Index().empty());
    for (const ChmFile::Entry &e : chm->Index()) EXPECT_TRUE(chm->Read(e.Local).has_value()) << e.Name;
  }
}

TEST(HelpFilesTest, KeywordsFindTheirPageWithoutRegardToCaseOrByTheirBeginning) {
  auto chm = ChmFile::Open(HelpFile("KZQAdmin.chm"));
  ASSERT_NE(chm, nullptr);
  EXPECT_EQ(chm->PageOfKeyword("password"), "/aliasparams.html");
  EXPECT_EQ(chm->PageOfKeyword("Data"), "/datastructure.html");
  EXPECT_EQ(chm->PageOfKeyword("no such keyword"), "");
  EXPECT_EQ(chm->PageOfContext(99), "");
}

TEST(HelpFilesTest, AFileThatIsMissingOrNotCompiledHelpIsNotOpened) {
  TempDir dir;
  EXPECT_EQ(ChmFile::Open(dir.Path() + "/missing.chm"), nullptr);
  dir.Write("text.chm", "not a help file");
  EXPECT_EQ(ChmFile::Open(dir.Path() + "/text.chm"), nullptr);
}

TEST(HelpViewerTest, ShowsThePageOfEachContextOfBothPrograms) {
  App();
  for (const Program &p : kPrograms) {
    ChmViewerWindow window;
    ASSERT_TRUE(window.OpenFile(HelpFile(p.file)));
    for (const auto &[context, page] : p.contexts) {
      window.ShowContext(int(context));
      EXPECT_EQ(window.CurrentPage(), page) << p.file << " " << context;
      EXPECT_EQ(window.Notice(), "");
      auto html = ChmFile::Open(HelpFile(p.file))->Read(page);
      std::string title = html->substr(html->find("<h1>") + 4);
      title = title.substr(0, title.find("</h1>"));
      EXPECT_NE(window.Browser()->toPlainText().toStdString().find(title), std::string::npos) << title;
    }
  }
}

TEST(HelpViewerTest, ContentsIndexAndUnknownContexts) {
  App();
  ChmViewerWindow window;
  ASSERT_TRUE(window.OpenFile(HelpFile("KZQAdmin.chm")));
  window.ShowContents();
  EXPECT_EQ(window.Navigation()->currentIndex(), 0);
  EXPECT_EQ(window.CurrentPage(), "/contents.html");
  window.ShowKeyword("Schema");
  EXPECT_EQ(window.Navigation()->currentIndex(), 1);
  EXPECT_EQ(window.CurrentPage(), "/datastructure.html");
  ASSERT_NE(window.IndexList()->currentItem(), nullptr);
  EXPECT_EQ(window.IndexList()->currentItem()->text().toStdString(), "Schema");
  window.ShowContext(99);
  EXPECT_EQ(window.CurrentPage(), "");
  EXPECT_NE(window.Notice().find("99"), std::string::npos);
}

TEST(HelpViewerTest, AMissingFileShowsTheViewersOwnNotice) {
  App();
  TempDir dir;
  ChmHelpViewer viewer;
  std::string missing = dir.Path() + "/KZQAdmin.chm";
  viewer.ShowContext(missing, 10);
  ASSERT_NE(viewer.Window(), nullptr);
  EXPECT_EQ(viewer.Window()->Notice(), "The help file \"" + missing + "\" cannot be opened.");
  EXPECT_NE(viewer.Window()->Browser()->toPlainText().toStdString().find("cannot be opened"), std::string::npos);
  viewer.ShowContext(HelpFile("KZQAdmin.chm"), 60);
  EXPECT_EQ(viewer.Window()->CurrentPage(), "/datastructure.html");
  viewer.CloseAll();
  EXPECT_FALSE(viewer.Window()->isVisible());
}
