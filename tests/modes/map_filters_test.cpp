// The modes that read a map: displace map and the reliefs lit from a map
// (bump map, paint texture, thick paint), through their classes on a
// picture with a paint layer whose secondary image is the map, against
// models worked out here.
#include <cmath>

#include "modes/DisplaceMapMode.h"
#include "modes/mapreliefs.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

using namespace qv::modes;

// Wide enough that displace's rows have inner columns that read through its
// table of places as well as edge columns held to the picture.
constexpr int kW = 600, kH = 10;

int Picture0(int c, int x, int y) { return (c * 50 + x * 9 + y * 17) % 256; }

class MapModes : public ModeFixture {
 protected:
  // The picture, a full paint layer of colour (30, 60, 90) and, when `map`
  // is given, a secondary image of that depth, size and pixels at `offset`.
  Qv_Image *Scene(const std::function<int(int, int, int)> &below, ULONG map_depth, int mw, int mh,
                  const std::function<int(int, int, int)> &map, LONG offset = 0) {
    image_ = Picture(24, kW, kH, below);
    const UBYTE colour[3] = {30, 60, 90};
    layer_ = PaintLayer(image_, [](int, int) { return 255; }, colour);
    if (map) {
      layer_->secondary_image = Picture(map_depth, mw, mh, map);
      layer_->secondary_pos.x = offset;
    }
    return layer_;
  }
  void TearDown() override {
    if (layer_) layer_->secondary_image = nullptr;
    ModeFixture::TearDown();
  }
  BandOut<UBYTE> Run(ULONG mode) {
    BandOut<UBYTE> out(0, 0, kW - 1, kH - 1, 3);
    BandMsg<UBYTE> msg(image_, layer_, out);
    msg.Run(mode);
    return out;
  }
  Qv_Image *image_ = nullptr, *layer_ = nullptr;
};

TEST(LightSteps, Angle135StepsBackOneTwoThreeThree) {
  const Step s = LightStep(135, StepRounding::Ceiling);
  const LONG want[] = {-1, -2, -3, -3};
  for (LONG k = 1; k <= 4; ++k) {
    EXPECT_EQ(StepOffset(k, s.dx), want[k - 1]) << k;
    EXPECT_EQ(StepOffset(k, s.dy), want[k - 1]) << k;
  }
}

// ---- displace map ----

// Where displace moves a pixel and what it mixes in: the step of the
// angle, trunc(floor(1025 cos) x S / 256) per map unit, then
// ((p + m - 128) B + (255 - B) p + 1) x 257 >> 16.
int DisplaceModel(const std::function<int(int, int, int)> &below, int c, int x, int y, int m, int angle,
                  int S, int B) {
  const double a = (angle + 90) * M_PI / 180;
  const long dxm = long(std::floor(std::cos(a) * 1025)) * S / 256;
  const long dym = long(std::floor(std::sin(a) * 1025)) * S / 256;
  const long sx = std::clamp<long>(x + long(std::floor(double(dxm * m) / 1024)), 0, kW - 1);
  const long sy = std::clamp<long>(y + long(std::floor(double(dym * m) / 1024)), 0, kH - 1);
  const long p = below(c, int(sx), int(sy));
  return int(std::clamp<long>((((p + m - 128) * B + (255 - B) * p + 1) * 257) >> 16, 0, 255));
}

