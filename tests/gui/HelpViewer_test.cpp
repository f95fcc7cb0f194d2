// The compiled help files of both programs and the viewer window that shows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <fstream>
#include <map>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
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
  // The test binary's own path is read from /proc/self/exe, so the result does not depend on the
  // working directory the tests run from.
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink does not end its text with a NUL, so the string takes its length from n; when
  // readlink fails n is -1 and exe stays empty.
  std::string exe(buffer, n > 0 ? size_t(n) : 0);
  // Two cuts at the last slash climb from the executable to its folder and then to that folder's
  // parent: for /b/tests/help_test the result is /b/tools/help/<name>.
  std::string folder = exe.substr(0, exe.rfind('/'));
  return folder.substr(0, folder.rfind('/')) + "/tools/help/" + name;
}

// One help file and the context numbers it must map, each paired with the page the viewer must
// show for it.
struct Program {
  std::string file;
  // A std::map, so the whole table can be compared to ContextMap() with one EXPECT_EQ, which needs
  // the same keys in the same order.
  std::map<uint32_t, std::string> contexts;
};

// The tests below loop over this table, so a context added to a file needs its entry here or the
// map comparison fails.
const Program kPrograms[] = {
    {"KZQAdmin.chm",
     {{10, "/contents.html"}, {20, "/mainwindow.html"}, {50, "/aliasparams.html"},
      {60, "/datastructure.html"}, {65, "/driverparams.html"}}},
    {"KZQDataPump.chm", {{10, "/contents.html"}, {50, "/aliasparams.html"}}},
};

// Each viewer test calls this first, so the widgets it creates have a QApplication.
void App() { Testing::EnsureQApplication(); }

}  // namespace

// For each file this checks the full context map and the default topic. Every mapped page must be
// listed, readable and carry an h1 heading. The first contents entry must be the contents page,
// and every index entry must point at a readable page.
TEST(HelpFilesTest, EachProgramsFileListsItsPagesAndMapsEveryContext) {
  for (const Program &p : kPrograms) {
    SCOPED_TRACE(p.file);
    auto chm = ChmFile::Open(HelpFile(p.file));
    ASSERT_NE(chm, nullptr);
    EXPECT_EQ(chm->ContextMap(), p.contexts);
    EXPECT_EQ(chm->DefaultTopic(), "/contents.html");
    auto files = chm->Files();
    for (const auto &[context, page] : p.contexts) {
      // The page is streamed after the expectation so that a failure shows which one is not
      // listed.
      EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
      auto html = chm->Read(page);
      // ASSERT ends the test before html is dereferenced on the next line.
      ASSERT_TRUE(html.has_value());
      EXPECT_NE(html->find("<h1>"), std::string::npos) << page;
    }
    ASSERT_FALSE(chm->Contents().empty());
    EXPECT_EQ(chm->Contents().front().Local, "/contents.html");
    EXPECT_FALSE(chm->Index().empty());
    for (const ChmFile::Entry &e : chm->Index()) EXPECT_TRUE(chm->Read(e.Local).has_value()) << e.Name;
  }
}

// Keyword lookup ignores case and accepts the start of a keyword, as 'Data' finds the data
// structure page. An unknown keyword or context gives an empty page rather than an error.
TEST(HelpFilesTest, KeywordsFindTheirPageWithoutRegardToCaseOrByTheirBeginning) {
  auto chm = ChmFile::Open(HelpFile("KZQAdmin.chm"));
  ASSERT_NE(chm, nullptr);
  EXPECT_EQ(chm->PageOfKeyword("password"), "/aliasparams.html");
  EXPECT_EQ(chm->PageOfKeyword("Data"), "/datastructure.html");
  EXPECT_EQ(chm->PageOfKeyword("no such keyword"), "");
  EXPECT_EQ(chm->PageOfContext(99), "");
}

// Open returns null both for a path that does not exist and for a file whose bytes are plain text.
TEST(HelpFilesTest, AFileThatIsMissingOrNotCompiledHelpIsNotOpened) {
  TempDir dir;
  EXPECT_EQ(ChmFile::Open(dir.Path() + "/missing.chm"), nullptr);
  dir.Write("text.chm", "not a help file");
  EXPECT_EQ(ChmFile::Open(dir.Path() + "/text.chm"), nullptr);
}

