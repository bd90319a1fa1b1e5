// The application's gadgets: the range slider's geometry and its drags on
// a window, the histogram's scale and bars, and the display calibration's
// gamma and test pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Qv/Window.h"
#include "Vls/Qv/CalibrateGamma.h"
#include "Vls/Qv/Histogram.h"
#include "Vls/Qv/RangeSlider.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"
#include "tests/shell/shell_testutil.h"

namespace {

constexpr LONG kHandle = 10;

TEST(RangeSliderGeometry, PositionsOfTheThreeHandles) {
  struct Case {
    Qv_RangeSliderValues v;
    LONG width;
    LONG low, gamma, high;
  };
  const Case cases[] = {
      // The defaults in a box 120 wide: 0.5^0.5 x 101 = 71.4.
      {{0, 1, 0, 0.5f, 1}, 120, 0, 71, 100},
      // A levels scale: 255 wide over 255 values.
      {{0, 255, 51, 1, 204}, 275, 51, 128, 204},  // 0.5 x 154 + 51 = 128
      // A span below 1 is used as it is: 0.25 of 0.5 is half the width.
      {{0, 0.5f, 0.25f, 0, 0.5f}, 120, 50, 101, 100},
      // An empty or reversed scale puts every handle at the start.
      {{3, 3, 3, 1, 3}, 120, 0, 0, 0},
      {{5, 1, 2, 1, 4}, 120, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const Qv_RangeSliderPositions p = Qv__RangeSliderPositions(c.v, c.width, kHandle);
    EXPECT_EQ(p.Low, c.low) << c.width << " " << c.v.Max;
    EXPECT_EQ(p.Gamma, c.gamma) << c.width << " " << c.v.Max;
    EXPECT_EQ(p.High, c.high) << c.width << " " << c.v.Max;
  }
  // A gamma drag with low equal to high keeps the gamma.
  EXPECT_FLOAT_EQ(Qv__RangeSliderGammaAt({0, 1, 0.5f, 0.7f, 0.5f}, 0.5f), 0.7f);
  // At the low end the gamma stays finite.
  EXPECT_TRUE(std::isfinite(Qv__RangeSliderGammaAt({0, 1, 0, 0.5f, 1}, 0)));
}

class GadgetWindow : public shelltest::ProgramFixture {
 protected:
  // A window holding the gadget, open and laid out.
  void Open(ULONG gadget, LONG width) {
    window = Qv_CreateObject("Window", Qv_SetWindowX, 10, Qv_SetWindowY, 10, Qv_SetWindowDefaultW, width,
                             Qv_SetWindowTitle, "Gadget");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(Qv_DoMethod(window, Qv_AddTail, gadget));
    Qv_DoMethod(screen, Qv_AddTail, window);
    Qv_DoMethod(window, Qv_OpenObject);
    Qv_DoMethod(window, Qv_OpenWindow);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; }));
    host = Qv_WindowHostWindow(window);
    Sync();
  }
  void Sync() {
    Qv_SyncWindow(host);
    Qv_SyncWindowObject(window, 2000);
    Qv_SyncWindow(host);
  }
  void TearDown() override {
    if (window) {
      Qv_DoMethod(screen, Qv_Remove, window);
      Qv_DisposeObject(window);
    }
    ProgramFixture::TearDown();
  }
  const Qv_ObjectBox *Box(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }
  ULONG window = 0;
  Window *host = nullptr;
};

float FloatOf(ULONG object, ULONG getter) { return Qv_ULONGToFloat(Qv_DoMethod(object, getter)); }

TEST_F(GadgetWindow, RangeSliderHandlesFollowTheDrags) {
  const ULONG slider = Qv_CreateObject("RangeSlider");
  ASSERT_NE(slider, 0u);
  Open(slider, 300);
  const Qv_ObjectBox *b = Box(slider);
  ASSERT_GE(b->Width - 2 * kHandle, 100);
  // One unit of the scale a pixel: low 0, high 100 of a scale as wide as
  // the usable width.
  const LONG usable = b->Width - 2 * kHandle;
  Qv_DoMethod(slider, Qv_SetRangeSliderMax, Qv_FloatToULONG(float(usable)));
  Qv_DoMethod(slider, Qv_SetRangeSliderHigh, Qv_FloatToULONG(100.0f));
  Qv_DoMethod(slider, Qv_SetRangeSliderGamma, Qv_FloatToULONG(1.0f));
  const LONG origin = b->X + kHandle, y = b->Y + b->Height / 2;
  const auto press = [&](LONG d) {
    Qv_InjectMotion(host, WORD(origin + d), WORD(y), 0);
    Qv_InjectButton(host, WORD(origin + d), WORD(y), 1, TRUE, 0);
    Sync();
  };
  const auto move = [&](LONG d) {
    Qv_InjectMotion(host, WORD(origin + d), WORD(y), qv::platform::kStateButton1);
    Sync();
  };
  const auto release = [&](LONG d) {
    Qv_InjectButton(host, WORD(origin + d), WORD(y), 1, FALSE, qv::platform::kStateButton1);
    Sync();
  };

  // The gamma handle sits at 0.5^1 x 101 = 50.
  press(50);
  move(25);  // a quarter of low .. high
  EXPECT_NEAR(FloatOf(slider, Qv_GetRangeSliderGamma), 2.0f, 1e-5);
  move(50);  // the middle
  EXPECT_NEAR(FloatOf(slider, Qv_GetRangeSliderGamma), 1.0f, 1e-5);
  release(50);

  // The low handle dragged past the high one stops at it; the high handle
  // dragged below low stops there.
  press(-2);
  move(180);
  EXPECT_FLOAT_EQ(FloatOf(slider, Qv_GetRangeSliderLow), 100.0f);
  release(180);
  Qv_DoMethod(slider, Qv_SetRangeSliderLow, Qv_FloatToULONG(40.0f));
  press(102);
  move(10);
  EXPECT_FLOAT_EQ(FloatOf(slider, Qv_GetRangeSliderHigh), 40.0f);
  release(10);

  // A press on no handle starts no drag.
  const float low = FloatOf(slider, Qv_GetRangeSliderLow), high = FloatOf(slider, Qv_GetRangeSliderHigh);
  press(usable - 1);
  move(5);
  release(5);
  EXPECT_FLOAT_EQ(FloatOf(slider, Qv_GetRangeSliderLow), low);
  EXPECT_FLOAT_EQ(FloatOf(slider, Qv_GetRangeSliderHigh), high);
}

