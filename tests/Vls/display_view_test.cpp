// Views on every core: the rectangle renderer gives row for row what the
// display line gives, or with the reduced copies the same pixels on the
// grid of the copy the zoom reads; the copies and a zoomed-out view's words
// follow the modification notices; the wide float lines give the plain
// bytes within one level, and the gamma formula's within one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "host/exec/cpu.h"
#include "host/exec/workers.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"

namespace {

// A record around planes made here (no object, no thread).
struct Planes {
  Qv_Image *image = new Qv_Image{};
  Planes(ULONG depth, ULONG w, ULONG h) {
    image->width = w, image->height = h, image->depth = depth;
    image->inv_gamma = 1.0f / 2.2f;
    image->exposure = 1.5f;
    const bool fl = depth == 32 || depth == 96;
    const bool colour = depth == 24 || depth == 96;
    std::mt19937 random(depth * 7 + w);
    for (int c = 0; c < (colour ? 3 : 1); ++c) {
      void *plane = Qv_AllocImageData(w, h, fl ? 32 : 8);
      for (ULONG y = 0; y < h; ++y)
        for (ULONG x = 0; x < w; ++x) {
          if (fl)
            static_cast<float **>(plane)[y][x] = float(random() % 1400) / 1000.0f - 0.1f;
          else
            static_cast<UBYTE **>(plane)[y][x] = UBYTE(random());
        }
      Slot(c, fl, colour) = plane;
    }
  }
  void *&Slot(int c, bool fl, bool colour) {
    if (!colour) return fl ? reinterpret_cast<void *&>(image->fdata_single)
                           : reinterpret_cast<void *&>(image->data_single);
    float ***f[3] = {&image->fdata_r, &image->fdata_g, &image->fdata_b};
    UBYTE ***b[3] = {&image->data_r, &image->data_g, &image->data_b};
    return fl ? reinterpret_cast<void *&>(*f[c]) : reinterpret_cast<void *&>(*b[c]);
  }
  ~Planes() {
    for (void *p : {(void *)image->data_r, (void *)image->data_g, (void *)image->data_b,
                    (void *)image->data_single, (void *)image->fdata_r, (void *)image->fdata_g,
                    (void *)image->fdata_b, (void *)image->fdata_single})
      Qv_FreeImageData(p);
    delete image;
  }
};

std::vector<UBYTE> ByLines(const Qv_Image *image, ULONG zw, ULONG zh) {
  std::vector<UBYTE> out(size_t(3) * zw * zh);
  for (ULONG y = 0; y < zh; ++y)
    EXPECT_TRUE(Qv_MakeImageDisplayLine(image, out.data() + size_t(3) * zw * y, 0, zw - 1, y, zw,
                                        zh, FALSE));
  return out;
}

std::vector<UBYTE> ByRect(const Qv_Image *image, const Qv_ReducedPlanes *reduced, ULONG zw,
                          ULONG zh) {
  std::vector<UBYTE> out(size_t(3) * zw * zh);
  EXPECT_TRUE(Qv_MakeImageDisplayRect(image, reduced, out.data(), 3 * zw, 0, zw - 1, 0, zh - 1,
                                      zw, zh, FALSE));
  return out;
}

// Whether two runs of display bytes differ by at most one level each.
bool WithinOneLevel(const UBYTE *a, const UBYTE *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
  return true;
}

// The copy a view reads: the smallest of the halvings and the thirds and
// their halvings (down to 1/32) whose size, rounded up, is at least the
// zoomed size both ways.
ULONG CopyFactor(ULONG w, ULONG h, ULONG zw, ULONG zh) {
  ULONG f = 1;
  for (ULONG copy : {2u, 3u, 4u, 6u, 8u, 12u, 16u, 24u, 32u})
    if (std::ceil(w / double(copy)) >= zw && std::ceil(h / double(copy)) >= zh) f = copy;
  return f;
}

// What a view reading the copy of factor f (by default the one the zoom
// reads) shows: the pixel the image's own zoom takes (column x step >> 16,
// row y height / zh) rounded down to a multiple of f, each the 1:1 display
// of that image pixel.
std::vector<UBYTE> OnCopyGrid(const Qv_Image *image, ULONG zw, ULONG zh, ULONG f = 0) {
  const ULONG w = image->width, h = image->height;
  if (!f) f = CopyFactor(w, h, zw, zh);
  const std::vector<UBYTE> full = ByLines(image, w, h);
  const uint64_t step = (uint64_t(w) << 16) / zw;
  std::vector<UBYTE> out(size_t(3) * zw * zh);
  for (ULONG y = 0; y < zh; ++y)
    for (ULONG x = 0; x < zw; ++x) {
      const size_t gy = size_t(uint64_t(y) * h / zh) / f * f, gx = size_t((x * step) >> 16) / f * f;
      std::memcpy(&out[3 * (size_t(y) * zw + x)], &full[3 * (gy * w + gx)], 3);
    }
  return out;
}

// The smallest copy at or above the zoom, of the halvings or the thirds,
// never one below it (a 3:2 photograph fitted to 1620 x 1080 at 27 % reads
// the third-size copy, not the quarter-size one): 120 x 80 is read up to
// 120 x 80 and 80 x 54 up to 80 x 54, not beyond either way.
TEST(DisplayView, CopyFactorIsTheSmallestCopyAtLeastTheZoom) {
  struct Case {
    ULONG w, h, zw, zh, factor;
  };
  for (const Case &c : {Case{240, 160, 240, 160, 1}, Case{240, 160, 180, 120, 1}, Case{240, 160, 120, 80, 2},
                        Case{240, 160, 121, 80, 1}, Case{240, 160, 120, 81, 1}, Case{241, 161, 121, 81, 2},
                        Case{240, 160, 80, 54, 3}, Case{240, 160, 81, 54, 2}, Case{240, 160, 80, 55, 2},
                        Case{241, 161, 81, 54, 3}, Case{240, 160, 79, 52, 3}, Case{240, 160, 60, 40, 4},
                        Case{240, 160, 61, 40, 3}, Case{240, 160, 40, 27, 6}, Case{240, 160, 41, 27, 4},
                        Case{240, 160, 30, 20, 8}, Case{240, 160, 20, 14, 12}, Case{240, 160, 11, 7, 16},
                        Case{240, 160, 10, 7, 24}, Case{3264, 1836, 1920, 1080, 1},
                        Case{6528, 3672, 1920, 1080, 3}, Case{13056, 7344, 1920, 1080, 6},
                        Case{6000, 4000, 1620, 1080, 3}, Case{6000, 4000, 1500, 1000, 4},
                        Case{5333, 3999, 1440, 1080, 3}, Case{6000, 4000, 1020, 680, 4},
                        Case{12000, 8000, 1620, 1080, 6}, Case{100000, 100000, 1, 1, 32}})
    EXPECT_EQ(Qv_ReducedFactorFor(c.w, c.h, c.zw, c.zh), c.factor) << c.w << "x" << c.h << " at " << c.zw << "x" << c.zh;
}

// Zooms 100 %, 50 %, 25 % and 12.5 % (where the copy read gives every
// pixel the image's zoom takes), 75 % (no copy), 59 % (the half copy),
// 33 % and 29 % (the third) and 14.7 % (the sixth): without copies the
// rectangle gives the lines of the image's zoom, with them the same pixels
// on the copy's grid - the same as the lines where those are on it - at
// every depth, for an image that halves evenly and one that does not.
TEST(DisplayView, RectangleEqualsLinesAtEveryZoomAndDepth) {
  for (const auto &[w, h] : {std::pair<ULONG, ULONG>{240, 160}, std::pair<ULONG, ULONG>{241, 161}})
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      Planes p(depth, w, h);
      Qv_ReducedPlanes reduced;
      ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image));
      for (ULONG permille : {1000u, 500u, 250u, 125u, 750u, 590u, 330u, 290u, 147u}) {
        const ULONG zw = w * permille / 1000, zh = h * permille / 1000;
        const std::vector<UBYTE> lines = ByLines(p.image, zw, zh), grid = OnCopyGrid(p.image, zw, zh);
        EXPECT_EQ(ByRect(p.image, nullptr, zw, zh), lines) << depth << " at " << permille;
        EXPECT_EQ(ByRect(p.image, &reduced, zw, zh), grid) << depth << " at " << permille;
        if (w == 240 && (permille == 1000 || permille == 500 || permille == 250 || permille == 125)) {
          EXPECT_EQ(grid, lines) << depth << " at " << permille;
        }
      }
      Qv_FreeReducedPlanes(&reduced);
    }
}

