// Where the program's windows appear and what they do with the keyboard,
// as a user meets them: a view opens below the toolbar beside the panel
// windows; a message box, a requester and the file requester of a dialog
// stand above the window that asked; File > Preferences... opens and its
// Save writes the file; quitting with unsaved work can be called off, and a
// pasted picture and a screen grab ask before they close; the agreement is wide enough to
// read and SIGTERM ends the program while it asks, or while a dialog's
// requester waits; the shortcuts work before any
// click and after a dialog; Escape answers Cancel; the menus follow an
// assembled HDR image at once, and closing the last image leaves File,
// Edit and Help alone on the bar; the first Open lists the folder the
// program was started in.
#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"

#include <X11/Xlib.h>  // after the harness: its names stay clear of Xlib's macros

using namespace scenario;

namespace {

// The File menu's rows from its top: a separator is 7 pixels high.
int FileMenuRowY(const Box &menu, int rowsAbove, int separatorsAbove) {
  return Menus::RowY(menu, rowsAbove) + 7 * separatorsAbove;
}
// File menu rows: Close (13th row, 3 separators above), Batch Convert
// (15th, 4), Preferences (16th, 5), Quit (19th, 7).
constexpr int kBatchRow = 14, kBatchSeparators = 4;
constexpr int kPrefsRow = 15, kPrefsSeparators = 5;
constexpr int kQuitRow = 18, kQuitSeparators = 7;
constexpr int kCloseRow = 12, kCloseSeparators = 3;
// File > Acquire (10th row, 1 separator above), and its Screen Grab (3rd
// row of the list, 1 separator above).
constexpr int kAcquireRow = 9, kAcquireSeparators = 1;
constexpr int kScreenGrabRow = 2, kScreenGrabSeparators = 1;

// The shipped panel layout's four windows as they open (frames included).
const Box kPanelPlaces[] = {{816, 44, 208, 358}, {816, 404, 208, 328}, {608, 44, 208, 568}, {400, 44, 208, 382}};

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The value a preferences file stores for a setting: the text between the
// comma after its name and the next comma, blanks left out (empty when the
// setting is missing).
std::string SettingValue(const std::string &text, const std::string &key) {
  const size_t at = text.find(key + ",");
  if (at == std::string::npos) return "";
  const size_t start = text.find_first_not_of(" \t", at + key.size() + 1);
  const size_t end = text.find(',', start);
  return start == std::string::npos || end == std::string::npos ? "" : text.substr(start, end - start);
}

// The first character of a setting's value ('?' when the setting is missing).
char SettingIn(const std::string &text, const std::string &key) {
  const std::string value = SettingValue(text, key);
  return value.empty() ? '?' : value[0];
}

// A picture bigger than the room beside the panels, written as a binary PPM.
std::string WriteBigPicture(const UserFolder &folder) {
  Picture big;
  big.width = 1200, big.height = 900;
  big.rgb.resize(size_t(big.width) * big.height);
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) big.rgb[size_t(y) * big.width + x] = uint32_t((x % 256) << 16 | (y % 256) << 8 | 0x40);
  const std::string path = folder.Path("big.ppm");
  return big.Save(path) ? path : "";
}

// A picture of width x height (a plain gradient), written as a binary PPM
// under `name` in the user's folder.
std::string WritePicture(const UserFolder &folder, const std::string &name, int width, int height) {
  Picture p;
  p.width = width, p.height = height;
  p.rgb.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.rgb[size_t(y) * width + x] = uint32_t((x % 256) << 16 | (y % 256) << 8 | 0x80);
  const std::string path = folder.Path(name);
  return p.Save(path) ? path : "";
}

// The window that holds a window (the root for a top-level one, 0 when
// the server does not know it).
WindowId ParentOf(const XServer &server, WindowId id) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(server.Handle(), id, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

class WindowsScenario : public ProgramTest {
 protected:
  // A message box of the title (the main window has the program's name as
  // well, but fills the screen).
  std::optional<WindowInfo> WaitForBox(const std::string &title) {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels())
        if (w.title == title && w.box.w < server.Screen().w && w.box.h < server.Screen().h / 2) found = w;
      return found.has_value();
    });
    return found;
  }
  // The view whose title starts with `prefix` comes to name the depth of a
  // float RGB image (a title made before the depth was known says 24bit).
  ::testing::AssertionResult TitledFloat(const std::string &prefix) const {
    std::string title;
    const bool titled = WaitUntil([&] {
      const auto view = windows.Find(prefix);
      title = view ? view->title : "";
      return title.ends_with("x96bit");
    });
    if (titled) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the view is titled \"" << title << "\"";
  }
  // The preferences file's inode, 0 while there is none: a save replaces
  // the file whole, under a new inode.
  std::string PrefsFile() const { return folder.Prefs() + "/VellichromePrefs.QvStr"; }
  ino_t PrefsInode() const {
    struct stat file {};
    return stat(PrefsFile().c_str(), &file) == 0 ? file.st_ino : 0;
  }
  // File > Preferences..., once drawn.
  std::optional<WindowInfo> OpenPreferences() {
    PickFileMenu(kPrefsRow, kPrefsSeparators);
    const auto prefs = windows.WaitFor("Preferences");
    if (!prefs || !pixels.WaitSettled(prefs->box)) return std::nullopt;
    return prefs;
  }
  // File > Open..., the path typed into its File field once the requester
  // has the keyboard; nothing answered yet.
  std::optional<WindowInfo> OpenRequesterNaming(const std::string &path) {
    EXPECT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, 1));
    const auto requester = windows.WaitFor("Open Image");
    if (!requester || !pixels.WaitSettled(requester->box) || !WaitActive(*requester)) return std::nullopt;
    input.Click(requester->box.Centre().x, requester->box.Bottom() - 55);  // the File field
    input.Chord({XK_Control_L, XK_a});
    EXPECT_TRUE(input.Type(path));
    return requester;
  }
  // Opens the File menu and picks the row.
  void PickFileMenu(int row, int separators) {
    input.Click(look::kFileMenuX, look::kMenuRowY);
    const std::optional<Box> menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "the File menu did not open";
    input.Click(menu->x + 40, FileMenuRowY(*menu, row, separators));
    EXPECT_TRUE(menus.WaitClosed()) << "the menu stayed";
  }
};

