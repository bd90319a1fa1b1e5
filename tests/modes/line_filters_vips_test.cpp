// The line filters against pictures libvips made (tests/data/linefilters,
// make.sh there): each filter applied to the whole picture equals its
// convolution kernel run by `vips conv`, and the multiple-vision modes equal
// shifted copies combined by libvips, within 1 where libvips rounds a
// division we truncate.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "modes/EdgeDetectMode.h"
#include "modes/MotionBlurMode.h"
#include "modes/modes_testutil.h"
#include "modes/visionbands.h"

namespace modetest {
namespace {

// One row of the comparison: the settings are setter and value pairs sent in the order listed, a
// setting not named keeps the mode's default, and the tolerance is the largest difference allowed
// in a single 8-bit sample.
struct Reference {
  const char *mode;
  std::vector<std::pair<ULONG, LONG>> settings;
  const char *file;
  int tolerance;
};

class LineFiltersVips : public ModeFixture {};

TEST_F(LineFiltersVips, WholePictureEqualsTheLibvipsReference) {
  const Ppm input = ReadPpm("linefilters", "input.ppm");
  // 3600 samples; stops here if the input did not load in full, before pictures are built from it.
  ASSERT_EQ(input.rgb.size(), size_t(40 * 30 * 3));
  // A rounded and a truncated quotient differ by at most 1: 403 / 4 is 100.75, which gives 101 or
  // 100. Rows with tolerance 0 must match exactly.
  const Reference references[] = {
      {"EmbossMode", {}, "emboss.ppm", 0},
      {"EmbossMode", {{Qv_SetModeAngle, 0}, {Qv_SetModeRadius, 3}}, "emboss_angle0_radius3.ppm", 0},
      {"BasReliefMode", {}, "basrelief.ppm", 0},
      {"EdgeDetectMode", {{Qv_SetEdgeDetectStrength, 32}}, "edgedetect.ppm", 0},
      {"MotionBlurMode", {{Qv_SetDirectionalBlurAngle, 0}}, "motion0.ppm", 1},
      {"MotionBlurMode", {{Qv_SetDirectionalBlurAngle, 90}}, "motion90.ppm", 1},
      {"PanBlurMode", {{Qv_SetDirectionalBlurAngle, 0}}, "pan0.ppm", 1},
      {"PanBlurMode", {{Qv_SetDirectionalBlurAngle, 90}}, "pan90.ppm", 1},
      {"DoubleVisionMode", {{Qv_SetVisionPercent, 20}}, "double_max.ppm", 0},
      {"TripleVisionMode", {{Qv_SetVisionPercent, 25}, {Qv_SetVisionStyle, 0}}, "triple_min.ppm", 0},
      {"QuadVisionMode",
       {{Qv_SetVisionPercent, 30}, {Qv_SetVisionAngle, 0}, {Qv_SetVisionStyle, 2}},
       "quad_mean.ppm",
       1},
  };
  for (const Reference &r : references) {
    const Ppm want = ReadPpm("linefilters", r.file);
    // Both sizes must agree, because the loops below index the reference with the input's
    // coordinates.
    ASSERT_EQ(want.w, input.w) << r.file;
    ASSERT_EQ(want.h, input.h) << r.file;
    // Built anew for each row, since the filter's result is read back from this picture's own
    // planes.
    Qv_Image *image = Picture(24, input.w, input.h,
                              [&](int c, int x, int y) { return input.At(c, x, y); });
    ASSERT_NE(image, nullptr);
    const ULONG mode = Mode(r.mode);
    ASSERT_NE(mode, 0u) << r.mode;
    for (const auto &[setter, value] : r.settings) Qv_DoMethod(mode, setter, value);
    Qv_ProcessImageWithMode(image, mode);
    UBYTE **planes[3] = {image->data_r, image->data_g, image->data_b};
    int worst = 0;
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < input.h; ++y)
        for (int x = 0; x < input.w; ++x) {
          const int d = std::abs(int(planes[c][y][x]) - want.At(c, x, y));
          worst = std::max(worst, d);
          // A failed assertion leaves the whole test, so the references after this one are not
          // compared.
          ASSERT_LE(d, r.tolerance) << r.file << " plane " << c << " at " << x << "," << y;
        }
    // Puts the largest difference in the test report under the file's name, so that a drift within
    // the tolerance can still be seen.
    RecordProperty(r.file, worst);
  }
}

}  // namespace
}  // namespace modetest