// A zoom just above a copy's size reads the next larger copy of either
// chain, one well below it that copy: on noise the view gives the pixels
// on the grid of the copy it should read and not those of the other. The
// fits at 27 % and 29 % read the third, not the quarter, and just above the
// third the half; 13.5 % and 14.7 % the sixth, not the eighth, and just
// above the sixth the quarter; 7 % the twelfth.
TEST(DisplayView, ZoomAboveACopyReadsTheLargerCopy) {
  struct Case {
    ULONG permille, factor, other;  // of a 480 x 320 image
  };
  const Case cases[] = {{270, 3, 4},  {290, 3, 4},  {260, 3, 4},  {340, 2, 3},
                        {135, 6, 8},  {147, 6, 8},  {170, 4, 6},  {70, 12, 16}};
  for (ULONG depth : {24u, 96u}) {
    Planes noise(depth, 480, 320);
    Qv_ReducedPlanes noise_copies;
    ASSERT_TRUE(Qv_InitReducedPlanes(&noise_copies, noise.image));
    for (const Case &c : cases) {
      const ULONG zw = 480 * c.permille / 1000, zh = 320 * c.permille / 1000;
      const std::vector<UBYTE> shown = ByRect(noise.image, &noise_copies, zw, zh);
      EXPECT_EQ(shown, OnCopyGrid(noise.image, zw, zh, c.factor)) << depth << " at " << c.permille;
      EXPECT_NE(shown, OnCopyGrid(noise.image, zw, zh, c.other)) << depth << " at " << c.permille;
    }
    Qv_FreeReducedPlanes(&noise_copies);
  }
}

// A view fitted to a picture shows every pixel once: on a pattern whose
// every column and every row differs from its neighbours (red the column,
// green the row), no two neighbouring pixels of the view are the same
// image pixel, on the first redraw at the zoom (drawn from the copy) and
// the next (from the view's words), at the fits of a 16:9 picture (29 %)
// and a 3:2 and a 4:3 one (27 %) read from the third copy, a 3:2 one in a
// smaller window (17 %) from the quarter, and a large 3:2 one (13.5 %)
// from the sixth, each a tenth of its size each way, and the large one
// at a twelfth across (its twelfth copy read straight) and a pixel less
// each way.
TEST(DisplayView, FittedViewShowsNoPixelTwice) {
  struct Case {
    ULONG w, h, zw, zh;
  };
  for (const Case &c : {Case{653, 367, 192, 108}, Case{600, 400, 162, 108}, Case{533, 400, 144, 108},
                        Case{600, 400, 102, 68}, Case{1200, 800, 162, 108}, Case{1200, 800, 100, 66},
                        Case{1200, 800, 99, 65}}) {
    Planes p(24, c.w, c.h);
    for (ULONG y = 0; y < c.h; ++y)
      for (ULONG x = 0; x < c.w; ++x) p.image->data_r[y][x] = UBYTE(x), p.image->data_g[y][x] = UBYTE(y);
    Qv_ReducedPlanes reduced;  // as a view keeps them at the zoom
    ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image, Qv_ReducedFactorFor(c.w, c.h, c.zw, c.zh) > 1));
    for (const char *redraw : {"first", "second"}) {
      std::vector<ULONG> words(size_t(c.zw) * c.zh);
      ASSERT_TRUE(Qv_MakeImageDisplayPixels(p.image, &reduced, reinterpret_cast<UBYTE *>(words.data()), 4 * c.zw, 0,
                                            c.zw - 1, 0, c.zh - 1, c.zw, c.zh, FALSE, nullptr));
      int twice_across = 0, twice_down = 0;
      for (ULONG y = 0; y < c.zh; ++y)
        for (ULONG x = 0; x < c.zw; ++x) {
          const ULONG at = words[size_t(y) * c.zw + x];
          if (x && (at >> 16) == (words[size_t(y) * c.zw + x - 1] >> 16)) ++twice_across;
          if (y && ((at >> 8) & 0xFF) == ((words[size_t(y - 1) * c.zw + x] >> 8) & 0xFF)) ++twice_down;
        }
      EXPECT_EQ(twice_across, 0) << c.w << "x" << c.h << " at " << c.zw << "x" << c.zh << ", " << redraw << " redraw";
      EXPECT_EQ(twice_down, 0) << c.w << "x" << c.h << " at " << c.zw << "x" << c.zh << ", " << redraw << " redraw";
    }
    Qv_FreeReducedPlanes(&reduced);
  }
}

