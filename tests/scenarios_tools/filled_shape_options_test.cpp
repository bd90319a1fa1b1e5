// The Tool Options page as a new user meets it on a private X server, every
// input by XTest: with the page already in front, the rectangle tool's
// button clicked a second time steps it to filled shapes, whose gradient
// settings (the transparency field, the gradient types) show on the page at
// once; a third click steps back to outlines and they leave it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

// Where the Inspection window, as a first start lays it out, has its Tool
// tab (from the window's top left), and the rectangle tool's button.
constexpr int kToolTabX = 24, kToolTabY = 187;
constexpr int kRectangleToolX = 140;
constexpr int kPageLeft = 60, kPageTop = 45;
// The white of an edit field: the transparency field alone holds hundreds
// of such pixels; an empty Tool page none.
constexpr int kFieldPixels = 200;

std::string WriteGreyPicture(const UserFolder &folder, const std::string &name) {
  Picture p;
  p.width = 160, p.height = 120;
  p.rgb.assign(size_t(p.width) * size_t(p.height), 0x808080);
  const std::string path = folder.Path(name);
  return p.Save(path) ? path : "";
}

class FilledShapeOptions : public ProgramTest {};

TEST_F(FilledShapeOptions, TheFilledRectanglesGradientSettingsShowOnTheToolPageInFront) {
  const std::string path = WriteGreyPicture(folder, "grey.ppm");
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(StartAgreed({path}));
  ASSERT_TRUE(windows.WaitFor("grey.ppm - ")) << "no view of the picture";
  const auto panel = windows.WaitFor("Inspection");
  ASSERT_TRUE(panel);
  // The page inside the window's frames, tabs and title bar.
  const auto whiteOnPanel = [&] {
    const Box at = windows.Now(*panel).box;
    return pixels.Count(Box{at.x + kPageLeft, at.y + kPageTop, at.w - kPageLeft - 10, at.h - kPageTop - 10}, look::kWhite);
  };
  {
    Step step("the Tool page brought to the front, the draw tool's page empty");
    input.Click(panel->box.x + kToolTabX, panel->box.y + kToolTabY);
    ASSERT_TRUE(WaitUntil([&] { return whiteOnPanel() < kFieldPixels; })) << "the Inspection page stays in front";
    ASSERT_TRUE(pixels.WaitSettled(panel->box));
    Screenshot("1-tool-page");
  }
  {
    Step step("the rectangle tool taken, then stepped to filled shapes");
    input.Click(kRectangleToolX, look::kToolRowY);
    ASSERT_TRUE(pixels.WaitSettled(Box{kRectangleToolX - 10, look::kToolRowY - 10, 20, 20}));
    EXPECT_LT(whiteOnPanel(), kFieldPixels) << "outlined rectangles have no settings";
    input.Click(kRectangleToolX, look::kToolRowY);
    EXPECT_TRUE(WaitUntil([&] { return whiteOnPanel() >= kFieldPixels; }))
        << "the filled rectangle's gradient settings do not show on the Tool page";
    ASSERT_TRUE(pixels.WaitSettled(windows.Now(*panel).box));
    Screenshot("2-filled");
  }
  {
    Step step("stepped back to outlined rectangles");
    input.Click(kRectangleToolX, look::kToolRowY);
    EXPECT_TRUE(WaitUntil([&] { return whiteOnPanel() < kFieldPixels; }))
        << "the gradient settings stay on the Tool page of outlined rectangles";
    Screenshot("3-outlined");
  }
}

}  // namespace
