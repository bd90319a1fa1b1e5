// The program as a user starts it: on the X server of $DISPLAY its main
// window appears (toolbar, the screen's background below), the screen is
// saved as a picture in the build folder, and SIGTERM ends the program
// with exit status 0. A second start with a file name hands it to the
// running program and ends; losing the X server ends the program in order.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "tests/support/agreement.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario;

// The toolbar across the top of the screen: the New button's page outline
// at its left end, the button face at its right end and the screen's
// background below it.
class Smoke : public ProgramTest {};

std::string ReadAll(const std::string &path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

TEST_F(Smoke, MainWindowShownAndStoppedBySigterm) {
  ASSERT_TRUE(StartAgreed());
  const Box screen = server.Screen();
  EXPECT_EQ(pixels.At(screen.w - 10, 10), look::kButtonFace) << "the toolbar stops short of the right edge";
  EXPECT_EQ(pixels.At(200, screen.h - 28), look::kButtonFace);  // the screen
  EXPECT_FALSE(Screenshot("main").empty());

  Step step("stop by SIGTERM");
  EXPECT_TRUE(ExitedWith(program.Stop(), 0));
}

TEST_F(Smoke, ASecondStartHandsItsFileToTheRunningProgram) {
  ASSERT_TRUE(StartAgreed());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(program.HandOverSocket()); }))
      << "the running program serves no hand-over";
  EXPECT_TRUE(ExitedWith(program.HandOver({folder.Path("some picture.png")}, Ms(60000)), 0))
      << "the second start did not end: it started a program of its own";
  EXPECT_TRUE(program.Running()) << "the first program ended";
}

// A second start while the agreement of a first run still waits for its
// answer: the file it hands over opens once the agreement is accepted and
// the main window is up, in a view whose caption the toolbar and the
// panels leave free (a view opened before the main window lay under it).
TEST_F(Smoke, AFileHandedOverWhileTheAgreementAsksOpensWhereItsCaptionIsFree) {
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(windows.WaitFor(kAgreementTitle, kStartWait));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(program.HandOverSocket()); }))
      << "the running program serves no hand-over";
  EXPECT_TRUE(ExitedWith(program.HandOver({TestData("x11program/fixture.png")}, Ms(60000)), 0));
  ASSERT_TRUE(AcceptAgreement());
  ASSERT_TRUE(CloseTipOfTheDay());
  ASSERT_TRUE(WaitForMainWindow(kWait));
  const auto view = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(view) << "the handed-over file did not open";
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  Screenshot("handed-over");
  const WindowInfo now = windows.Now(*view);
  EXPECT_TRUE(windows.OnScreen(now));
  const Box caption = now.box.Inside(0, 0, now.box.w, 18);
  for (const WindowInfo &above : windows.Covering(now))
    EXPECT_FALSE(above.box.Overlaps(caption)) << "the view's caption lies under " << above;
}

// A start with a file on another display does not hand the file to the
// program running on this one, whose windows that user may not see: it
// becomes the program of its own display, serving that display's socket.
TEST_F(Smoke, AStartOnAnotherDisplayRunsItsOwnProgram) {
  ASSERT_TRUE(StartAgreed());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(program.HandOverSocket()); }))
      << "the running program serves no hand-over";
  OwnServer other(folder.Root());
  ASSERT_FALSE(other.Display().empty()) << "no private X server";
  Program second(folder, other.Display());
  ASSERT_TRUE(second.Start({folder.Path("missing picture.png")}));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(second.HandOverSocket()); }))
      << "the start on the other display did not become its own program";
  EXPECT_TRUE(second.Running()) << "the start on the other display ended";
  EXPECT_TRUE(ExitedWith(second.Stop(), 0));
}

