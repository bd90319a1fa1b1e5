// Display line makers: 8-bit and float rows to packed blue, green, red, at
// 1:1 and zoomed, with exposure and display gamma.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"

namespace {

// Display line makers run on short rows, and their bytes are compared with values worked out here.
// Output goes into a Line filled with this guard byte, so writing past the last pixel shows. The
// 8-bit makers copy or mix source pixels; the float makers also go through exposure and the shared
// Qv_DisplayTables, which outlive a test, so the float fixture raises the rebuild flag before each
// one. The last tests draw rows straight from image records built by PlaneRecord.
constexpr UBYTE kGuard = 0xA5;

// An output line with guard bytes behind the pixels the maker may write.
struct Line {
  std::vector<UBYTE> bytes;
  // The whole buffer starts as guard bytes, with 16 more behind the last pixel to catch a maker
  // that stores in groups wider than what is left.
  explicit Line(ULONG pixels) : bytes(3 * pixels + 16, kGuard) {}
  UBYTE *data() { return bytes.data(); }
  UBYTE B(ULONG i) const { return bytes[3 * i]; }
  UBYTE G(ULONG i) const { return bytes[3 * i + 1]; }
  UBYTE R(ULONG i) const { return bytes[3 * i + 2]; }
  bool UntouchedFrom(ULONG pixel) const {
    for (size_t i = 3 * pixel; i < bytes.size(); ++i)
      if (bytes[i] != kGuard) return false;
    return true;
  }
};

// Values wrap at 256. Callers give each channel its own factor, so swapped channels or shifted
// pixels show.
std::vector<UBYTE> Ramp(ULONG n, ULONG mul, ULONG add) {
  std::vector<UBYTE> v(n);
  for (ULONG i = 0; i < n; ++i) v[i] = UBYTE(i * mul + add);
  return v;
}

// The display byte of a linear value through tables built for inverse
// gamma g, on the rounding path: index round(v x exposure x 4096) clamped.
UBYTE Expected(float v, float exposure, float g) {
  float scaled = v * static_cast<float>(exposure * 4096.0f);
  // Written as a negated comparison so that a NaN, for which any comparison is false, also goes to
  // 0.
  if (!(scaled > 0.0f)) scaled = 0.0f;
  if (scaled > 4096.0f) scaled = 4096.0f;
  // The index is rounded to the nearest entry, not cut: 0.001 at exposure 1 gives 4.096 and entry
  // 4, and 0.73 gives 2990.08 and entry 2990.
  long index = std::lrint(scaled);
  double e = std::pow(index / 4096.0, double(g)) * 256.0;
  // Index 4096 gives 256, which would wrap to 0 in a byte, so it is held to 255.
  return e < 255.0 ? UBYTE(e) : 255;
}

TEST(DisplayLine8, OneToOneInBlueGreenRedOrder) {
  // 37 pixels: two groups of 16 and five single ones.
  const ULONG n = 37;
  auto r = Ramp(n, 3, 1), g = Ramp(n, 5, 7), b = Ramp(n, 11, 2);
  Line out(n);
  Qv_MakeRGBLine(r.data(), g.data(), b.data(), out.data(), n);
  for (ULONG i = 0; i < n; ++i) {
    EXPECT_EQ(out.B(i), b[i]) << i;
    EXPECT_EQ(out.G(i), g[i]) << i;
    EXPECT_EQ(out.R(i), r[i]) << i;
  }
  EXPECT_TRUE(out.UntouchedFrom(n));
}

TEST(DisplayLine8, NearestZoomInOutAndOneToOne) {
  const ULONG width = 40;
  auto r = Ramp(width, 1, 0), g = Ramp(width, 2, 0), b = Ramp(width, 3, 0);
  struct Case {
    // The cases cover 1:1, zooming in and out, ranges that start inside the row, a width that does
    // not divide evenly and a single pixel.
    ULONG zoomed, x1, x2;
  } cases[] = {{40, 0, 39}, {80, 5, 70}, {160, 100, 159}, {10, 0, 9}, {13, 3, 12}, {80, 7, 7}};
  for (const Case &c : cases) {
    ULONG step = Qv_DisplayZoomStep(width, c.zoomed);
    // The step is the source distance per output pixel with 16 fraction bits. For 40 shown as 80
    // it is 0x8000, so output pixel 5 reads source pixel 2.
    EXPECT_EQ(step, (width << 16) / c.zoomed);
    Line out(c.x2 - c.x1 + 1);
    Qv_MakeScaledRGBLine(r.data(), g.data(), b.data(), out.data(), c.x1, c.x2, step);
    for (ULONG x = c.x1; x <= c.x2; ++x) {
      ULONG s = (x * step) >> 16;
      // The source position counts from the start of the zoomed row, but the output starts at byte
      // 0 for x1.
      ULONG i = x - c.x1;
      ASSERT_EQ(out.R(i), r[s]) << c.zoomed << " x " << x;
      ASSERT_EQ(out.G(i), g[s]);
      ASSERT_EQ(out.B(i), b[s]);
    }
    EXPECT_TRUE(out.UntouchedFrom(c.x2 - c.x1 + 1)) << c.zoomed;
  }
  // Step 0x10000 copies 1:1; x1 > x2 writes nothing.
  Line same(width);
  Qv_MakeScaledRGBLine(r.data(), g.data(), b.data(), same.data(), 0, width - 1, 0x10000);
  for (ULONG x = 0; x < width; ++x) EXPECT_EQ(same.B(x), b[x]);
  Line none(4);
  Qv_MakeScaledRGBLine(r.data(), g.data(), b.data(), none.data(), 5, 4, 0x10000);
  EXPECT_TRUE(none.UntouchedFrom(0));
}

TEST(DisplayLine8, NearestZoomOfGrey) {
  auto grey = Ramp(16, 13, 9);
  Line out(8);
  // A step of 2.0 reads source pixels 0, 2, 4 and so on up to 14.
  Qv_MakeScaledGreyLine(out.data(), grey.data(), 0, 7, 0x20000);  // 50 %
  for (ULONG x = 0; x < 8; ++x) {
    EXPECT_EQ(out.R(x), grey[2 * x]);
    EXPECT_EQ(out.G(x), grey[2 * x]);
    EXPECT_EQ(out.B(x), grey[2 * x]);
  }
  EXPECT_TRUE(out.UntouchedFrom(8));
}

// Rows of exactly the image width, each its own allocation, so that a read
// beyond the last column or row is caught by the address sanitizer.
struct ExactPlane {
  std::vector<std::unique_ptr<UBYTE[]>> rows;
  std::vector<UBYTE *> pointers;
  ExactPlane(ULONG w, ULONG h, ULONG seed) {
    for (ULONG y = 0; y < h; ++y) {
      rows.emplace_back(new UBYTE[w]);
      for (ULONG x = 0; x < w; ++x) rows.back()[x] = UBYTE((x * 37 + y * 91 + seed) & 255);
      pointers.push_back(rows.back().get());
    }
  }
  UBYTE at(ULONG x, ULONG y) const { return rows[y][x]; }
};

TEST(DisplayLine8, SmoothZoomIsBilinearAndStaysInside) {
  const ULONG w = 5, h = 4;
  ExactPlane r(w, h, 1), g(w, h, 50), b(w, h, 120);
  struct Zoom {
    ULONG zw, zh;
  } zooms[] = {{15, 12}, {10, 8}, {7, 9}, {5, 4}};
  for (const Zoom &z : zooms) {
    for (ULONG y = 0; y < z.zh; ++y) {
      Line out(z.zw);
      Qv_MakeSmoothScaledRGBLine(r.pointers.data(), g.pointers.data(), b.pointers.data(), w,
                                 out.data(), 0, z.zw - 1, y, w, h, z.zw, z.zh);
      // r0 is the source row and fy the fraction below it in 256ths. With 4 rows shown as 12, y =
      // 5 gives row 1 and a fraction of 170. The second row is held to the last one, since there
      // is none below it to mix in.
      ULONG r0 = y * h / z.zh, fy = ((y * h) << 8) / z.zh & 255, r1 = std::min(r0 + 1, h - 1);
      for (ULONG x = 0; x < z.zw; ++x) {
        // Columns work the same way: the position in 256ths splits into a column and a fraction,
        // and the right neighbour is held to the last column.
        ULONG p = ((x * w) << 8) / z.zw, c0 = p >> 8, fx = p & 255, c1 = std::min(c0 + 1, w - 1);
        auto mix = [&](const ExactPlane &pl) {
          // Each pair of weights adds up to 255, so the four products add up to 255 x 255 = 65025,
          // and an area of one colour keeps its value. At 1:1 both fractions are 0 and the source
          // pixel comes through unchanged.
          return (pl.at(c1, r0) * fx * (255 - fy) + pl.at(c1, r1) * fx * fy +
                  pl.at(c0, r0) * (255 - fx) * (255 - fy) + pl.at(c0, r1) * (255 - fx) * fy) /
                 65025;
        };
        ASSERT_EQ(out.R(x), mix(r)) << z.zw << " " << x << "," << y;
        ASSERT_EQ(out.G(x), mix(g));
        ASSERT_EQ(out.B(x), mix(b));
      }
      EXPECT_TRUE(out.UntouchedFrom(z.zw));
    }
  }
}

class DisplayLineFloat : public ::testing::Test {
 protected:
  void SetUp() override { Qv__InvalidateDisplayLUT(); }
};

TEST_F(DisplayLineFloat, ExposureAndGammaAtChosenPixels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative values and the NaN have to end at entry 0 and 1000 at entry 4096, because the tables
  // hold nothing outside that range.
  std::vector<float> values = {0.0f, 1.0f, 0.5f, 0.25f, -0.3f, nan, 1000.0f, 0.001f, 0.8f, 0.73f};
  const ULONG n = ULONG(values.size());
  struct Setting {
    float inv_gamma, exposure;
  } settings[] = {{1.0f / 2.2f, 1.0f}, {1.0f, 1.0f}, {1.0f / 2.2f, 2.0f}, {0.5f, 0.25f}};
  for (const Setting &s : settings) {
    Line out(n);
    // Red, green and blue rows differ so that a swapped channel shows.
    std::vector<float> green(values.rbegin(), values.rend()), blue(n, 0.5f);
    Qv_MakeRGBLine32f(values.data(), green.data(), blue.data(), out.data(), n, s.inv_gamma,
                      s.exposure);
    for (ULONG i = 0; i < n; ++i) {
      EXPECT_EQ(out.R(i), Expected(values[i], s.exposure, s.inv_gamma)) << i;
      EXPECT_EQ(out.G(i), Expected(green[i], s.exposure, s.inv_gamma)) << i;
      EXPECT_EQ(out.B(i), Expected(0.5f, s.exposure, s.inv_gamma)) << i;
    }
    EXPECT_TRUE(out.UntouchedFrom(n));
  }
}

// These bytes are written out as numbers and do not pass through Expected, so an error in that
// formula could not hide one in the maker.
TEST_F(DisplayLineFloat, KnownBytes) {
  float v[4] = {1.0f, 0.5f, -2.0f, 1000.0f};
  Line out(4);
  Qv_MakeRGBLine32f(v, v, v, out.data(), 4, 1.0f / 2.2f, 1.0f);
  EXPECT_EQ(out.R(0), 255);
  EXPECT_EQ(out.R(1), 186);  // trunc(256 x 0.5 ^ (1 / 2.2))
  EXPECT_EQ(out.R(2), 0);
  EXPECT_EQ(out.R(3), 255);
  // Only the gamma differs from the call before, and that alone must rebuild the tables.
  Qv_MakeRGBLine32f(v, v, v, out.data(), 4, 1.0f, 1.0f);
  EXPECT_EQ(out.R(1), 128);  // entry 2048 = 2048 / 16
  // Exposure 2 brings 0.25 to where 0.5 was.
  float quarter = 0.25f;
  Qv_MakeRGBLine32f(&quarter, &quarter, &quarter, out.data(), 1, 1.0f, 2.0f);
  EXPECT_EQ(out.R(0), 128);
}

// The tables depend on the inverse gamma only. Exposure scales the value before the lookup, so
// changing it must not cost a rebuild.
TEST_F(DisplayLineFloat, TablesRebuildOnlyWhenGammaChanges) {
  float v = 0.5f;
  UBYTE out[3];
  Qv_MakeRGBLine32f(&v, &v, &v, out, 1, 1.0f / 2.2f, 1.0f);
  EXPECT_FLOAT_EQ(Qv_DisplayTables.inv_gamma, 1.0f / 2.2f);
  EXPECT_EQ(Qv__CheckDisplayLUT(1.0f / 2.2f), 0);
  // A mark in the tables survives an exposure change, not a gamma change.
  Qv_DisplayTables.red[2048] = 7;
  Qv_MakeRGBLine32f(&v, &v, &v, out, 1, 1.0f / 2.2f, 3.0f);
  EXPECT_EQ(Qv_DisplayTables.red[2048], 7);
  Qv_MakeRGBLine32f(&v, &v, &v, out, 1, 1.0f / 1.8f, 1.0f);
  // At 1 / 1.8 the entry is 256 x 0.5 ^ 0.556, about 174, so the mark cannot come back by chance.
  EXPECT_NE(Qv_DisplayTables.red[2048], 7);
  EXPECT_EQ(Qv__CheckDisplayLUT(1.0f / 1.8f), 0);
  // The rebuild flag forces one rebuild with the same key.
  Qv__InvalidateDisplayLUT();
  EXPECT_EQ(Qv__CheckDisplayLUT(1.0f / 1.8f), 1);
  // The first check used up the flag, so the second finds nothing to do.
  EXPECT_EQ(Qv__CheckDisplayLUT(1.0f / 1.8f), 0);
}

TEST_F(DisplayLineFloat, TableFormula) {
  UBYTE table[QV_DISPLAY_LUT_ENTRIES];
  Qv__CalcDisplayLUT(table, 1.0f);
  // At gamma one an entry is 256 x i / 4096, so sixteen neighbours share each byte. The last entry
  // would be 256 and is held to 255.
  for (ULONG i = 0; i < 4096; ++i) ASSERT_EQ(table[i], i / 16) << i;
  EXPECT_EQ(table[4096], 255);
  Qv__CalcDisplayLUT(table, 1.0f / 2.2f);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[2048], 186);
  EXPECT_EQ(table[4096], 255);
}