TEST_F(MapModes, DisplaceMovesByTheMapAndMixesItsBrightness) {
  auto varied = [](int c, int x, int y) { return (c * 90 + x * 23 + y * 41) % 256; };
  struct Case {
    const char *what;
    std::function<int(int, int, int)> below, map;
    int S, B, angle, per_channel;
    LONG offset;
    int mw;
  };
  const Case cases[] = {
      {"still", Picture0, varied, 0, 0, 135, 0, 0, kW},
      {"flat 128 moves all alike", Picture0, [](int, int, int) { return 128; }, 20, 255, 135, 0, 0, kW},
      {"green of a varied map", Picture0, varied, 7, 128, 30, 0, 0, kW},
      {"each channel its own", Picture0, varied, 9, 60, 300, 1, 0, kW},
      {"red map: no move, darkened", [](int, int, int) { return 200; },
       [](int c, int, int) { return c == 0 ? 255 : 0; }, 20, 255, 135, 0, 0, kW},
      {"narrow map at an offset", Picture0, varied, 5, 200, 90, 0, 6, 10},
  };
  for (const Case &c : cases) {
    Scene(c.below, 24, c.mw, kH, c.map, c.offset);
    const ULONG mode = Mode("DisplaceMapMode");
    Qv_DoMethod(mode, Qv_SetDisplaceMapStrength, c.S);
    Qv_DoMethod(mode, Qv_SetDisplaceMapBrightMap, c.B);
    Qv_DoMethod(mode, Qv_SetDisplaceMapAngle, c.angle);
    Qv_DoMethod(mode, Qv_SetDisplaceMapColour, c.per_channel);
    const BandOut<UBYTE> out = Run(mode);
    for (int ch = 0; ch < 3; ++ch)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool on_map = x >= c.offset && x < c.offset + c.mw;
          const int m = on_map ? c.map(c.per_channel ? ch : 1, x - int(c.offset), y) : 0;
          const int want = on_map ? DisplaceModel(c.below, ch, x, y, m, c.angle, c.S, c.B) : c.below(ch, x, y);
          ASSERT_EQ(out.At(ch, x, y), want) << c.what << " channel " << ch << " at " << x << "," << y;
        }
  }
  // The pure red map over 200 at BrightMap 255.
  EXPECT_EQ(DisplaceModel([](int, int, int) { return 200; }, 0, 3, 3, 0, 135, 20, 255), 72);
}

TEST_F(MapModes, AMapOfAnotherDepthPassesThePictureThrough) {
  for (const char *name : {"DisplaceMapMode", "BumpMapMode", "PaintTextureMode"}) {
    Scene(Picture0, 8, kW, kH, [](int, int x, int) { return x * 10; });
    const BandOut<UBYTE> out = Run(Mode(name));
    for (int c = 0; c < 3; ++c)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(out.At(c, x, 4), Picture0(c, x, 4)) << name;
  }
}

// ---- reliefs from a map ----

// The relief of a height h(x, y) lit from angle 135 with radius r: sum over
// k of h(x + s_k, y + s_k) - h(x - s_k, y - s_k), s_k = floor(724 k / 1024)
// (the light steps back along both axes), scaled by depth x 256 / 100.
long ReliefModel(const std::function<long(long, long)> &h, long x, long y, int r, int depth) {
  long s = 0;
  for (long k = 1; k <= r; ++k) {
    const long o = long(std::floor(-724.0 * k / 1024));
    s += h(x - o, y - o) - h(x + o, y + o);
  }
  return (s * long(depth * 256 / 100)) >> 8;
}

