// The warp family: flips, swirl, twirl, spherize and the polar mosaic,
// each against the places its definition names, worked out here.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "Qv/CheckBox.h"
#include "host/exec/workers.h"
#include "modes/PolarMosaicMode.h"
#include "modes/SpherizeMode.h"
#include "modes/SwirlMode.h"
#include "modes/TwirlMode.h"
#include "modes/filter_bands.h"
#include "modes/warpbands.h"

namespace modetest {
namespace {

using namespace qv::modes;

int Pattern(int c, int x, int y) { return Varied(c, x, y); }

// A whole picture through a mode object, one pass of single rows, on the
// byte scale (grey pictures: one plane).
class Warps : public ModeFixture {
 protected:
  // (band_rows: rows a band, the whole picture in one band when h.)
  std::vector<double> Run(ULONG mode, ULONG depth, int w, int h,
                          const std::function<int(int, int, int)> &pixel = Pattern,
                          LONG band_rows = 1) {
    Qv_Image *image = Picture(depth, w, h, pixel);
    FakeRows fake(w, h, depth >= 32, pixel, depth == 8 || depth == 32 ? 1 : 3);
    std::vector<double> out;
    if (depth >= 32)
      for (float v : FilterPass<float>(mode, image, fake, 0, w - 1, band_rows, false))
        out.push_back(Byte(v));
    else
      for (UBYTE v : FilterPass<UBYTE>(mode, image, fake, 0, w - 1, band_rows, false))
        out.push_back(v);
    EXPECT_TRUE(fake.AllInside());
    return out;
  }
  // The picture itself, as Run lays it out.
  static std::vector<double> Same(ULONG depth, int w, int h,
                                  const std::function<int(int, int, int)> &pixel = Pattern) {
    return Moved(depth, w, h, pixel, [](long x, long y, long *sx, long *sy) { *sx = x, *sy = y; });
  }
  // The picture with pixel (x, y) taken from where(x, y), or black (-1).
  template <class Where>
  static std::vector<double> Moved(ULONG depth, int w, int h,
                                   const std::function<int(int, int, int)> &pixel, Where where) {
    const int planes = depth == 8 || depth == 32 ? 1 : 3;
    std::vector<double> v;
    for (int c = 0; c < planes; ++c)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          long sx, sy;
          where(x, y, &sx, &sy);
          v.push_back(sx < 0 ? 0.0 : double(pixel(c, int(sx), int(sy))));
        }
    return v;
  }
};

void ExpectNear(const std::vector<double> &got, const std::vector<double> &want, const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-3) << what << " at " << i;
}

// A byte value as Run gives it back after the picture of the depth held it.
double Stored(ULONG depth, double v) { return depth >= 32 ? Byte(float(v) / 255.0f) : v; }

// Bit for bit, with the place (plane, x, y) of the first difference.
void ExpectSame(const std::vector<double> &got, const std::vector<double> &want, int w, int h,
                const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << what << " plane " << i / size_t(w * h) << " at "
                               << i % size_t(w) << "," << i / size_t(w) % size_t(h);
}

// ---- flips ----

TEST_F(Warps, FlipsMirrorEveryDepthAndTwiceGiveThePicture) {
  const int w = 13, h = 7;
  for (const char *name : {"FlipXMode", "FlipYMode"}) {
    const bool vertical = name[4] == 'Y';
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const ULONG mode = Mode(name);
      const std::vector<double> once = Run(mode, depth, w, h);
      ExpectNear(once, Moved(depth, w, h, Pattern, [&](long x, long y, long *sx, long *sy) {
                   *sx = vertical ? x : w - 1 - x, *sy = vertical ? h - 1 - y : y;
                 }), name);
      // The flipped picture flipped again.
      const int planes = depth == 8 || depth == 32 ? 1 : 3;
      auto flipped = [&](int c, int x, int y) {
        return int(once[size_t((std::min(c, planes - 1) * h + y) * w + x)]);
      };
      ExpectNear(Run(mode, depth, w, h, flipped), Same(depth, w, h), name);
    }
  }
}

