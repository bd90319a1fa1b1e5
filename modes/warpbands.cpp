// The warp family's band algorithms (warpbands.h).
#include "modes/warpbands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "host/exec/workers.h"

namespace qv::modes {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kRadiansPerHundredth = 0.00017453292519943296;
constexpr double kTwoPi = 6.283185307179586;

// Calls fn(view, plane rows, output rows) for each plane of the band at its
// depth, the band split over the worker pool when it is tall.
template <class Fn>
BandResult EachPlaneSplit(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, Fn &&fn) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          fn(v, in, out);
                          return true;
                        });
  });
}

// Writes each band pixel from the place where(x, y, &sx, &sy) names (false:
// black), worked out once per pixel for every plane. The band goes in
// tiles of its rows by kPlacedColumns columns, the places of a whole tile
// first, then each plane: the sources of a tile lie close together, so
// its rows read the same few lines of the picture from the cache, where
// whole rows would fetch those lines again for every row. Failed when the
// places cannot be had.
constexpr LONG kPlacedColumns = 256;

template <class Where>
BandResult PlacedBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, Where where) {
  // Parts of whole bands of rows (a layer's bands are 64 rows): splitting
  // them smaller would only shorten the tiles.
  constexpr LONG kPartRows = 64;
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    const Qv_ImageLock &band = *part.band;
    const LONG height = band.y2 - band.y1 + 1;
    const LONG tile_rows = std::min(height, 2 * kPartRows);
    thread_local std::vector<LONG> cols, srows;
    const size_t size = size_t(tile_rows) * size_t(kPlacedColumns);
    try {
      if (cols.size() < size) cols.resize(size), srows.resize(size);
    } catch (const std::bad_alloc &) {
      return BandResult::Failed;
    }
    for (LONG y0 = band.y1; y0 <= band.y2; y0 += tile_rows) {
      const LONG y1 = std::min(band.y2, y0 + tile_rows - 1);
      for (LONG x0 = band.x1; x0 <= band.x2; x0 += kPlacedColumns) {
        const LONG n = std::min(band.x2 - x0 + 1, kPlacedColumns);
        for (LONG y = y0; y <= y1; ++y) {
          LONG *c = &cols[size_t(y - y0) * kPlacedColumns], *r = &srows[size_t(y - y0) * kPlacedColumns];
          for (LONG j = 0; j < n; ++j)
            if (!where(x0 + j, y, &c[j], &r[j])) c[j] = -1;
        }
        const bool wrote = ForEachOutput(part, [&](auto tag, auto **out, int plane) {
          using T = decltype(tag);
          const PlaneRows<T> in = PlaneOf<T>(rows, plane);
          for (LONG y = y0; y <= y1; ++y) {
            const LONG *c = &cols[size_t(y - y0) * kPlacedColumns], *r = &srows[size_t(y - y0) * kPlacedColumns];
            T *dst = out[y - band.y1] + (x0 - band.x1);
            for (LONG j = 0; j < n; ++j) dst[j] = c[j] < 0 ? T(0) : in.At(c[j], r[j]);
          }
        });
        if (!wrote) return BandResult::Unhandled;
      }
    }
    return BandResult::Done;
  }, kPartRows);
}

}  // namespace

// ---- flips -----------------------------------------------------------------------

void FlipSource(const Qv_ModePass &pass, bool vertical, LONG *x1, LONG *y1, LONG *x2, LONG *y2) {
  const LONG w = LONG(pass.image->width), h = LONG(pass.image->height);
  *x1 = pass.x1, *x2 = pass.x2, *y1 = pass.y1, *y2 = pass.y2;
  if (vertical)
    *y1 = h - 1 - pass.y2, *y2 = h - 1 - pass.y1;
  else
    *x1 = w - 1 - pass.x2, *x2 = w - 1 - pass.x1;
}

