// The transform tool as a new user meets it on a private X server, every
// input by XTest: a picture opened from a file, its layer filled with the
// paint colour (Fill Layer), the transform tool picked in the toolbar and
// the layer's bottom-right corner pulled in, then on past the line from
// the top-right to the bottom-left corner. The view shows the layer inside
// its new frame and the picture round it, the corner stops before the frame
// folds, and a PNG saved from it holds the same.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario;

using namespace scenario::quadrants;

// The toolbar: the draw tool's button, then one every 20 pixels in the
// toolbar's order (draw, line, curve, rectangle, ellipse, polygon, text,
// fill, transform).
constexpr int kDrawToolX = 80, kToolStep = 20, kTransformToolX = kDrawToolX + 8 * kToolStep;
constexpr int kFillLayerX = 510;
constexpr uint32_t kPaint = look::kFirstRunPaint;
enum FileMenuRow { kSaveAsRow = 5 };


class TransformCorners : public ProgramTest {
 protected:
  WindowInfo WaitForWindow(const std::string &prefix) {
    const auto found = windows.WaitFor(prefix);
    EXPECT_TRUE(found) << "no window " << prefix;
    return found.value_or(WindowInfo{});
  }
  // The picture's top left on the screen, once the view shows it whole.
  void OpenFixture() {
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, &view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }))
        << "the fixture is not shown whole";
    ASSERT_TRUE(pixels.WaitSettled(view.box));
    origin = pixels.ViewOrigin(view, kW);
    const Picture shown = pixels.ViewImage(view, kW, kH);
    ASSERT_EQ(shown.At(20, 15), kQuadrant[0]);
    ASSERT_EQ(shown.At(60, 45), kQuadrant[3]);
  }
  void PickTool(int x) {
    const Picture before = ButtonLook(x);
    input.Click(x, look::kToolRowY);
    ASSERT_TRUE(WaitUntil([&] { return ButtonLook(x) != before; })) << "the tool's button did not go down";
  }
  Picture SaveAsPng(const std::string &path) {
    EXPECT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveAsRow)) << "no File menu, or it stayed";
    const WindowInfo format = WaitForWindow("Select File Format for Saving");
    EXPECT_TRUE(pixels.WaitFor({format.box.x + 4, format.box.y + 8}, look::kActiveCaption)) << "not drawn";
    input.Click(format.box.x + format.box.w / 4, format.box.Bottom() - 22);
    const WindowInfo saveReq = WaitForWindow("Save Image");
    AnswerFileRequester(saveReq.box, 54, path);
    WaitForWindow(fs::path(path).filename().string());
    Picture file;
    EXPECT_TRUE(WaitUntil([&] { return !(file = ReadImageFile(path)).Empty(); })) << "cannot read " << path;
    return file;
  }

  WindowInfo view;
  Point origin;
};


// Where the filled layer lies once its bottom-right corner is at (59, 44):
// inside the frame (0, 0), (79, 0), (59, 44), (0, 59) the paint colour,
// outside it the picture. Points away from the frame's sides, where the
// layer's rim is sampled between two pixels.
const struct {
  Point at;
  bool painted;
} kPulledIn[] = {{{8, 6}, true},   {{40, 25}, true},  {{50, 35}, true},  {{70, 8}, true},
                 {{75, 40}, false}, {{70, 55}, false}, {{30, 57}, false}};
// And with that corner dragged on, past the line from the top-right to the
// bottom-left corner: the corner stops before the frame folds, so the layer
// stays above that line and nothing of it shows below. Where it stops
// depends on which of the drag's moves the program saw before the fold: as
// close as (41, 30), where the frame is all but folded and its top-left
// corner shows the layer's first pixel (and its soft rim) many times
// enlarged, so the painted points lie away from the layer's rim; or where
// the first drag left it, when every move came too late, and the frame's
// handle there covers the pixels round it.
const struct {
  Point at;
  bool painted;
} kPastTheDiagonal[] = {{{60, 6}, true}, {{30, 10}, true}, {{66, 52}, false}, {{35, 57}, false}, {{75, 55}, false}};

template <class Table>
bool Shows(const Picture &picture, const Table &table) {
  for (const auto &p : table)
    if (picture.At(p.at.x, p.at.y) != (p.painted ? kPaint : FixturePixel(p.at.x, p.at.y))) return false;
  return true;
}
template <class Table>
void ExpectShows(const Picture &picture, const Table &table, const char *what) {
  for (const auto &p : table)
    EXPECT_EQ(picture.At(p.at.x, p.at.y), p.painted ? kPaint : FixturePixel(p.at.x, p.at.y))
        << what << " at " << p.at.x << "," << p.at.y << (p.painted ? ", inside the frame" : ", outside the frame");
}

TEST_F(TransformCorners, ALayerDraggedByItsCornerIsShownAndSavedInItsNewPlace) {
  ASSERT_NO_FATAL_FAILURE(OpenFixture());
  Screenshot("1-opened");
  {
    // The layer filled: below its first rows (see FillLayerShowsOnEveryRow).
    Step step("Fill Layer");
    input.Click(kFillLayerX, look::kToolRowY);
    EXPECT_TRUE(WaitUntil([&] {
      const Picture shown = pixels.ViewImage(view, kW, kH);
      return shown.Crop(Box{0, 12, kW, kH - 12}).Count(kPaint) == kW * (kH - 12);
    })) << "the layer was not filled";
    Screenshot("2-filled");
  }
  {
    // The tool as a new user finds it: free corners.
    Step step("the transform tool");
    ASSERT_NO_FATAL_FAILURE(PickTool(kTransformToolX));
    Screenshot("3-tool");
  }
  {
    // The bottom-right corner (79, 59) to (59, 44), in small steps, the
    // way a hand drags it.
    Step step("pull the corner in");
    input.Drag({origin.x + kW - 1, origin.y + kH - 1}, {origin.x + 59, origin.y + 44}, 10);
    Picture shown;
    EXPECT_TRUE(WaitUntil([&] { return Shows(shown = pixels.ViewImage(view, kW, kH), kPulledIn); }))
        << "the view does not show the layer on its new corners";
    Screenshot("4-pulled-in");
    ExpectShows(shown, kPulledIn, "the view");
  }
  {
    Step step("drag the corner past the diagonal");
    input.Drag({origin.x + 59, origin.y + 44}, {origin.x + 15, origin.y + 10}, 12);
    Picture shown;
    EXPECT_TRUE(WaitUntil([&] { return Shows(shown = pixels.ViewImage(view, kW, kH), kPastTheDiagonal); }))
        << "the view shows the layer outside its frame";
    Screenshot("5-past-the-diagonal");
    ExpectShows(shown, kPastTheDiagonal, "the view");
  }
  {
    Step step("save as PNG");
    const Picture file = SaveAsPng(folder.Path("moved.png"));
    ASSERT_EQ(file.width, kW);
    ASSERT_EQ(file.height, kH);
    ExpectShows(file, kPastTheDiagonal, "the saved file");
  }
}

// Fill Layer paints the whole layer, and the view shows every row of it
// (a view once missed the notice of the first band of rows when another
// thread removed a notification while the band's notices went out).
TEST_F(TransformCorners, FillLayerShowsOnEveryRow) {
  ASSERT_NO_FATAL_FAILURE(OpenFixture());
  input.Click(kFillLayerX, look::kToolRowY);
  EXPECT_TRUE(WaitUntil([&] { return pixels.ViewImage(view, kW, kH).Count(kPaint) == kW * kH; }))
      << "the view does not show the whole layer filled";
  Screenshot("filled");
}

}  // namespace
