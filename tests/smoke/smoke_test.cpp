// The program as a user starts it: on the X server of $DISPLAY its main
// window appears (outline, caption, client area on the screen's
// background), the screen is saved as a PPM file in the build folder, and
// SIGTERM ends the program with exit status 0. A second start with a file
// name hands it to the running program and ends; losing the X server ends
// the program in order.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/agreement.h"
#include "x11_probe.h"

namespace {

// The colours of the window system: the button face behind everything and
// inside windows; the black of the toolbar pictures' outlines.
constexpr uint32_t kButtonFace = 0xD4D0C8;
constexpr uint32_t kBlack = 0x000000;

// The screen of run_xvfb.sh.
constexpr int kScreenWidth = 1024;

using testsupport::AcceptAgreementIn;
using testsupport::ShowTipsAtStartIn;

struct AgreedFolder {
  AgreedFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vc_smoke_config_XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    if (!path.empty()) AcceptAgreementIn(path);
  }
  ~AgreedFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

const std::string &AgreedConfig() {
  static const AgreedFolder folder;
  return folder.path;
}

// Starts the program with the arguments; its standard error goes to
// `errors` when given.
pid_t StartProgram(const std::vector<std::string> &arguments = {}, const std::string &errors = "") {
  const std::string &agreed = AgreedConfig();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::getenv("XDG_CONFIG_HOME")) setenv("XDG_CONFIG_HOME", agreed.c_str(), 1);
    // Leak checking stays on for the program, with fontconfig's cache
    // (kept for the whole process) set aside.
    setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" VC_LSAN_SUPPRESSIONS, 1);
    if (!errors.empty()) {
      int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, 2);
    }
    std::vector<char *> argv{const_cast<char *>(VC_PROGRAM)};
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(VC_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// A private runtime folder for the hand-over socket, removed at the end.
struct RuntimeFolder {
  RuntimeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vc_smoke_XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : "";
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeFolder() {
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(path);
  }
  // The hand-over socket of the program on a display (":N", the one of
  // $DISPLAY when empty): each display has its own.
  std::string Socket(std::string display = "") const {
    if (display.empty()) display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string number = display.substr(display.rfind(':') + 1);
    number = number.substr(0, number.find('.'));
    return path + "/vellichrome-" + number + ".socket";
  }
  std::string path;
};

// An X server of the test's own on a free display; its display number is
// written into `displayFile` once it serves.
struct PrivateServer {
  explicit PrivateServer(const std::string &displayFile) {
    pid = fork();
    if (pid == 0) {
      int fd = open(displayFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 3);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
             static_cast<char *>(nullptr));
      _exit(127);
    }
    for (int waited = 0; pid > 0 && waited < 30000 && display.empty(); waited += 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream(displayFile) >> display;
    }
    if (!display.empty()) display = ":" + display;
  }
  ~PrivateServer() { Kill(); }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  pid_t pid = -1;
  std::string display;  // ":N", empty when the server did not come up
};

// Starts the program on another display than the test's.
pid_t StartProgramOn(const std::string &display, const std::vector<std::string> &arguments = {},
                     const std::string &errors = "") {
  const std::string previousDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", display.c_str(), 1);
  const pid_t program = StartProgram(arguments, errors);
  setenv("DISPLAY", previousDisplay.c_str(), 1);
  return program;
}

bool WaitForFile(const std::string &path, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits at most timeoutMs until a window of at least 100 by 100 pixels is
// shown on `display` (the program's screen and main window).
bool WaitForShownWindow(const std::string &display, int timeoutMs) {
  ::Display *dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  bool shown = false;
  for (int waited = 0; !shown && waited < timeoutMs; waited += 20) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes a;
        shown = XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.width >= 100 &&
                a.height >= 100;
      }
      if (children) XFree(children);
    }
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(dpy);
  return shown;
}