TEST_F(Warps, FlipXOfABandReadsOnlyTheMirroredColumns) {
  // Columns 3..8 of a 20-wide picture read columns 11..16 alone (the fake
  // serves a poison value beyond what was asked).
  Qv_Image *image = Picture(24, 20, 6, Pattern);
  const BandOut<UBYTE> out = RunBand<UBYTE>(
      image, Pattern, 3, 1, 8, 4, Reach{}, [](const Qv_ModeBandMsg &msg, const Qv_ImageLock &) {
        Qv_ModePass band{}, pass{};
        band.image = pass.image = msg.band->image, pass.frame = msg.band->image->frame;
        band.x1 = 3, band.y1 = 1, band.x2 = 8, band.y2 = 4;
        FlipSource(band, false, &pass.x1, &pass.y1, &pass.x2, &pass.y2);
        EXPECT_EQ(pass.x1, 11);
        EXPECT_EQ(pass.x2, 16);
        EXPECT_TRUE(FetchFilterRows(pass, Reach{}));
        const BandResult r = FlipBand(msg, pass.rows, false);
        Qv_EndModePass(&pass);
        return r;
      });
  for (LONG y = 1; y <= 4; ++y)
    for (LONG x = 3; x <= 8; ++x) EXPECT_EQ(out.At(1, x, y), Pattern(1, int(19 - x), int(y)));
}

// ---- swirl ----

// The swirl of (x, y) worked from its definition: the angle in hundredths
// of a degree, sines in 1/1024.
// The offsets from the centre are 16-bit numbers (they wrap beyond).
void SwirlModel(long w, long h, long twist, long cx, long cy, long x, long y, long *sx, long *sy) {
  const double R = std::floor(std::hypot(double(w - 1 - cx), double(h - 1 - cy)));
  const double k = twist * 6.0, dx = double(int16_t(x - cx)), dy = double(int16_t(y - cy));
  const double a = std::trunc(100 * k + 9000 - std::hypot(dx, dy) * k * 100 / R);
  const long sn = long(std::sin(a * M_PI / 18000) * 1024), cs = long(std::cos(a * M_PI / 18000) * 1024);
  *sx = ((long(dx) * sn - long(dy) * cs) >> 10) + cx;
  *sy = ((long(dx) * cs + long(dy) * sn) >> 10) + cy;
  if (*sx < 0 || *sx >= w || *sy < 0 || *sy >= h) *sx = -1;
}

TEST_F(Warps, SwirlTurnsAboutItsCentre) {
  const int w = 31, h = 23;
  const struct {
    LONG twist, cx, cy;
    bool identity;
  } cases[] = {
      {0, 15, 11, true},     // no twist: every pixel maps to itself
      {200, 30, 22, true},   // the centre on the bottom-right pixel: R = 0
      {-40, 17, 11, false},  // turned; the corners go black
      {120, 4, 3, false},    // off centre: beyond R the turn goes the other way
  };
  for (const auto &c : cases) {
    for (ULONG depth : {24u, 32u}) {
      const ULONG mode = Mode("SwirlMode");
      Qv_DoMethod(mode, Qv_SetSwirlTwist, c.twist);
      Qv_DoMethod(mode, Qv_SetSwirlCentreX, c.cx);
      Qv_DoMethod(mode, Qv_SetSwirlCentreY, c.cy);
      const std::vector<double> got = Run(mode, depth, w, h);
      if (c.identity) {
        ExpectNear(got, Same(depth, w, h), "identity");
        continue;
      }
      ExpectNear(got, Moved(depth, w, h, Pattern, [&](long x, long y, long *sx, long *sy) {
                   SwirlModel(w, h, c.twist, c.cx, c.cy, x, y, sx, sy);
                 }), "swirl");
    }
  }
}

