// The rub-through operators and their placement of the source, 8-bit and
// float, and the classes around them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "modes/RubThruMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

using qv::modes::RubPlacement;
using qv::modes::RubSource;

// Planes of a source of its own size, filled by value(c, x, y) on the byte
// scale (float planes: byte / 255).
template <class T>
struct SourcePlanes {
  std::vector<std::vector<T>> rows[3];
  std::vector<T *> ptrs[3];
  SourcePlanes(int w, int h, const std::function<int(int, int, int)> &value) {
    for (int c = 0; c < 3; ++c) {
      for (int y = 0; y < h; ++y) {
        std::vector<T> row(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
          row[size_t(x)] = sizeof(T) == 1 ? T(value(c, x, y)) : T(float(value(c, x, y)) / 255.0f);
        rows[c].push_back(std::move(row));
      }
      for (auto &r : rows[c]) ptrs[c].push_back(r.data());
    }
  }
  RubSource Source(int w, int h) {
    RubSource s;
    s.width = w, s.height = h;
    for (int c = 0; c < 3; ++c) {
      if constexpr (sizeof(T) == 1)
        s.bytes[c] = ptrs[c].data();
      else
        s.floats[c] = ptrs[c].data();
    }
    return s;
  }
};

class RubThru : public ModeFixture {};

// Every operator on one pair (s, b), independently computed.
TEST_F(RubThru, OperatorsOnBothDepths) {
  struct Row {
    LONG op;
    int s, b;
    int byte;       // expected 8-bit result
    double flt;     // expected float result on the byte scale
  };
  const Row rows[] = {
      {0, 200, 100, 200, 200},     {1, 200, 100, 255, 300},     {2, 70, 20, 0, -50},
      {2, 20, 70, 50, 50},         {3, 255, 255, 255, 255},     {3, 255, 128, 128, 128},
      {3, 0, 77, 0, 0},            {3, 128, 128, 64, 64.25},    {4, 30, 90, 30, 30},
      {5, 30, 90, 60, 60},         {5, 90, 30, 60, 60},         {6, 30, 90, 90, 90},
      {7, 0x0F, 0xF0, 0xFF, 0x0F}, {8, 0xFF, 0x0F, 0xF0, 0xFF},
  };
  for (const Row &r : rows) {
    // A 3 x 1 band over a 3 x 1 picture of b, with a 1 x 1 source of s on
    // the middle column.
    for (ULONG depth : {24u, 96u}) {
      Qv_Image *image = Picture(depth, 3, 1, [&](int, int, int) { return r.b; });
      ASSERT_NE(image, nullptr);
      RubPlacement at;
      at.x = 1;
      if (depth == 24) {
        SourcePlanes<UBYTE> src(1, 1, [&](int, int, int) { return r.s; });
        BandOut<UBYTE> out(0, 0, 2, 0, 9);
        BandMsg<UBYTE> msg(image, nullptr, out);
        ASSERT_TRUE(qv::modes::RubThruBand(msg.msg, src.Source(1, 1), at, r.op));
        EXPECT_EQ(out.At(1, 1, 0), r.byte) << "operator " << r.op;
        EXPECT_EQ(out.At(1, 0, 0), r.b);
        EXPECT_EQ(out.At(1, 2, 0), r.b);
      } else {
        SourcePlanes<float> src(1, 1, [&](int, int, int) { return r.s; });
        BandOut<float> out(0, 0, 2, 0, 9.0f);
        BandMsg<float> msg(image, nullptr, out);
        ASSERT_TRUE(qv::modes::RubThruBand(msg.msg, src.Source(1, 1), at, r.op));
        EXPECT_NEAR(Byte(out.At(1, 1, 0)), r.flt, 1e-3) << "float operator " << r.op;
        EXPECT_NEAR(Byte(out.At(1, 2, 0)), r.b, 1e-3);
      }
    }
  }
}

// A source smaller than, larger than and offset from the picture: columns
// and rows outside it keep the pixels below, and no read leaves it.
TEST_F(RubThru, SourceSmallerLargerAndOffset) {
  const int w = 40, h = 6;
  auto below = [](int c, int x, int y) { return (c * 40 + x * 3 + y * 7) % 200; };
  auto source = [](int c, int x, int y) { return 50 + (c * 11 + x * 5 + y * 13) % 150; };
  struct Case {
    int sw, sh;
    LONG ox, oy;
  };
  const Case cases[] = {{20, 3, 15, 2}, {100, 50, -30, -20}, {5, 2, -3, 5}, {10, 4, 45, 0},
                        {7, 7, 0, -7}};
  for (const Case &k : cases) {
    Qv_Image *image = Picture(24, w, h, below);
    ASSERT_NE(image, nullptr);
    SourcePlanes<UBYTE> src(k.sw, k.sh, source);
    RubPlacement at;
    at.x = k.ox, at.y = k.oy;
    BandOut<UBYTE> out(0, 0, w - 1, h - 1, 9);
    BandMsg<UBYTE> msg(image, nullptr, out);
    ASSERT_TRUE(qv::modes::RubThruBand(msg.msg, src.Source(k.sw, k.sh), at, qv::modes::kRubReplace));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = x - k.ox, sy = y - k.oy;
        const bool inside = sx >= 0 && sx < k.sw && sy >= 0 && sy < k.sh;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out.At(c, x, y), inside ? source(c, sx, sy) : below(c, x, y))
              << k.sw << "x" << k.sh << " at " << k.ox << "," << k.oy << " pixel " << x << "," << y;
      }
  }
}