// Waits at most timeoutMs for the child to end; its wait status, or -1.
int WaitForExit(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The menu bar's row above the toolbar.
constexpr int kMenuBarHeight = 19;

// Waits at most 10 s for the toolbar: the button face at its right end and
// the New button's page outline at its left end.

bool WaitForToolbar() {
  for (int waited = 0; waited < 10000; waited += 50) {
    if (probe::RootPixel(kScreenWidth - 10, 10) == kButtonFace && probe::CountPixels(0, kMenuBarHeight, 24, 24, kBlack) >= 20)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(Smoke, MainWindowShownAndStoppedBySigterm) {
  ASSERT_TRUE(probe::Open());
  const pid_t program = StartProgram();
  ASSERT_GT(program, 0);

  // The toolbar across the top of the screen: the New button's page
  // outline at its left end, the button face at its right end and the
  // screen's background below it.
  const bool shown = WaitForToolbar();
  EXPECT_TRUE(shown) << "no toolbar within 10 s";
  if (shown) {
    EXPECT_EQ(probe::RootPixel(kScreenWidth - 10, 10), kButtonFace) << "the toolbar stops short of the right edge";
    EXPECT_EQ(probe::RootPixel(200, 740), kButtonFace);  // the screen
  }
  EXPECT_TRUE(probe::SaveScreenshot(VC_SCREENSHOT));

  ASSERT_EQ(kill(program, SIGTERM), 0);
  int status = WaitForExit(program, 10000);
  if (status == -1) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
    FAIL() << "the program did not end within 10 s of SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  probe::Close();
}

int StopProgram(pid_t program) {
  kill(program, SIGTERM);
  int status = WaitForExit(program, 60000);
  if (status == -1) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  return status;
}

TEST(Smoke, ASecondStartHandsItsFileToTheRunningProgram) {
  RuntimeFolder runtime;
  const pid_t first = StartProgram();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForFile(runtime.Socket(), 10000)) << "the running program serves no hand-over";
  const pid_t second = StartProgram({"/tmp/some picture.png"});
  const int status = WaitForExit(second, 60000);
  if (status == -1) {
    StopProgram(second);
    ADD_FAILURE() << "the second start did not end: it started a program of its own";
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first program ended";
  const int firstStatus = StopProgram(first);
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
}

// A start with a file on another display does not hand the file to the
// program running on this one, whose windows that user may not see: it
// becomes the program of its own display, serving that display's socket.
TEST(Smoke, AStartOnAnotherDisplayRunsItsOwnProgram) {
  RuntimeFolder runtime;
  const pid_t first = StartProgram();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForFile(runtime.Socket(), 30000)) << "the running program serves no hand-over";
  PrivateServer other(runtime.path + "/display");
  ASSERT_FALSE(other.display.empty()) << "no private X server";
  const pid_t second = StartProgramOn(other.display, {runtime.path + "/missing picture.png"});
  ASSERT_GT(second, 0);
  EXPECT_TRUE(WaitForFile(runtime.Socket(other.display), 30000))
      << "the start on the other display did not become its own program";
  EXPECT_EQ(waitpid(second, nullptr, WNOHANG), 0) << "the start on the other display ended";
  const int secondStatus = StopProgram(second);
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;
  const int firstStatus = StopProgram(first);
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
}

// "-decrypt FILE" unscrambles the file in place and ends without a window:
// status 0 when it did, 1 when the file could not be read.
TEST(Smoke, DecryptSwitchUnscramblesTheFileAndStartsNothing) {
  RuntimeFolder runtime;
  const std::string file = runtime.path + "/scrambled.bin";
  const std::string bytes(600, 'v');
  std::ofstream(file, std::ios::binary) << bytes;
  const pid_t program = StartProgram({"-decrypt", file});
  int status = WaitForExit(program, 10000);
  if (status == -1) status = StopProgram(program);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  const std::string after = text.str();
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_NE(after.substr(0, 80), bytes.substr(0, 80)) << "the first 80 bytes are deciphered";
  EXPECT_EQ(after.substr(80), bytes.substr(80)) << "the last 520 stay as they were";

  const pid_t missing = StartProgram({"-decrypt", runtime.path + "/missing"});
  status = WaitForExit(missing, 10000);
  if (status == -1) status = StopProgram(missing);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// The panel layout the user saved comes back when the program starts: a
// snapshot in the per-user prefs folder names a panel window with two
// panels, and that window opens where it was, showing their header bars.
TEST(Smoke, TheSavedPanelLayoutOpensAtStart) {
  ASSERT_TRUE(probe::Open());
  RuntimeFolder runtime;
  const std::string config = runtime.path + "/config";
  std::filesystem::create_directories(config + "/Ostrel/Vellichrome/Data/Prefs");
  std::ofstream(config + "/Ostrel/Vellichrome/Data/Prefs/PluginContainerSnapShot.QvStr")
      << "Group\n{\n"
         "\tPluginContainerWindow\n\t{\n"
         "\t\tQv_SetPanelWindowX,\t\t\t600,\n\t\tQv_SetPanelWindowY,\t\t\t120,\n"
         "\t\tQv_SetPanelWindowW,\t\t\t160,\n\t\tQv_SetPanelWindowH,\t\t\t200,\n"
         "\t\tPluginContainer\n\t\t{\n\t\t\tGroup\n\t\t\t{\n"
         "\t\t\t\tRootPlugin\n\t\t\t\t{\n\t\t\t\t}\n"
         "\t\t\t\tRootPlugin\n\t\t\t\t{\n\t\t\t\t}\n"
         "\t\t\t}\n\t\t}\n\t}\n}\n";
  AcceptAgreementIn(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const pid_t program = StartProgram();
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_GT(program, 0);
  // The panels' header bars (0x608CFF) inside the window's rectangle.
  constexpr uint32_t kPanelHeader = 0x608CFF;
  int headerPixels = 0;
  for (int waited = 0; waited < 10000 && headerPixels < 200; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    headerPixels = probe::CountPixels(600, 120, 200, 240, kPanelHeader);
  }
  EXPECT_GE(headerPixels, 200) << "no panel window where the layout put it";
  EXPECT_EQ(probe::CountPixels(0, 0, 590, 700, kPanelHeader), 0) << "panels elsewhere";
  EXPECT_TRUE(probe::SaveScreenshot(std::string(VC_SCREENSHOT) + "-layout.ppm"));
  const int status = StopProgram(program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  probe::Close();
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
// shows its panels' header bars.
TEST(Smoke, TheShippedPanelLayoutFitsTheScreen) {
  ASSERT_TRUE(probe::Open());
  RuntimeFolder runtime;
  const std::string config = runtime.path + "/config";
  AcceptAgreementIn(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const pid_t program = StartProgram();
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_GT(program, 0);
  EXPECT_TRUE(WaitForToolbar());
  const auto windows = ShippedPanelWindows();
  ASSERT_GE(windows.size(), 3u);
  // A window's frame adds at most this much to the size the layout gives.
  constexpr int kFrameWidth = 8, kFrameHeight = 30, kToolbarBottom = 41, kScreenHeight = 768;
  constexpr uint32_t kPanelHeader = 0x608CFF;
  for (size_t i = 0; i < windows.size(); ++i) {
    const auto [x, y, w, h] = windows[i];
    SCOPED_TRACE(i);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, kToolbarBottom);
    EXPECT_LE(x + w + kFrameWidth, kScreenWidth);
    EXPECT_LE(y + h + kFrameHeight, kScreenHeight);
    for (size_t j = 0; j < i; ++j) {
      const auto [ox, oy, ow, oh] = windows[j];
      EXPECT_TRUE(x >= ox + ow || ox >= x + w || y >= oy + oh || oy >= y + h) << "overlaps window " << j;
    }
    int headers = 0;
    for (int waited = 0; waited < 10000 && headers < 1000; waited += 50) {
      headers = probe::CountPixels(x, y, w, h, kPanelHeader);
      if (headers < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GE(headers, 1000) << "no panel drawn in the window";
  }
  EXPECT_TRUE(probe::SaveScreenshot(std::string(VC_SCREENSHOT) + "-panels.ppm"));
  const int status = StopProgram(program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  probe::Close();
}

// With "show tips at start-up" checked the tip of the day opens at start,
// in the middle of the screen below nothing of the toolbar, showing the
// tip the state file names on its white page; Return on it closes it and
// keeps the following tip and the box for the next start.
TEST(Smoke, TheTipOfTheDayShowsAtStart) {
  ASSERT_TRUE(probe::Open());
  RuntimeFolder runtime;
  const std::string config = runtime.path + "/config";
  AcceptAgreementIn(config);
  ShowTipsAtStartIn(config, 1, true);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const pid_t program = StartProgram();
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_GT(program, 0);
  EXPECT_TRUE(WaitForToolbar()) << "the tip window hides the toolbar";
  // The tip's white page in the middle of the screen (the window is
  // 350 x 240; this part of its page holds a few lines of text).
  constexpr uint32_t kWhite = 0xFFFFFF;
  constexpr int kMiddleX = kScreenWidth / 2, kMiddleY = 768 / 2;
  auto pagePixels = [&] { return probe::CountPixels(kMiddleX - 150, kMiddleY - 70, 200, 160, kWhite); };
  int page = 0;
  for (int waited = 0; waited < 10000 && page < 24000; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    page = pagePixels();
  }
  EXPECT_GE(page, 24000) << "no tip window in the middle of the screen";
  EXPECT_TRUE(probe::SaveScreenshot(std::string(VC_SCREENSHOT) + "-tip.ppm"));
  // The page takes the click that makes the window the active one; Return
  // presses Close.
  probe::Click(kMiddleX, kMiddleY - 60, 1);
  probe::TypeKey(XK_Return);
  const std::string state = config + "/Ostrel/Vellichrome/Data/Prefs/TipOfTheDayPrefs";
  std::string written;
  for (int waited = 0; waited < 10000 && written != "2,1"; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(state) >> written;
  }
  EXPECT_EQ(written, "2,1") << "closing keeps the following tip and the box";
  EXPECT_TRUE(probe::WaitForPixel(kMiddleX - 100, kMiddleY, kButtonFace, 10000)) << "the tip window stays";
  // What the tip covered may hold a few white fields of a panel window.
  EXPECT_LT(pagePixels(), page / 20);
  const int status = StopProgram(program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  probe::Close();
}

// An X server of the test's own, killed under the running program: the
// program stops its windows, removes its hand-over socket, says so in one
// line and ends with status 1 (not through Xlib's exit, which skips all that).
TEST(Smoke, LosingTheXServerEndsTheProgramInOrder) {
  RuntimeFolder runtime;
  PrivateServer server(runtime.path + "/display");
  ASSERT_FALSE(server.display.empty()) << "no private X server";
  const std::string errors = runtime.path + "/errors";
  const pid_t program = StartProgramOn(server.display, {}, errors);
  ASSERT_GT(program, 0);
  const bool serving = WaitForFile(runtime.Socket(server.display), 10000);
  const bool shown = WaitForShownWindow(server.display, 10000);
  server.Kill();
  int status = WaitForExit(program, 60000);
  if (status == -1) {
    StopProgram(program);
    FAIL() << "the program kept running without its X server";
  }
  EXPECT_TRUE(serving);
  EXPECT_TRUE(shown);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(std::filesystem::exists(runtime.Socket(server.display))) << "the hand-over socket was left behind";
  std::stringstream text;
  text << std::ifstream(errors).rdbuf();
  EXPECT_EQ(text.str(), "vellichrome: the connection to the display was lost; the program ends\n");
}

// The toolbar's New button asks for a new image (Return takes the
// requester's sizes and its black); the image's window shows its canvas,
// and the draw tool paints a stroke on it. Each step is saved as a picture
// beside the main one.
TEST(Smoke, ANewImageFromTheToolbarsNewButton) {
  ASSERT_TRUE(probe::Open());
  const pid_t program = StartProgram();
  ASSERT_GT(program, 0);
  ASSERT_TRUE(WaitForToolbar()) << "no toolbar within 10 s";
  constexpr uint32_t kCanvas = 0x000000;  // the requester's first colour
  const int canvasBefore = probe::CountPixels(0, 30, kScreenWidth, 738, kCanvas);
  const int faceBefore = probe::CountPixels(0, 30, kScreenWidth, 738, kButtonFace);
  probe::Click(10, kMenuBarHeight + 11, 1);  // New
  // The requester opens (its fields and frames cover part of the screen's
  // face); Return makes the image.
  bool asked = false;
  for (int waited = 0; waited < 10000 && !asked; waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    asked = probe::CountPixels(0, 30, kScreenWidth, 738, kButtonFace) < faceBefore - 5000;
  }
  EXPECT_TRUE(asked) << "no new-image requester";
  EXPECT_TRUE(probe::SaveScreenshot(std::string(VC_SCREENSHOT) + "-requester.ppm"));
  probe::TypeKey(XK_Return);
  // The canvas: a black area far larger than before.
  int canvas = 0;
  for (int waited = 0; waited < 15000 && canvas < canvasBefore + 40000; waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    canvas = probe::CountPixels(0, 30, kScreenWidth, 738, kCanvas);
  }
  ASSERT_GE(canvas, canvasBefore + 40000) << "no image window";
  EXPECT_TRUE(probe::SaveScreenshot(std::string(VC_SCREENSHOT) + "-new.ppm"));

  // The draw tool from the toolbar, then one stroke across the canvas
  // pressed at once into the image window, which the toolbar's clicks made
  // inactive: the press that activates it starts the stroke where it was
  // pressed, however late the window takes it.
  // A chosen tool's button shows pressed: a black edge along its top. The
  // draw tool starts chosen, and a click on a chosen tool steps its states
  // (the draw tool's second one fills), so the line tool is chosen first.
  auto chosen = [](int left) { return probe::CountPixels(left + 1, kMenuBarHeight + 3, 17, 1, kBlack) >= 15; };
  auto choose = [&](int left) {
    probe::Click(left + 10, kMenuBarHeight + 11, 1);
    for (int waited = 0; waited < 10000 && !chosen(left); waited += 20)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return chosen(left);
  };
  constexpr int kDrawButton = 70, kLineButton = 90;
  ASSERT_TRUE(chosen(kDrawButton));
  ASSERT_TRUE(choose(kLineButton)) << "the line tool's button does not show chosen";
  ASSERT_TRUE(choose(kDrawButton)) << "the draw tool's button does not show chosen";
  probe::MoveTo(100, 300);
  probe::Button(1, true);
  for (int x = 120; x <= 500; x += 20) probe::MoveTo(x, 300);
  probe::Button(1, false);
  constexpr uint32_t kPaint = 0x64B1FF;  // the first run's paint colour (100, 177, 255)
  struct Spot {
    int x, y;
    uint32_t colour;
    const char *what;
  };
  const Spot spots[] = {{300, 300, kPaint, "the stroke's middle"}, {100, 300, kPaint, "where it was pressed"},
                        {500, 300, kPaint, "where it was let go"},   {90, 300, kCanvas, "before the press"},
                        {510, 300, kCanvas, "past the release"},      {300, 290, kCanvas, "above the stroke"},
                        {300, 310, kCanvas, "below the stroke"}};
  for (const Spot &spot : spots)
    EXPECT_TRUE(probe::WaitForPixel(spot.x, spot.y, spot.colour, 10000))
        << spot.what << ": 0x" << std::hex << probe::RootPixel(spot.x, spot.y);
  EXPECT_TRUE(probe::SaveScreenshot(std::string(VC_SCREENSHOT) + "-painted.ppm"));
  const int status = StopProgram(program);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  probe::Close();
}

}  // namespace