// Straight into frame-buffer words: each word is the rectangle's pixel
// (after the hook has drawn into the line, when there is one), for a
// rectangle that starts inside the view, at every depth, at zooms reading
// a copy straight, through a copy, and the image, with words and without
// (a narrow rectangle), on the plain and the AVX2 paths.
TEST(DisplayView, PixelsAreTheLinesAsWords) {
  struct Mark {
    static void Draw(void *, UBYTE *line, ULONG y) { line[3 * (y % 7)] = UBYTE(y); }
  };
  const Qv_DisplayLineHook mark{&Mark::Draw, nullptr};
  const BOOL had = Qv__DisplayWidePaths();
  for (ULONG depth : {8u, 24u, 32u, 96u}) {
    Planes p(depth, 240, 160);
    Qv_ReducedPlanes reduced;
    ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image));
    for (ULONG permille : {1000u, 250u, 750u, 290u})
      for (const Qv_DisplayLineHook *hook : {&mark, static_cast<const Qv_DisplayLineHook *>(nullptr)})
        for (ULONG first : {3u, 50u})
          for (BOOL wide : {FALSE, TRUE}) {
            Qv__SetDisplayWidePaths(wide);
            const ULONG zw = 240 * permille / 1000, zh = 160 * permille / 1000;
            const ULONG x1 = first, x2 = first == 3 ? zw - 2 : first + 3, y1 = 5, y2 = zh - 1, n = x2 - x1 + 1;
            const size_t modulo = 4 * size_t(n) + 12;  // padded rows
            std::vector<UBYTE> words(modulo * (y2 - y1 + 1), 0xEE);
            ASSERT_TRUE(Qv_MakeImageDisplayPixels(p.image, &reduced, words.data(), modulo, x1, x2, y1, y2, zw, zh,
                                                  FALSE, hook));
            // The wide float lines compute the tables' curve: within a
            // level of the plain lines' bytes (the hook's mark exact).
            const bool curved = (depth == 32 || depth == 96) && Qv__DisplayWidePaths();
            Qv__SetDisplayWidePaths(FALSE);  // the lines to compare with: the plain ones
            const std::vector<UBYTE> lines = ByRect(p.image, &reduced, zw, zh);
            std::vector<UBYTE> line(3 * zw);
            for (ULONG y = y1; y <= y2; ++y) {
              std::memcpy(line.data(), &lines[3 * (size_t(y) * zw + x1)], 3 * n);
              if (hook) Mark::Draw(nullptr, line.data(), y);
              const UBYTE *row = words.data() + (y - y1) * modulo;
              for (ULONG i = 0; i < n; ++i) {
                const UBYTE *px = line.data() + 3 * i;
                const ULONG want = ULONG(px[0]) | ULONG(px[1]) << 8 | ULONG(px[2]) << 16;
                ULONG got;
                std::memcpy(&got, row + 4 * i, 4);
                if (curved) {
                  const UBYTE got_bytes[3] = {UBYTE(got), UBYTE(got >> 8), UBYTE(got >> 16)};
                  ASSERT_TRUE(got >> 24 == 0 && WithinOneLevel(got_bytes, px, 3))
                      << depth << " at " << permille << " permille, hook " << !!hook << ": " << i << "," << y;
                } else {
                  ASSERT_EQ(got, want) << depth << " at " << permille << " permille, hook " << !!hook << ", wide "
                                       << wide << ": " << i << "," << y;
                }
              }
              ASSERT_EQ(row[4 * n], 0xEE) << "padding written";
            }
          }
    Qv_FreeReducedPlanes(&reduced);
  }
  Qv__SetDisplayWidePaths(had);
}

// Pixels changed and announced reach the copies of both chains (12.5 %
// reads the eighth copy, 25 % the quarter one, 50 % the half one, 34 % the
// third and 17 % the sixth); a new size remakes them.
TEST(DisplayView, CopyFollowsTheNotices) {
  Planes p(24, 64, 32);
  Qv_ReducedPlanes reduced;
  ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image));
  auto all_zooms_equal = [&](const char *what) {
    for (const auto &[zw, zh] : {std::pair<ULONG, ULONG>{32, 16}, std::pair<ULONG, ULONG>{16, 8},
                                 std::pair<ULONG, ULONG>{8, 4}, std::pair<ULONG, ULONG>{22, 11},
                                 std::pair<ULONG, ULONG>{11, 5}})
      EXPECT_EQ(ByRect(p.image, &reduced, zw, zh), OnCopyGrid(p.image, zw, zh)) << what << " at " << zw << "x" << zh;
  };
  for (ULONG y = 5; y <= 20; ++y)
    for (ULONG x = 9; x <= 40; ++x) p.image->data_g[y][x] = UBYTE(x * y);
  Qv_ReducedPlanesNotice(&reduced, p.image, QvModified_Rect, 9, 5, 40, 20);
  all_zooms_equal("a rectangle");
  // A single changed pixel that only the half copy holds, then one the
  // quarter copy holds too, then one every halving down to the eighth
  // holds, one that only the third holds and one the sixth holds too.
  struct Pixel {
    LONG x, y;
    const char *what;
  };
  for (const Pixel &px : {Pixel{42, 22, "half"}, Pixel{44, 20, "quarter"}, Pixel{48, 16, "eighth"},
                          Pixel{45, 21, "third"}, Pixel{42, 18, "sixth"}}) {
    p.image->data_r[px.y][px.x] ^= 0xFF;
    Qv_ReducedPlanesNotice(&reduced, p.image, QvModified_Rect, px.x, px.y, px.x, px.y);
    all_zooms_equal(px.what);
  }

  p.image->height = 16;  // as after a size change; the notice says format
  Qv_ReducedPlanesNotice(&reduced, p.image, QvModified_Format, 0, 0, 63, 15);
  EXPECT_EQ(reduced.levels[0].height, 8u);  // the half
  EXPECT_EQ(reduced.levels[1].height, 6u);  // the third
  EXPECT_EQ(reduced.levels[2].height, 4u);  // the quarter
  EXPECT_EQ(ByRect(p.image, &reduced, 32, 8), ByLines(p.image, 32, 8));
  EXPECT_EQ(ByRect(p.image, &reduced, 16, 4), ByLines(p.image, 16, 4));
  EXPECT_EQ(ByRect(p.image, &reduced, 21, 5), OnCopyGrid(p.image, 21, 5));
  Qv_FreeReducedPlanes(&reduced);
}

