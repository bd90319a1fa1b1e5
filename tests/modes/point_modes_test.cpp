// The point modes, the tone and colour modes, the per-channel threshold and
// the two-colour paint mode, pixel by pixel: one table per family of
// (below, paint colour, setting) -> output, for 8-bit and float images,
// each expected value worked out by hand from the mode's formula.
#include "modes/modes_testutil.h"

#include <array>

#include "modes/BiColourMode.h"
#include "modes/ChannelThresholdMode.h"
#include "modes/ColouriseMode.h"
#include "modes/ColourToGreyMode.h"
#include "modes/NegativeMode.h"
#include "modes/PosterizeMode.h"
#include "modes/SolarizeMode.h"
#include "modes/ThresholdMode.h"

namespace modetest {
namespace {

using Setting = std::pair<ULONG, LONG>;
using RGB = std::array<int, 3>;

// The channels are held as int, not UBYTE, so that the {-1, -1, -1} returned by Run8 when the
// picture or layer can't be made differs from a real output of 0..255.
struct Case8 {
  const char *mode;
  std::vector<Setting> settings;
  RGB below, paint, expected;
};

// Float channels may lie outside 0..1, and several cases rely on it: 2.0 below, 1.5 painted and
// -0.5 expected.
struct CaseF {
  const char *mode;
  std::vector<Setting> settings;
  std::array<float, 3> below, paint, expected;
};

// Each case runs as a one-pixel picture with a one-pixel layer, through a mode set up by
// Configured. Run8 and RunF return the three channels, and Check8 and CheckF walk a table of cases
// with them.
class PointModes : public ModeFixture {
 protected:
  // Sends the settings in list order, as method and value, to the object that Mode(name) gives. An
  // empty list sends nothing, so those cases pin down the mode's defaults.
  ULONG Configured(const char *name, const std::vector<Setting> &settings) {
    const ULONG mode = Mode(name);
    for (const Setting &s : settings) Qv_DoMethod(mode, s.first, s.second);
    return mode;
  }

  // One pixel below, painted fully with the colour, through the mode.
  RGB Run8(const Case8 &c, int coverage = 255) {
    Qv_Image *image = Picture(24, 1, 1, [&](int ch, int, int) { return c.below[size_t(ch)]; });
    const UBYTE paint[3] = {UBYTE(c.paint[0]), UBYTE(c.paint[1]), UBYTE(c.paint[2])};
    Qv_Image *layer = image ? PaintLayer(image, [&](int, int) { return coverage; }, paint) : nullptr;
    // A failed setup can't pass for a result: the table expects bytes, so -1 in a channel makes
    // the case fail in Check8.
    if (!layer) return {-1, -1, -1};
    const ULONG mode = Configured(c.mode, c.settings);
    // The last argument, 77, is not among the expected values of the 8-bit tables here. An output
    // still holding it therefore fails its case. Keep to this when adding cases, or choose another
    // filler.
    BandOut<UBYTE> out(0, 0, 0, 0, 77);
    BandMsg<UBYTE> msg(image, layer, out);
    msg.Run(mode);
    return {out.At(0, 0, 0), out.At(1, 0, 0), out.At(2, 0, 0)};
  }

