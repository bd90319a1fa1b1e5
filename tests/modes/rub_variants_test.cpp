// The tiled rub-through and the rub-through variants: brightness, emboss,
// paint and burn-through, on 8-bit and float pictures.
#include <cmath>
#include <cstring>

#include "Qv/StoredText.h"
#include "modes/AdjustMode.h"
#include "modes/RemoveColourCastMode.h"
#include "modes/RubEmbossMode.h"
#include "modes/RubThruMode.h"
#include "modes/RubTiledMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

// Drives the rub-through modes through their method calls and compares the pixels they write, or
// the settings they report, with values worked out by hand. Run builds a picture, puts a painted
// layer on it, hangs the source on the layer as its secondary image and sends one band through the
// mode. The brightness, emboss, paint and burn tests go through Run. The two tile tests set up
// picture and layer themselves, because the mode must be given the layer through Qv_SetModeImage.
// The last test needs no picture and checks settings alone.
class RubVariants : public ModeFixture {
 protected:
  // A picture of below(c, x, y) with a fully painted layer of `colour`
  // whose secondary image is `source` (or none), through the mode on
  // every band: the outputs of the one band covering the picture.
  template <class T>
  BandOut<T> Run(const char *name, ULONG depth, int w, int h,
                 const std::function<int(int, int, int)> &below, Qv_Image *source,
                 const UBYTE colour[3], int coverage = 255,
                 const std::function<void(ULONG)> &set = nullptr) {
    Qv_Image *image = Picture(depth, w, h, below);
    // EXPECT is used here because the ASSERT macros return without a value, which does not compile
    // in a function that returns a BandOut.
    EXPECT_NE(image, nullptr);
    Qv_Image *layer = PaintLayer(image, [&](int, int) { return coverage; }, colour);
    EXPECT_NE(layer, nullptr);
    layer->secondary_image = source;
    const ULONG mode = Mode(name);
    EXPECT_NE(mode, 0u) << name;
    Qv_DoMethod(mode, Qv_SetModeRequester, 1);
    // The settings go in after the requester call and before the band runs, so the pixels below
    // already depend on them.
    if (set) set(mode);
    // The output starts out filled with 9, so a pixel the mode never writes shows up as a wrong
    // value. In a float band 9 lies far above the 0..1 range.
    BandOut<T> out(0, 0, w - 1, h - 1, T(9));
    BandMsg<T> msg(image, layer, out);
    msg.Run(mode);
    // The source belongs to the caller, so the layer lets go of it before Run returns.
    layer->secondary_image = nullptr;
    return out;
  }
};

TEST_F(RubVariants, TileSizesFollowTheSourceAndTheScale) {
  Qv_Image *image = Picture(24, 640, 480, [](int, int, int) { return 0; });
  Qv_Image *secondary = Picture(24, 400, 300, [](int, int, int) { return 0; });
  const UBYTE none[3] = {};
  Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, none);
  ASSERT_TRUE(image && secondary && layer);
  layer->secondary_image = secondary;
  const ULONG tiled = Mode("RubTiledMode");
  ASSERT_NE(tiled, 0u);
  Qv_DoMethod(tiled, Qv_SetModeRequester, 1);
  Qv_DoMethod(tiled, Qv_SetModeImage, layer);
  // The first tile is a quarter of the 400 x 300 secondary image, 100 x 75, before any scale is
  // set. The layer has to be set first, since the size is derived from its secondary image.
  EXPECT_EQ(Qv_DoMethod(tiled, Qv_GetRubTiledWidth), 100u);
  EXPECT_EQ(Qv_DoMethod(tiled, Qv_GetRubTiledHeight), 75u);
  // The scale is a percentage: 0.1% of 400 x 300 would be 0.4 x 0.3 pixels, and the size is held
  // to at least 1 x 1.
  Qv_DoMethod(tiled, Qv_SetRubTiledScale, Qv_FloatToULONG(0.1f));
  EXPECT_EQ(Qv_DoMethod(tiled, Qv_GetRubTiledWidth), 1u);
  EXPECT_EQ(Qv_DoMethod(tiled, Qv_GetRubTiledHeight), 1u);
  Qv_DoMethod(tiled, Qv_SetRubTiledScale, Qv_FloatToULONG(500.0f));
  EXPECT_EQ(Qv_DoMethod(tiled, Qv_GetRubTiledScale), Qv_FloatToULONG(100.0f));
  EXPECT_EQ(Qv_DoMethod(tiled, Qv_GetRubThruOperator), 0u);
  layer->secondary_image = nullptr;

  const ULONG tile = Mode("TileMode");
  ASSERT_NE(tile, 0u);
  Qv_DoMethod(tile, Qv_SetModeRequester, 1);
  Qv_DoMethod(tile, Qv_SetModeImage, layer);
  // The layer has no secondary image by now, and the tile is taken from the 640 x 480 picture
  // instead: a quarter of it is 160 x 120.
  EXPECT_EQ(Qv_DoMethod(tile, Qv_GetRubTiledWidth), 160u);
  EXPECT_EQ(Qv_DoMethod(tile, Qv_GetRubTiledHeight), 120u);
  EXPECT_EQ(Qv_DoMethod(tile, Qv_GetRubThruFromImage), 1u);
}

