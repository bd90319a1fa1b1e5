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
// Screen weighted by w (0 ... 255), multiply by the rest.
inline LONG LightMix8(LONG b, LONG p, LONG w) { return (Screen8(b, p) * w + Multiply255(b, p) * (255 - w)) / 255; }
// The light blends: hard light weighs by the paint, soft light by the
// picture below, overlay by the rest of the picture below.
inline UBYTE HardLight8(UBYTE b, UBYTE p) { return UBYTE(LightMix8(b, p, p)); }
inline UBYTE SoftLight8(UBYTE b, UBYTE p) { return UBYTE(LightMix8(b, p, b)); }
inline UBYTE Overlay8(UBYTE b, UBYTE p) { return UBYTE(LightMix8(b, p, 255 - b)); }
// The screen byte; the darker and the lighter byte; the picture below less
// the paint's complement.
inline UBYTE ScreenByte8(UBYTE b, UBYTE p) { return UBYTE(Screen8(b, p)); }
inline UBYTE Darken8(UBYTE b, UBYTE p) { return std::min(b, p); }
inline UBYTE Lighten8(UBYTE b, UBYTE p) { return std::max(b, p); }
inline UBYTE SubtractColour8(UBYTE b, UBYTE p) { return UBYTE(std::max(0, int(b) - (255 - int(p)))); }

}  // namespace qv::modes
