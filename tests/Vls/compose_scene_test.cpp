// The test scene composited through the 8-bit and the float compositor,
// with the plain and the wide mixing lines, against the expected values of
// compose_scene.h.
#include "Vls/compose_scene.h"

namespace composetest {
namespace {

struct SceneCase {
  const char *name;
  ULONG depth;
  UWORD red_opacity;  // 256 keeps the paint layer opaque
  BOOL wide;
  double tolerance;  // on the byte scale
};

class ComposeScene : public ComposeFixture, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(ComposeScene, MatchesPlainArithmetic) {
  const SceneCase &sc = GetParam();
  Qv__SetComposeWidePaths(sc.wide);
  Scene s = Build(sc.depth, sc.red_opacity);
  ASSERT_TRUE(s.image && s.paint && s.layer);
  Qv_FullProcessImage(s.image);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_NEAR(Data(s.image, ch, x, y), Expected(ch, x, y, sc.red_opacity, s.fl), sc.tolerance)
            << "channel " << ch << " at (" << x << ", " << y << ")";
  // The mode was asked once per covered row; rows of columns 0..7 without
  // coverage still hold a span, so every row is a band.
  EXPECT_EQ(Qv_DoMethod(s.mode, standin::kGetBandCount), ULONG(kHeight));
}

// Each 8-bit layer rounds, and the image layer's weight is truncated twice
// on its way to 0..255, so the composite may be off the exact value by up
// to about one step per layer and one for the weight.
INSTANTIATE_TEST_SUITE_P(Depths, ComposeScene,
                         ::testing::Values(SceneCase{"Bytes_Opaque_Plain", 24, 256, FALSE, 2.5},
                                           SceneCase{"Bytes_Opaque_Wide", 24, 256, TRUE, 2.5},
                                           SceneCase{"Bytes_RedHalf_Plain", 24, 128, FALSE, 2.5},
                                           SceneCase{"Bytes_RedHalf_Wide", 24, 128, TRUE, 2.5},
                                           SceneCase{"Float_Opaque", 96, 256, TRUE, 1e-3},
                                           SceneCase{"Float_RedHalf", 96, 128, TRUE, 1e-3}),
                         [](const ::testing::TestParamInfo<SceneCase> &info) {
                           return info.param.name;
                         });

TEST_F(ComposeFixture, WideAndPlainBytesAgree) {
  Scene plain = Build(24, 256), wide = Build(24, 256);
  ASSERT_TRUE(plain.layer && wide.layer);
  Qv__SetComposeWidePaths(FALSE);
  Qv_FullProcessImage(plain.image);
  Qv__SetComposeWidePaths(TRUE);
  Qv_FullProcessImage(wide.image);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(Data(plain.image, ch, x, y), Data(wide.image, ch, x, y));
}

// A white pixel under a white image layer at part coverage stays white:
// colour and coverage are mixed together, so nothing passes 255.
TEST_F(ComposeFixture, ImageLayerNeverWrapsPastWhite) {
  Scene s = Build(24, 256);
  ASSERT_TRUE(s.layer);
  s.paint->visible = 0;
  Qv_FullProcessImage(s.image);
  for (int y = kLayerY; y <= 2; ++y)
    for (int x = 32; x < kLayerX + kLayerW; ++x)
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Data(s.image, ch, x, y), 255.0) << x << "," << y;
}

// The built-in Paint line: "Paint" at full opacity, coverage 255 and colour
// (10, 20, 30) turns the covered rows to exactly that colour, in the plain
// and in the wide form; partial coverage agrees within one step.
TEST_F(ComposeFixture, PaintShortcutPlainAndWide) {
  for (BOOL wide : {FALSE, TRUE}) {
    Qv__SetComposeWidePaths(wide);
    Qv_Image *image = Background(24, 53, 4);
    ASSERT_NE(image, nullptr);
    auto *layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 53, 4, 8));
    ASSERT_NE(layer, nullptr);
    std::strcpy(layer->mode_name, "Paint");
    layer->colour[0] = 10, layer->colour[1] = 20, layer->colour[2] = 30;
    for (int x = 0; x < 53; ++x) {
      layer->data_single[1][x] = 255;
      layer->data_single[2][x] = UBYTE(x * 5);
    }
    Qv_ModifiedLayer(layer, 0, 1, 52, 2);
    Qv_FullProcessImage(image);
    for (int x = 0; x < 53; ++x) {
      EXPECT_EQ(image->data_r[1][x], 10);
      EXPECT_EQ(image->data_g[1][x], 20);
      EXPECT_EQ(image->data_b[1][x], 30);
      for (int ch = 0; ch < 3; ++ch) {
        const double o = UndoByte(ch, x, 2), t = 10.0 * (ch + 1), c = x * 5 % 256;
        EXPECT_NEAR(Data(image, ch, x, 2), o + (t - o) * c / 255.0, 1.0) << x;
        EXPECT_EQ(Data(image, ch, x, 0), UndoByte(ch, x, 0));  // no coverage: undo row
      }
    }
    // A row the layer never touched is still rebuilt from the undo data.
    EXPECT_EQ(image->data_r[3][0], UndoByte(0, 0, 3));
  }
}

}  // namespace
}  // namespace composetest