// Whole pictures in one band (split over the workers), wider than a few
// hundred columns, centres inside, outside and where the 16-bit offsets
// wrap, at every depth: every pixel where the model puts it, bit for bit.
TEST_F(Warps, SwirlOfWholePicturesIsItsModelAtEveryDepth) {
  const struct {
    int w, h;
    LONG twist, cx, cy;
  } cases[] = {
      {300, 40, 30, 150, 20},     // the twist at creation, the middle
      {300, 40, -255, 12, 35},    // the strongest turn, the other way
      {40, 300, 255, 38, 297},    // by the bottom-right pixel: R = 3, long spans of angle
      {300, 40, 120, -400, 700},  // a centre outside
      {300, 24, 77, -32768, 10},  // every column's offset wraps
  };
  for (const auto &c : cases)
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const ULONG mode = Mode("SwirlMode");
      Qv_DoMethod(mode, Qv_SetSwirlTwist, qv::ToWord(c.twist));
      Qv_DoMethod(mode, Qv_SetSwirlCentreX, qv::ToWord(c.cx));
      Qv_DoMethod(mode, Qv_SetSwirlCentreY, qv::ToWord(c.cy));
      std::vector<double> want = Moved(depth, c.w, c.h, Pattern, [&](long x, long y, long *sx, long *sy) {
        SwirlModel(c.w, c.h, c.twist, c.cx, c.cy, x, y, sx, sy);
      });
      for (double &v : want) v = Stored(depth, v);
      ExpectSame(Run(mode, depth, c.w, c.h, Pattern, c.h), want, c.w, c.h,
                 "swirl " + std::to_string(c.twist) + " about " + std::to_string(c.cx) + "," +
                     std::to_string(c.cy) + " depth " + std::to_string(depth));
    }
}

// A stroke painted on a layer below a swirl changes the swirl's pixels
// far from the stroke: the whole picture is recomposited, not the stroke's
// box alone.
TEST_F(Warps, AStrokeBelowASwirlRecompositesWhatItTurnsTo) {
  const int w = 40, h = 30;
  Qv_Image *image = Picture(24, w, h, [](int, int, int) { return 255; });
  const UBYTE red[3] = {255, 0, 0}, none[3] = {};
  Qv_Image *below = PaintLayer(image, [](int, int) { return 0; }, red);
  Qv_Image *swirl = PaintLayer(image, [](int, int) { return 255; }, none);
  ASSERT_TRUE(image && below && swirl);
  below->mode = Qv_CreateObject("PaintMode");
  swirl->mode = Qv_CreateObject("SwirlMode");
  std::strcpy(below->mode_name, "Paint");
  std::strcpy(swirl->mode_name, "Swirl");
  Qv_DoMethod(swirl->mode, Qv_SetModeImage, swirl);  // centre (20, 15)
  Qv_DoMethod(swirl->mode, Qv_SetSwirlTwist, 30);
  Qv_FullProcessImage(image);
  // A dab at (30, 15) and a pixel the swirl takes from it, outside its box.
  long tx = -1, ty = -1;
  for (long y = 0; y < h && tx < 0; ++y)
    for (long x = 0; x < w; ++x) {
      long sx, sy;
      SwirlModel(w, h, 30, 20, 15, x, y, &sx, &sy);
      if (sx >= 29 && sx <= 31 && sy >= 14 && sy <= 16 && (std::labs(x - 30) > 3 || std::labs(y - 15) > 3)) {
        tx = x, ty = y;
        break;
      }
    }
  ASSERT_GE(tx, 0);
  EXPECT_EQ(image->data_g[ty][tx], 255);
  for (int y = 14; y <= 16; ++y)
    for (int x = 29; x <= 31; ++x) below->data_single[y][x] = 255;
  Qv_ModifiedLayer(below, 29, 14, 31, 16);
  Qv__FireImageDataModified(below, QvModified_Rect, 29, 14, 31, 16);
  EXPECT_EQ(image->data_r[ty][tx], 255);
  EXPECT_EQ(image->data_g[ty][tx], 0) << tx << "," << ty;
}

// ---- twirl ----

TEST(TwirlTable, QuarterWaveAndItsTurns) {
  const UWORD *t = TwirlSineTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[128], 181);  // 256 sin(pi / 4) = 181.02
  EXPECT_EQ(t[256], 256);
  const struct {
    LONG k, v;
  } turns[] = {{0, 0}, {256, 256}, {512, 0}, {768, -256}, {640, -181}, {-128, -181}, {1024 + 128, 181}};
  for (const auto &c : turns) EXPECT_EQ(TwirlSine(c.k), c.v) << c.k;
}

