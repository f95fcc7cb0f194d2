// The option dialog and both About boxes as real windows on the offscreen platform.
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/rtl/DateTime.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/pump/FAboutDataPump.h"
#include "tools/admin/FAboutQJW.h"
#include "tools/admin/FSelectOption.h"

using namespace Plexaro;
using Testing::WhenModal;

namespace {

// Fixture on the shared GUI test base; it adds nothing of its own.
class SelectOptionTest : public Testing::GuiTest {};

// What the dialog showed while it was modal; each field keeps its default (-1, false or empty)
// when the callback never ran, so a dialog that never appeared fails every check below.
struct DialogSeen {
  int height = -1;
  int width = -1;
  std::string caption;
  std::vector<std::string> items;
  int checked = -1;
  bool firstFocused = false;
  std::string font;
};

// Runs SelectOption while drive acts on the shown dialog.
int RunSelectOption(const std::string &options, DialogSeen &seen, std::function<void(TfmSelectOption *)> drive) {
  // The callback is registered before SelectOption, which shows the dialog modally and returns its
  // result only once drive has closed it.
  WhenModal([&seen, drive](QWidget *w) {
    auto *form = dynamic_cast<TfmSelectOption *>(w);
    ASSERT_NE(form, nullptr);
    seen.height = form->height();
    seen.width = form->width();
    seen.caption = form->Caption();
    seen.items = form->gb->Items();
    seen.checked = form->gb->ItemIndex();
    seen.font = form->font().family().toStdString();
    auto *first = form->gb->Buttons()->button(0);
    // With no options the group has no button 0, so first is null and firstFocused stays false.
    seen.firstFocused = first && form->focusWidget() == first;
    drive(form);
  });
  // An unusual family, so the font check at the end can tell that the dialog took this font.
  QFont font("DejaVu Serif");
  return SelectOption(options, font, "Select Driver for new Alias");
}

TEST_F(SelectOptionTest, OptionsButtonsAndResults) {
  auto select = [](TfmSelectOption *f) { f->bbOK->click(); };
  auto exitButton = [](TfmSelectOption *f) { f->bbCancel->click(); };
  auto esc = [](TfmSelectOption *f) { QTest::keyClick(f, Qt::Key_Escape); };
  auto closeBox = [](TfmSelectOption *f) { f->close(); };
  auto secondThenSelect = [](TfmSelectOption *f) {
    f->gb->Buttons()->button(1)->click();
    f->bbOK->click();
  };
  auto secondThenExit = [](TfmSelectOption *f) {
    f->gb->Buttons()->button(1)->click();
    f->bbCancel->click();
  };
  // Arrow keys move among the options only in the active window; on a loaded machine the
  // window may take a moment to become active, so the test waits for it.
  auto downEnter = [](TfmSelectOption *f) {
    QApplication::setActiveWindow(f);
    f->activateWindow();
    // Waits up to 5000 ms for any widget to get the focus; the keys below go to whichever widget
    // holds it.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
    // Down moves the check from option 0, checked on opening, to option 1, and Return accepts, so
    // this case expects 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  struct Case {
    std::string name, options;
    std::function<void(TfmSelectOption *)> drive;
    int result;
    std::vector<std::string> items;
  };
  const std::vector<std::string> three = {"Sqlite", "MySQL", "Firebird"};
  // The cases show the splitting: a trailing line break adds no item, an empty line inside stays
  // an empty item, CR LF splits like LF, and an empty string gives no items, where even Select
  // returns -1. Exit, Esc and the close box all return -1.
  const Case cases[] = {
      {"select at once", "Sqlite\nMySQL\nFirebird", select, 0, three},
      {"second and select", "Sqlite\nMySQL\nFirebird", secondThenSelect, 1, three},
      {"second and exit", "Sqlite\nMySQL\nFirebird", secondThenExit, -1, three},
      {"esc", "Sqlite\nMySQL\nFirebird", esc, -1, three},
      {"close box", "Sqlite\nMySQL\nFirebird", closeBox, -1, three},
      {"down then enter", "Sqlite\nMySQL\nFirebird", downEnter, 1, three},
      {"trailing line break", "Sqlite\nMySQL\n", select, 0, {"Sqlite", "MySQL"}},
      {"empty line inside", "Sqlite\n\nMySQL", secondThenSelect, 1, {"Sqlite", "", "MySQL"}},
      {"cr lf lines", "Sqlite\r\nMySQL", select, 0, {"Sqlite", "MySQL"}},
      {"empty, select", "", select, -1, {}},
      {"empty, exit", "", exitButton, -1, {}},
  };
  for (const auto &c : cases) {
    DialogSeen seen;
    EXPECT_EQ(RunSelectOption(c.options, seen, c.drive), c.result) << c.name;
    EXPECT_EQ(seen.items, c.items) << c.name;
    // The height is 20 per option over a base of 100: three options give 160, none give 100; the
    // width stays 292 in every case.
    EXPECT_EQ(seen.height, 20 * static_cast<int>(c.items.size()) + 100) << c.name;
    EXPECT_EQ(seen.width, 292) << c.name;
    EXPECT_EQ(seen.caption, "Select Driver for new Alias") << c.name;
    EXPECT_EQ(seen.font, "DejaVu Serif") << c.name;
    // The first option starts checked and focused whenever there is one; with no options nothing
    // is checked (-1).
    EXPECT_EQ(seen.checked, c.items.empty() ? -1 : 0) << c.name;
    EXPECT_EQ(seen.firstFocused, !c.items.empty()) << c.name;
  }
}

TEST_F(SelectOptionTest, TheFormAsDesigned) {
  // Built directly, not through SelectOption, so it keeps the designed size of 292 by 273 and the
  // designed caption.
  TfmSelectOption form(nullptr);
  EXPECT_EQ(form.objectName().toStdString(), "fmSelectOption");
  EXPECT_EQ(form.Caption(), "Select driver");
  EXPECT_EQ(form.width(), 292);
  EXPECT_EQ(form.height(), 273);
  for (const char *name : {"paBottom", "paButtons", "bbOK", "bbCancel", "gb"})
    EXPECT_NE(form.findChild<QWidget *>(name), nullptr) << name;
  EXPECT_EQ(form.bbOK->text().toStdString(), "Select");
  EXPECT_EQ(form.bbCancel->text().toStdString(), "Exit");
  EXPECT_EQ(form.gb->title().toStdString(), "DbExpress Drivers");
  EXPECT_EQ(form.paBottom->height(), 37);
  EXPECT_EQ(form.paButtons->width(), 171);
  TStringList list;
  list.SetText("A\nB");
  // The 400 passed here becomes the width, while the height stays the designed 273 for two items,
  // not the 140 that SelectOption's 20 per option plus 100 would give.
  auto sized = TfmSelectOption::CreateSelectOption(nullptr, QFont(), list, "T", 400, 0);
  EXPECT_EQ(sized->width(), 400);
  EXPECT_EQ(sized->height(), 273);
}

class AboutBoxTest : public Testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The administrator box's caption and the application-name label of both boxes come from this
    // title.
    Application().SetTitle("Plexaro Administrator D10.4");
  }
  // A program file with a version (or none) and a known modification time.
  std::string Program(const std::string &name, const std::string &version) {
    Dir.Write(name, version.empty() ? std::string("no version here")
                                    : std::string("head\x7fPLXFVER1:") + version + ";tail");
    // struct tm counts years from 1900 and months from 0, so 124 and 10 give the year and month
    // that EncodeDateTime receives for KnownDate.
    std::tm local{};
    local.tm_year = 124;
    local.tm_mon = 10;
    local.tm_mday = 30;
    local.tm_hour = 14;
    local.tm_min = 15;
    local.tm_sec = 16;
    // -1 lets mktime decide whether daylight saving applies, so the local time stays as written in
    // either season.
    local.tm_isdst = -1;
    // Access and modification time get the same value.
    struct utimbuf times {mktime(&local), mktime(&local)};
    utime(Dir.File(name).c_str(), &times);
    return Dir.File(name);
  }
  // Built with the same AboutDateText the boxes use, so the expected line follows the machine's
  // regional settings rather than one fixed spelling.
  const std::string KnownDate = AboutDateText(EncodeDateTime(2024, 11, 30, 14, 15, 16, 0));
  Testing::TempDir Dir;
};

