// The built program as a user works it, on a private X server, every input
// by XTest: started with a per-user folder of its own, it asks for the
// agreement (accepted with a click); its menu bar, toolbar and panel window
// show; File > Open takes the fixture's path typed into the file
// requester; a drag with the draw tool paints a stroke in the paint colour;
// Negative chosen in the paint-mode selector, then Fill Layer and Fix,
// turns the image into its negative; Ctrl+Z takes that back and leaves the
// stroke; File > Save As writes a PNG, which ImageMagick reads back.
// Every step is checked at chosen pixels of the screen and saved as a
// picture in the build folder.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario;

using namespace scenario::quadrants;
uint32_t Negative(uint32_t rgb) { return ~rgb & 0xFFFFFF; }

// The paint colour of a new run and the stroke: a row of the image, from
// one end to the other, with a round brush 9 pixels wide.
constexpr uint32_t kPaint = look::kFirstRunPaint;
constexpr int kStrokeY = 15, kStrokeFromX = 8, kStrokeToX = 72;
constexpr int kBrushRadius = 5;  // no paint farther than this from the stroke's line

// Where the program's main window puts things: the toolbar's buttons
// (their centres).
constexpr int kDrawToolX = 80, kLineToolX = 100, kFillLayerX = 510, kFixX = 558, kModeMenuX = 615;
enum FileMenuRow { kOpenRow = 1, kSaveAsRow = 5 };
constexpr int kPaintingRow = 0, kNegativeRow = 18;  // mode menu, then its "Painting" list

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
void ExpectStrokeOnFixture(const Picture &picture, const char *what) {
  ASSERT_EQ(picture.width, kW) << what;
  ASSERT_EQ(picture.height, kH) << what;
  int wrong = 0, painted = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t got = picture.At(x, y), fixture = FixturePixel(x, y);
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

class WholeProgram : public ProgramTest {
 protected:
  void PickFileMenuRow(int row) {
    EXPECT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, row)) << "no File menu, or it stayed";
  }
  WindowInfo WaitForWindow(const std::string &prefix) {
    const auto found = windows.WaitFor(prefix);
    EXPECT_TRUE(found) << "no window " << prefix;
    return found.value_or(WindowInfo{});
  }
  bool ImageShows(const std::function<uint32_t(int, int)> &expected, const std::vector<Point> &at) {
    return WaitUntil([&] {
      for (Point p : at)
        if (pixels.At(origin.x + p.x, origin.y + p.y) != expected(p.x, p.y)) return false;
      return true;
    });
  }
  Picture ShownImage() const { return pixels.ViewImage(view, kW, kH); }

  WindowInfo view;
  Point origin;  // the image's top left pixel on the screen
};

// Points inside each quadrant, off the stroke, and on the stroke.
const std::vector<Point> kQuadrantPoints = {{20, 25}, {60, 25}, {20, 45}, {60, 45}};
const std::vector<Point> kStrokePoints = {{12, kStrokeY}, {40, kStrokeY}, {68, kStrokeY}};

