// The blur filters against libvips and ImageMagick: a small picture and what
// those tools made of it (tests/data/filters, made by its make.sh).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "modes/GaussianBlurMode.h"
#include "modes/RollBlurMode.h"
#include "modes/cellbands.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

class FilterConformance : public ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    ASSERT_TRUE(ReadPnm("filters", "src.ppm", &src_));
  }
  // The filter over the source picture (or another) at the depth, byte
  // scale.
  std::vector<double> Filtered(ULONG mode, ULONG depth) { return Filtered(mode, depth, src_); }
  std::vector<double> Filtered(ULONG mode, ULONG depth, const Pnm &src) {
    auto pixel = [&src](int c, int x, int y) { return int(src.At(c, x, y)); };
    Qv_Image *image = Picture(depth, src.w, src.h, pixel);
    FakeRows fake(src.w, src.h, depth == 96, pixel);
    std::vector<double> out;
    if (depth == 96)
      for (float v : FilterPass<float>(mode, image, fake, 0, src.w - 1, 1, false)) out.push_back(Byte(v));
    else
      for (UBYTE v : FilterPass<UBYTE>(mode, image, fake, 0, src.w - 1, 1, false)) out.push_back(v);
    return out;
  }
  // The largest difference from the tool's picture (rounded first when
  // `round`), printed for the record.
  double Largest(const std::vector<double> &ours, const char *tool, bool round) {
    Pnm theirs;
    EXPECT_TRUE(ReadPnm("filters", tool, &theirs)) << tool;
    if (theirs.v.size() != ours.size()) return 1e9;
    double worst = 0;
    const int w = theirs.w, h = theirs.h;
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = size_t((c * h + y) * w + x);
          const double t = round ? std::floor(theirs.v[i] + 0.5) : theirs.v[i];
          worst = std::max(worst, std::fabs(ours[i] - t));
        }
    std::printf("%s: largest difference %.4g\n", tool, worst);
    return worst;
  }
  Pnm src_;
};

TEST_F(FilterConformance, BoxBlurIsTheMeanOfTheTools) {
  const ULONG box = Mode("BlurMode");
  Qv_DoMethod(box, Qv_SetModeXRadius, 3);
  Qv_DoMethod(box, Qv_SetModeYRadius, 2);
  const std::vector<double> b8 = Filtered(box, 24), bf = Filtered(box, 96);
  EXPECT_LE(Largest(b8, "box_vips.pfm", true), 1.0);
  EXPECT_LE(Largest(b8, "box_im.ppm", false), 1.0);
  EXPECT_LE(Largest(bf, "box_vips.pfm", false), 1e-3);
}

TEST_F(FilterConformance, GaussianIsCloseToTheTools) {
  const ULONG gauss = Mode("GaussianBlurMode");  // radius 3.5
  const std::vector<double> g8 = Filtered(gauss, 24), gf = Filtered(gauss, 96);
  EXPECT_LE(Largest(g8, "gauss_im.ppm", false), 2.0);
  // libvips cuts its kernel where it falls below min_ampl: at this sigma
  // seven taps to our nine, which alone makes up to 2.47 (its integer
  // mask adds a little more at 8 bits).
  EXPECT_LE(Largest(g8, "gauss_vips.ppm", false), 6.0);
  EXPECT_LE(Largest(gf, "gauss_vips.pfm", false), 2.5);
}

TEST_F(FilterConformance, UnsharpMaskIsCloseToImageMagick) {
  const ULONG unsharp = Mode("UnsharpMaskMode");
  Qv_DoMethod(unsharp, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(2.5f));
  // Our blur is rounded to 8 bits before the difference is floored.
  EXPECT_LE(Largest(Filtered(unsharp, 24), "unsharp_im.ppm", false), 3.0);
}

TEST_F(FilterConformance, PixelizeIsLibvipsSubsampleAndZoom) {
  const ULONG pixelize = Mode("PixelizeMode");
  Qv_DoMethod(pixelize, Qv_SetPixelizeWidth, 6);
  Qv_DoMethod(pixelize, Qv_SetPixelizeHeight, 4);
  EXPECT_EQ(Largest(Filtered(pixelize, 24), "pixelize_vips.ppm", false), 0.0);
  EXPECT_LE(Largest(Filtered(pixelize, 96), "pixelize_vips.ppm", false), 1e-3);
}

// The mean and largest difference from GEGL's picture (values 0..1) over
// the pixels where `inside` holds, printed for the record.
struct Difference {
  double mean, largest;
};
Difference FromGegl(const std::vector<double> &ours, const char *tool,
                    const std::function<bool(int, int)> &inside) {
  Pnm theirs;
  EXPECT_TRUE(ReadPnm("filters", tool, &theirs)) << tool;
  Difference d{0, 0};
  if (theirs.v.size() != ours.size()) return {1e9, 1e9};
  double n = 0;
  const int w = theirs.w, h = theirs.h;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!inside(x, y)) continue;
        const size_t i = size_t((c * h + y) * w + x);
        const double e = std::fabs(ours[i] - theirs.v[i] * 255.0);
        d.mean += e, d.largest = std::max(d.largest, e), n += 1;
      }
  d.mean /= n;
  std::printf("%s: mean difference %.3g, largest %.3g (byte scale, %g values)\n", tool, d.mean,
              d.largest, n);
  return d;
}

TEST_F(FilterConformance, RadialBlurIsCloseToGeglsZoomBlur) {
  // Length 30 (180 / 1024 of the way to the centre), every step; inward
  // samples never leave the picture, so every pixel counts. Our samples
  // take the pixel their fixed-point position falls in (half a pixel
  // towards the top left on average), GEGL's interpolate between pixels:
  // on this picture, whose values change by up to 21 a pixel, that alone
  // makes a mean difference of about 7 (a model of GEGL's walk with
  // interpolation comes within 2.5 of it).
  const ULONG radial = Mode("RadialBlurMode");
  Qv_DoMethod(radial, Qv_SetModeQuality, 100);
  Qv_DoMethod(radial, Qv_SetModeXPosition, 24);
  Qv_DoMethod(radial, Qv_SetModeYPosition, 16);
  Pnm smooth;
  ASSERT_TRUE(ReadPnm("filters", "smooth.ppm", &smooth));
  for (ULONG depth : {24u, 96u}) {
    const Difference d =
        FromGegl(Filtered(radial, depth, smooth), "zoom_gegl.pfm", [](int, int) { return true; });
    EXPECT_LT(d.mean, 8.0) << depth;
    EXPECT_LT(d.largest, 25.0) << depth;
  }
}

TEST_F(FilterConformance, RollBlurIsCloseToGeglsCircularBlur) {
  // Ten degrees round the middle; GEGL's arcs fade beyond the picture, so
  // only the circle inside it counts.
  Pnm smooth;
  ASSERT_TRUE(ReadPnm("filters", "smooth.ppm", &smooth));
  for (LONG direct : {0, 1}) {
    const ULONG roll = Mode("RollBlurMode");
    Qv_DoMethod(roll, Qv_SetRollCentreX, 24);
    Qv_DoMethod(roll, Qv_SetRollCentreY, 16);
    Qv_DoMethod(roll, Qv_SetRollDirect, direct);
    const Difference d = FromGegl(Filtered(roll, 96, smooth), "roll_gegl.pfm", [](int x, int y) {
      return std::hypot(x - 24.0, y - 16.0) <= 15.0;
    });
    EXPECT_LT(d.mean, 4.0) << "direct " << direct;
  }
}

}  // namespace
}  // namespace modetest