  std::array<float, 3> RunF(const CaseF &c) {
    Qv_Image *image = Picture(96, 1, 1, [](int, int, int) { return 0; });
    // The failure value is all zeros, unlike the -1 of Run8. The float tables expect a non-zero
    // value in at least one channel of each case, so a failed setup still shows; a new case should
    // keep that.
    if (!image) return {};
    // The floats go straight into the picture's planes because the pixel function of Picture
    // returns int and can't express values such as 0.5 or 2.0 exactly.
    image->fundo_r[0][0] = c.below[0], image->fundo_g[0][0] = c.below[1];
    image->fundo_b[0][0] = c.below[2];
    const UBYTE none[3] = {0, 0, 0};
    Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, none);
    if (!layer) return {};
    // The colour has to be set after PaintLayer has made the layer. PaintLayer takes bytes, which
    // can't carry a float paint such as 0.25 or 1.5, hence the black placeholder passed to it.
    for (int ch = 0; ch < 3; ++ch) layer->fcolour[ch] = c.paint[size_t(ch)];
    const ULONG mode = Configured(c.mode, c.settings);
    BandOut<float> out(0, 0, 0, 0, -9.0f);
    BandMsg<float> msg(image, layer, out);
    msg.Run(mode);
    return {out.At(0, 0, 0), out.At(1, 0, 0), out.At(2, 0, 0)};
  }

  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the message names
  // the mode and its inputs because one table mixes many modes.
  void Check8(const std::vector<Case8> &cases) {
    for (const Case8 &c : cases) {
      const RGB got = Run8(c);
      EXPECT_EQ(got, c.expected) << c.mode << " below " << c.below[0] << "," << c.below[1] << ","
                                 << c.below[2] << " paint " << c.paint[0] << "," << c.paint[1]
                                 << "," << c.paint[2];
    }
  }
  // The tolerance of 1e-5 takes up float rounding: a value such as 0.6 x 1.4 - 0.8 x 0.4 need not
  // land exactly on the float nearest 0.52.
  void CheckF(const std::vector<CaseF> &cases) {
    for (const CaseF &c : cases) {
      const std::array<float, 3> got = RunF(c);
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(got[size_t(ch)], c.expected[size_t(ch)], 1e-5)
            << c.mode << " channel " << ch << " below " << c.below[size_t(ch)];
    }
  }
};

TEST_F(PointModes, PaintAndBlendModes8Bit) {
  // S = 255 - (255 - b)(255 - p) / 255, M = b p / 255 (truncated).
  Check8({
      {"MultiplyMode", {}, {200, 100, 0}, {255, 128, 0}, {200, 50, 0}},
      {"MultiplyMode", {}, {200, 255, 1}, {0, 0, 0}, {0, 0, 0}},
      {"ScreenMode", {}, {100, 100, 0}, {0, 100, 255}, {100, 161, 255}},
      {"BurnMode", {}, {100, 100, 200}, {255, 0, 192}, {100, 0, 4}},
      {"DodgeMode", {}, {100, 200, 0}, {64, 64, 255}, {200, 255, 0}},
      {"DarkenMode", {}, {10, 200, 50}, {100, 100, 100}, {10, 100, 50}},
      {"LightenMode", {}, {10, 200, 50}, {100, 100, 100}, {100, 200, 100}},
      {"DifferenceRGBMode", {}, {10, 200, 50}, {100, 100, 50}, {90, 100, 0}},
      {"SubtractColourMode", {}, {100, 100, 100}, {255, 0, 200}, {100, 0, 45}},
      {"AddColourMode", {}, {200, 10, 0}, {100, 20, 0}, {255, 30, 0}},
      {"HardLightMode", {}, {100, 0, 255}, {200, 0, 255}, {190, 0, 255}},
      {"OverlayMode", {}, {100, 0, 255}, {200, 0, 255}, {165, 0, 255}},
      {"SoftLightMode", {}, {100, 0, 255}, {200, 0, 255}, {134, 0, 255}},
      {"TintMode", {}, {10, 200, 50}, {255, 0, 128}, {200, 0, 100}},
      {"PaintMode", {}, {10, 200, 50}, {1, 2, 3}, {1, 2, 3}},
      {"RemoveRedEyeMode", {}, {100, 150, 50}, {0, 0, 0}, {100, 150, 50}},
      {"RemoveRedEyeMode", {}, {200, 100, 150}, {0, 0, 0}, {100, 100, 150}},
      // d = 150 - 50 = 100: (150 x 355 - 200 x 100) / 255 = 130.
      {"RemoveRedEyeMode", {}, {200, 150, 50}, {0, 0, 0}, {130, 150, 50}},
      {"InvertBrightnessMode", {}, {255, 255, 255}, {9, 9, 9}, {0, 0, 0}},
      {"InvertBrightnessMode", {}, {0, 0, 0}, {9, 9, 9}, {255, 255, 255}},
      {"SwapSVMode", {}, {128, 128, 128}, {9, 9, 9}, {0, 0, 0}},
      // Red (255, 0, 0): H 0, S 255, V 255 -> S and V swap: the same red.
      {"SwapSVMode", {}, {255, 0, 0}, {9, 9, 9}, {255, 0, 0}},
  });
}

// Float results are not held to 1: Dodge is expected to give 1.5, and Paint to hand on a paint of
// 1.5 unchanged. The pass-through cases use paints that would alter the picture if the mode acted,
// such as black for Darken.
TEST_F(PointModes, PaintAndBlendModesFloat) {
  CheckF({
      {"MultiplyMode", {}, {0.5f, 2.0f, 0.0f}, {0.25f, 0.5f, 1.0f}, {0.125f, 1.0f, 0.0f}},
      {"BurnMode", {}, {0.5f, 1.0f, 0.8f}, {0.25f, 1.0f, 0.0f}, {0.125f, 1.0f, 0.0f}},
      {"DodgeMode", {}, {0.5f, 1.0f, 0.0f}, {0.25f, 0.0f, 1.0f}, {1.5f, 1.0f, 0.0f}},
      {"DifferenceRGBMode", {}, {0.5f, 0.1f, 2.0f}, {0.25f, 0.4f, 0.5f}, {0.25f, 0.3f, 1.5f}},
      {"TintMode", {}, {0.2f, 0.8f, 0.4f}, {1.0f, 0.5f, 0.0f}, {0.8f, 0.4f, 0.0f}},
      {"PaintMode", {}, {0.2f, 0.8f, 0.4f}, {1.5f, 0.5f, 0.0f}, {1.5f, 0.5f, 0.0f}},
      // d = 0.6 - 0.2 = 0.4: 0.6 x 1.4 - 0.8 x 0.4 = 0.52.
      {"RemoveRedEyeMode", {}, {0.8f, 0.6f, 0.2f}, {0, 0, 0}, {0.52f, 0.6f, 0.2f}},
      // Modes without a float form pass the picture through.
      {"DarkenMode", {}, {0.2f, 0.8f, 0.4f}, {0, 0, 0}, {0.2f, 0.8f, 0.4f}},
      {"ScreenMode", {}, {0.2f, 0.8f, 0.4f}, {1, 1, 1}, {0.2f, 0.8f, 0.4f}},
      {"SwapSVMode", {}, {0.2f, 0.8f, 0.4f}, {1, 1, 1}, {0.2f, 0.8f, 0.4f}},
  });
}

TEST_F(PointModes, ToneAndColourModes8Bit) {
  auto grey = [](int v) { return RGB{v, v, v}; };
  const RGB none{0, 0, 0};
  // The posterise values fit clearing the low bits and then setting the bits below the highest one
  // left: 5 -> 4 -> 7, 2 -> 3, 1 -> 0, and at shift 7, 200 -> 128 -> 255. Levels are inclusive:
  // solarise turns 127 over at its default, and a threshold of 100 sends grey 100 to the high
  // value but 99,99-like mixes just below it to the low one. A level of 256 lies above the byte
  // range, so even 255 comes out low.
  Check8({
      {"NegativeMode", {}, {0, 100, 255}, none, {255, 155, 0}},
      {"PosterizeMode", {{Qv_SetPosterizeShift, 1}}, {1, 2, 5}, none, {0, 3, 7}},
      {"PosterizeMode", {{Qv_SetPosterizeShift, 1}}, {6, 255, 0}, none, {7, 255, 0}},
      {"PosterizeMode", {{Qv_SetPosterizeShift, 7}}, {127, 128, 0}, none, {0, 255, 0}},
      // Shifts outside 1..7 are held to them: 40 is 7, 0 is 1.
      {"PosterizeMode", {{Qv_SetPosterizeShift, 40}}, {127, 128, 200}, none, {0, 255, 255}},
      {"PosterizeMode", {{Qv_SetPosterizeShift, 0}}, {1, 2, 5}, none, {0, 3, 7}},
      {"SolarizeMode", {}, {126, 127, 200}, none, {126, 128, 55}},
      {"SolarizeMode", {{Qv_SetSolarizeThreshold, 0}}, {0, 1, 255}, none, {255, 254, 0}},
      {"ThresholdMode", {{Qv_SetThresholdLevel, 100}, {Qv_SetThresholdLow, 10}, {Qv_SetThresholdHigh, 240}},
       {100, 100, 99}, none, grey(10)},
      {"ThresholdMode", {{Qv_SetThresholdLevel, 100}, {Qv_SetThresholdLow, 10}, {Qv_SetThresholdHigh, 240}},
       {100, 100, 100}, none, grey(240)},
      {"ThresholdMode", {{Qv_SetThresholdLevel, 256}}, {255, 255, 255}, none, grey(0)},
      // The layer's colour (255, 0, 0): grey 127 is the colour, 255 nearly white.
      {"ColouriseMode", {}, grey(127), {255, 0, 0}, {255, 0, 0}},
      {"ColouriseMode", {}, grey(0), {255, 0, 0}, {0, 0, 0}},
      {"ColouriseMode", {}, grey(255), {255, 0, 0}, {255, 253, 253}},
      // A fixed colour wins over the layer's.
      {"ColouriseMode", {{Qv_SetColouriseRed, 0}, {Qv_SetColouriseGreen, 254}, {Qv_SetColouriseBlue, 0}},
       grey(127), {255, 0, 0}, {0, 254, 0}},
      // Sepia (138, 107, 75) at grey 64: k x 64 / 127.
      {"SepiaMode", {}, grey(64), none, {69, 53, 37}},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 10}}, {255, 0, 0}, none, grey(76)},
      {"ColourToGreyMode", {}, {255, 0, 0}, none, grey(54)},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 0}}, {30, 60, 90}, none, grey(30)},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 2}}, {30, 60, 91}, none, grey(60)},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 7}}, {30, 60, 91}, none, grey(60)},
      // A method beyond 10 is held to 10.
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 99}}, {255, 0, 0}, none, grey(76)},
      {"ChannelThresholdMode", {{Qv_SetChannelThresholdRed, 256}, {Qv_SetChannelLowRed, 9}},
       {255, 127, 126}, none, {9, 255, 0}},
      {"ChannelThresholdMode",
       {{Qv_SetChannelThresholdGreen, 50}, {Qv_SetChannelHighGreen, 200}, {Qv_SetChannelLowBlue, 5}},
       {0, 50, 10}, none, {0, 200, 5}},
  });
}

