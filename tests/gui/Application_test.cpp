// The application object, guarded handlers and action rules on real Qt objects.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/gui/Actions.h"
#include "platform/gui/Application.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/GuiTestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::GuiTest;

// The fixture adds nothing; prompts() and help() come from GuiTest and record the error messages
// and help requests each test checks.
class ApplicationTest : public GuiTest {};

TEST_F(ApplicationTest, GuardedShowsTheMessageTheDefaultHandlerWay) {
  struct Case {
    std::string message;
    std::string shown;
  };
  // Each case pairs a thrown message with the text shown: "Count 7" gains a period, while text
  // already ending in '.' or '!' is shown as thrown.
  const Case cases[] = {
      {"Unknown alias name Sales", "Unknown alias name Sales."},
      {"Upsize process stopped!", "Upsize process stopped!"},
      {"Ends with a period.", "Ends with a period."},
      {"Count 7", "Count 7."},
      {"Name: \"x\"", "Name: \"x\""},  // a quote is below the period
  };
  for (const auto &c : cases) {
    // Cleared before each case so Errors() holds only that case's single message.
    prompts().Calls.clear();
    EXPECT_FALSE(guarded([&] { throw Exception(c.message); }));
    ASSERT_EQ(prompts().Errors().size(), 1u) << c.message;
    EXPECT_EQ(prompts().Errors()[0], c.shown);
  }
  prompts().Calls.clear();
  // EAbort is shown to nobody and an int is reported as "Unknown exception.", so these two throws
  // leave exactly one error, though both return false.
  EXPECT_FALSE(guarded([] { throw EAbort("silent"); }));
  EXPECT_FALSE(guarded([] { throw 42; }));
  EXPECT_EQ(prompts().Errors(), std::vector<std::string>{"Unknown exception."});
  // A handler that finishes without throwing makes guarded return true.
  EXPECT_TRUE(guarded([] {}));
}

TEST_F(ApplicationTest, AnExceptionInAClickedHandlerStaysInsideTheHandler) {
  QPushButton button("Go");
  int steps = 0;
  // Guarded reports the exception inside the slot, so click() returns normally and the second
  // click still reaches the handler, giving two steps and two messages.
  QObject::connect(&button, &QPushButton::clicked, Guarded([&] {
                     ++steps;
                     throw Exception("Broken");
                   }));
  button.click();
  button.click();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(prompts().Errors(), (std::vector<std::string>{"Broken.", "Broken."}));
}

TEST_F(ApplicationTest, ADisabledActionDoesNothingEvenWhenItsStateIsStale) {
  TActionList list;
  QAction action("Apply");
  bool allowed = true;
  int runs = 0;
  // Add takes the action, a rule that sets its state and a handler run on trigger.
  list.Add(&action, [&](QAction &a) { SetEnabled(a, allowed); }, [&](QAction &) { ++runs; });
  list.UpdateNow();
  EXPECT_TRUE(action.isEnabled());
  action.trigger();
  EXPECT_EQ(runs, 1);
  // The rule now refuses, but no idle moment has come: the trigger itself asks again.
  allowed = false;
  EXPECT_TRUE(action.isEnabled());
  // The trigger runs the rule first; it now disables the action and the handler is skipped, so
  // runs stays 1.
  action.trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(action.isEnabled());
  action.trigger();  // Qt does not trigger a disabled action at all
  EXPECT_EQ(runs, 1);
}

TEST_F(ApplicationTest, IdleUpdatesRunTheRulesAndDoNotLoop) {
  TActionList list;
  QAction action("Close");
  bool connected = false;
  // A null handler registers a rule only; the action is still enabled or disabled by idle updates.
  list.Add(&action, [&](QAction &a) { SetEnabled(a, connected); }, nullptr);
  QWidget window;
  window.show();
  // The shown window gives the event loop idle moments in which the list's rules run.
  Testing::RunEventLoop(20);
  EXPECT_FALSE(action.isEnabled());
  connected = true;
  // The loop wakes for the timer that ends it; the idle moment updates the rule.
  Testing::RunEventLoop(20);
  EXPECT_TRUE(action.isEnabled());
  // With nothing changing, a quiet loop runs the rules only a handful of times, not without end.
  long before = TActionList::UpdateCount();
  Testing::RunEventLoop(50);
  // UpdateCount is read on the class, so the bound counts rule passes over the whole quiet loop,
  // not one list.
  EXPECT_LT(TActionList::UpdateCount() - before, 40);
}

