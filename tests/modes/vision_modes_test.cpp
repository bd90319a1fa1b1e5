// The multiple-vision modes: their displacements, and each band against a
// model of the copies written here from the family's definition.
#include "modes/filter_bands.h"

#include "modes/visionbands.h"

namespace modetest {
namespace {

using qv::modes::Vision;

TEST(VisionOffsets, WorkedDisplacements) {
  const struct {
    Vision v;
    LONG w, h, d, p, q;
  } cases[] = {
      {{5, 40, 45, 1}, 1000, 800, 320, -227, 226}, {{2, 40, 90, 1}, 1000, 800, 320, -321, 0},
      {{3, 40, 0, 1}, 1000, 800, 320, 0, 320},     {{4, 40, 180, 1}, 1000, 800, 320, -1, -321},
      {{9, 1, 45, 1}, 90, 99, 0, 0, 0},
  };
  for (const auto &c : cases) {
    const qv::modes::VisionOffsets o = qv::modes::VisionOffsetsOf(c.v, c.w, c.h);
    EXPECT_EQ(o.d, c.d) << c.v.angle;
    EXPECT_EQ(o.p, c.p) << c.v.angle;
    EXPECT_EQ(o.q, c.q) << c.v.angle;
  }
  // The second direction of the eight copies is turned by 45 degrees:
  // angle 45 + 45 = 90, so w = (-321, 0) at d = 320.
  const qv::modes::VisionOffsets o = qv::modes::VisionOffsetsOf({8, 40, 45, 1}, 1000, 800);
  EXPECT_EQ(o.p2, -321);
  EXPECT_EQ(o.q2, 0);
}

// The copies of a class at (x, y), as positions (the pixel itself first
// where the class has it); Penta's maximum mirrors about the image.
std::vector<std::pair<long, long>> Positions(const Vision &v, long x, long y, long p, long q,
                                             long p2, long q2, long W, long H) {
  auto cross = [&](long a, long b) -> std::vector<std::pair<long, long>> {
    return {{x - a, y - b}, {x + a, y + b}, {x + b, y - a}, {x - b, y + a}};
  };
  std::vector<std::pair<long, long>> at;
  auto add = [&](const std::vector<std::pair<long, long>> &more) {
    at.insert(at.end(), more.begin(), more.end());
  };
  switch (v.copies) {
    case 2: add({{x - p, y - q}, {x + p, y + q}}); break;
    case 3: add({{x, y}, {x - p, y - q}, {x + p, y + q}}); break;
    case 4: add(cross(p, q)); break;
    case 5:
      if (v.style == 2)
        add({{x, y}, {x + p, y + q}, {x + p, y - q}, {x + q, y - p}, {x - q, y + p}});
      else if (v.style == 1)
        add({{x, y},
             {x + p, y + q},
             {W - (x - p), H - (y - q)},
             {W - (x + q), y - p},
             {x - q, H - (y + p)}});
      else
        add({{x, y}}), add(cross(p, q));
      break;
    case 8: add(cross(p, q)), add(cross(p2, q2)); break;
    default: add({{x, y}}), add(cross(p, q)), add(cross(p2, q2)); break;
  }
  return at;
}

class VisionModes : public ModeFixture {
 protected:
  BandOut<UBYTE> Run(Qv_Image *image, const std::function<int(int, int, int)> &pixel,
                     const Vision &v, LONG x1, LONG y1, LONG x2, LONG y2) {
    return RunBand<UBYTE>(
        image, pixel, x1, y1, x2, y2,
        qv::modes::VisionReach(v, LONG(image->width), LONG(image->height)),
        [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
          return qv::modes::VisionBand(msg, src, v);
        });
  }
};

TEST_F(VisionModes, EveryClassAndStyleMatchesTheModel) {
  const int w = 37, h = 29;
  const RefPicture pic{w, h, Varied};
  const struct {
    LONG percent, angle;
    LONG x1, y1, x2, y2;
  } places[] = {{40, 45, 0, 0, 36, 28}, {15, 90, 5, 3, 20, 3}, {100, 200, 0, 26, 36, 28},
                {27, 0, 30, 10, 36, 12}};
  for (LONG copies : {2, 3, 4, 5, 8, 9})
    for (LONG style : {0, 1, 2})
      for (const auto &pl : places)
        for (ULONG depth : {8u, 24u}) {
          const Vision v{copies, pl.percent, pl.angle, style};
          Qv_Image *image = Picture(depth, w, h, Varied);
          const BandOut<UBYTE> out = Run(image, Varied, v, pl.x1, pl.y1, pl.x2, pl.y2);
          const qv::modes::VisionOffsets o = qv::modes::VisionOffsetsOf(v, w, h);
          const int planes = depth == 8 ? 1 : 3;
          for (int c = 0; c < planes; ++c)
            for (LONG y = pl.y1; y <= pl.y2; ++y)
              for (LONG x = pl.x1; x <= pl.x2; ++x) {
                long lo = 255, hi = 0, sum = 0;
                const auto at = Positions(v, x, y, o.p, o.q, o.p2, o.q2, w - 1, h - 1);
                for (const auto &[sx, sy] : at) {
                  const long value = pic.At(c, sx, sy);
                  lo = std::min(lo, value), hi = std::max(hi, value), sum += value;
                }
                const long want = style == 0 ? lo : style == 1 ? hi : sum / long(at.size());
                ASSERT_EQ(out.At(planes == 1 ? 3 : c, x, y), want)
                    << copies << " copies, style " << style << ", depth " << depth << " at " << x
                    << "," << y;
              }
        }
}

TEST_F(VisionModes, CopiesOnThePixelItselfKeepThePicture) {
  // 1 % of a side under 100 pixels: every copy lies on the pixel, and the
  // mean of three or five equal values is that value (255 stays 255).
  const int w = 40, h = 30;
  auto light = [](int c, int x, int y) { return 255 - ((c + x + y) % 3); };
  Qv_Image *image = Picture(24, w, h, light);
  for (LONG copies : {2, 3, 4, 5, 8, 9})
    for (LONG style : {0, 1, 2}) {
      if (copies == 5 && style == 1) continue;  // mirrors: see below
      const BandOut<UBYTE> out = Run(image, light, {copies, 1, 45, style}, 0, 0, w - 1, h - 1);
      for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
          ASSERT_EQ(out.At(1, x, y), light(1, x, y)) << copies << " style " << style;
    }
  // Penta's maximum then is the largest of the pixel and its three mirror
  // images: symmetric about both centre lines.
  const BandOut<UBYTE> out = Run(image, Varied, {5, 1, 45, 1}, 0, 0, w - 1, h - 1);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      ASSERT_EQ(out.At(0, x, y), out.At(0, w - 1 - x, y));
      ASSERT_EQ(out.At(0, x, y), out.At(0, x, h - 1 - y));
    }
}

}  // namespace
}  // namespace modetest
