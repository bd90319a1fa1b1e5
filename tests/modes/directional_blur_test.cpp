// The motion and pan blurs: their direction steps, and each band against a
// model of the blur written here from its definition.
#include "modes/filter_bands.h"

#include "modes/MotionBlurMode.h"

namespace modetest {
namespace {

using qv::modes::DirectionalBlur;
using qv::modes::StepRounding;

qv::modes::Step DirectionStep(LONG angle) {
  return qv::modes::DirectionStep(angle, StepRounding::Floor);
}

// The blur at (x, y): the samples k = 0..L along the step (and against it
// for a pan) and the pixel once more, summed and divided by their count.
double Model(const RefPicture &pic, int c, long x, long y, const DirectionalBlur &p, bool fl) {
  double sum = pic.At(c, x, y);
  long count = 1;
  for (long k = 0; k <= p.length; ++k) {
    const long ox = (k * p.step.dx) >> 10, oy = (k * p.step.dy) >> 10;
    sum += pic.At(c, x + ox, y + oy), ++count;
    if (p.pan) sum += pic.At(c, x - ox, y - oy), ++count;
  }
  return fl ? sum / double(count) : double(long(sum) / count);
}

class DirectionalBlurs : public ModeFixture {
 protected:
  template <class T>
  void Check(ULONG depth, const DirectionalBlur &p, LONG x1, LONG y1, LONG x2, LONG y2,
             const std::function<int(int, int, int)> &pixel) {
    const int w = 23, h = 17;
    Qv_Image *image = Picture(depth, w, h, pixel);
    ASSERT_NE(image, nullptr);
    const RefPicture pic{w, h, pixel};
    const BandOut<T> out = RunBand<T>(
        image, pixel, x1, y1, x2, y2,
        qv::modes::DirectionalBlurReach(p),
        [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
          return qv::modes::DirectionalBlurBand(msg, src, p);
        });
    const bool fl = sizeof(T) == 4;
    const int planes = depth == 8 || depth == 32 ? 1 : 3;
    for (int c = 0; c < planes; ++c)
      for (LONG y = y1; y <= y2; ++y)
        for (LONG x = x1; x <= x2; ++x)
          ASSERT_NEAR(OnByteScale(out.At(planes == 1 ? 3 : c, x, y)), Model(pic, c, x, y, p, fl),
                      fl ? 1e-3 : 0)
              << "depth " << depth << " pan " << p.pan << " length " << p.length << " step "
              << p.step.dx << "," << p.step.dy << " at " << x << "," << y;
  }
};

TEST_F(DirectionalBlurs, BandsMatchTheModelAtEveryDepthAndEdge) {
  const struct {
    LONG angle, length;
    LONG x1, y1, x2, y2;
  } cases[] = {
      {0, 1, 0, 0, 22, 16},   {90, 4, 0, 5, 22, 5},    {180, 3, 3, 14, 19, 16},
      {270, 7, 0, 0, 22, 2},  {45, 4, 0, 0, 22, 16},   {133, 30, 2, 6, 9, 8},
      {315, 255, 0, 8, 22, 8}, {200, 12, 20, 0, 22, 16},
  };
  for (bool pan : {false, true})
    for (const auto &c : cases) {
      const DirectionalBlur p{c.length, DirectionStep(c.angle), pan};
      Check<UBYTE>(24, p, c.x1, c.y1, c.x2, c.y2, Varied);
      Check<UBYTE>(8, p, c.x1, c.y1, c.x2, c.y2, Varied);
      Check<float>(96, p, c.x1, c.y1, c.x2, c.y2, Varied);
      Check<float>(32, p, c.x1, c.y1, c.x2, c.y2, Varied);
    }
}

TEST_F(DirectionalBlurs, WorkedValuesOfTheShortestLine) {
  // Angle 0, length 1: motion (2 P(x, y) + P(x, y + 1)) / 3, pan
  // (3 P(x, y) + P(x, y - 1) + P(x, y + 1)) / 5; a flat picture stays flat.
  auto rows = [](int, int, int y) { return y == 4 ? 200 : y == 5 ? 10 : y == 3 ? 100 : 0; };
  Qv_Image *image = Picture(24, 6, 9, rows);
  for (bool pan : {false, true}) {
    const DirectionalBlur p{1, DirectionStep(0), pan};
    const BandOut<UBYTE> out = RunBand<UBYTE>(
        image, rows, 0, 4, 5, 4,
        qv::modes::DirectionalBlurReach(p),
        [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
          return qv::modes::DirectionalBlurBand(msg, src, p);
        });
    EXPECT_EQ(out.At(1, 2, 4), pan ? (3 * 200 + 100 + 10) / 5 : (2 * 200 + 10) / 3);
  }
  for (LONG length : {1, 2, 100, 255})
    Check<UBYTE>(24, {length, DirectionStep(37), true}, 0, 0, 22, 16,
                 [](int, int, int) { return 255; });
}

}  // namespace
}  // namespace modetest
