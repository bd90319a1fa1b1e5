// The toolbar as a user works it on a private 1024 x 768 X server, every
// input by XTest: the paint-mode selector's label shows the whole name of
// the mode chosen, and strokes dragged into a view straight after clicks
// on tools' buttons, or followed straight by them, are painted whole; the
// selector's label and arrows follow the mode the layer paints with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario;

// The fixture: 80 x 60, quadrants of 40 x 30 (tests/data/x11program).
constexpr int kW = 80, kH = 60;
constexpr uint32_t kPaint = look::kFirstRunPaint;

// Where the main window puts the toolbar's buttons (their centres).
constexpr int kDrawToolX = 80, kLineToolX = 100, kRectangleToolX = 140, kCloneToolX = 422, kCropToolX = 442,
              kModeMenuX = 615;
constexpr int kBlurRow = 3, kGaussianRow = 1;  // mode menu, then its "Blur" list

// How many dark pixels (every channel below 0x60: text and the arrows'
// glyphs, not the faces behind them) each column of a picture holds.
std::vector<int> DarkCounts(const Picture &p) {
  std::vector<int> counts(size_t(p.width), 0);
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y) {
      const uint32_t c = p.At(x, y);
      counts[size_t(x)] += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
    }
  return counts;
}

// How wide a text is drawn: from its first dark column to its last (0 for
// none), within [from, to).
int TextWidth(const std::vector<int> &counts, size_t from = 0, size_t to = SIZE_MAX) {
  int first = -1, last = -1;
  for (size_t x = from; x < std::min(to, counts.size()); ++x)
    if (counts[x]) {
      if (first < 0) first = int(x);
      last = int(x);
    }
  return first < 0 ? 0 : last - first + 1;
}

// Whether a left-pointing arrow (a triangle: touching columns of growing
// height, 1 to 9 pixels) starts at column x.
bool LeftArrowAt(const std::vector<int> &counts, size_t x) {
  if (x >= counts.size() || counts[x] == 0 || counts[x] > 2 || (x > 0 && counts[x - 1])) return false;
  size_t end = x;
  while (end + 1 < counts.size() && counts[end + 1] > counts[end]) ++end;
  return end - x >= 3 && counts[end] >= 7;
}

// The width of the mode label's text in the toolbar's band round the
// selector: after the drop-down arrow (the first run of touching columns)
// and before the step buttons' left arrow.
int LabelWidth(const std::vector<int> &counts) {
  size_t x = 0;
  while (x < counts.size() && !counts[x]) ++x;
  while (x < counts.size() && counts[x]) ++x;  // the drop-down arrow
  size_t arrow = x;
  while (arrow < counts.size() && !LeftArrowAt(counts, arrow)) ++arrow;
  return TextWidth(counts, x, arrow);
}

class ToolbarScenario : public ProgramTest {};

// "Gaussian Blur" chosen from the mode menu shows in the toolbar's label as
// wide as the menu draws it: the label grew to hold the whole name.
TEST_F(ToolbarScenario, TheModeLabelShowsItsWholeText) {
  ASSERT_TRUE(StartAgreed());
  int inMenu = 0;
  {
    Step step("choose Gaussian Blur");
    input.Click(kModeMenuX, look::kToolRowY);
    const auto modeMenu = menus.WaitFor(0);
    ASSERT_TRUE(modeMenu) << "no mode menu";
    input.MoveTo(modeMenu->x + 40, Menus::RowY(*modeMenu, kBlurRow));
    const auto list = menus.WaitFor(1);
    ASSERT_TRUE(list) << "no Blur list";
    const Box blur = *list;
    input.MoveTo(blur.x + 20, Menus::RowY(*modeMenu, kBlurRow));
    // The row's text as the menu draws it, the pointer on another row.
    inMenu = TextWidth(DarkCounts(pixels.Grab(Box{blur.x + 3, Menus::RowY(blur, kGaussianRow) - 6, blur.w - 6, 13})));
    ASSERT_GT(inMenu, 40) << "no text in the menu's row";
    input.MoveTo(blur.x + 30, Menus::RowY(blur, kGaussianRow));
    Screenshot("1-mode-menu");
    input.Click(blur.x + 30, Menus::RowY(blur, kGaussianRow));
    ASSERT_TRUE(menus.WaitClosed()) << "the mode menu stayed";
  }
  Step step("the label");
  const Box band{kModeMenuX - 20, look::kToolRowY - 8, 260, 17};
  int inLabel = 0;
  EXPECT_TRUE(WaitUntil([&] {
    inLabel = LabelWidth(DarkCounts(pixels.Grab(band)));
    return inLabel == inMenu;
  })) << "the label shows " << inLabel << " pixels of the name's " << inMenu;
  Screenshot("2-gaussian");
}

