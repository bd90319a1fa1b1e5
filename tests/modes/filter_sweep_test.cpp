// One sweep over every filter class: the same picture through one band, a
// tenth of the height at a time, single rows in order and backwards, and a
// pass that starts right of column 0 gives the same pixels, at every depth,
// reading only rows and columns inside the picture; values beyond the
// panel's ranges are clamped, also through stored text, and a filter at its
// extremes runs clean. A new filter class adds its row to kFilters.
#include "Qv/StoredText.h"
#include "modes/AddNoiseMode.h"
#include "modes/BloomBlurMode.h"
#include "modes/BlurMode.h"
#include "modes/DisplaceMapMode.h"
#include "modes/mapreliefs.h"
#include "modes/ContourMapMode.h"
#include "modes/ConvolveMode.h"
#include "modes/CrossBlurMode.h"
#include "modes/DeinterlaceMode.h"
#include "modes/DespeckleMode.h"
#include "modes/EdgeDetectMode.h"
#include "modes/GaussianBlurMode.h"
#include "modes/GlowEdgesMode.h"
#include "modes/MakeSeamlessMode.h"
#include "modes/MaxMode.h"
#include "modes/MedianMode.h"
#include "modes/MotionBlurMode.h"
#include "modes/PolarMosaicMode.h"
#include "modes/SpherizeMode.h"
#include "modes/SwirlMode.h"
#include "modes/TwirlMode.h"
#include "modes/RandomizeMode.h"
#include "modes/RollBlurMode.h"
#include "modes/TVScanlinesMode.h"
#include "modes/filterkit.h"
#include "modes/modes_testutil.h"
#include "modes/cellbands.h"
#include "modes/starbands.h"
#include "modes/visionbands.h"
#include "modes/zoombands.h"

