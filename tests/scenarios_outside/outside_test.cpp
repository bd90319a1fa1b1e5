// The program reaching outside itself, and its panel windows, as a user
// meets them on a private X server: every panel window says in its title
// which panel it holds and is back where the user left it after a quit;
// help without a browser says so; a capture without a camera says that no
// camera is connected and makes no image; the capture's and the screen
// grab's settings windows name what they set; "Select Source..." shows the
// scanners of SANE's test backend.
#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;
namespace fs = std::filesystem;

// The File menu of the reduced bar (no image open): the centres of its rows
// on the screen, and of the rows of its Acquire sub-menu.
constexpr int kFileMenuX = 19, kFileRowX = 60;
constexpr int kAcquireRowY = 227, kQuitRowY = 458;
constexpr int kAcquireRowX = 320, kCaptureRowY = 248, kScreenGrabRowY = 276, kSelectSourceRowY = 325;

// The panel windows of a first run, each titled by its first panel.
constexpr const char *kPanelTitles[] = {"Channels", "Transparency", "Image Control", "Inspection"};

class Outside : public ProgramTest {
 protected:
  // Sets an environment variable of the program (it inherits the test's).
  void SetEnv(const char *name, const std::string &value) {
    setenv(name, value.c_str(), 1);
    set_.push_back(name);
  }
  void TearDown() override {
    ProgramTest::TearDown();
    for (const char *name : set_) unsetenv(name);
  }

  void OpenFileMenu() {
    input.Click(kFileMenuX, look::kMenuRowY);
    ASSERT_TRUE(WaitUntil([&] { return !windows.PopUps().empty(); })) << "the File menu opens";
  }
  // File > Acquire > the row at y.
  void ChooseAcquire(int rowY) {
    OpenFileMenu();
    input.MoveTo(kFileRowX, kAcquireRowY);
    ASSERT_TRUE(WaitUntil([&] { return windows.PopUps().size() >= 2; })) << "the Acquire menu opens";
    input.Click(kAcquireRowX, rowY);
    ASSERT_TRUE(windows.WaitNoPopUps());
  }
  // A shown window titled exactly `title` that is not the main window (the
  // message boxes share its title).
  std::optional<WindowInfo> MessageBox(const std::string &title) {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels())
        // A box, not the main window along the top of the screen (a box
        // naming a long path may be wider than half the screen).
        if (w.title == title && w.box.h > 40 && w.box.y > 0 && w.box.w < server.Screen().w) found = w;
      return found.has_value();
    });
    return found;
  }
  // Clicks the window's caption, so that it has the keyboard.
  void Focus(const WindowInfo &window) { input.Click(window.box.x + 30, window.box.y + 8); }

  std::vector<const char *> set_;
};

TEST_F(Outside, PanelWindowsAreTitledByTheirFirstPanelAndComeBackWhereTheyWereLeft) {
  ASSERT_TRUE(StartFirstRun());
  std::optional<WindowInfo> channels;
  {
    Step step("each panel window is titled by its first panel");
    for (const char *title : kPanelTitles) {
      const auto window = windows.WaitFor(title);
      ASSERT_TRUE(window) << title;
      EXPECT_TRUE(windows.Mapped(*window)) << title;
    }
    EXPECT_FALSE(windows.Find("Options")) << "no panel window is titled \"Options\"";
    channels = windows.WaitFor("Channels");
    ASSERT_TRUE(channels);
  }
  const Point from{channels->box.x + 40, channels->box.y + 8};
  constexpr int kDx = -100, kDy = 60;
  const Point to{from.x + kDx, from.y + kDy};
  {
    Step step("the Channels window is dragged by its caption");
    input.Drag(from, to);
    ASSERT_TRUE(WaitUntil([&] {
      const WindowInfo now = windows.Now(*channels);
      return now.box.x == channels->box.x + kDx && now.box.y == channels->box.y + kDy;
    })) << windows.Now(*channels);
  }
  {
    Step step("File > Quit, and OK to the question");
    OpenFileMenu();
    input.Click(kFileRowX, kQuitRowY);
    const auto question = MessageBox("Vellichrome");
    ASSERT_TRUE(question);
    input.Click(question->box.x + question->box.w / 4, question->box.Bottom() - 22);
    const auto status = program.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(ExitedWith(*status, 0));
  }
  Program again(folder);
  {
    Step step("at the next start the window is where it was left");
    EXPECT_TRUE(again.Start());
    EXPECT_TRUE(WaitForMainWindow());
    const auto back = windows.WaitFor("Channels");
    EXPECT_TRUE(back);
    if (back) {
      EXPECT_EQ(back->box.x, channels->box.x + kDx);
      EXPECT_EQ(back->box.y, channels->box.y + kDy);
      EXPECT_TRUE(windows.Mapped(*back));
    }
  }
  EXPECT_TRUE(ExitedWith(again.Stop(), 0));
}