BandResult FlipBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, bool vertical) {
  const LONG w = LONG(msg.band->image->width), h = LONG(msg.band->image->height);
  return EachPlaneSplit(msg, rows, [&](const auto &v, const auto &in, auto **out) {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(**out)>>;
    const LONG n = v.Count();
    for (LONG y = v.y1; y <= v.y2; ++y) {
      T *o = out[y - v.y1];
      if (vertical) {
        ReadClampedRow(in, h - 1 - y, v.x1, v.x2, o);
        continue;
      }
      // Columns w - 1 - x2 .. w - 1 - x1 of the row, read backwards.
      const LONG first = w - 1 - v.x2;
      if (first >= in.x1 && first + n - 1 <= in.x2) {
        const T *src = in.Row(y) + first;
        for (LONG j = 0; j < n; ++j) o[j] = src[n - 1 - j];
      } else {
        for (LONG j = 0; j < n; ++j) o[j] = in.At(w - 1 - (v.x1 + j), y);
      }
    }
  });
}

// ---- swirl -----------------------------------------------------------------------

namespace {

// The distance R of the bottom-right pixel from the centre, whole pixels.
LONG SwirlRadius(const Swirl &s, LONG w, LONG h) {
  const double far_x = double(w - 1 - s.cx), far_y = double(h - 1 - s.cy);
  return LONG(std::sqrt(far_x * far_x + far_y * far_y));
}

// The turn, in whole hundredths of a degree, of a pixel at distance r
// (k: 6 x twist; R > 0).
double SwirlAngle(double k, LONG R, double r) {
  return std::trunc((100.0 * k + 9000.0) - r * k * 100.0 / R);
}

// The sine and cosine of a turn in 1/1024, truncated: the one place they
// are worked out, for the table and for a pixel beyond it alike.
SwirlTurns::Turn SwirlTurn(double a) {
  const double t = a * kRadiansPerHundredth;
  return {int32_t(std::sin(t) * 1024.0), int32_t(std::cos(t) * 1024.0)};
}

// The offset of a column or row from the centre, a 16-bit number.
LONG SwirlOffset(LONG v, LONG centre) { return LONG(WORD(v - centre)); }

// A table longer than this (2 MB) is not made: only a centre by the
// bottom-right corner, whose small R spreads the angles thin, needs one.
constexpr size_t kMostSwirlTurns = size_t(1) << 18;

}  // namespace

void MakeSwirlTurns(const Swirl &s, LONG w, LONG h, SwirlTurns *t) {
  if (t->twist == s.twist && t->cx == s.cx && t->cy == s.cy && t->w == w && t->h == h) return;
  t->twist = s.twist, t->cx = s.cx, t->cy = s.cy, t->w = w, t->h = h;
  t->turns.clear();
  const LONG R = SwirlRadius(s, w, h);
  if (R == 0 || s.twist == 0 || w <= 0 || h <= 0) return;
  const double k = double(WORD(s.twist * 6));
  // The angle moves one way with the distance, so the picture's angles lie
  // between those of the centre and of its farthest corner (a pixel beyond
  // works its own out).
  double far = 0;
  for (const LONG x : {LONG(0), w - 1})
    for (const LONG y : {LONG(0), h - 1}) {
      const double dx = SwirlOffset(x, s.cx), dy = SwirlOffset(y, s.cy);
      far = std::max(far, std::sqrt(dx * dx + dy * dy));
    }
  const double a0 = SwirlAngle(k, R, 0.0), a1 = SwirlAngle(k, R, far);
  const double first = std::min(a0, a1), span = std::abs(a1 - a0) + 1;
  if (!(span <= double(kMostSwirlTurns))) return;
  try {
    t->turns.resize(size_t(span));
  } catch (const std::bad_alloc &) {
    return;
  }
  t->first = LONG(first);
  for (size_t i = 0; i < t->turns.size(); ++i) t->turns[i] = SwirlTurn(first + double(i));
}