// "-decrypt FILE" unscrambles the file in place and ends without a window:
// status 0 when it did, 1 when the file could not be read.
TEST_F(Smoke, DecryptSwitchUnscramblesTheFileAndStartsNothing) {
  const std::string file = folder.Path("scrambled.bin");
  const std::string bytes(600, 'v');
  std::ofstream(file, std::ios::binary) << bytes;
  folder.AgreeInAdvance();
  ASSERT_TRUE(program.Start({"-decrypt", file}));
  auto status = program.WaitForExit(Ms(10000));
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(ExitedWith(*status, 0));
  const std::string after = ReadAll(file);
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_NE(after.substr(0, 80), bytes.substr(0, 80)) << "the first 80 bytes are deciphered";
  EXPECT_EQ(after.substr(80), bytes.substr(80)) << "the last 520 stay as they were";

  ASSERT_TRUE(program.Start({"-decrypt", folder.Path("missing")}));
  status = program.WaitForExit(Ms(10000));
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(ExitedWith(*status, 1));
}

// The panel layout the user saved comes back when the program starts: a
// snapshot in the per-user prefs folder names a panel window with two
// panels, and that window opens where it was, showing their header bars.
TEST_F(Smoke, TheSavedPanelLayoutOpensAtStart) {
  folder.AgreeInAdvance();
  std::ofstream(folder.Prefs() + "/PluginContainerSnapShot.QvStr")
      << "Group\n{\n"
         "\tPluginContainerWindow\n\t{\n"
         "\t\tQv_SetPanelWindowX,\t\t\t600,\n\t\tQv_SetPanelWindowY,\t\t\t120,\n"
         "\t\tQv_SetPanelWindowW,\t\t\t160,\n\t\tQv_SetPanelWindowH,\t\t\t200,\n"
         "\t\tPluginContainer\n\t\t{\n\t\t\tGroup\n\t\t\t{\n"
         "\t\t\t\tRootPlugin\n\t\t\t\t{\n\t\t\t\t}\n"
         "\t\t\t\tRootPlugin\n\t\t\t\t{\n\t\t\t\t}\n"
         "\t\t\t}\n\t\t}\n\t}\n}\n";
  ASSERT_TRUE(StartAgreed());
  // The panels' header bars inside the window's rectangle.
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count({600, 120, 200, 240}, look::kPanelHeader) >= 200; }))
      << "no panel window where the layout put it";
  EXPECT_EQ(pixels.Count({0, 0, 590, 700}, look::kPanelHeader), 0) << "panels elsewhere";
  EXPECT_FALSE(Screenshot("layout").empty());
}

// The panel windows of the shipped layout, read from the file: x, y,
// width, height of each, in order.
std::vector<std::array<int, 4>> ShippedPanelWindows() {
  std::ifstream in(VC_DEFAULT_LAYOUT);
  std::vector<std::array<int, 4>> windows;
  const char *const keys[] = {"Qv_SetPanelWindowX,", "Qv_SetPanelWindowY,", "Qv_SetPanelWindowW,",
                              "Qv_SetPanelWindowH,"};
  for (std::string word; in >> word;) {
    for (size_t k = 0; k < 4; ++k) {
      if (word != keys[k]) continue;
      if (k == 0) windows.push_back({});
      if (!windows.empty()) in >> windows.back()[k];
    }
  }
  return windows;
}

// A first run on a 1024 x 768 screen: every window of the shipped panel
// layout lies on the screen below the toolbar, apart from the others, and
// shows its panels' header bars; every panel window the program shows
// lies wholly on the screen.
TEST_F(Smoke, TheShippedPanelLayoutFitsTheScreen) {
  ASSERT_TRUE(StartAgreed());
  const auto layout = ShippedPanelWindows();
  ASSERT_GE(layout.size(), 3u);
  // A window's frame adds at most this much to the size the layout gives.
  constexpr int kFrameWidth = 8, kFrameHeight = 30, kToolbarBottom = 41;
  const Box screen = server.Screen();
  for (size_t i = 0; i < layout.size(); ++i) {
    const auto [x, y, w, h] = layout[i];
    SCOPED_TRACE(i);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, kToolbarBottom);
    EXPECT_LE(x + w + kFrameWidth, screen.w);
    EXPECT_LE(y + h + kFrameHeight, screen.h);
    for (size_t j = 0; j < i; ++j) {
      const auto [ox, oy, ow, oh] = layout[j];
      EXPECT_TRUE(x >= ox + ow || ox >= x + w || y >= oy + oh || oy >= y + h) << "overlaps window " << j;
    }
    EXPECT_TRUE(WaitUntil([&] { return pixels.Count({x, y, w, h}, look::kPanelHeader) >= 1000; }))
        << "no panel drawn in the window";
  }
  // Every panel window (each below the toolbar, titled by its first panel)
  // lies on the screen.
  for (const WindowInfo &window : windows.TopLevels()) {
    if (window.box.y >= kToolbarBottom) EXPECT_TRUE(windows.OnScreen(window)) << window.title;
  }
  EXPECT_FALSE(Screenshot("panels").empty());
}