TEST(HistogramBars, ScaledToThe95thPercentileAndClipped) {
  // All zero: no bars.
  const std::vector<ULONG> zeros(256, 0);
  EXPECT_EQ(Qv__HistogramScale(zeros.data(), 256), 1u);
  for (LONG bar : Qv__HistogramBars(zeros.data(), 256, 64, 40)) EXPECT_EQ(bar, 0);

  // Counts 1..100 with one spike: the scale is the count at index 95 of the
  // sorted counts (96); the spike is clipped to the full height.
  std::vector<ULONG> counts(100);
  for (ULONG i = 0; i < 100; ++i) counts[i] = i + 1;
  counts[10] = 1000000;
  std::vector<ULONG> sorted = counts;
  std::sort(sorted.begin(), sorted.end());
  const ULONG scale = sorted[95];
  EXPECT_EQ(Qv__HistogramScale(counts.data(), 100), scale);
  const std::vector<LONG> bars = Qv__HistogramBars(counts.data(), 100, 100, 50);
  ASSERT_EQ(bars.size(), 100u);
  EXPECT_EQ(bars[10], 50);                       // the spike, clipped
  EXPECT_EQ(bars[0], LONG(1 * 50 / scale));      // count 1
  EXPECT_EQ(bars[94], LONG(95 * 50 / scale));
  EXPECT_EQ(bars[99], 50);                       // above the scale
  // Two columns a bin when the area is wider than the table.
  const std::vector<LONG> wide = Qv__HistogramBars(counts.data(), 100, 200, 50);
  EXPECT_EQ(wide[189], bars[94]);
}

TEST_F(GadgetWindow, HistogramTableAndEntries) {
  const ULONG histogram = Qv_CreateObject("Histogram");
  ASSERT_NE(histogram, 0u);
  // No table yet: entries answer -1.
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(histogram, Qv_SetHistogramEntry, 3, 9)), -1);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(histogram, Qv_GetHistogramEntry, 3)), -1);
  auto *table = Qv_WordToPtr<ULONG>(Qv_DoMethod(histogram, Qv_GetHistogramTable));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Qv_DoMethod(histogram, Qv_GetHistogramTable), reinterpret_cast<IPTR>(table));  // made once
  EXPECT_EQ(Qv_DoMethod(histogram, Qv_SetHistogramEntry, 255, 9), 1u);
  EXPECT_EQ(table[255], 9u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(histogram, Qv_GetHistogramEntry, 256)), -1);
  for (ULONG i = 0; i < 256; ++i) table[i] = i == 200 ? 1000000 : 10;
  Open(histogram, 300);
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, histogram, Qv_DrawObject, 0);
  Sync();
  // The spike's column is drawn to the top of the inner area, the others
  // to the full height too (every other count is the scale).
  const Qv_ObjectBox *b = Box(histogram);
  const LONG column = b->X + b->Width / 2, top = b->Y + 4;
  EXPECT_EQ(Qv_ShownPixel(host, WORD(column), WORD(top)), 0u);  // pen 1: black
}

TEST(Calibration, GammaOfALevel) {
  struct Case {
    ULONG level;
    float gamma;
  };
  const Case cases[] = {
      {127, 1.006f},  // ln(127/255) / ln(0.5)
      {186, 0.455f},  // the exponent 1 / 2.2
      {255, 0.0f},
      {1, 7.994f},
      {0, 7.994f},    // counted as 1
  };
  for (const Case &c : cases) EXPECT_NEAR(Qv__CalibrationGamma(c.level), c.gamma, 0.001f) << c.level;
}

TEST_F(GadgetWindow, CombinedPatternSetsTheDisplayGammas) {
  const ULONG pattern = Qv_CreateObject("CalibrateGamma", Qv_SetCalibrateColour, 0xFFFFFF, Qv_SetCalibrateMode, 1,
                                        Qv_SetCalibrateRedLevel, 127, Qv_SetCalibrateGreenLevel, 186,
                                        Qv_SetCalibrateBlueLevel, 0);
  ASSERT_NE(pattern, 0u);
  Open(pattern, 120);
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, pattern, Qv_DrawObject, 0);
  Sync();
  EXPECT_NEAR(Qv_ImageBase->ChannelGamma[0], std::log(127.0 / 255) / std::log(0.5), 1e-5);
  EXPECT_NEAR(Qv_ImageBase->ChannelGamma[1], std::log(186.0 / 255) / std::log(0.5), 1e-5);
  EXPECT_NEAR(Qv_ImageBase->ChannelGamma[2], std::log(1.0 / 255) / std::log(0.5), 1e-5);
  EXPECT_EQ(Qv_ImageBase->DisplayLUTDirty, 1u);
  // The frame shows the three levels (0x00RRGGBB on the screen).
  const Qv_ObjectBox *b = Box(pattern);
  EXPECT_EQ(Qv_ShownPixel(host, WORD(b->X + 1), WORD(b->Y + 1)), (127u << 16) | (186u << 8) | 0u);
}

}  // namespace