// For every context, the window must show the mapped page, give no notice, and render that page's
// heading text in its browser.
TEST(HelpViewerTest, ShowsThePageOfEachContextOfBothPrograms) {
  App();
  for (const Program &p : kPrograms) {
    ChmViewerWindow window;
    ASSERT_TRUE(window.OpenFile(HelpFile(p.file)));
    for (const auto &[context, page] : p.contexts) {
      window.ShowContext(int(context));
      EXPECT_EQ(window.CurrentPage(), page) << p.file << " " << context;
      EXPECT_EQ(window.Notice(), "");
      // The heading is cut from the file itself, between the first <h1> and the next </h1>, so the
      // check does not depend on the wording of each page.
      auto html = ChmFile::Open(HelpFile(p.file))->Read(page);
      std::string title = html->substr(html->find("<h1>") + 4);
      title = title.substr(0, title.find("</h1>"));
      EXPECT_NE(window.Browser()->toPlainText().toStdString().find(title), std::string::npos) << title;
    }
  }
}

// Contents and index are tabs 0 and 1 of the navigation widget. Showing a keyword switches to the
// index and selects its entry, and an unknown context clears the page and names the number in its
// notice.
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

// ChmHelpViewer still gives a window when the file cannot be opened, and the notice appears both
// as Notice() and in the browser's text. A later good file and context then show their page in the
// viewer's window.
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

namespace {

// A compiled help file taken apart as far as a test needs to damage it: the directory's one
// listing page (its entries: name, section, start, length) and the offsets of the fields
// chmlib reads first.
struct ChmImage {
  // One listing entry, with all fields as stored: the name, the section the object lives in, and
  // its start and length within that section.
  struct Item {
    std::string Name;
    uint64_t Space = 0, Start = 0, Length = 0;
  };
  // The whole file. Every Put writes into this copy, and each test writes the copy out to a new
  // file.
  std::string Bytes;
  std::vector<Item> Items;
  size_t Directory = 0;  // the directory header ("ITSP")
  size_t Listing = 0;    // the listing page ("PMGL")
  // Length in bytes of a directory page, read from the directory header; the listing page is taken
  // to fill exactly one such block.
  uint32_t BlockLength = 0;
  // Where the section data starts in the file; Offset adds an entry's Start to it to find that
  // entry's bytes.
  uint64_t DataOffset = 0;

  // Reads four bytes little-endian by shifting in the highest byte first, so bytes 01 02 03 04
  // give 0x04030201. Bytes.at throws on a read past the end of the file.
  uint32_t Get32(size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(Bytes.at(at + size_t(i)));
    return v;
  }
  // The low word comes first in the file, as it does for each byte in Get32.
  uint64_t Get64(size_t at) const { return Get32(at) | uint64_t(Get32(at + 4)) << 32; }
  // Writes v low byte first, the inverse of Get32.
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Bytes.at(at + size_t(i)) = char(v >> (8 * i));
  }
  void Put64(size_t at, uint64_t v) {
    Put32(at, uint32_t(v));
    Put32(at + 4, uint32_t(v >> 32));
  }

  // Reads the file, then follows its header fields. The directory header's place comes from 0x48
  // and the data offset from 0x58. The block length comes from the directory header, and the
  // listing page starts 0x54 bytes after that header.
  static ChmImage Load(const std::string &path) {
    ChmImage image;
    std::ifstream in(path, std::ios::binary);
    image.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    image.Directory = size_t(image.Get64(0x48));
    image.DataOffset = image.Get64(0x58);
    image.BlockLength = image.Get32(image.Directory + 0x10);
    image.Listing = image.Directory + 0x54;
    // The page ends in free space whose size sits at Listing + 4, so the entries run from Listing
    // + 0x14 up to the block's length less that free space.
    const size_t end = image.Listing + image.BlockLength - image.Get32(image.Listing + 4);
    // Decodes a variable-length number: seven bits a byte, most significant first, continuing
    // while the high bit is set. Bytes 0x81 0x00 give 1 << 7 | 0 = 128.
    auto cword = [&](size_t &at) {
      uint64_t v = 0;
      unsigned char c;
      do {
        c = uint8_t(image.Bytes.at(at++));
        v = v << 7 | (c & 0x7F);
      } while (c & 0x80);
      return v;
    };
    // Each entry is a name length, the name's bytes, then section, start and length in that
    // encoding; at advances past each field in turn.
    for (size_t at = image.Listing + 0x14; at < end;) {
      Item item;
      const size_t n = size_t(cword(at));
      item.Name = image.Bytes.substr(at, n);
      at += n;
      item.Space = cword(at);
      item.Start = cword(at);
      item.Length = cword(at);
      image.Items.push_back(item);
    }
    return image;
  }

