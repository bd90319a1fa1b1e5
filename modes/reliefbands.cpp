// The relief family's band algorithms (reliefbands.h).
#include "modes/reliefbands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "modes/EmbossMode.h"
#include "modes/GlowEdgesMode.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// The image width, not the band's, decides where the right neighbour runs out, so a band ending
// inside the picture still reads one column past itself.
template <class T>
void EdgeDetectPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, LONG width,
                     const EdgeDetect &p) {
  // Just the low byte of the strength counts: 255 stays 255, but 256 would act as 0.
  const LONG s = p.strength & 0xFF;
  // The last column that still has a right neighbour: 98 in an image 100 wide. In an image one
  // pixel wide it is -1 and the difference loop does not run.
  const LONG last = std::min<LONG>(v.x2, width - 2);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const T *row = in.Row(y), *below = in.Row(y + 1);
    T *o = out[y - v.y1];
    for (LONG x = v.x1; x <= last; ++x) {
      // With 100, 50 above 30, 20 the difference is 40; strength 3 gives 120, or 135 inverted. A
      // negative difference is held to 0, so edges of one sign alone show.
      const LONG d = LONG(row[x]) - LONG(row[x + 1]) - LONG(below[x]) + LONG(below[x + 1]);
      const LONG value = std::clamp<LONG>(s * d, 0, 255);
      o[x - v.x1] = T(p.invert ? 255 - value : value);
    }
    for (LONG x = std::max(v.x1, last + 1); x <= v.x2; ++x) o[x - v.x1] = T(p.invert ? 255 : 0);
  }
}

// The relief's running sum: 16 bits for bytes (at most 128 pairs of
// differences of 255 each, which also keeps the per-pixel work narrow enough
// for the vector unit), double for floats.
template <class T>
using ReliefSum = std::conditional_t<sizeof(T) == 1, int16_t, double>;

// Works a whole line at a time: each step k adds the line shifted one way and subtracts it shifted
// the other, and the finished sums are then scaled onto the base or the picture.
template <class T>
void ReliefPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, int c,
                 const Relief &p) {
  using S = ReliefSum<T>;
  const LONG n = v.Count();
  S *sum = ScratchLine<S>(size_t(n));
  // Percent to 256ths, truncated: 150 gives 384, 33 gives 84. A 16-bit scale times a sum of at
  // most 32640 still fits a LONG.
  const LONG scale = LONG(WORD(p.amount * 256 / 100));
  const int base_channel = c == 3 ? 1 : c;  // a grey image takes the green
  for (LONG y = v.y1; y <= v.y2; ++y) {
    for (LONG k = 1; k <= p.radius; ++k) {
      const LONG ox = StepOffset(k, p.light.dx), oy = StepOffset(k, p.light.dy);
      // The first pair starts the sum, so the line is never cleared.
      if (k == 1)
        ForShifted(in, y - oy, v.x1, v.x2, -ox, [sum](LONG j, T s) { sum[j] = S(s); });
      else
        ForShifted(in, y - oy, v.x1, v.x2, -ox, [sum](LONG j, T s) { sum[j] = S(sum[j] + S(s)); });
      // Subtracting within the same step keeps the 16-bit sum in bounds: after 127 full pairs and
      // one more addition it is at most 128 x 255 = 32640.
      ForShifted(in, y + oy, v.x1, v.x2, ox, [sum](LONG j, T s) { sum[j] = S(sum[j] - S(s)); });
    }
    const T *self = in.Row(y) + v.x1;
    T *o = out[y - v.y1];
    if constexpr (sizeof(T) == 1) {
      const LONG base = p.base8[base_channel];
      if (p.on_picture) {
        for (LONG j = 0; j < n; ++j) o[j] = T(std::clamp<LONG>(LONG(self[j]) + ((LONG(sum[j]) * scale) >> 8), 0, 255));
      } else {
        // The shift rounds towards minus infinity: sum -50 at scale 384 gives -75, so base 128
        // becomes 53, while a product of -1 already takes one off.
        for (LONG j = 0; j < n; ++j) o[j] = T(std::clamp<LONG>(base + ((LONG(sum[j]) * scale) >> 8), 0, 255));
      }
    } else {
      // Uses the same truncated scale as the byte path, but float results are neither rounded nor
      // clamped.
      const double factor = double(scale) / 256.0;
      const double base = p.base_float[base_channel];
      for (LONG j = 0; j < n; ++j) o[j] = T((p.on_picture ? double(self[j]) : base) + sum[j] * factor);
    }
  }
}

