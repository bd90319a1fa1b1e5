// Layer blending: channel opacities, HSV recombination, tone table and
// weights, vignette shapes; 8-bit and float lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Vls/lib/compose/blend.h"
#include "Vls/lib/compose/blendformulas.h"

namespace {

// 8-bit pull of t towards b by a 16-bit weight, written out.
int Pull(int t, int b, int w) { return (b + (((t - b) * w + 257) >> 16)) & 0xFF; }

struct Line8 {
  std::vector<UBYTE> tr, tg, tb, br, bg, bb;
  explicit Line8(int n) : tr(n), tg(n), tb(n), br(n), bg(n), bb(n) {}
  void Set(int i, int r, int g, int b, int r2, int g2, int b2) {
    tr[i] = UBYTE(r), tg[i] = UBYTE(g), tb[i] = UBYTE(b);
    br[i] = UBYTE(r2), bg[i] = UBYTE(g2), bb[i] = UBYTE(b2);
  }
};

struct Line32 {
  std::vector<float> tr, tg, tb, br, bg, bb;
  explicit Line32(int n) : tr(n), tg(n), tb(n), br(n), bg(n), bb(n) {}
};

struct Opacities {
  ULONG red = 256, green = 256, blue = 256, hue = 256, sat = 256, value = 256;
  ULONG high = 256, mid = 256, shadow = 256;
};

struct Layer {
  UBYTE *table = nullptr;
  UWORD flag = 1;
  Qv_BlendLayer settings;
  Layer(ULONG w = 300, ULONG h = 200) {
    settings.width = w, settings.height = h;
    settings.tone_buffer = &table;
    settings.tone_flag = &flag;
  }
  ~Layer() { std::free(table); }
  LONG Blend(Line8 &l, const Opacities &o, LONG x = 0, LONG y = 0) {
    return Qv__BlendLine(&settings, l.tr.data(), l.tg.data(), l.tb.data(), l.br.data(),
                         l.bg.data(), l.bb.data(), x, y, LONG(l.tr.size()), o.red, o.green,
                         o.blue, o.hue, o.sat, o.value, o.high, o.mid, o.shadow);
  }
  LONG Blend(Line32 &l, const Opacities &o, LONG x = 0, LONG y = 0) {
    return Qv__BlendLine32f(&settings, l.tr.data(), l.tg.data(), l.tb.data(), l.br.data(),
                            l.bg.data(), l.bb.data(), x, y, LONG(l.tr.size()), o.high, o.mid,
                            o.shadow);
  }
};

}  // namespace

// One row per opacity setting: the 8-bit result at one pixel t = (200, 100,
// 50) over b = (10, 20, 30), worked out by hand.
TEST(Blend8, OpacityRows) {
  struct Case {
    const char *name;
    Opacities o;
    int r, g, b;
  };
  Opacities none, red0, half, hue255;
  red0.red = 0;
  half.red = half.green = half.blue = 128;
  hue255.hue = 255;
  const int w128 = 128 * 257;  // 32896
  const Case cases[] = {
      {"all opaque", none, 200, 100, 50},
      {"red 0", red0, 10, 100, 50},
      {"channels 128", half, Pull(200, 10, w128), Pull(100, 20, w128), Pull(50, 30, w128)},
      // t: max 200, min 50, s = 150 x 255 / 200 = 191, hue (100 - 50) x 60 / 150 = 20.
      // Sector 0, f = 85: p = (64 x 200 x 257 + 1) >> 16 = 50,
      // u = ((255 - 171 x 191 / 256) x 200 x 257 + 1) >> 16 = 100.
      {"hue 255", hue255, 200, 100, 50},
  };
  for (const Case &c : cases) {
    Line8 line(1);
    line.Set(0, 200, 100, 50, 10, 20, 30);
    Layer layer;
    layer.Blend(line, c.o);
    EXPECT_EQ(line.tr[0], c.r) << c.name;
    EXPECT_EQ(line.tg[0], c.g) << c.name;
    EXPECT_EQ(line.tb[0], c.b) << c.name;
  }
}

