// A filter chosen after another one was filled, on a picture opened from a
// file whose only layer is its paint layer: the layer keeps both. Filling
// in the second filter first fixes the first fill into the picture (a Fix
// Layer step in the history, taken back together with the choice of the
// filter before it), so the picture shows the second filter over the first
// and the mode label names the second; Undo takes the steps back in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "shell/MenuFunc.h"
#include "shell/mainmenu.h"
#include "shell_testutil.h"

namespace {

using FilterAfterFilter = shelltest::ProgramFixture;

// The file (tests/data/Files/make_files.sh): 32 x 24, red channel 200 in
// the top left quadrant, 10 in the top right, 0 and 255 below.
constexpr int kW = 32;
int FileRed(int x, int y) {
  static constexpr int kRed[2][2] = {{200, 10}, {0, 255}};
  return kRed[y >= 12][x >= 16];
}
int NegativeRed(int x, int y) { return 255 - FileRed(x, y); }
int FlippedNegativeRed(int x, int y) { return NegativeRed(kW - 1 - x, y); }

// The names of the history's steps, newest first.
std::vector<std::string> Steps(Qv_Image *image) {
  std::vector<std::string> names;
  for (ULONG e = Qv_NewestAction(image); e; e = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, e)))
    names.emplace_back(reinterpret_cast<const char *>(Qv_DoMethod(e, Qv_GetActionName)));
  return names;
}

TEST_F(FilterAfterFilter, TheSecondFillShowsOverTheFirstAndUndoTakesThemBackInOrder) {
  const char *root = std::getenv("VC_TEST_DATA");
  const std::string path = std::string(root ? root : "tests/data") + "/Files/flat.png";
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  Qv__SetActiveImage(image);
  Qv_Image *layer = image->current_layer;
  ASSERT_NE(layer, nullptr);
  // Shown and committed red at a few places of each quadrant.
  const auto expect = [&](int (*shown)(int, int), int (*committed)(int, int), const char *when) {
    for (int y : {2, 20})
      for (int x : {3, 28}) {
        EXPECT_EQ(image->data_r[y][x], shown(x, y)) << when << ": shown at " << x << "," << y;
        EXPECT_EQ(image->undo_r[y][x], committed(x, y)) << when << ": committed at " << x << "," << y;
      }
  };
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "Negative");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
  expect(NegativeRed, FileRed, "Negative filled");
  const size_t steps = Steps(image).size();

  Qv_DoImageMethod(layer, Qv_SetLayerMode, "FlipX");
  EXPECT_STREQ(layer->pending_mode_name, "FlipX") << "the mode label names the filter chosen";
  expect(NegativeRed, FileRed, "FlipX chosen, not yet filled");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
  expect(FlippedNegativeRed, NegativeRed, "FlipX filled over the fixed Negative");
  EXPECT_STREQ(layer->mode_name, "FlipX");
  const std::vector<std::string> names = Steps(image);
  ASSERT_EQ(names.size(), steps + 3);
  EXPECT_EQ(names[0], "Fill Layer");
  EXPECT_EQ(names[1], "Fix Layer") << "the first fill is fixed before the second";
  EXPECT_EQ(names[2], "FlipX");
  const ULONG fix = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, Qv_NewestAction(image)));
  EXPECT_NE(Qv_DoMethod(fix, Qv_GetActionFlags) & QvActionFlag_UndoWithNext, 0u)
      << "one Undo takes back the fix and the choice before it";

  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
  expect(NegativeRed, NegativeRed, "the second fill undone");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
  expect(NegativeRed, FileRed, "the fix and the choice undone");
  EXPECT_STREQ(layer->mode_name, "Negative");
  EXPECT_EQ(Steps(image).size(), steps);
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
  expect(FileRed, FileRed, "the first fill undone");
  Qv_DisposeImageObject(image);
}

}  // namespace