  // Returns a reference, so a Damage lambda can change the entry in place before WriteItems. A
  // name not in the listing throws, which fails the case.
  Item &Find(const std::string &name) {
    for (Item &item : Items)
      if (item.Name == name) return item;
    throw std::runtime_error("no entry " + name);
  }
  // Where an uncompressed object's bytes lie in the file.
  size_t Offset(const std::string &name) { return size_t(DataOffset + Find(name).Start); }

  // Writes the entries back into the listing page.
  void WriteItems() {
    // The page is rebuilt from Items in their present order, so names and fields changed by a
    // Damage take effect only through this call.
    std::string page;
    // The inverse of Load's cword: the low seven bits go last without the high bit, and each
    // further group is put in front with the high bit set. So 128 gives 0x81 0x00.
    auto cword = [&](uint64_t v) {
      std::string bytes(1, char(v & 0x7F));
      while (v >>= 7) bytes.insert(bytes.begin(), char(0x80 | (v & 0x7F)));
      page += bytes;
    };
    for (const Item &item : Items) {
      cword(item.Name.size());
      page += item.Name;
      cword(item.Space);
      cword(item.Start);
      cword(item.Length);
    }
    // A fatal assertion inside a void function: on failure it fails the test and returns from
    // WriteItems, leaving Bytes unchanged.
    ASSERT_LE(page.size(), BlockLength - 0x14u);
    // The new entries overwrite the old area from Listing + 0x14, and zeros fill the rest of the
    // block. The file keeps its length, so every later offset stays where it was.
    Bytes.replace(Listing + 0x14, BlockLength - 0x14, page + std::string(BlockLength - 0x14 - page.size(), '\0'));
    // The free space recorded at Listing + 4 must match the padding, since Load uses it to find
    // where the entries stop.
    Put32(Listing + 4, uint32_t(BlockLength - 0x14 - page.size()));
  }
};

// The two objects the damage cases patch; Offset finds their bytes through their listing entries.
const char kResetTable[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
const char kControlData[] = "::DataSpace/Storage/MSCompressed/ControlData";

// Reads every part of an opened file, as the viewer may.
void ReadEverything(const ChmFile &chm) {
  // The reads are made only for their effect: what matters is that none of them crashes or hangs,
  // whatever they return.
  for (const std::string &file : chm.Files()) (void)chm.Read(file);
  for (const ChmFile::Entry &e : chm.Contents()) (void)chm.Read(e.Local);
  for (const ChmFile::Entry &e : chm.Index()) (void)chm.Read(e.Local);
}

}  // namespace

