// The layer-blend formulas, each written once over the channel type so that
// the 8-bit and the float blend lines share them.
//
// An 8-bit weight is an integer 0..0xFFFF (0xFFFF = take t), mixed with
// ((t - b) * w + 257) >> 16: the +257 rounding makes a full weight give t
// exactly for every difference -255..255, so no division by 255 is needed.
// A float weight is 0.0..1.0.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Vls/lib/compose/hsv8.h"
#include "host/exec/types.h"

namespace qv::blend {

template <class T>
struct Channel;

template <>
struct Channel<UBYTE> {
  using Weight = uint32_t;
  static constexpr Weight kFull = 0xFFFF;
  // Pull t towards b: b + (((t - b) * w + 257) >> 16), arithmetic shift of
  // the signed product, low 8 bits kept.
  static inline UBYTE Mix(UBYTE t, UBYTE b, Weight w) {
    const int32_t diff = int32_t(t) - int32_t(b);
    return UBYTE(int32_t(b) + ((diff * int32_t(w) + 257) >> 16));
  }
  // A rising ramp: n steps of a weight step.
  static inline Weight Ramp(int64_t n, Weight step) { return Weight(n * step); }
  static inline Weight StepFor(int64_t soft) { return Weight(0xFFFF / soft); }
};

template <>
struct Channel<float> {
  using Weight = float;
  static constexpr Weight kFull = 1.0f;
  static inline float Mix(float t, float b, Weight w) { return b + (t - b) * w; }
  static inline Weight Ramp(int64_t n, Weight step) { return float(n) * step; }
  static inline Weight StepFor(int64_t soft) { return 1.0f / float(soft); }
};

// An opacity k (u16, 256 = opaque) as an 8-bit mixing weight:
// (k * 257) & 0xFFFF, so 255 is full and 0 is none. 256 itself is the
// "step off" value and never reaches here; larger values (only from damaged
// settings) are taken as 255.
inline uint32_t OpacityWeight(uint32_t k) { return (std::min<uint32_t>(k, 255) * 257) & 0xFFFF; }

// ---------------------------------------------------------------------------
// Vignette. The border of the layer (rectangular) or the outside of a circle
// or ellipse keeps the mode's effect; the inside shows the pixels below,
// with a soft ramp between. `invert` swaps inside and outside.

struct VignetteShape {
  uint32_t mode = 0;      // 0 off, 1 rectangle, 2 circle, 3 ellipse
  int64_t width = 0;      // layer size
  int64_t height = 0;
  int64_t border = 0;     // rectangle: border width B
  int64_t right = 0;      // rectangle: W - B
  int64_t bottom = 0;     // rectangle: H - B
  int64_t soft = 1;       // rectangle: softness in pixels; radial (8-bit): in squared pixels
  float soft_f = 1.0f;    // radial (float): softness in squared pixels
  int64_t r2 = 0;         // radial: squared radius
  bool invert = false;
};

// Sizes are taken as 64-bit so that products stay exact on any layer size.
inline VignetteShape MakeVignetteShape(uint32_t mode, uint32_t size, uint32_t softness,
                                       uint32_t invert, uint32_t width, uint32_t height) {
  VignetteShape s;
  s.mode = mode;
  s.width = width;
  s.height = height;
  s.invert = UWORD(invert) != 0;  // the switch is a 16-bit word
  const int64_t longest = std::max<int64_t>(width, height);
  if (mode == 1) {
    s.border = int64_t(size) * longest / 150;
    s.right = s.width - s.border;
    s.bottom = s.height - s.border;
    s.soft = std::max<int64_t>(int64_t(softness) * s.border / 100, 1);
  } else if (mode == 2 || mode == 3) {
    const int64_t r = (100 - int64_t(size)) * longest / 150;
    s.r2 = r * r;
    s.soft = std::max<int64_t>(int64_t(softness) * s.r2 / 100, 1);
    s.soft_f = std::max(float(softness) * float(s.r2) * 0.01f, 1.0f);
  }
  return s;
}

// Rectangular border weight of one row (before the columns are looked at).
template <class T>
inline typename Channel<T>::Weight RectRowWeight(const VignetteShape &s, int64_t y,
                                                 typename Channel<T>::Weight step) {
  using C = Channel<T>;
  typename C::Weight vy = 0;
  if (y >= s.bottom) vy = (y >= s.bottom + s.soft) ? C::kFull : C::Ramp(y - s.bottom, step);
  if (y <= s.border) vy += (y < s.border - s.soft) ? C::kFull : C::Ramp(s.border - y, step);
  return vy;
}

template <class T>
inline typename Channel<T>::Weight RectWeight(const VignetteShape &s, int64_t x,
                                              typename Channel<T>::Weight vy,
                                              typename Channel<T>::Weight step) {
  using C = Channel<T>;
  typename C::Weight v = vy;
  if (x >= s.right) {
    if (x >= s.right + s.soft)
      v += C::kFull;
    else
      v = std::max(vy, C::Ramp(x - s.right, step));
  }
  if (x <= s.border) {
    if (x < s.border - s.soft)
      v += C::kFull;
    else
      v = std::max(v, C::Ramp(s.border - x, step));
  }
  v = std::min(v, C::kFull);
  return s.invert ? C::kFull - v : v;
}

// Squared distance from the centre; the ellipse scales each axis to the
// other's length.
inline int64_t RadialDistance(const VignetteShape &s, int64_t x, int64_t y) {
  const int64_t dx = s.width / 2 - x, dy = s.height / 2 - y;
  if (s.mode == 2) return dx * dx + dy * dy;
  const int64_t w = std::max<int64_t>(s.width, 1), h = std::max<int64_t>(s.height, 1);
  if (w + h > 4000) return (dx * dx / w) * h + (dy * dy / h) * w;
  return dx * dx * h / w + dy * dy * w / h;
}

inline uint32_t RadialWeight8(const VignetteShape &s, int64_t d) {
  uint32_t v;
  if (d > s.r2)
    v = 0;
  else if (d < s.r2 - s.soft)
    v = 0xFFFF;
  else
    v = uint32_t(std::min<int64_t>((s.r2 * 255 - d * 255) / s.soft * 257, 0xFFFF));
  return s.invert ? v : 0xFFFF - v;
}

inline float RadialWeight32f(const VignetteShape &s, int64_t d) {
  const float r2 = float(s.r2), df = float(d);
  float v;
  if (df > r2)
    v = 0.0f;
  else if (df >= r2 - s.soft_f)
    v = std::min((r2 - df) / s.soft_f, 1.0f);
  else
    v = 1.0f;
  return s.invert ? v : 1.0f - v;
}

// ---------------------------------------------------------------------------
// Tone: how far the mode's effect shows, by the brightness of the pixel
// below. Three ramps: shadows fade out up to two thirds of full brightness,
// midtones form a triangle around one half, highlights ramp in from one
// third.

// One entry of the 8-bit tone table; i is the sum R + G + B below (0..765)
// and h, m, s the highlight, midtone and shadow opacities limited to 255.
inline UBYTE ToneTableEntry(int32_t i, int32_t h, int32_t m, int32_t s) {
  const int32_t kH = 255 - h, kM = 255 - m, kS = 255 - s;
  int32_t v = (i <= 510) ? 255 - (510 - i) * kS / 510 : 255;
  if (i >= 127 && i < 382) v -= (i - 127) * kM / 510;
  if (i >= 382 && i < 638) v -= (638 - i) * kM / 510;
  if (i >= 256) v -= (i - 256) * kH / 510;
  return UBYTE(std::clamp(v, 0, 255));
}

// The float tone weight of a pixel whose channels below average m; kH, kM,
// kS = (256 - opacity) / 256. The cut points are 127, 382, 510, 638 and 256
// of the 8-bit table divided by 765.
inline float ToneWeight32f(double m, double kH, double kM, double kS) {
  // Written with selects rather than branches so that a line of weights
  // becomes vector code.
  double w = m <= 0.6666666666666666 ? 1.0 - (0.6666666666666666 - m) * kS : 1.0;
  // '&' rather than '&&': no branch for the range tests.
  const bool rising = (m >= 0.16601307189542483) & (m < 0.4993464052287582);
  const bool falling = (m >= 0.4993464052287582) & (m < 0.8339869281045752);
  w -= rising ? (m - 0.16601307189542483) * kM : 0.0;
  w -= falling ? (0.33464052287581697 - (m - 0.4993464052287582)) * kM : 0.0;
  w -= m >= 0.33464052287581697 ? (m - 0.33464052287581697) * kH : 0.0;
  return float(std::min(std::max(w, 0.0), 1.0));
}

// ---------------------------------------------------------------------------
// HSV recombination (8-bit): hue from the mode's result t, saturation and
// value mixed between the pixel below b and t by the weights kS and kV
// (0..0xFFFF), through the one integer HSV conversion (hsv8.h).

inline void HsvRecombine8(UBYTE &tr, UBYTE &tg, UBYTE &tb, UBYTE br, UBYTE bg, UBYTE bb,
                          int32_t kS, int32_t kV) {
  const Hsv8 below = ToHsv8(br, bg, bb, false);
  const Hsv8 top = ToHsv8(tr, tg, tb, true);
  const int32_t v = below.max + (((top.max - below.max) * kV + 257) >> 16);
  const int32_t s = below.sat + (((top.sat - below.sat) * kS + 257) >> 16);
  int32_t rgb[3];
  FromHsv8(top.hue, s, v, rgb);
  tr = UBYTE(rgb[0]);
  tg = UBYTE(rgb[1]);
  tb = UBYTE(rgb[2]);
}

}  // namespace qv::blend