TEST_F(DisplayLineFloat, NearestZoomWritesExactlyItsPixels) {
  const ULONG width = 50;
  std::vector<float> r(width), g(width), b(width);
  for (ULONG i = 0; i < width; ++i) {
    // Red rises, green falls and blue repeats every seven pixels, so a wrong channel or a wrong
    // source index changes the result.
    r[i] = i / 49.0f;
    g[i] = 1.0f - i / 49.0f;
    b[i] = (i % 7) / 6.0f;
  }
  const float gamma = 1.0f / 2.2f, exposure = 1.5f;
  struct Case {
    // Most ranges begin inside the row. At a width of 200 the step is 0x4000, so output pixel 150
    // reads source pixel 37.
    ULONG zoomed, x1, x2;
  } cases[] = {{100, 3, 9}, {100, 0, 99}, {25, 1, 23}, {50, 10, 10}, {200, 150, 157}};
  for (const Case &c : cases) {
    ULONG step = Qv_DisplayZoomStep(width, c.zoomed);
    ULONG n = c.x2 - c.x1 + 1;
    Line out(n);
    Qv_MakeScaledRGBLine32f(r.data(), g.data(), b.data(), out.data(), c.x1, c.x2, step, gamma,
                            exposure);
    for (ULONG x = c.x1; x <= c.x2; ++x) {
      ULONG s = (x * step) >> 16;
      ASSERT_EQ(out.R(x - c.x1), Expected(r[s], exposure, gamma)) << c.zoomed << " " << x;
      ASSERT_EQ(out.G(x - c.x1), Expected(g[s], exposure, gamma));
      ASSERT_EQ(out.B(x - c.x1), Expected(b[s], exposure, gamma));
    }
    EXPECT_TRUE(out.UntouchedFrom(n)) << c.zoomed;
  }
}