// With "show tips at start-up" checked the tip of the day opens at start,
// in the middle of the screen below nothing of the toolbar and above every
// other window, showing the tip the state file names on its white page;
// Return on it closes it and keeps the following tip and the box for the
// next start.
TEST_F(Smoke, TheTipOfTheDayShowsAtStart) {
  folder.AgreeInAdvance();
  testsupport::ShowTipsAtStartIn(folder.Config(), 1, true);
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(WaitForMainWindow()) << "the tip window hides the toolbar";
  // The tip's white page in the middle of the screen (the window is
  // 350 x 240; this part of its page holds a few lines of text).
  const Point middle = server.Screen().Centre();
  const Box page{middle.x - 150, middle.y - 70, 200, 160};
  int shown = 0;
  EXPECT_TRUE(WaitUntil([&] { return (shown = pixels.Count(page, look::kWhite)) >= 24000; }))
      << "no tip window in the middle of the screen";
  const auto tip = windows.Find(kTipTitle);
  ASSERT_TRUE(tip) << "no window titled " << kTipTitle;
  EXPECT_TRUE(windows.Visible(*tip));
  EXPECT_FALSE(Screenshot("tip").empty());
  // The page takes the click that makes the window the active one; Return
  // presses Close.
  input.Click(middle.x, middle.y - 60);
  input.Tap(XK_Return);
  const std::string state = folder.Prefs() + "/TipOfTheDayPrefs";
  std::string written;
  EXPECT_TRUE(WaitUntil([&] {
    std::ifstream(state) >> written;
    return written == "2,1";
  })) << "closing keeps the following tip and the box, not "
      << written;
  EXPECT_TRUE(windows.WaitGone(kTipTitle)) << "the tip window stays";
  EXPECT_TRUE(pixels.WaitFor({middle.x - 100, middle.y}, look::kButtonFace)) << "the tip window's pixels stay";
  // What the tip covered may hold a few white fields of a panel window.
  EXPECT_LT(pixels.Count(page, look::kWhite), shown / 20);
}

// An X server of the test's own, killed under the running program: the
// program stops its windows, removes its hand-over socket, says so in one
// line and ends with status 1 (not through Xlib's exit, which skips all that).
TEST_F(Smoke, LosingTheXServerEndsTheProgramInOrder) {
  OwnServer other(folder.Root());
  ASSERT_FALSE(other.Display().empty()) << "no private X server";
  Program lost(folder, other.Display());
  const std::string errors = folder.Path("errors");
  lost.CaptureErrorsIn(errors);
  folder.AgreeInAdvance();
  ASSERT_TRUE(lost.Start());
  const bool serving = WaitUntil([&] { return fs::exists(lost.HandOverSocket()); });
  bool shown = false;
  {
    // The test's connection to that server ends before the server does.
    XServer otherServer(other.Display());
    Windows otherWindows(otherServer);
    shown = WaitUntil([&] {
      for (const WindowInfo &window : otherWindows.TopLevels())
        if (window.box.w >= 100 && window.box.h >= 100) return true;
      return false;
    });
  }
  other.Kill();
  const auto status = lost.WaitForExit(Ms(60000));
  ASSERT_TRUE(status) << "the program kept running without its X server";
  EXPECT_TRUE(serving);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(ExitedWith(*status, 1));
  EXPECT_FALSE(fs::exists(lost.HandOverSocket())) << "the hand-over socket was left behind";
  EXPECT_EQ(ReadAll(errors), "vellichrome: the connection to the display was lost; the program ends\n");
}

