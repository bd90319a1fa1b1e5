// The Edit menu's selection commands on a picture opened from a file, as a
// user works them on a private X server, every input by XTest: Select All
// puts the marching ants round the picture and Invert Selection takes them
// away; after Select None, Ctrl+Z takes the inversion back, which brings
// the ants back round the picture, and Edit > Redo inverts again. A
// picture selected whole takes a stroke once Image > Convert to/from High
// Dynamic Range has made it a float one, and all over once Image > Resize >
// Double Size has doubled it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

constexpr int kEditMenuX = 50;
// Rows of the Edit menu, with the separators above them.
struct MenuRow {
  int row, separators;
};
constexpr MenuRow kRedoRow{1, 0}, kSelectAllRow{5, 3}, kSelectNoneRow{6, 3}, kInvertRow{7, 3};
constexpr MenuRow kConvertRow{6, 1};  // in the Image menu
// Where the stroke is drawn, and a point well inside it.
constexpr Point kStrokeFrom{10, 44}, kStrokeTo{70, 44}, kInside{40, 44};

// Every channel within `levels` of the other.
bool NearColour(uint32_t a, uint32_t b, int levels) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > levels) return false;
  return true;
}

class SelectionSteps : public EditingSteps {
 protected:
  void Pick(MenuRow r, const std::string &shot, int menuX = kEditMenuX) {
    PickRow(menuX, look::kMenuRowY, r.row, r.separators, shot);
  }
  // The ants run round the picture's edge in black and white: most of the
  // edge's pixels are one or the other, where the file has neither.
  static bool AntsRoundTheEdge(const Picture &p) {
    int edge = 0, ants = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (x != 0 && y != 0 && x != kW - 1 && y != kH - 1) continue;
        ++edge;
        ants += p.At(x, y) == look::kBlack || p.At(x, y) == look::kWhite;
      }
    return ants * 2 > edge;
  }
  // The file opened, then Edit > Select All: the ants run round it.
  void OpenAndSelectAll() {
    Picture opened;
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    Pick(kSelectAllRow, "1-select-all-menu");
    ASSERT_TRUE(WaitForAnts(true));
  }
  // Waits until the view shows the ants round the picture, or none.
  ::testing::AssertionResult WaitForAnts(bool shown) {
    Picture now;
    if (WaitUntil([&] {
          now = pixels.ViewImage(view, kW, kH);
          return now.width == kW && AntsRoundTheEdge(now) == shown;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (shown ? "no ants round the picture" : "ants round the picture");
  }
};

TEST_F(SelectionSteps, AnInversionIsTakenBackAndDoneAgainAfterSelectNone) {
  {
    Step step("open the file; Edit > Select All, then Invert Selection");
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectAll());
    Screenshot("1-all");
    Pick(kInvertRow, "2-invert-menu");
    ASSERT_TRUE(WaitForAnts(false));
  }
  {
    Step step("Edit > Select None; Ctrl+Z takes the inversion back");
    Pick(kSelectNoneRow, "3-select-none-menu");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(WaitForAnts(true)) << "after Ctrl+Z";
    Screenshot("4-undone");
    ASSERT_TRUE(program.Running()) << "the program ended at Ctrl+Z";
  }
  Step step("Edit > Redo inverts again");
  Pick(kRedoRow, "5-redo-menu");
  EXPECT_TRUE(WaitForAnts(false)) << "after Redo";
  Screenshot("5-redone");
  EXPECT_TRUE(program.Running());
}

TEST_F(SelectionSteps, APictureSelectedWholeTakesAStrokeOnceItIsAFloatOne) {
  {
    Step step("open the file; Edit > Select All; Image > Convert to/from High Dynamic Range...");
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectAll());
    Pick(kConvertRow, "2-convert-menu", kImageMenuX);
    const auto req = windows.WaitFor("Convert to/from");
    ASSERT_TRUE(req) << "no requester";
    ASSERT_TRUE(WaitActive(*req));
    input.Tap(XK_Return);
    ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 80x60x96bit")) << "the picture did not become a float one";
  }
  Step step("draw a stroke across the picture");
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  const auto now = windows.Find(kViewTitle);
  ASSERT_TRUE(now);
  view = *now;
  Stroke(pixels.ViewOrigin(view, kW), kStrokeFrom, kStrokeTo);
  // Floats are shown through the display's gamma, so a level may round.
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = pixels.ViewImage(view, kW, kH);
    return shown.width == kW && NearColour(shown.At(kInside.x, kInside.y), kPaint, 3);
  })) << "the stroke does not show";
  Screenshot("3-stroke");
}

TEST_F(SelectionSteps, APictureSelectedWholeTakesAStrokeAllOverOnceItIsDoubled) {
  constexpr int kW2 = 2 * kW, kH2 = 2 * kH;
  constexpr int kDoubleSizeRow = 2;  // in the Image menu's Resize list
  {
    Step step("open the file; Edit > Select All; Image > Resize > Double Size");
    ASSERT_NO_FATAL_FAILURE(OpenAndSelectAll());
    PickFromList(kImageMenuX, look::kMenuRowY, kSizeRow, kDoubleSizeRow, "2-double-size-menu");
    ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 160x120x24bit")) << "the picture was not doubled";
  }
  Step step("draw a stroke across the lower right of the picture, beyond its old size");
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  const Point from{kW + 10, kH + 40}, to{kW2 - 10, kH + 40}, inside{kW + 40, kH + 40};
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    const auto now = windows.Find(kViewTitle);
    if (!now) return false;
    view = *now;
    shown = pixels.ViewImage(view, kW2, kH2);
    return shown.width == kW2;
  })) << "the view does not show the doubled picture";
  ASSERT_TRUE(pixels.WaitSettled(view.box));
  Stroke(pixels.ViewOrigin(view, kW2), from, to);
  EXPECT_TRUE(WaitUntil([&] {
    shown = pixels.ViewImage(view, kW2, kH2);
    return shown.width == kW2 && NearColour(shown.At(inside.x, inside.y), kPaint, 3);
  })) << "the stroke does not show";
  Screenshot("3-stroke");
}

}  // namespace
