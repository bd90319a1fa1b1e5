// One sweep over every filter class: the same picture through one band, a
// tenth of the height at a time, single rows in order and backwards, and a
// pass that starts right of column 0 gives the same pixels, at every depth,
// reading only rows and columns inside the picture; values beyond the
// panel's ranges are clamped, also through stored text, and a filter at its
// extremes runs clean. A new filter class adds its row to kFilters.
#include "Qv/StoredText.h"
#include "modes/BlurMode.h"
#include "modes/EdgeDetectMode.h"
#include "modes/GaussianBlurMode.h"
#include "modes/GlowEdgesMode.h"
#include "modes/MotionBlurMode.h"
#include "modes/filterkit.h"
#include "modes/modes_testutil.h"
#include "modes/visionbands.h"

namespace modetest {
namespace {

using namespace qv::modes;

IPTR F(float v) { return Qv_FloatToULONG(v); }
IPTR L(LONG v) { return qv::ToWord(v); }

struct Setting {
  ULONG setter;
  IPTR value;
};
struct Extreme {
  ULONG setter;
  IPTR given;
  ULONG getter;
  IPTR kept;  // float bits for a float attribute
};
struct FilterClass {
  const char *name;
  std::vector<Setting> settings;  // what the sweep runs with
  std::vector<Extreme> extremes;  // values beyond the ranges, and where they land
  ULONG depths = 15;  // the depths it filters (bits: 8, 24, 32, 96); others pass through
};

const FilterClass kFilters[] = {
    {"BlurMode",
     {{Qv_SetModeXRadius, 4}, {Qv_SetModeYRadius, 2}},
     {{Qv_SetModeXRadius, 100000, Qv_GetModeXRadius, 255},
      {Qv_SetModeYRadius, L(-7), Qv_GetModeYRadius, 0}}},
    {"FireBlurMode",
     {{Qv_SetModeXRadius, 1}, {Qv_SetModeYRadius, 3}},
     {{Qv_SetModeXRadius, 300, Qv_GetModeXRadius, 255}}},
    {"GlowMode",
     {{Qv_SetModeXRadius, 2}, {Qv_SetModeYRadius, 0}},
     {{Qv_SetModeYRadius, 4000, Qv_GetModeYRadius, 255}}},
    {"HSVBlurMode",
     {{Qv_SetModeXRadius, 3}, {Qv_SetModeYRadius, 3}},
     {{Qv_SetModeXRadius, L(-1), Qv_GetModeXRadius, 0}}},
    {"GaussianBlurMode",
     {{Qv_SetGaussianBlurRadius, F(2.7f)}},
     {{Qv_SetGaussianBlurRadius, F(1e9f), Qv_GetGaussianBlurRadius, F(255.0f)},
      {Qv_SetGaussianBlurRadius, F(-3.0f), Qv_GetGaussianBlurRadius, F(0.01f)}}},
    {"UnsharpMaskMode",
     {{Qv_SetGaussianBlurRadius, F(1.2f)}, {Qv_SetModeAmount, 150}, {Qv_SetModeThreshold, 4}},
     {{Qv_SetModeAmount, 70000, Qv_GetModeAmount, 500},
      {Qv_SetModeThreshold, L(-5), Qv_GetModeThreshold, 0},
      {Qv_SetGaussianBlurRadius, F(1000.0f), Qv_GetGaussianBlurRadius, F(255.0f)}}},
    {"MotionBlurMode",
     {{Qv_SetDirectionalBlurLength, 5}, {Qv_SetDirectionalBlurAngle, 30}},
     {{Qv_SetDirectionalBlurLength, 1000, Qv_GetDirectionalBlurLength, 255},
      {Qv_SetDirectionalBlurLength, L(-3), Qv_GetDirectionalBlurLength, 1},
      {Qv_SetDirectionalBlurAngle, 5000, Qv_GetDirectionalBlurAngle, 360}}},
    {"PanBlurMode",
     {{Qv_SetDirectionalBlurLength, 3}, {Qv_SetDirectionalBlurAngle, 100}},
     {{Qv_SetDirectionalBlurLength, 0, Qv_GetDirectionalBlurLength, 1}}},
    {"EdgeDetectMode",
     {{Qv_SetEdgeDetectStrength, 9}},
     {{Qv_SetEdgeDetectStrength, 300, Qv_GetEdgeDetectStrength, 255},
      {Qv_SetEdgeDetectInvert, 7, Qv_GetEdgeDetectInvert, 1}},
     3},
    {"EmbossMode",
     {{Qv_SetModeAngle, 60}, {Qv_SetModeRadius, 3}, {Qv_SetModeAmount, 150}},
     {{Qv_SetModeRadius, 1000, Qv_GetModeRadius, 128},
      {Qv_SetModeAmount, L(-900), Qv_GetModeAmount, L(-200)},
      {Qv_SetModeColourMode, 5, Qv_GetModeColourMode, 1}}},
    {"BasReliefMode",
     {{Qv_SetModeAngle, 200}, {Qv_SetModeRadius, 4}},
     {{Qv_SetModeRadius, 0, Qv_GetModeRadius, 1}, {Qv_SetModeAmount, 300, Qv_GetModeAmount, 100}}},
    {"GlowEdgesMode",
     {{Qv_SetGlowEdgesWidth, 3}, {Qv_SetGlowEdgesBrightness, 120}},
     {{Qv_SetGlowEdgesWidth, 99, Qv_GetGlowEdgesWidth, 7},
      {Qv_SetGlowEdgesBrightness, 1, Qv_GetGlowEdgesBrightness, 40}}},
    {"DoubleVisionMode",
     {{Qv_SetVisionPercent, 30}, {Qv_SetVisionAngle, 70}, {Qv_SetVisionStyle, 0}},
     {{Qv_SetVisionPercent, 0, Qv_GetVisionPercent, 1},
      {Qv_SetVisionAngle, L(-1000), Qv_GetVisionAngle, L(-360)}},
     3},
    {"TripleVisionMode",
     {{Qv_SetVisionPercent, 30}, {Qv_SetVisionAngle, 70}, {Qv_SetVisionStyle, 2}},
     {{Qv_SetVisionStyle, 9, Qv_GetVisionStyle, 2}},
     3},
    {"QuadVisionMode",
     {{Qv_SetVisionPercent, 25}, {Qv_SetVisionAngle, 10}, {Qv_SetVisionStyle, 1}},
     {{Qv_SetVisionPercent, 500, Qv_GetVisionPercent, 100}},
     3},
    {"PentaVisionMode",
     {{Qv_SetVisionPercent, 20}, {Qv_SetVisionAngle, 45}, {Qv_SetVisionStyle, 1}},
     {{Qv_SetVisionPercent, 500, Qv_GetVisionPercent, 100},
      {Qv_SetVisionStyle, L(-1), Qv_GetVisionStyle, 0}},
     3},
    {"OctaVisionMode",
     {{Qv_SetVisionPercent, 35}, {Qv_SetVisionAngle, 300}, {Qv_SetVisionStyle, 2}},
     {{Qv_SetVisionPercent, 500, Qv_GetVisionPercent, 100}},
     3},
    {"NonaVisionMode",
     {{Qv_SetVisionPercent, 15}, {Qv_SetVisionAngle, 45}, {Qv_SetVisionStyle, 0}},
     {{Qv_SetVisionStyle, 3, Qv_GetVisionStyle, 2}},
     3},
};

int SweepPattern(int c, int x, int y) {
  const int v = (c * 71 + x * 37 + y * 53 + x * y * 7) % 251;
  return v == FakeRows::kPoison ? v + 1 : v;
}

class FilterSweep : public ModeFixture {
 protected:
  ULONG Filter(const FilterClass &f) {
    const ULONG mode = Mode(f.name);
    if (mode)
      for (const Setting &s : f.settings) Qv_DoMethod(mode, s.setter, s.value);
    return mode;
  }
};

template <class T>
void ExpectSame(const std::vector<T> &got, const std::vector<T> &want, const char *what,
                const char *name, ULONG depth) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if constexpr (sizeof(T) == 1)
      ASSERT_EQ(got[i], want[i]) << name << " depth " << depth << " " << what << " at " << i;
    else
      ASSERT_NEAR(got[i], want[i], 1e-5 * std::max(1.0f, std::fabs(want[i])))
          << name << " depth " << depth << " " << what << " at " << i;
  }
}