// The twirl of (x, y) in the table path, worked from its definition.
void TwirlModel(long w, long h, long radius, long angle, long fx, long fy, long x, long y, long *sx,
                long *sy) {
  *sx = x, *sy = y;
  const long R = std::labs(radius), A = radius < 0 ? -angle : angle;
  const long dx = x - fx, dy = y - fy;
  const long r = long(std::sqrt(double(dx * dx + dy * dy)));
  if (r >= R) return;
  const long u = long((A - A * r / R) * 1024.0 / 360.0);
  // The quarter wave, turned to the other quarters by symmetry.
  auto quarter = [](long k) { return long(std::floor(256.0 * std::sin(2 * M_PI * double(k) / 1024.0) + 1e-9)); };
  auto sine = [&](long k) {
    k &= 1023;
    return k <= 256 ? quarter(k) : k <= 512 ? quarter(512 - k) : k <= 768 ? -quarter(k - 512) : -quarter(1024 - k);
  };
  const long cs = sine(256 + u), sn = sine(u);
  const long tx = ((dy * sn + dx * cs) >> 8) + fx, ty = ((dy * cs - dx * sn) >> 8) + fy;
  if (tx >= 0 && tx <= w - 1 && ty >= 0 && ty <= h - 1) *sx = tx, *sy = ty;
}

TEST_F(Warps, TwirlTurnsInsideItsCircle) {
  const int w = 29, h = 21;
  const struct {
    LONG radius, angle, fx, fy;
  } cases[] = {{12, 90, 14, 10}, {-12, 90, 14, 10}, {40, 200, 2, 3}, {0, 300, 14, 10}};
  for (const auto &c : cases) {
    const ULONG mode = Mode("TwirlMode");
    Qv_DoMethod(mode, Qv_SetTwirlRadius, c.radius);
    Qv_DoMethod(mode, Qv_SetTwirlAngle, c.angle);
    Qv_DoMethod(mode, Qv_SetTwirlFocusX, c.fx);
    Qv_DoMethod(mode, Qv_SetTwirlFocusY, c.fy);
    const std::vector<double> want = Moved(24, w, h, Pattern, [&](long x, long y, long *sx, long *sy) {
      TwirlModel(w, h, c.radius, c.angle, c.fx, c.fy, x, y, sx, sy);
    });
    ExpectNear(Run(mode, 24, w, h), want, "low quality");
  }
  // A negative radius turns by the negated angle.
  const ULONG a = Mode("TwirlMode"), b = Mode("TwirlMode");
  for (ULONG m : {a, b}) {
    Qv_DoMethod(m, Qv_SetTwirlHighQuality, 1);
    Qv_DoMethod(m, Qv_SetTwirlFocusX, 14);
    Qv_DoMethod(m, Qv_SetTwirlFocusY, 10);
  }
  Qv_DoMethod(a, Qv_SetTwirlRadius, qv::ToWord(-11));
  Qv_DoMethod(a, Qv_SetTwirlAngle, 70);
  Qv_DoMethod(b, Qv_SetTwirlRadius, 11);
  Qv_DoMethod(b, Qv_SetTwirlAngle, qv::ToWord(-70));
  const std::vector<double> turned = Run(a, 96, w, h);
  ExpectNear(turned, Run(b, 96, w, h), "negative radius");
  // High quality: bilinear between the four pixels around the source.
  const double phi = (70 - 70 * std::hypot(3.0, 2.0) / 11) * M_PI / 180;  // pixel (17, 12), radius -11
  const double A = -phi;
  const double sx = 14 + 3 * std::cos(A) + 2 * std::sin(A), sy = 10 + 2 * std::cos(A) - 3 * std::sin(A);
  const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
  auto v = [](long x, long y) { return double(Pattern(0, int(x), int(y))); };
  const long x0 = long(std::floor(sx)), y0 = long(std::floor(sy));
  const double want = (1 - fx) * (1 - fy) * v(x0, y0) + fx * (1 - fy) * v(x0 + 1, y0) +
                      (1 - fx) * fy * v(x0, y0 + 1) + fx * fy * v(x0 + 1, y0 + 1);
  EXPECT_NEAR(turned[size_t(12 * w + 17)], want, 1e-3);
}