TEST(Blend8, HsvTakesSaturationAndValueFromBelow) {
  // Saturation and value opacity 0, hue below 256: the mode result's hue
  // with the below pixel's saturation and value.
  Opacities o;
  o.hue = 100, o.sat = 0, o.value = 0;
  Line8 line(2);
  // A grey mode result over (200, 100, 50): hue 0 (red), s = 191, v = 200:
  // p = u = (64 x 200 x 257 + 1) >> 16 = 50.
  line.Set(0, 128, 128, 128, 200, 100, 50);
  // A blue mode result (hue 240) over the same pixel: sector 4 at f = 0:
  // (u, p, v) with u = p = 50.
  line.Set(1, 0, 0, 255, 200, 100, 50);
  Layer layer;
  EXPECT_EQ(layer.Blend(line, o), 1);
  EXPECT_EQ(line.tr[0], 200);
  EXPECT_EQ(line.tg[0], 50);
  EXPECT_EQ(line.tb[0], 50);
  EXPECT_EQ(line.tr[1], 50);
  EXPECT_EQ(line.tg[1], 50);
  EXPECT_EQ(line.tb[1], 200);

  // Black below has no saturation; white with no saturation stays white.
  Opacities keep_value = o;
  keep_value.value = 255;
  Line8 white(1);
  white.Set(0, 255, 255, 255, 0, 0, 0);
  Layer layer2;
  layer2.Blend(white, keep_value);
  EXPECT_EQ(white.tr[0], 255);
  EXPECT_EQ(white.tg[0], 255);
  EXPECT_EQ(white.tb[0], 255);
}

TEST(Blend8, ToneTableEntries) {
  struct Case {
    ULONG high, mid, shadow;
    int index, entry;
  };
  const Case cases[] = {
      {256, 256, 256, 0, 255},   {256, 256, 256, 765, 255},
      {0, 256, 256, 765, 1},     // 255 - 509 x 255 / 510 = 255 - 254
      {0, 256, 256, 255, 255},   // below the highlight ramp
      {256, 256, 0, 0, 0},       // 255 - 510 x 255 / 510
      {256, 256, 0, 765, 255},
      {256, 256, 0, 255, 128},   // 255 - 255 x 255 / 510 = 255 - 127
      {256, 0, 256, 382, 127},   // 255 - 256 x 255 / 510
      {256, 0, 256, 300, 169},   // 255 - 173 x 255 / 510 = 255 - 86
      {256, 0, 256, 638, 255},
      {128, 128, 128, 400, 255 - 110 * 127 / 510 - 238 * 127 / 510 - 144 * 127 / 510},
  };
  for (const Case &c : cases) {
    Layer layer;
    Qv__BuildToneTableFor(&layer.settings, c.high, c.mid, c.shadow);
    ASSERT_NE(layer.table, nullptr);
    EXPECT_EQ(layer.flag, 0);
    EXPECT_EQ(layer.table[c.index], c.entry) << c.high << " " << c.mid << " " << c.shadow << " @"
                                             << c.index;
  }
}

TEST(Blend8, ToneStepUsesTheTableAndRebuildsOnTheFlag) {
  Opacities high0;
  high0.high = 0;
  Line8 line(2);
  line.Set(0, 0, 0, 0, 255, 255, 255);   // entry 765 = 1: pulled almost fully back
  line.Set(1, 0, 0, 0, 100, 100, 100);   // entry 300 = 255 - 44 x 255 / 510 = 233
  Layer layer;
  EXPECT_EQ(layer.Blend(line, high0), 1);
  EXPECT_EQ(line.tr[0], Pull(0, 255, 257));  // 254
  EXPECT_EQ(line.tr[1], Pull(0, 100, 233 * 257));
  EXPECT_EQ(layer.flag, 0);

  // Shadow 0 instead: the flag asks for a rebuild; entry 765 is now 255.
  Opacities shadow0;
  shadow0.shadow = 0;
  layer.flag = 1;
  line.Set(0, 0, 0, 0, 255, 255, 255);
  layer.Blend(line, shadow0);
  EXPECT_EQ(line.tr[0], 0);
}