TEST_F(PointModes, ToneAndColourModesFloat) {
  const std::array<float, 3> none{0, 0, 0};
  // Sepia and colourise on float multiply the grey by the colour plus one half. For sepia red that
  // is 0.5 x (138 / 255 + 0.5) = 0.52, and colourise on white with red 1.0 gives 1.5, not held to
  // 1.
  const float lum = 0.5f;
  // Negative subtracts from the white point without clamping: 1 - 1.5 = -0.5 at the default, and 2
  // - 0.5 = 1.5 with the point at 2. The white point is a float, but settings are LONG, so it goes
  // through Qv_FloatToULONG first.
  CheckF({
      {"NegativeMode", {}, {0.5f, 0.0f, 1.5f}, none, {0.5f, 1.0f, -0.5f}},
      {"NegativeMode", {{Qv_SetNegativeWhitePoint, LONG(Qv_FloatToULONG(2.0f))}}, {0.5f, 0.0f, 2.0f},
       none, {1.5f, 2.0f, 0.0f}},
      {"SepiaMode", {}, {lum, lum, lum}, none,
       {lum * (138 / 255.0f + 0.5f), lum * (107 / 255.0f + 0.5f), lum * (75 / 255.0f + 0.5f)}},
      {"ColouriseMode", {}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.5f}, {1.5f, 0.5f, 1.0f}},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 1}}, {0.2f, 1.7f, 0.4f}, none, {1.7f, 1.7f, 1.7f}},
      {"ColourToGreyMode", {{Qv_SetColourToGreyMethod, 8}}, {0.2f, 1.0f, 0.4f}, none, {0.6f, 0.6f, 0.6f}},
      // 8-bit-only modes pass the picture through.
      {"PosterizeMode", {}, {0.2f, 0.8f, 0.4f}, none, {0.2f, 0.8f, 0.4f}},
      {"ThresholdMode", {}, {0.2f, 0.8f, 0.4f}, none, {0.2f, 0.8f, 0.4f}},
      {"ChannelThresholdMode", {}, {0.2f, 0.8f, 0.4f}, none, {0.2f, 0.8f, 0.4f}},
      {"BiColourMode", {}, {0.2f, 0.8f, 0.4f}, none, {0.2f, 0.8f, 0.4f}},
  });
}