TEST_F(WindowsScenario, AViewOpensBelowTheToolbarBesideThePanels) {
  const std::string big = WriteBigPicture(folder);
  ASSERT_FALSE(big.empty());
  ASSERT_TRUE(StartAgreed({big, TestData("x11program/fixture.png")}));
  const Box screen = server.Screen();
  Step step("the views of the two files");
  const auto first = windows.WaitFor("big.ppm - ");
  const auto second = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(pixels.WaitSettled(first->box));
  // The last one opened is wholly in sight; the first lies under it only
  // where the second cascades over it.
  EXPECT_TRUE(windows.Visible(windows.Now(*second)));
  for (const WindowInfo &view : {windows.Now(*first), windows.Now(*second)}) {
    EXPECT_TRUE(windows.Mapped(view)) << view;
    EXPECT_TRUE(screen.Contains(view.box)) << view;
    // Below the menu bar and the toolbar.
    EXPECT_GE(view.box.y, 40) << view;
    for (const Box &panel : kPanelPlaces) EXPECT_FALSE(view.box.Overlaps(panel)) << view << " covers " << panel;
  }
  // The second cascades from the first, and the big picture is fitted to
  // the room left (smaller than the picture, not a corner of it).
  EXPECT_GT(second->box.x, first->box.x);
  EXPECT_GT(second->box.y, first->box.y);
  EXPECT_LT(first->box.w, 1200);
  EXPECT_GT(first->box.w, 200);
}

// Three pictures bigger than the column beside the panels and a photograph,
// each handed over in turn: every view opens wholly on the screen, clear of
// the panels, whatever the cascade has reached.
TEST_F(WindowsScenario, EveryViewOpensWhollyOnTheScreen) {
  const std::vector<std::string> names{"first.ppm", "second.ppm", "third.ppm", "photo.ppm"};
  std::vector<std::string> paths;
  for (const std::string &name : names) {
    const bool photo = name == "photo.ppm";
    paths.push_back(WritePicture(folder, name, photo ? 3000 : 1000, photo ? 2000 : 700));
    ASSERT_FALSE(paths.back().empty());
  }
  ASSERT_TRUE(StartAgreed({paths[0]}));
  const Box screen = server.Screen();
  for (size_t i = 0; i < names.size(); ++i) {
    Step step("the view of " + names[i]);
    if (i > 0) {
      EXPECT_TRUE(ExitedWith(program.HandOver({paths[i]})));
    }
    const auto view = windows.WaitFor(names[i] + " - ");
    ASSERT_TRUE(view);
    ASSERT_TRUE(pixels.WaitSettled(view->box));
    const WindowInfo now = windows.Now(*view);
    Screenshot(std::to_string(i + 1) + "-" + names[i]);
    EXPECT_TRUE(screen.Contains(now.box)) << now;
    EXPECT_GE(now.box.y, 40) << now;
  }
}

// The toolbar's zoom in and zoom out buttons (they zoom the view in front).
constexpr int kZoomInX = 280, kZoomOutX = 300;

// Where a view's scrollers draw their arrows, from its frame: the middle
// of the vertical scroller's column at the right, above the status row,
// and the right end of the status row, left of the corner below that
// column ("Done." stands further left).
Box VerticalScrollerArea(const WindowInfo &view) {
  return Box{view.box.Right() - 18, view.box.y + 30, 9, view.box.h - 52};
}
Box HorizontalScrollerArea(const WindowInfo &view) {
  return Box{view.box.Right() - 48, view.box.Bottom() - 19, 24, 11};
}

// A picture that fits its view shows no scroller, the vertical one's
// column and the horizontal one's row kept empty, and stands where the
// view shows a picture; zoomed until it no longer fits, both scrollers
// come; zoomed back, they go again and the picture is where it was.
TEST_F(WindowsScenario, ScrollersShowOnlyWhileThePictureDoesNotFitItsView) {
  constexpr int kW = 80, kH = 60;
  const std::string small = WritePicture(folder, "small.ppm", kW, kH);
  ASSERT_FALSE(small.empty());
  const Picture picture = ReadImageFile(small);
  ASSERT_TRUE(StartAgreed({small}));
  const auto opened = windows.WaitFor("small.ppm - ");
  ASSERT_TRUE(opened);
  const WindowInfo view = windows.Now(*opened);
  const auto arrows = [&](const Box &area) { return pixels.Count(area, look::kBlack); };
  const auto noScrollers = [&] {
    return arrows(VerticalScrollerArea(view)) == 0 && arrows(HorizontalScrollerArea(view)) == 0;
  };
  {
    Step step("the picture fits its view");
    const bool shown = WaitUntil([&] { return SamePixels(pixels.ViewImage(view, kW, kH), picture) && noScrollers(); });
    Screenshot("1-fits");
    EXPECT_TRUE(shown) << "scrollers or a picture out of place in " << view;
  }
  int steps = 0;
  {
    Step step("zoom in until the picture no longer fits");
    input.Click(view.box.x + 40, view.box.y + 10);
    const auto bothScrollers = [&] {
      return arrows(VerticalScrollerArea(view)) > 0 && arrows(HorizontalScrollerArea(view)) > 0;
    };
    while (steps < 6 && !WaitUntil(bothScrollers, Ms(3000))) {
      input.Click(kZoomInX, look::kToolRowY);
      ++steps;
    }
    Screenshot("2-zoomed-in");
    ASSERT_TRUE(bothScrollers()) << "no scrollers after " << steps << " zoom steps";
    ASSERT_EQ(windows.Now(view).box, view.box) << "the view changed its size";
  }
  {
    Step step("zoom back out");
    for (int i = 0; i < steps; ++i) {
      input.Click(kZoomOutX, look::kToolRowY);
      ASSERT_TRUE(pixels.WaitSettled(view.box));
    }
    const bool back = WaitUntil([&] { return SamePixels(pixels.ViewImage(view, kW, kH), picture) && noScrollers(); });
    Screenshot("3-zoomed-back");
    EXPECT_TRUE(back) << "scrollers or a picture out of place after zooming back";
  }
}

