// A swatch picked after a stroke, worked as a user works it on a private X
// server: the colour is the whole paint layer's, so the stroke already
// drawn takes the swatch's colour at once.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <optional>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;

// The shipped layout on a 1024 x 768 screen: the Palette tab of the Image
// Control panel, and the part of its window that shows the swatch grid.
constexpr Point kPaletteTab{842, 260};
constexpr Box kSwatchGrid{868, 140, 120, 60};

int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  return true;
}

// Where the grid shows a plainly red swatch, and its colour.
std::optional<std::pair<Point, uint32_t>> RedSwatch(const Picture &grid, const Box &at) {
  for (int y = 1; y + 1 < grid.height; ++y)
    for (int x = 1; x + 1 < grid.width; ++x) {
      const uint32_t c = grid.At(x, y);
      // A swatch's inside: its neighbours are of its colour.
      if (grid.At(x - 1, y) != c || grid.At(x + 1, y) != c || grid.At(x, y - 1) != c || grid.At(x, y + 1) != c)
        continue;
      if (Channel(c, 16) >= 120 && Channel(c, 8) < 60 && Channel(c, 0) < 60)
        return std::make_pair(Point{at.x + x, at.y + y}, c);
    }
  return std::nullopt;
}

class SwatchColour : public EditingSteps {};

TEST_F(SwatchColour, AStrokeTakesTheColourOfASwatchPickedAfterIt) {
  Picture opened;
  {
    Step step("open the file");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  }
  const Point origin = pixels.ViewOrigin(view, quadrants::kW);
  const Point middle{60, 45};
  {
    Step step("a stroke across the grey quadrant");
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(origin, {45, 45}, {75, 45});
    ShownOnce(quadrants::kW, quadrants::kH, [&](const Picture &p) { return p.At(middle.x, middle.y) == kPaint; });
  }
  uint32_t red = 0;
  {
    Step step("the Palette tab, and a red swatch in it");
    input.Click(kPaletteTab);
    std::optional<std::pair<Point, uint32_t>> swatch;
    ASSERT_TRUE(WaitUntil([&] { return (swatch = RedSwatch(pixels.Grab(kSwatchGrid), kSwatchGrid)).has_value(); }))
        << "the palette shows no red swatch";
    red = swatch->second;
    input.Click(swatch->first);
    // The grid may scroll its row into view as it is clicked: the stroke
    // takes the colour of the swatch picked, whichever it is.
    const bool taken = WaitUntil([&] {
      red = pixels.At(origin.x + middle.x, origin.y + middle.y);
      return !Near(red, kPaint, 8) && pixels.At(origin.x + middle.x - 5, origin.y + middle.y) == red;
    });
    Screenshot("swatch picked");
    ASSERT_TRUE(taken) << "the stroke stays " << std::hex << red << " after a swatch was picked";
    EXPECT_EQ(pixels.At(origin.x + 20, origin.y + 15), quadrants::kQuadrant[0]) << "the picture round it changed";
  }
}

}  // namespace