// The words of a view's rectangle, and what the copies give.
std::vector<ULONG> ByWords(const Qv_Image *image, Qv_ReducedPlanes *reduced, ULONG zw, ULONG zh, ULONG x1,
                           ULONG y1) {
  std::vector<ULONG> out(size_t(zw - x1) * (zh - y1));
  EXPECT_TRUE(Qv_MakeImageDisplayPixels(image, reduced, reinterpret_cast<UBYTE *>(out.data()),
                                        4 * size_t(zw - x1), x1, zw - 1, y1, zh - 1, zw, zh, FALSE, nullptr));
  return out;
}
std::vector<ULONG> GridAsWords(const Qv_Image *image, ULONG zw, ULONG zh, ULONG x1, ULONG y1) {
  const std::vector<UBYTE> grid = OnCopyGrid(image, zw, zh);
  std::vector<ULONG> out;
  for (ULONG y = y1; y < zh; ++y)
    for (ULONG x = x1; x < zw; ++x) {
      const UBYTE *px = &grid[3 * (size_t(y) * zw + x)];
      out.push_back(ULONG(px[0]) | ULONG(px[1]) << 8 | ULONG(px[2]) << 16);
    }
  return out;
}

// A zoomed-out view copies its words once made, band by band of rows as
// they are shown: they follow the zoom, the exposure, the display tables
// (a gamma or a calibration curve written into them) and the notices, and
// a narrow rectangle with no words made is drawn from the planes. An 8-bit
// view keeps words where its zoom does not read a copy straight.
TEST(DisplayView, ViewWordsFollowZoomExposureTablesAndNotices) {
  const Qv_DisplayLUT tables_before = Qv_DisplayTables;
  for (ULONG depth : {96u, 24u}) {
    Planes p(depth, 240, 160);
    Qv_ReducedPlanes reduced;
    ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image));
    struct Step {
      const char *what;
      void (*change)(Qv_Image *, Qv_ReducedPlanes *);
      ULONG permille, x1, y1;
    };
    const Step steps[] = {
        {"a narrow rectangle first", [](Qv_Image *, Qv_ReducedPlanes *) {}, 290, 55, 3},
        {"the lower rows", [](Qv_Image *, Qv_ReducedPlanes *) {}, 290, 0, 21},
        {"the whole view", [](Qv_Image *, Qv_ReducedPlanes *) {}, 290, 0, 0},
        {"a narrow rectangle now", [](Qv_Image *, Qv_ReducedPlanes *) {}, 290, 55, 1},
        {"exposure", [](Qv_Image *im, Qv_ReducedPlanes *) { im->exposure = 0.75f; }, 290, 0, 0},
        {"gamma", [](Qv_Image *im, Qv_ReducedPlanes *) { im->inv_gamma = 1.0f; }, 290, 0, 0},
        {"calibration curve",
         [](Qv_Image *, Qv_ReducedPlanes *) {
           for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) Qv_DisplayTables.green[i] = UBYTE(255 - i / 17);
         },
         290, 0, 0},
        {"pixels announced",
         [](Qv_Image *im, Qv_ReducedPlanes *r) {
           for (ULONG y = 20; y <= 60; ++y)
             for (ULONG x = 36; x <= 80; ++x) {
               if (im->fdata_b) im->fdata_b[y][x] = float(x) / 90.0f;
               else im->data_b[y][x] = UBYTE(3 * x);
             }
           Qv_ReducedPlanesNotice(r, im, QvModified_Rect, 36, 20, 80, 60);
         },
         290, 0, 0},
        {"quarter size", [](Qv_Image *, Qv_ReducedPlanes *) {}, 250, 0, 0},
        {"a single pixel announced",
         [](Qv_Image *im, Qv_ReducedPlanes *r) {
           if (im->fdata_r) im->fdata_r[40][124] = 0.0f;
           else im->data_r[40][124] ^= 0xFF;
           Qv_ReducedPlanesNotice(r, im, QvModified_Rect, 124, 40, 124, 40);
         },
         250, 0, 0},
        {"three quarters (the image read)", [](Qv_Image *, Qv_ReducedPlanes *) {}, 750, 0, 0},
        {"a pixel announced at three quarters",
         [](Qv_Image *im, Qv_ReducedPlanes *r) {
           if (im->fdata_g) im->fdata_g[101][7] = 0.5f;
           else im->data_g[101][7] ^= 0xFF;
           Qv_ReducedPlanesNotice(r, im, QvModified_Rect, 7, 101, 7, 101);
         },
         750, 0, 0},
        {"eighth size", [](Qv_Image *, Qv_ReducedPlanes *) {}, 125, 0, 0},
        {"59 %", [](Qv_Image *, Qv_ReducedPlanes *) {}, 590, 0, 0},
    };
    for (const Step &step : steps) {
      step.change(p.image, &reduced);
      const ULONG zw = 240 * step.permille / 1000, zh = 160 * step.permille / 1000;
      EXPECT_EQ(ByWords(p.image, &reduced, zw, zh, step.x1, step.y1), GridAsWords(p.image, zw, zh, step.x1, step.y1))
          << depth << ": " << step.what;
      // Made by the first whole view; an 8-bit view reading a copy straight
      // drops them.
      const bool straight = step.permille == 250 || step.permille == 125;
      EXPECT_EQ(reduced.words != nullptr, &step != &steps[0] && !(depth == 24 && straight))
          << depth << ": " << step.what;
    }
    Qv_FreeReducedPlanes(&reduced);
    Qv_DisplayTables = tables_before;
    Qv__InvalidateDisplayLUT();
  }
}

