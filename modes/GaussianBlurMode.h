// GaussianBlurMode (class id 0x990, superclass RootMode): a separable
// Gaussian blur of the composite below the layer, with a float radius r
// (0.01 .. 255, stored; 3.5 at creation). The kernel has 2R + 1 taps,
// R = ceil(r), weights exp(-k^2 / s^2) with s = 0.600773260851233 r (so
// the standard deviation is 0.4248 r), normalised to sum to one.
//
// | id    | name                     | argument    | effect; result               |
// |-------|--------------------------|-------------|------------------------------|
// | 0x99A | Qv_SetGaussianBlurRadius | float bits  | clamped, stored, the kernel  |
// |       |                          |             | marked stale; the radius     |
// | 0x9A4 | Qv_GetGaussianBlurRadius | -           | the radius as float bits     |
// | 0x120082 | Qv_SetModeRadius      | integer     | from another object: the     |
// |       |                          |             | radius, unless it is the     |
// |       |                          |             | radius rounded already       |
// | 0x12008C | Qv_GetModeRadius      | -           | the radius rounded           |
//
// 8-bit planes: integer weights summing to 2^18; the vertical pass keeps
// each column as trunc(sum x 64 / 2^18), the horizontal one gives
// s = trunc(sum / 2^18) and the pixel min(255, (s + 63) >> 6), so a uniform
// area keeps its value and the outer taps reach. Float planes: double weights and sums, the same code on every
// machine. Every depth (8-bit grey and colour, float grey and colour); each
// band is blurred from the one copy of the picture below its pass, and tall
// bands are shared out to the worker pool.
//
// UnsharpMaskMode (class id 0x803) holds a GaussianBlurMode as its
// superclass part (radius 1.5 at creation) and turns its blur b of the
// pixel o into o + e with e = ((o - b) k) >> 8, k = amount 256 / 100, where
// |2 e| exceeds the threshold (float: e = (o - b) k / 256 against threshold
// / 255); amount 1..500 (100), threshold 0..100 (0), RootMode's Amount and
// Threshold.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_GAUSSIANBLURMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetGaussianBlurRadius, 0x99A, Qv_GetGaussianBlurRadius, 0x9A4,             \
                  Qv_FormatFloat, 0.01, 255.0, 3.5, QvSettingField, kTextRadius)
QV_DECLARE_METHODS(QV_GAUSSIANBLURMODE_METHODS);
QV_METHOD_TABLE(Qv_GaussianBlurModeMethods, 0, QV_GAUSSIANBLURMODE_METHODS);
QV_MODE_SETTINGS(Qv_GaussianBlurModeSettings, QV_GAUSSIANBLURMODE_METHODS);

namespace qv::modes {

// The most taps: those of the largest radius that may be stored.
constexpr LONG kGaussMaxTaps =
    2 * LONG(MaxOf(Qv_GaussianBlurModeSettings, Qv_SetGaussianBlurRadius)) + 1;

// The kernel of one radius.
struct GaussKernel {
  float radius = 0;
  LONG R = 0;                      // taps k = 0 .. 2R
  ULONG fixed[kGaussMaxTaps];      // 8-bit weights, summing to 2^18
  double real[kGaussMaxTaps];      // float weights, summing to one
};
void BuildGaussKernel(float radius, GaussKernel *k);

// The Gaussian blur of a band from the rows of its pass. Every depth.
BandResult GaussianBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                        const GaussKernel &k);

// The unsharp mask of one value, 8-bit and float: e = ((o - b) k) >> 8,
// the shift rounding toward minus infinity; the pixel moves by e where
// |2 e| exceeds the threshold.
inline UBYTE Unsharp8(LONG o, LONG b, LONG k, LONG threshold) {
  const LONG e = ((o - b) * k) >> 8;
  if (std::abs(2 * e) <= threshold) return UBYTE(o);
  return UBYTE(std::clamp<LONG>(o + e, 0, 255));
}
// Float: the same scale as 8-bit (k / 256, so amount 100 adds the whole
// difference); the threshold is on the byte scale. A pixel kept has -0
// added, which leaves every value as it is (-0 and NaN too); the step is
// chosen by a mask of bits rather than a branch, so that a vector unit runs
// a row of these.
inline float UnsharpFloat(float o, float b, LONG k, LONG threshold) {
  const float e = (o - b) * (float(k) * (1.0f / 256.0f));
  const uint32_t moves = -uint32_t(std::fabs(2.0f * e) > float(threshold) * (1.0f / 255.0f));
  const uint32_t minus_zero = 0x80000000u;
  return o + std::bit_cast<float>((std::bit_cast<uint32_t>(e) & moves) | (minus_zero & ~moves));
}

}  // namespace qv::modes

ULONG Qv_InitGaussianBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupGaussianBlurModeClass();