TEST_F(Outside, HelpWithoutABrowserSaysSo) {
  // The desktop's opener finds no browser, as xdg-open answers then.
  const std::string bin = folder.Path("bin");
  fs::create_directories(bin);
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nexit 3\n";
  chmod((bin + "/xdg-open").c_str(), 0755);
  const char *path = std::getenv("PATH");
  SetEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  ASSERT_TRUE(StartFirstRun());
  Step step("F1 asks for the help contents");
  input.Click(server.Screen().w - 10, look::kToolRowY);  // the main window takes the keyboard
  input.Tap(XK_F1);
  const auto told = MessageBox("Vellichrome");
  ASSERT_TRUE(told) << "a message box says that no browser could show the help";
  EXPECT_TRUE(windows.Visible(*told));
  Screenshot("no-browser");
  Focus(*told);
  input.Tap(XK_Return);
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*told).viewable; }));
}

TEST_F(Outside, CaptureWithoutACameraSaysNoCameraIsConnected) {
  // Camera drivers from an empty folder: no camera, whatever is plugged in.
  const std::string none = folder.Path("nodrivers");
  fs::create_directories(none);
  SetEnv("CAMLIBS", none);
  SetEnv("IOLIBS", none);
  unsetenv("VELLICHROME_CAMERA");
  ASSERT_TRUE(StartFirstRun());
  {
    Step step("File > Acquire > Capture HDR shows the capture's settings first, named so");
    ChooseAcquire(kCaptureRowY);
    const auto settings = windows.WaitFor("Camera Capture Settings", kStartWait);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(windows.Visible(*settings));
    Screenshot("capture-settings");
    Focus(*settings);
    input.Tap(XK_Return);
  }
  {
    Step step("no camera: the user is told, and no image is made");
    const auto told = windows.WaitFor("Capture HDR Image");
    ASSERT_TRUE(told) << "a message says that no camera is connected";
    Screenshot("no-camera");
    Focus(*told);
    input.Tap(XK_Return);
    ASSERT_TRUE(windows.WaitGone("Capture HDR Image"));
    for (const WindowInfo &w : windows.TopLevels())
      EXPECT_EQ(w.title.find("Capture"), std::string::npos) << "no captured image: " << w;
  }
}

// The screen grab's settings window names what it sets; Escape leaves it
// without a grab.
TEST_F(Outside, TheScreenGrabsSettingsNameWhatTheySet) {
  ASSERT_TRUE(StartFirstRun());
  Step step("File > Acquire > Screen Grab");
  ChooseAcquire(kScreenGrabRowY);
  const auto settings = windows.WaitFor("Screen Grab Settings", kStartWait);
  ASSERT_TRUE(settings) << "no window titled Screen Grab Settings";
  EXPECT_TRUE(windows.Visible(*settings));
  Screenshot("grab-settings");
  Focus(*settings);
  input.Tap(XK_Escape);
  EXPECT_TRUE(windows.WaitGone("Screen Grab Settings"));
}

TEST_F(Outside, SelectSourceListsTheScannersOfSANE) {
  // SANE's test backend, two of its scanners, from a configuration of the
  // test's own.
  const std::string sane = folder.Path("sane");
  fs::create_directories(sane);
  std::ofstream(sane + "/dll.conf") << "test\n";
  std::ofstream(sane + "/test.conf") << "number_of_devices 2\n";
  SetEnv("SANE_CONFIG_DIR", sane);
  ASSERT_TRUE(StartFirstRun());
  Step step("File > Acquire > Select Source... shows the scanners to choose from");
  ChooseAcquire(kSelectSourceRowY);
  const auto chooser = windows.WaitFor("Select Source", kStartWait);
  ASSERT_TRUE(chooser) << "the scanners are listed (no \"No scanner was found.\")";
  EXPECT_FALSE(windows.Find("Scanner"));
  EXPECT_TRUE(windows.Visible(*chooser));
  // The chooser's face shows the first scanner's name: dark text on it,
  // once the window has drawn itself (it may be found before it has).
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(*chooser).Count(look::kBlack) > 40; }))
      << "the chooser shows its texts";
  Screenshot("select-source");
  Focus(*chooser);
  input.Tap(XK_Escape);
  EXPECT_TRUE(windows.WaitGone("Select Source"));
  EXPECT_TRUE(program.Running());
}