// Mixed depths go through the source's own tables: a float source on an
// 8-bit picture is held to 0..255, an 8-bit one on a float picture is
// converted.
TEST_F(RubThru, MixedDepthSources) {
  Qv_Image *image = Picture(24, 3, 1, [](int, int, int) { return 100; });
  ASSERT_NE(image, nullptr);
  std::vector<UBYTE> to_byte(4097);
  for (size_t i = 0; i < to_byte.size(); ++i) to_byte[i] = UBYTE(std::min<size_t>(i / 16, 255));
  std::vector<float> fr = {1.5f, -0.1f, 0.5f};
  float *rows[1] = {fr.data()};
  RubSource s;
  s.width = 3, s.height = 1;
  for (int c = 0; c < 3; ++c) s.floats[c] = rows;
  s.to_byte = to_byte.data();
  BandOut<UBYTE> out(0, 0, 2, 0, 9);
  BandMsg<UBYTE> msg(image, nullptr, out);
  ASSERT_TRUE(qv::modes::RubThruBand(msg.msg, s, RubPlacement{}, qv::modes::kRubReplace));
  EXPECT_EQ(out.At(0, 0, 0), 255);
  EXPECT_EQ(out.At(0, 1, 0), 0);
  EXPECT_EQ(out.At(0, 2, 0), 128);

  Qv_Image *fimage = Picture(96, 2, 1, [](int, int, int) { return 51; });
  ASSERT_NE(fimage, nullptr);
  std::vector<float> to_float(256);
  for (size_t i = 0; i < 256; ++i) to_float[i] = float(i) / 100.0f;
  std::vector<UBYTE> br = {10, 200};
  UBYTE *brows[1] = {br.data()};
  RubSource b;
  b.width = 2, b.height = 1;
  for (int c = 0; c < 3; ++c) b.bytes[c] = brows;
  b.to_float = to_float.data();
  BandOut<float> fout(0, 0, 1, 0, 9.0f);
  BandMsg<float> fmsg(fimage, nullptr, fout);
  ASSERT_TRUE(qv::modes::RubThruBand(fmsg.msg, b, RubPlacement{}, qv::modes::kRubAdd));
  EXPECT_NEAR(fout.At(2, 0, 0), 0.1f + 0.2f, 1e-6);
  EXPECT_NEAR(fout.At(2, 1, 0), 2.0f + 0.2f, 1e-6);
}

// The classes: each preset runs its operator, an operator outside the table
// is refused, and a layer with a secondary image rubs it through at the
// layer's offset plus its own.
TEST_F(RubThru, PresetsAndTheSecondaryImageOfALayer) {
  const struct {
    const char *name;
    LONG op;
  } presets[] = {{"RubThruMode", 0}, {"RubAddMode", 1},   {"RubSubtractMode", 2},
                 {"RubMultiplyMode", 3}, {"RubDarkenMode", 4}, {"RubDifferenceMode", 5},
                 {"RubLightenMode", 6}, {"RubOrMode", 7},    {"RubXOrMode", 8}};
  for (const auto &p : presets) {
    const ULONG mode = Mode(p.name);
    ASSERT_NE(mode, 0u) << p.name;
    EXPECT_EQ(Qv_DoMethod(mode, Qv_GetRubThruOperator), ULONG(p.op)) << p.name;
    EXPECT_EQ(Qv_DoMethod(mode, Qv_GetModeFlags) & QvModeFlag_ReadsSecondary, 1u);
  }
  const ULONG mode = Mode("RubMultiplyMode");
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SetRubThruOperator, 9), 3u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SetRubThruOperator, ULONG(-1)), 3u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetRubThruOperator), 3u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_SetRubThruOperator, 5), 5u);

  // Layer offset 10 plus secondary offset 5, source width 20: columns
  // 15..34 are rubbed through, 14 and 35 keep the pixel below.
  Qv_Image *image = Picture(24, 50, 4, [](int, int, int) { return 40; });
  Qv_Image *secondary = Picture(24, 20, 4, [](int, int x, int) { return 100 + x; });
  ASSERT_TRUE(image && secondary);
  const UBYTE none[3] = {};
  Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, none);
  ASSERT_NE(layer, nullptr);
  layer->secondary_image = secondary;
  layer->pos.x = 10, layer->secondary_pos.x = 5;
  const ULONG rub = Mode("RubThruMode");
  BandOut<UBYTE> out(0, 0, 49, 3, 9);
  BandMsg<UBYTE> msg(image, layer, out);
  msg.Run(rub);
  EXPECT_EQ(out.At(0, 14, 1), 40);
  EXPECT_EQ(out.At(0, 15, 1), 100);
  EXPECT_EQ(out.At(0, 34, 1), 119);
  EXPECT_EQ(out.At(0, 35, 1), 40);
  layer->secondary_image = nullptr;
  layer->pos.x = 0, layer->secondary_pos.x = 0;

  // A grey picture passes through.
  Qv_Image *grey = Picture(8, 4, 1, [](int, int x, int) { return 10 * x; });
  BandOut<UBYTE> gout(0, 0, 3, 0, 9);
  BandMsg<UBYTE> gmsg(grey, nullptr, gout);
  gmsg.Run(rub);
  EXPECT_EQ(gout.At(3, 3, 0), 30);
}

}  // namespace
}  // namespace modetest