// Whether two runs of words differ by at most one level in each byte.
bool WordsWithinOneLevel(const std::vector<ULONG> &a, const std::vector<ULONG> &b) {
  return a.size() == b.size() &&
         WithinOneLevel(reinterpret_cast<const UBYTE *>(a.data()), reinterpret_cast<const UBYTE *>(b.data()),
                        4 * a.size());
}

// Every plane of the image (8-bit or float, colour or grey) filled with a
// ramp over the rectangle.
void PaintRect(Qv_Image *im, ULONG x1, ULONG y1, ULONG x2, ULONG y2) {
  for (UBYTE **plane : {im->data_r, im->data_g, im->data_b, im->data_single})
    for (ULONG y = y1; plane && y <= y2; ++y)
      for (ULONG x = x1; x <= x2; ++x) plane[y][x] = UBYTE(5 * x + y);
  for (float **plane : {im->fdata_r, im->fdata_g, im->fdata_b, im->fdata_single})
    for (ULONG y = y1; plane && y <= y2; ++y)
      for (ULONG x = x1; x <= x2; ++x) plane[y][x] = float(x + 2 * y) / 300.0f;
}

// The redraw at a zoom between the copies' sizes (29 % reads the third
// copy, 14 % the sixth, 7 % the twelfth), which a float view makes from its
// copy's display bytes once a second redraw at the same exposure and
// tables has made them: at every depth each redraw gives the pixels of the
// image's own lines on the copy's grid, before and after the bytes are
// made, at a new zoom, after pixels are announced (the bytes follow the
// copy), and after the exposure or the tables change (bytes made with the
// old ones are not read), each case on the plain and the wide lines.
TEST(DisplayView, RedrawAtANewZoomGivesTheCopysPixels) {
  const Qv_DisplayLUT tables_before = Qv_DisplayTables;
  const BOOL had = Qv__DisplayWidePaths();
  for (BOOL wide : {TRUE, FALSE})
    for (ULONG depth : {96u, 32u, 24u, 8u}) {
      Qv__SetDisplayWidePaths(wide);
      Planes p(depth, 241, 161);
      Qv_ReducedPlanes reduced;
      ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image));
      // A step changes the exposure or the tables, or paints a rectangle
      // of the image (x1 <= x2) and announces it, then redraws at its zoom.
      struct Step {
        const char *what;
        void (*change)(Qv_Image *);
        LONG x1, y1, x2, y2;
        ULONG zw, zh;
      };
      const auto same = [](Qv_Image *) {};
      const Step steps[] = {
          {"first at 29 %", same, 1, 0, 0, 0, 70, 46},
          {"a pixel less each way", same, 1, 0, 0, 0, 69, 45},
          {"29 % again", same, 1, 0, 0, 0, 70, 46},
          {"pixels announced", same, 31, 17, 90, 60, 70, 46},
          {"exposure", [](Qv_Image *im) { im->exposure = 0.8f; }, 1, 0, 0, 0, 70, 46},
          {"exposure, a pixel less", same, 1, 0, 0, 0, 69, 45},
          {"a single pixel announced", same, 100, 40, 100, 40, 69, 45},
          {"calibration curve",
           [](Qv_Image *) {
             for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) Qv_DisplayTables.green[i] = UBYTE(255 - i / 17);
           },
           1, 0, 0, 0, 69, 45},
          {"calibration curve, 29 %", same, 1, 0, 0, 0, 70, 46},
          {"14 %", same, 1, 0, 0, 0, 35, 23},
          {"14 %, a pixel less", same, 1, 0, 0, 0, 34, 22},
          {"pixels announced at 14 %", same, 150, 90, 240, 160, 34, 22},
          {"7 %", same, 1, 0, 0, 0, 17, 11},
          {"7 %, a pixel more", same, 1, 0, 0, 0, 18, 12},
      };
      for (const Step &step : steps) {
        step.change(p.image);
        if (step.x1 <= step.x2) {
          PaintRect(p.image, ULONG(step.x1), ULONG(step.y1), ULONG(step.x2), ULONG(step.y2));
          Qv_ReducedPlanesNotice(&reduced, p.image, QvModified_Rect, step.x1, step.y1, step.x2, step.y2);
        }
        ASSERT_TRUE(WordsWithinOneLevel(ByWords(p.image, &reduced, step.zw, step.zh, 0, 0),
                                        GridAsWords(p.image, step.zw, step.zh, 0, 0)))
            << depth << ", wide " << wide << ": " << step.what;
      }
      Qv_FreeReducedPlanes(&reduced);
      Qv_DisplayTables = tables_before;
      Qv__InvalidateDisplayLUT();
    }
  Qv__SetDisplayWidePaths(had);
}

