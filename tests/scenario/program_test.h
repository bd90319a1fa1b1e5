// The GoogleTest fixture of a scenario: a connection to the test's X
// server, a fresh per-user folder and the program of that user, with the
// windows, input and pixels to work it. Its start-up flows are the ones a
// user goes through; TearDown stops the program (SIGTERM, bounded) and
// expects a clean exit, and keeps a picture of the screen when the test
// failed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input.h"
#include "menus.h"
#include "pixels.h"
#include "program.h"
#include "user_folder.h"
#include "windows.h"
#include "xserver.h"

namespace scenario {

// The window titles of the start-up.
inline constexpr const char *kAgreementTitle = "Vellichrome EULA";
inline constexpr const char *kTipTitle = "Tip of the Day";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program for a user who accepted the agreement before and
  // turned the tip of the day off, and waits for its main window.
  ::testing::AssertionResult StartAgreed(const std::vector<std::string> &arguments = {});
  // A first run: the agreement is asked for and accepted with a click, the
  // tip of the day closed with its Close button, the main window shown.
  ::testing::AssertionResult StartFirstRun(const std::vector<std::string> &arguments = {});
  // The steps of a first run, one by one.
  ::testing::AssertionResult AcceptAgreement();
  ::testing::AssertionResult CloseTipOfTheDay();
  // A copy of the test file `testData` in the user's folder, opened from
  // the command line of a StartAgreed start; its view once it is mapped.
  ::testing::AssertionResult StartAgreedWithCopyOf(const std::string &testData, WindowInfo *view);
  // Waits until a window's caption shows that it has the keyboard, as a
  // user sees before typing into it.
  ::testing::AssertionResult WaitActive(const WindowInfo &window);
  // Clicks a window's caption, as a user does to work in it, and waits
  // until it has the keyboard.
  ::testing::AssertionResult Activate(const WindowInfo &window);
  // The menu that opened as the `level`th (0 the first), once it is drawn.
  Box MenuAt(size_t level);
  // A toolbar button as it looks (the 16 x 16 pixels round its centre).
  Picture ButtonLook(int x) const;
  // Takes the draw tool, freehand: the line tool first, then the draw tool
  // again, each once its button shows it taken.
  void TakeDrawTool();
  // Types a path into a file requester's name field (emptied first) and
  // presses Ok once the field shows it; the field and the button are
  // `fieldFromBottom` and 23 pixels above the requester's bottom. With a
  // `step`, the requester as it stands before Ok is kept as its picture.
  void AnswerFileRequester(const Box &req, int fieldFromBottom, const std::string &path, const char *step = nullptr);
  // File > Save As... in the program's own format under `path`: the format
  // chosen in its chooser, the name typed; `shot` names the picture of the
  // file requester as answered. Returns once the requester has gone.
  void SaveNative(const std::string &path, const char *shot);
  // The main window's toolbar is drawn across the top of the screen.
  ::testing::AssertionResult WaitForMainWindow(Ms limit = kStartWait);

  XServer server;
  UserFolder folder;
  Windows windows{server};
  Input input{server};
  Pixels pixels{server};
  Menus menus{windows, pixels, input};
  Program program{folder};
  // TearDown expects the program to end with status 0 when it stops it.
  bool expectCleanExit = true;
};

}  // namespace scenario