TEST_F(PointModes, GreyImages) {
  // Negative, posterise and solarise work on the single plane; Paint fills
  // it with the colour's average; others pass it through.
  struct GreyCase {
    // The picture has one plane, so below and expected are single values, while the paint stays a
    // three-channel colour shared by the cases.
    const char *mode;
    std::vector<Setting> settings;
    int below, expected;
  } cases[] = {
      {"NegativeMode", {}, 100, 155},
      {"PosterizeMode", {{Qv_SetPosterizeShift, 1}}, 5, 7},
      {"SolarizeMode", {}, 200, 55},
      {"PaintMode", {}, 99, 20},  // (10 + 20 + 31) / 3
      {"MultiplyMode", {}, 99, 99},
  };
  for (const GreyCase &c : cases) {
    Qv_Image *image = Picture(8, 1, 1, [&](int, int, int) { return c.below; });
    ASSERT_NE(image, nullptr);
    // An 8-bit picture must have the single plane; the grey path tested here depends on it. ASSERT
    // ends the whole test, as the code after it uses these pointers.
    ASSERT_NE(image->undo_single, nullptr);
    const UBYTE paint[3] = {10, 20, 31};
    Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, paint);
    ASSERT_NE(layer, nullptr);
    const ULONG mode = Configured(c.mode, c.settings);
    BandOut<UBYTE> out(0, 0, 0, 0, 77);
    BandMsg<UBYTE> msg(image, layer, out);
    msg.Run(mode);
    // Plane 3 of the output is the single plane; 0 to 2 are red, green and blue.
    EXPECT_EQ(out.At(3, 0, 0), c.expected) << c.mode;
  }
}