TEST_F(FilterSweep, EveryBandingGivesThePixelsOfOneBand) {
  const int w = 41, h = 27;
  for (const FilterClass &f : kFilters) {
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      Qv_Image *image = Picture(depth, w, h, SweepPattern);
      ASSERT_NE(image, nullptr);
      const ULONG mode = Filter(f);
      ASSERT_NE(mode, 0u) << f.name;
      const bool fl = depth >= 32;
      FakeRows fake(w, h, fl, SweepPattern, depth == 8 || depth == 32 ? 1 : 3);
      auto sweep = [&](auto tag) {
        using T = decltype(tag);
        const std::vector<T> one = FilterPass<T>(mode, image, fake, 0, w - 1, h, false);
        ExpectSame(FilterPass<T>(mode, image, fake, 0, w - 1, h / 10, false), one, "tenths", f.name, depth);
        ExpectSame(FilterPass<T>(mode, image, fake, 0, w - 1, 1, false), one, "rows", f.name, depth);
        ExpectSame(FilterPass<T>(mode, image, fake, 0, w - 1, 1, true), one, "rows backwards", f.name,
                   depth);
        // Columns 9.. of every plane and row.
        const std::vector<T> right = FilterPass<T>(mode, image, fake, 9, w - 1, 1, false);
        std::vector<T> want;
        for (size_t row = 0; row < one.size() / size_t(w); ++row)
          want.insert(want.end(), one.begin() + row * size_t(w) + 9, one.begin() + (row + 1) * size_t(w));
        ExpectSame(right, want, "x1 > 0", f.name, depth);
        // The filter changed the picture somewhere.
        size_t changed = 0;
        for (size_t i = 0; i < one.size(); ++i) {
          const int planes = depth == 8 || depth == 32 ? 1 : 3;
          const size_t plane = i / size_t(w * h), rest = i % size_t(w * h);
          const int c = planes == 1 ? 0 : int(plane);
          const T in = fl ? T(SweepPattern(c, int(rest % w), int(rest / w)) / 255.0f)
                          : T(SweepPattern(c, int(rest % w), int(rest / w)));
          changed += one[i] != in;
        }
        const ULONG bit = depth == 8 ? 1 : depth == 24 ? 2 : depth == 32 ? 4 : 8;
        if (f.depths & bit)
          EXPECT_GT(changed, one.size() / 4) << f.name << " depth " << depth;
        else
          EXPECT_EQ(changed, 0u) << f.name << " depth " << depth;
      };
      if (fl)
        sweep(float{});
      else
        sweep(UBYTE{});
      EXPECT_TRUE(fake.AllInside()) << f.name << " depth " << depth;
    }
  }
}