BandResult SwirlBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Swirl &s) {
  const LONG w = LONG(msg.band->image->width), h = LONG(msg.band->image->height);
  const LONG R = SwirlRadius(s, w, h);
  // The angle divides by R: a centre on the bottom-right pixel turns nothing.
  if (R == 0 || s.twist == 0) return BandResult::Unhandled;
  const double k = double(WORD(s.twist * 6));
  static const SwirlTurns kNone;
  const SwirlTurns &table = s.turns && s.turns->twist == s.twist && s.turns->cx == s.cx &&
                                    s.turns->cy == s.cy && s.turns->w == w && s.turns->h == h
                                ? *s.turns
                                : kNone;
  const SwirlTurns::Turn *turns = table.turns.data();
  const double count = double(table.turns.size());
  return PlacedBand(msg, rows, [&](LONG x, LONG y, LONG *px, LONG *py) {
    const LONG dx = SwirlOffset(x, s.cx), dy = SwirlOffset(y, s.cy);
    const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double a = SwirlAngle(k, R, r);
    const double i = a - double(table.first);
    const SwirlTurns::Turn turn = i >= 0 && i < count ? turns[size_t(i)] : SwirlTurn(a);
    *px = ((dx * turn.sn - dy * turn.cs) >> 10) + s.cx;
    *py = ((dx * turn.cs + dy * turn.sn) >> 10) + s.cy;
    return *px >= 0 && *px < w && *py >= 0 && *py < h;
  });
}

// ---- twirl -----------------------------------------------------------------------

const UWORD *TwirlSineTable() {
  static const std::array<UWORD, 257> table = [] {
    std::array<UWORD, 257> t{};
    for (int k = 0; k <= 256; ++k) t[size_t(k)] = UWORD(std::floor(256.0 * std::sin(kTwoPi * k / 1024.0)));
    t[256] = 256;
    return t;
  }();
  return table.data();
}

LONG TwirlSine(LONG k) {
  const UWORD *t = TwirlSineTable();
  k &= 1023;
  if (k <= 256) return t[k];
  if (k <= 512) return t[512 - k];
  if (k <= 768) return -LONG(t[k - 512]);
  return -LONG(t[1024 - k]);
}

namespace {

template <class T>
T Bilinear(const PlaneRows<T> &in, double sx, double sy) {
  const LONG x0 = LONG(std::floor(sx)), x1 = LONG(std::ceil(sx));
  const LONG y0 = LONG(std::floor(sy)), y1 = LONG(std::ceil(sy));
  const double wx0 = x0 == x1 ? 1.0 : double(x1) - sx, wx1 = 1.0 - wx0;
  const double wy0 = y0 == y1 ? 1.0 : double(y1) - sy, wy1 = 1.0 - wy0;
  const double v = wx0 * wy0 * double(in.At(x0, y0)) + wx1 * wy0 * double(in.At(x1, y0)) +
                   wx0 * wy1 * double(in.At(x0, y1)) + wx1 * wy1 * double(in.At(x1, y1));
  if constexpr (sizeof(T) == 1)
    return T(std::clamp(std::trunc(v), 0.0, 255.0));
  else
    return T(v);
}

}  // namespace

BandResult TwirlBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Twirl &t) {
  const LONG w = LONG(msg.band->image->width), h = LONG(msg.band->image->height);
  const LONG R = std::abs(t.radius), A = t.radius < 0 ? -t.angle : t.angle;
  if (R == 0) return BandResult::Unhandled;
  if (t.quality == 0) {
    // The table path: whole pixels, one square root per pixel.
    return PlacedBand(msg, rows, [&](LONG x, LONG y, LONG *px, LONG *py) {
      *px = x, *py = y;
      const LONG dx = LONG(WORD(x - t.fx)), dy = LONG(WORD(y - t.fy));
      const LONG r = LONG(std::sqrt(double(dx) * dx + double(dy) * dy));
      if (r >= R) return true;
      const LONG phi = A - (A * r) / R;
      const LONG u = LONG(double(phi) * 2.8444444444444446);
      const LONG cs = TwirlSine(256 + u), sn = TwirlSine(u);
      const LONG sx = ((dy * sn + dx * cs) >> 8) + t.fx, sy = ((dy * cs - dx * sn) >> 8) + t.fy;
      if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1) *px = sx, *py = sy;
      return true;
    });
  }
  return EachPlaneSplit(msg, rows, [&](const auto &v, const auto &in, auto **out) {
    for (LONG y = v.y1; y <= v.y2; ++y) {
      auto *o = out[y - v.y1];
      const LONG dy = LONG(WORD(y - t.fy));
      for (LONG x = v.x1; x <= v.x2; ++x) {
        const LONG dx = LONG(WORD(x - t.fx));
        const double rr = std::sqrt(double(dx) * dx + double(dy) * dy);
        auto &dst = o[x - v.x1];
        dst = in.At(x, y);
        if (rr >= R) continue;
        const double phi = (A - A * rr * (1.0 / R)) * kRadiansPerDegree;
        double sx = t.fx + dx * std::cos(phi) + dy * std::sin(phi);
        double sy = t.fy + dy * std::cos(phi) - dx * std::sin(phi);
        if (!(sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)) sx = x, sy = y;
        dst = Bilinear(in, sx, sy);
      }
    }
  });
}

