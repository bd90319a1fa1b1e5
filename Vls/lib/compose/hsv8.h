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

// The product n x m (below 2^40) is taken in two halves of m's 24 bits, so
// that every step fits 32 bits and a vector unit runs it on eight pixels at
// once: floor((n mh 2^12 + n ml) / 2^24) = (n mh + ((n ml) >> 12)) >> 12.
// (d & 0xFF is d: it tells the compiler the look-up stays in the table.)
inline int32_t DivSmall(int32_t n, int32_t d) {
  const uint32_t m = kSmallDivisors.reciprocal[d & 0xFF], un = uint32_t(n);
  return int32_t((un * (m >> 12) + ((un * (m & 0xFFF)) >> 12)) >> 12);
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

// c ? a : b by masks: the pixel loops below choose by selections, never by
// branches (colours that change from pixel to pixel would keep missing
// them), and this form keeps the compiler from turning them back into
// branches, so that a vector unit runs the loops.
inline int32_t Pick(bool c, int32_t a, int32_t b) {
  const int32_t m = -int32_t(c);
  return (a & m) | (b & ~m);
}

// Value and saturation of r, g, b (0..255 each); the hue unless asked not to.
inline Hsv8 ToHsv8(int32_t r, int32_t g, int32_t b, bool with_hue = true) {
  Hsv8 c;
  c.max = std::max(r, std::max(g, b));
  c.min = std::min(r, std::min(g, b));
  // Black has nothing to divide (max - min is 0 there): any divisor gives 0.
  c.sat = DivSmall((c.max - c.min) * 255, std::max(c.max, 1));
  c.hue = 0;
  if (with_hue) {
    const int32_t d = c.max - c.min;
    const bool red = r == c.max, green = g == c.max;
    const int32_t along = Pick(red, g - b, Pick(green, b - r, r - g));
    const int32_t start = Pick(red, 0, Pick(green, 120, 240));
    const int32_t part = DivSmall(std::abs(along) * 60, std::max(d, 1));
    const int32_t hue = Pick(along < 0, -part, part) + start;
    c.hue = Pick(c.sat == 0, 0, Pick(hue < 0, hue + 360, hue));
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
// Sector by sector (red, green, blue): 0 (v, t, p), 1 (q, v, p), 2 (p, v,
// t), 3 (p, q, v), 4 (t, p, v), 5 (v, p, q); chosen by selections.
inline void FromSectorHsv8(HueSector hue, int32_t s, int32_t v, int32_t out[3]) {
  s = std::min(std::max(s, 0), 255), v = std::min(std::max(v, 0), 255);
  const int32_t f = hue.part, sector = hue.sector;
  const int32_t p = HsvScale8(s, v), q = HsvScale8(f * s / 256, v), t = HsvScale8((256 - f) * s / 256, v);
  out[0] = Pick(sector == 0 || sector == 5, v, Pick(sector == 1, q, Pick(sector == 4, t, p)));
  out[1] = Pick(sector == 1 || sector == 2, v, Pick(sector == 0, t, Pick(sector == 3, q, p)));
  out[2] = Pick(sector == 3 || sector == 4, v, Pick(sector == 2, t, Pick(sector == 5, q, p)));
}

// Red, green and blue (0..255) of hue h (any whole degrees: taken modulo
// 360), saturation s and value v (0..255; outside, held to it).
inline void FromHsv8(int32_t h, int32_t s, int32_t v, int32_t out[3]) { FromSectorHsv8(SectorOfHue(h), s, v, out); }

}  // namespace qv::blend