// Tools chosen one after another on the toolbar: exactly the one chosen
// last looks pressed, every other button as it looked released, whether
// its button has a single picture (line, crop) or filled and outlined
// states (draw, rectangle). A one-picture button stayed pressed once
// another tool was chosen, so two or three buttons looked chosen at once.
TEST_F(ToolbarScenario, OnlyTheToolChosenLastLooksPressed) {
  ASSERT_TRUE(StartAgreed());
  // A button's picture with its frame: 18 x 18 pixels round its centre
  // (a pressed frame's dark lines run along its top and left).
  const auto framed = [&](int x) { return pixels.Grab(Box{x - 9, look::kToolRowY - 9, 18, 18}); };
  const int buttons[] = {kDrawToolX, kLineToolX, kRectangleToolX, kCropToolX};
  const Point away{500, 400};  // off the toolbar: no button is lit by the pointer
  input.MoveTo(away);
  ASSERT_TRUE(pixels.WaitSettled(Box{kDrawToolX - 10, look::kToolRowY - 10, kCropToolX - kDrawToolX + 20, 20}));
  // How each button looks released: as at the start, but the draw tool's,
  // which is chosen then: its look once the line tool is chosen.
  std::vector<Picture> released;
  for (int x : buttons) released.push_back(framed(x));
  const Picture drawChosen = released[0];
  {
    Step step("the first tool");
    input.Click(kLineToolX, look::kToolRowY);
    input.MoveTo(away);
    ASSERT_TRUE(WaitUntil([&] { return framed(kDrawToolX) != drawChosen; })) << "the draw tool stayed chosen";
    ASSERT_TRUE(pixels.WaitSettled(Box{kDrawToolX - 9, look::kToolRowY - 9, 18, 18}));
    released[0] = framed(kDrawToolX);
  }
  // The buttons that look pressed (unlike their released look), by centre.
  const auto pressed = [&] {
    std::vector<int> found;
    for (size_t i = 0; i < std::size(buttons); ++i)
      if (framed(buttons[i]) != released[i]) found.push_back(buttons[i]);
    return found;
  };
  for (int chosen : {kLineToolX, kDrawToolX, kCropToolX, kRectangleToolX, kLineToolX}) {
    Step step("the tool at x " + std::to_string(chosen));
    input.Click(chosen, look::kToolRowY);
    input.MoveTo(away);
    std::vector<int> found;
    EXPECT_TRUE(WaitUntil([&] { return (found = pressed()) == std::vector<int>{chosen}; }))
        << "the buttons at x " << testing::PrintToString(found) << " look pressed, not only " << chosen;
  }
  Screenshot("1-last-tool");
}

// Strokes across a freshly opened picture, each pressed straight after a
// click on another tool's button (the line tool, then the draw tool, by
// turns), with no wait between the click and the press, paint along their
// whole rows. A fast user's input overtook itself on its way through the
// program's threads: the press reached the view before the click had
// chosen its tool, and the click chose the next tool before the view had
// taken the stroke's moves and release, ending the stroke at its first dab.
class ToolbarStrokes : public ToolbarScenario {
 protected:
  const int rows_[7] = {6, 14, 22, 30, 38, 46, 54};

  // Opens the fixture in a view and finds where the view shows it.
  void Open() {
    const std::string fixture = folder.Path("fixture.png");
    fs::copy_file(TestData("x11program/fixture.png"), fixture);
    ASSERT_TRUE(StartAgreed({fixture}));
    view_ = windows.WaitFor("fixture.png", kStartWait);
    ASSERT_TRUE(view_) << "no view of the file";
    ASSERT_TRUE(pixels.WaitSettled(view_->box));
    origin_ = pixels.ViewOrigin(*view_, kW);
    Screenshot("1-opened");
  }

  // Clicks the stroke's tool and drags across its row.
  void Stroke(size_t i) const {
    input.Click(i % 2 ? kDrawToolX : kLineToolX, look::kToolRowY);
    input.Drag({origin_.x + 10, origin_.y + rows_[i]}, {origin_.x + 70, origin_.y + rows_[i]}, 15);
  }