// ---- spherize ----------------------------------------------------------------------

SphereOffsets SphereOf(const Spherize &s, LONG larger_side) {
  SphereOffsets o{};
  o.radius = LONG(double(s.amount) * 0.01 * double(larger_side));
  o.d = 1.0 / (1.5707963267948966 / double(o.radius));
  const LONG a = s.aspect;
  o.kx = a > 0 ? 1.0 - a * 0.01 : 1.0;
  o.ky = a < 0 ? 1.0 - std::abs(a * 0.01) : 1.0;
  return o;
}

namespace {

LONG Sign(LONG v) { return (v > 0) - (v < 0); }

// Floor of a value that may not be a number (then `otherwise`).
LONG FloorOr(double v, LONG otherwise) {
  return std::isfinite(v) ? LONG(std::floor(v)) : otherwise;
}

}  // namespace

void SphereOffset(const Spherize &s, const SphereOffsets &o, LONG x, LONG y, LONG *a, LONG *b) {
  const LONG vy = s.cy - y, vx = x - s.cx;
  *a = vx, *b = vy;
  const double R = double(o.radius);
  const double ay = s.vertical ? std::abs(double(vy)) : 0.0;
  const double ax = s.horizontal ? std::abs(double(vx)) : 0.0;
  const double rr = double(int64_t(o.radius) * o.radius);
  const double e = ax * ax / std::floor(rr * o.kx) + ay * ay / std::floor(rr * o.ky);
  if (!(e <= 1.0)) return;  // outside the ellipse, or no sphere (R = 0)
  const double ty = ay / R;
  if (s.horizontal && vx != 0)
    *a = Sign(vx) * FloorOr(R - std::acos(ax / (R * std::sqrt(1.0 - ty * ty))) * o.d, std::abs(vx));
  else if (s.horizontal)
    *a = 0;
  if (s.vertical) *b = Sign(vy) * FloorOr(std::asin(ty) * o.d, std::abs(vy));
}

BandResult SpherizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Spherize &s) {
  const Qv_Image *image = msg.band->image;
  const LONG w = LONG(image->width);
  const SphereOffsets o = SphereOf(s, std::max(w, LONG(image->height)));
  if (o.radius <= 0 || !(s.horizontal || s.vertical)) return BandResult::Unhandled;
  return PlacedBand(msg, rows, [&](LONG x, LONG y, LONG *px, LONG *py) {
    LONG a, b;
    SphereOffset(s, o, x, y, &a, &b);
    *px = std::clamp<LONG>(s.cx + a, 0, w - 1), *py = s.cy - b;
    return true;
  });
}

// ---- polar mosaic --------------------------------------------------------------------

PolarGrid PolarGridOf(LONG ring_width, LONG sectors, LONG cx, LONG cy, LONG w, LONG h) {
  PolarGrid g{std::max<LONG>(ring_width, 1), std::max<LONG>(sectors, 1), cx, cy, 1};
  double d = 0;
  for (const double x : {0.0, double(w)})
    for (const double y : {0.0, double(h)})
      d = std::max(d, (x - cx) * (x - cx) + (y - cy) * (y - cy));
  const LONG rmax = LONG(std::floor(std::sqrt(d) + 0.5));
  g.rings = rmax / g.ring_width + 1;
  return g;
}

