// Fixtures of the GUI tests: one QApplication per test program (on the offscreen platform that
// the test main selects) and recording prompts, help viewer and URL opener for each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Application.h"

class QWidget;

namespace Plexaro::Testing {

// Creates the program's QApplication on first call.
void EnsureQApplication();

// Puts recording services into the application object for the test and restores the previous
// ones afterwards; the title and exe name are restored as well.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  RecordingPrompts &prompts() { return *FPrompts; }
  RecordingHelpViewer &help() { return *FHelp; }
  RecordingUrlOpener &urls() { return *FUrls; }

 private:
  RecordingPrompts *FPrompts = nullptr;
  RecordingHelpViewer *FHelp = nullptr;
  RecordingUrlOpener *FUrls = nullptr;
  std::unique_ptr<Prompts> FOldPrompts;
  std::unique_ptr<HelpViewer> FOldHelp;
  std::unique_ptr<UrlOpener> FOldUrls;
  std::string FOldTitle, FOldExe, FOldHelpFile;
};

// Runs a real event loop for about ms milliseconds, so the loop goes idle as in a program
// (QTest::qWait only polls and never blocks).
void RunEventLoop(int ms);

// Runs action once the next modal dialog is shown (polling the active modal widget), so a test
// can drive a dialog that exec() shows. The widget passed is the modal dialog.
void WhenModal(std::function<void(QWidget *dialog)> action);

}  // namespace Plexaro::Testing
