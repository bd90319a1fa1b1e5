// The warp family's band algorithms (warpbands.h).
#include "modes/warpbands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
// black), worked out once per pixel for every plane, a row at a time.
// Failed when a line of places cannot be had.
template <class Where>
BandResult PlacedBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, Where where) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    const Qv_ImageLock &band = *part.band;
    const LONG n = band.x2 - band.x1 + 1;
    thread_local std::vector<LONG> cols, srows;
    try {
      if (cols.size() < size_t(n)) cols.resize(size_t(n)), srows.resize(size_t(n));
    } catch (const std::bad_alloc &) {
      return BandResult::Failed;
    }
    for (LONG y = band.y1; y <= band.y2; ++y) {
      for (LONG j = 0; j < n; ++j)
        if (!where(band.x1 + j, y, &cols[size_t(j)], &srows[size_t(j)])) cols[size_t(j)] = -1;
      const bool wrote = ForEachOutput(part, [&](auto tag, auto **out, int plane) {
        using T = decltype(tag);
        const PlaneRows<T> in = PlaneOf<T>(rows, plane);
        T *dst = out[y - band.y1];
        for (LONG j = 0; j < n; ++j)
          dst[j] = cols[size_t(j)] < 0 ? T(0) : in.At(cols[size_t(j)], srows[size_t(j)]);
      });
      if (!wrote) return BandResult::Unhandled;
    }
    return BandResult::Done;
  });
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

BandResult SwirlBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Swirl &s) {
  const LONG w = LONG(msg.band->image->width), h = LONG(msg.band->image->height);
  const double far_x = double(w - 1 - s.cx), far_y = double(h - 1 - s.cy);
  const LONG R = LONG(std::sqrt(far_x * far_x + far_y * far_y));
  // The angle divides by R: a centre on the bottom-right pixel turns nothing.
  if (R == 0 || s.twist == 0) return BandResult::Unhandled;
  const double k = double(WORD(s.twist * 6));
  return PlacedBand(msg, rows, [&](LONG x, LONG y, LONG *px, LONG *py) {
    const LONG dx = LONG(WORD(x - s.cx)), dy = LONG(WORD(y - s.cy));
    const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double a = std::trunc((100.0 * k + 9000.0) - r * k * 100.0 / R);
    const double t = a * kRadiansPerHundredth;
    const LONG sn = LONG(std::sin(t) * 1024.0), cs = LONG(std::cos(t) * 1024.0);
    *px = ((dx * sn - dy * cs) >> 10) + s.cx;
    *py = ((dx * cs + dy * sn) >> 10) + s.cy;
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

uint64_t PolarCell(const PolarGrid &g, LONG x, LONG y) {
  const double dx = double(x) - g.cx, dy = double(g.cy) - y;
  const double r = std::sqrt(dx * dx + dy * dy);
  const LONG ring = std::min<LONG>(LONG(std::floor(r / g.ring_width)), g.rings - 1);
  double theta = 0;
  if (dx != 0 || dy != 0) {
    theta = std::acos(dx / r);
    if (dy < 0) theta = kTwoPi - theta;
  }
  // Rounding can put theta a hair from 2 pi into the sector past the last.
  const LONG sector = std::min<LONG>(LONG(std::floor(theta / (kTwoPi / g.sectors))), g.sectors - 1);
  return uint64_t(ring) * uint64_t(g.sectors) + uint64_t(sector);
}

namespace {

// Cell sums of the rows of one part of the picture, per plane.
template <class T>
struct PolarSums {
  using Sum = std::conditional_t<sizeof(T) == 1, uint64_t, double>;
  std::vector<Sum> sums;  // cells x planes
  std::vector<uint64_t> counts;
};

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
  std::vector<PolarSums<T>> sums(parts);
  try {
    for (PolarSums<T> &s : sums) s.sums.assign(cells * size_t(planes), 0), s.counts.assign(cells, 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  PlaneRows<T> in[3];
  for (int c = 0; c < planes; ++c) in[c] = PlaneOf<T>(rows, planes == 1 ? 3 : c);
  for (int c = 0; c < planes; ++c)
    if (!in[c].Valid()) return false;
  auto run = [&](ULONG index, ULONG) {
    PolarSums<T> &s = sums[index];
    const LONG y1 = LONG(int64_t(h) * index / parts), y2 = LONG(int64_t(h) * (index + 1) / parts);
    for (LONG y = y1; y < y2; ++y) {
      const T *row[3] = {};
      for (int c = 0; c < planes; ++c) row[c] = in[c].Row(y);
      for (LONG x = 0; x < w; ++x) {
        const size_t cell = size_t(PolarCell(g, x, y));
        ++s.counts[cell];
        for (int c = 0; c < planes; ++c) s.sums[size_t(c) * cells + cell] += row[c][x];
      }
    }
  };
  Qv_RunBandsWith(parts, run);
  for (ULONG p = 1; p < parts; ++p) {
    for (size_t i = 0; i < sums[0].sums.size(); ++i) sums[0].sums[i] += sums[p].sums[i];
    for (size_t i = 0; i < cells; ++i) sums[0].counts[i] += sums[p].counts[i];
  }
  const PolarSums<T> &total = sums[0];
  try {
    if constexpr (sizeof(T) == 1)
      m->bytes.resize(cells * size_t(planes));
    else
      m->floats.resize(cells * size_t(planes));
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (size_t i = 0; i < cells * size_t(planes); ++i) {
    const uint64_t count = std::max<uint64_t>(total.counts[i % cells], 1);
    if constexpr (sizeof(T) == 1)
      m->bytes[i] = UBYTE(total.sums[i] / count);
    else
      m->floats[i] = float(total.sums[i] / double(count));
  }
  m->counts = std::move(sums[0].counts);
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
    thread_local std::vector<uint64_t> row_cells;
    try {
      if (row_cells.size() < size_t(n)) row_cells.resize(size_t(n));
    } catch (const std::bad_alloc &) {
      return BandResult::Failed;
    }
    for (LONG y = band.y1; y <= band.y2; ++y) {
      for (LONG j = 0; j < n; ++j) row_cells[size_t(j)] = PolarCell(m.grid, band.x1 + j, y);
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