TEST_F(WindowsScenario, ABoxOfAHandedOverFileStandsAboveTheProgram) {
  ASSERT_TRUE(StartAgreed());
  Step step("hand a damaged file to the running program");
  EXPECT_TRUE(ExitedWith(program.HandOver({TestData("Files/truncated.png")})));
  const auto box = windows.WaitFor("Image File Error");
  ASSERT_TRUE(box);
  EXPECT_LT(box->box.w, server.Screen().w) << *box;  // a box (it names the file, whose path may be long)
  ASSERT_TRUE(pixels.WaitSettled(box->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*box)));
  input.Tap(XK_Return);
  EXPECT_TRUE(WaitUntil([&] { return windows.Now(*box).viewable == false; }));
}

// A box waiting for an answer keeps the keyboard and the picture behind
// it: a drag over the view paints nothing and brings the box forward, and
// Return then answers the box.
TEST_F(WindowsScenario, ABoxUpKeepsTheKeysAndTheViewBehindItUnpainted) {
  ASSERT_TRUE(StartAgreed({TestData("x11program/fixture.png")}));
  const auto view = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  Step step("a damaged file handed over, then a drag over the view");
  EXPECT_TRUE(ExitedWith(program.HandOver({TestData("Files/truncated.png")})));
  const auto box = windows.WaitFor("Image File Error");
  ASSERT_TRUE(box);
  ASSERT_TRUE(pixels.WaitSettled(box->box));
  // The inside of the view, away from its frame (whose caption greys as
  // it loses the keys) and from the brush outline of a pointer over it.
  const WindowInfo shown = windows.Now(*view);
  const Box inside{shown.box.x + 16, shown.box.y + 40, 100, 60};
  input.MoveTo(server.Screen().Right() - 20, server.Screen().Bottom() - 20);
  ASSERT_TRUE(pixels.WaitSettled(inside));
  const Picture before = pixels.Grab(inside);
  input.Drag({inside.x + 10, inside.y + 10}, {inside.x + 80, inside.y + 45});
  input.MoveTo(server.Screen().Right() - 20, server.Screen().Bottom() - 20);
  ASSERT_TRUE(pixels.WaitSettled(inside));
  Screenshot("dragged-while-the-box-waits");
  EXPECT_TRUE(SamePixels(pixels.Grab(inside), before));
  EXPECT_TRUE(windows.Visible(windows.Now(*box)));
  input.Tap(XK_Return);
  EXPECT_TRUE(WaitUntil([&] { return windows.Now(*box).viewable == false; }));
}

TEST_F(WindowsScenario, PreferencesOpensAndSavesItsChanges) {
  ASSERT_TRUE(StartAgreed());
  const ino_t before = PrefsInode();
  ASSERT_NE(before, 0u);
  Step step("File > Preferences...");
  const auto prefs = OpenPreferences();
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(windows.Visible(windows.Now(*prefs)));
  // Tick "Keep a Backup Copy When Saving" (the fifth box of the first
  // page), then Save (the left button of the bottom row): the file says so.
  EXPECT_EQ(SettingIn(ReadWhole(PrefsFile()), "Qv_SetCreateBackupsPrefs"), '0');
  Step save("tick a box and Save");
  input.Click(prefs->box.x + 41, prefs->box.y + 206);
  input.Click(prefs->box.x + 60, prefs->box.Bottom() - 20);
  EXPECT_TRUE(windows.WaitGone("Preferences"));
  EXPECT_TRUE(WaitUntil([&] { return PrefsInode() != before; })) << "the preferences file was not written again";
  EXPECT_EQ(SettingIn(ReadWhole(PrefsFile()), "Qv_SetCreateBackupsPrefs"), '1');
}