namespace modetest {
namespace {

using namespace qv::modes;

// Method arguments are integers, so a float setting travels as its bits. The expected values are
// made the same way, which is why the tests can compare float attributes exactly.
IPTR F(float v) { return Qv_FloatToULONG(v); }
// Signed numbers take the same route whether they are given to a setter or expected from a getter,
// so a negative limit such as -200 compares equal on both sides.
IPTR L(LONG v) { return qv::ToWord(v); }

// One method call made on a new filter object before it runs.
struct Setting {
  ULONG setter;
  IPTR value;
};
// Sending `given` to the setter must make the getter answer `kept`. For example a blur radius of
// 100000 is kept as 255 and one of -7 as 0. The tests compare the two as ULONG.
struct Extreme {
  ULONG setter;
  IPTR given;
  ULONG getter;
  IPTR kept;  // float bits for a float attribute
};
// One row of the table, filled by position, so a row that sets `panel` must also give `depths`. A
// class may have several rows, as TwirlMode does with a positive and a negative radius, to run it
// with different settings; the extremes then need to stand in only one of them.
struct FilterClass {
  const char *name;
  std::vector<Setting> settings;  // what the sweep runs with
  std::vector<Extreme> extremes;  // values beyond the ranges, and where they land
  // The bits count up from 8-bit depth: 3 means 8 and 24, 10 means 24 and 96, and 15 means all
  // four. A row with 0 states that the filter, with these settings, leaves the pixels alone at
  // every depth.
  ULONG depths = 15;  // the depths it filters (bits: 8, 24, 32, 96); others pass through
  bool panel = true;  // false: a filter without settings
};

// The settings must be strong enough to change more than a quarter of the values of a 41 x 27
// picture at each depth the row names, or the sweep fails. An extreme need not be a plain range
// limit: PlusBlurMode is given an angle of 45 and must keep 0. Each extreme is applied on top of
// the row's settings, so those settings also decide what the other getters return.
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
    {"FlipXMode", {}, {}},
    {"FlipYMode", {}, {}},
    {"SwirlMode",
     {{Qv_SetSwirlTwist, L(-40)}, {Qv_SetSwirlCentreX, 17}, {Qv_SetSwirlCentreY, 11}},
     {{Qv_SetSwirlTwist, 900, Qv_GetSwirlTwist, 255},
      {Qv_SetSwirlPercent, 0, Qv_GetSwirlPercent, 1}}},
    {"TwirlMode",
     {{Qv_SetTwirlRadius, 30}, {Qv_SetTwirlFocusX, 20}, {Qv_SetTwirlFocusY, 13},
      {Qv_SetTwirlAngle, 200}},
     {{Qv_SetTwirlRadius, L(-9000), Qv_GetTwirlRadius, L(-512)},
      {Qv_SetTwirlQuality, 4, Qv_GetTwirlQuality, 1}}},
    {"TwirlMode",
     {{Qv_SetTwirlRadius, L(-25)}, {Qv_SetTwirlFocusX, 15}, {Qv_SetTwirlFocusY, 10},
      {Qv_SetTwirlHighQuality, 1}},
     {}},
    {"SpherizeMode",
     {{Qv_SetSpherizeAmount, 60}, {Qv_SetSpherizeCentreX, 20}, {Qv_SetSpherizeCentreY, 13},
      {Qv_SetSpherizeHorizontal, 1}, {Qv_SetSpherizeVertical, 1}, {Qv_SetSpherizeAspect, 20}},
     {{Qv_SetSpherizeAmount, 0, Qv_GetSpherizeAmount, 1},
      {Qv_SetSpherizeAspect, L(-300), Qv_GetSpherizeAspect, L(-99)}}},
    {"PolarMosaicMode",
     {{Qv_SetPolarMosaicRingWidth, 3}, {Qv_SetPolarMosaicSectors, 24},
      {Qv_SetPolarMosaicCentreX, 12}, {Qv_SetPolarMosaicCentreY, 9}},
     {{Qv_SetPolarMosaicRingWidth, 0, Qv_GetPolarMosaicRingWidth, 1},
      {Qv_SetPolarMosaicSectors, 1000, Qv_GetPolarMosaicSectors, 360}}},
    {"DisplaceMapMode",
     {{Qv_SetDisplaceMapStrength, 6}, {Qv_SetDisplaceMapAngle, 40}, {Qv_SetDisplaceMapColour, 1}},
     {{Qv_SetDisplaceMapStrength, 4000, Qv_GetDisplaceMapStrength, 255},
      {Qv_SetDisplaceMapBrightMap, L(-4), Qv_GetDisplaceMapBrightMap, 0}},
     2},
    {"BumpMapMode",
     {{Qv_SetBumpMapRadius, 3}, {Qv_SetBumpMapDepth, 150}, {Qv_SetBumpMapAngle, 60}},
     {{Qv_SetBumpMapRadius, 1000, Qv_GetBumpMapRadius, 128},
      {Qv_SetBumpMapDepth, L(-900), Qv_GetBumpMapDepth, L(-200)}},
     2},
    {"ThickPaintMode", {{Qv_SetBumpMapRadius, 2}}, {}, 0},
    {"PaintTextureMode",
     {{Qv_SetBumpMapRadius, 2}, {Qv_SetBumpMapDepth, L(-80)}},
     {{Qv_SetBumpMapUseColour, 7, Qv_GetBumpMapUseColour, 1}},
     2},
    {"AddNoiseMode",
     {{Qv_SetModeAmount, 40}, {Qv_SetAddNoiseSpacing, 10}, {Qv_SetAddNoiseSeed, 7}},
     {{Qv_SetAddNoiseSpacing, 150, Qv_GetAddNoiseSpacing, 99},
      {Qv_SetModeAmount, 0, Qv_GetModeAmount, 1},
      {Qv_SetModeAmount, 1000, Qv_GetModeAmount, 300},
      {Qv_SetModeColourMode, 4, Qv_GetModeColourMode, 1},
      {Qv_SetAddNoiseSeed, L(-5), Qv_GetAddNoiseSeed, 0}},
     10},
    {"AddNoiseMode", {{Qv_SetModeColourMode, 0}}, {}, 10},
    {"RandomizeMode",
     {{Qv_SetRandomizeXRange, 5}, {Qv_SetRandomizeYRange, 3}, {Qv_SetRandomizeXOffset, 30}},
     {{Qv_SetRandomizeXRange, 0, Qv_GetRandomizeXRange, 1},
      {Qv_SetRandomizeYRange, 5000, Qv_GetRandomizeYRange, 1000},
      {Qv_SetRandomizeXOffset, 900, Qv_GetRandomizeXOffset, 400},
      {Qv_SetRandomizeYOffset, L(-900), Qv_GetRandomizeYOffset, L(-400)}},
     10},
    {"TVScanlinesMode",
     {{Qv_SetTVScanlinesStripe, 3}, {Qv_SetTVScanlinesLine, 1}},
     {{Qv_SetTVScanlinesStripe, 0, Qv_GetTVScanlinesStripe, 1},
      {Qv_SetTVScanlinesLine, 500, Qv_GetTVScanlinesLine, 100},
      {Qv_SetTVScanlinesDarkness, 999, Qv_GetTVScanlinesDarkness, 255}},
     2},
    {"DeinterlaceMode",
     {{Qv_SetDeinterlaceMethod, 0}},
     {{Qv_SetDeinterlaceMethod, 9, Qv_GetDeinterlaceMethod, 2}},
     2},
    {"DeinterlaceMode", {{Qv_SetDeinterlaceMethod, 2}}, {}, 2},
    {"MakeSeamlessMode",
     {{Qv_SetMakeSeamlessBorder, 15}},
     {{Qv_SetMakeSeamlessBorder, 0, Qv_GetMakeSeamlessBorder, 1},
      {Qv_SetMakeSeamlessBorder, 500, Qv_GetMakeSeamlessBorder, 100}},
     3},
    {"DespeckleMode",
     {{Qv_SetDespeckleRadius, 2}},
     {{Qv_SetDespeckleRadius, 50, Qv_GetDespeckleRadius, 10},
      {Qv_SetDespeckleThreshold, 999, Qv_GetDespeckleThreshold, 255},
      {Qv_SetDespeckleHighQuality, 5, Qv_GetDespeckleHighQuality, 1},
      {Qv_SetDespeckleReplaceAbove, L(-1), Qv_GetDespeckleReplaceAbove, 0}},
     3},
    {"DespeckleMode", {{Qv_SetDespeckleRadius, 3}, {Qv_SetDespeckleHighQuality, 0}}, {}, 3},
    {"RemoveNoiseMode",
     {{Qv_SetModeThreshold, 5}},
     {{Qv_SetModeThreshold, 0, Qv_GetModeThreshold, 1},
      {Qv_SetModeThreshold, 500, Qv_GetModeThreshold, 100}}},
    {"CrackedPaintMode", {}, {}, 3, false},
    {"ContourMapMode",
     {{Qv_SetContourMapGridX, 3}, {Qv_SetContourMapGridY, 2}, {Qv_SetContourMapAngle, 100}},
     {{Qv_SetContourMapGridX, 0, Qv_GetContourMapGridX, 1},
      {Qv_SetContourMapStrength, 999, Qv_GetContourMapStrength, 255},
      {Qv_SetContourMapAngle, 5000, Qv_GetContourMapAngle, 360}},
     2},
    {"BloomBlurMode",
     {{Qv_SetBloomXRadius, 2}, {Qv_SetBloomYRadius, 3}},
     {{Qv_SetBloomXRadius, 1000, Qv_GetBloomXRadius, 255},
      {Qv_SetBloomYRadius, L(-4), Qv_GetBloomYRadius, 0},
      {Qv_SetBloomSpread, 300, Qv_GetBloomSpread, 100}},
     3},
    {"BloomBlurMode",
     {{Qv_SetBloomXRadius, 4}, {Qv_SetBloomYRadius, 2}, {Qv_SetBloomSpread, 40}},
     {{Qv_SetBloomSpread, L(-3), Qv_GetBloomSpread, 0}},
     3},
    {"BlurMapMode", {}, {}, 2},
    {"CrossBlurMode",
     {{Qv_SetCrossBlurLength, 4}, {Qv_SetCrossBlurAngle, 30}, {Qv_SetCrossBlurPercent, 50}},
     {{Qv_SetCrossBlurLength, 999, Qv_GetCrossBlurLength, 255},
      {Qv_SetCrossBlurPercent, 0, Qv_GetCrossBlurPercent, 1},
      {Qv_SetCrossBlurAngle, 7777, Qv_GetCrossBlurAngle, 360}}},
    {"PlusBlurMode",
     {{Qv_SetCrossBlurLength, 5}, {Qv_SetCrossBlurPercent, 100}},
     {{Qv_SetCrossBlurAngle, 45, Qv_GetCrossBlurAngle, 0},
      {Qv_SetCrossBlurLength, 0, Qv_GetCrossBlurLength, 1}}},
    {"ConvolveMode",
     {{Qv_SetConvolveSize, 4}, {Qv_SetConvolveAll, 3}},
     {{Qv_SetConvolveSize, 99, Qv_GetConvolveSize, 7},
      {Qv_SetConvolveSize, L(-2), Qv_GetConvolveSize, 1}}},
    {"SharpenMode",
     {{Qv_SetSharpenAmount, 80}},
     {{Qv_SetSharpenAmount, 500, Qv_GetSharpenAmount, 100},
      {Qv_SetSharpenRadius, 9, Qv_GetSharpenRadius, 3}}},
    {"SharpenMode",
     {{Qv_SetSharpenAmount, 60}, {Qv_SetSharpenRadius, 2}},
     {{Qv_SetSharpenRadius, 0, Qv_GetSharpenRadius, 1}}},
    {"MaxMode",
     {{Qv_SetExtremeXRadius, 2}, {Qv_SetExtremeYRadius, 1}},
     {{Qv_SetExtremeXRadius, 1000, Qv_GetExtremeXRadius, 100},
      {Qv_SetExtremeYRadius, L(-1), Qv_GetExtremeYRadius, 0}}},
    {"MinMode",
     {{Qv_SetExtremeXRadius, 1}, {Qv_SetExtremeYRadius, 3}},
     {{Qv_SetExtremeYRadius, 300, Qv_GetExtremeYRadius, 100}}},
    {"MedianMode",
     {{Qv_SetModeRadius, 2}},
     {{Qv_SetModeRadius, 99, Qv_GetModeRadius, 16}, {Qv_SetModeRadius, 0, Qv_GetModeRadius, 1}}},
    {"PixelizeMode",
     {{Qv_SetPixelizeWidth, 6}, {Qv_SetPixelizeHeight, 4}},
     {{Qv_SetPixelizeWidth, 0, Qv_GetPixelizeWidth, 1},
      {Qv_SetPixelizeHeight, 1000, Qv_GetPixelizeHeight, 256}}},
    {"HoneycombMode",
     {{Qv_SetModeRadius, 3}},
     {{Qv_SetModeRadius, 0, Qv_GetModeRadius, 1}, {Qv_SetModeRadius, 9999, Qv_GetModeRadius, 256}}},
    {"BizarrePixelizeMode",
     {{Qv_SetBizarreCentreX, 20}, {Qv_SetBizarreCentreY, 13}, {Qv_SetBizarreLength, 5},
      {Qv_SetBizarreQuality, 50}},
     {{Qv_SetBizarreQuality, 0, Qv_GetBizarreQuality, 1},
      {Qv_SetBizarreLength, 500, Qv_GetBizarreLength, 100},
      {Qv_SetBizarreWidth, L(-4), Qv_GetBizarreWidth, 1},
      {Qv_SetBizarreCentreX, 1 << 24, Qv_GetBizarreCentreX, kCentreLimit}}},
    {"RadialBlurMode",
     {{Qv_SetModeRadius, 5}, {Qv_SetModeQuality, 50}, {Qv_SetModeXPosition, 20},
      {Qv_SetModeYPosition, 13}},
     {{Qv_SetModeRadius, 1000, Qv_GetModeRadius, 255},
      {Qv_SetModeRadius, L(-1000), Qv_GetModeRadius, L(-255)},
      {Qv_SetModeQuality, 0, Qv_GetModeQuality, 1}}},
    {"SuperNovaMode",
     {{Qv_SetSuperNovaCentreX, 20}, {Qv_SetSuperNovaCentreY, 13}, {Qv_SetSuperNovaLength, 4}},
     {{Qv_SetSuperNovaLength, 999, Qv_GetSuperNovaLength, 255},
      {Qv_SetSuperNovaLength, L(-999), Qv_GetSuperNovaLength, L(-255)},
      {Qv_SetSuperNovaQuality, 0, Qv_GetSuperNovaQuality, 1}}},
    {"RollBlurMode",
     {{Qv_SetRollCentreX, 20}, {Qv_SetRollCentreY, 13}, {Qv_SetRollAmount, 40}, {Qv_SetRollQuality, 60}},
     {{Qv_SetRollAmount, 500, Qv_GetRollAmount, 100},
      {Qv_SetRollQuality, 0, Qv_GetRollQuality, 1},
      {Qv_SetRollCentreY, L(-(1 << 24)), Qv_GetRollCentreY, L(-kRollCentreLimit)},
      {Qv_SetRollDirect, 9, Qv_GetRollDirect, 1}}},
    {"StarBlurMode",
     {{Qv_SetStarLength, 4}, {Qv_SetStarAngle, 20}, {Qv_SetStarQuality, 100}},
     {{Qv_SetStarLength, 0, Qv_GetStarLength, 1},
      {Qv_SetStarLength, 900, Qv_GetStarLength, 255},
      {Qv_SetStarQuality, 0, Qv_GetStarQuality, 1}}},
    {"StellateMode",
     {{Qv_SetStarLength, 3}, {Qv_SetStarAngle, 70}},
     {{Qv_SetStarQuality, 300, Qv_GetStarQuality, 100},
      {Qv_SetStarAngle, 9999, Qv_GetStarAngle, 360}}},
    {"RollBlurMode",
     {{Qv_SetRollCentreX, 3}, {Qv_SetRollCentreY, 30}, {Qv_SetRollAmount, 60}, {Qv_SetRollDirect, 1}},
     {}},
};

// Values lie in 0..251 and depend only on the position, so the expected input can be computed
// again at any time. The x * y term gives each row its own slope, so rows are not shifted copies
// of one another. For example channel 1 at (2, 3) is 346 % 251 = 95.
int SweepPattern(int c, int x, int y) {
  const int v = (c * 71 + x * 37 + y * 53 + x * y * 7) % 251;
  // A pixel of the picture must never equal the poison value, or a poisoned read could pass for a
  // real one. Adding 1 cannot overflow a byte, as v is at most 250.
  return v == FakeRows::kPoison ? v + 1 : v;
}

class FilterSweep : public ModeFixture {
 protected:
  // Makes a new object on each call, so nothing set or remembered in one run reaches the next. The
  // settings are applied in table order. A name that cannot be created gives 0, which the callers
  // assert on.
  ULONG Filter(const FilterClass &f) {
    const ULONG mode = Mode(f.name);
    // Without an object there is nothing to send the settings to; the 0 goes back to the caller.
    if (mode)
      for (const Setting &s : f.settings) Qv_DoMethod(mode, s.setter, s.value);
    return mode;
  }
};

// Compares two runs value by value and stops at the first difference. A failed ASSERT leaves only
// this helper, so the calling test goes on with its next banding and can report more than one.
template <class T>
void ExpectSame(const std::vector<T> &got, const std::vector<T> &want, const char *what,
                const char *name, ULONG depth) {
  // The loop below indexes both vectors by the size of `got`, so the lengths have to agree first.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Bytes must be identical. Floats may differ a little, since a sum started at another row can
    // round differently: the tolerance is 1e-5 for values up to 1, about 0.003 of a byte step, and
    // grows with larger values.
    if constexpr (sizeof(T) == 1)
      ASSERT_EQ(got[i], want[i]) << name << " depth " << depth << " " << what << " at " << i;
    else
      ASSERT_NEAR(got[i], want[i], 1e-5 * std::max(1.0f, std::fabs(want[i])))
          << name << " depth " << depth << " " << what << " at " << i;
  }
}

