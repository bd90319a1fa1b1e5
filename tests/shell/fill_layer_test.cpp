// Fill Layer from the menu dispatcher on pictures worked as a user works
// them.
//
// A filter chosen after another one was filled, on a picture opened from a
// file whose only layer is its paint layer: the layer keeps both. Filling
// in the second filter first fixes the first fill into the picture (a Fix
// Layer step in the history, taken back together with the choice of the
// filter before it), so the picture shows the second filter over the first
// and the mode label names the second; Undo takes the steps back in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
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

namespace filllayer {


// The file (tests/data/Files/make_files.sh): 32 x 24, red channel 200 in
// the top left quadrant, 10 in the top right, 0 and 255 below.
constexpr int kW = 32, kLastX = kW - 1, kLastY = 23;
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

// The file opened as the active image, its only layer its paint layer.
class FilterAfterFilter : public shelltest::ProgramFixture {
 protected:
  void Open() {
    const char *root = std::getenv("VC_TEST_DATA");
    const std::string path = std::string(root ? root : "tests/data") + "/Files/flat.png";
    image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
    ASSERT_NE(image, nullptr);
    Qv__SetActiveImage(image);
    layer = image->current_layer;
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    if (image) Qv_DisposeImageObject(image);
    ProgramFixture::TearDown();
  }
  // Shown (and, when given, committed) red at a few places of each quadrant.
  void Expect(int (*shown)(int, int), int (*committed)(int, int), const char *when) const {
    for (int y : {2, 20})
      for (int x : {3, 28}) {
        EXPECT_EQ(image->data_r[y][x], shown(x, y)) << when << ": shown at " << x << "," << y;
        if (committed) EXPECT_EQ(image->undo_r[y][x], committed(x, y)) << when << ": committed at " << x << "," << y;
      }
  }
  Qv_Image *image = nullptr;
  Qv_Image *layer = nullptr;
};

TEST_F(FilterAfterFilter, TheSecondFillShowsOverTheFirstAndUndoTakesThemBackInOrder) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "Negative");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
  ASSERT_TRUE(shelltest::WaitUntilShown(image, kLastX, kLastY, NegativeRed(kLastX, kLastY)));
  Expect(NegativeRed, FileRed, "Negative filled");
  const size_t steps = Steps(image).size();

  Qv_DoImageMethod(layer, Qv_SetLayerMode, "FlipX");
  EXPECT_STREQ(layer->pending_mode_name, "FlipX") << "the mode label names the filter chosen";
  Expect(NegativeRed, FileRed, "FlipX chosen, not yet filled");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
  ASSERT_TRUE(shelltest::WaitUntilShown(image, kLastX, kLastY, FlippedNegativeRed(kLastX, kLastY)));
  Expect(FlippedNegativeRed, NegativeRed, "FlipX filled over the fixed Negative");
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
  Expect(NegativeRed, NegativeRed, "the second fill undone");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
  Expect(NegativeRed, FileRed, "the fix and the choice undone");
  EXPECT_STREQ(layer->mode_name, "Negative");
  EXPECT_EQ(Steps(image).size(), steps);
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
  Expect(FileRed, FileRed, "the first fill undone");
}

// The mode selector queues a new mode on the image's thread; Fill and Clear
// Layer chosen from the menu at once after it run there too, behind it: the
// fill is made in the new mode, and the clear takes it off again.
TEST_F(FilterAfterFilter, FillAndClearLayerRunBehindAModeQueuedJustBefore) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Qv_DoAsyncImageMethod(layer, Qv_SetLayerMode, "Negative"), 1u);
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
  ASSERT_TRUE(shelltest::WaitUntilShown(image, kLastX, kLastY, NegativeRed(kLastX, kLastY))) << "filled";
  EXPECT_STREQ(layer->mode_name, "Negative");
  Expect(NegativeRed, nullptr, "filled");
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_CLEAR_LAYER), 1u);
  ASSERT_TRUE(shelltest::WaitUntilShown(image, kLastX, kLastY, FileRed(kLastX, kLastY))) << "cleared";
  Expect(FileRed, nullptr, "cleared");
}

// Fill Layer on the float paint layer of a float picture over a brush
// stroke (the airbrush with pen pressure, whose dabs pile the coverage up
// well above 1): the fill covers the layer exactly once, coverage 1
// everywhere, and so it stays when the layer is rebuilt from its history.
// With AutoRedo the Multiply chosen after the stroke shows at once and the
// filled picture is multiplied evenly; without it the stroke is fixed into
// the picture as it showed (in Paint) before the fill multiplies the whole.
constexpr ULONG kFloatW = 40, kFloatH = 20;
constexpr float kFloatPicture[3] = {0.5f, 2.0f, 4.0f};
constexpr LONG kStrokeY = 10, kAwayY = 0, kProbeX = 20;

