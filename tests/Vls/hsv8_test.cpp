// The one integer HSV conversion of the blends and the modes: every grey
// goes there and back unchanged, and a sample of the colour cube agrees
// with the hexcone computed in real numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Vls/lib/compose/hsv8.h"

namespace {

using qv::blend::FromHsv8;
using qv::blend::Hsv8;
using qv::blend::ToHsv8;

TEST(Hsv8, EveryGreyGoesThereAndBackUnchanged) {
  for (int32_t g = 0; g < 256; ++g) {
    const Hsv8 hsv = ToHsv8(g, g, g);
    EXPECT_EQ(hsv.hue, 0) << g;
    EXPECT_EQ(hsv.sat, 0) << g;
    EXPECT_EQ(hsv.max, g);
    for (int32_t hue : {0, 59, 180, 359, 540, -90}) {
      int32_t rgb[3];
      FromHsv8(hue, 0, g, rgb);
      EXPECT_EQ(rgb[0], g) << g << " hue " << hue;
      EXPECT_EQ(rgb[1], g) << g << " hue " << hue;
      EXPECT_EQ(rgb[2], g) << g << " hue " << hue;
    }
  }
}

// The hexcone in doubles: hue in degrees, saturation and value 0..255.
void Hexcone(double h, double s, double v, double out[3]) {
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360.0;
  const int sector = int(h / 60.0);
  const double f = h / 60.0 - sector, sn = s / 255.0;
  const double p = v * (1 - sn), q = v * (1 - sn * f), t = v * (1 - sn * (1 - f));
  const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  std::copy(table[sector], table[sector] + 3, out);
}

TEST(Hsv8, AColourCubeSampleFollowsTheHexcone) {
  for (int32_t r = 0; r < 256; r += 15)
    for (int32_t g = 0; g < 256; g += 17)
      for (int32_t b = 0; b < 256; b += 51) {
        const Hsv8 hsv = ToHsv8(r, g, b);
        // To HSV: saturation truncated; the hue's part within its sector
        // truncated toward zero, then the sector's start added.
        const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
        EXPECT_EQ(hsv.max, int32_t(mx));
        EXPECT_EQ(hsv.sat, mx == 0 ? 0 : int32_t(d * 255 / mx)) << r << "," << g << "," << b;
        if (d > 0) {
          const int32_t whole = r == mx   ? int32_t(std::trunc((g - b) * 60 / d))
                                : g == mx ? int32_t(std::trunc((b - r) * 60 / d)) + 120
                                          : int32_t(std::trunc((r - g) * 60 / d)) + 240;
          EXPECT_EQ(hsv.hue, whole < 0 ? whole + 360 : whole) << r << "," << g << "," << b;
        }
        // Back: within two steps of the real hexcone of the same h, s, v
        // (the sector fraction in 256ths and the scaled saturation are
        // truncated, the product rounded), the largest channel exactly v.
        int32_t got[3];
        double want[3];
        FromHsv8(hsv.hue, hsv.sat, hsv.max, got);
        Hexcone(hsv.hue, hsv.sat, hsv.max, want);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2.0) << r << "," << g << "," << b << " channel " << c;
        EXPECT_EQ(std::max({got[0], got[1], got[2]}), hsv.max);
      }
}

}  // namespace
