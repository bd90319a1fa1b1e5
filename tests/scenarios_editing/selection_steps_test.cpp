// The Edit menu's selection commands on a picture opened from a file, as a
// user works them on a private X server, every input by XTest: Select All
// puts the marching ants round the picture and Invert Selection takes them
// away; after Select None, Ctrl+Z takes the inversion back, which brings
// the ants back round the picture, and Edit > Redo inverts again.
#include <gtest/gtest.h>

#include <X11/keysym.h>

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

class SelectionSteps : public EditingSteps {
 protected:
  void Pick(MenuRow r, const std::string &shot) {
    PickRow(kEditMenuX, look::kMenuRowY, r.row, r.separators, shot);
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
  Picture opened;
  {
    Step step("open the file; Edit > Select All, then Invert Selection");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    Pick(kSelectAllRow, "1-select-all-menu");
    ASSERT_TRUE(WaitForAnts(true));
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

}  // namespace