TEST(Blend32f, ToneWeights) {
  struct Case {
    ULONG high, mid, shadow;
    float below;   // grey below, so the mean is this
    double weight;
  };
  const double third = 0.33464052287581697, low = 0.16601307189542483,
               midpoint = 0.4993464052287582;
  const Case cases[] = {
      {0, 256, 256, 1.0f, 1.0 - (1.0 - third)},                       // 0.3346
      {256, 256, 0, 0.0f, 1.0 - 2.0 / 3.0},                           // shadows
      {256, 256, 128, 0.25f, 1.0 - (2.0 / 3.0 - 0.25) * 0.5},
      {256, 0, 256, 0.3f, 1.0 - (0.3 - low)},                         // rising midtone
      {256, 0, 256, float(midpoint), 1.0 - third},                    // the peak
      {256, 0, 256, 0.7f, 1.0 - (third - (0.7 - midpoint))},          // falling midtone
      {256, 256, 256, 0.5f, 1.0},
      {0, 0, 0, 0.5f, 1.0 - (2.0 / 3.0 - 0.5) - (third - (0.5 - midpoint)) - (0.5 - third)},
      {256, 256, 512, 0.1f, 1.0 + (2.0 / 3.0 - 0.1)},                 // limited at 1
  };
  for (const Case &c : cases) {
    Line32 line(1);
    line.tr[0] = line.tg[0] = line.tb[0] = 0.0f;
    line.br[0] = line.bg[0] = line.bb[0] = c.below;
    Opacities o;
    o.high = c.high, o.mid = c.mid, o.shadow = c.shadow;
    Layer layer;
    const bool toned = c.high != 256 || c.mid != 256 || c.shadow != 256;
    EXPECT_EQ(layer.Blend(line, o), toned ? 1 : 0);
    // t = b + (0 - b) x w
    const double w = std::clamp(c.weight, 0.0, 1.0);
    EXPECT_NEAR(line.tr[0], c.below - c.below * w, 2e-6) << c.high << c.mid << c.shadow;
  }
}

TEST(Blend32f, OpaqueSettingsLeaveTheLine) {
  Line32 line(3);
  for (int i = 0; i < 3; ++i) line.tr[i] = 0.25f * i, line.br[i] = 0.9f;
  Opacities o;
  o.red = 0;  // the float blend does not read the channel opacities
  Layer layer;
  layer.Blend(line, o);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(line.tr[i], 0.25f * i);
}

// Vignette weights at chosen pixels, t = 200 over b = 100 (float 0.8 over 0.4).
TEST(BlendVignette, Shapes) {
  struct Case {
    const char *name;
    ULONG mode, invert, w, h;
    LONG x, y;
    int weight8;      // 0..65535
    double weight32;  // 0..1
  };
  // Rectangle, size 30, 300 x 200: B = 60, soft 30, step 65535 / 30 = 2184.
  // Circle, size 30, 300 x 300: r = 140, R2 = 19600, soft 9800. At (30, 150)
  // d = 120^2 = 14400: (19600 - 14400) x 255 / 9800 = 135, x 257 = 34695,
  // shown as 65535 - 34695 without inversion.
  // Ellipse, 400 x 200, size 30: r = 186, R2 = 34596, soft 17298. At (100,
  // 100): dx = 100, d = 100^2 x 200 / 400 = 5000 < R2 - soft: inside.
  const Case cases[] = {
      {"rect border", 1, 0, 300, 200, 10, 100, 65535, 1.0},
      {"rect soft", 1, 0, 300, 200, 45, 100, 15 * 2184, 15.0 / 30},
      {"rect inside", 1, 0, 300, 200, 150, 100, 0, 0.0},
      {"rect inside inverted", 1, 1, 300, 200, 150, 100, 65535, 1.0},
      {"rect bottom soft", 1, 0, 300, 200, 150, 150, 10 * 2184, 10.0 / 30},
      {"rect right corner", 1, 0, 300, 200, 290, 190, 65535, 1.0},
      {"circle centre", 2, 0, 300, 300, 150, 150, 0, 0.0},
      {"circle corner", 2, 0, 300, 300, 0, 0, 65535, 1.0},
      {"circle soft", 2, 0, 300, 300, 30, 150, 65535 - 34695, 1.0 - 5200.0 / 9800},
      {"circle soft inverted", 2, 1, 300, 300, 30, 150, 34695, 5200.0 / 9800},
      {"ellipse inside", 3, 0, 400, 200, 100, 100, 0, 0.0},
      {"ellipse outside", 3, 0, 400, 200, 0, 0, 65535, 1.0},
      {"off", 0, 0, 300, 200, 0, 0, 65535, 1.0},
  };
  for (const Case &c : cases) {
    Layer layer(c.w, c.h);
    layer.settings.vignette_mode = c.mode;
    layer.settings.vignette_invert = c.invert;
    Line8 line(1);
    line.Set(0, 200, 200, 200, 100, 100, 100);
    Qv__VignetteLine(&layer.settings, line.tr.data(), line.tg.data(), line.tb.data(),
                     line.br.data(), line.bg.data(), line.bb.data(), c.x, c.y, 1);
    EXPECT_EQ(line.tr[0], Pull(200, 100, c.weight8)) << c.name;
    Line32 fline(1);
    fline.tr[0] = 0.8f, fline.br[0] = 0.4f;
    Qv__VignetteLine32f(&layer.settings, fline.tr.data(), fline.tg.data(), fline.tb.data(),
                        fline.br.data(), fline.bg.data(), fline.bb.data(), c.x, c.y, 1);
    EXPECT_NEAR(fline.tr[0], 0.4 + 0.4 * c.weight32, 1e-5) << c.name;
  }
}