// Each damage makes chmlib divide by zero, start its decompressor without a window, take
// gigabytes, run past its buffers or loop for ever when it reads what the file states. Such a
// file is not opened; one whose only fault is an entry too long for the file opens without it.
TEST(HelpFilesTest, ADamagedFileGivesNoFileOrLosesOnlyTheDamagedPage) {
  // Each case names a damage, patches the loaded image, and says whether Open must still succeed.
  const struct Case {
    const char *Name;
    std::function<void(ChmImage &)> Damage;
    bool Opens;  // with the damaged page missing
  } cases[] = {
      {"window of 0", [](ChmImage &c) { c.Put32(c.Offset(kControlData) + 16, 0); }, false},
      {"window that wraps to 0", [](ChmImage &c) { c.Put32(c.Offset(kControlData) + 16, 0x20000); }, false},
      {"window past the decompressor's largest", [](ChmImage &c) { c.Put32(c.Offset(kControlData) + 16, 128); }, false},
      {"reset interval of 0", [](ChmImage &c) { c.Put32(c.Offset(kControlData) + 12, 0); }, false},
      {"no window per reset", [](ChmImage &c) { c.Put32(c.Offset(kControlData) + 20, 0); }, false},
      {"control data not LZXC", [](ChmImage &c) { c.Bytes[c.Offset(kControlData) + 4] = 'X'; }, false},
      {"reset table blocks of 0 bytes", [](ChmImage &c) { c.Put64(c.Offset(kResetTable) + 32, 0); }, false},
      {"reset table blocks of 4 GB", [](ChmImage &c) { c.Put64(c.Offset(kResetTable) + 32, 1ull << 32); }, false},
      {"reset table past its object", [](ChmImage &c) { c.Put32(c.Offset(kResetTable) + 4, 1000000); }, false},
      {"uncompressed length past the blocks", [](ChmImage &c) { c.Put64(c.Offset(kResetTable) + 16, 1ull << 40); }, false},
      {"directory pages of 2 GB", [](ChmImage &c) { c.Put32(c.Directory + 0x10, 0x7FFFFFF0); }, false},
      {"directory past the end", [](ChmImage &c) { c.Put64(0x48, c.Bytes.size() + 100); }, false},
      {"listing page that links to itself", [](ChmImage &c) { c.Put32(c.Listing + 0x10, 0); }, false},
      {"free space larger than the page", [](ChmImage &c) { c.Put32(c.Listing + 4, 0xFFFFFF00); }, false},
      {"an entry without a name", [](ChmImage &c) { c.Find("/contents.html").Name.clear(); c.WriteItems(); }, false},
      // chmlib compares names as C strings: "/contents.html\0x" would stand for the page.
      {"an entry whose name holds a NUL",
       [](ChmImage &c) { c.Find("/mainwindow.html").Name += std::string(1, '\0') + "x"; c.WriteItems(); }, false},
      {"an entry in an unknown section", [](ChmImage &c) { c.Find("/contents.html").Space = 5; c.WriteItems(); }, false},
      {"a page of 1 TB", [](ChmImage &c) { c.Find("/contents.html").Length = 1ull << 40; c.WriteItems(); }, true},
      {"a page past the section's end", [](ChmImage &c) { c.Find("/contents.html").Start = 1ull << 20; c.WriteItems(); }, true},
      {"#SYSTEM larger than memory", [](ChmImage &c) { c.Find("/#SYSTEM").Length = 1ull << 62; c.WriteItems(); }, true},
  };
  // Every case starts from a fresh copy of the good file, so damages never add up from one case to
  // the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    ChmImage image = ChmImage::Load(HelpFile("KZQAdmin.chm"));
    c.Damage(image);
    dir.Write("damaged.chm", image.Bytes);
    auto chm = ChmFile::Open(dir.Path() + "/damaged.chm");
    if (!c.Opens) {
      EXPECT_EQ(chm, nullptr);
      continue;
    }
    ASSERT_NE(chm, nullptr);
    // A file that opens must survive reading everything. The untouched main window page must then
    // still read, and the damaged contents page must not.
    ReadEverything(*chm);
    EXPECT_TRUE(chm->Read("/mainwindow.html").has_value());
    // The #SYSTEM case changes only that entry and no page, so the contents page is not required
    // to be missing there.
    if (std::string(c.Name).find("#SYSTEM") == std::string::npos) EXPECT_FALSE(chm->Read("/contents.html").has_value());
  }
}

// Cuts the file at every multiple of 97 bytes from 0 upward. The only check is that opening, and
// reading when Open succeeds, returns for each prefix.
TEST(HelpFilesTest, ATruncatedFileNeverEndsTheProgram) {
  const ChmImage whole = ChmImage::Load(HelpFile("KZQAdmin.chm"));
  for (size_t size = 0; size < whole.Bytes.size(); size += 97) {
    SCOPED_TRACE(size);
    TempDir dir;
    dir.Write("cut.chm", whole.Bytes.substr(0, size));
    if (auto chm = ChmFile::Open(dir.Path() + "/cut.chm")) ReadEverything(*chm);
  }
}