TEST_F(Outside, AThousandFilesScrollInTheFileRequester) {
  // A home folder of a thousand files, listed when the requester opens it.
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/file%03d.txt", i);
    std::ofstream(folder.Root() + name) << "x";
  }
  ASSERT_TRUE(StartFirstRun());
  std::optional<WindowInfo> requester;
  {
    Step step("Ctrl+O opens the file requester on the thousand files");
    input.Click(server.Screen().w - 10, look::kToolRowY);  // the main window takes the keyboard
    input.Chord({XK_Control_L, XK_o});
    requester = windows.WaitFor("Open Image");
    ASSERT_TRUE(requester);
    ASSERT_TRUE(pixels.WaitSettled(requester->box));
  }
  const Box &req = requester->box;
  // The file list and its scroll bar, at the requester's right.
  const Box list{req.x + 150, req.y + 32, 320, 300};
  const Box bar{req.Right() - 30, req.y + 32, 22, 300};
  const Point inList{list.x + list.w / 2, list.y + list.h / 2};
  // The program started in the home folder: the requester opens there.
  const auto listed = [&] {
    const Picture names = pixels.Grab(Box{req.x + 300, req.y + 40, 200, 250});  // inside the list's rows
    return std::count_if(names.rgb.begin(), names.rgb.end(), [](uint32_t p) {
             return (p >> 16 & 0xFF) < 128 && (p >> 8 & 0xFF) < 128 && (p & 0xFF) < 128;
           }) > 50;
  };
  ASSERT_TRUE(WaitUntil(listed)) << "the files are listed";
  ASSERT_TRUE(pixels.WaitSettled(req));
  Screenshot("listed");
  // A few rows of a thousand move the scroll bar's knob by less than a
  // pixel: only the long moves are checked on the bar.
  const auto scrolls = [&](const std::function<void()> &act, const char *what, bool barMoves) {
    const Picture listBefore = pixels.Grab(list), barBefore = pixels.Grab(bar);
    act();
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(list) != listBefore; })) << what << " scrolls the list";
    if (barMoves) EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(bar) != barBefore; })) << what << " moves the bar";
  };
  {
    Step step("the wheel, End, Page Up and the scroll bar's track scroll the list");
    input.MoveTo(inList);
    scrolls([&] { input.Click(inList, 5); input.Click(inList, 5); }, "the wheel", false);
    scrolls([&] { input.Tap(XK_End); }, "End", true);
    Screenshot("end");
    scrolls([&] { input.Tap(XK_Page_Up); }, "Page Up", false);
    scrolls([&] { input.Click(bar.x + bar.w / 2, bar.y + bar.h / 3); }, "a press on the track", false);
    Screenshot("scrolled");
  }
}

// Check for Updates with an update host that nobody answers on (port 1 of
// the loopback address): after the question, a message says the server
// could not be reached, instead of nothing.
TEST_F(Outside, CheckForUpdatesSaysWhenTheServerCannotBeReached) {
  fs::create_directories(folder.Prefs());
  std::ofstream(folder.Prefs() + "/UpdateCheck.txt") << "Host: 127.0.0.1:1\n";
  ASSERT_TRUE(StartAgreed());
  {
    Step step("File > Check for Updates..., OK to the question");
    input.Click(kFileMenuX, look::kMenuRowY);
    const std::optional<Box> menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "the File menu did not open";
    // The row above Quit, six separators above it.
    input.Click(menu->x + 40, Menus::RowY(*menu, 17) + 7 * 6);
    ASSERT_TRUE(windows.WaitNoPopUps());
    const auto question = MessageBox("Update Vellichrome");
    ASSERT_TRUE(question) << "the check did not ask first";
    ASSERT_TRUE(pixels.WaitSettled(question->box));
    input.Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return !windows.Now(*question).viewable; })) << "the question stayed";
  }
  Step step("the unreachable server is told");
  const auto told = MessageBox("Update Vellichrome");
  ASSERT_TRUE(told) << "the check ended without a word";
  ASSERT_TRUE(pixels.WaitSettled(told->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*told)));
  Screenshot("told");
  input.Tap(XK_Return);
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*told).viewable; })) << "the message stayed";
}

}  // namespace
