// What the program says and shows in the small states a new user meets, on
// a private X server, every input by XTest: declining the agreement (or
// SIGTERM while it asks) leaves the user's folders as they were; Close All
// asks once for every unsaved image; the histogram closes on Escape and
// leaves the menus working; File > Revert is grey for an image without a
// file; Page Setup is titled so; the Open requester's name field starts
// empty.
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;
namespace fs = std::filesystem;

// The menu bar's titles, and the rows used (with the separators above
// them; a separator is 7 pixels high).
constexpr int kImageMenuX = 112;
struct MenuRow {
  int row, separators;
};
constexpr MenuRow kRevertRow{8, 0}, kPageSetupRow{10, 2}, kCloseAllRow{13, 3};
constexpr MenuRow kHistogramRow{11, 2}, kNewViewRow{15, 5};

// Every file and folder below a folder, by its path inside it.
std::set<std::string> Contents(const std::string &root) {
  std::set<std::string> found;
  std::error_code failed;
  for (auto it = fs::recursive_directory_iterator(root, failed); !failed && it != fs::recursive_directory_iterator();
       it.increment(failed))
    found.insert(fs::relative(it->path(), root).string());
  return found;
}

class States : public ProgramTest {
 protected:
  // A box of the title that is not the main window (which has the program's
  // name as well, but fills the screen's width).
  std::optional<WindowInfo> WaitForBox(const std::string &title) {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels())
        if (w.title == title && w.box.w < server.Screen().w && w.box.y > 0) found = w;
      return found.has_value();
    });
    return found;
  }
  // How many boxes of the title are shown.
  int BoxesShown(const std::string &title) {
    int shown = 0;
    for (const WindowInfo &w : windows.TopLevels())
      if (w.title == title && w.viewable && w.box.w < server.Screen().w && w.box.y > 0) ++shown;
    return shown;
  }
  // The menu opened by a click at `x` on the bar, once drawn.
  Box OpenMenu(int x) {
    input.Click(x, look::kMenuRowY);
    const std::optional<Box> menu = menus.WaitFor(0);
    EXPECT_TRUE(menu) << "the menu did not open";
    return menu ? *menu : Box{};
  }
  static int RowY(const Box &menu, MenuRow r) { return Menus::RowY(menu, r.row) + 7 * r.separators; }
  void Pick(int x, MenuRow r) {
    const Box menu = OpenMenu(x);
    input.Click(menu.x + 40, RowY(menu, r));
    EXPECT_TRUE(menus.WaitClosed()) << "the menu stayed";
  }
  // The black pixels of a menu row's text: none while it is grey.
  int RowInk(const Box &menu, MenuRow r) {
    return pixels.Count(Box{menu.x + 4, RowY(menu, r) - 6, menu.w - 8, 13}, look::kBlack);
  }
  // A new image from Ctrl+N's requester, taken as it comes; its view.
  std::optional<WindowInfo> NewImage() {
    input.Chord({XK_Control_L, XK_n});
    const auto request = windows.WaitFor("New Image");
    if (!request || !pixels.WaitSettled(request->box) || !WaitActive(*request)) return std::nullopt;
    const size_t before = windows.TopLevels().size();
    input.Tap(XK_Return);
    if (!windows.WaitGone("New Image")) return std::nullopt;
    std::optional<WindowInfo> view;
    WaitUntil([&] {
      view = windows.Find("Untitled - ");
      return view && windows.TopLevels().size() >= before;
    });
    return view;
  }
  // A stroke across the middle of a view, once it shows.
  void StrokeOn(const WindowInfo &view) {
    const Picture before = pixels.Grab(view.box);
    const Point centre = view.box.Centre();
    input.Drag({centre.x - 30, centre.y}, {centre.x + 30, centre.y + 10});
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(view.box) != before; })) << "no stroke";
  }
};

// "I Decline" changes nothing on the user's computer, and neither does a
// SIGTERM while the agreement asks: no file or folder is left behind in the
// user's settings or data.
TEST_F(States, AnUnacceptedAgreementLeavesTheUsersFoldersAsTheyWere) {
  expectCleanExit = false;
  // The user's settings and data: what the program would copy or write.
  const auto settings = [&] {
    std::set<std::string> both;
    for (const std::string &root : {folder.Config(), folder.Data()})
      for (const std::string &name : Contents(root)) both.insert(root + "/" + name);
    return both;
  };
  const std::set<std::string> before = settings();
  for (const bool decline : {true, false}) {
    Step step(decline ? "I Decline" : "SIGTERM while the agreement asks");
    Program start(folder);
    ASSERT_TRUE(start.Start());
    const auto agreement = windows.WaitFor(kAgreementTitle, kStartWait);
    ASSERT_TRUE(agreement);
    ASSERT_TRUE(pixels.WaitSettled(agreement->box));
    if (decline) {
      Screenshot("agreement");
      input.Click(agreement->box.Right() - 50, agreement->box.Bottom() - 22);  // the right button of the row
      const auto status = start.WaitForExit(kStartWait);
      ASSERT_TRUE(status) << "the program did not end";
      EXPECT_TRUE(ExitedWith(*status, 1));
    } else {
      EXPECT_TRUE(ExitedWith(start.Stop()));
    }
    const std::set<std::string> after = settings();
    std::string left;
    for (const std::string &name : after)
      if (!before.contains(name)) left += " " + name;
    EXPECT_EQ(after, before) << "left behind:" << left;
  }
}