TEST_F(FilterSweep, SettingsClampAndSurviveStoredText) {
  for (const FilterClass &f : kFilters) {
    for (const Extreme &e : f.extremes) {
      const ULONG mode = Filter(f);
      ASSERT_NE(mode, 0u) << f.name;
      Qv_DoMethod(mode, e.setter, e.given);
      EXPECT_EQ(ULONG(Qv_DoMethod(mode, e.getter)), ULONG(e.kept)) << f.name;
      ULONG size = 0;
      STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
      ASSERT_NE(text, nullptr);
      std::vector<char> copy(text, text + std::strlen(text) + 1);
      Qv_FreeStoredObjectBuffer(text);
      const ULONG again = Qv_CreateObjectsFromString(copy.data());
      ASSERT_NE(again, 0u) << copy.data();
      modes_.push_back(again);
      EXPECT_EQ(ULONG(Qv_DoMethod(again, e.getter)), ULONG(e.kept)) << copy.data();
      for (const Extreme &other : f.extremes)
        EXPECT_EQ(Qv_DoMethod(again, other.getter), Qv_DoMethod(mode, other.getter)) << copy.data();
      // At its extremes the filter reads only inside a small picture.
      for (ULONG depth : {24u, 96u}) {
        Qv_Image *image = Picture(depth, 6, 5, SweepPattern);
        ASSERT_NE(image, nullptr);
        FakeRows fake(6, 5, depth == 96, SweepPattern);
        if (depth == 96)
          FilterPass<float>(again, image, fake, 0, 5, 2, false);
        else
          FilterPass<UBYTE>(again, image, fake, 0, 5, 2, false);
        EXPECT_TRUE(fake.AllInside()) << f.name;
      }
    }
  }
}

TEST_F(FilterSweep, EveryFilterHasALivePanel) {
  for (const FilterClass &f : kFilters) {
    const ULONG mode = Filter(f);
    ASSERT_NE(mode, 0u) << f.name;
    const ULONG panel = Qv_DoMethod(mode, Qv_GetModePanel);
    EXPECT_NE(panel, 0u) << f.name;
    // Not the default "no settings" panel: it has a row per control.
    EXPECT_NE(Qv_DoMethod(panel, Qv_GetFirstItem), 0u) << f.name;
  }
}

}  // namespace
}  // namespace modetest