// These cases need what the tables can't give: a coverage other than full, or a layer with float
// coverage of its own.
TEST_F(PointModes, LayerLevelsFireAddAndTwoColours) {
  // Fire on an 8-bit paint layer: s = 200 -> (((200^2 >> 8)^2) >> 8) = 95, + p.
  EXPECT_EQ(Run8({"FireMode", {}, {9, 9, 9}, {100, 0, 200}}, 200), (RGB{195, 95, 255}));
  // Two colours by the coverage: full gives the first, none the second.
  const std::vector<Setting> second{{Qv_SetBiColourSecond, 0x000A0B0C}};
  EXPECT_EQ(Run8({"BiColourMode", second, {9, 9, 9}, {1, 2, 3}}, 255), (RGB{1, 2, 3}));
  // The packed colour holds red in its lowest byte: 0x0A0B0C is red 12, green 11, blue 10.
  EXPECT_EQ(Run8({"BiColourMode", second, {9, 9, 9}, {1, 2, 3}}, 0), (RGB{12, 11, 10}));
  // With no second colour set, the blend runs towards black: 255 x 128 / 255 = 128.
  EXPECT_EQ(Run8({"BiColourMode", {}, {9, 9, 9}, {255, 255, 255}}, 128), (RGB{128, 128, 128}));

  // AddColour on float: b + p (a + 1), a the float coverage of a grey layer
  // or the channel of a colour layer.
  Qv_Image *image = Picture(96, 2, 1, [](int, int x, int) { return x ? 51 : 0; });
  ASSERT_NE(image, nullptr);
  // The layer is made through the image's own method because float coverage needs a 32-bit layer;
  // the depth is checked before fdata_single is written. Its two pixels are then covered by 0.5
  // and 0, giving factors of 1.5 and 1.
  auto *grey = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 2, 1, 32));
  ASSERT_NE(grey, nullptr);
  ASSERT_EQ(grey->depth, 32u);
  grey->fdata_single[0][0] = 0.5f, grey->fdata_single[0][1] = 0.0f;
  for (int c = 0; c < 3; ++c) grey->fcolour[c] = 0.5f;
  const ULONG add = Mode("AddColourMode");
  {
    BandOut<float> out(0, 0, 1, 0, -9.0f);
    BandMsg<float> msg(image, grey, out);
    msg.Run(add);
    EXPECT_FLOAT_EQ(out.At(1, 0, 0), 0.0f + 0.5f * 1.5f);
    EXPECT_FLOAT_EQ(out.At(1, 1, 0), 0.2f + 0.5f * 1.0f);
  }
  // A colour layer put together by hand, with the fields not set here left zero. Its plane
  // pointers lead to local arrays, so r, g, b and the row tables have to live until the last Run.
  Qv_Image colour{};
  colour.kind = QvImageKind_ImageLayer, colour.depth = 96, colour.width = 2, colour.height = 1;
  float r[2] = {0.25f, 1.0f}, g[2] = {0.5f, 0.5f}, b[2] = {0.0f, 2.0f};
  float *rr[1] = {r}, *gg[1] = {g}, *bb[1] = {b};
  colour.fdata_r = rr, colour.fdata_g = gg, colour.fdata_b = bb;
  colour.fcolour[0] = 1.0f, colour.fcolour[1] = 0.5f, colour.fcolour[2] = 0.25f;
  BandOut<float> out(0, 0, 1, 0, -9.0f);
  BandMsg<float> msg(image, &colour, out);
  msg.Run(add);
  EXPECT_FLOAT_EQ(out.At(0, 0, 0), 0.0f + 1.0f * 1.25f);
  // Each channel takes its own coverage. At x = 1 the picture is 51 / 255 = 0.2, and green covers
  // by 0.5: 0.2 + 0.5 x 1.5 = 0.95. Blue covers by 2, beyond 1, and is not held back: 0.2 + 0.25 x
  // 3 = 0.95.
  EXPECT_FLOAT_EQ(out.At(1, 1, 0), 0.2f + 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(out.At(2, 1, 0), 0.2f + 0.25f * 3.0f);
}

// One mode object and one message run twice, with the layer's colour changed between. A mode that
// kept something worked out from the first colour would still answer 255 the second time. Grey 127
// is used because it gives the layer's colour itself.
TEST_F(PointModes, ColouriseFollowsTheLayerColour) {
  Qv_Image *image = Picture(24, 1, 1, [](int, int, int) { return 127; });
  const UBYTE red[3] = {255, 0, 0};
  Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, red);
  ASSERT_NE(layer, nullptr);
  const ULONG mode = Mode("ColouriseMode");
  BandOut<UBYTE> out(0, 0, 0, 0, 77);
  BandMsg<UBYTE> msg(image, layer, out);
  msg.Run(mode);
  EXPECT_EQ(out.At(0, 0, 0), 255);
  // Green and blue are 0 already, so clearing red is enough to make the colour black.
  layer->colour[0] = 0;  // painted with black next
  msg.Run(mode);
  EXPECT_EQ(out.At(0, 0, 0), 0);
}

}  // namespace
}  // namespace modetest
