// The levels mode: its mappings on 8-bit and float pictures against plain
// arithmetic and pinned values (the default settings are the identity),
// the automatic levels (an empty histogram included), the black, grey and
// white point pickers, the setters' limits and scale, and its panel on the
// headless window system: a drag of the range slider's knob changes the
// setting, the sliders follow, and the layer is recomposited.
#include <cmath>
#include <cstring>

#include "Qv/NumericEdit.h"
#include "Qv/StoredText.h"
#include "Qv/Slider.h"
#include "Vls/Qv/Histogram.h"
#include "Vls/Qv/RangeSlider.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "modes/LevelsMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

using qv::modes::LevelsChannel;

// Settings of the four channels (master, red, green, blue), as integers.
struct Levels {
  LevelsChannel k[4];
};

// The 8-bit mapping in plain integer arithmetic (C++ division truncates
// toward zero, as each step does).
int Map8(int v, const LevelsChannel &k) {
  const int lo = int(k.lo), hi = int(k.hi), olo = int(k.olo), ohi = int(k.ohi);
  const int u = (v - lo) * 255 / std::max(hi - lo, 1);
  int w = 0;
  if (u > 0) w = k.gamma == 1.0f ? u : int(std::floor(std::pow(u / 255.0, 1.0 / k.gamma) * 255.0 + 1e-9));
  w = std::clamp(w, 0, 255);
  return std::clamp((ohi - olo) * w / 255 + olo, 0, 255);
}
double MapF(double v, const LevelsChannel &k) {
  const double range = k.hi == k.lo ? 1.0 : double(k.hi) - k.lo;
  const double a = std::pow(std::max((v - k.lo) / range, 0.0), 1.0 / k.gamma);
  return k.olo + (double(k.ohi) - k.olo) * a;
}

// Level x in red, 255 - x in green, 7x mod 256 in blue.
int Pixel(int c, int x, int) { return c == 0 ? x : c == 1 ? 255 - x : (x * 7) % 256; }

class LevelsModeTest : public ModeFixture {
 protected:
  // The mode with the settings, each setter sent as the panel would.
  ULONG LevelsWith(const Levels &s) {
    const ULONG mode = Mode("LevelsMode");
    for (int c = 0; c < 4; ++c) {
      const LevelsChannel &k = s.k[c];
      const float f[5] = {k.lo, k.gamma, k.hi, k.olo, k.ohi};
      // Highs first, so that no low is held below its default high.
      for (int i : {2, 4, 0, 3, 1}) Qv_DoMethod(mode, Qv_LevelsChannelSetter(c, i), Qv_FloatToULONG(f[i]));
    }
    return mode;
  }
  static float Get(ULONG mode, int c, int f) {
    return Qv_ULONGToFloat(ULONG(Qv_DoMethod(mode, Qv_LevelsChannelSetter(c, f) + 10)));
  }
};

LevelsChannel Ch(float lo, float gamma, float hi, float olo = 0, float ohi = 255) { return {lo, gamma, hi, olo, ohi}; }
const LevelsChannel kDefault{};

const struct Case {
  const char *name;
  Levels levels;
  // Pinned: level in, channel (0 red), level out.
  std::vector<std::array<int, 3>> pinned;
} kCases[] = {
    {"defaults", {{kDefault, kDefault, kDefault, kDefault}}, {{0, 0, 0}, {128, 0, 128}, {255, 0, 255}, {1, 0, 1}}},
    {"master input 50..200",
     {{Ch(50, 1, 200), kDefault, kDefault, kDefault}},
     {{10, 0, 0}, {50, 0, 0}, {125, 0, 127}, {200, 0, 255}, {210, 0, 255}}},
    {"master gamma 2", {{Ch(0, 2, 255), kDefault, kDefault, kDefault}}, {{64, 0, 127}, {128, 0, 180}, {255, 0, 255}}},
    {"red output 20..220",
     {{kDefault, Ch(0, 1, 255, 20, 220), kDefault, kDefault}},
     {{0, 0, 20}, {128, 0, 120}, {255, 0, 220}}},
    {"every channel",
     {{Ch(10, 0.8f, 240, 5, 250), Ch(30, 1.5f, 200), Ch(0, 1, 128, 64, 192), Ch(100, 0.5f, 101, 0, 255)}},
     {}},
};