// Save writes what every page shows, also the settings whose stored value
// is read back from the program's own (the frame cache and the gammas):
// numbers typed on the Memory and HDR pages, then Save at once.
TEST_F(WindowsScenario, PreferencesSaveWritesWhatEveryPageShows) {
  ASSERT_TRUE(StartAgreed());
  const ino_t before = PrefsInode();
  ASSERT_NE(before, 0u);
  const auto prefs = OpenPreferences();
  ASSERT_TRUE(prefs);
  // The page tabs and the fields, from the window's top left corner.
  const struct {
    const char *page;
    Point tab, field;
    const char *typed, *key, *stored;
  } entries[] = {
      {"Memory", {205, 39}, {53, 188}, "4", "Qv_SetMaxUndoRedoSize", "4"},
      {"Memory", {205, 39}, {53, 218}, "50", "Qv_SetFrameCacheSize", "50"},
      {"HDR", {325, 39}, {195, 121}, "1.8", "Qv_SetDefault8BitGamma", "1.800000"},
      {"HDR", {325, 39}, {195, 216}, "1.5", "Qv_SetDefault16BitGamma", "1.500000"},
  };
  for (const auto &entry : entries) {
    Step step(std::string("type ") + entry.typed + " on the " + entry.page + " page for " + entry.key);
    input.Click(prefs->box.x + entry.tab.x, prefs->box.y + entry.tab.y);
    ASSERT_TRUE(pixels.WaitSettled(prefs->box));
    const Box field{prefs->box.x + entry.field.x - 15, prefs->box.y + entry.field.y - 8, 40, 16};
    const Picture shownBefore = pixels.Grab(field);
    input.Click(prefs->box.x + entry.field.x, prefs->box.y + entry.field.y);
    input.Chord({XK_Control_L, XK_a});
    ASSERT_TRUE(input.Type(entry.typed));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(field) != shownBefore; })) << "the field does not show the number";
  }
  Screenshot("typed");
  Step save("Save");
  input.Click(prefs->box.x + 60, prefs->box.Bottom() - 20);
  EXPECT_TRUE(windows.WaitGone("Preferences"));
  ASSERT_TRUE(WaitUntil([&] { return PrefsInode() != before; })) << "the preferences file was not written again";
  const std::string text = ReadWhole(PrefsFile());
  for (const auto &entry : entries) EXPECT_EQ(SettingValue(text, entry.key), entry.stored) << entry.key;
}

// A user makes the program's window smaller, as a window manager does: a
// view whose caption it would cut off moves back in until the caption and
// its close box are inside, and is dragged by it into sight, where it shows
// its picture and closes by its close box; a panel window cut off on the
// right moves left until its whole caption is inside, one that still shows
// whole keeps its place. Made large again, the frame shows nothing where
// the view was.
TEST_F(WindowsScenario, ASmallerMainWindowKeepsTheCaptionsInReach) {
  ASSERT_TRUE(StartAgreed({TestData("x11program/fixture.png")}));
  const Box screen = server.Screen();
  const auto cut = windows.WaitFor("Image Control"), whole = windows.WaitFor("Channels");
  ASSERT_TRUE(cut && whole);
  // The main window, which holds the panel windows.
  const WindowId frame = ParentOf(server, cut->id);
  ASSERT_NE(frame, server.Root()) << "the panel window is not inside the main window";
  auto view = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  const Picture picture = pixels.ViewImage(*view, 80, 60);
  // Where a caption is gripped, and where the close box is, in a window.
  const auto grip = [](const Box &box) { return Point{box.x + 40, box.y + 8}; };
  const auto closeBox = [](const Box &box) { return Point{box.Right() - 14, box.y + 14}; };
  const auto dragTo = [&](const Box &box, Point centre) {
    const Point from = grip(box);
    input.Drag(from, {from.x + centre.x - box.Centre().x, from.y + centre.y - box.Centre().y});
  };
  Step step("the view dragged by its caption to the bottom right");
  dragTo(view->box, {screen.Right() - view->box.w / 2 - 10, screen.Bottom() - view->box.h / 2 - 10});
  ASSERT_TRUE(WaitUntil([&] { return windows.Now(*view).box.y > 500; })) << windows.Now(*view);
  view = windows.Now(*view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  const Box leftBehind = view->box;

  Step smaller("the main window made 700 x 500");
  const Box small{0, 0, 700, 500};
  XResizeWindow(server.Handle(), frame, unsigned(small.w), unsigned(small.h));
  server.Sync();
  ASSERT_TRUE(WaitUntil([&] { return small.Contains(closeBox(windows.Now(*view).box)); })) << windows.Now(*view);
  const WindowInfo moved = windows.Now(*view);
  EXPECT_EQ(moved.box.Right(), small.Right()) << "the view went further left than it had to";
  EXPECT_GT(moved.box.y, small.Bottom() - 40) << "the view went further up than it had to";
  EXPECT_TRUE(WaitUntil([&] { return windows.Now(*cut).box.Right() == small.Right(); })) << windows.Now(*cut);
  EXPECT_EQ(windows.Now(*cut).box.y, cut->box.y);
  EXPECT_EQ(windows.Now(*whole).box, whole->box) << "a window that showed whole was moved";
  Screenshot("smaller");

  Step drag("the view dragged by its caption into sight");
  const Point inSight{small.x + 100, small.y + 100};
  dragTo(moved.box, {inSight.x + moved.box.w / 2, inSight.y + moved.box.h / 2});
  ASSERT_TRUE(WaitUntil([&] {
    const Box now = windows.Now(*view).box;
    return now.x == inSight.x && now.y == inSight.y;
  })) << windows.Now(*view);
  view = windows.Now(*view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  EXPECT_TRUE(SamePixels(pixels.ViewImage(*view, 80, 60), picture)) << "the view does not show its picture";

  Step larger("the main window made as large as the screen again");
  XResizeWindow(server.Handle(), frame, unsigned(screen.w), unsigned(screen.h));
  server.Sync();
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count(leftBehind, look::kButtonFace) == leftBehind.w * leftBehind.h; }))
      << "the frame still shows something where the view was";
  Step close("the view's close box");
  input.Click(closeBox(view->box));
  EXPECT_TRUE(windows.WaitGone("fixture.png - ")) << "the close box did not close the view";
}

