// A landscape picture shown smaller than it is, turned clockwise and taken
// back with Edit > Undo, round after round, worked as a user works it on a
// private X server: every time the view's window comes back exactly as it
// was before the turn, its frame included, with nothing left of the tall
// window the turn made (the turned picture's layout may still be drawn
// while the window shrinks back, and must not land on the frame).
#include <gtest/gtest.h>

#include <string>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;

// Bigger than the room beside the panels, so that the view shows it smaller.
constexpr int kWideW = 640, kWideH = 480;
const std::string kWideName = "wide.ppm";

// The caption bar our window layer draws at a window's top: it shows
// whether the window has the keyboard, which a round may change.
constexpr int kCaptionRows = 24;

// The main window's Edit menu and its Undo row.
constexpr int kEditMenuX = 61, kUndoRow = 0;

// Enough rounds to meet a shrink that races the drawing of the old layout.
constexpr int kRounds = 12;

std::string WriteWidePicture(const UserFolder &folder) {
  Picture p;
  p.width = kWideW, p.height = kWideH;
  p.rgb.resize(size_t(kWideW) * kWideH);
  for (int y = 0; y < kWideH; ++y)
    for (int x = 0; x < kWideW; ++x) p.rgb[size_t(y) * kWideW + x] = uint32_t((255 - y * 255 / kWideH) << 16 | (y * 255 / kWideH));
  const std::string path = folder.Path(kWideName);
  return p.Save(path) ? path : "";
}

class TurnBackFrame : public EditingSteps {
 protected:
  // The view's window below its caption, once the window has the box `box`
  // and has stopped changing.
  Picture WindowBelowCaption(const Box &box) {
    const Box below{box.x, box.y + kCaptionRows, box.w, box.h - kCaptionRows};
    EXPECT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kWideName + " - 640x480");
      return now && now->box == box;
    })) << "the view's window did not come back to " << box;
    EXPECT_TRUE(pixels.WaitSettled(below));
    return pixels.Grab(below);
  }
};

TEST_F(TurnBackFrame, TheViewWindowComesBackWholeAfterAQuarterTurnIsTakenBack) {
  const std::string wide = WriteWidePicture(folder);
  ASSERT_FALSE(wide.empty());
  ASSERT_TRUE(StartAgreed({wide}));
  const auto view = windows.WaitFor(kWideName + " - 640x480");
  ASSERT_TRUE(view) << "no view of the picture";
  ASSERT_TRUE(pixels.WaitSettled(view->box));
  ASSERT_LT(view->box.h, kWideH) << "the view shows the picture at full size";
  const Box box = windows.Now(*view).box;
  const Picture before = WindowBelowCaption(box);
  Screenshot("0-opened");
  for (int round = 1; round <= kRounds; ++round) {
    Step step("round " + std::to_string(round) + ": turn clockwise, then Edit > Undo");
    PickFromList(kImageMenuX, look::kMenuRowY, kRotateRow, kClockwiseRow, "rotate-menu");
    ASSERT_TRUE(windows.WaitFor(kWideName + " - 480x640")) << "the picture did not turn";
    ASSERT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kWideName);
      return now && now->box.h > box.h;
    })) << "the view did not grow";
    ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kUndoRow)) << "no Edit > Undo";
    ASSERT_TRUE(windows.WaitFor(kWideName + " - 640x480")) << "the turn was not taken back";
    const Picture after = WindowBelowCaption(box);
    Screenshot("round-" + std::to_string(round));
    ASSERT_TRUE(SamePixels(after, before)) << "the view's window after the turn was taken back";
  }
}

}  // namespace