TEST_F(LevelsModeTest, EightBitMappingMatchesPlainArithmetic) {
  Qv_Image *image = Picture(24, 256, 1, Pixel);
  ASSERT_NE(image, nullptr);
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const ULONG mode = LevelsWith(c.levels);
    BandOut<UBYTE> out(0, 0, 255, 0, 7);
    BandMsg<UBYTE> msg(image, nullptr, out);
    msg.Run(mode);
    int wrong = 0;
    for (int x = 0; x < 256; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        const int in = Pixel(ch, x, 0);
        wrong += out.At(ch, x, 0) != Map8(Map8(in, c.levels.k[0]), c.levels.k[ch + 1]);
      }
    EXPECT_EQ(wrong, 0);
    for (const auto &[in, ch, expected] : c.pinned) EXPECT_EQ(out.At(ch, in, 0), expected) << "level " << in;
  }
}

TEST_F(LevelsModeTest, FloatMappingMatchesPlainArithmetic) {
  Qv_Image *image = Picture(96, 256, 1, Pixel);
  ASSERT_NE(image, nullptr);
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const ULONG mode = LevelsWith(c.levels);
    Qv_DoMethod(mode, Qv_SetModeImage, image);  // the float scale: levels 0..1
    EXPECT_FLOAT_EQ(Get(mode, 0, 2), c.levels.k[0].hi / 255.0f);
    BandOut<float> out(0, 0, 255, 0, -7.0f);
    BandMsg<float> msg(image, nullptr, out);
    msg.Run(mode);
    Levels unit = c.levels;
    for (auto &k : unit.k) k = {k.lo / 255, k.gamma, k.hi / 255, k.olo / 255, k.ohi / 255};
    int wrong = 0;
    for (int x = 0; x < 256; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        const double in = Pixel(ch, x, 0) / 255.0;
        const double expected = MapF(MapF(in, unit.k[0]), unit.k[ch + 1]);
        // Relative: a narrow input range under a gamma below 1 gives values far above 1.
        wrong += std::abs(out.At(ch, x, 0) - expected) > 1e-4 * std::max(1.0, std::abs(expected));
      }
    EXPECT_EQ(wrong, 0);
    if (std::string(c.name) == "defaults") {
      for (int x : {0, 128, 255}) EXPECT_FLOAT_EQ(out.At(0, x, 0), float(x) / 255.0f);
    }
  }
}

TEST_F(LevelsModeTest, GreyPicturesGoThroughTheMasterAlone) {
  for (ULONG depth : {8u, 32u}) {
    SCOPED_TRACE(depth);
    Qv_Image *image = Picture(depth, 256, 1, Pixel);
    ASSERT_NE(image, nullptr);
    const Levels s{{Ch(20, 1, 220), Ch(0, 1, 255, 100, 110), kDefault, kDefault}};
    const ULONG mode = LevelsWith(s);
    if (depth == 32) Qv_DoMethod(mode, Qv_SetModeImage, image);
    for (int x : {0, 20, 120, 220, 255}) {
      if (depth == 8) {
        BandOut<UBYTE> out(x, 0, x, 0, 7);
        BandMsg<UBYTE> msg(image, nullptr, out);
        msg.Run(mode);
        EXPECT_EQ(out.At(3, x, 0), Map8(x, s.k[0])) << x;
      } else {
        BandOut<float> out(x, 0, x, 0, -7.0f);
        BandMsg<float> msg(image, nullptr, out);
        msg.Run(mode);
        EXPECT_NEAR(out.At(3, x, 0), MapF(x / 255.0, Ch(20 / 255.f, 1, 220 / 255.f, 0, 1)), 1e-5) << x;
      }
    }
  }
}