TEST_F(WholeProgram, OpenPaintApplyUndoAndSave) {
  ASSERT_TRUE(program.Start());
  {
    Step step("accept the agreement");
    const auto agreement = windows.WaitFor(kAgreementTitle, kStartWait);
    ASSERT_TRUE(agreement) << "no agreement window";
    EXPECT_TRUE(pixels.WaitFor({agreement->box.x + 4, agreement->box.y + 8}, look::kActiveCaption)) << "not drawn";
    EXPECT_TRUE(windows.Visible(*agreement));
    Screenshot("1-agreement");
    ASSERT_TRUE(AcceptAgreement());
  }
  {
    // A first start shows the tip of the day; the user closes it with its
    // Close button.
    Step step("close the tip of the day");
    ASSERT_TRUE(CloseTipOfTheDay());
  }

  Picture drawToolAtStart;
  {
    // The main window: menu bar, toolbar (the New button's black outline),
    // the panel window, and the File menu opened from the bar.
    Step step("the main window");
    ASSERT_TRUE(WaitForMainWindow(kWait));
    // The shipped layout's first panel window, titled by its first panel.
    const WindowInfo panels = WaitForWindow("Channels");
    EXPECT_TRUE(WaitUntil([&] { return pixels.Count(panels.box, look::kPanelHeader) >= 200; }))
        << "the panel window shows no panel";
    EXPECT_TRUE(windows.OnScreen(panels));
    drawToolAtStart = ButtonLook(kDrawToolX);
    EXPECT_GT(panels.box.w * panels.box.h, 100 * 100);
    Screenshot("2-main");
    input.Click(look::kFileMenuX, look::kMenuRowY);
    const Box fileMenu = MenuAt(0);
    EXPECT_GE(fileMenu.h, look::kMenuRow * 15) << "a File menu of its rows";
    Screenshot("3-file-menu");
    ASSERT_TRUE(menus.Close({look::kFileMenuX, look::kMenuRowY})) << "the File menu stayed";
  }
  {
    // File > Open, the fixture's path typed into the requester's name field
    // (a copy in the user's folder: what is typed does not hang on where
    // the checkout lies).
    Step step("open the fixture");
    const std::string fixture = folder.Path("fixture.png");
    fs::copy_file(TestData("x11program/fixture.png"), fixture);
    PickFileMenuRow(kOpenRow);
    const WindowInfo openReq = WaitForWindow("Open Image");
    AnswerFileRequester(openReq.box, 54, fixture, "4-open-requester");
    view = WaitForWindow("fixture.png");
    EXPECT_TRUE(windows.Visible(view));
    // The image at 100 %, whole, where the view shows its canvas.
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }))
        << "the fixture is not shown whole";
    origin = pixels.ViewOrigin(view, kW);
    ASSERT_TRUE(ImageShows(FixturePixel, kQuadrantPoints)) << "not the fixture at the view's canvas " << origin;
    Screenshot("5-opened");
  }

  Picture stroked;
  {
    // The draw tool, current since the start, freehand (another tool first:
    // a second click on the current tool's button turns it to filled
    // shapes). The user sees the button go up and come back down as it was
    // at the start, then drags across the top half. A press the view
    // missed would start the stroke later, or not at all: the stroke is
    // checked from its first pixel.
    Step step("paint a stroke");
    input.Click(kLineToolX, look::kToolRowY);
    ASSERT_TRUE(WaitUntil([&] { return ButtonLook(kDrawToolX) != drawToolAtStart; })) << "the line tool was not taken";
    input.Click(kDrawToolX, look::kToolRowY);
    input.MoveTo(origin.x + kStrokeFromX, origin.y + kStrokeY);
    ASSERT_TRUE(WaitUntil([&] { return ButtonLook(kDrawToolX) == drawToolAtStart; })) << "the draw tool was not taken";
    input.Drag({origin.x + kStrokeFromX, origin.y + kStrokeY}, {origin.x + kStrokeToX, origin.y + kStrokeY},
               (kStrokeToX - kStrokeFromX) / 4);
    ASSERT_TRUE(ImageShows([](int, int) { return kPaint; }, kStrokePoints)) << "no stroke";
    ASSERT_TRUE(ImageShows(FixturePixel, kQuadrantPoints));
    stroked = ShownImage();
    ExpectStrokeOnFixture(stroked, "the stroke on the screen");
    Screenshot("6-stroke");
  }
  {
    // Negative from the mode menu's "Painting" list: across into the list,
    // then down to the row. Choosing changes no pixel.
    Step step("choose Negative");
    input.Click(kModeMenuX, look::kToolRowY);
    const Box modeMenu = MenuAt(0);
    input.MoveTo(modeMenu.x + 40, Menus::RowY(modeMenu, kPaintingRow));
    const Box painting = MenuAt(1);
    input.MoveTo(painting.x + 20, Menus::RowY(modeMenu, kPaintingRow));
    input.MoveTo(painting.x + 30, Menus::RowY(painting, kNegativeRow));
    Screenshot("7-mode-menu");
    input.Click(painting.x + 30, Menus::RowY(painting, kNegativeRow));
    ASSERT_TRUE(menus.WaitClosed()) << "the mode menu stayed";
    EXPECT_EQ(ShownImage(), stroked) << "choosing a mode changed the image";
  }
  const auto negative = [&](int x, int y) { return Negative(stroked.At(x, y)); };
  {
    // Fill Layer in Negative: the whole image, stroke too, turns negative;
    // Fix keeps it so.
    Step step("Fill Layer and Fix");
    input.Click(kFillLayerX, look::kToolRowY);
    ASSERT_TRUE(ImageShows(negative, kQuadrantPoints)) << "Fill Layer did not apply the negative";
    EXPECT_TRUE(ImageShows(negative, kStrokePoints));
    Screenshot("8-filled");
    input.Click(kFixX, look::kToolRowY);
    Screenshot("9-fixed");
    EXPECT_TRUE(ImageShows(negative, kQuadrantPoints)) << "Fix changed what the fill showed";
  }
  Picture undone;
  {
    // Ctrl+Z takes the fill back and leaves the stroke.
    Step step("Ctrl+Z");
    input.Chord({XK_Control_L, XK_z});
    ASSERT_TRUE(ImageShows(FixturePixel, kQuadrantPoints)) << "Ctrl+Z did not take the negative back";
    ASSERT_TRUE(ImageShows([](int, int) { return kPaint; }, kStrokePoints)) << "Ctrl+Z took the stroke too";
    // The stroke comes back from the history: its soft rim may round
    // otherwise than when it was painted.
    ASSERT_TRUE(pixels.WaitSettled(view.box));
    undone = ShownImage();
    ExpectStrokeOnFixture(undone, "the screen after Ctrl+Z");
    Screenshot("10-undone");
  }
  {
    // File > Save As: the format requester offers PNG (the file's format),
    // then the save requester takes the new path.
    Step step("save as PNG");
    const std::string saved = folder.Path("saved.png");
    PickFileMenuRow(kSaveAsRow);
    const WindowInfo format = WaitForWindow("Select File Format for Saving");
    EXPECT_TRUE(pixels.WaitFor({format.box.x + 4, format.box.y + 8}, look::kActiveCaption)) << "not drawn";
    EXPECT_TRUE(windows.Visible(format));
    Screenshot("11-format");
    input.Click(format.box.x + format.box.w / 4, format.box.Bottom() - 22);
    const WindowInfo saveReq = WaitForWindow("Save Image");
    // The format was chosen already: the save requester has its name field
    // where the open requester has it.
    AnswerFileRequester(saveReq.box, 54, saved, "12-save-requester");
    // The image takes the new file's name once it is written.
    WaitForWindow("saved.png");
    Screenshot("13-saved");
    ASSERT_TRUE(fs::exists(saved)) << saved;
    Picture file;
    ASSERT_TRUE(WaitUntil([&] { return !(file = ReadImageFile(saved)).Empty(); })) << "ImageMagick cannot read " << saved;
    ExpectStrokeOnFixture(file, "the saved file");
    EXPECT_TRUE(SamePixels(file, undone)) << "the file differs from what the screen showed";
  }
}

}  // namespace
