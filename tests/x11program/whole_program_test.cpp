// The built program as a user works it, on a private X server, every input
// by XTest: started with a per-user folder of its own, it asks for the
// agreement (accepted with a click); its menu bar, toolbar and panel window
// show; File > Open takes the fixture's path typed into the file
// requester; a drag with the draw tool paints a stroke in the paint colour;
// Negative chosen in the paint-mode selector, then Fill Layer and Fix,
// turns the image into its negative; Ctrl+Z takes that back and leaves the
// stroke; File > Save As writes a PNG, which ImageMagick reads back.
// Every step is checked at chosen pixels of the screen and saved as a
// picture ($VC_SCREENSHOT, the step's name before its extension).
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x11_probe.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 20000;

// The fixture: 80 x 60, quadrants of 40 x 30 (tests/data/x11program).
constexpr int kW = 80, kH = 60;
constexpr uint32_t kQuadrant[4] = {0xC82828, 0x28A03C, 0x1E3CC8, 0xE6E6E6};
uint32_t FixturePixel(int x, int y) { return kQuadrant[(y >= kH / 2) * 2 + (x >= kW / 2)]; }
uint32_t Negative(uint32_t rgb) { return ~rgb & 0xFFFFFF; }

// The paint colour of a new run and the stroke: a row of the image, from
// one end to the other, with a round brush 9 pixels wide.
constexpr uint32_t kPaint = 0x64B1FF;
constexpr int kStrokeY = 15, kStrokeFromX = 8, kStrokeToX = 72;
constexpr int kBrushRadius = 5;  // no paint farther than this from the stroke's line

// Where the program's main window puts things: the menu bar's row, and
// the toolbar's buttons below it (their centres).
constexpr int kMenuRowY = 9, kFileMenuX = 19;
constexpr int kToolRowY = 30;
constexpr int kDrawToolX = 80, kLineToolX = 100, kFillLayerX = 510, kFixX = 558, kModeMenuX = 615;
// A menu's rows: the first row's centre below the menu's top, and the
// height of a row.
constexpr int kMenuFirstRow = 12, kMenuRow = 21;
// The colours of a menu's face and of a panel's header bar.
constexpr uint32_t kMenuFace = 0xF4F4F4, kPanelHeader = 0x608CFF;
// The left end of the caption of the window that has the keyboard.
constexpr uint32_t kActiveCaption = 0x0A246A;
enum FileMenuRow { kOpenRow = 1, kSaveAsRow = 5 };
constexpr int kPaintingRow = 0, kNegativeRow = 18;  // mode menu, then its "Painting" list

bool WaitFor(const std::function<bool()> &done, int timeoutMs = kWaitMs) {
  for (auto end = Clock::now() + std::chrono::milliseconds(timeoutMs); !done();) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// A window may go between the listing and the question about it: the
// answer is then empty, never the end of the test.
int IgnoreXErrors(Display *, XErrorEvent *) { return 0; }

// The test's own look at the server's windows (names and places only).
class Windows {
 public:
  Windows() : dpy_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreXErrors); }
  ~Windows() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool Open() const { return dpy_ != nullptr; }

  // The first shown window whose name starts with `prefix`.
  std::optional<Box> Named(const std::string &prefix) const {
    std::optional<Box> found;
    Walk(DefaultRootWindow(dpy_), [&](::Window w, const XWindowAttributes &a) {
      char *name = nullptr;
      if (!found && XFetchName(dpy_, w, &name) && name && std::strncmp(name, prefix.c_str(), prefix.size()) == 0)
        found = Place(w, a);
      if (name) XFree(name);
    });
    return found;
  }
  // The pop-up menus shown: windows directly on the root that the window
  // manager may not move, nameless and taller than a tool tip; left to right.
  std::vector<Box> PopUps() const {
    std::vector<Box> found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      char *name = nullptr;
      if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
          a.height > 2 * kMenuRow && !(XFetchName(dpy_, children[i], &name) && name && name[0]))
        found.push_back(Place(children[i], a));
      if (name) XFree(name);
    }
    if (children) XFree(children);
    std::sort(found.begin(), found.end(), [](const Box &a, const Box &b) { return a.x < b.x; });
    return found;
  }
  // Whether a character is typed with Shift on this server's keyboard.
  bool NeedsShift(unsigned long keysym) const {
    const KeyCode code = XKeysymToKeycode(dpy_, keysym);
    return code && XkbKeycodeToKeysym(dpy_, code, 0, 0) != keysym;
  }

 private:
  Box Place(::Window w, const XWindowAttributes &a) const {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }
  void Walk(::Window w, const std::function<void(::Window, const XWindowAttributes &)> &visit) const {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, w, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
      visit(children[i], a);
      Walk(children[i], visit);
    }
    if (children) XFree(children);
  }
  Display *dpy_;
};