// For each table row and depth, the filter runs once with the whole height as one band, and that
// result is the reference for the other ways of cutting the picture. A filter whose pixels depend
// on where a band begins, or on the bands before it, fails here.
TEST_F(FilterSweep, EveryBandingGivesThePixelsOfOneBand) {
  // The height is not a multiple of the tenth used below: 27 / 10 gives bands of 2 rows, so
  // thirteen full bands are followed by one of a single row.
  const int w = 41, h = 27;
  for (const FilterClass &f : kFilters) {
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      Qv_Image *image = Picture(depth, w, h, SweepPattern);
      ASSERT_NE(image, nullptr);
      // The object is made inside the depth loop, so state kept from one depth cannot help or
      // spoil the next.
      const ULONG mode = Filter(f);
      ASSERT_NE(mode, 0u) << f.name;
      const bool fl = depth >= 32;
      // Depths 8 and 32 have one plane and the others three; the fake must serve the same number
      // as the image, and floats for 32 and 96.
      FakeRows fake(w, h, fl, SweepPattern, depth == 8 || depth == 32 ? 1 : 3);
      // The argument is only a tag: its type picks the channel type T for everything inside, and
      // its value is not used.
      auto sweep = [&](auto tag) {
        using T = decltype(tag);
        // The last two arguments are the rows per band and whether the bands run from the bottom
        // up. This run has a single band, so no state can pass between bands.
        const std::vector<T> one = FilterPass<T>(mode, image, fake, 0, w - 1, h, false);
        ExpectSame(FilterPass<T>(mode, image, fake, 0, w - 1, h / 10, false), one, "tenths", f.name, depth);
        // Single rows from the top down are the case where a filter may carry running sums from
        // one band to the next.
        ExpectSame(FilterPass<T>(mode, image, fake, 0, w - 1, 1, false), one, "rows", f.name, depth);
        // From the bottom up, the row just finished is below the wanted one, so sums carried
        // downwards cannot be continued and have to be built anew.
        ExpectSame(FilterPass<T>(mode, image, fake, 0, w - 1, 1, true), one, "rows backwards", f.name,
                   depth);
        // Columns 9.. of every plane and row.
        const std::vector<T> right = FilterPass<T>(mode, image, fake, 9, w - 1, 1, false);
        // The reference for the narrower pass is cut out of the full one. The output holds whole
        // planes one after another, each with its rows of w values, so dropping the first 9 of
        // every w leaves 32 values per row.
        std::vector<T> want;
        // Rows are counted through all planes: 27 for one plane, 81 for three.
        for (size_t row = 0; row < one.size() / size_t(w); ++row)
          want.insert(want.end(), one.begin() + row * size_t(w) + 9, one.begin() + (row + 1) * size_t(w));
        ExpectSame(right, want, "x1 > 0", f.name, depth);
        // The filter changed the picture somewhere.
        size_t changed = 0;
        // Agreement between bandings proves little if the filter did nothing, so the values that
        // differ from the input are counted too.
        for (size_t i = 0; i < one.size(); ++i) {
          const int planes = depth == 8 || depth == 32 ? 1 : 3;
          // Splits the index into plane and position. With 41 * 27 = 1107 values a plane, index
          // 1200 is plane 1 with rest 93, which is column 11 of row 2.
          const size_t plane = i / size_t(w * h), rest = i % size_t(w * h);
          const int c = planes == 1 ? 0 : int(plane);
          // The float input is formed by the same division by 255.0f that the source's values are
          // expected to follow, so an untouched pixel compares exactly equal without a tolerance.
          const T in = fl ? T(SweepPattern(c, int(rest % w), int(rest / w)) / 255.0f)
                          : T(SweepPattern(c, int(rest % w), int(rest / w)));
          changed += one[i] != in;
        }
        // Turns the depth into its bit in FilterClass::depths; the order here has to match the one
        // the table is written in.
        const ULONG bit = depth == 8 ? 1 : depth == 24 ? 2 : depth == 32 ? 4 : 8;
        // A filtered depth needs more than a quarter of its values changed: for three planes 3321
        // / 4 = 830, so at least 831. A depth the row leaves out must come through with no value
        // changed at all, not merely close.
        if (f.depths & bit)
          EXPECT_GT(changed, one.size() / 4) << f.name << " depth " << depth;
        else
          EXPECT_EQ(changed, 0u) << f.name << " depth " << depth;
      };
      // The depth is known only at run time but the channel type is needed at compile time, so the
      // choice is made here by passing a value of that type.
      if (fl)
        sweep(float{});
      else
        sweep(UBYTE{});
      // The fake has served all the bandings of this depth, so one check covers the reads of every
      // run above, including the pass that starts at column 9.
      EXPECT_TRUE(fake.AllInside()) << f.name << " depth " << depth;
    }
  }
}