Qv_Image *FloatPictureWithLayer() {
  Qv_Image *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kFloatW, kFloatH, 96, 0)) return image;
  float **planes[2][3] = {{image->fdata_r, image->fdata_g, image->fdata_b},
                          {image->fundo_r, image->fundo_g, image->fundo_b}};
  for (auto &set : planes)
    for (int c = 0; c < 3; ++c)
      for (ULONG y = 0; y < kFloatH; ++y) std::fill_n(set[c][y], kFloatW, kFloatPicture[c]);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kFloatW, kFloatH, 32);
  Qv_AddImageToList(image);
  Qv__SetActiveImage(image);
  return image;
}

// A freehand stroke of the application's medium along row y, pen pressed.
void BrushStroke(Qv_Image *layer, LONG y) {
  const ULONG a = Qv_CreateObject("RootAction", Qv_SetActionQualifier, 1, Qv_SetActionFlags,
                                  QvActionStyle_Freehand, QvTAG_Done);
  for (LONG x = 5; x <= 35; x += 3) {
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(x)}, {Qv_SetActionY, qv::ToWord(y)},
                      {Qv_SetActionPressure, ULONG(200) << 24}, {QvTAG_Done, 0}};
    Qv_DoMethod(a, Qv_AddActionPoint, tags);
  }
  ASSERT_EQ(Qv_AddLayerAction(layer, a, 0), 1u);
  Qv_DoMethod(a, Qv_PerformAction);
}

// Pixels are read under the record's pixel lock, which the fill and the
// recomposite on the image's thread hold as they write.
std::pair<float, float> CoverageRange(const Qv_Image *layer) {
  const Qv_PixelHold reading(layer, Qv_PixelAccess::Read);
  float low = layer->fdata_single[0][0], high = low;
  for (ULONG y = 0; y < layer->height; ++y)
    for (ULONG x = 0; x < layer->width; ++x)
      low = std::min(low, layer->fdata_single[y][x]), high = std::max(high, layer->fdata_single[y][x]);
  return {low, high};
}

float Shown(const Qv_Image *image, int c, LONG x, LONG y) {
  const Qv_PixelHold reading(image, Qv_PixelAccess::Read);
  const float *const *planes[3] = {image->fdata_r, image->fdata_g, image->fdata_b};
  return planes[c][y][x];
}

using FloatFill = shelltest::ProgramFixture;

TEST_F(FloatFill, FillLayerOverABrushStrokeCoversTheFloatLayerOnce) {
  for (const ULONG auto_redo : {1u, 0u}) {
    SCOPED_TRACE(auto_redo ? "AutoRedo" : "no AutoRedo");
    Qv_ImageBase->AutoRedo = auto_redo;
    Qv_Image *image = FloatPictureWithLayer();
    ASSERT_NE(image, nullptr);
    Qv_Image *layer = image->current_layer;
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->depth, 32u);
    BrushStroke(layer, kStrokeY);
    ASSERT_GT(CoverageRange(layer).second, 1.5f) << "the stroke's dabs pile up";
    Qv_DoImageMethod(layer, Qv_SetLayerMode, "Multiply");
    const float *paint = layer->fcolour;
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
    // The last row, away from the stroke, is in the last band the
    // recomposite takes.
    const float filled_red = kFloatPicture[0] * paint[0];
    ASSERT_TRUE(shelltest::WaitUntil([&] {
      return std::fabs(Shown(image, 0, kProbeX, kFloatH - 1) - filled_red) < 1e-5f;
    })) << "the fill ran";
    const auto check = [&](const char *when) {
      const auto [low, high] = CoverageRange(layer);
      EXPECT_EQ(low, 1.0f) << when;
      EXPECT_EQ(high, 1.0f) << when;
      for (int c = 0; c < 3; ++c) {
        const float below_stroke = auto_redo ? kFloatPicture[c] : paint[c];
        EXPECT_NEAR(Shown(image, c, kProbeX, kStrokeY), below_stroke * paint[c], 1e-5f) << when << ", channel " << c;
        EXPECT_NEAR(Shown(image, c, kProbeX, kAwayY), kFloatPicture[c] * paint[c], 1e-5f) << when << ", channel " << c;
      }
    };
    check("filled");
    // A later stroke taken back: the layer is rebuilt from its history.
    BrushStroke(layer, kAwayY + 4);
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    check("rebuilt after a later stroke was taken back");
    Qv_DisposeImageObject(image);
  }
}

}  // namespace filllayer