  // Waits until the row is painted from one end of the drag to the other
  // (inside the brush's reach of both ends).
  void ExpectPainted(int row) {
    int unpainted = 0;
    uint32_t found = 0;
    const auto firstUnpainted = [&] {
      const Picture shown = pixels.ViewImage(*view_, kW, kH);
      if (shown.width != kW || shown.height != kH) return 0;
      for (int x = 12; x <= 68; x += 4)
        if ((found = shown.At(x, row)) != kPaint) return x;
      return -1;
    };
    EXPECT_TRUE(WaitUntil([&] { return (unpainted = firstUnpainted()) < 0; }))
        << "the stroke on row " << row << " is missing from x " << unpainted << " (0x" << std::hex << found
        << std::dec << ")";
  }

  std::optional<WindowInfo> view_;
  Point origin_{};
};

// Each stroke is looked at before the next tool is clicked.
TEST_F(ToolbarStrokes, APressRightAfterAToolClickKeepsItsStroke) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (size_t i = 0; i < std::size(rows_); ++i) {
    Step step("stroke on row " + std::to_string(rows_[i]));
    Stroke(i);
    ExpectPainted(rows_[i]);
  }
  Screenshot("2-strokes");
}

// The selector's next arrow steps on from the mode the layer paints with,
// also once a stroke has committed it: after a line in Paint the label
// shows "Paint Texture", the mode after it in the list (nothing happened).
TEST_F(ToolbarStrokes, TheNextArrowStepsOnFromThePaintedLayersMode) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const Box band{kModeMenuX - 20, look::kToolRowY - 8, 260, 17};
  int paint = 0;
  {
    Step step("a line");
    Stroke(0);
    ExpectPainted(rows_[0]);
    ASSERT_TRUE(pixels.WaitSettled(band));
    paint = LabelWidth(DarkCounts(pixels.Grab(band)));
    ASSERT_GT(paint, 0) << "no label";
  }
  Step step("the next arrow");
  // The right arrow's glyph: the dark run after the left arrow's.
  const std::vector<int> counts = DarkCounts(pixels.Grab(band));
  size_t x = 0;
  while (x < counts.size() && !LeftArrowAt(counts, x)) ++x;
  while (x < counts.size() && counts[x]) ++x;
  while (x < counts.size() && !counts[x]) ++x;
  ASSERT_LT(x, counts.size()) << "no step arrows";
  input.Click(band.x + int(x) + 2, look::kToolRowY);
  int shown = 0;
  EXPECT_TRUE(WaitUntil([&] { return (shown = LabelWidth(DarkCounts(pixels.Grab(band)))) > paint + 20; }))
      << "the label shows " << shown << " pixels of text, " << paint << " before";
  Screenshot("2-next-mode");
}

// The clone tool gives the layer the Clone mode, and the selector's label
// names it: the label's text changes when the tool is chosen.
TEST_F(ToolbarStrokes, TheCloneToolsModeIsNamedInTheLabel) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const Box band{kModeMenuX - 20, look::kToolRowY - 8, 260, 17};
  // The dark columns of the label's text (after the drop-down arrow,
  // before the step buttons' left arrow).
  const auto label = [&] {
    const std::vector<int> counts = DarkCounts(pixels.Grab(band));
    size_t x = 0;
    while (x < counts.size() && !counts[x]) ++x;
    while (x < counts.size() && counts[x]) ++x;
    size_t arrow = x;
    while (arrow < counts.size() && !LeftArrowAt(counts, arrow)) ++arrow;
    return std::vector<int>(counts.begin() + long(x), counts.begin() + long(arrow));
  };
  ASSERT_TRUE(pixels.WaitSettled(band));
  const std::vector<int> before = label();
  Step step("choose the clone tool");
  input.Click(kCloneToolX, look::kToolRowY);
  EXPECT_TRUE(WaitUntil([&] { return label() != before; })) << "the label does not name the Clone mode";
  Screenshot("2-clone");
}

// The strokes follow each other without a pause; each is looked at when
// all are made.
TEST_F(ToolbarStrokes, AToolClickedRightAfterAStrokeKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  {
    Step step("the strokes");
    for (size_t i = 0; i < std::size(rows_); ++i) Stroke(i);
  }
  for (int row : rows_) {
    Step step("stroke on row " + std::to_string(row));
    ExpectPainted(row);
  }
  Screenshot("2-strokes");
}

}  // namespace