TEST_F(MapModes, ReliefsFromAMap) {
  auto flat = [](int, int, int) { return 90; };
  auto ramp = [](int c, int x, int y) { return std::min(255, x * 10 + c * 5 + y); };
  auto edge = [](int, int x, int) { return x < 12 ? 0 : 255; };
  struct Case {
    const char *name;
    std::function<int(int, int, int)> map;
    int radius, depth, use_colour;
  };
  const Case cases[] = {
      {"BumpMapMode", flat, 1, 100, 0},      // flat: the picture itself
      {"BumpMapMode", flat, 2, 100, 1},      // ... plus the colour
      {"BumpMapMode", ramp, 1, 100, 0},      {"BumpMapMode", ramp, 4, -150, 0},
      {"BumpMapMode", edge, 128, 200, 0},    // held to 0..255, never wrapped
      {"PaintTextureMode", flat, 3, 100, 0}, // flat: the layer's colour
      {"PaintTextureMode", ramp, 2, 70, 0},
      {"BumpMapMode", nullptr, 2, 100, 0},   // no secondary image: the picture below
  };
  const UBYTE colour[3] = {30, 60, 90};
  for (const Case &c : cases) {
    Scene(Picture0, 24, kW, kH, c.map);
    const auto &map = c.map ? c.map : std::function<int(int, int, int)>(Picture0);
    const ULONG mode = Mode(c.name);
    Qv_DoMethod(mode, Qv_SetBumpMapRadius, c.radius);
    Qv_DoMethod(mode, Qv_SetBumpMapDepth, qv::ToWord(c.depth));
    Qv_DoMethod(mode, Qv_SetBumpMapUseColour, c.use_colour);
    const BandOut<UBYTE> out = Run(mode);
    const bool bump = c.name[0] == 'B';
    for (int ch = 0; ch < 3; ++ch) {
      auto h = [&](long x, long y) {
        return long(map(ch, int(std::clamp<long>(x, 0, kW - 1)), int(std::clamp<long>(y, 0, kH - 1))));
      };
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const long base = bump ? Picture0(ch, x, y) + (c.use_colour ? colour[ch] : 0) : colour[ch];
          const long want = std::clamp<long>(ReliefModel(h, x, y, c.radius, c.depth) + base, 0, 255);
          ASSERT_EQ(out.At(ch, x, y), want) << c.name << " radius " << c.radius << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(MapModes, ThickPaintShadesByTheLayersOwnPaint) {
  const UBYTE colour[3] = {30, 60, 90};
  for (const bool textured : {false, true}) {
    image_ = Picture(24, kW, kH, Picture0);
    layer_ = PaintLayer(image_, [](int x, int y) { return std::min(255, x * 12 + y * 3); }, colour);
    layer_->pos.x = 3;  // heights beyond the layer's plane are 0
    auto texture = [](int c, int x, int y) { return 40 + c * 30 + x + y; };
    if (textured) layer_->secondary_image = Picture(24, 10, kH, texture);
    const ULONG mode = Mode("ThickPaintMode");
    Qv_DoMethod(mode, Qv_SetBumpMapRadius, 2);
    const BandOut<UBYTE> out = Run(mode);
    auto h = [](long x, long y) {
      const long lx = x - 3;
      return lx < 0 || lx >= kW || y < 0 || y >= kH ? 0L : std::min(255L, lx * 12 + y * 3);
    };
    for (int ch = 0; ch < 3; ++ch)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          long want = Picture0(ch, x, y);  // left of the layer: the picture
          if (x >= 3) {
            // The texture lies at the layer's offset, 10 columns wide.
            const long base = !textured ? colour[ch] : x < 13 ? texture(ch, x - 3, y) : Picture0(ch, x, y);
            want = std::clamp<long>(ReliefModel(h, x, y, 2, 100) + base, 0, 255);
          }
          ASSERT_EQ(out.At(ch, x, y), want) << (textured ? "texture" : "colour") << " at " << x << "," << y;
        }
    layer_->secondary_image = nullptr;
  }
}

// Heights beyond what was ever painted on a row (its dirty span) are 0,
// whatever the plane holds there.
TEST_F(MapModes, ThickPaintReadsNoHeightBeyondThePaintedSpans) {
  const UBYTE colour[3] = {30, 60, 90};
  image_ = Picture(24, kW, kH, Picture0);
  layer_ = PaintLayer(image_, [](int, int) { return 200; }, colour);
  ASSERT_TRUE(layer_ && layer_->span_first && layer_->span_last);
  for (int y = 0; y < kH; ++y) layer_->span_first[y] = 5, layer_->span_last[y] = 10;
  const BandOut<UBYTE> out = Run(Mode("ThickPaintMode"));  // radius 1, angle 135, depth 100
  // Column 10: h(11, y + 1) - h(9, y - 1) = 0 - 200 past the span's end;
  // column 7 lies inside it: 200 - 200.
  EXPECT_EQ(out.At(0, 10, 4), 0);
  EXPECT_EQ(out.At(0, 7, 4), 30);
  // Column 5: h(6) - h(4) = 200 - 0.
  EXPECT_EQ(out.At(0, 5, 4), 230);
}

}  // namespace
}  // namespace modetest
