// The oldest builds' help bridge: the HTML Help handler's command table and the help manager's
// viewer, selector and WinHelp tester, with HtmlHelpA recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/gui/Application.h"
#include "platform/gui/HtmlHelp.h"
#include "tools/common/D6OnHelpFix.h"
#include "tools/common/conHTMLHelp.h"
#include "tests/support/GuiTestSupport.h"

using namespace Plexaro;

namespace {

// Makes sure a QApplication exists before any widget or help call.
void App() { Testing::EnsureQApplication(); }

// One recorded HtmlHelpA call: the help file, the HTML Help command and the number or text of its
// data; the defaulted equality lets whole vectors of calls be compared.
struct Call {
  std::string file;
  unsigned command;
  int64_t number;
  std::string text;
  bool operator==(const Call &) const = default;
};

// Lets gtest print a mismatching call, with the command in hex.
std::ostream &operator<<(std::ostream &os, const Call &c) {
  return os << "{" << c.file << ", 0x" << std::hex << c.command << std::dec << ", " << c.number << ", \""
            << c.text << "\"}";
}

class HelpBridgeTest : public ::testing::Test {
 protected:
  // The help system is reset and the help file set before the hook goes in, and the hook is in
  // place before the handler and the viewer are initialized, so the calls they make reach the
  // recording hook.
  void SetUp() override {
    App();
    ResetHelpSystem();
    Application().SetHelpFile("/opt/plexaro/KZQAdmin.chm");
    SetHtmlHelpHook([this](QWidget *, const std::string &file, unsigned command, const THelpData &data) {
      // FailNext makes only the next call throw instead of being recorded; it clears itself first,
      // so the call after it succeeds.
      if (FailNext) {
        FailNext = false;
        throw Exception("help window failed");
      }
      Calls.push_back({file, command, data.Number, data.Text});
      return intptr_t(0);
    });
    conHTMLHelpInitialize();
    D6OnHelpFixInitialize();
  }
  // Finalizes the viewer before the handler, the reverse of SetUp, then clears the hook and resets
  // the help system.
  void TearDown() override {
    D6OnHelpFixFinalize();
    conHTMLHelpFinalize();
    InstallWinHelpTester(false);
    SetHtmlHelpHook(nullptr);
    ResetHelpSystem();
  }
  // An expected call against the current help file; number and text default to 0 and empty, as for
  // commands that carry no data.
  Call C(unsigned command, int64_t number = 0, std::string text = {}) {
    return {Application().HelpFile(), command, number, std::move(text)};
  }

  std::vector<Call> Calls;
  bool FailNext = false;
};

struct MappingCase {
  const char *name;
  unsigned command;
  THelpData data;
  unsigned htmlCommand;
  int64_t number;
  const char *text;
};

// gtest prints a case by its name only.
void PrintTo(const MappingCase &c, std::ostream *os) { *os << c.name; }

}  // namespace

TEST_F(HelpBridgeTest, EveryWinHelpCommandBecomesOneHtmlHelpCallAndCountsAsHandled) {
  // Each row gives a WinHelp command with its data and the single HTML Help call expected from it:
  // quit drops its 77 and sends 0, only the keyword row passes text, and popup position, help on
  // help and command all display the default topic.
  const MappingCase cases[] = {
      {"context", HELP_CONTEXT, THelpData(10), HH_HELP_CONTEXT, 10, ""},
      {"context popup", HELP_CONTEXTPOPUP, THelpData(50), HH_HELP_CONTEXT, 50, ""},
      {"quit drops its data", HELP_QUIT, THelpData(77), HH_CLOSE_ALL, 0, ""},
      {"contents", HELP_CONTENTS, THelpData(5), HH_DISPLAY_TOC, 0, ""},
      {"finder shows the default topic", HELP_FINDER, THelpData(9), HH_DISPLAY_TOPIC, 0, ""},
      {"keyword", HELP_KEY, THelpData(std::string("Alias")), HH_DISPLAY_INDEX, 0, "Alias"},
      {"popup position", HELP_SETPOPUP_POS, THelpData(0x00100020), HH_DISPLAY_TOPIC, 0, ""},
      {"help on help", HELP_HELPONHELP, THelpData(3), HH_DISPLAY_TOPIC, 0, ""},
      {"command", HELP_COMMAND, THelpData(std::string("Alias")), HH_DISPLAY_TOPIC, 0, ""},
  };
  for (const MappingCase &c : cases) {
    SCOPED_TRACE(c.name);
    Calls.clear();
    EXPECT_TRUE(Application().HelpCommand(c.command, c.data));
    EXPECT_EQ(Calls, (std::vector<Call>{C(c.htmlCommand, c.number, c.text)}));
    // The handler on its own also claims every command: it returns true and sets callHelp to
    // false.
    TconHTMLHelp handler;
    bool callHelp = true;
    EXPECT_TRUE(handler.HelpHandler(c.command, c.data, callHelp));
    EXPECT_FALSE(callHelp);
  }
}