TEST_F(WindowsScenario, QuitWithUnsavedWorkCanKeepWorking) {
  ASSERT_TRUE(StartAgreed());
  Step step("a new image, painted on");
  input.Chord({XK_Control_L, XK_n});
  const auto request = windows.WaitFor("New Image");
  ASSERT_TRUE(request);
  ASSERT_TRUE(pixels.WaitSettled(request->box));
  ASSERT_TRUE(WaitActive(*request));
  input.Tap(XK_Return);
  const auto view = windows.WaitFor("Untitled - ");
  ASSERT_TRUE(view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  const Picture blank = pixels.Grab(view->box);
  input.Drag(view->box.Inside(40, 60, 0, 0).Centre(), view->box.Inside(120, 90, 0, 0).Centre());
  // The stroke shows before the user goes to the menu.
  ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(view->box) != blank; })) << "no stroke";
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  Step quit("quit, then keep working");
  PickFileMenu(kQuitRow, kQuitSeparators);
  const auto question = WaitForBox("Vellichrome");
  ASSERT_TRUE(question);
  ASSERT_TRUE(pixels.WaitSettled(question->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*question)));
  input.Tap(XK_Escape);
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*question).viewable; }));
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(windows.Now(*view).viewable);
}

// A changed image does not go without the question, also while "Ask
// Before Closing or Reverting Images" is off (as for a new user): File >
// Close and the view's close box ask; Cancel keeps the image and its
// stroke, OK closes it.
TEST_F(WindowsScenario, ClosingAChangedImageAsksFirst) {
  ASSERT_TRUE(StartAgreed({TestData("x11program/fixture.png")}));
  const std::string title = "fixture.png - ";
  const struct {
    const char *way;
    bool byMenu;
  } closes[] = {{"File > Close", true}, {"the view's close box", false}};
  for (const auto &close : closes) {
    Step step(std::string("a stroke, then ") + close.way);
    const auto view = windows.WaitFor(title);
    ASSERT_TRUE(view);
    ASSERT_TRUE(pixels.WaitSettled(view->box));
    const Point origin = pixels.ViewOrigin(*view, 80);
    const Picture before = pixels.Grab(view->box);
    input.Drag({origin.x + 10, origin.y + 30}, {origin.x + 70, origin.y + 30}, 15);
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(view->box) != before; })) << "no stroke";
    ASSERT_TRUE(pixels.WaitSettled(view->box));
    // The picture as the view shows it: the caption around it changes with
    // the keyboard focus, which the question takes and gives back.
    const auto shown = [&] { return pixels.ViewImage(windows.Now(*view), 80, 60); };
    const Picture stroked = shown();
    const auto ask = [&] {
      if (close.byMenu) PickFileMenu(kCloseRow, kCloseSeparators);
      else input.Click(view->box.x + view->box.w - 14, view->box.y + 14);  // the frame's close box
      return WaitForBox("Vellichrome");
    };
    const auto question = ask();
    ASSERT_TRUE(question) << close.way << " closed the changed image without asking";
    ASSERT_TRUE(pixels.WaitSettled(question->box));
    Screenshot(std::string("asked-") + (close.byMenu ? "menu" : "closebox"));
    input.Tap(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !windows.Now(*question).viewable; }));
    EXPECT_TRUE(windows.Now(*view).viewable) << "Cancel closed the image";
    EXPECT_TRUE(pixels.WaitSettled(view->box));
    // A level of rounding at the stroke's soft start, where the stroke as
    // drawn live and as drawn again from the layer may differ.
    EXPECT_TRUE(SamePixels(shown(), stroked, 2)) << "Cancel changed the picture";
    const auto again = ask();
    ASSERT_TRUE(again);
    ASSERT_TRUE(pixels.WaitSettled(again->box));
    input.Tap(XK_Return);
    EXPECT_TRUE(windows.WaitGone(title)) << "OK kept the image";
    if (close.byMenu) {
      // The file opens again for the next way.
      ASSERT_TRUE(ExitedWith(program.HandOver({TestData("x11program/fixture.png")})));
    }
  }
}

// A picture pasted from the clipboard is in no file until it is saved: its
// new image does not close without the question either, and Cancel keeps it.
TEST_F(WindowsScenario, APastedImageAsksBeforeItCloses) {
  ASSERT_TRUE(StartAgreed());
  Step step("another program offers a picture on the clipboard");
  constexpr uint32_t kLime = 0x00FF00;
  const std::string picture = folder.Path("lime.png");
  ASSERT_TRUE(RunCommand({ImageMagick(), "-size", "64x48", "xc:lime", "png:" + picture}));
  // xclip stays behind to serve the clipboard: its output goes nowhere, so
  // that the run ends with its first process.
  ASSERT_TRUE(RunCommand({"sh", "-c", "exec xclip -selection clipboard -t image/png -i \"$0\" >/dev/null 2>&1", picture}));
  ASSERT_TRUE(WaitUntil([] {
    const auto offered = RunCommand({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    return offered && offered->find("image/png") != std::string::npos;
  })) << "xclip does not offer the picture";
  Step paste("Ctrl+V");
  input.Chord({XK_Control_L, XK_v});
  const auto view = windows.WaitFor("Untitled - ");
  ASSERT_TRUE(view) << "no view of the pasted picture";
  ASSERT_TRUE(WaitUntil([&] { return pixels.Count(windows.Now(*view).box, kLime) == 64 * 48; }))
      << "the view does not show the pasted picture";
  Step close("File > Close, then Cancel");
  PickFileMenu(kCloseRow, kCloseSeparators);
  const auto question = WaitForBox("Vellichrome");
  ASSERT_TRUE(question) << "the pasted image closed without asking";
  ASSERT_TRUE(pixels.WaitSettled(question->box));
  Screenshot("pasted-asked");
  input.Tap(XK_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !windows.Now(*question).viewable; }));
  EXPECT_TRUE(windows.Now(*view).viewable) << "Cancel closed the pasted image";
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count(windows.Now(*view).box, kLime) == 64 * 48; }));
}

