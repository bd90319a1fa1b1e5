// The tone modes beside tools no one here wrote: ImageMagick 6's -modulate
// (in HSB), -equalize, -normalize and -auto-level, and libvips's
// hist_equal, on the fixtures of tests/data/tonemodes (made by make.sh
// there). Each row says how far our result may lie from the tool's and why.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "modes/AdjustMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

// Pixels are interleaved r, g, b, row after row. A default Ppm, with w of 0, is how ReadPpm
// reports failure.
struct Ppm {
  int w = 0, h = 0;
  std::vector<UBYTE> rgb;
  // With w = 4, the blue (c = 2) of pixel (1, 1) sits at (1 * 4 + 1) * 3 + 2 = 17. Nothing checks
  // the range here, so callers stay inside w and h.
  int At(int c, int x, int y) const { return rgb[size_t((y * w + x) * 3 + c)]; }
};

// A binary PPM (P6, maxval 255), comment lines allowed in the header.
Ppm ReadPpm(const std::string &name) {
  // Without the variable the path is relative to the working directory. A file that does not open
  // leaves bytes empty, the loop below never runs, and the maxval check rejects the result.
  const char *root = std::getenv("VC_TEST_DATA");
  std::ifstream in(std::string(root ? root : "tests/data") + "/tonemodes/" + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Ppm p;
  size_t at = 0;
  int fields[4] = {};
  // The four fields are magic, width, height and maxval. f moves on only when a field is read, so
  // comments and white space may come in any amount between them.
  for (int f = 0; f < 4 && at < bytes.size();) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(UBYTE(bytes[at]))) {
      ++at;
    } else if (f == 0) {
      if (bytes.compare(at, 2, "P6") != 0) return {};
      at += 2, fields[f++] = 6;
    } else {
      size_t used = 0;
      // stoi stops at the first character that is not a digit, and used says how far it got: "640
      // 480" gives 640 and moves at by 3, onto the space.
      fields[f++] = std::stoi(bytes.substr(at, 12), &used);
      at += used;
    }
  }
  ++at;  // the one white-space character before the pixels
  p.w = fields[1], p.h = fields[2];
  const size_t size = size_t(p.w) * size_t(p.h) * 3;
  // A short file is refused before the copy, which would otherwise read past the end of bytes;
  // extra bytes after the pixels are ignored.
  if (fields[3] != 255 || bytes.size() < at + size) return {};
  p.rgb.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
  return p;
}

class ToneConformance : public ModeFixture {};

TEST_F(ToneConformance, AgainstImageMagickAndLibvips) {
  const struct Row {
    const char *mode;
    std::function<void(ULONG)> set;
    const char *input, *reference;
    // Largest difference allowed in any channel of any pixel, in 8-bit levels. Truncating against
    // rounding costs 1: 101 at 150% is 151.5, which becomes 151 or 152.
    int tolerance;
    const char *why;
  } rows[] = {
      {"AdjustMode", [](ULONG m) { Qv_DoMethod(m, Qv_SetAdjustSaturation, ULONG(-100)); },
       "colour.ppm", "im_saturation0.ppm", 0,
       "saturation -100 and HSB saturation 0 both give the grey of the value"},
      {"AdjustMode", [](ULONG m) { Qv_DoMethod(m, Qv_SetAdjustSaturation, ULONG(-50)); },
       "colour.ppm", "im_saturation50.ppm", 2,
       "both halve the HSB saturation; our integer HSV rounds each step down"},
      {"AdjustMode",
       [](ULONG m) { Qv_DoMethod(m, Qv_SetAdjustExposure, Qv_FloatToULONG(50.0f)); },
       "colour.ppm", "im_brightness150.ppm", 1,
       "exposure +50% scales every channel as HSB brightness 150% scales the value, where "
       "nothing clips; we truncate, ImageMagick rounds"},
      {"AutoEqualizeMode", nullptr, "ramp.ppm", "im_equalize.ppm", 4,
       "a linear stretch of darkest..brightest, where ImageMagick equalizes the histogram; on a "
       "flat histogram the two differ by at most 4 levels"},
      {"AutoEqualizeMode", nullptr, "ramp.ppm", "vips_equalize.ppm", 3,
       "the same beside libvips's histogram equalization: at most 3 levels"},
      {"AutoEqualizeMode", nullptr, "contrast.ppm", "im_autolevel.ppm", 1,
       "both stretch darkest..brightest linearly; we truncate, ImageMagick rounds"},
      {"AutoContrastMode", nullptr, "contrast.ppm", "im_normalize.ppm", 1,
       "with both ends holding more than the clipped share, our 0.5% clip and ImageMagick's "
       "normalize stretch the same levels linearly"},
      {"AutoContrastMode", nullptr, "contrast.ppm", "im_autolevel.ppm", 1,
       "the same beside auto-level"},
  };
  for (const Row &r : rows) {
    const Ppm in = ReadPpm(r.input), ref = ReadPpm(r.reference);
    // The loops below index ref by the size of in, so both must match. A failure here ends the
    // whole test, later rows included.
    ASSERT_TRUE(in.w > 0 && ref.w == in.w && ref.h == in.h) << r.input << " " << r.reference;
    Qv_Image *image = Picture(24, in.w, in.h, [&](int c, int x, int y) { return in.At(c, x, y); });
    ASSERT_NE(image, nullptr);
    const ULONG mode = Mode(r.mode);
    ASSERT_NE(mode, 0u);
    // Set before the row's own setting, so that changing the setting does not recomposite anything
    // by itself.
    Qv_DoMethod(mode, Qv_SetModeRequester, 1);
    // The automatic modes have no setting to make; calling an empty std::function would throw.
    if (r.set) r.set(mode);
    Qv_ProcessImageWithMode(image, mode);
    // The mode changes the picture in place, so the result is read from the image's own planes.
    const UBYTE *const *out[3] = {image->data_r, image->data_g, image->data_b};
    int worst = 0;
    for (int y = 0; y < in.h; ++y)
      for (int x = 0; x < in.w; ++x)
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(out[c][y][x] - ref.At(c, x, y)));
    // EXPECT rather than ASSERT, so one row out of tolerance still lets the others report.
    EXPECT_LE(worst, r.tolerance) << r.mode << " vs " << r.reference << ": " << r.why;
  }
}

}  // namespace
}  // namespace modetest
