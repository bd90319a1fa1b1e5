// A swatch picked after a stroke, worked as a user works it on a private X
// server: the colour is the whole paint layer's, so the stroke already
// drawn takes the swatch's colour at once. The colour step is taken back
// with the stroke before it, and Edit > Redo gives both again, the view
// and the saved file showing the very pixels each time.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

// The main window's Edit menu (its Redo row) and File > Save.
constexpr int kEditMenuX = 61, kRedoRow = 1, kSaveRow = 4;

class SwatchColour : public EditingSteps {
 protected:
  // Clicks a red swatch in the Palette tab and waits until the stroke
  // through `middle` of the picture at `origin` takes its colour; false
  // when it does not.
  bool PickRedSwatch(Point origin, Point middle) {
    input.Click(kPaletteTab);
    std::optional<std::pair<Point, uint32_t>> swatch;
    if (!WaitUntil([&] { return (swatch = RedSwatch(pixels.Grab(kSwatchGrid), kSwatchGrid)).has_value(); })) {
      ADD_FAILURE() << "the palette shows no red swatch";
      return false;
    }
    input.Click(swatch->first);
    // The grid may scroll its row into view as it is clicked: the stroke
    // takes the colour of the swatch picked, whichever it is.
    uint32_t now = 0;
    const bool taken = WaitUntil([&] {
      now = pixels.At(origin.x + middle.x, origin.y + middle.y);
      return !Near(now, kPaint, 8) && pixels.At(origin.x + middle.x - 5, origin.y + middle.y) == now;
    });
    Screenshot("swatch picked");
    EXPECT_TRUE(taken) << "the stroke stays " << std::hex << now << " after a swatch was picked";
    return taken;
  }
  // File > Save, and the file as written once its time has changed.
  Picture Saved() {
    const std::filesystem::path file = folder.Path(kViewTitle);
    const auto written = std::filesystem::last_write_time(file);
    EXPECT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveRow)) << "no File > Save";
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::last_write_time(file) != written; })) << "not saved";
    Picture read;
    WaitUntil([&] { return !(read = ReadImageFile(file.string())).Empty(); });
    return read;
  }
};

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
  {
    Step step("the Palette tab, and a red swatch in it");
    ASSERT_TRUE(PickRedSwatch(origin, middle));
    EXPECT_EQ(pixels.At(origin.x + 20, origin.y + 15), quadrants::kQuadrant[0]) << "the picture round it changed";
  }
}

TEST_F(SwatchColour, CtrlZAndRedoTakeTheColourBackWithTheStrokeAndGiveThemAgain) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  const Point origin = pixels.ViewOrigin(view, quadrants::kW);
  const Point middle{60, 45};
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  Stroke(origin, {45, 45}, {75, 45});
  ShownOnce(quadrants::kW, quadrants::kH, [&](const Picture &p) { return p.At(middle.x, middle.y) == kPaint; });
  ASSERT_TRUE(PickRedSwatch(origin, middle));
  const Picture recoloured = ShownOnce(quadrants::kW, quadrants::kH, [](const Picture &) { return true; });
  // The colour step goes with the step before it: one Ctrl+Z takes back
  // the colour and the stroke, one Redo gives both again.
  const struct {
    const char *what;
    bool redo;
    const Picture &want;
  } steps[] = {{"Ctrl+Z takes the colour and the stroke back", false, opened},
               {"Edit > Redo gives both again", true, recoloured},
               {"Ctrl+Z takes them back again", false, opened}};
  for (const auto &s : steps) {
    Step step(s.what);
    if (s.redo) {
      ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kRedoRow)) << "no Edit > Redo";
    } else {
      ASSERT_TRUE(ActivateView());
      input.Chord({XK_Control_L, XK_z});
    }
    EXPECT_TRUE(SamePixels(WaitShown(s.want, 0), s.want)) << "the view";
    Screenshot(s.what);
    EXPECT_TRUE(SamePixels(Saved(), s.want)) << "the saved file";
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