// A screen grab is in no file until it is saved either: File > Close asks
// before it goes, and File > Quit asks with the question that names the
// unsaved images (larger than the plain one); Cancel keeps it each time.
TEST_F(WindowsScenario, AScreenGrabAsksBeforeItClosesAndQuitNamesIt) {
  ASSERT_TRUE(StartAgreed());
  const auto askAndCancel = [&](int row, int separators, const std::string &shot) -> std::optional<Box> {
    PickFileMenu(row, separators);
    const auto question = WaitForBox("Vellichrome");
    if (!question || !pixels.WaitSettled(question->box)) return std::nullopt;
    Screenshot(shot);
    input.Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*question).viewable; })) << "Escape kept the question";
    return question->box;
  };
  Step plain("File > Quit with nothing unsaved, then Cancel: the plain question");
  const auto plainQuestion = askAndCancel(kQuitRow, kQuitSeparators, "grab-plain-quit");
  ASSERT_TRUE(plainQuestion);
  Step grab("File > Acquire > Screen Grab, and OK to its options");
  input.Click(look::kFileMenuX, look::kMenuRowY);
  const std::optional<Box> menu = menus.WaitFor(0);
  ASSERT_TRUE(menu) << "the File menu did not open";
  const int acquireY = FileMenuRowY(*menu, kAcquireRow, kAcquireSeparators);
  input.MoveTo(menu->x + 40, acquireY);
  const std::optional<Box> acquire = menus.WaitFor(1);
  ASSERT_TRUE(acquire) << "the Acquire list did not open";
  input.MoveTo(acquire->x + 20, acquireY);
  const int grabY = Menus::RowY(*acquire, kScreenGrabRow) + 7 * kScreenGrabSeparators;
  input.MoveTo(acquire->x + 40, grabY);
  Screenshot("grab-menu");
  input.Click(acquire->x + 40, grabY);
  ASSERT_TRUE(menus.WaitClosed()) << "the menu stayed";
  const auto options = windows.WaitFor("Screen Grab Settings");
  ASSERT_TRUE(options) << "the grab's options";
  ASSERT_TRUE(pixels.WaitSettled(options->box));
  ASSERT_TRUE(WaitActive(*options));
  input.Tap(XK_Return);
  const auto view = windows.WaitFor("Untitled - ", Ms(20000));
  ASSERT_TRUE(view) << "no view of the grab";
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  Step close("File > Close, then Cancel");
  ASSERT_TRUE(askAndCancel(kCloseRow, kCloseSeparators, "grab-close")) << "the grab closed without asking";
  EXPECT_TRUE(windows.Now(*view).viewable) << "Cancel closed the grab";
  Step quit("File > Quit, then Cancel: the question names the grab");
  const auto named = askAndCancel(kQuitRow, kQuitSeparators, "grab-quit");
  ASSERT_TRUE(named);
  EXPECT_GT(named->h, plainQuestion->h) << "the quit question does not list the grab";
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(windows.Now(*view).viewable) << "Cancel dropped the grab";
}

TEST_F(WindowsScenario, TheAgreementIsReadableAndEndsOnSigterm) {
  ASSERT_TRUE(program.Start());
  const auto agreement = windows.WaitFor(kAgreementTitle, kStartWait);
  ASSERT_TRUE(agreement);
  ASSERT_TRUE(pixels.WaitSettled(agreement->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*agreement)));
  // About 60 characters of the text a line and more: wider than 420.
  EXPECT_GT(agreement->box.w, 420) << *agreement;
  Step step("SIGTERM while it asks");
  EXPECT_TRUE(ExitedWith(program.Stop()));
}

TEST_F(WindowsScenario, ShortcutsWorkWithoutAClickAndAfterADialog) {
  ASSERT_TRUE(StartAgreed());
  Step step("Ctrl+N before any click");
  input.Chord({XK_Control_L, XK_n});
  auto request = windows.WaitFor("New Image");
  ASSERT_TRUE(request);
  ASSERT_TRUE(pixels.WaitSettled(request->box));
  ASSERT_TRUE(WaitActive(*request));
  input.Tap(XK_Escape);
  ASSERT_TRUE(windows.WaitGone("New Image"));
  Step again("Ctrl+N right after the dialog closed");
  input.Chord({XK_Control_L, XK_n});
  request = windows.WaitFor("New Image");
  ASSERT_TRUE(request);
  ASSERT_TRUE(pixels.WaitSettled(request->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*request)));
  ASSERT_TRUE(WaitActive(*request));
  input.Tap(XK_Return);
  ASSERT_TRUE(windows.WaitFor("Untitled - "));
}

TEST_F(WindowsScenario, TheBatchFileRequesterOpensAboveItsDialog) {
  ASSERT_TRUE(StartAgreed());
  Step step("File > Batch Convert");
  PickFileMenu(kBatchRow, kBatchSeparators);
  const auto batch = windows.WaitFor("Batch");
  ASSERT_TRUE(batch);
  ASSERT_TRUE(pixels.WaitSettled(batch->box));
  Step add("Add Files...");
  input.Click(batch->box.x + 90, batch->box.y + 250);  // below the list, on the left
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester);
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*requester)));
  Screenshot("requester");
  Step close("close the requester and the dialog");
  input.Click(requester->box.Centre().x + 32, requester->box.Bottom() - 22);  // Cancel, right of Ok
  EXPECT_TRUE(windows.WaitGone("Open Image"));
  input.Click(batch->box.x + 360, batch->box.y + 446);  // the dialog's Cancel
  EXPECT_TRUE(windows.WaitGone("Batch"));
}