// Per-user folders of the run's own, removed at the end.
struct UserFolder {
  UserFolder() {
    std::string pattern = (fs::temp_directory_path() / "vc_wholerun_XXXXXX").string();
    root = mkdtemp(pattern.data()) ? pattern : "";
    for (const char *sub : {"config", "data", "cache", "runtime"}) fs::create_directories(root + "/" + sub);
    fs::permissions(root + "/runtime", fs::perms::owner_all);
  }
  ~UserFolder() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
  std::string root;
};

pid_t StartProgram(const UserFolder &folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", folder.root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder.root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder.root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder.root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder.root + "/runtime").c_str(), 1);
    setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" VC_LSAN_SUPPRESSIONS, 1);
    execl(VC_PROGRAM, VC_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

int StopProgram(pid_t program) {
  kill(program, SIGTERM);
  int status = -1;
  if (!WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 60000)) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
    return -1;
  }
  return status;
}

void Shot(const char *step) {
  const char *base = std::getenv("VC_SCREENSHOT");
  if (!base) return;
  std::string path = base;
  const size_t dot = path.rfind('.');
  path.insert(dot == std::string::npos ? path.size() : dot, std::string("-") + step);
  EXPECT_TRUE(probe::SaveScreenshot(path)) << path;
}

// The pixels of a rectangle of the screen, row by row (the image's size
// unless told).
std::vector<uint32_t> ScreenPixels(int x, int y, int w = kW, int h = kH) {
  std::vector<uint32_t> pixels;
  for (int row = 0; row < h; ++row)
    for (int column = 0; column < w; ++column) pixels.push_back(probe::RootPixel(x + column, y + row));
  return pixels;
}

// A toolbar button as it looks (the 16 x 16 pixels round its centre).
std::vector<uint32_t> ButtonLook(int x) { return ScreenPixels(x - 8, kToolRowY - 8, 16, 16); }

// A file's pixels as ImageMagick reads them, 0x00RRGGBB; empty when it
// cannot, or when the size is not the fixture's.
std::vector<uint32_t> ReadBack(const std::string &path) {
  std::vector<uint32_t> pixels;
  const std::string command = "convert '" + path + "' -depth 8 ppm:-";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return pixels;
  int w = 0, h = 0, max = 0;
  if (std::fscanf(pipe, "P6 %d %d %d", &w, &h, &max) == 3 && w == kW && h == kH && max == 255) {
    std::fgetc(pipe);
    unsigned char rgb[3];
    while (pixels.size() < size_t(kW * kH) && std::fread(rgb, 1, 3, pipe) == 3)
      pixels.push_back(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
  }
  pclose(pipe);
  if (pixels.size() != size_t(kW * kH)) pixels.clear();
  return pixels;
}

// Whether each channel of `got` lies between those of a and b.
bool Between(uint32_t got, uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int g = int(got >> shift & 0xFF), lo = std::min(int(a >> shift & 0xFF), int(b >> shift & 0xFF)),
              hi = std::max(int(a >> shift & 0xFF), int(b >> shift & 0xFF));
    if (g < lo || g > hi) return false;
  }
  return true;
}

// The image after the stroke, as the screen shows it at 100 % or a saver
// writes it: away from the stroke the fixture; on the stroke's line the
// paint colour; at the brush's edge between the two (its soft rim).
void ExpectStrokeOnFixture(const std::vector<uint32_t> &pixels, const char *what) {
  ASSERT_EQ(pixels.size(), size_t(kW * kH)) << what;
  int wrong = 0, painted = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t got = pixels[size_t(y * kW + x)], fixture = FixturePixel(x, y);
      const bool onLine = y == kStrokeY && x >= kStrokeFromX && x <= kStrokeToX;
      const bool nearLine = std::abs(y - kStrokeY) <= kBrushRadius && x >= kStrokeFromX - kBrushRadius &&
                            x <= kStrokeToX + kBrushRadius;
      const bool ok = onLine ? got == kPaint : nearLine ? Between(got, fixture, kPaint) : got == fixture;
      painted += got == kPaint;
      if (!ok && ++wrong <= 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is 0x" << std::hex << got << ", fixture 0x"
                      << fixture;
    }
  EXPECT_EQ(wrong, 0) << what;
  EXPECT_GE(painted, (kStrokeToX - kStrokeFromX) * 5) << what << ": the stroke is thinner than the brush";
}

class WholeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(probe::Open());
    ASSERT_TRUE(windows.Open());
    ASSERT_FALSE(folder.root.empty());
  }
  void TearDown() override {
    if (program > 0) {
      const int status = StopProgram(program);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    probe::Close();
  }

  // Types text as keys, with Shift where the keyboard needs it.
  void Type(const std::string &text) {
    for (char c : text) {
      const unsigned long keysym = static_cast<unsigned char>(c);
      const bool shift = windows.NeedsShift(keysym);
      if (shift) probe::Key(XK_Shift_L, true);
      probe::TypeKey(keysym);
      if (shift) probe::Key(XK_Shift_L, false);
    }
  }
  // The menu that opened as the `level`th pop-up (0 the first), once it
  // is drawn (mostly the menus' background).
  Box MenuAt(size_t level) {
    Box menu;
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<Box> popUps = windows.PopUps();
      if (popUps.size() <= level) return false;
      menu = popUps[level];
      return probe::CountPixels(menu.x, menu.y, menu.w, menu.h, kMenuFace) > menu.w * menu.h / 2;
    })) << "no menu " << level;
    return menu;
  }
  static int RowY(const Box &menu, int row) { return menu.y + kMenuFirstRow + kMenuRow * row; }
  void PickFileMenuRow(int row) {
    probe::Click(kFileMenuX, kMenuRowY, 1);
    const Box menu = MenuAt(0);
    probe::Click(menu.x + 40, RowY(menu, row), 1);
    EXPECT_TRUE(WaitFor([&] { return windows.PopUps().empty(); })) << "the menu stayed";
  }
  Box WaitForWindow(const std::string &prefix) {
    std::optional<Box> found;
    EXPECT_TRUE(WaitFor([&] { return (found = windows.Named(prefix)).has_value(); })) << "no window " << prefix;
    return found.value_or(Box{});
  }
  // Types a path into a file requester's name field (emptied first) and
  // presses Ok once the field shows it; the field and the button are
  // `fieldFromBottom` and 23 pixels above the requester's bottom. The
  // requester as it stands before Ok is saved as the step's picture.
  void AnswerFileRequester(const Box &req, int fieldFromBottom, const std::string &path, const char *step) {
    const int fieldX = req.x + req.w - 100, fieldY = req.y + req.h - fieldFromBottom;
    EXPECT_TRUE(probe::WaitForPixel(fieldX, fieldY, 0xFFFFFF, kWaitMs)) << "no name field";
    const std::vector<uint32_t> before = ScreenPixels(req.x + 120, fieldY - 6, 200, 12);
    probe::Click(fieldX, fieldY, 1);
    probe::TypeKey(XK_End);
    for (int i = 0; i < 64; ++i) probe::TypeKey(XK_BackSpace);
    Type(path);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(req.x + 120, fieldY - 6, 200, 12) != before; }))
        << "the name field did not change";
    Shot(step);
    probe::Click(req.x + req.w / 2 - 38, req.y + req.h - 23, 1);
  }
  bool ImageShows(const std::function<uint32_t(int, int)> &expected, const std::vector<std::pair<int, int>> &at) {
    return WaitFor([&] {
      for (auto [x, y] : at)
        if (probe::RootPixel(origin.x + x, origin.y + y) != expected(x, y)) return false;
      return true;
    });
  }

  Windows windows;
  UserFolder folder;
  pid_t program = -1;
  Box origin;  // the image's top left pixel on the screen
};

// Points inside each quadrant, off the stroke, and on the stroke.
const std::vector<std::pair<int, int>> kQuadrantPoints = {{20, 25}, {60, 25}, {20, 45}, {60, 45}};
const std::vector<std::pair<int, int>> kStrokePoints = {{12, kStrokeY}, {40, kStrokeY}, {68, kStrokeY}};

