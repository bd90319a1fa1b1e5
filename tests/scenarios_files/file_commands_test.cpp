// File commands as a user meets them on a private X server, every input by
// XTest: in the Open requester a name typed over the row that was clicked
// opens the typed file.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"
#include "scenarios_files/files_scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// File menu rows: Open... is the second, Revert the ninth (no separator
// above either).
constexpr int kOpenRow = 1, kRevertRow = 8;
// The file requester's name field, above its bottom; the height of a row
// of its list with small thumbnails (a cell of 48 in its frame).
constexpr int kNameFieldFromBottom = 54, kRowPitch = 54;

class FileCommands : public files_scenario::FilesScenario {
 protected:
  // A shown box titled exactly `title`, not the main window (which shares
  // the program's name).
  std::optional<WindowInfo> WaitForBox(const std::string &title) {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels())
        if (w.title == title && w.viewable && w.box.y > 0 && w.box.h < server.Screen().h / 2) found = w;
      return found.has_value();
    });
    return found;
  }
  // The picture the view of `prefix` shows, wherever the view is now.
  Picture Shown(const std::string &prefix) {
    const auto view = windows.Find(prefix);
    return view ? pixels.ViewImage(*view, kW, kH) : Picture();
  }
};

// The box round the runs of 40 or more pixels near `colour` (within 16 a
// channel) in a picture of the screen taken at `box`: a thumbnail of that
// colour, where letters and lines make no such runs. Empty when none.
Box BoxOfRuns(const Picture &shown, const Box &box, uint32_t colour) {
  const auto near = [colour](uint32_t p) {
    for (int shift : {16, 8, 0})
      if (std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) >= 16) return false;
    return true;
  };
  int left = shown.width, top = shown.height, right = -1, bottom = -1;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0, run = 0; x < shown.width; ++x) {
      run = near(shown.At(x, y)) ? run + 1 : 0;
      if (run < 40) continue;
      left = std::min(left, x - run + 1), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return {};
  return {box.x + left, box.y + top, right - left + 1, bottom - top + 1};
}

TEST_F(FileCommands, ANameTypedOverAClickedRowOpensTheTypedFile) {
  // Two pictures in the folder the program starts in, which the first Open
  // lists: a white one first (by name), a dark grey one.
  constexpr uint32_t kWhiteGrey = 0xF0F0F0, kDark = 0x303030;
  for (const auto &[name, colour] : {std::pair{"a.ppm", kWhiteGrey}, std::pair{"b.ppm", kDark}}) {
    Picture picture;
    picture.width = 96, picture.height = 64;
    picture.rgb.assign(size_t(picture.width) * picture.height, colour);
    ASSERT_TRUE(picture.Save(folder.Path(name)));
  }
  ASSERT_TRUE(StartAgreed());
  Step step("File > Open..., a click on the first picture's row");
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenRow));
  const auto requester = windows.WaitFor("Open Image");
  ASSERT_TRUE(requester) << "no Open Image requester";
  // The rows show thumbnails (JPEG: near the colour, not exact); the dark
  // one is the second row's.
  Box darkThumb;
  ASSERT_TRUE(WaitUntil([&] {
    darkThumb = BoxOfRuns(pixels.Grab(requester->box), requester->box, kDark);
    return darkThumb.h > 10;
  })) << "the pictures are not listed";
  ASSERT_TRUE(pixels.WaitSettled(requester->box));
  // The first row lies a row above the second: a press on its name puts
  // the name into the empty name field (dark letters at its left, between
  // its borders).
  const Point firstRow{darkThumb.Right() + 40, darkThumb.y + darkThumb.h / 2 - kRowPitch};
  const Box nameStart{requester->box.x + 52, requester->box.Bottom() - kNameFieldFromBottom - 4, 80, 8};
  const auto letters = [&] {
    const Picture field = pixels.Grab(nameStart);
    return std::count_if(field.rgb.begin(), field.rgb.end(), [](uint32_t p) { return (p & 0x808080) == 0; });
  };
  ASSERT_EQ(letters(), 0) << "the name field is not empty";
  input.Click(firstRow);
  ASSERT_TRUE(WaitUntil([&] { return letters() > 10; })) << "the row's name is not in the field";
  Screenshot("1-clicked");
  Step typed("b.ppm's whole path typed into the name field over a.ppm, Ok");
  AnswerFileRequester(requester->box, kNameFieldFromBottom, folder.Path("b.ppm"), "2-typed");
  ASSERT_TRUE(windows.WaitGone("Open Image")) << "the requester stayed";
  const auto view = windows.WaitFor("b.ppm - ");
  EXPECT_TRUE(view) << "the typed file did not open";
  EXPECT_FALSE(windows.Find("a.ppm - ")) << "the clicked row's file opened instead of the typed one";
}

}  // namespace
