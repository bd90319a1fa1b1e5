// BlurMode (class id 0x990, superclass RootMode): the box blur. Each output
// value is the mean of a (2 rx + 1) x (2 ry + 1) window of the composite
// below the layer, edges repeated outward. The radii are RootMode's XRadius
// and YRadius, held to 0..255 (3 at creation); the panel shows them as
// "r.5", half the window's width.
//
// | id       | name              | argument | effect; result                   |
// |----------|-------------------|----------|----------------------------------|
// | 0x120122 | Qv_SetModeXRadius | 0..255   | clamped, stored by RootMode      |
// | 0x120136 | Qv_SetModeYRadius | 0..255   | the same for the vertical radius |
//
// Means are exact: 8-bit values are the window's sum divided by its area
// and rounded to nearest, so a uniform area keeps its value; float values
// are the double sum over the area. Every depth: 8-bit grey and colour,
// float grey and colour. Column sums run from row to row on each thread
// (per pass and plane, filterkit.h), so a row costs the same whatever the
// radii.
//
// FireBlurMode, GlowMode and HSVBlurMode (class id 0x803 each) hold a
// BlurMode as their superclass part, show its panel and settings, and
// rework its output:
//   FireBlurMode: with the layer's colour byte cb per channel (the G byte
//     for grey), t = (v cb) >> 7, u = ((t t >> 8)^2) >> 8, min(255, u);
//     float v < 10 becomes (2 v k)^4 with the float colour component k.
//   GlowMode: 8-bit: min(255, b + ((b - o)^2 >> 6)), b the blur, o the
//     pixel; float depths keep the plain blur.
//   HSVBlurMode: 8-bit colour: the pixel's hue and saturation with the
//     blur's value (max of its channels); greys stay grey.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

namespace qv::modes {

// The exact rounded mean of sums over one area: (2 s + area) / (2 area),
// by a multiply and a shift (exact for every sum of 8-bit values over a
// window of at most 511 x 511).
class RoundedMean {
 public:
  explicit RoundedMean(ULONG area);
  ULONG operator()(ULONG sum) const {
    return ULONG(((uint64_t(sum) * 2 + area_) * multiplier_) >> shift_);
  }

 private:
  ULONG area_;
  uint64_t multiplier_;
  int shift_;
};

// The box blur of a band from the rows of its pass (edges repeated),
// carrying column sums from row to row in this thread's state for (owner,
// pass serial). Every depth.
struct BoxSettings {
  LONG rx, ry;
  ULONG serial;
  const void *owner;
};
BandResult BoxBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const BoxSettings &s);

// The HSV rework of n 8-bit pixels: pixel i of (r, g, b) takes the value
// of the blurred pixel i of (out_r, out_g, out_b), and the result replaces it.
void HsvWithValueRow(const UBYTE *r, const UBYTE *g, const UBYTE *b, UBYTE *out_r, UBYTE *out_g,
                     UBYTE *out_b, LONG n);

}  // namespace qv::modes

// RootMode's radii, held here to 0..255 and shown as the half-widths they
// make ("3.5": 3 pixels each side of the centre).
#define QV_BLURMODE_METHODS(M, A)                                                           \
  QV_COMMON_SETTING(A, XRadius, 0, 255, 3, QvSettingSlider, kTextHorizontal, "%ld.5")      \
  QV_COMMON_SETTING(A, YRadius, 0, 255, 3, QvSettingSlider, kTextVertical, "%ld.5")
QV_MODE_SETTINGS(Qv_BlurModeSettings, QV_BLURMODE_METHODS);

ULONG Qv_InitBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupBlurModeClass();