TEST_F(DisplayLineFloat, GreyZoomHasNoExposureOrGamma) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float grey[6] = {200.0f, 0.5f, -1.0f, nan, 1.0f, 0.999f};
  Line out(6);
  Qv_MakeScaledGreyLine32f(out.data(), grey, 0, 5, 0x10000);
  // Grey is multiplied by 255 and cut: 0.5 gives 127, where the table path at gamma one gives 128,
  // and 0.999 gives 254. Values outside 0 to 1 are held, and a NaN is black.
  const UBYTE want[6] = {255, 127, 0, 0, 255, 254};
  for (ULONG i = 0; i < 6; ++i) {
    EXPECT_EQ(out.R(i), want[i]) << i;
    EXPECT_EQ(out.G(i), want[i]);
    EXPECT_EQ(out.B(i), want[i]);
  }
  EXPECT_TRUE(out.UntouchedFrom(6));
}

TEST(DisplayZoomStep, WideImagesDoNotWrap) {
  EXPECT_EQ(Qv_DisplayZoomStep(100, 100), 0x10000u);
  // 100000 shifted left by 16 is about 6.5 billion, more than 32 bits hold, so the step has to be
  // worked out in 64 bits.
  EXPECT_EQ(Qv_DisplayZoomStep(100000, 25000), 0x40000u);
  // A zoomed width of zero gives a step of 0 and not a division by zero.
  EXPECT_EQ(Qv_DisplayZoomStep(10, 0), 0u);
  // Output pixel x of a 100000-wide image at 100 % is source pixel x.
  std::vector<UBYTE> row(100000);
  for (ULONG i = 0; i < row.size(); ++i) row[i] = UBYTE(i * 7);
  UBYTE out[6];
  // The source position wraps in the same way, since 99999 x 0x10000 does not fit 32 bits either.
  // Bytes 0 and 3 are the blue of the two pixels.
  Qv_MakeScaledGreyLine(out, row.data(), 99998, 99999, Qv_DisplayZoomStep(100000, 100000));
  EXPECT_EQ(out[0], UBYTE(99998 * 7));
  EXPECT_EQ(out[3], UBYTE(99999 * 7));
}

