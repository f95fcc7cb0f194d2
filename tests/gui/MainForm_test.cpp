// The main-window base's life cycle on real windows: the order of the steps, a failing step
// shown and survived, centring at each show, a refused close, and FormDestroy exactly once.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/MainForm.h"
#include "tests/support/GuiTestSupport.h"

using namespace Plexaro;

namespace {

class MainFormTest : public Testing::GuiTest {};

// Writes each step into the log it is given; a step named in failAt throws.
class TLoggingForm : public TMainForm {
 public:
  TLoggingForm(std::vector<std::string> &log, std::string failAt = {}, bool create = true)
      : FLog(log), FFailAt(std::move(failAt)) {
    if (create) CreateForm();
  }
  ~TLoggingForm() override { DestroyForm(); }
  void DestroyAgain() { DestroyForm(); }
  bool AllowClose = true;
  QLabel *Label1 = nullptr;

 protected:
  void CreateComponents() override {
    Step("CreateComponents");
    Label1 = new QLabel("text", this);
    Label1->setObjectName("Label1");
    setCentralWidget(Label1);
    resize(300, 200);
  }
  void BindHandlers() override { Step("BindHandlers"); }
  void FormCreate() override { Step("FormCreate"); }
  void FormShow() override { Step("FormShow"); }
  bool FormClose() override {
    Step("FormClose");
    return AllowClose;
  }
  void FormDestroy() override { Step("FormDestroy"); }

 private:
  void Step(const std::string &name) {
    FLog.push_back(name);
    if (name == FFailAt) throw std::runtime_error(name + " failed");
  }
  std::vector<std::string> &FLog;
  std::string FFailAt;
};

using Log = std::vector<std::string>;

TEST_F(MainFormTest, RunsEachStepOnceInOrder) {
  Log log;
  {
    TLoggingForm form(log);
    EXPECT_TRUE(form.Created());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.close());
    form.DestroyAgain();
    form.DestroyAgain();
  }
  EXPECT_EQ(log, (Log{"CreateComponents", "BindHandlers", "FormCreate", "FormShow", "FormClose", "FormDestroy"}));
  EXPECT_TRUE(prompts().Errors().empty());
}

// A failing step is shown by the default handler; the steps before it stay done and the window
// can still be shown and closed; a failing close keeps the window open.
TEST_F(MainFormTest, FailingStepsAreShownAndTheWindowLives) {
  struct Case {
    std::string failAt;
    bool created;
    bool closes;
  } cases[] = {{"FormCreate", false, true}, {"FormShow", true, true}, {"FormClose", true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.failAt);
    Log log;
    prompts().Calls.clear();
    {
      TLoggingForm form(log, c.failAt);
      EXPECT_EQ(form.Created(), c.created);
      ASSERT_NE(form.findChild<QLabel *>("Label1"), nullptr);
      form.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
      EXPECT_EQ(form.close(), c.closes);
      EXPECT_EQ(form.isVisible(), !c.closes);
    }
    EXPECT_EQ(prompts().Errors(), (std::vector<std::string>{c.failAt + " failed."}));
    EXPECT_EQ(log.back(), "FormDestroy");
  }
}

// A window whose creation never ran (its constructor stopped before CreateForm, or a subclass
// never called it) has no component tree for FormDestroy to work on: it is not run.
TEST_F(MainFormTest, AWindowNeverCreatedIsDestroyedWithoutFormDestroy) {
  Log log;
  {
    TLoggingForm form(log, {}, false);
    EXPECT_FALSE(form.Created());
    EXPECT_EQ(form.Label1, nullptr);
    form.DestroyAgain();
  }
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  // One whose CreateComponents failed is not created either: its constructor throws, and
  // only the base goes.
  EXPECT_THROW(TLoggingForm(log, "CreateComponents"), std::runtime_error);
  EXPECT_EQ(log, (Log{"CreateComponents"}));
  EXPECT_TRUE(prompts().Errors().empty());
}

TEST_F(MainFormTest, RefusedCloseKeepsTheWindowAndAsksAgain) {
  Log log;
  TLoggingForm form(log);
  form.AllowClose = false;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  form.AllowClose = true;
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(std::count(log.begin(), log.end(), "FormClose"), 2);
}

TEST_F(MainFormTest, EveryShowCentresTheWindowUnlessDesigned) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (TPosition position : {poScreenCenter, poDesigned}) {
    SCOPED_TRACE(position);
    Log log;
    TLoggingForm form(log);
    form.SetPosition(position);
    form.move(area.topLeft() + QPoint(3, 5));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint centre = form.geometry().center();
    if (position == poScreenCenter) {
      EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
      EXPECT_LE(std::abs(centre.y() - area.center().y()), 1);
    } else {
      EXPECT_EQ(form.pos(), area.topLeft() + QPoint(3, 5));
    }
    // Shown again after a close: centred again, and FormShow runs again.
    form.close();
    form.move(area.topLeft() + QPoint(3, 5));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    if (position == poScreenCenter) {
      EXPECT_LE(std::abs(form.geometry().center().x() - area.center().x()), 1);
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "FormShow"), 2);
  }
}

// A window larger than the screen is made to fit it, its top left corner on the screen, so its
// menus and tool bars can be reached.
TEST_F(MainFormTest, AWindowLargerThanTheScreenFitsIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Log log;
  TLoggingForm form(log);
  form.resize(area.width() + 400, area.height() + 300);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().width() << "x" << form.frameGeometry().height();
  EXPECT_GE(form.x(), area.left());
  EXPECT_GE(form.y(), area.top());
}

}  // namespace
