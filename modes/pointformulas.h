// The arithmetic of the point modes: each formula once over the channel
// type, the places where 8-bit and float differ named in Arith<T>.
//
// 8-bit values are 0..255 integers: the product of two values scaled back
// to 8 bits is ((a x b + 1) x 257) >> 16, divisions truncate, results are
// clamped to 0..255. Float values are nominally 0..1 and never clamped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/exec/types.h"

namespace qv::modes {

template <class T>
struct Arith;

template <>
struct Arith<UBYTE> {
  // Sums and products of channel values, and the value of full intensity.
  using Wide = LONG;
  static constexpr Wide kOne = 255;
  // A value on the kOne x kOne scale back to a channel value.
  static UBYTE Unscale(LONG v) { return Clamp(v / 255); }
  static UBYTE Clamp(LONG v) { return UBYTE(std::clamp<LONG>(v, 0, 255)); }
  // a x b / 255, rounded as the compositor's weights are.
  static UBYTE Product(LONG a, LONG b) { return UBYTE(((a * b + 1) * 257) >> 16); }
  static UBYTE Add(LONG b, LONG p) { return UBYTE(std::min<LONG>(255, b + p)); }
  static UBYTE Difference(LONG b, LONG p) { return UBYTE(std::abs(b - p)); }
  static UBYTE Burn(LONG b, LONG p) { return UBYTE(std::max<LONG>(0, b - ((b * (255 - p)) >> 6))); }
  static UBYTE Dodge(LONG b, LONG p) { return UBYTE(std::min<LONG>(255, b + ((b * p) >> 6))); }
  // s to the fourth power on the 8-bit scale, the fire modes' ramp.
  static LONG Fourth(LONG s) {
    const LONG t = (s * s) >> 8;
    return (t * t) >> 8;
  }
  static UBYTE Fire(LONG s, LONG p) { return UBYTE(std::min<LONG>(255, Fourth(s) + p)); }
};

template <>
struct Arith<float> {
  using Wide = float;
  static constexpr Wide kOne = 1.0f;
  static float Unscale(float v) { return v; }
  static float Product(float a, float b) { return a * b; }
  static float Add(float b, float p) { return b + p; }
  static float Difference(float b, float p) { return std::fabs(b - p); }
  static float Burn(float b, float p) { return b - b * (1.0f - p); }
  static float Dodge(float b, float p) { return b * (8.0f * p + 1.0f); }
  static float Fourth(float s) { return s * s * s * s; }
  static float Fire(float s, float p) { return Fourth(s) + p; }
};

// ---- 8-bit blends without a float form ----------------------------------------

// The screen and multiply values of a below value b and a paint value p.
inline LONG Screen8(LONG b, LONG p) { return 255 - (255 - b) * (255 - p) / 255; }
inline LONG Multiply255(LONG b, LONG p) { return b * p / 255; }

// ---- integer HSV --------------------------------------------------------------------

// Hue 0..359, saturation and value 0..255, all divisions truncating.
struct HSV8 {
  LONG h, s, v;
};

inline HSV8 ToHSV8(LONG r, LONG g, LONG b) {
  const LONG mx = std::max({r, g, b}), mn = std::min({r, g, b});
  HSV8 out{0, 0, mx};
  if (mx == 0) return out;
  out.s = (mx - mn) * 255 / mx;
  if (out.s == 0) return out;
  const LONG delta = mx - mn;
  if (r == mx)
    out.h = (g - b) * 60 / delta;
  else if (g == mx)
    out.h = (b - r) * 60 / delta + 120;
  else
    out.h = (r - g) * 60 / delta + 240;
  if (out.h < 0) out.h += 360;
  return out;
}

inline void FromHSV8(LONG h, LONG s, LONG v, UBYTE out[3]) {
  const LONG f = (h % 60) * 256 / 60;
  const LONG sector = (h % 360) / 60;
  const LONG P = ((255 - s) * v * 257 + 1) >> 16;
  const LONG Q = ((255 - f * s / 256) * v * 257 + 1) >> 16;
  const LONG T = ((255 - (256 - f) * s / 256) * v * 257 + 1) >> 16;
  LONG r, g, b;
  switch (sector) {
    case 0: r = v, g = T, b = P; break;
    case 1: r = Q, g = v, b = P; break;
    case 2: r = P, g = v, b = T; break;
    case 3: r = P, g = Q, b = v; break;
    case 4: r = T, g = P, b = v; break;
    default: r = v, g = P, b = Q; break;
  }
  out[0] = Arith<UBYTE>::Clamp(r), out[1] = Arith<UBYTE>::Clamp(g), out[2] = Arith<UBYTE>::Clamp(b);
}

}  // namespace qv::modes
