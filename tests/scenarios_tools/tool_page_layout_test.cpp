// The Tool page of the Inspection window as a new user meets it on a private
// X server, every input by XTest, the page brought to the front first: the
// text tool's options, wider than the page was, are all inside the window
// (it grows to take them), with the header's pop-up button beside them;
// the crop and transform tools chosen after it leave the page's tab column
// drawn once, not a second time where it stood before; and the filled
// rectangle's gradient settings follow the transparency field closely,
// without a wide empty band between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

// From the Inspection window's top left, as a first start lays it out: its
// Tool tab.
constexpr int kToolTabX = 24, kToolTabY = 187;
// The toolbar's buttons: the rectangle and text tools (one every 20 pixels
// from the draw tool's), and, past the zoom field, the crop and transform
// tools.
constexpr int kRectangleToolX = 140, kTextToolX = 200, kCropToolX = 442, kTransformToolX = 462;
// The blue of the Mode tab's picture: its squares stand once in the tab
// column, left of the page.
constexpr uint32_t kModePictureBlue = 0x3060C0;
constexpr int kTabColumnWidth = 45;
// Rows of white (an edit field, the gradient types' radio glyphs) on the
// page: the gradient types follow the transparency field within this.
constexpr int kMostGapAboveTypes = 40;

std::string WriteGreyPicture(const UserFolder &folder, const std::string &name) {
  Picture p;
  p.width = 160, p.height = 120;
  p.rgb.assign(size_t(p.width) * size_t(p.height), 0x808080);
  const std::string path = folder.Path(name);
  return p.Save(path) ? path : "";
}

// The panel header bar (the widest row of its colour): its row, its ends,
// and the pop-up button right of it, measured up to the window's right
// edge.
struct Header {
  int row = -1, left = 0, right = -1, button = 0, margin = 0;
};
Header HeaderIn(const Picture &window) {
  Header h;
  int widest = 0;
  for (int y = 0; y < window.height; ++y) {
    int count = 0, left = -1, right = -1;
    for (int x = 0; x < window.width; ++x)
      if (window.At(x, y) == look::kPanelHeader) {
        if (left < 0) left = x;
        ++count, right = x;
      }
    if (count > widest) widest = count, h = {y, left, right, 0, 0};
  }
  if (h.row < 0) return h;
  int last = window.width - 2;
  while (last > h.right && window.At(last, h.row) == look::kButtonFace) --last;
  h.button = last - h.right, h.margin = window.width - 1 - last;
  return h;
}

// How many separate runs of columns left of the page show the Mode tab's
// picture: one tab column drawn, one run.
int ModeTabPictures(const Picture &window) {
  int runs = 0;
  bool inRun = false;
  for (int x = 0; x < std::min(kTabColumnWidth, window.width); ++x) {
    bool blue = false;
    for (int y = 0; y < window.height && !blue; ++y) blue = window.At(x, y) == kModePictureBlue;
    if (blue && !inRun) ++runs;
    inRun = blue;
  }
  return runs;
}

// The tallest band without white rows on the page under its header, between
// the first white row and the last.
int WidestWhiteGap(const Picture &window, const Header &h) {
  int previous = -1, widest = 0;
  for (int y = h.row + 12; y < window.height - 6; ++y) {
    int white = 0;
    for (int x = h.left; x <= h.right; ++x) white += window.At(x, y) == look::kWhite;
    if (white < 4) continue;
    if (previous >= 0) widest = std::max(widest, y - previous - 1);
    previous = y;
  }
  return widest;
}

class ToolPageLayout : public ProgramTest {
 protected:
  WindowInfo panel;
  Picture Shown() { return pixels.Grab(windows.Now(panel).box); }
  // The tool taken; its options shown once the window has come to rest
  // (it may grow and move to take them).
  Picture Choose(int toolX, const char *name) {
    const Picture before = Shown();
    input.Click(toolX, look::kToolRowY);
    EXPECT_TRUE(WaitUntil([&] { return Shown() != before; })) << "the " << name << " tool's options do not show";
    EXPECT_TRUE(pixels.WaitSettled(windows.Now(panel).box, Ms(600)));
    EXPECT_TRUE(pixels.WaitSettled(windows.Now(panel).box, Ms(600)));
    Screenshot(name);
    return Shown();
  }
  void ExpectWholeInside(const Picture &shown, const char *name) {
    const Header h = HeaderIn(shown);
    EXPECT_GT(h.button, 8) << "the header's pop-up button is cut off beside the " << name << " tool's options";
    EXPECT_GE(h.margin, look::kWindowBorder) << "the " << name << " tool's options run past the window's edge";
    EXPECT_TRUE(windows.OnScreen(windows.Now(panel)));
  }
};

TEST_F(ToolPageLayout, EveryToolsOptionsFitTheWindowAndTheTabsAreDrawnOnce) {
  const std::string path = WriteGreyPicture(folder, "grey.ppm");
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(StartAgreed({path}));
  ASSERT_TRUE(windows.WaitFor("grey.ppm - ")) << "no view of the picture";
  const auto found = windows.WaitFor("Inspection");
  ASSERT_TRUE(found);
  panel = *found;
  {
    Step step("the Tool page brought to the front");
    const Picture before = Shown();
    input.Click(panel.box.x + kToolTabX, panel.box.y + kToolTabY);
    ASSERT_TRUE(WaitUntil([&] { return Shown() != before; })) << "the Tool page does not come to the front";
    ASSERT_TRUE(pixels.WaitSettled(panel.box));
  }
  {
    Step step("the text tool");
    ExpectWholeInside(Choose(kTextToolX, "text"), "text");
  }
  {
    Step step("the crop tool after the text tool");
    const Picture shown = Choose(kCropToolX, "crop");
    ExpectWholeInside(shown, "crop");
    EXPECT_EQ(ModeTabPictures(shown), 1) << "the page's tabs are drawn twice";
  }
  {
    Step step("the transform tool after the text tool");
    Choose(kTextToolX, "text-again");
    const Picture shown = Choose(kTransformToolX, "transform");
    ExpectWholeInside(shown, "transform");
    EXPECT_EQ(ModeTabPictures(shown), 1) << "the page's tabs are drawn twice";
  }
  {
    Step step("the rectangle tool stepped to filled shapes");
    Choose(kRectangleToolX, "rectangle");
    const Picture shown = Choose(kRectangleToolX, "filled-rectangle");
    const Header h = HeaderIn(shown);
    ASSERT_GE(h.row, 0) << "no panel header";
    EXPECT_LE(WidestWhiteGap(shown, h), kMostGapAboveTypes)
        << "a wide empty band lies between the transparency field and the gradient types";
  }
}

}  // namespace