// The Low and High boxes of the panel act as a pair and always show the
// quality in force, whichever box is clicked and however.
TEST_F(Warps, TwirlQualityBoxesShowTheChoice) {
  const ULONG mode = Mode("TwirlMode");
  const ULONG panel = Qv_DoMethod(mode, Qv_CreateModePanel);
  ASSERT_NE(panel, 0u);
  std::vector<ULONG> boxes;
  std::function<void(ULONG)> walk = [&](ULONG group) {
    for (ULONG o = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); o;
         o = ULONG(Qv_DoMethod(group, Qv_GetNextItem, o))) {
      if (Qv_GetObjectClassID(o) == Qv_CheckBoxClassID) boxes.push_back(o);
      walk(o);
    }
  };
  walk(panel);
  ASSERT_EQ(boxes.size(), 2u);
  const ULONG low = boxes[0], high = boxes[1];
  auto shows = [&](ULONG quality) {
    EXPECT_EQ(Qv_DoMethod(mode, Qv_GetTwirlQuality), quality);
    EXPECT_EQ(Qv_DoMethod(low, Qv_GetCheckBoxState), quality == 0 ? 1u : 0u);
    EXPECT_EQ(Qv_DoMethod(high, Qv_GetCheckBoxState), quality == 1 ? 1u : 0u);
  };
  shows(0);
  Qv_DoMethod(low, Qv_SetCheckBoxState, 0);  // clearing the active box keeps it
  shows(0);
  Qv_DoMethod(high, Qv_SetCheckBoxState, 1);
  shows(1);
  Qv_DoMethod(low, Qv_SetCheckBoxState, 1);
  shows(0);
  Qv_DoMethod(mode, Qv_SetTwirlQuality, 1);  // a stored setting shows too
  shows(1);
  Qv_DisposeObject(panel);
}

// ---- spherize ----

TEST_F(Warps, SpherizeBulgesInsideItsEllipse) {
  const int w = 40, h = 30;
  struct Case {
    LONG amount, aspect;
    bool horizontal, vertical;
  };
  const Case cases[] = {{50, 0, false, false}, {1, 0, true, true},  // no warp; R = 0
                        {40, 0, true, false},  {60, 50, true, true},
                        {70, -30, false, true}};
  for (const Case &c : cases) {
    const ULONG mode = Mode("SpherizeMode");
    Qv_DoMethod(mode, Qv_SetSpherizeAmount, c.amount);
    Qv_DoMethod(mode, Qv_SetSpherizeAspect, qv::ToWord(c.aspect));
    Qv_DoMethod(mode, Qv_SetSpherizeHorizontal, c.horizontal);
    Qv_DoMethod(mode, Qv_SetSpherizeVertical, c.vertical);
    Qv_DoMethod(mode, Qv_SetSpherizeCentreX, 20);
    Qv_DoMethod(mode, Qv_SetSpherizeCentreY, 15);
    // The model: R = amount % of 40; inside x^2 / floor(R^2 kx) + y^2 /
    // floor(R^2 ky) <= 1 the offsets are (2R/pi) asin of the distance
    // relative to the half chord, and the distance itself outside.
    const long R = long(c.amount * 0.01 * 40);
    const double kx = c.aspect > 0 ? 1 - c.aspect / 100.0 : 1, ky = c.aspect < 0 ? 1 + c.aspect / 100.0 : 1;
    const double D = 1.0 / ((M_PI / 2) / R);  // 2R / pi, as the definition writes it
    const std::vector<double> want = Moved(24, w, h, Pattern, [&](long x, long y, long *sx, long *sy) {
      const long vx = x - 20, vy = 15 - y;
      long a = vx, b = vy;
      const double ax = c.horizontal ? std::abs(vx) : 0, ay = c.vertical ? std::abs(vy) : 0;
      const double e = ax * ax / std::floor(double(R * R) * kx) + ay * ay / std::floor(double(R * R) * ky);
      if (R > 0 && e <= 1) {
        const double ty = ay / R;
        if (c.horizontal) a = vx == 0 ? 0 : (vx > 0 ? 1 : -1) * long(std::floor(R - std::acos(ax / (R * std::sqrt(1 - ty * ty))) * D));
        if (c.vertical) b = (vy > 0 ? 1 : vy < 0 ? -1 : 0) * long(std::floor(std::asin(ty) * D));
      }
      *sx = std::clamp<long>(20 + a, 0, w - 1), *sy = std::clamp<long>(15 - b, 0, h - 1);
    });
    ExpectNear(Run(mode, 24, w, h), want, "spherize amount " + std::to_string(c.amount));
  }
}