// The window-of-0 damage, seen through the viewer: the file fails to open, and the notice is the
// same as for a missing file.
TEST(HelpViewerTest, ADamagedFileShowsTheViewersNotice) {
  App();
  TempDir dir;
  ChmImage image = ChmImage::Load(HelpFile("KZQAdmin.chm"));
  image.Put32(image.Offset(kControlData) + 16, 0);
  dir.Write("KZQAdmin.chm", image.Bytes);
  ChmHelpViewer viewer;
  const std::string damaged = dir.Path() + "/KZQAdmin.chm";
  viewer.ShowContext(damaged, 10);
  ASSERT_NE(viewer.Window(), nullptr);
  EXPECT_EQ(viewer.Window()->Notice(), "The help file \"" + damaged + "\" cannot be opened.");
  viewer.CloseAll();
}

namespace {

// Compiles a small help file with the CHM compiler the build uses: a contents tree three
// levels deep in tags of both letter cases, one entry with two Name and two Local lines, and
// an index whose keywords are not in order.
std::string CompileLevelsFile(const TempDir &dir) {
  // The project file names the contents file, the index file and the default topic; chmcmd reads
  // it from the temporary folder.
  dir.Write("t.hhp",
            "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=t.chm\nContents file=t.hhc\n"
            "Index file=t.hhk\nDefault topic=a.html\nTitle=Levels\n\n[FILES]\na.html\nb.html\nc.html\n");
  // Tags mix UL and OBJECT with ul and object, and the first entry has two Name and two Local
  // params, so the test sees which ones the reader keeps.
  dir.Write("t.hhc",
            "<html><body>\n<UL>\n"
            "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Top\"><param name=\"Name\" value=\"Second name\">"
            "<param name=\"Local\" value=\"a.html\"><param name=\"Local\" value=\"b.html\"></OBJECT>\n"
            "<ul>\n<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Child &amp; more\"><param name=\"Local\" value=\"b.html\"></object>\n"
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Grandchild\"><param name=\"Local\" value=\"c.html\"></object></ul>\n"
            "</ul>\n<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Back at the top\"><param name=\"Local\" value=\"c.html\"></object>\n"
            "</UL>\n</body></html>\n");
  // Zebra crossing comes before Alpha here; the test expects Alpha at position 1, so the reader
  // keeps the file's order rather than sorting.
  dir.Write("t.hhk",
            "<html><body><ul>\n"
            "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Zebra crossing\"><param name=\"Local\" value=\"c.html\"></object>\n"
            "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Alpha\"><param name=\"Name\" value=\"Alpha topic\">"
            "<param name=\"Local\" value=\"a.html\"></object>\n</ul></body></html>\n");
  for (const char *page : {"a", "b", "c"})
    dir.Write(std::string(page) + ".html", std::string("<html><body><h1>Page ") + page + "</h1></body></html>\n");
  // Output is thrown away. A nonzero exit status fails the test and prints the command, and the
  // path is returned either way.
  const std::string command = "cd '" + dir.Path() + "' && chmcmd --no-html-scan --verbosity 0 t.hhp >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir.Path() + "/t.chm";
}

}  // namespace

// Levels follow the ul nesting whatever the tags' case. Only an entry's first Name and first Local
// count, so Top keeps a.html, and 'alpha topic' finds nothing. Each Local gains a leading slash.
TEST(HelpFilesTest, SitemapLevelsAndTheFirstNameAndPageOfAnEntry) {
  TempDir dir;
  auto chm = ChmFile::Open(CompileLevelsFile(dir));
  ASSERT_NE(chm, nullptr);
  struct Row {
    std::string Name, Local;
    int Level;
  };
  std::vector<Row> contents;
  for (const ChmFile::Entry &e : chm->Contents()) contents.push_back({e.Name, e.Local, e.Level});
  const std::vector<Row> expected = {
      {"Top", "/a.html", 0}, {"Child & more", "/b.html", 1}, {"Grandchild", "/c.html", 2}, {"Back at the top", "/c.html", 0}};
  ASSERT_EQ(contents.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(contents[i].Name, expected[i].Name) << i;
    EXPECT_EQ(contents[i].Local, expected[i].Local) << i;
    EXPECT_EQ(contents[i].Level, expected[i].Level) << i;
  }
  ASSERT_EQ(chm->Index().size(), 2u);
  EXPECT_EQ(chm->Index()[1].Name, "Alpha");
  // A whole keyword typed in any mix of cases still finds its page, and so does its start.
  for (const auto &[typed, page] : {std::pair{"ALPHA", "/a.html"}, {"alpha", "/a.html"}, {"zEBRA", "/c.html"},
                                    {"Zebra Crossing", "/c.html"}, {"alpha topic", ""}})
    EXPECT_EQ(chm->PageOfKeyword(typed), page) << typed;
}