TEST(BlendVignette, LargeLayersKeepExactArithmetic) {
  // 70000 x 70000, circle, size 30: r = 70 x 70000 / 150 = 32666,
  // R2 = 1067067556 (R2 x 255 does not fit 32 bits), soft = R2 / 2.
  // A pixel 30000 left of the centre: d = 9 x 10^8 lies in the soft ramp.
  const int64_t r2 = int64_t(32666) * 32666, soft = r2 * 50 / 100, d = int64_t(30000) * 30000;
  const int64_t v = std::min<int64_t>((r2 * 255 - d * 255) / soft * 257, 65535);
  Layer layer(70000, 70000);
  layer.settings.vignette_mode = 2;
  Line8 line(1);
  line.Set(0, 200, 200, 200, 100, 100, 100);
  Qv__VignetteLine(&layer.settings, line.tr.data(), line.tg.data(), line.tb.data(),
                   line.br.data(), line.bg.data(), line.bb.data(), 35000 - 30000, 35000, 1);
  EXPECT_EQ(line.tr[0], Pull(200, 100, int(65535 - v)));
  ASSERT_GT(v, 0);
  ASSERT_LT(v, 65535);
}

TEST(Blend8, VignetteRunsAfterTheOtherSteps) {
  // Red opacity 0 pulls red back; the rectangular border then keeps the
  // (already pulled) effect at column 10 and restores below inside.
  Opacities red0;
  red0.red = 0;
  Layer layer;
  layer.settings.vignette_mode = 1;
  Line8 line(2);
  line.Set(0, 200, 200, 200, 100, 100, 100);
  line.Set(1, 200, 200, 200, 100, 100, 100);
  layer.Blend(line, red0, 10, 100);  // columns 10 and 11: both in the hard border
  EXPECT_EQ(line.tr[0], 100);
  EXPECT_EQ(line.tg[0], 200);
  Line8 inside(1);
  inside.Set(0, 200, 200, 200, 100, 100, 100);
  layer.Blend(inside, red0, 150, 100);
  EXPECT_EQ(inside.tg[0], 100);
}

// The HSV step divides by bytes through reciprocals: every quotient exact.
TEST(BlendFormulas, SmallDivisionsAreExact) {
  for (int d = 1; d < 256; ++d)
    for (int n = 0; n < 65536; n += (d & 1) ? 1 : 7) {
      ASSERT_EQ(qv::blend::DivSmall(n, d), n / d) << n << " / " << d;
      ASSERT_EQ(qv::blend::DivSmallSigned(-n, d), -n / d) << -n << " / " << d;
    }
}

TEST(Blend8, HueOpacityAloneKeepsTheModeResultUpToRounding) {
  // Saturation and value mix fully towards t; only the whole-degree hue
  // rounds: one degree is at most 255 / 60 steps of a channel, plus one.
  Opacities o;
  o.hue = 255;
  Line8 line(64 * 64);
  int i = 0;
  for (int a = 0; a < 256; a += 4)
    for (int b = 0; b < 256; b += 4, ++i) line.Set(i, a, b, (a * 7 + b * 3) & 0xFF, b, 255 - a, 90);
  const Line8 before = line;
  Layer layer;
  layer.Blend(line, o);
  for (int k = 0; k < i; ++k) {
    EXPECT_NEAR(line.tr[k], before.tr[k], 6) << k;
    EXPECT_NEAR(line.tg[k], before.tg[k], 6) << k;
    EXPECT_NEAR(line.tb[k], before.tb[k], 6) << k;
  }
}