namespace {

// The ring of a pixel at distance r (r >= 0: truncation is the floor).
LONG PolarRing(const PolarGrid &g, double r) {
  return std::min<LONG>(LONG(r / g.ring_width), g.rings - 1);
}

// The sector of a pixel at offset (dx, dy) and distance r; step is
// 2 pi / sectors. Theta is counterclockwise from the positive x direction.
LONG PolarSector(const PolarGrid &g, double step, double dx, double dy, double r) {
  double theta = 0;
  if (dx != 0 || dy != 0) {
    theta = std::acos(dx / r);
    if (dy < 0) theta = kTwoPi - theta;
  }
  // Rounding can put theta a hair from 2 pi into the sector past the last.
  return std::min<LONG>(LONG(theta / step), g.sectors - 1);
}

// Along a row within this distance of the centre, the sector a pixel's
// arithmetic gives moves one way only as x grows: dx / r grows by at least
// 1 / r^3 from one column to the next (2.8e-14 here), far more than the
// few units of 1e-16 its rounding and acos's can take back, and every later
// step (2 pi - theta, the division, the truncation) keeps the order.
constexpr double kOneWayReach = 32768.0;

// Sets out[x - a] = f(x) for a <= x <= b, f monotone over the span and
// known at its ends: a span whose ends agree is filled without calling f,
// so f is called only about the places where its value changes.
template <class F>
void FillMonotone(LONG a, LONG b, LONG fa, LONG fb, F &f, uint32_t *out) {
  for (;;) {
    if (fa == fb) {
      std::fill(out, out + (b - a + 1), uint32_t(fa));
      return;
    }
    if (b - a <= 1) {
      out[0] = uint32_t(fa), out[b - a] = uint32_t(fb);
      return;
    }
    const LONG m = a + (b - a) / 2, fm = f(m);
    FillMonotone(a, m, fa, fm, f, out);
    out += m - a, a = m, fa = fm;
  }
}

// The ring of a pixel at squared distance d (a whole number below 2^53,
// so exact as a double).
LONG PolarRingAt(const PolarGrid &g, int64_t d) { return PolarRing(g, std::sqrt(double(d))); }

// The squared distance of (x, y) from the centre.
int64_t PolarDistance2(const PolarGrid &g, LONG x, LONG y) {
  const int64_t dx = int64_t(x) - g.cx, dy = int64_t(g.cy) - y;
  return dx * dx + dy * dy;
}

// Where the rings of a w x h picture begin: from the ring of the pixel
// nearest the centre to that of the farthest corner. False without memory.
bool MakeRingStarts(const PolarGrid &g, LONG w, LONG h, PolarRingStarts *r) {
  const LONG near_x = std::clamp(g.cx, LONG(0), w - 1), near_y = std::clamp(g.cy, LONG(0), h - 1);
  int64_t far = 0;
  for (const LONG x : {LONG(0), w - 1})
    for (const LONG y : {LONG(0), h - 1}) far = std::max(far, PolarDistance2(g, x, y));
  r->first = PolarRingAt(g, PolarDistance2(g, near_x, near_y));
  const LONG last = PolarRingAt(g, far);
  try {
    r->starts.resize(size_t(last - r->first + 2));
  } catch (const std::bad_alloc &) {
    return false;
  }
  r->starts[0] = 0;
  r->starts.back() = std::numeric_limits<int64_t>::max();
  for (LONG k = r->first + 1; k <= last; ++k) {
    // (k x ring width)^2 has the root k x ring width exactly, so ring k;
    // the start is there or, should rounding reach lower, just below.
    int64_t d = int64_t(k) * g.ring_width * (int64_t(k) * g.ring_width);
    while (d > 0 && PolarRingAt(g, d - 1) >= k) --d;
    r->starts[size_t(k - r->first)] = d;
  }
  return true;
}

// Where a fresh row's sectors are found: at the ends of their runs where
// the row lies within kOneWayReach of the centre, else pixel by pixel.
void FindRowSectors(const PolarGrid &g, LONG y, LONG x1, LONG x2, uint32_t *cells) {
  const double dy = double(g.cy) - y, dy2 = dy * dy, step = kTwoPi / g.sectors;
  auto sector = [&](LONG x) {
    const double dx = double(x) - g.cx;
    return PolarSector(g, step, dx, dy, std::sqrt(dx * dx + dy2));
  };
  const double far = std::max(std::abs(double(x1) - g.cx), std::abs(double(x2) - g.cx));
  if (std::sqrt(far * far + dy2) < kOneWayReach) {
    FillMonotone(x1, x2, sector(x1), sector(x2), sector, cells);
  } else {
    for (LONG j = 0; j <= x2 - x1; ++j) cells[j] = uint32_t(sector(x1 + j));
  }
}

// The sectors of pixels x1..x2 of row y into cells: from the row's kept
// runs where it has them, else found afresh (and, for a whole row that
// fits, kept in `keep`, the means themselves, by the one part summing it).
void PolarRowSectors(const PolarGrid &g, const PolarMeans &m, LONG y, LONG x1, LONG x2, uint32_t *cells,
                     PolarMeans *keep) {
  const bool have = m.run_counts.size() == size_t(m.runs_h) && y >= 0 && y < m.runs_h;
  const LONG count = have ? m.run_counts[size_t(y)] : -1;
  if (count > 0) {
    const PolarMeans::SectorRun *runs = m.sector_runs.data() + size_t(y) * m.run_room;
    LONG r = 0;
    while (r + 1 < count && runs[r + 1].x <= x1) ++r;
    for (LONG x = x1; x <= x2; ++r) {
      const LONG end = std::min(x2, r + 1 < count ? runs[r + 1].x - 1 : x2);
      std::fill(cells + (x - x1), cells + (end - x1 + 1), uint32_t(runs[r].sector));
      x = end + 1;
    }
    return;
  }
  FindRowSectors(g, y, x1, x2, cells);
  if (keep != &m || !have || x1 != 0 || x2 != m.runs_w - 1) return;
  PolarMeans::SectorRun *runs = keep->sector_runs.data() + size_t(y) * m.run_room;
  size_t n = 0;
  for (LONG x = x1; x <= x2; ++x) {
    if (x > x1 && cells[x - x1] == cells[x - x1 - 1]) continue;
    if (n == m.run_room) return;  // more runs than a row of one-way sectors has
    runs[n++] = {x, LONG(cells[x - x1])};
  }
  keep->run_counts[size_t(y)] = LONG(n);
}

// The cells of pixels x1..x2 of row y, each as PolarCell gives it: the
// sectors from the row's runs, the rings from the squared distances where
// they start (both for the picture the means were made for).
void PolarRowCells(const PolarGrid &g, const PolarMeans &m, LONG y, LONG x1, LONG x2, uint32_t *cells,
                   PolarMeans *keep = nullptr) {
  PolarRowSectors(g, m, y, x1, x2, cells, keep);
  // The squared distance falls column by column up to the centre's column
  // and rises after it (by 2 dx + 1); the ring follows it, start by start.
  const PolarRingStarts &rings = m.ring_starts;
  const int64_t *starts = rings.starts.data();  // ends with a start no distance reaches
  int64_t dx = int64_t(x1) - g.cx, d = PolarDistance2(g, x1, y);
  size_t i = size_t(std::upper_bound(starts, starts + rings.starts.size() - 1, d) - starts) - 1;
  const uint32_t sectors = uint32_t(g.sectors);
  auto ring_base = [&] { return uint32_t(rings.first + LONG(i)) * sectors; };
  uint32_t base = ring_base();
  const LONG n = x2 - x1 + 1, left = LONG(std::clamp<int64_t>(1 - dx, 0, n));
  LONG j = 0;
  for (; j < left; ++j, d += 2 * dx + 1, ++dx) {
    if (d < starts[i]) {
      while (d < starts[i]) --i;  // starts[0] is 0
      base = ring_base();
    }
    cells[j] += base;
  }
  for (; j < n; ++j, d += 2 * dx + 1, ++dx) {
    if (d >= starts[i + 1]) {
      while (d >= starts[i + 1]) ++i;
      base = ring_base();
    }
    cells[j] += base;
  }
}

// Readies the kept sector runs for the picture: kept as they are while the
// sectors, the centre and the size stay, else emptied. False without memory.
bool ReadySectorRuns(const PolarGrid &g, LONG w, LONG h, PolarMeans *m) {
  if (m->runs_sectors == g.sectors && m->runs_cx == g.cx && m->runs_cy == g.cy && m->runs_w == w &&
      m->runs_h == h && m->run_counts.size() == size_t(h))
    return true;
  m->runs_sectors = g.sectors, m->runs_cx = g.cx, m->runs_cy = g.cy, m->runs_w = w, m->runs_h = h;
  // One side of the centre sweeps half the circle: half the sectors, and
  // one more at each end.
  m->run_room = std::min(size_t(g.sectors) / 2 + 2, size_t(w));
  try {
    m->sector_runs.resize(m->run_room * size_t(h));
    m->run_counts.assign(size_t(h), -1);
  } catch (const std::bad_alloc &) {
    m->run_counts.clear();
    m->runs_h = 0;
    return false;
  }
  return true;
}

}  // namespace