TEST_F(AboutBoxTest, AdministratorBoxCaptionTitleAndVersionLines) {
  struct Case {
    std::string version, line;
  };
  const Case cases[] = {{"1.0.0.7", "Version 1.0 (Build 0.7) of "},
                        {"2.3.2.0", "Version 2.3 (Build 2.0) of "},
                        {"", "Version 0.0 (Build 0.0) of "}};
  for (const auto &c : cases) {
    Application().SetExeName(Program("KZQAdmin", c.version));
    TfmAboutQJW box(nullptr);
    EXPECT_EQ(box.objectName().toStdString(), "fmAboutQJW");
    EXPECT_EQ(box.Caption(), "Information Plexaro Administrator D10.4");
    EXPECT_EQ(box.lbAppName->Caption(), "Plexaro Administrator D10.4");
    EXPECT_EQ(box.lbVersion->Caption(), c.line + KnownDate) << c.version;
    EXPECT_EQ(box.width(), 350);
    EXPECT_EQ(box.height(), 165);
  }
  // Built after the loop, so it reads the last file, the one without a version; only the controls
  // and the fixed texts are checked here.
  TfmAboutQJW box(nullptr);
  for (const char *name : {"OKButton", "lbCopyright", "lbAppName", "lbVersion", "Icona", "Bevel"})
    EXPECT_NE(box.findChild<QWidget *>(name), nullptr) << name;
  EXPECT_EQ(box.lbCopyright->Caption(), "Copyright \u00A9 2026 Plexaro");
  EXPECT_EQ(box.OKButton->geometry(), QRect(270, 129, 74, 28));
}