TEST_F(HelpBridgeTest, TheProgramsOwnRequestsNeverReachTheHelpManager) {
  // The program's own requests go straight to HTML Help: the keyword Alias becomes a display-topic
  // call without text, and the WinHelp viewer counts no request.
  Application().HelpContext(10);
  Application().HelpKeyword("Alias");
  EXPECT_EQ(Calls, (std::vector<Call>{C(HH_HELP_CONTEXT, 10), C(HH_DISPLAY_TOPIC)}));
  EXPECT_EQ(WinHelpViewerRequestCount(), 0);
}

TEST_F(HelpBridgeTest, KeywordsAreCutTo255CharactersAndTopicsGetZzz) {
  // 300 characters are cut to 255.
  std::string keyword(300, 'k');
  GetHelpSystem()->ShowHelp(keyword, "");
  // A topic is sent as an index lookup with zzz appended: Alias becomes Aliaszzz.
  GetHelpSystem()->ShowTopicHelp("Alias", "");
  std::string umlauts;
  // 300 two-byte sequences make 600 bytes; the expected 510 bytes are 255 sequences, so the cut
  // counts characters, not bytes, and splits no sequence.
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
  GetHelpSystem()->ShowHelp(umlauts, "");
  ASSERT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Calls[0], C(HH_DISPLAY_INDEX, 0, keyword.substr(0, 255)));
  EXPECT_EQ(Calls[1], C(HH_DISPLAY_INDEX, 0, "Aliaszzz"));
  EXPECT_EQ(Calls[2], C(HH_DISPLAY_INDEX, 0, umlauts.substr(0, 510)));
  EXPECT_EQ(WinHelpViewerRequestCount(), 0);
}

TEST_F(HelpBridgeTest, AContextRequestSendsThePopupPositionOfTheFirstControlThatOffersHelp) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *panel = new QWidget(&window);
  auto *inner = new QVBoxLayout(panel);
  auto *edit = new QLineEdit(panel);
  inner->addWidget(edit);
  layout->addWidget(panel);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), edit);

  // No control has help set yet, so only the context call goes out.
  GetHelpSystem()->ShowContextHelp(60, "");
  EXPECT_EQ(Calls, (std::vector<Call>{C(HH_HELP_CONTEXT, 60)})) << "no control offers help";

  Calls.clear();
  // The edit asks for keyword help with an empty keyword and the panel carries context 60; the
  // first expected call is a display-topic call, which the table above shows the popup position
  // command maps to, and then the context call follows.
  TApplication::SetHelpKeyword(edit, "");
  TApplication::SetHelpType(edit, htKeyword);
  TApplication::SetHelpContext(panel, 60);
  GetHelpSystem()->ShowContextHelp(60, "");
  EXPECT_EQ(Calls, (std::vector<Call>{C(HH_DISPLAY_TOPIC), C(HH_HELP_CONTEXT, 60)})) << "the panel offers help";
  EXPECT_EQ(WinHelpViewerRequestCount(), 0);
  // The WinHelp tester is still installed after context help ran.
  ASSERT_NE(WinHelpTester(), nullptr);
}