uint64_t PolarCell(const PolarGrid &g, LONG x, LONG y) {
  const double dx = double(x) - g.cx, dy = double(g.cy) - y;
  const double r = std::sqrt(dx * dx + dy * dy);
  return uint64_t(PolarRing(g, r)) * uint64_t(g.sectors) +
         uint64_t(PolarSector(g, kTwoPi / g.sectors, dx, dy, r));
}

namespace {

// The sums of part p of the picture, kept in the means from pass to pass:
// per part its counts (cells) then its sums (planes x cells).
template <class T>
auto &PartSums(PolarMeans *m) {
  if constexpr (sizeof(T) == 1)
    return m->part_whole;
  else
    return m->part_float;
}

// Parts' sums beyond this many bytes are let go after the pass.
constexpr size_t kKeptPolarSums = size_t(64) << 20;

template <class T>
bool SumPolar(const Qv_ImageLock &rows, int planes, LONG w, LONG h, const PolarGrid &g,
              PolarMeans *m) {
  const size_t cells = size_t(g.Cells());
  // Parts of rows on the pool, each with sums of its own when they are
  // small enough to keep one per part; otherwise one part.
  const ULONG workers = Qv_WorkerCount();
  const size_t per_part = cells * (size_t(planes) + 1) * 8;
  const ULONG parts =
      std::max<ULONG>(1, std::min<ULONG>({workers, ULONG(h), ULONG((256u << 20) / std::max<size_t>(per_part, 1))}));
  auto &part_sums = PartSums<T>(m);
  std::vector<uint32_t> row_cells;
  try {
    part_sums.resize(parts * cells * size_t(planes));
    m->part_counts.resize(parts * cells);
    row_cells.resize(parts * size_t(w));
    m->counts.resize(cells);
    if constexpr (sizeof(T) == 1)
      m->bytes.resize(cells * size_t(planes));
    else
      m->floats.resize(cells * size_t(planes));
  } catch (const std::bad_alloc &) {
    return false;
  }
  PlaneRows<T> in[3];
  for (int c = 0; c < planes; ++c) in[c] = PlaneOf<T>(rows, planes == 1 ? 3 : c);
  for (int c = 0; c < planes; ++c)
    if (!in[c].Valid()) return false;
  // Each part clears its own sums (on its own worker), then adds its rows
  // run by run of one cell: the same additions in the same order as pixel
  // by pixel, the running sum held between them.
  auto run = [&](ULONG index, ULONG) {
    uint64_t *counts = m->part_counts.data() + index * cells;
    auto *sums = part_sums.data() + index * cells * size_t(planes);
    std::fill(counts, counts + cells, 0);
    std::fill(sums, sums + cells * size_t(planes), 0);
    uint32_t *cell_of = row_cells.data() + index * size_t(w);
    const LONG y1 = LONG(int64_t(h) * index / parts), y2 = LONG(int64_t(h) * (index + 1) / parts);
    for (LONG y = y1; y < y2; ++y) {
      PolarRowCells(g, *m, y, 0, w - 1, cell_of, m);
      const T *row[3] = {};
      for (int c = 0; c < planes; ++c) row[c] = in[c].Row(y);
      for (LONG x = 0; x < w;) {
        const uint32_t cell = cell_of[x];
        LONG end = x + 1;
        while (end < w && cell_of[end] == cell) ++end;
        counts[cell] += uint64_t(end - x);
        for (int c = 0; c < planes; ++c) {
          auto sum = sums[size_t(c) * cells + cell];
          for (LONG k = x; k < end; ++k) sum += row[c][k];
          sums[size_t(c) * cells + cell] = sum;
        }
        x = end;
      }
    }
  };
  Qv_RunBandsWith(parts, run);
  // The parts' sums added in part order, and the means, a range of cells
  // on each worker.
  const ULONG ranges = ULONG(std::min<size_t>(size_t(workers) * 4, std::max<size_t>(cells / 4096, 1)));
  auto total = [&](ULONG index, ULONG) {
    const size_t i1 = cells * index / ranges, i2 = cells * (index + 1) / ranges;
    for (size_t i = i1; i < i2; ++i) {
      uint64_t count = m->part_counts[i];
      for (ULONG p = 1; p < parts; ++p) count += m->part_counts[p * cells + i];
      m->counts[i] = count;
      count = std::max<uint64_t>(count, 1);
      for (int c = 0; c < planes; ++c) {
        const size_t at = size_t(c) * cells + i;
        auto sum = part_sums[at];
        for (ULONG p = 1; p < parts; ++p) sum += part_sums[p * cells * size_t(planes) + at];
        if constexpr (sizeof(T) == 1)
          m->bytes[at] = UBYTE(sum / count);
        else
          m->floats[at] = float(sum / double(count));
      }
    }
  };
  Qv_RunBandsWith(ranges, total);
  if ((part_sums.size() + m->part_counts.size()) * 8 > kKeptPolarSums) {
    std::remove_reference_t<decltype(part_sums)>().swap(part_sums);
    std::vector<uint64_t>().swap(m->part_counts);
  }
  return true;
}

}  // namespace