// The contents tree nests as the sitemap does, and a keyword typed into the index in other
// letters' case selects its entry and shows its page.
TEST(HelpViewerTest, ContentsTreeNestsAndKeywordsTypedInOtherCaseAreFound) {
  App();
  TempDir dir;
  ChmViewerWindow window;
  ASSERT_TRUE(window.OpenFile(CompileLevelsFile(dir)));
  window.show();
  auto *tree = window.findChild<QTreeWidget *>();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem *top = tree->topLevelItem(0);
  EXPECT_EQ(top->text(0).toStdString(), "Top");
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(0).toStdString(), "Child & more");
  ASSERT_EQ(top->child(0)->childCount(), 1);
  EXPECT_EQ(top->child(0)->child(0)->text(0).toStdString(), "Grandchild");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "Back at the top");

  // Switches to the index tab, so the keyword box is shown and can take focus and typing.
  window.Navigation()->setCurrentIndex(1);
  auto *keyword = window.findChild<QLineEdit *>("edKeyword");
  ASSERT_NE(keyword, nullptr);
  keyword->setFocus();
  // Typing the start of a keyword selects the entry that starts with it. Ctrl+A then selects the
  // typed text, so the next typing replaces it.
  QTest::keyClicks(keyword, "zEB");
  ASSERT_NE(window.IndexList()->currentItem(), nullptr);
  EXPECT_EQ(window.IndexList()->currentItem()->text().toStdString(), "Zebra crossing");
  QTest::keyClick(keyword, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(keyword, "ALP");
  EXPECT_EQ(window.IndexList()->currentItem()->text().toStdString(), "Alpha");

  window.ShowKeyword("zebra CROSSING");
  EXPECT_EQ(window.CurrentPage(), "/c.html");
  EXPECT_EQ(window.IndexList()->currentItem()->text().toStdString(), "Zebra crossing");
  EXPECT_EQ(window.Notice(), "");
}

// The tree marks the page shown, whether a context, a click on another entry or an index
// keyword showed it; a notice marks nothing.
TEST(HelpViewerTest, ContentsTreeMarksThePageShown) {
  App();
  ChmViewerWindow window;
  ASSERT_TRUE(window.OpenFile(HelpFile("KZQAdmin.chm")));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTreeWidget *tree = window.ContentsTree();
  // The marked page is the one the current item stores under Qt::UserRole + 1. It is empty when no
  // item is current or the current item is not selected.
  auto marked = [tree]() -> std::string {
    QTreeWidgetItem *item = tree->currentItem();
    if (!item || !item->isSelected()) return "";
    return item->data(0, Qt::UserRole + 1).toString().toStdString();
  };
  // A tree entry may hold its page without the leading slash; one is added before comparing, so
  // datastructure.html matches /datastructure.html.
  auto same = [](std::string local, const std::string &page) {
    if (!local.empty() && local[0] != '/') local = "/" + local;
    return local == page;
  };
  for (int context : {60, 20, 10}) {
    window.ShowContext(context);
    EXPECT_TRUE(same(marked(), window.CurrentPage())) << context << " " << marked();
  }
  // A click on the last entry with a page: that page shows and its entry stays marked.
  QTreeWidgetItem *last = nullptr;
  // Walks every item of the tree in order, so last ends as the final item that carries a page.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole + 1).isValid()) last = *it;
  ASSERT_NE(last, nullptr);
  // visualItemRect gives viewport coordinates, so the click goes to the viewport at the item's
  // centre.
  const QRect rect = tree->visualItemRect(last);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_TRUE(same(last->data(0, Qt::UserRole + 1).toString().toStdString(), window.CurrentPage()));
  EXPECT_EQ(tree->currentItem(), last);
  window.ShowKeyword("Schema");
  EXPECT_EQ(window.CurrentPage(), "/datastructure.html");
  EXPECT_TRUE(same(marked(), "/datastructure.html")) << marked();
  // A context with no page gives a notice, and the tree must then have no selected current item.
  window.ShowContext(99);
  EXPECT_EQ(marked(), "");
}