TEST_F(LevelsModeTest, AutomaticLevels) {
  // 1 % of the pixels at level 0, the rest at 100: 0.5 % from either end.
  Qv_Image *image = Picture(24, 100, 10, [](int, int x, int y) { return x == 0 && y == 0 ? 0 : x < 1 ? 0 : 100; });
  ASSERT_NE(image, nullptr);
  const ULONG mode = Mode("LevelsMode");
  Qv_DoMethod(mode, Qv_SetModeImage, image);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetLevelsAutoLow), 0u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetLevelsAutoHigh), 100u);
  // Binding changes no setting; the command applies them to the master.
  EXPECT_FLOAT_EQ(Get(mode, 0, 2), 255.0f);
  Qv_DoMethod(mode, Qv_AutoLevels);
  EXPECT_FLOAT_EQ(Get(mode, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Get(mode, 0, 2), 100.0f);
  Qv_DoMethod(mode, Qv_ResetLevels);
  EXPECT_FLOAT_EQ(Get(mode, 0, 2), 255.0f);

  // An empty histogram gives the full range, and automatic levels then
  // change nothing.
  ULONG empty[256] = {};
  LONG low = -1, high = -1;
  qv::modes::AutoLevelsOf(empty, 5, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
  const ULONG unbound = Mode("LevelsMode");
  Qv_DoMethod(unbound, Qv_AutoLevels);
  for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(Get(unbound, 0, f), Get(Mode("LevelsMode"), 0, f)) << f;
}

TEST_F(LevelsModeTest, PickersSetTheBlackGreyAndWhitePoints) {
  Qv_Image *image = Picture(24, 4, 4, Pixel);
  ASSERT_NE(image, nullptr);
  const ULONG mode = Mode("LevelsMode");
  Qv_DoMethod(mode, Qv_SetModeImage, image);
  auto pick = [&](int picker, ULONG rgb) {
    Qv_DoMethod(mode, Qv_SetLevelsPicker, picker);
    Qv_DoMethod(mode, Qv_LevelsColourPicked, rgb, 0, 0, 0, 0, 0);
  };
  pick(0, 10 | 20 << 8 | 30 << 16);
  EXPECT_FLOAT_EQ(Get(mode, 1, 0), 10.0f);
  EXPECT_FLOAT_EQ(Get(mode, 2, 0), 20.0f);
  EXPECT_FLOAT_EQ(Get(mode, 3, 0), 30.0f);
  pick(2, 200 | 210 << 8 | 220 << 16);
  EXPECT_FLOAT_EQ(Get(mode, 1, 2), 200.0f);
  EXPECT_FLOAT_EQ(Get(mode, 3, 2), 220.0f);
  EXPECT_FLOAT_EQ(Get(mode, 1, 0), 0.0f) << "the white point starts from the input lows reset";
  // A neutral grey leaves every gamma 1; a reddish one raises red's.
  pick(1, 128 | 128 << 8 | 128 << 16);
  for (int c = 1; c < 4; ++c) EXPECT_NEAR(Get(mode, c, 1), 1.0f, 1e-5) << c;
  pick(1, 160 | 128 << 8 | 128 << 16);
  const double lum = (212671.0 * 160 + 715160.0 * 128 + 72169.0 * 128) * 1e-6;
  EXPECT_NEAR(Get(mode, 1, 1), std::log(160 / 255.0) / std::log(lum / 255.0), 1e-4);
}

TEST_F(LevelsModeTest, SettersKeepLowsBelowHighs) {
  const ULONG mode = Mode("LevelsMode");
  Qv_DoMethod(mode, Qv_SetLevelsChannel, 2);
  Qv_DoMethod(mode, Qv_SetLevelsInputHigh, Qv_FloatToULONG(90.0f));
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(mode, Qv_SetLevelsInputLow, Qv_FloatToULONG(120.0f)))), 90.0f);
  EXPECT_FLOAT_EQ(Get(mode, 2, 0), 90.0f);
  EXPECT_FLOAT_EQ(Get(mode, 0, 0), 0.0f) << "the master is not the current channel";
  Qv_DoMethod(mode, Qv_SetLevelsOutputLow, Qv_FloatToULONG(60.0f));
  Qv_DoMethod(mode, Qv_SetLevelsOutputHigh, Qv_FloatToULONG(30.0f));
  EXPECT_FLOAT_EQ(Get(mode, 2, 4), 60.0f);
  Qv_DoMethod(mode, Qv_SetLevelsGamma, Qv_FloatToULONG(0.0f));
  EXPECT_FLOAT_EQ(Get(mode, 2, 1), 0.001f);
}