// An exposure dragged at a zoom that stands: from the second change on a
// float view makes its words from the floats it picked from the copy (or
// the image) for them. Every redraw gives exactly the words a view drawing
// from the copy gives, over values at and below black, above white, not a
// number and infinite, on the plain and the wide lines, also for the rows
// of a part of the view, after pixels are announced, after the tables
// change and at a new zoom.
TEST(DisplayView, DraggedExposureGivesTheCopysWords) {
  const Qv_DisplayLUT tables_before = Qv_DisplayTables;
  const BOOL had = Qv__DisplayWidePaths();
  const float specials[] = {0.0f, -0.0f, -0.5f, 1.0f, 3.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (BOOL wide : {TRUE, FALSE})
    for (ULONG depth : {96u, 32u}) {
      Qv__SetDisplayWidePaths(wide);
      Planes p(depth, 241, 161);
      for (float **plane : {p.image->fdata_r, p.image->fdata_g, p.image->fdata_b, p.image->fdata_single})
        for (ULONG y = 0; plane && y < 161; y += 2)
          for (ULONG x = 0; x < 241; x += 2) plane[y][x] = specials[(x / 2 + y) % std::size(specials)];
      Qv_ReducedPlanes reduced;
      ASSERT_TRUE(Qv_InitReducedPlanes(&reduced, p.image));
      struct Step {
        const char *what;
        void (*change)(Qv_Image *, Qv_ReducedPlanes *);
        ULONG zw, zh, y1;
      };
      const auto expose = [](Qv_Image *im, Qv_ReducedPlanes *) { im->exposure *= 1.25f; };
      const Step steps[] = {
          {"29 %", [](Qv_Image *, Qv_ReducedPlanes *) {}, 70, 46, 0},
          {"29 % again", [](Qv_Image *, Qv_ReducedPlanes *) {}, 70, 46, 0},
          {"exposure", expose, 70, 46, 0},
          {"exposure again", expose, 70, 46, 0},
          {"exposure, the lower rows", expose, 70, 46, 13},
          {"exposure, whole", expose, 70, 46, 0},
          {"pixels announced, exposure",
           [](Qv_Image *im, Qv_ReducedPlanes *r) {
             PaintRect(im, 30, 20, 120, 90);
             Qv_ReducedPlanesNotice(r, im, QvModified_Rect, 30, 20, 120, 90);
             im->exposure = 0.9f;
           },
           70, 46, 0},
          {"exposure after the pixels", expose, 70, 46, 0},
          {"gamma", [](Qv_Image *im, Qv_ReducedPlanes *) { im->inv_gamma = 1.0f / 1.8f; }, 70, 46, 0},
          {"calibration curve",
           [](Qv_Image *, Qv_ReducedPlanes *) {
             for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) Qv_DisplayTables.red[i] = UBYTE(255 - i / 17);
           },
           70, 46, 0},
          {"exposure on the curve", expose, 70, 46, 0},
          {"a pixel less", [](Qv_Image *, Qv_ReducedPlanes *) {}, 69, 45, 0},
          {"exposure at a pixel less", expose, 69, 45, 0},
          {"exposure again at a pixel less", expose, 69, 45, 0},
          {"59 % (the image read)", [](Qv_Image *, Qv_ReducedPlanes *) {}, 142, 95, 0},
          {"exposure at 59 %", expose, 142, 95, 0},
          {"exposure again at 59 %", expose, 142, 95, 0},
          {"exposure again at 59 %, the lower rows", expose, 142, 95, 40},
      };
      for (const Step &step : steps) {
        step.change(p.image, &reduced);
        Qv_ReducedPlanes fresh;
        ASSERT_TRUE(Qv_InitReducedPlanes(&fresh, p.image));
        EXPECT_EQ(ByWords(p.image, &reduced, step.zw, step.zh, 0, step.y1),
                  ByWords(p.image, &fresh, step.zw, step.zh, 0, step.y1))
            << depth << ", wide " << wide << ": " << step.what;
        Qv_FreeReducedPlanes(&fresh);
      }
      Qv_FreeReducedPlanes(&reduced);
      Qv_DisplayTables = tables_before;
      Qv__InvalidateDisplayLUT();
    }
  Qv__SetDisplayWidePaths(had);
}

// The AVX2 float line against the SSE2 and plain one, over values below
// black, above white and not numbers, at every length up to 40: within a
// level, and nothing written behind the line.
TEST(DisplayView, WideFloatLineEqualsPlain) {
  std::mt19937 random(5);
  std::vector<float> r(40), g(40), b(40);
  for (size_t i = 0; i < r.size(); ++i) {
    r[i] = float(random() % 3000) / 2000.0f - 0.2f;
    g[i] = float(random() % 3000) / 2000.0f;
    b[i] = i % 7 == 3 ? std::numeric_limits<float>::quiet_NaN() : float(random() % 1000) / 900.0f;
  }
  const BOOL had = Qv__DisplayWidePaths();
  for (ULONG n = 1; n <= 40; ++n) {
    std::vector<UBYTE> plain(3 * n + 16, 0xAA), wide(3 * n + 16, 0xAA);
    Qv__SetDisplayWidePaths(FALSE);
    Qv_MakeRGBLine32f(r.data(), g.data(), b.data(), plain.data(), n, 1.0f / 2.2f, 1.3f);
    Qv__SetDisplayWidePaths(TRUE);
    Qv_MakeRGBLine32f(r.data(), g.data(), b.data(), wide.data(), n, 1.0f / 2.2f, 1.3f);
    ASSERT_TRUE(WithinOneLevel(plain.data(), wide.data(), 3 * n)) << n;
    ASSERT_TRUE(std::equal(plain.begin() + 3 * n, plain.end(), wide.begin() + 3 * n)) << n << ": bytes behind the line";
  }
  Qv__SetDisplayWidePaths(had);
}