TEST_F(HelpBridgeTest, TheSelectorPicksTheFirstKeywordAndTheLastExactViewerName) {
  THelpSelector selector;
  struct Case {
    std::vector<std::string> names;
    int expected;
  } cases[] = {{{"WinHelp", "Other"}, 0},
               {{"d6onhelpfix", "D6OnHelpFix", "D6OnHelpFix"}, 2},
               {{"WinHelp", "D6OnHelpFix"}, 1},
               {{}, 0}};
  for (const Case &c : cases) {
    TStringList list;
    for (auto &n : c.names) list.Add(n);
    // The table of contents goes to the last name equal to D6OnHelpFix in exact case: the
    // lower-case name never matches, the three-name list gives 2, and no match or an empty list
    // gives 0; the keyword goes to index 0 in every case.
    EXPECT_EQ(selector.TableOfContents(list), c.expected);
    EXPECT_EQ(selector.SelectKeyword(list), 0);
  }
  // The help manager's own table of contents request reaches HTML Help as one DISPLAY_TOC call.
  GetHelpSystem()->ShowTableOfContents();
  EXPECT_EQ(Calls, (std::vector<Call>{C(HH_DISPLAY_TOC)}));
  EXPECT_EQ(WinHelpViewerRequestCount(), 0);
}

TEST_F(HelpBridgeTest, TheViewersAnswers) {
  THTMLHelpViewer &viewer = *D6OnHelpFixViewer();
  EXPECT_EQ(viewer.GetViewerName(), "D6OnHelpFix");
  auto strings = viewer.GetHelpStrings("Alias");
  ASSERT_EQ(strings->Count(), 1);
  EXPECT_EQ(strings->Strings(0), "D6OnHelpFix: Alias");
  // The viewer claims any keyword with a count of 1 and any context in any file.
  EXPECT_EQ(viewer.UnderstandsKeyword("anything"), 1);
  EXPECT_TRUE(viewer.UnderstandsContext(123, "x.chm"));
  EXPECT_NE(viewer.FViewerNumber, 0);
  EXPECT_EQ(viewer.ResolveHelpFile("other.chm"), "other.chm");
  // An empty file name resolves to the application's help file; any other name comes back as
  // given.
  EXPECT_EQ(viewer.ResolveHelpFile(""), "/opt/plexaro/KZQAdmin.chm");
  EXPECT_EQ(WinHelpTester()->GetDefaultHelpFile(), "/opt/plexaro/KZQAdmin.chm");
  // The tester declines context help and lists no help strings.
  EXPECT_FALSE(WinHelpTester()->CanShowContext(10, ""));
  EXPECT_EQ(WinHelpTester()->GetHelpStrings("x")->Count(), 0);
}

TEST_F(HelpBridgeTest, TheWinHelpTesterIsBackAfterAFailingContextCommand) {
  auto tester = WinHelpTester();
  ASSERT_NE(tester, nullptr);
  // The next hook call throws; the exception reaches the caller, yet the same tester object is
  // back afterwards and the next request is recorded normally.
  FailNext = true;
  EXPECT_THROW(GetHelpSystem()->ShowContextHelp(20, ""), Exception);
  EXPECT_EQ(WinHelpTester(), tester);
  GetHelpSystem()->ShowContextHelp(20, "");
  EXPECT_EQ(Calls, (std::vector<Call>{C(HH_HELP_CONTEXT, 20)}));
  EXPECT_EQ(WinHelpViewerRequestCount(), 0);
}

TEST_F(HelpBridgeTest, FinalizationReleasesTheViewerAndTheHandler) {
  D6OnHelpFixFinalize();
  // Finalizing the viewer drops it and empties the tester's default help file; finalizing the
  // handler then clears the application's OnHelp.
  EXPECT_EQ(D6OnHelpFixViewer(), nullptr);
  EXPECT_EQ(WinHelpTester()->GetDefaultHelpFile(), "");
  conHTMLHelpFinalize();
  EXPECT_FALSE(Application().OnHelp);
  // Only the WinHelp viewer is left, and its tester makes it decline.
  GetHelpSystem()->ShowContextHelp(10, "");
  EXPECT_TRUE(Calls.empty());
  // Initialized again so that TearDown finalizes the same state it finds after every other test.
  D6OnHelpFixInitialize();
  conHTMLHelpInitialize();
}