// ---- display lines straight from an image record ---------------------------

// A record with planes made by hand (no object, no thread).
struct PlaneRecord {
  // The braces clear the record, so planes that the chosen depth does not use stay null, and the
  // destructor can hand all of them to Qv_FreeImageData.
  Qv_Image *image = new Qv_Image{};
  PlaneRecord(ULONG w, ULONG h, ULONG depth) {
    image->width = w;
    image->height = h;
    image->depth = depth;
    image->exposure = 1.0f;
    image->inv_gamma = 1.0f / 2.2f;
    if (depth == 24) {
      // The planes get the spare rows of real records, four on the first and two on the others.
      image->data_r = Qv_AllocPlane8(w, h + 4);
      image->data_g = Qv_AllocPlane8(w, h + 2);
      image->data_b = Qv_AllocPlane8(w, h + 2);
    } else if (depth == 96) {
      image->fdata_r = Qv_AllocPlane32f(w, h + 4);
      image->fdata_g = Qv_AllocPlane32f(w, h + 2);
      image->fdata_b = Qv_AllocPlane32f(w, h + 2);
    } else if (depth == 32) {
      image->fdata_single = Qv_AllocPlane32f(w, h + 4);
    }
  }
  ~PlaneRecord() {
    Qv_FreeImageData(image->data_r);
    Qv_FreeImageData(image->data_g);
    Qv_FreeImageData(image->data_b);
    Qv_FreeImageData(image->fdata_r);
    Qv_FreeImageData(image->fdata_g);
    Qv_FreeImageData(image->fdata_b);
    Qv_FreeImageData(image->fdata_single);
    delete image;
  }
};