// The toolbar's New button asks for a new image (Return takes the
// requester's sizes and its black); the image's window shows its canvas,
// and the draw tool paints a stroke on it. Each step is saved as a picture
// beside the main one.
TEST_F(Smoke, ANewImageFromTheToolbarsNewButton) {
  ASSERT_TRUE(StartAgreed());
  const Box screen = server.Screen();
  const Box below{0, 30, screen.w, screen.h - 30};
  constexpr uint32_t kCanvas = 0x000000;  // the requester's first colour
  const int canvasBefore = pixels.Count(below, kCanvas);
  const int faceBefore = pixels.Count(below, look::kButtonFace);
  {
    Step step("the new-image requester");
    input.Click(10, look::kMenuBarHeight + 11);  // New
    // The requester opens (its fields and frames cover part of the
    // screen's face); Return makes the image.
    EXPECT_TRUE(WaitUntil([&] { return pixels.Count(below, look::kButtonFace) < faceBefore - 5000; }))
        << "no new-image requester";
    EXPECT_FALSE(Screenshot("requester").empty());
    input.Tap(XK_Return);
    // The canvas: a black area far larger than before.
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(below, kCanvas) >= canvasBefore + 40000; })) << "no image window";
    EXPECT_FALSE(Screenshot("new").empty());
  }

  // The draw tool from the toolbar, then one stroke across the canvas
  // pressed at once into the image window, which the toolbar's clicks made
  // inactive: the press that activates it starts the stroke where it was
  // pressed, however late the window takes it.
  // A chosen tool's button shows pressed: a black edge along its top. The
  // draw tool starts chosen, and a click on a chosen tool steps its states
  // (the draw tool's second one fills), so the line tool is chosen first.
  Step step("a stroke with the draw tool");
  auto chosen = [&](int left) {
    return pixels.Count({left + 1, look::kMenuBarHeight + 3, 17, 1}, look::kBlack) >= 15;
  };
  auto choose = [&](int left) {
    input.Click(left + 10, look::kMenuBarHeight + 11);
    return WaitUntil([&] { return chosen(left); });
  };
  constexpr int kDrawButton = 70, kLineButton = 90;
  ASSERT_TRUE(chosen(kDrawButton));
  ASSERT_TRUE(choose(kLineButton)) << "the line tool's button does not show chosen";
  ASSERT_TRUE(choose(kDrawButton)) << "the draw tool's button does not show chosen";
  // The view opens below the toolbar left of the panel windows: the
  // stroke stays inside its canvas.
  input.Drag({60, 200}, {300, 200}, 20);
  constexpr uint32_t kPaint = look::kFirstRunPaint;
  struct Spot {
    int x, y;
    uint32_t colour;
    const char *what;
  };
  const Spot spots[] = {{180, 200, kPaint, "the stroke's middle"}, {60, 200, kPaint, "where it was pressed"},
                        {300, 200, kPaint, "where it was let go"},   {45, 200, kCanvas, "before the press"},
                        {315, 200, kCanvas, "past the release"},      {180, 188, kCanvas, "above the stroke"},
                        {180, 212, kCanvas, "below the stroke"}};
  for (const Spot &spot : spots)
    EXPECT_TRUE(pixels.WaitFor({spot.x, spot.y}, spot.colour))
        << spot.what << ": 0x" << std::hex << pixels.At(spot.x, spot.y);
  EXPECT_FALSE(Screenshot("painted").empty());
  // An unsaved image may make the program's end otherwise than clean; that
  // it ends is what counts here.
  expectCleanExit = false;
  const int status = program.Stop();
  EXPECT_TRUE(status != -1 && WIFEXITED(status)) << status;
}

}  // namespace
