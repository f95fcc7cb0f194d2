// The GUI fixtures.
#include "tests/support/GuiTestSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace Plexaro::Testing {

// The arguments are static because QApplication keeps references to argc and argv for as long as
// it lives.
void EnsureQApplication() {
  if (qApp) return;
  static int argc = 1;
  static char name[] = "plexaro-gui-test";
  static char *argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives until the program ends
}

// The previous title, exe name, help file and services are saved. The application takes ownership
// of the recording services, and raw pointers to them are kept for the accessors.
void GuiTest::SetUp() {
  EnsureQApplication();
  TApplication &app = Application();
  FOldTitle = app.Title();
  FOldExe = app.ExeName();
  FOldHelpFile = app.HelpFile();
  auto prompts = std::make_unique<RecordingPrompts>();
  FPrompts = prompts.get();
  FOldPrompts = app.SetPrompts(std::move(prompts));
  auto help = std::make_unique<RecordingHelpViewer>();
  FHelp = help.get();
  FOldHelp = app.SetHelpViewer(std::move(help));
  auto urls = std::make_unique<RecordingUrlOpener>();
  FUrls = urls.get();
  FOldUrls = app.SetUrlOpener(std::move(urls));
}

// Putting the saved services back hands the recorders to the returned pointers, which are
// discarded at once and so destroyed.
void GuiTest::TearDown() {
  TApplication &app = Application();
  app.SetPrompts(std::move(FOldPrompts));
  app.SetHelpViewer(std::move(FOldHelp));
  app.SetUrlOpener(std::move(FOldUrls));
  app.SetTitle(FOldTitle);
  app.SetExeName(FOldExe);
  app.SetHelpFile(FOldHelpFile);
  app.OnHelp = nullptr;
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The timer polls every 5 ms until a visible modal widget appears. It is stopped before action
// runs so that it fires only once, and deleteLater is used because the timer is inside its own
// timeout handler.
void WhenModal(std::function<void(QWidget *dialog)> action) {
  auto *timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

}  // namespace Plexaro::Testing