TEST_F(Warps, SpherizeCentreHeldToTheBoundImage) {
  Qv_Image *image = Picture(24, 40, 30, Pattern);
  const ULONG mode = Mode("SpherizeMode");
  Qv_DoMethod(mode, Qv_SetModeImage, image);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetSpherizeCentreX), 20u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetSpherizeCentreY), 15u);
  Qv_DoMethod(mode, Qv_SetSpherizeCentreX, 500);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetSpherizeCentreX), 40u);
  Qv_DoMethod(mode, Qv_SetSpherizeCentreY, qv::ToWord(-9));
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetSpherizeCentreY), 0u);
}

// ---- polar mosaic ----

TEST(PolarCells, RingsAndSectors) {
  const PolarGrid g = PolarGridOf(1, 4, 10, 10, 21, 21);
  const struct {
    LONG x, y;
    uint64_t cell;
  } cases[] = {
      {10, 10, 0},          // the centre: ring 0, sector 0
      {10, 12, 2 * 4 + 3},  // straight below: theta = 3 pi / 2
      {13, 10, 3 * 4 + 0},  // to the right: theta = 0
      {10, 8, 2 * 4 + 1},   // above: pi / 2
      {7, 10, 3 * 4 + 2},   // left: pi
  };
  for (const auto &c : cases) EXPECT_EQ(PolarCell(g, c.x, c.y), c.cell) << c.x << "," << c.y;
  // rmax reaches the farthest corner, for a centre outside the image too.
  EXPECT_EQ(PolarGridOf(5, 2, -30, 0, 40, 30).rings, LONG(std::floor(std::hypot(70, 30) + 0.5)) / 5 + 1);
}

TEST_F(Warps, PolarMosaicPaintsCellMeansAndFollowsThePictureBelow) {
  const int w = 23, h = 17;
  // One sector and rings wider than the picture: its mean everywhere.
  for (ULONG depth : {8u, 24u, 96u}) {
    const ULONG mode = Mode("PolarMosaicMode");
    Qv_DoMethod(mode, Qv_SetPolarMosaicSectors, 1);
    Qv_DoMethod(mode, Qv_SetPolarMosaicRingWidth, 255);
    const std::vector<double> got = Run(mode, depth, w, h);
    const int planes = depth == 8 ? 1 : 3;
    for (int c = 0; c < planes; ++c) {
      long sum = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sum += Pattern(c, x, y);
      const double mean = depth == 96 ? double(sum) / (w * h) : double(sum / (w * h));
      for (int i = 0; i < w * h; ++i) ASSERT_NEAR(got[size_t(c * w * h + i)], mean, 1e-3) << depth;
    }
  }
  // Four sectors about (11, 8), rings of 4: each pixel the mean of its cell;
  // a second pass over another picture follows it.
  const ULONG mode = Mode("PolarMosaicMode");
  Qv_DoMethod(mode, Qv_SetPolarMosaicSectors, 4);
  Qv_DoMethod(mode, Qv_SetPolarMosaicRingWidth, 4);
  Qv_DoMethod(mode, Qv_SetPolarMosaicCentreX, 11);
  Qv_DoMethod(mode, Qv_SetPolarMosaicCentreY, 8);
  for (int pass = 0; pass < 2; ++pass) {
    auto pixel = [pass](int c, int x, int y) { return pass ? 255 - Pattern(c, x, y) : Pattern(c, x, y); };
    auto cell = [](long x, long y) {
      const double dx = x - 11, dy = 8 - y, r = std::hypot(dx, dy);
      double t = r == 0 ? 0 : std::acos(dx / r);
      if (dy < 0) t = 2 * M_PI - t;
      return long(r / 4) * 4 + long(t / (M_PI / 2));
    };
    std::map<long, std::pair<long, long>> sums;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) sums[cell(x, y)].first += pixel(0, x, y), ++sums[cell(x, y)].second;
    const std::vector<double> got = Run(mode, 24, w, h, pixel);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto &s = sums[cell(x, y)];
        ASSERT_EQ(got[size_t(y * w + x)], double(s.first / s.second)) << x << "," << y << " pass " << pass;
      }
  }
}

