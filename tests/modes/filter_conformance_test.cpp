// The blur filters against libvips and ImageMagick: a small picture and what
// those tools made of it (tests/data/filters, made by its make.sh).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "modes/GaussianBlurMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

class FilterConformance : public ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    ASSERT_TRUE(ReadPnm("filters", "src.ppm", &src_));
  }
  // The filter over the source picture at the depth, byte scale.
  std::vector<double> Filtered(ULONG mode, ULONG depth) {
    auto pixel = [this](int c, int x, int y) { return int(src_.At(c, x, y)); };
    Qv_Image *image = Picture(depth, src_.w, src_.h, pixel);
    FakeRows fake(src_.w, src_.h, depth == 96, pixel);
    std::vector<double> out;
    if (depth == 96)
      for (float v : FilterPass<float>(mode, image, fake, 0, src_.w - 1, 1, false)) out.push_back(Byte(v));
    else
      for (UBYTE v : FilterPass<UBYTE>(mode, image, fake, 0, src_.w - 1, 1, false)) out.push_back(v);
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

}  // namespace
}  // namespace modetest