// Follows each extreme value through the setter, the getter, the stored text and an object made
// from that text, and then runs that second object. A limit applied only in the setter but lost in
// storing or loading shows up as a different value in the copy.
TEST_F(FilterSweep, SettingsClampAndSurviveStoredText) {
  for (const FilterClass &f : kFilters) {
    for (const Extreme &e : f.extremes) {
      // A new object for each extreme, so only one attribute is pushed out of range at a time and
      // the others keep the row's settings.
      const ULONG mode = Filter(f);
      ASSERT_NE(mode, 0u) << f.name;
      Qv_DoMethod(mode, e.setter, e.given);
      // Both sides are cut to ULONG, so signed values and float bits are compared in 32 bits even
      // where IPTR is wider.
      EXPECT_EQ(ULONG(Qv_DoMethod(mode, e.getter)), ULONG(e.kept)) << f.name;
      ULONG size = 0;
      STRPTR text = Qv_StoreObjectToBuffer(mode, &size, 0);
      ASSERT_NE(text, nullptr);
      // The text is copied with its terminating zero before its buffer is freed, because it is
      // parsed afterwards and also printed when a check fails.
      std::vector<char> copy(text, text + std::strlen(text) + 1);
      Qv_FreeStoredObjectBuffer(text);
      const ULONG again = Qv_CreateObjectsFromString(copy.data());
      ASSERT_NE(again, 0u) << copy.data();
      // This object did not come from Filter(), so it is added to the fixture's list by hand.
      modes_.push_back(again);
      EXPECT_EQ(ULONG(Qv_DoMethod(again, e.getter)), ULONG(e.kept)) << copy.data();
      // The attributes not pushed to a limit must survive as well. With BlurMode's X radius at
      // 255, for example, the Y radius of 2 from the settings has to be the same in the original
      // and in the copy.
      for (const Extreme &other : f.extremes)
        EXPECT_EQ(Qv_DoMethod(again, other.getter), Qv_DoMethod(mode, other.getter)) << copy.data();
      // At its extremes the filter reads only inside a small picture.
      for (ULONG depth : {24u, 96u}) {
        // Far smaller than the larger reaches: a radius of 255 goes past all four edges of 6 x 5
        // pixels, so every request has to be cut to the picture.
        Qv_Image *image = Picture(depth, 6, 5, SweepPattern);
        ASSERT_NE(image, nullptr);
        // Both depths run for every filter, whatever its `depths` say, and both have three planes.
        // The pixels that come out are discarded, since the test looks only at what was read.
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

// Filters with an empty settings list are included: FlipXMode sets nothing for the sweep but must
// still show at least one control. Only rows that say `panel` = false are skipped.
TEST_F(FilterSweep, EveryFilterHasALivePanel) {
  for (const FilterClass &f : kFilters) {
    if (!f.panel) continue;
    const ULONG mode = Filter(f);
    ASSERT_NE(mode, 0u) << f.name;
    // The panel is asked for after the row's settings were applied, so it is built for an object
    // that no longer has only its defaults.
    const ULONG panel = Qv_DoMethod(mode, Qv_GetModePanel);
    EXPECT_NE(panel, 0u) << f.name;
    // Not the default "no settings" panel: it has a row per control.
    EXPECT_NE(Qv_DoMethod(panel, Qv_GetFirstItem), 0u) << f.name;
  }
}

}  // namespace
}  // namespace modetest