// The AVX2 and AVX-512 mapped lines against the plain ones, 8-bit and float
// (within a level), in both output forms and 8-bit and float words through
// the prepared map (exactly the map's), for maps that pick from within 16
// pixels of a run's first (up to the row's last pixel), within 32 of a run
// of sixteen's first (the last of the run just inside or just past that,
// or only 15 on), within 64 bytes of it or
// spread wider, fall and repeat.
TEST(DisplayView, WideMappedLinesEqualPlain) {
  constexpr ULONG kWidth = 200;
  std::mt19937 random(11);
  std::vector<APTR> planes;
  for (ULONG depth : {8u, 8u, 8u, 32u, 32u, 32u}) planes.push_back(Qv_AllocImageData(kWidth, 1, depth));
  for (ULONG x = 0; x < kWidth; ++x)
    for (int c = 0; c < 3; ++c) {
      static_cast<UBYTE **>(planes[c])[0][x] = UBYTE(random());
      static_cast<float **>(planes[3 + c])[0][x] = float(random() % 1300) / 1000.0f;
    }
  auto byte_row = [&](int c) { return static_cast<const UBYTE *const *>(planes[c])[0]; };
  auto float_row = [&](int c) { return static_cast<const float *const *>(planes[3 + c])[0]; };
  struct Map {
    const char *what;
    LONG (*at)(ULONG k);
  };
  const Map maps[] = {
      {"step 1.7 to the row's end", [](ULONG k) { return LONG(k * 17 / 10 + (kWidth - 1 - 35 * 17 / 10)); }},
      {"step 3", [](ULONG k) { return LONG(k * 3 % kWidth); }},
      {"step 2, a run's last 31 on", [](ULONG k) { return LONG(2 * k + (k % 16 == 15)); }},
      {"step 2, a run's last 32 on", [](ULONG k) { return LONG(2 * k + 2 * (k % 16 == 15)); }},
      {"step 1.05 (a run's last 15 on)", [](ULONG k) { return LONG(k * 21 / 20); }},
      {"step 3.9", [](ULONG k) { return LONG(k * 39 / 10); }},
      {"step 4.5", [](ULONG k) { return LONG(k * 9 / 2); }},
      {"falling", [](ULONG k) { return LONG(kWidth - 1 - k); }},
      {"repeats and jumps", [](ULONG k) { return LONG(k % 8 == 5 ? 40 : k / 2); }},
  };
  const BOOL had = Qv__DisplayWidePaths();
  Qv__CheckDisplayLUT(1.0f / 2.2f);  // the tables and their curve, which the wide float words compute
  for (const Map &m : maps) {
    constexpr ULONG n = 36;
    std::vector<LONG> map(n);
    for (ULONG k = 0; k < n; ++k) map[k] = m.at(k);
    std::vector<ULONG> words[2], float_words[2];
    std::vector<UBYTE> line[2];
    for (BOOL wide : {FALSE, TRUE}) {
      Qv__SetDisplayWidePaths(wide);
      words[wide].assign(n + 4, 0xAAAAAAAA), float_words[wide].assign(n + 4, 0xAAAAAAAA), line[wide].assign(3 * n + 8, 0xAA);
      Qv__MapRGBLine(byte_row(0), byte_row(1), byte_row(2), words[wide].data(), map.data(), n);
      Qv__MapRGBLine(byte_row(0), byte_row(1), byte_row(2), line[wide].data(), map.data(), n);
      Qv__MapRGBLine32f(float_row(0), float_row(1), float_row(2), float_words[wide].data(), map.data(), n, 4096.0f);
    }
    EXPECT_EQ(words[0], words[1]) << m.what;
    EXPECT_EQ(line[0], line[1]) << m.what;
    // Words through the prepared map, starting at every word of a cache
    // line: the same words, and nothing written before or behind them.
    for (BOOL wide : {FALSE, TRUE})
      for (ULONG phase = 0; phase < 16; ++phase) {
        Qv__SetDisplayWidePaths(wide);
        Qv__PreparedMap prepared;
        Qv__PrepareMap(map.data(), n, &prepared);
        alignas(64) ULONG buffer[16 + 16 + n + 16];
        std::fill(std::begin(buffer), std::end(buffer), 0xAAAAAAAAu);
        ULONG *const at = buffer + 16 + phase;
        Qv__MapRGBWordsPrepared(byte_row(0), byte_row(1), byte_row(2), at, map.data(), prepared, n);
        const auto untouched = [](ULONG word) { return word == 0xAAAAAAAAu; };
        EXPECT_TRUE(std::equal(at, at + n, words[0].begin())) << m.what << ", wide " << wide << " at " << phase;
        EXPECT_TRUE(std::all_of(buffer, at, untouched) && std::all_of(at + n, std::end(buffer), untouched))
            << m.what << ", wide " << wide << " at " << phase;
        // Float words through it: exactly those of the map on the same paths.
        std::fill(std::begin(buffer), std::end(buffer), 0xAAAAAAAAu);
        Qv__MapRGBWords32fPrepared(float_row(0), float_row(1), float_row(2), at, map.data(), prepared, n, 4096.0f);
        EXPECT_TRUE(std::equal(at, at + n, float_words[wide].begin())) << m.what << ", floats, wide " << wide << " at " << phase;
        EXPECT_TRUE(std::all_of(buffer, at, untouched) && std::all_of(at + n, std::end(buffer), untouched))
            << m.what << ", floats, wide " << wide << " at " << phase;
      }
    for (ULONG k = 0; k < n + 4; ++k) {
      const ULONG a = float_words[0][k], b = float_words[1][k];
      const UBYTE plain[4] = {UBYTE(a), UBYTE(a >> 8), UBYTE(a >> 16), UBYTE(a >> 24)};
      const UBYTE wide[4] = {UBYTE(b), UBYTE(b >> 8), UBYTE(b >> 16), UBYTE(b >> 24)};
      ASSERT_TRUE(k < n ? WithinOneLevel(plain, wide, 3) && plain[3] == wide[3] : a == b) << m.what << " " << k;
    }
    for (ULONG k = 0; k < n; ++k)
      ASSERT_EQ(words[0][k], ULONG(byte_row(2)[map[k]]) | ULONG(byte_row(1)[map[k]]) << 8 | ULONG(byte_row(0)[map[k]]) << 16)
          << m.what << " " << k;
  }
  Qv__SetDisplayWidePaths(had);
  for (APTR p : planes) Qv_FreeImageData(p);
}

// The display byte by the formula the tables are built from, worked out
// here in double: the value times exposure x 4096, clamped to 0 ... 4096
// (not a number: 0) and rounded to an index, then 256 x (index / 4096) ^
// gamma truncated, 255 at most.
int FormulaByte(float value, float exposure, float gamma) {
  const float scale = exposure * 4096.0f;
  float v = value * scale;
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 4096.0f) v = 4096.0f;
  const double index = std::nearbyint(v);
  const double byte = std::pow(index / 4096.0, double(gamma)) * 256.0;
  return byte < 255.0 ? int(byte) : 255;
}

