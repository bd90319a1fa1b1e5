// The one integer HSV conversion of 8-bit pixels, for the layer blends and
// every mode that works in HSV. The colour model is Smith's hexcone (1978)
// in integers: hue in whole degrees 0..359, saturation and value 0..255;
// black (value 0) and greys (saturation 0) have hue 0, so no division by
// zero occurs.
//
// To HSV divides truncating. Back from HSV each product (255 - a) x v / 255
// is rounded as every 8-bit product of the modes is, ((x + 1) x 257) >> 16,
// which is exact at both ends: a grey comes back as itself in all three
// channels, and full saturation gives 0.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qv::blend {

// Exact n / d for 0 <= n < 65536 and 1 <= d <= 255, by a multiplication:
// with m = ceil(2^24 / d), (n x m) >> 24 overshoots n / d by less than
// 65536 / 2^24 = 1/256, less than the gap 1/d to the next integer.
struct SmallDivisors {
  uint32_t reciprocal[256];
  constexpr SmallDivisors() : reciprocal{} {
    for (uint32_t d = 1; d < 256; ++d) reciprocal[d] = ((1u << 24) + d - 1) / d;
  }
};
inline constexpr SmallDivisors kSmallDivisors{};

inline int32_t DivSmall(int32_t n, int32_t d) {
  return int32_t((uint64_t(uint32_t(n)) * kSmallDivisors.reciprocal[d]) >> 24);
}
// Truncating toward zero, for -65536 < n < 65536.
inline int32_t DivSmallSigned(int32_t n, int32_t d) {
  return n < 0 ? -DivSmall(-n, d) : DivSmall(n, d);
}

struct Hsv8 {
  int32_t hue;  // degrees 0..359
  int32_t sat;  // 0..255
  int32_t max;  // value 0..255
  int32_t min;
};

// Value and saturation of r, g, b (0..255 each); the hue unless asked not to.
inline Hsv8 ToHsv8(int32_t r, int32_t g, int32_t b, bool with_hue = true) {
  Hsv8 c;
  c.max = std::max({r, g, b});
  c.min = std::min({r, g, b});
  c.sat = c.max == 0 ? 0 : DivSmall((c.max - c.min) * 255, c.max);
  c.hue = 0;
  if (with_hue && c.sat != 0) {
    const int32_t d = c.max - c.min;
    if (r == c.max)
      c.hue = DivSmallSigned((g - b) * 60, d);
    else if (g == c.max)
      c.hue = DivSmallSigned((b - r) * 60, d) + 120;
    else
      c.hue = DivSmallSigned((r - g) * 60, d) + 240;
    if (c.hue < 0) c.hue += 360;
  }
  return c;
}

// (255 - a) x v / 255 for a and v in 0..255.
inline int32_t HsvScale8(int32_t a, int32_t v) { return (((255 - a) * v + 1) * 257) >> 16; }

// Red, green and blue (0..255) of hue h (any whole degrees: taken modulo
// 360), saturation s and value v (0..255; outside, held to it).
inline void FromHsv8(int32_t h, int32_t s, int32_t v, int32_t out[3]) {
  h %= 360;
  if (h < 0) h += 360;
  s = std::clamp(s, 0, 255), v = std::clamp(v, 0, 255);
  const int32_t sector = h / 60, f = (h % 60) * 256 / 60;
  const int32_t p = HsvScale8(s, v), q = HsvScale8(f * s / 256, v), t = HsvScale8((256 - f) * s / 256, v);
  const int32_t table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  for (int c = 0; c < 3; ++c) out[c] = table[sector][c];
}

}  // namespace qv::blend