TEST_F(ApplicationTest, AMenuOpeningUpdatesItsActions) {
  TActionList list;
  QAction action("New");
  bool allowed = false;
  list.Add(&action, [&](QAction &a) { SetEnabled(a, allowed); }, nullptr);
  // The rule first refuses, so only the menu's opening can enable the action.
  list.UpdateNow();
  QMenu menu;
  menu.addAction(&action);
  allowed = true;
  // popup returns at once, so the check below sees the update made while the menu opened.
  menu.popup(QPoint(10, 10));
  EXPECT_TRUE(action.isEnabled());
  menu.close();
}

TEST_F(ApplicationTest, ListUpdateRunsBeforeTheRulesAndAnActionThatDiesLeavesTheList) {
  TActionList list;
  std::vector<std::string> order;
  list.OnUpdate = [&] { order.push_back("list"); };
  // Made on the heap so it can be destroyed while the list still holds it.
  auto *action = new QAction("A");
  list.Add(action, [&](QAction &) { order.push_back("rule"); }, nullptr);
  list.UpdateNow();
  EXPECT_EQ(order, (std::vector<std::string>{"list", "rule"}));
  // After deletion the next UpdateNow runs OnUpdate only, the action's rule having left the list.
  delete action;
  order.clear();
  list.UpdateNow();
  EXPECT_EQ(order, std::vector<std::string>{"list"});
}

TEST_F(ApplicationTest, HelpGoesThroughOnHelpThenTheViewer) {
  Application().SetHelpFile("/opt/x/KZQAdmin.chm");
  EXPECT_TRUE(Application().HelpContext(10));
  ASSERT_EQ(help().Requests.size(), 1u);
  EXPECT_EQ(help().Requests[0].kind, "context");
  EXPECT_EQ(help().Requests[0].context, 10);
  EXPECT_EQ(help().Requests[0].helpFile, "/opt/x/KZQAdmin.chm");

  EXPECT_TRUE(Application().HelpKeyword("alias"));
  ASSERT_EQ(help().Requests.size(), 2u);
  EXPECT_EQ(help().Requests[1].kind, "keyword");
  EXPECT_EQ(help().Requests[1].keyword, "alias");

  std::vector<std::pair<unsigned, std::string>> seen;
  // The hook sees the command and the keyword text; setting callHelp to false keeps the viewer
  // out, so Requests stays at two.
  Application().OnHelp = [&](unsigned command, const THelpData &data, bool &callHelp) {
    seen.emplace_back(command, data.Text);
    callHelp = false;
    return true;
  };
  EXPECT_TRUE(Application().HelpKeyword("alias"));
  EXPECT_EQ(seen, (std::vector<std::pair<unsigned, std::string>>{{HELP_COMMAND, "alias"}}));
  EXPECT_EQ(help().Requests.size(), 2u);
}

TEST_F(ApplicationTest, F1ShowsTheNearestHelpContext) {
  QWidget window;
  // F1 takes the context of the nearest widget upward from the focused one: edit finds inner's 50,
  // other finds window's 20.
  TApplication::SetHelpContext(&window, 20);
  auto *inner = new QWidget(&window);
  TApplication::SetHelpContext(inner, 50);
  auto *edit = new QLineEdit(inner);
  auto *other = new QLineEdit(&window);
  window.show();
  // The window is made active so setFocus and the key clicks reach its children.
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F1);
  other->setFocus();
  QTest::keyClick(other, Qt::Key_F1);
  ASSERT_EQ(help().Requests.size(), 2u);
  EXPECT_EQ(help().Requests[0].context, 50);
  EXPECT_EQ(help().Requests[1].context, 20);
}

TEST_F(ApplicationTest, EditActionsFollowTheFocusedControl) {
  QWidget window;
  auto *edit = new QLineEdit(&window);
  auto *secret = new QLineEdit(&window);
  secret->setEchoMode(QLineEdit::Password);
  window.show();
  QApplication::setActiveWindow(&window);
  TActionList list;
  QAction copy("Copy"), paste("Paste");
  list.Add(&copy, EditActionRule(eaCopy), EditActionHandler(eaCopy));
  list.Add(&paste, EditActionRule(eaPaste), EditActionHandler(eaPaste));
  edit->setFocus();
  edit->setText("hello");
  // Text without a selection: nothing to copy, but paste is allowed in an editable field.
  list.UpdateNow();
  EXPECT_FALSE(copy.isEnabled());
  EXPECT_TRUE(paste.isEnabled());
  edit->selectAll();
  list.UpdateNow();
  EXPECT_TRUE(copy.isEnabled());
  secret->setFocus();
  secret->setText("hidden");
  secret->selectAll();
  list.UpdateNow();
  EXPECT_FALSE(copy.isEnabled());  // never copies a password
  // A read-only field refuses paste even when focused.
  edit->setReadOnly(true);
  edit->setFocus();
  list.UpdateNow();
  EXPECT_FALSE(paste.isEnabled());
}