// Every float line form on the wide paths (where the display tables' curve
// is computed) and the plain ones (the tables read), over a table of
// gammas and exposures and values across the whole range (every table
// index, the points between, below black, above white, not a number): the
// wide forms within one level of the formula, the plain ones exactly on it.
// A calibration curve written into the tables is not computed: the wide
// forms then read it exactly.
TEST(DisplayView, FloatLinesFollowTheGammaFormula) {
  std::vector<float> values;
  for (ULONG i = 0; i <= 4096; ++i) values.push_back(float(i) / 4096.0f), values.push_back((float(i) + 0.5f) / 4096.0f);
  for (float v : {-1.0f, -0.0f, 1.5f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity(), 1e-7f})
    values.push_back(v);
  const ULONG n = ULONG(values.size());
  // The same values a little shuffled for the other channels, read through
  // a map that steps by one and by up to three. The wide mapped lines read
  // up to 16 floats from a mapped one on, as within a plane's spare tail.
  std::vector<float> green(values.rbegin(), values.rend()), blue(values);
  std::rotate(blue.begin(), blue.begin() + 777, blue.end());
  for (std::vector<float> *plane : {&values, &green, &blue}) plane->resize(n + 16, 0.0f);
  std::vector<LONG> map(n);
  for (ULONG k = 0; k < n; ++k) map[k] = LONG(k % 5 == 4 ? std::min(n - 1, k + 2) : k);
  const Qv_DisplayLUT tables_before = Qv_DisplayTables;
  const BOOL had = Qv__DisplayWidePaths();
  for (float gamma : {1.0f / 2.2f, 1.0f / 1.8f, 1.0f / 2.4f, 1.0f, 2.2f, 0.1f})
    for (float exposure : {1.0f, 1.3f, 0.37f})
      for (BOOL wide : {FALSE, TRUE}) {
        Qv__SetDisplayWidePaths(wide);
        Qv__CheckDisplayLUT(gamma);
        const float scale = exposure * 4096.0f;
        std::vector<UBYTE> line(3 * n + 8), mapped_line(3 * n + 8), made(3 * n + 8);
        std::vector<ULONG> words(n), mapped_words(n);
        Qv__RGBLine32f(values.data(), green.data(), blue.data(), line.data(), n, scale);
        Qv__RGBLine32f(values.data(), green.data(), blue.data(), words.data(), n, scale);
        Qv__MapRGBLine32f(values.data(), green.data(), blue.data(), mapped_line.data(), map.data(), n, scale);
        Qv__MapRGBLine32f(values.data(), green.data(), blue.data(), mapped_words.data(), map.data(), n, scale);
        Qv_MakeRGBLine32f(values.data(), green.data(), blue.data(), made.data(), n, gamma, exposure);
        const int slack = wide && Qv__DisplayWidePaths() ? 1 : 0;
        for (ULONG k = 0; k < n; ++k) {
          const int want[3] = {FormulaByte(blue[k], exposure, gamma), FormulaByte(green[k], exposure, gamma),
                               FormulaByte(values[k], exposure, gamma)};
          const ULONG m = ULONG(map[k]);
          const int want_mapped[3] = {FormulaByte(blue[m], exposure, gamma), FormulaByte(green[m], exposure, gamma),
                                      FormulaByte(values[m], exposure, gamma)};
          for (int c = 0; c < 3; ++c) {
            const int got[5] = {line[3 * k + c], int((words[k] >> (8 * c)) & 0xFF), made[3 * k + c],
                                mapped_line[3 * k + c], int((mapped_words[k] >> (8 * c)) & 0xFF)};
            for (int form = 0; form < 5; ++form) {
              const int expected = form < 3 ? want[c] : want_mapped[c];
              ASSERT_LE(std::abs(got[form] - expected), slack)
                  << "gamma " << gamma << ", exposure " << exposure << ", wide " << wide << ", form " << form
                  << ", value " << (form < 3 ? values[k] : values[m]) << " (" << k << "), channel " << c;
            }
          }
          ASSERT_EQ(words[k] >> 24, 0u);
        }
      }
  // A calibration curve: a falling green table.
  Qv__SetDisplayWidePaths(TRUE);
  Qv__CheckDisplayLUT(1.0f / 2.2f);
  for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) Qv_DisplayTables.green[i] = UBYTE(255 - i / 17);
  EXPECT_EQ(Qv__CheckDisplayCurve(), 0);
  std::vector<ULONG> words(n);
  Qv__RGBLine32f(values.data(), values.data(), values.data(), words.data(), n, 4096.0f);
  for (ULONG k = 0; k < n; ++k) {
    float v = values[k] * 4096.0f;
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 4096.0f) v = 4096.0f;
    ASSERT_EQ((words[k] >> 8) & 0xFF, Qv_DisplayTables.green[LONG(std::nearbyint(v))]) << values[k];
  }
  Qv_DisplayTables = tables_before;
  Qv__InvalidateDisplayLUT();
  Qv__SetDisplayWidePaths(had);
}


// The wide float words sixteen a step (where the processor has AVX-512)
// against those eight a step, which a line's last pixels take: exactly the
// same words, over a table of gammas and exposures and values at and
// between every table index (the ties round to even), below black, above
// white, tiny, huge and not numbers.
TEST(DisplayView, SixteenWideCurveGivesTheEightWideWords) {
  if (!Qv_CpuHasAvx512()) GTEST_SKIP() << "no AVX-512";
  std::vector<float> values;
  for (ULONG i = 0; i <= 4096; ++i)
    for (float part : {0.0f, 0.25f, 0.5f, 0.75f}) values.push_back((float(i) + part) / 4096.0f);
  for (float v : {-0.0f, -1e-30f, -1.0f, 1e-45f, 1e-7f, 0.49f / 4096.0f, 0.51f / 4096.0f, 1.0f, 1.0001f, 3.0f,
                  1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::quiet_NaN(),
                  -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()})
    values.push_back(v);
  values.resize((values.size() + 15) / 16 * 16, 0.5f);
  const ULONG n = ULONG(values.size());
  std::vector<float> green(values.rbegin(), values.rend()), blue(values);
  std::rotate(blue.begin(), blue.begin() + 4099, blue.end());
  const Qv_DisplayLUT tables_before = Qv_DisplayTables;
  const BOOL had = Qv__DisplayWidePaths();
  Qv__SetDisplayWidePaths(TRUE);
  for (float gamma : {1.0f / 2.2f, 1.0f / 1.8f, 1.0f, 2.2f, 0.1f})
    for (float exposure : {1.0f, 1.25f, 1.5f, 0.37f, 7.9f}) {
      Qv__CheckDisplayLUT(gamma);
      const float scale = exposure * 4096.0f;
      std::vector<ULONG> sixteen(n), eight(n);
      Qv__RGBLine32f(values.data(), green.data(), blue.data(), sixteen.data(), n, scale);
      // Lines of fifteen: eight a step, then the rest through the same curve.
      for (ULONG i = 0; i < n; i += 15)
        Qv__RGBLine32f(values.data() + i, green.data() + i, blue.data() + i, eight.data() + i, std::min(15u, n - i),
                       scale);
      for (ULONG k = 0; k < n; ++k)
        ASSERT_EQ(sixteen[k], eight[k]) << "gamma " << gamma << ", exposure " << exposure << ", values " << values[k]
                                        << " " << green[k] << " " << blue[k];
    }
  Qv_DisplayTables = tables_before;
  Qv__InvalidateDisplayLUT();
  Qv__SetDisplayWidePaths(had);
}

}  // namespace