TEST(HelpViewerTest, EscClosesTheWindowFromEveryPart) {
  App();
  ChmViewerWindow window;
  ASSERT_TRUE(window.OpenFile(HelpFile("KZQAdmin.chm")));
  auto *keyword = window.findChild<QLineEdit *>("edKeyword");
  ASSERT_NE(keyword, nullptr);
  for (QWidget *target : {static_cast<QWidget *>(window.Browser()), static_cast<QWidget *>(window.ContentsTree()),
                          static_cast<QWidget *>(keyword)}) {
    SCOPED_TRACE(target->objectName().toStdString());
    window.ShowContents();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The keyword box lives on the index tab, so that tab is made current for it; the browser and
    // the tree use tab 0.
    window.Navigation()->setCurrentIndex(target == keyword ? 1 : 0);
    // Each round shows the window again, since the previous Escape hid it, and activates it so the
    // key goes to the focused widget.
    window.activateWindow();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  }
}

// The viewer's window is titled by the help file's title; a file without one gives the title
// of the page shown, which follows the page; a file that cannot be opened gives its name.
TEST(HelpViewerTest, TheWindowIsTitledByTheFileOrByThePage) {
  App();
  {
    ChmHelpViewer viewer;
    viewer.ShowContext(HelpFile("KZQAdmin.chm"), 20);
    // Both titles here come from each help file's own title, not from the page shown.
    EXPECT_EQ(viewer.Window()->windowTitle().toStdString(), "Plexaro Administrator");
    viewer.ShowContext(HelpFile("KZQDataPump.chm"), 10);
    EXPECT_EQ(viewer.Window()->windowTitle().toStdString(), "Plexaro Data Pump");
  }
  // The title record of #SYSTEM (code 3) made a record the viewer does not read.
  TempDir dir;
  ChmImage image = ChmImage::Load(HelpFile("KZQAdmin.chm"));
  // The record's bytes are a two-byte code, a two-byte length and the title text. The search
  // starts at the #SYSTEM object.
  const std::string record = std::string("\x03\x00", 2) + char(22) + std::string(1, '\0') + "Plexaro Administrator";
  const size_t at = image.Bytes.find(record, image.Offset("/#SYSTEM"));
  ASSERT_NE(at, std::string::npos);
  // Only the first byte of the code changes, so the record keeps its length and the rest of
  // #SYSTEM still reads.
  image.Bytes[at] = 0x63;
  dir.Write("untitled.chm", image.Bytes);
  const std::string untitled = dir.Path() + "/untitled.chm";
  // The damaged file still opens but reports an empty title, which makes the window fall back to
  // the page's title.
  ASSERT_NE(ChmFile::Open(untitled), nullptr);
  EXPECT_EQ(ChmFile::Open(untitled)->Title(), "");
  ChmHelpViewer viewer;
  viewer.ShowContext(untitled, 20);
  EXPECT_EQ(viewer.Window()->windowTitle().toStdString(), "The main window");
  viewer.ShowContext(untitled, 50);
  EXPECT_EQ(viewer.Window()->windowTitle().toStdString(), "Editing alias parameters");
  viewer.ShowContext(untitled, 99);  // a notice, no page: the last page's title goes
  EXPECT_EQ(viewer.Window()->windowTitle().toStdString(), untitled);
  // A file that cannot be opened has no page to give a title, so its path becomes the window's
  // title.
  viewer.ShowContext(dir.Path() + "/missing.chm", 10);
  EXPECT_EQ(viewer.Window()->windowTitle().toStdString(), dir.Path() + "/missing.chm");
}