// Each window offset is one pass over the whole line, so the cost grows with (2W + 1) squared.
template <class T>
void GlowEdgesPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const GlowEdges &p) {
  using S = SumOf<T>;
  const LONG n = v.Count(), W = p.width;
  S *sum = ScratchLine<S>(size_t(n));
  // For W = 1 and brightness 100 this is 255 / 300 = 0.85, so a sum of 200 comes out as 170.
  const double scale = 255.0 / double((2 * W + 1) * p.brightness);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const T *centre = in.Row(y) + v.x1;
    // Starting from the pixel itself keeps flat areas from going black: a flat 120 at scale 0.85
    // gives 102.
    for (LONG j = 0; j < n; ++j) sum[j] = S(centre[j]);
    for (LONG dy = -W; dy <= W; ++dy)
      for (LONG dx = -W; dx <= W; ++dx)
        ForShifted(in, y + dy, v.x1, v.x2, dx, [sum, centre](LONG j, T s) {
          // S has to be signed, or a darker neighbour's difference would wrap instead of being
          // negated.
          const S d = S(s) - S(centre[j]);
          sum[j] += d < 0 ? -d : d;
        });
    T *o = out[y - v.y1];
    if constexpr (sizeof(T) == 1) {
      // The limit comes before the conversion, as a double above 255 does not fit a byte; the sum
      // is never negative, so no lower limit is needed.
      for (LONG j = 0; j < n; ++j) o[j] = T(std::min(255.0, std::trunc(double(sum[j]) * scale)));
    } else {
      for (LONG j = 0; j < n; ++j) o[j] = T(sum[j] * scale);
    }
  }
}

}  // namespace

BandResult EdgeDetectBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                          const EdgeDetect &p) {
  const LONG width = LONG(msg.band->image->width);
  return ForEachPlane(msg, rows, kGrey8 | kColour8,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        EdgeDetectPlane(v, in, out, width, p);
                        return true;
                      });
}

// Emboss and bas relief declare one radius range.
constexpr WholeRange kReliefRadius = RangeOf(Qv_EmbossModeSettings, Qv_SetModeRadius);
// Both modes share the held radius below, so a differing range would clamp one of them wrongly.
static_assert(kReliefRadius.max == RangeOf(Qv_BasReliefModeSettings, Qv_SetModeRadius).max &&
              kReliefRadius.min == RangeOf(Qv_BasReliefModeSettings, Qv_SetModeRadius).min);

// Holds the radius exactly as ReliefBand does, so the reach declared matches the rows the band
// reads.
Reach ReliefReach(const Relief &p) {
  return StepReach(p.light, kReliefRadius.Hold(p.radius));
}

BandResult ReliefBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Relief &p) {
  Relief held = p;
  held.radius = kReliefRadius.Hold(p.radius);
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int c) {
                        ReliefPlane(v, in, out, c, held);
                        return true;
                      });
}

Reach GlowEdgesReach(const GlowEdges &p) {
  const LONG W = RangeOf(Qv_GlowEdgesModeSettings, Qv_SetGlowEdgesWidth).Hold(p.width);
  return {W, W};
}

BandResult GlowEdgesBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                         const GlowEdges &p) {
  // Holding the width keeps reads within GlowEdgesReach; holding the brightness keeps the divisor
  // in GlowEdgesPlane away from zero.
  const GlowEdges held{RangeOf(Qv_GlowEdgesModeSettings, Qv_SetGlowEdgesWidth).Hold(p.width),
                       RangeOf(Qv_GlowEdgesModeSettings, Qv_SetGlowEdgesBrightness).Hold(p.brightness)};
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        GlowEdgesPlane(v, in, out, held);
                        return true;
                      });
}

}  // namespace qv::modes