// A view of a float image is titled with the float depth, for a Radiance
// picture and a float TIFF alike, opened at the start or from the menu.
TEST_F(WindowsScenario, AFloatImageIsTitledWithItsFloatDepth) {
  const std::string radiance = TestData("Files/float.hdr"), tiff = TestData("Files/float.tif");
  ASSERT_TRUE(StartAgreed({radiance}));
  Step step("the Radiance file named at the start");
  EXPECT_TRUE(TitledFloat("float.hdr - "));
  Step open("File > Open... a float TIFF");
  ASSERT_TRUE(OpenRequesterNaming(tiff));
  input.Tap(XK_Return);
  ASSERT_TRUE(windows.WaitGone("Open Image"));
  EXPECT_TRUE(TitledFloat("float.tif - "));
  Screenshot("float-views");
}

// Escape answers Cancel: the file requester of File > Open... goes and
// opens nothing, though its File field names a picture; Preferences goes
// and keeps a box ticked before it unsaved.
TEST_F(WindowsScenario, EscapeAnswersCancelInTheFileRequesterAndPreferences) {
  ASSERT_TRUE(StartAgreed());
  const std::string picture = TestData("x11program/fixture.png");
  for (const char *pass : {"first", "second (the kept requester)"}) {
    Step step(std::string("File > Open..., a file named, Escape: ") + pass);
    ASSERT_TRUE(OpenRequesterNaming(picture));
    Screenshot("named-in-the-requester");
    input.Tap(XK_Escape);
    EXPECT_TRUE(windows.WaitGone("Open Image")) << "Escape left the requester open";
    // The menu command that asked has ended before the next one runs: a
    // view it opened would be there by the second pass, and at the end.
    EXPECT_FALSE(windows.Find("fixture.png - ")) << "Escape opened the file";
  }
  const ino_t before = PrefsInode();
  ASSERT_NE(before, 0u);
  Step prefs("File > Preferences..., a box ticked, Escape");
  const auto window = OpenPreferences();
  ASSERT_TRUE(window);
  const Picture unticked = pixels.Grab(window->box);
  input.Click(window->box.x + 41, window->box.y + 206);  // "Keep a Backup Copy When Saving"
  ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(window->box) != unticked; })) << "the box was not ticked";
  input.Tap(XK_Escape);
  EXPECT_TRUE(windows.WaitGone("Preferences")) << "Escape left Preferences open";
  EXPECT_EQ(PrefsInode(), before) << "the preferences were saved";
  EXPECT_EQ(SettingIn(ReadWhole(PrefsFile()), "Qv_SetCreateBackupsPrefs"), '0');
}

// The first File > Open of a new user lists the folder the program was
// started in, as a file dialog does: the picture there shows in the list
// and the path field names the folder.
TEST_F(WindowsScenario, TheFirstOpenListsTheFolderTheProgramStartedIn) {
  constexpr uint32_t kGreen = 0x00C000;
  Picture green;
  green.width = 96, green.height = 64;
  green.rgb.assign(size_t(green.width) * green.height, kGreen);
  ASSERT_TRUE(green.Save(folder.Path("green.ppm")));
  ASSERT_TRUE(StartAgreed());
  EXPECT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, 1));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester) << "no Open Image requester";
  // The thumbnail is stored as a JPEG: its green is near, not exact.
  auto greenShown = [&] {
    const Picture shown = pixels.Grab(requester->box);
    return std::count_if(shown.rgb.begin(), shown.rgb.end(), [&](uint32_t p) {
      const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
      return r < 24 && b < 24 && std::abs(g - 0xC0) < 24;
    });
  };
  EXPECT_TRUE(WaitUntil([&] { return greenShown() >= 400; })) << "the starting folder's picture is not listed";
  Screenshot("open-requester");
  input.Tap(XK_Escape);
  EXPECT_TRUE(windows.WaitGone("Open Image"));
}

// A requester that a dialog opened and that waits for its answer does not
// hold up the end: SIGTERM ends the program within seconds, its hand-over
// socket gone.
TEST_F(WindowsScenario, SigtermEndsTheProgramWhileADialogsRequesterWaits) {
  ASSERT_TRUE(StartAgreed());
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(program.HandOverSocket()); }));
  Step step("File > Batch Convert, Add Files...");
  PickFileMenu(kBatchRow, kBatchSeparators);
  const auto batch = windows.WaitFor("Batch");
  ASSERT_TRUE(batch);
  ASSERT_TRUE(pixels.WaitSettled(batch->box));
  input.Click(batch->box.x + 90, batch->box.y + 250);
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester);
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  Step stop("SIGTERM while the requester waits");
  EXPECT_TRUE(ExitedWith(program.Stop(Ms(10000))));
  EXPECT_FALSE(std::filesystem::exists(program.HandOverSocket())) << "the hand-over socket was left behind";
}

}  // namespace

namespace {

// The File menu of the reduced bar (no image open) and its Acquire
// sub-menu: the centres of their rows.
constexpr int kFileRowX = 60, kAcquireRowY = 227, kAcquireRowX = 320, kAssembleRowY = 227;
// The full bar's Image menu title, and its rows: Save in the File menu (the
// fifth row), the view's Show View / Hide View (17th row, 5 separators
// above).
constexpr int kImageMenuX = 112, kLayerTitleX = 150;
constexpr int kSaveRow = 4, kSaveSeparators = 0;
constexpr int kViewRow = 16, kViewSeparators = 5;

// The dark (not grey) text of a menu row: how many pixels, and how far
// right the last one stands (0 without any). A greyed item has none; "Show
// View" runs further right than "Hide View".
struct Ink {
  int count = 0, right = 0;
};
Ink RowInk(const Pixels &pixels, const Box &menu, int row, int separators) {
  const Box line{menu.x + 4, FileMenuRowY(menu, row, separators) - 7, 130, 14};
  const Picture shown = pixels.Grab(line);
  Ink ink;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const uint32_t p = shown.At(x, y);
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 80) ++ink.count, ink.right = std::max(ink.right, x);
    }
  return ink;
}

