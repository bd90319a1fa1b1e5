// The Inspection panel with a float image, worked as a user works it: a
// picture turned into a float one from the Image menu makes the panel show
// its Gamma and Exposure fields, and its window grows until both show whole
// inside its frame, staying on the screen, off the Image Control panel (at
// 1024 x 768) and uncovered by the other panels (also where the shipped
// layout is wider than the screen); an exposure typed into the second
// field brightens the picture's view.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>
#include <ios>
#include <vector>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// The main window's Image menu, and its "Convert to/from High Dynamic
// Range..." row (the seventh, one separator of 7 pixels above it).
constexpr int kImageMenuX = 112;
constexpr int kConvertRow = 6, kSeparatorHeight = 7;
// The conversion requester's Ok button from its window's bottom left.
constexpr int kOkFromLeft = 60, kOkFromBottom = 22;
// A field is a white box at least this high.
constexpr int kFieldHeight = 12;

// The white fields a column of the panel's window crosses, top to bottom;
// one cut off by the frame below is left out.
std::vector<Box> FieldsCrossed(const Picture &window, int column) {
  std::vector<Box> fields;
  int top = -1;
  for (int y = 0; y < window.height; ++y) {
    const bool white = window.At(column, y) == look::kWhite;
    if (white && top < 0) top = y;
    if (!white && top >= 0) {
      if (y - top >= kFieldHeight) fields.push_back(Box{column, top, 1, y - top});
      top = -1;
    }
  }
  return fields;
}

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

class InspectionFloat : public ProgramTest {
 protected:
  WindowInfo view;
};

TEST_F(InspectionFloat, TheExposureFieldShowsWholeAndBrightensTheView) {
  {
    Step step("open the picture");
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, &view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }));
  }
  {
    Step step("Image > Convert to/from High Dynamic Range..., Ok");
    input.Click(kImageMenuX, look::kMenuRowY);
    const auto menu = menus.WaitFor(0);
    ASSERT_TRUE(menu);
    input.Click(menu->x + 40, Menus::RowY(*menu, kConvertRow) + kSeparatorHeight);
    ASSERT_TRUE(menus.WaitClosed());
    const auto requester = windows.WaitFor("Convert to/from High Dynamic Range");
    ASSERT_TRUE(requester);
    ASSERT_TRUE(pixels.WaitSettled(requester->box));
    input.Click(requester->box.x + kOkFromLeft, requester->box.Bottom() - kOkFromBottom);
    ASSERT_TRUE(windows.WaitGone("Convert to/from High Dynamic Range"));
    ASSERT_TRUE(windows.WaitFor("fixture.png - 80x60x96bit")) << "the picture is not a float one";
  }
  Box exposure;
  {
    Step step("the Inspection panel shows Gamma and Exposure whole");
    const auto panel = windows.WaitFor("Inspection");
    ASSERT_TRUE(panel);
    WindowInfo shown;
    std::vector<Box> fields;
    // Two fields, one below the other: the gamma's and the exposure's.
    const bool both = WaitUntil([&] {
      shown = windows.Now(*panel);
      fields = FieldsCrossed(pixels.Grab(shown.box), shown.box.w / 2);
      return fields.size() >= 2;
    });
    Screenshot("panel");
    ASSERT_TRUE(both) << "the Exposure field is not shown whole in the panel's window";
    // The grown window stays on the screen and off the Image Control panel
    // above it.
    ASSERT_TRUE(pixels.WaitSettled(shown.box));
    shown = windows.Now(*panel);
    const auto control = windows.Find("Image Control");
    ASSERT_TRUE(control);
    EXPECT_TRUE((Box{0, 0, server.Screen().w, server.Screen().h}.Contains(shown.box)))
        << "the Inspection window at " << shown.box << " runs off the screen";
    EXPECT_FALSE(shown.box.Overlaps(control->box))
        << "the Inspection window at " << shown.box << " covers Image Control at " << control->box;
    // No other panel stands over it.
    EXPECT_TRUE(windows.Uncovered(shown));
    exposure = fields.back();
    exposure.x += shown.box.x, exposure.y += shown.box.y;
  }
  {
    Step step("an exposure of 1 brightens the view");
    const uint32_t before = pixels.ViewImage(view, kW, kH).At(10, 10);
    input.Click(exposure.Centre());
    input.Chord({XK_Control_L, XK_a});
    input.Type("1\n");
    // The red quadrant twice as bright in light: red full, green and blue
    // (40 before) above 50.
    uint32_t now = 0;
    const bool brighter = WaitUntil([&] {
      now = pixels.ViewImage(view, kW, kH).At(10, 10);
      return Channel(now, 16) == 0xFF && Channel(now, 8) > 50 && Channel(now, 0) > 50;
    });
    Screenshot("exposed");
    EXPECT_TRUE(brighter) << "the view's red quadrant shows " << std::hex << now << ", " << before << " before";
  }
}

}  // namespace