TEST_F(WholeProgram, OpenPaintApplyUndoAndSave) {
  program = StartProgram(folder);
  ASSERT_GT(program, 0);

  // The agreement: a window of its own; "I Accept" is the left button of
  // the row at its foot.
  const Box agreement = WaitForWindow("Vellichrome EULA");
  EXPECT_TRUE(probe::WaitForPixel(agreement.x + 4, agreement.y + 8, kActiveCaption, kWaitMs)) << "not drawn";
  Shot("1-agreement");
  probe::Click(agreement.x + agreement.w / 4 + 4, agreement.y + agreement.h - 22, 1);
  ASSERT_TRUE(WaitFor([&] { return !windows.Named("Vellichrome EULA"); })) << "the agreement stayed";
  EXPECT_TRUE(WaitFor([&] {
    return fs::exists(folder.root + "/config/Ostrel/Vellichrome/Data/Prefs/IAgreeToTheVellichromeEULA");
  })) << "the agreement was not kept";

  // A first start shows the tip of the day; the user closes it with its
  // Close button, the right one of the row at its foot.
  const Box tip = WaitForWindow("Tip of the Day");
  EXPECT_TRUE(probe::WaitForPixel(tip.x + 30, tip.y + tip.h / 2, 0xFFFFFF, kWaitMs)) << "no tip page";
  probe::Click(tip.x + tip.w - 41, tip.y + tip.h - 22, 1);
  ASSERT_TRUE(WaitFor([&] { return !windows.Named("Tip of the Day"); })) << "the tip window stayed";

  // The main window: menu bar, toolbar (the New button's black outline),
  // the panel window, and the File menu opened from the bar.
  ASSERT_TRUE(WaitFor([] { return probe::CountPixels(0, 19, 24, 24, 0x000000) >= 20; })) << "no toolbar";
  const Box panels = WaitForWindow("Options");
  EXPECT_TRUE(WaitFor([&] { return probe::CountPixels(panels.x, panels.y, panels.w, panels.h, kPanelHeader) >= 200; }))
      << "the panel window shows no panel";
  const std::vector<uint32_t> drawToolAtStart = ButtonLook(kDrawToolX);
  EXPECT_GT(panels.w * panels.h, 100 * 100);
  Shot("2-main");
  probe::Click(kFileMenuX, kMenuRowY, 1);
  const Box fileMenu = MenuAt(0);
  EXPECT_GE(fileMenu.h, kMenuRow * 15) << "a File menu of its rows";
  Shot("3-file-menu");
  probe::TypeKey(XK_Escape);
  if (!WaitFor([&] { return windows.PopUps().empty(); }, 2000)) probe::Click(kFileMenuX, kMenuRowY, 1);
  ASSERT_TRUE(WaitFor([&] { return windows.PopUps().empty(); })) << "the File menu stayed";

  // File > Open, the fixture's path typed into the requester's name field.
  const std::string fixture = fs::canonical(std::string(VC_TEST_DATA) + "/x11program/fixture.png").string();
  PickFileMenuRow(kOpenRow);
  const Box openReq = WaitForWindow("Open Image");
  AnswerFileRequester(openReq, 54, fixture, "4-open-requester");
  const Box view = WaitForWindow("fixture.png");
  // The image at 100 %: its top left corner is the first red pixel.
  ASSERT_TRUE(WaitFor([&] { return probe::CountPixels(view.x, view.y, view.w, view.h, kQuadrant[0]) == 40 * 30; }))
      << "the fixture is not shown whole";
  for (int y = view.y; y < view.y + view.h && origin.w == 0; ++y)
    for (int x = view.x; x < view.x + view.w && origin.w == 0; ++x)
      if (probe::RootPixel(x, y) == kQuadrant[0]) origin = {x, y, kW, kH};
  ASSERT_TRUE(ImageShows(FixturePixel, kQuadrantPoints)) << "not the fixture";
  Shot("5-opened");

  // The draw tool, current since the start, freehand (another tool first:
  // a second click on the current tool's button turns it to filled
  // shapes). The user sees the button go up and come back down as it was
  // at the start, then drags across the top half. A press the view
  // missed would start the stroke later, or not at all: the stroke is
  // checked from its first pixel.
  probe::Click(kLineToolX, kToolRowY, 1);
  ASSERT_TRUE(WaitFor([&] { return ButtonLook(kDrawToolX) != drawToolAtStart; })) << "the line tool was not taken";
  probe::Click(kDrawToolX, kToolRowY, 1);
  probe::MoveTo(origin.x + kStrokeFromX, origin.y + kStrokeY);
  ASSERT_TRUE(WaitFor([&] { return ButtonLook(kDrawToolX) == drawToolAtStart; })) << "the draw tool was not taken";
  probe::Button(1, true);
  for (int x = kStrokeFromX + 4; x <= kStrokeToX; x += 4) probe::MoveTo(origin.x + x, origin.y + kStrokeY);
  probe::Button(1, false);
  ASSERT_TRUE(ImageShows([](int, int) { return kPaint; }, kStrokePoints)) << "no stroke";
  ASSERT_TRUE(ImageShows(FixturePixel, kQuadrantPoints));
  const std::vector<uint32_t> stroked = ScreenPixels(origin.x, origin.y);
  ExpectStrokeOnFixture(stroked, "the stroke on the screen");
  Shot("6-stroke");

  // Negative from the mode menu's "Painting" list: across into the list,
  // then down to the row. Choosing changes no pixel.
  probe::Click(kModeMenuX, kToolRowY, 1);
  const Box modeMenu = MenuAt(0);
  probe::MoveTo(modeMenu.x + 40, RowY(modeMenu, kPaintingRow));
  const Box painting = MenuAt(1);
  probe::MoveTo(painting.x + 20, RowY(modeMenu, kPaintingRow));
  probe::MoveTo(painting.x + 30, RowY(painting, kNegativeRow));
  Shot("7-mode-menu");
  probe::Click(painting.x + 30, RowY(painting, kNegativeRow), 1);
  ASSERT_TRUE(WaitFor([&] { return windows.PopUps().empty(); })) << "the mode menu stayed";
  EXPECT_EQ(ScreenPixels(origin.x, origin.y), stroked) << "choosing a mode changed the image";

  // Fill Layer in Negative: the whole image, stroke too, turns negative;
  // Fix keeps it so.
  probe::Click(kFillLayerX, kToolRowY, 1);
  const auto negative = [&](int x, int y) { return Negative(stroked[size_t(y * kW + x)]); };
  ASSERT_TRUE(ImageShows(negative, kQuadrantPoints)) << "Fill Layer did not apply the negative";
  EXPECT_TRUE(ImageShows(negative, kStrokePoints));
  Shot("8-filled");
  probe::Click(kFixX, kToolRowY, 1);
  Shot("9-fixed");
  EXPECT_TRUE(ImageShows(negative, kQuadrantPoints)) << "Fix changed what the fill showed";

  // Ctrl+Z takes the fill back and leaves the stroke.
  probe::Key(XK_Control_L, true);
  probe::TypeKey(XK_z);
  probe::Key(XK_Control_L, false);
  ASSERT_TRUE(ImageShows(FixturePixel, kQuadrantPoints)) << "Ctrl+Z did not take the negative back";
  ASSERT_TRUE(ImageShows([](int, int) { return kPaint; }, kStrokePoints)) << "Ctrl+Z took the stroke too";
  // The stroke comes back from the history: its soft rim may round
  // otherwise than when it was painted.
  const std::vector<uint32_t> undone = ScreenPixels(origin.x, origin.y);
  ExpectStrokeOnFixture(undone, "the screen after Ctrl+Z");
  Shot("10-undone");

  // File > Save As: the format requester offers PNG (the file's format),
  // then the save requester takes the new path.
  const std::string saved = folder.root + "/saved.png";
  PickFileMenuRow(kSaveAsRow);
  const Box format = WaitForWindow("Select File Format for Saving");
  EXPECT_TRUE(probe::WaitForPixel(format.x + 4, format.y + 8, kActiveCaption, kWaitMs)) << "not drawn";
  Shot("11-format");
  probe::Click(format.x + format.w / 4, format.y + format.h - 22, 1);
  const Box saveReq = WaitForWindow("Save Image");
  AnswerFileRequester(saveReq, 143, saved, "12-save-requester");
  // The image takes the new file's name once it is written.
  WaitForWindow("saved.png");
  Shot("13-saved");
  ASSERT_TRUE(fs::exists(saved)) << saved;
  std::vector<uint32_t> file;
  ASSERT_TRUE(WaitFor([&] { return !(file = ReadBack(saved)).empty(); })) << "ImageMagick cannot read " << saved;
  ExpectStrokeOnFixture(file, "the saved file");
  EXPECT_EQ(file, undone) << "the file differs from what the screen showed";
}

}  // namespace