TEST_F(WindowsScenario, ClosingTheLastImageLeavesOnlyFileEditAndHelpOnTheBar) {
  ASSERT_TRUE(StartAgreed({TestData("x11program/fixture.png")}));
  Step step("the image's view, the full bar");
  const auto view = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  ASSERT_TRUE(WaitUntil([&] { return pixels.Count({kLayerTitleX, 2, 40, 14}, look::kBlack) > 10; }))
      << "the Layer menu's title is not on the bar";
  Step close("File > Close");
  PickFileMenu(kCloseRow, kCloseSeparators);
  ASSERT_TRUE(windows.WaitGone("fixture.png - "));
  // Help moves next to Edit, where the Image menu stood; nothing of the
  // Image, Layer and old Help titles stays right of it.
  const Box rightOfHelp{kImageMenuX + 20, 1, 260, look::kMenuBarHeight - 3};
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count(rightOfHelp, look::kBlack) == 0; }))
      << "old titles stay on the bar";
  EXPECT_TRUE(pixels.WaitSettled({0, 0, 400, look::kMenuBarHeight}));
  Screenshot("closed-bar");
  EXPECT_EQ(pixels.Count(rightOfHelp, look::kBlack), 0) << "old titles stay on the bar";
  EXPECT_GT(pixels.Count({kImageMenuX - 25, 2, 40, 14}, look::kBlack), 3) << "Help is not next to Edit";
}

TEST_F(WindowsScenario, TheMenusFollowAnAssembledHDRImageAtOnce) {
  const std::vector<std::string> exposures = {TestData("Files/hdr/exposure_1.jpg"), TestData("Files/hdr/exposure_2.jpg"),
                                              TestData("Files/hdr/exposure_3.jpg")};
  ASSERT_TRUE(StartAgreed());
  Step step("File > Acquire > Assemble HDR Image");
  input.Click(look::kFileMenuX, look::kMenuRowY);
  ASSERT_TRUE(WaitUntil([&] { return !windows.PopUps().empty(); }));
  input.MoveTo(kFileRowX, kAcquireRowY);
  ASSERT_TRUE(WaitUntil([&] { return windows.PopUps().size() >= 2; })) << "the Acquire menu opens";
  input.Click(kAcquireRowX, kAssembleRowY);
  ASSERT_TRUE(windows.WaitNoPopUps());
  const auto dialog = windows.WaitFor("Assemble HDR");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(pixels.WaitSettled(dialog->box));
  for (const std::string &exposure : exposures) {
    Step add("Add Files... " + exposure);
    input.Click(dialog->box.x + 81, dialog->box.y + 309);
    const auto requester = windows.WaitFor("Open Image");
    ASSERT_TRUE(requester);
    ASSERT_TRUE(pixels.WaitSettled(requester->box));
    EXPECT_TRUE(windows.Visible(windows.Now(*requester))) << "the requester stands above its dialog";
    input.Click(requester->box.Centre().x, requester->box.Bottom() - 55);  // the File field
    input.Chord({XK_Control_L, XK_a});  // over the name it remembers
    input.Type(exposure + "\n");
    ASSERT_TRUE(windows.WaitGone("Open Image"));
  }
  Step assemble("OK: the assembled image opens in a view");
  input.Click(dialog->box.x + 83, dialog->box.y + 446);
  ASSERT_TRUE(windows.WaitGone("Assemble HDR"));
  const auto view = windows.WaitFor("Untitled - ");
  ASSERT_TRUE(view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*view)));
  EXPECT_TRUE(TitledFloat("Untitled - "));

  Step bar("the bar shows the Image and Layer menus without a click");
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count({kLayerTitleX, 2, 40, 14}, look::kBlack) > 10; }))
      << "the Layer menu's title is not on the bar";
  Step save("File > Save is not grey");
  input.Click(look::kFileMenuX, look::kMenuRowY);
  auto menu = menus.WaitFor(0);
  ASSERT_TRUE(menu);
  EXPECT_GT(RowInk(pixels, *menu, kSaveRow, kSaveSeparators).count, 20);
  ASSERT_TRUE(menus.Close({look::kFileMenuX, look::kMenuRowY}));

  // The view's item reads "Hide View" while the view is open: choosing it
  // hides the view, and the item then reads "Show View", which is wider.
  Step hide("Image > Hide View while the view is open");
  input.Click(kImageMenuX, look::kMenuRowY);
  menu = menus.WaitFor(0);
  ASSERT_TRUE(menu);
  const Ink whileOpen = RowInk(pixels, *menu, kViewRow, kViewSeparators);
  EXPECT_GT(whileOpen.count, 20);
  input.Click(menu->x + 40, FileMenuRowY(*menu, kViewRow, kViewSeparators));
  ASSERT_TRUE(menus.WaitClosed());
  EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*view).viewable; })) << "the view was not hidden";
  Step show("Image > Show View while the view is hidden");
  input.Click(kImageMenuX, look::kMenuRowY);
  menu = menus.WaitFor(0);
  ASSERT_TRUE(menu);
  const Ink whileHidden = RowInk(pixels, *menu, kViewRow, kViewSeparators);
  EXPECT_GT(whileHidden.right, whileOpen.right + 2) << "the item did not change to Show View";
  input.Click(menu->x + 40, FileMenuRowY(*menu, kViewRow, kViewSeparators));
  ASSERT_TRUE(menus.WaitClosed());
  const auto shownAgain = windows.WaitFor("Untitled - ");  // a window of its own again
  ASSERT_TRUE(shownAgain) << "the view was not shown again";
  EXPECT_TRUE(WaitUntil([&] { return windows.Now(*shownAgain).viewable; }));
}

}  // namespace
