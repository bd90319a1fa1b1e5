// The convolution, sharpen, order and plus filters against libvips and
// ImageMagick: a small picture and what those tools made of it
// (tests/data/filters2, made by its make.sh).
#include <cstdio>

#include "modes/ConvolveMode.h"
#include "modes/CrossBlurMode.h"
#include "modes/MaxMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

class NeighbourhoodConformance : public ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    ASSERT_TRUE(ReadPnm("filters2", "src.ppm", &src_));
  }
  // The filter over the whole source picture, through the image's own
  // whole-picture application, plane by plane.
  std::vector<double> Filtered(ULONG mode) {
    Qv_Image *image = Picture(24, src_.w, src_.h, [this](int c, int x, int y) { return int(src_.At(c, x, y)); });
    EXPECT_NE(image, nullptr);
    Qv_ProcessImageWithMode(image, mode);
    std::vector<double> out;
    UBYTE **planes[3] = {image->data_r, image->data_g, image->data_b};
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < src_.h; ++y)
        for (int x = 0; x < src_.w; ++x) out.push_back(planes[c][y][x]);
    return out;
  }
  // The largest and the mean difference from the tool's picture, printed
  // for the record.
  std::pair<double, double> Differences(const std::vector<double> &ours, const char *tool) {
    Pnm theirs;
    EXPECT_TRUE(ReadPnm("filters2", tool, &theirs)) << tool;
    if (theirs.v.size() != ours.size()) return {1e9, 1e9};
    double worst = 0, total = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      const double d = std::fabs(ours[i] - theirs.v[i]);
      worst = std::max(worst, d), total += d;
    }
    const double mean = total / double(ours.size());
    std::printf("%s: largest difference %g, mean %.4f\n", tool, worst, mean);
    RecordProperty(tool, std::to_string(mean));
    return {worst, mean};
  }
  Pnm src_;
};

TEST_F(NeighbourhoodConformance, ConvolutionAndSharpenMatchVipsConv) {
  struct Case {
    LONG size, divisor;
    std::vector<LONG> weights;  // row by row
    const char *tool;
  };
  const Case cases[] = {
      {3, 7, {1, 2, 0, -1, 4, 3, 0, -2, 0}, "conv3_vips.ppm"},
      {5, 1, {0, 1, 0, -1, 0, 1, 2, 0, -2, -1, 0, 0, 0, 0, 0, -1, -2, 0, 2, 1, 0, -1, 0, 1, 0},
       "conv5_vips.ppm"},
  };
  for (const Case &c : cases) {
    const ULONG mode = Mode("ConvolveMode");
    Qv_DoMethod(mode, Qv_SetConvolveSize, c.size);
    for (size_t i = 0; i < c.weights.size(); ++i)
      Qv_DoMethod(mode, Qv_SetConvolveElement, i / size_t(c.size), i % size_t(c.size),
                  qv::ToWord(c.weights[i]));
    ASSERT_EQ(Qv_DoMethod(mode, Qv_GetConvolveSize), ULONG(c.size));
    // libvips rounds the quotient where the filter truncates it.
    EXPECT_LE(Differences(Filtered(mode), c.tool).first, 1.0) << c.tool;
  }
  const ULONG sharpen = Mode("SharpenMode");
  Qv_DoMethod(sharpen, Qv_SetSharpenAmount, 100);
  EXPECT_LE(Differences(Filtered(sharpen), "sharpen_vips.ppm").first, 1.0);
}

TEST_F(NeighbourhoodConformance, OrderFiltersMatchVipsRankAndImageMagick) {
  struct Case {
    const char *mode;
    LONG rx, ry;
    const char *tool;
  };
  const Case cases[] = {{"MaxMode", 2, 2, "max5_vips.ppm"},    {"MinMode", 2, 2, "min5_vips.ppm"},
                        {"MaxMode", 2, 1, "max5x3_im.ppm"},    {"MinMode", 2, 1, "min5x3_im.ppm"},
                        {"MedianMode", 2, 2, "median5_vips.ppm"}};
  for (const Case &c : cases) {
    const ULONG mode = Mode(c.mode);
    if (std::string(c.mode) == "MedianMode") {
      Qv_DoMethod(mode, Qv_SetModeRadius, c.rx);
    } else {
      Qv_DoMethod(mode, Qv_SetExtremeXRadius, c.rx);
      Qv_DoMethod(mode, Qv_SetExtremeYRadius, c.ry);
    }
    EXPECT_EQ(Differences(Filtered(mode), c.tool).first, 0.0) << c.tool;
  }
}

TEST_F(NeighbourhoodConformance, PlusBlurIsCloseToAMorphologyPlus) {
  const ULONG mode = Mode("PlusBlurMode");
  Qv_DoMethod(mode, Qv_SetCrossBlurLength, 4);
  Qv_DoMethod(mode, Qv_SetCrossBlurPercent, 100);
  // ImageMagick rounds the mean the filter truncates.
  const auto [worst, mean] = Differences(Filtered(mode), "plus4_im.ppm");
  EXPECT_LE(worst, 1.0);
  EXPECT_LT(mean, 0.6);
}

}  // namespace
}  // namespace modetest