TEST_F(AboutBoxTest, DatesFollowTheRegionalSettings) {
  QLocale saved;
  // The C locale applies to this one call only and is restored before the checks, so no later test
  // sees the changed default.
  QLocale::setDefault(QLocale::c());
  std::string c = AboutDateText(EncodeDateTime(2024, 11, 30, 14, 15, 16, 0));
  QLocale::setDefault(saved);
  EXPECT_NE(c.find("14:15:16"), std::string::npos) << c;
  EXPECT_NE(c.find("30"), std::string::npos) << c;
  // The time must appear to the second, with no milliseconds part.
  EXPECT_EQ(c.find(".000"), std::string::npos) << c;
}

TEST_F(AboutBoxTest, DataPumpBoxKeepsItsCaption) {
  Application().SetTitle("Plexaro Data pump tool D10.4");
  Application().SetExeName(Program("KZQDataPump", "2.3.2.0"));
  TfmAboutDataPump box(nullptr);
  EXPECT_EQ(box.objectName().toStdString(), "fmAboutDataPump");
  // Unlike the administrator's box, this caption does not add the application title.
  EXPECT_EQ(box.Caption(), "Information");
  EXPECT_EQ(box.lbAppName->Caption(), "Plexaro Data pump tool D10.4");
  EXPECT_EQ(box.lbVersion->Caption(), "Version 2.3 (Build 2.0) of " + KnownDate);
  for (const char *name : {"OKButton", "lbCopyright", "Bevel", "lbAppName", "lbVersion", "Icon"})
    EXPECT_NE(box.findChild<QWidget *>(name), nullptr) << name;
  // This box names its image Icon, so no child called Icona may exist here.
  EXPECT_EQ(box.findChild<QWidget *>("Icona"), nullptr);
  // Its OK button sits 2 pixels further left than the administrator's, at 268.
  EXPECT_EQ(box.OKButton->geometry(), QRect(268, 129, 74, 28));
  EXPECT_EQ(box.lbAppName->width(), 298);
}

TEST_F(AboutBoxTest, TheRealProgramFileShowsTheBuildVersion) {
  char path[4096];
  // readlink writes no terminating zero, so the path is built from the returned length n, and at
  // most one byte less than the buffer is read.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  ASSERT_GT(n, 0);
  Application().SetExeName(std::string(path, static_cast<size_t>(n)));
  TfmAboutQJW box(nullptr);
  // rfind from position 0 is a prefix test: the caption must start with this text, whatever date
  // follows.
  EXPECT_EQ(box.lbVersion->Caption().rfind("Version 5.0 (Build 0.0) of ", 0), 0u) << box.lbVersion->Caption();
}

TEST_F(AboutBoxTest, TheLinkOpensOurAddressOnceAndEnterAndEscClose) {
  Application().SetExeName(Program("KZQAdmin", "1.0.0.7"));
  // Counts the modal boxes that appeared, so each ShowAboutBox call must show exactly one.
  int shown = 0;
  WhenModal([&](QWidget *w) {
    ++shown;
    auto *box = dynamic_cast<TfmAboutQJW *>(w);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->lbCopyright, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Return);
  });
  ShowAboutBox<TfmAboutQJW>();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(urls().Urls, std::vector<std::string>{"https://plexaro.example.org/"});
  EXPECT_NE(std::string(AboutWebAddress).find(".example.org/"), std::string::npos);

  WhenModal([&](QWidget *w) {
    ++shown;
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Esc closes the data pump box; the recorded addresses stay at one, and afterwards no modal
  // widget remains.
  ShowAboutBox<TfmAboutDataPump>();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(urls().Urls.size(), 1u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