// At 100% the source repeats at its own size from the secondary image's
// offset, also left of and above it.
TEST_F(RubVariants, TiledSourceRepeatsFromItsOffset) {
  // Within a channel the 5 x 4 source never repeats a value, since y * 3 stays below the step of
  // 10 between columns. A tile shifted by a row or column therefore fails the comparison. The
  // largest value is 169, so nothing is clipped.
  auto source = [](int c, int x, int y) { return 20 + c * 50 + x * 10 + y * 3; };
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *secondary = Picture(depth, 5, 4, source);
    // 17 x 11 is no multiple of 5 x 4, so tiles are also cut off at the right and bottom edges.
    Qv_Image *image = Picture(depth, 17, 11, [](int, int, int) { return 0; });
    const UBYTE none[3] = {};
    Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, none);
    ASSERT_TRUE(secondary && image && layer);
    layer->secondary_image = secondary;
    layer->secondary_pos.x = 2, layer->secondary_pos.y = 1;
    const ULONG tiled = Mode("RubTiledMode");
    Qv_DoMethod(tiled, Qv_SetModeRequester, 1);
    Qv_DoMethod(tiled, Qv_SetModeImage, layer);
    Qv_DoMethod(tiled, Qv_SetRubTiledScale, Qv_FloatToULONG(100.0f));
    // The marker does two jobs: its type selects the byte or float band, and its value is what the
    // output is filled with beforehand.
    auto check = [&](auto marker) {
      using T = decltype(marker);
      BandOut<T> out(0, 0, 16, 10, marker);
      BandMsg<T> msg(image, layer, out);
      msg.Run(tiled);
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x) {
          // In C++ the remainder of a negative number is negative, hence the added size and second
          // remainder. For x = 0, -2 % 5 is -2, plus 5 is 3, so the picture starts with source
          // column 3.
          const int sx = ((x - 2) % 5 + 5) % 5, sy = ((y - 1) % 4 + 4) % 4;
          const double got = sizeof(T) == 1 ? double(out.At(1, x, y)) : Byte(float(out.At(1, x, y)));
          ASSERT_NEAR(got, source(1, sx, sy), 1e-3) << depth << " at " << x << "," << y;
        }
    };
    if (depth == 24)
      check(UBYTE(9));
    else
      check(9.0f);
    layer->secondary_image = nullptr;
  }
}

TEST_F(RubVariants, BrightnessDarkensByTheSource) {
  const UBYTE none[3] = {};
  // Source columns: white, black, grey (R + G + B) / 3 = 128.
  auto source = [](int c, int x, int) { return x == 0 ? 255 : x == 1 ? 0 : 127 + c; };
  Qv_Image *s8 = Picture(24, 3, 1, source);
  auto out = Run<UBYTE>("RubBrightnessMode", 24, 4, 1, [](int, int, int) { return 200; }, s8, none);
  EXPECT_EQ(out.At(0, 0, 0), 200);
  EXPECT_EQ(out.At(0, 1, 0), 0);
  // Division by 255 in integers: 25601 * 257 >> 16 is 100. The added 1 matters for white, where
  // 200 * 255 * 257 >> 16 would give 199 instead of 200.
  EXPECT_EQ(out.At(0, 2, 0), ((200 * 128 + 1) * 257) >> 16);
  EXPECT_EQ(out.At(0, 3, 0), 200);  // outside the source
  Qv_Image *sf = Picture(96, 3, 1, source);
  auto fout = Run<float>("RubBrightnessMode", 96, 4, 1, [](int, int, int) { return 200; }, sf, none);
  EXPECT_NEAR(Byte(fout.At(1, 0, 0)), 200, 1e-3);
  EXPECT_NEAR(Byte(fout.At(1, 1, 0)), 0, 1e-3);
  // The float result keeps its fraction, about 100.39, where the byte result is cut to 100.
  EXPECT_NEAR(Byte(fout.At(1, 2, 0)), 200 * 128 / 255.0, 1e-3);
  EXPECT_NEAR(Byte(fout.At(1, 3, 0)), 200, 1e-3);
}