TEST_F(DisplayLineFloat, ImageRowsAtOneToOneAndZoomed) {
  const ULONG w = 12, h = 6;
  PlaneRecord rec(w, h, 96);
  // An exposure other than 1 shows whether the line maker takes it from the record.
  rec.image->exposure = 0.5f;
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x) {
      rec.image->fdata_r[y][x] = (x + 1) * 0.1f + y * 0.05f;
      rec.image->fdata_g[y][x] = y * 0.2f;
      rec.image->fdata_b[y][x] = 1.0f - x * 0.08f;
    }
  auto check = [&](ULONG zw, ULONG zh, ULONG x1, ULONG x2, ULONG y) {
    Line out(x2 - x1 + 1);
    ASSERT_TRUE(Qv_MakeImageDisplayLine(rec.image, out.data(), x1, x2, y, zw, zh, FALSE));
    // The source row is cut, not rounded: row 17 of 18 comes from row 5 of 6.
    ULONG sy = y * h / zh;
    for (ULONG x = x1; x <= x2; ++x) {
      // The step is cut before it is multiplied, and the test has to do the same. For 12 shown as
      // 36 it is 21845, so output pixel 30 reads column 9, where 30 x 12 / 36 would give 10.
      ULONG sx = ULONG((uint64_t(x) * ((uint64_t(w) << 16) / zw)) >> 16);
      ASSERT_EQ(out.R(x - x1), Expected(rec.image->fdata_r[sy][sx], 0.5f, 1.0f / 2.2f)) << zw << " " << x;
      ASSERT_EQ(out.G(x - x1), Expected(rec.image->fdata_g[sy][sx], 0.5f, 1.0f / 2.2f));
      ASSERT_EQ(out.B(x - x1), Expected(rec.image->fdata_b[sy][sx], 0.5f, 1.0f / 2.2f));
    }
    EXPECT_TRUE(out.UntouchedFrom(x2 - x1 + 1));
  };
  check(w, h, 0, w - 1, 3);         // 1:1
  check(w, h, 4, 9, 5);             // 1:1, part of a row
  check(3 * w, 3 * h, 5, 30, 17);   // 300 %
  check(w / 4, h / 2, 0, 2, 2);     // 25 % by 50 %
  Line out(2);
  // Row h is the first one below the image, so the call refuses it.
  EXPECT_FALSE(Qv_MakeImageDisplayLine(rec.image, out.data(), 0, 1, h, w, h, FALSE));
  EXPECT_FALSE(Qv_MakeImageDisplayLine(nullptr, out.data(), 0, 1, 0, w, h, FALSE));
}