TEST_F(LevelsModeTest, FloatSettingsSurviveStoredTextAndBindingAgain) {
  Qv_Image *image = Picture(96, 4, 4, Pixel);
  ASSERT_NE(image, nullptr);
  const Levels s{{Ch(20, 1.5f, 220), Ch(0, 1, 255, 10, 200), kDefault, Ch(5, 0.7f, 250)}};
  const ULONG mode = LevelsWith(s);
  Qv_DoMethod(mode, Qv_SetModeImage, image);
  ULONG size = 0;
  STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
  ASSERT_NE(text, nullptr);
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  Qv_FreeStoredObjectBuffer(text);
  const ULONG again = Qv_CreateObjectsFromString(copy.data());
  ASSERT_NE(again, 0u) << copy.data();
  modes_.push_back(again);
  // A layer read from a file is bound after its mode's settings are set.
  Qv_DoMethod(again, Qv_SetModeImage, image);
  for (int c = 0; c < 4; ++c)
    for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(Get(again, c, f), Get(mode, c, f)) << c << " " << f << copy.data();
  EXPECT_FLOAT_EQ(Get(again, 0, 2), 220.0f / 255.0f);
}

class LevelsPanel : public LevelsModeTest {
 protected:
  void SetUp() override {
    LevelsModeTest::SetUp();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    ASSERT_EQ(Qv_InitRangeSliderClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitHistogramClass(Qv_GetGlobalData()), 1u);
  }
  void TearDown() override {
    for (ULONG mode : modes_) Qv_DisposeObject(mode);
    modes_.clear();
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    images_.clear();
    FinishPendingWork();
    Qv_CleanupHistogramClass();
    Qv_CleanupRangeSliderClass();
    cleanup_graphics();
    LevelsModeTest::TearDown();
  }
};

TEST_F(LevelsPanel, ARangeSliderKnobChangesTheSettingAndRecompositesTheLayer) {
  const int w = 16, h = 4;
  Qv_Image *image = Picture(24, w, h, [](int c, int x, int y) { return Pixel(c, x * 16 + y, 0); });
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AddImageToList(image));
  const UBYTE colour[3] = {0, 0, 0};
  Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, colour);
  ASSERT_NE(layer, nullptr);
  layer->mode = Qv_CreateObject("LevelsMode");
  ASSERT_NE(layer->mode, 0u);
  std::snprintf(layer->mode_name, sizeof(layer->mode_name), "LevelsMode");
  Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
  const ULONG panel = ULONG(Qv_DoMethod(layer->mode, Qv_GetModePanel));
  ASSERT_NE(panel, 0u);
  const ULONG range = FindOfClass(panel, Qv_RangeSliderClassID);
  ASSERT_NE(range, 0u) << "the master's page holds a range slider";
  EXPECT_NE(FindOfClass(panel, Qv_HistogramClassID), 0u);
  // The first value control: the master's input low.
  const ULONG low_slider = FindOfClass(panel, Qv_NumericEditClassID);
  ASSERT_NE(low_slider, 0u);

  // The user drags the low knob to 64, as the slider tells it.
  Qv_DoNotify(range, Qv_SetRangeSliderLow, Qv_FloatToULONG(64.0f));
  EXPECT_FLOAT_EQ(Get(layer->mode, 0, 0), 64.0f);
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(low_slider, Qv_GetSliderValue))), 64.0f) << "the slider follows";
  // The low slider moves the knob back.
  Qv_DoMethod(low_slider, Qv_SetSliderValue, Qv_FloatToULONG(32.0f));
  EXPECT_FLOAT_EQ(Get(layer->mode, 0, 0), 32.0f);
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(range, Qv_GetRangeSliderLow))), 32.0f);

  const LevelsChannel master = Ch(32, 1, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int expected = Map8(Pixel(0, x * 16 + y, 0), master);
      ASSERT_TRUE(imgtest::Eventually([&] { return CompositedRedAt(image, x, y) == expected; }))
          << x << "," << y << ": " << CompositedRedAt(image, x, y) << " != " << expected;
    }
}

}  // namespace
}  // namespace modetest
