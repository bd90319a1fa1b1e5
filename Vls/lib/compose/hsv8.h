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
// The hue is chosen by selections rather than branches: pixel loops run it
// on every pixel, and colours that change from pixel to pixel would keep
// missing the branches.
inline Hsv8 ToHsv8(int32_t r, int32_t g, int32_t b, bool with_hue = true) {
  Hsv8 c;
  c.max = std::max({r, g, b});
  c.min = std::min({r, g, b});
  c.sat = c.max == 0 ? 0 : DivSmall((c.max - c.min) * 255, c.max);
  c.hue = 0;
  if (with_hue) {
    const int32_t d = c.max - c.min;
    const int32_t along = r == c.max ? g - b : g == c.max ? b - r : r - g;
    const int32_t start = r == c.max ? 0 : g == c.max ? 120 : 240;
    const int32_t part = DivSmall(std::abs(along) * 60, d == 0 ? 1 : d);
    const int32_t hue = (along < 0 ? -part : part) + start;
    c.hue = c.sat == 0 ? 0 : hue < 0 ? hue + 360 : hue;
  }
  return c;
}

// (255 - a) x v / 255 for a and v in 0..255.
inline int32_t HsvScale8(int32_t a, int32_t v) { return (((255 - a) * v + 1) * 257) >> 16; }

// Where a hue lies on the hexcone: its sixth (0..5) and the part of that
// sixth it has gone, in 256ths.
struct HueSector {
  uint8_t sector;
  uint8_t part;
};

// The sector of hue h (any whole degrees: taken modulo 360).
inline HueSector SectorOfHue(int32_t h) {
  h %= 360;
  if (h < 0) h += 360;
  return {uint8_t(h / 60), uint8_t((h % 60) * 256 / 60)};
}

// Red, green and blue (0..255) at a hue sector, saturation s and value v
// (0..255; outside, held to it). Each sector orders the same four values
// v, p, q and t; the order is looked up rather than branched on.
inline void FromSectorHsv8(HueSector hue, int32_t s, int32_t v, int32_t out[3]) {
  // Places in {v, p, q, t} of red, green and blue, sector by sector.
  static constexpr uint8_t kOrder[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
  s = std::clamp(s, 0, 255), v = std::clamp(v, 0, 255);
  const int32_t f = hue.part;
  const int32_t values[4] = {v, HsvScale8(s, v), HsvScale8(f * s / 256, v), HsvScale8((256 - f) * s / 256, v)};
  for (int c = 0; c < 3; ++c) out[c] = values[kOrder[hue.sector][c]];
}

// Red, green and blue (0..255) of hue h (any whole degrees: taken modulo
// 360), saturation s and value v (0..255; outside, held to it).
inline void FromHsv8(int32_t h, int32_t s, int32_t v, int32_t out[3]) { FromSectorHsv8(SectorOfHue(h), s, v, out); }

}  // namespace qv::blend