TEST_F(RubVariants, EmbossLightAndRelief) {
  const struct {
    LONG depth, radius, angle;
    // The amount is the depth in percent on a scale of 256, so -200 gives -512. The direction is
    // about 1024 long: at 135 degrees each part is 1024 times the root of one half, 724. The
    // radius of 3 leaves that length unchanged.
    LONG amount, dx, dy;
  } lights[] = {{100, 1, 135, 256, -724, -724}, {-200, 1, 135, -512, -724, -724},
                {100, 1, 0, 256, 1, 1025},      {0, 3, 90, 0, -1025, 1}};
  for (const auto &l : lights) {
    const qv::modes::EmbossLight got = qv::modes::EmbossLightOf(l.depth, l.radius, l.angle);
    EXPECT_EQ(got.amount, l.amount);
    EXPECT_EQ(got.dx, l.dx) << l.angle;
    EXPECT_EQ(got.dy, l.dy) << l.angle;
  }
  // Angle 0: light straight down the rows, relief below(y - 1) - below(y + 1).
  auto below = [](int, int, int y) { return 10 * y; };
  auto source = [](int, int, int) { return 100; };
  const UBYTE colour[3] = {5, 6, 7};
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *src = Picture(depth, 6, 6, source);
    auto set = [](ULONG mode) {
      Qv_DoMethod(mode, Qv_SetRubEmbossAngle, 0);
      Qv_DoMethod(mode, Qv_SetRubEmbossUseColour, 1);
    };
    if (depth == 24) {
      auto out = Run<UBYTE>("RubEmbossMode", 24, 6, 6, below, src, colour, 255, set);
      // The source 100 plus the layer's red 5, plus the relief at row 3: below(2) - below(4) = 20
      // - 40 = -20, giving 85.
      EXPECT_EQ(out.At(0, 2, 3), 100 + 5 - 20);
      EXPECT_EQ(out.At(2, 2, 0), 100 + 7 - 10);  // row -1 holds row 0
    } else {
      auto out = Run<float>("RubEmbossMode", 96, 6, 6, below, src, colour, 255, set);
      EXPECT_NEAR(Byte(out.At(0, 2, 3)), 100 + 5 - 20, 1e-3);
    }
  }
  // Depth 0 shows the source unchanged.
  Qv_Image *src = Picture(24, 6, 6, source);
  const UBYTE none[3] = {};
  // At row 4 the slope would still give a relief of -20, so 100 shows that a depth of 0 removes
  // it. The black layer colour adds nothing either.
  auto flat = Run<UBYTE>("RubEmbossMode", 24, 6, 6, below, src, none, 255,
                         [](ULONG mode) { Qv_DoMethod(mode, Qv_SetRubEmbossDepth, 0); });
  EXPECT_EQ(flat.At(1, 4, 4), 100);
}