bool BuildPolarMeans(const Qv_ImageLock &rows, ULONG depth, LONG w, LONG h, const PolarGrid &g,
                     PolarMeans *m) {
  m->grid = g;
  m->bytes.clear(), m->floats.clear(), m->counts.clear();
  m->planes = depth == 8 || depth == 32 ? 1 : 3;
  m->is_float = depth == 32 || depth == 96;
  if (depth != 8 && depth != 24 && depth != 32 && depth != 96) return false;
  if (g.Cells() > (uint64_t(1) << 31)) return false;
  if (w <= 0 || h <= 0 || !MakeRingStarts(g, w, h, &m->ring_starts)) return false;
  ReadySectorRuns(g, w, h, m);  // without room for them, rows find their sectors afresh
  // Only the sums of the depth at hand are kept.
  if (m->is_float)
    std::vector<uint64_t>().swap(m->part_whole);
  else
    std::vector<double>().swap(m->part_float);
  return m->is_float ? SumPolar<float>(rows, m->planes, w, h, g, m)
                     : SumPolar<UBYTE>(rows, m->planes, w, h, g, m);
}

BandResult PolarMosaicBand(const Qv_ModeBandMsg &msg, const PolarMeans &m) {
  const size_t cells = size_t(m.grid.Cells());
  const bool grey = msg.band->image->depth == 8 || msg.band->image->depth == 32;
  const bool fl = msg.band->image->depth == 32 || msg.band->image->depth == 96;
  if (m.counts.size() != cells || m.planes != (grey ? 1 : 3) || m.is_float != fl)
    return BandResult::Failed;
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    const Qv_ImageLock &band = *part.band;
    const LONG n = band.x2 - band.x1 + 1;
    thread_local std::vector<uint32_t> row_cells;
    try {
      if (row_cells.size() < size_t(n)) row_cells.resize(size_t(n));
    } catch (const std::bad_alloc &) {
      return BandResult::Failed;
    }
    for (LONG y = band.y1; y <= band.y2; ++y) {
      PolarRowCells(m.grid, m, y, band.x1, band.x2, row_cells.data());
      const bool wrote = ForEachOutput(part, [&](auto tag, auto **out, int plane) {
        using T = decltype(tag);
        const int c = plane == 3 ? 0 : plane;
        const T *means;
        if constexpr (sizeof(T) == 1)
          means = m.bytes.data() + size_t(c) * cells;
        else
          means = m.floats.data() + size_t(c) * cells;
        T *o = out[y - band.y1];
        for (LONG j = 0; j < n; ++j) o[j] = means[row_cells[size_t(j)]];
      });
      if (!wrote) return BandResult::Unhandled;
    }
    return BandResult::Done;
  });
}

}  // namespace qv::modes