// Close All asks once for every image with unsaved changes; OK closes them
// all without another question.
TEST_F(States, CloseAllAsksOnceForEveryUnsavedImage) {
  ASSERT_TRUE(StartAgreed());
  for (int n = 0; n < 3; ++n) {
    Step step("a new image, painted on");
    const auto view = NewImage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(pixels.WaitSettled(view->box));
    ASSERT_NO_FATAL_FAILURE(StrokeOn(*view));
  }
  Step step("File > Close All, then OK");
  Pick(look::kFileMenuX, kCloseAllRow);
  const auto question = WaitForBox("Vellichrome");
  ASSERT_TRUE(question) << "Close All did not ask";
  ASSERT_TRUE(pixels.WaitSettled(question->box));
  Screenshot("asked");
  ASSERT_TRUE(Activate(*question));
  input.Tap(XK_Return);
  EXPECT_TRUE(windows.WaitGone("Untitled - ")) << "an image stayed";
  EXPECT_FALSE(WaitUntil([&] { return BoxesShown("Vellichrome") > 0; }, Ms(1500))) << "it asked again";
}

// The histogram closes on Escape like every requester; while it is open a
// menu pick does its job (Image > New View opens a second view).
TEST_F(States, TheHistogramClosesOnEscapeAndLeavesTheMenusWorking) {
  ASSERT_TRUE(StartAgreed({TestData(quadrants::kFixture)}));
  const auto view = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(view);
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  Step step("Image > Histogram...");
  Pick(kImageMenuX, kHistogramRow);
  const auto histogram = windows.WaitFor("Histogram");
  ASSERT_TRUE(histogram);
  ASSERT_TRUE(pixels.WaitSettled(histogram->box));
  Step pick("Image > New View while it is open");
  const Box menu = OpenMenu(kImageMenuX);
  input.MoveTo(menu.x + 40, RowY(menu, kNewViewRow));
  Screenshot("menu-open");
  input.Click(menu.x + 40, RowY(menu, kNewViewRow));
  EXPECT_TRUE(menus.WaitClosed()) << "the menu stayed";
  EXPECT_TRUE(WaitUntil([&] {
    int views = 0;
    for (const WindowInfo &w : windows.TopLevels()) views += w.title.starts_with("fixture.png - ") && w.viewable;
    return views == 2;
  })) << "the pick did nothing";
  Step escape("Escape");
  ASSERT_TRUE(Activate(windows.Now(*histogram)));
  input.Tap(XK_Escape);
  EXPECT_TRUE(windows.WaitGone("Histogram")) << "Escape did not close it";
}

// File > Revert is grey for an image without a file and black for one
// with; Page Setup asks in a window titled "Page Setup"; the Open
// requester's name field starts empty after a file was opened.
TEST_F(States, RevertPageSetupAndOpenSayWhatTheyAreAbout) {
  ASSERT_TRUE(StartAgreed({TestData(quadrants::kFixture)}));
  const auto file = windows.WaitFor("fixture.png - ");
  ASSERT_TRUE(file);
  ASSERT_TRUE(pixels.WaitSettled(file->box));
  {
    Step step("Revert of an image with a file");
    const Box menu = OpenMenu(look::kFileMenuX);
    EXPECT_GT(RowInk(menu, kRevertRow), 0) << "Revert is grey for an image with a file";
    EXPECT_TRUE(menus.Close({look::kFileMenuX, look::kMenuRowY}));
  }
  {
    Step step("Revert of a new image");
    const auto view = NewImage();
    ASSERT_TRUE(view);
    ASSERT_TRUE(pixels.WaitSettled(view->box));
    const Box menu = OpenMenu(look::kFileMenuX);
    Screenshot("revert-grey");
    EXPECT_EQ(RowInk(menu, kRevertRow), 0) << "Revert is offered for an image without a file";
    EXPECT_TRUE(menus.Close({look::kFileMenuX, look::kMenuRowY}));
  }
  {
    Step step("File > Page Setup...");
    Pick(look::kFileMenuX, kPageSetupRow);
    const auto setup = windows.WaitFor("Page Setup");
    ASSERT_TRUE(setup) << "no window titled Page Setup";
    ASSERT_TRUE(pixels.WaitSettled(setup->box));
    ASSERT_TRUE(Activate(*setup));
    input.Tap(XK_Escape);
    EXPECT_TRUE(windows.WaitGone("Page Setup"));
  }
  Step step("File > Open... after a file was opened");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, 1));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester);
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  Screenshot("open");
  // The File field, 55 pixels above the requester's bottom: white all along.
  const Box field{requester->box.x + 60, requester->box.Bottom() - 62, requester->box.w - 120, 14};
  EXPECT_EQ(pixels.Count(field, look::kBlack), 0) << "the name field shows a name";
  ASSERT_TRUE(Activate(*requester));
  input.Tap(XK_Escape);
  EXPECT_TRUE(windows.WaitGone("Open Image"));
}

}  // namespace