TEST_F(RubVariants, PaintAndBurnThrough) {
  auto source = [](int, int, int) { return 100; };
  const struct {
    const char *name;
    int coverage;
    UBYTE colour[3];
    int expect[3];
  } rows[] = {
      // v(128) = 16: burn gives the colour plus 16 on the rim.
      {"BurnThruMode", 128, {200, 0, 0}, {216, 16, 16}},
      {"BurnThruMode", 255, {200, 0, 0}, {100, 100, 100}},
      // v(255) = 252 at full coverage: paint adds 252 x col / 255.
      {"RubPaintMode", 255, {255, 255, 255}, {255, 255, 255}},
      {"RubPaintMode", 255, {51, 0, 0}, {100 + 51 * 252 / 255, 100, 100}},
      {"RubPaintMode", 0, {51, 0, 0}, {100, 100, 100}},
  };
  for (const auto &r : rows) {
    Qv_Image *src = Picture(24, 2, 2, source);
    // The picture below is 7, which appears in none of the expected values: these modes build the
    // result from source and colour, even at coverage 0.
    auto out = Run<UBYTE>(r.name, 24, 2, 2, [](int, int, int) { return 7; }, src, r.colour, r.coverage);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.At(c, 1, 1), r.expect[c]) << r.name << " " << r.coverage;
  }
  // Float pictures get the plain rub-through.
  for (const char *name : {"RubPaintMode", "BurnThruMode"}) {
    Qv_Image *src = Picture(96, 2, 2, source);
    const UBYTE red[3] = {200, 0, 0};
    // Coverage 128 with red 200 would give 216 in the 8-bit burn, so a result of 100 tells the two
    // paths apart.
    auto out = Run<float>(name, 96, 2, 2, [](int, int, int) { return 7; }, src, red, 128);
    EXPECT_NEAR(Byte(out.At(0, 0, 1)), 100, 1e-3) << name;
  }
}

// The settings of the modes here: panels made once, values clamped, and
// kept through stored text.
TEST_F(RubVariants, SettingsArePanelledClampedAndStored) {
  for (const char *name : {"RubThruMode", "RubAddMode", "RubTiledMode", "TileMode",
                           "RubEmbossMode", "RubPaintMode", "BurnThruMode", "RubBrightnessMode",
                           "AdjustMode", "AutoContrastMode", "AutoEnhanceMode", "AutoEqualizeMode",
                           "RemoveColourCastMode"}) {
    const ULONG mode = Mode(name);
    ASSERT_NE(mode, 0u) << name;
    EXPECT_NE(Qv_DoMethod(mode, Qv_GetModePanel), 0u) << name;
    EXPECT_EQ(Qv_DoMethod(mode, Qv_GetModePanel), Qv_DoMethod(mode, Qv_GetModePanel)) << name;
  }
  const struct {
    const char *mode;
    ULONG setter, getter;
    LONG given, kept;
  } cases[] = {
      {"RubThruMode", Qv_SetRubThruOperator, Qv_GetRubThruOperator, 6, 6},
      {"RubThruMode", Qv_SetRubThruFromImage, Qv_GetRubThruFromImage, 7, 1},
      {"RubEmbossMode", Qv_SetRubEmbossDepth, Qv_GetRubEmbossDepth, -900, -200},
      {"RubEmbossMode", Qv_SetRubEmbossRadius, Qv_GetRubEmbossRadius, 0, 1},
      {"RubEmbossMode", Qv_SetRubEmbossAngle, Qv_GetRubEmbossAngle, 45, 45},
      {"AdjustMode", Qv_SetAdjustSaturation, Qv_GetAdjustSaturation, 250, 200},
      {"AdjustMode", Qv_SetAdjustBlue, Qv_GetAdjustBlue, -37, -37},
      {"RemoveColourCastMode", Qv_SetRemoveColourCastManual, Qv_GetRemoveColourCastManual, 3, 1},
  };
  for (const auto &c : cases) {
    const ULONG mode = Mode(c.mode);
    ASSERT_NE(mode, 0u) << c.mode;
    Qv_DoMethod(mode, c.setter, c.given);
    // Method results are unsigned, so the conversion is needed for -37 and -200 to compare as
    // negative numbers.
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(mode, c.getter)), c.kept) << c.mode;
    ULONG size = 0;
    STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
    ASSERT_NE(text, nullptr);
    // The copy includes the closing zero and outlives the stored buffer, which is freed before the
    // text is read back. The failure messages below also print from it.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    Qv_FreeStoredObjectBuffer(text);
    const ULONG again = Qv_CreateObjectsFromString(copy.data());
    ASSERT_NE(again, 0u) << copy.data();
    // Asking the newly created object, not the first one, proves that the value travelled through
    // the text.
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(again, c.getter)), c.kept) << copy.data();
    Qv_DisposeObject(again);
  }
  // Float settings: the tile scale and the exposure.
  const ULONG tiled = Mode("RubTiledMode");
  // Float settings travel as ULONG arguments and are converted on both sides. 0.01 is raised to
  // the lower limit of 0.1.
  Qv_DoMethod(tiled, Qv_SetRubTiledScale, Qv_FloatToULONG(0.01f));
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(tiled, Qv_GetRubTiledScale)), 0.1f);
}

}  // namespace
}  // namespace modetest