// The mosaic worked from its definition: each pixel's cell by its distance
// and angle about the centre (y growing upward), each pixel the mean of
// its cell, in whole bytes, or from float sums in row order.
std::vector<double> PolarModel(ULONG depth, int w, int h, long ring_width, long sectors, long cx,
                               long cy) {
  const int planes = depth == 8 || depth == 32 ? 1 : 3;
  auto cell = [&](int x, int y) {
    const double dx = double(x) - double(cx), dy = double(cy) - double(y);
    const double r = std::sqrt(dx * dx + dy * dy);
    double t = r == 0 ? 0.0 : std::acos(dx / r);
    if (dy < 0) t = 2 * M_PI - t;
    const long sector = std::min(long(std::floor(t / (2 * M_PI / double(sectors)))), sectors - 1);
    return long(std::floor(r / double(ring_width))) * sectors + sector;
  };
  std::vector<double> out;
  for (int c = 0; c < planes; ++c) {
    std::map<long, std::pair<double, long>> sums;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto &s = sums[cell(x, y)];
        s.first += depth >= 32 ? double(float(Pattern(c, x, y)) / 255.0f) : Pattern(c, x, y);
        ++s.second;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto &s = sums[cell(x, y)];
        out.push_back(depth >= 32 ? Byte(float(s.first / double(s.second)))
                                  : double(long(s.first) / s.second));
      }
  }
  return out;
}

// Whole pictures in one band over sizes, grids and centres (inside, on a
// corner, outside, far outside), at every depth, bit for bit, twice. The
// float means are summed on one worker, in row order as the model sums
// them.
TEST_F(Warps, PolarMosaicOfWholePicturesIsItsModelAtEveryDepth) {
  const struct {
    int w, h;
    LONG ring_width, sectors, cx, cy;
  } cases[] = {
      {300, 41, 5, 180, 150, 20},   // the grid at creation, the middle
      {300, 41, 1, 360, 0, 0},      // the finest grid about a corner
      {300, 41, 1, 2, 150, 20},     // rings of one pixel about the middle, two sectors
      {41, 300, 3, 7, 20, 299},     // a few sectors, about the bottom row
      {300, 41, 255, 1, 150, 20},   // one cell
      {300, 41, 2, 24, -700, 900},  // a centre outside
      {300, 41, 128, 360, 40000, 20},  // far outside: rings beyond 32768 pixels
  };
  for (const auto &c : cases)
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const ULONG mode = Mode("PolarMosaicMode");
      Qv_DoMethod(mode, Qv_SetPolarMosaicRingWidth, c.ring_width);
      Qv_DoMethod(mode, Qv_SetPolarMosaicSectors, c.sectors);
      Qv_DoMethod(mode, Qv_SetPolarMosaicCentreX, qv::ToWord(c.cx));
      Qv_DoMethod(mode, Qv_SetPolarMosaicCentreY, qv::ToWord(c.cy));
      const std::vector<double> want = PolarModel(depth, c.w, c.h, c.ring_width, c.sectors, c.cx, c.cy);
      // A second pass of the same mosaic: what the first kept serves it.
      for (int pass = 0; pass < 2; ++pass) {
        if (depth >= 32) Qv_SetWorkerLimit(1);
        const std::vector<double> got = Run(mode, depth, c.w, c.h, Pattern, c.h);
        Qv_SetWorkerLimit(0);
        ExpectSame(got, want, c.w, c.h,
                   "mosaic " + std::to_string(c.ring_width) + " x " + std::to_string(c.sectors) +
                       " about " + std::to_string(c.cx) + "," + std::to_string(c.cy) + " depth " +
                       std::to_string(depth) + " pass " + std::to_string(pass));
      }
    }
}

// A cell of more than 16.8 million white pixels sums past 32 bits.
TEST(PolarMeansSums, AHugeWhiteCellStaysWhite) {
  const LONG side = 4200;
  std::vector<UBYTE> white(size_t(side), 255);
  std::vector<UBYTE *> rows(size_t(side), white.data());
  Qv_ImageLock lock{};
  lock.rows_single = rows.data();
  lock.x1 = 0, lock.y1 = 0, lock.x2 = side - 1, lock.y2 = side - 1;
  PolarMeans means;
  ASSERT_TRUE(BuildPolarMeans(lock, 8, side, side, PolarGridOf(255, 1, 0, 0, 1, 1), &means));
  ASSERT_EQ(means.counts.size(), 1u);
  EXPECT_EQ(means.counts[0], uint64_t(side) * side);
  EXPECT_EQ(means.bytes[0], 255);
}

}  // namespace
}  // namespace modetest