TEST(DisplayImageLine, EightBitAndGreyFloatRecords) {
  PlaneRecord rgb(8, 4, 24);
  for (ULONG y = 0; y < 4; ++y)
    for (ULONG x = 0; x < 8; ++x) {
      rgb.image->data_r[y][x] = UBYTE(x * 30 + y);
      rgb.image->data_g[y][x] = UBYTE(y * 60);
      rgb.image->data_b[y][x] = UBYTE(255 - x);
    }
  Line out(16);
  ASSERT_TRUE(Qv_MakeImageDisplayLine(rgb.image, out.data(), 0, 15, 5, 16, 8, FALSE));  // 200 %
  for (ULONG x = 0; x < 16; ++x) {
    // Output row 5 of 8 falls on source row 2 of 4, which is where the 2 comes from.
    EXPECT_EQ(out.R(x), UBYTE((x / 2) * 30 + 2));
    EXPECT_EQ(out.G(x), UBYTE(2 * 60));
    EXPECT_EQ(out.B(x), UBYTE(255 - x / 2));
  }
  // A grey float record goes through exposure and gamma in all three bytes.
  Qv__InvalidateDisplayLUT();
  PlaneRecord grey(4, 2, 32);
  // Only this pixel is set. The last check expects 0 beside it, so the test relies on new float
  // planes starting out cleared.
  grey.image->fdata_single[1][2] = 0.5f;
  Line g(4);
  ASSERT_TRUE(Qv_MakeImageDisplayLine(grey.image, g.data(), 0, 3, 1, 4, 2, FALSE));
  EXPECT_EQ(g.R(2), 186);
  EXPECT_EQ(g.G(2), 186);
  EXPECT_EQ(g.B(2), 186);
  EXPECT_EQ(g.R(1), 0);
}

}  // namespace
