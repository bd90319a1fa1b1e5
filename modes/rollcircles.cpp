// RollBlurMode's circles and band (RollBlurMode.h).
#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "modes/RollBlurMode.h"
#include "modes/rollarc.h"

namespace qv::modes {

LONG RollReach(LONG cx, LONG cy, LONG w, LONG h) {
  const double x = cx, y = cy, right = double(w - 1) - x, bottom = double(h - 1) - y;
  const double far = std::max({std::hypot(x, y), std::hypot(right, y), std::hypot(x, bottom),
                               std::hypot(right, bottom)});
  return LONG(far + 3.0);
}

void RollCircles::Clear() {
  built_ = false;
  start_.clear(), start_.shrink_to_fit();
  count_.clear(), count_.shrink_to_fit();
  first_entry_.clear(), first_entry_.shrink_to_fit();
  cells16_.clear(), cells16_.shrink_to_fit();
  points16_.clear(), points16_.shrink_to_fit();
  cells32_.clear(), cells32_.shrink_to_fit();
  points32_.clear(), points32_.shrink_to_fit();
  owners_.clear(), owners_.shrink_to_fit();
  strays_.clear(), strays_.shrink_to_fit();
}

bool RollCircles::Build(LONG cx, LONG cy, LONG w, LONG h, bool wide) {
  Clear();
  if (w <= 0 || h <= 0) return false;
  cx_ = cx, cy_ = cy, w_ = w, h_ = h;
  reach_ = RollReach(cx, cy, w, h);
  // A circle has at most 8 (r + 1) points; positions must also fit.
  wide_ = wide || 8 * (int64_t(reach_) + 1) > 0xFFFF || w >= 0xFFFF || h >= 0xFFFF;
  // Circles that cannot touch the picture (its nearest pixel is farther
  // than they reach, with a pixel to spare either way) are left empty.
  const double nx = std::clamp<double>(cx, 0, w - 1) - cx, ny = std::clamp<double>(cy, 0, h - 1) - cy;
  first_ = std::max<LONG>(3, LONG(std::hypot(nx, ny)) - 2);
  try {
    built_ = wide_ ? Draw<ULONG>() : Draw<UWORD>();
  } catch (const std::bad_alloc &) {
    built_ = false;
  }
  if (!built_) Clear();
  return built_;
}

namespace {

// One octant of circle r by the midpoint rule: x from 0 while x < y, and
// the point on the diagonal when the octant ends there.
bool Octant(LONG r, std::vector<std::pair<LONG, LONG>> &octant) {
  octant.clear();
  LONG x = 0, y = r, d = 3 - 2 * r;
  do {
    octant.emplace_back(x, y);
    if (d >= 0)
      d += 4 * (x - y) + 10, --y;
    else
      d += 4 * x + 6;
    ++x;
  } while (x < y);
  const bool diagonal = x == y;
  if (diagonal) octant.emplace_back(x, y);
  return diagonal;
}

}  // namespace

// The circles r = 3 .. R in turn. One octant is found by the midpoint rule
// (x from 0 while x < y, ending on the diagonal or not); the eight octants
// are walked from the top clockwise, alternately forwards and backwards, an
// octant's shared first point left out when the octants end on the
// diagonal. Each point inside the picture marks its pixel-map cell and, so
// that neighbouring circles leave no gaps, the cell beside it (right in the
// first half of the walk, left in the second); later marks win.
//
// A circle keeps only the stretch of its list that holds its points inside
// the picture (the list less its longest run outside, which for a centre
// far away is nearly all of it); the rest reads as outside.
template <class C>
bool RollCircles::Draw() {
  std::vector<C> &cells = [this]() -> std::vector<C> & {
    if constexpr (sizeof(C) == 2)
      return cells16_;
    else
      return cells32_;
  }();
  std::vector<C> &points = [this]() -> std::vector<C> & {
    if constexpr (sizeof(C) == 2)
      return points16_;
    else
      return points32_;
  }();
  constexpr C kOutside = C(~C(0));
  const LONG R = reach_;
  std::vector<std::pair<LONG, LONG>> octant;
  octant.reserve(size_t(R) + 1);
  static constexpr int kOctants[8][3] = {{1, 1, 0},   {1, 1, 1},   {1, -1, 1}, {1, -1, 0},
                                         {-1, -1, 0}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, 0}};
  // fn(entry, x, y, octant) for the points of circle r in the walk's order.
  auto walk = [&](LONG r, auto &&fn) {
    const bool diagonal = Octant(r, octant);
    const LONG p = LONG(octant.size());
    ULONG entry = 0;
    for (int o = 0; o < 8; ++o) {
      const bool forwards = o % 2 == 0, swap = kOctants[o][2];
      const LONG skip = o > 0 && diagonal ? 1 : 0;
      auto x_of = [&](size_t j) { return cx_ + kOctants[o][0] * (swap ? octant[j].second : octant[j].first); };
      auto y_of = [&](size_t j) { return cy_ - kOctants[o][1] * (swap ? octant[j].first : octant[j].second); };
      // The octant's points run monotonically between its ends: an octant
      // whose ends' box misses the picture is only counted.
      const LONG xa = x_of(0), xb = x_of(size_t(p - 1)), ya = y_of(0), yb = y_of(size_t(p - 1));
      if (std::max(xa, xb) < 0 || std::min(xa, xb) >= w_ || std::max(ya, yb) < 0 ||
          std::min(ya, yb) >= h_) {
        entry += ULONG(p - skip);
        continue;
      }
      for (LONG j = forwards ? skip : p - 1 - skip; forwards ? j < p : j >= 0;
           j += forwards ? 1 : -1, ++entry)
        fn(entry, x_of(size_t(j)), y_of(size_t(j)), o);
    }
    return entry;
  };
  auto inside = [&](LONG x, LONG y) { return x >= 0 && x < w_ && y >= 0 && y < h_; };
  start_.assign(size_t(R) + 2, 0);
  count_.assign(size_t(R) + 1, 0);
  first_entry_.assign(size_t(R) + 1, 0);
  size_t total = 0;
  for (LONG r = 0; r <= R; ++r) {
    start_[size_t(r)] = total;
    if (r < first_) continue;
    // The longest run of points outside, round the end of the list too.
    LONG first = -1, last = -1, gap = -1, after_gap = 0;
    const ULONG m = walk(r, [&](ULONG e, LONG x, LONG y, int) {
      if (!inside(x, y)) return;
      if (first < 0) first = LONG(e);
      if (last >= 0 && LONG(e) - last - 1 > gap) gap = LONG(e) - last - 1, after_gap = LONG(e);
      last = LONG(e);
    });
    count_[size_t(r)] = m;
    if (first < 0) continue;  // wholly outside
    const LONG round = LONG(m) - 1 - last + first;
    if (round >= gap) gap = round, after_gap = first;
    first_entry_[size_t(r)] = ULONG(after_gap);
    total += m - ULONG(gap);
  }
  start_[size_t(R) + 1] = total;
  cells.assign(size_t(w_) * size_t(h_) * 2, 0);
  points.assign(total * 2, kOutside);
  for (LONG r = first_; r <= R; ++r) {
    const size_t kept = start_[size_t(r) + 1] - start_[size_t(r)];
    if (kept == 0) continue;
    C *list = points.data() + start_[size_t(r)] * 2;
    const ULONG m = count_[size_t(r)], lo = first_entry_[size_t(r)];
    walk(r, [&](ULONG entry, LONG px, LONG py, int o) {
      if (!inside(px, py)) return;
      const size_t at = (entry + m - lo) % m;  // within the kept stretch
      list[at * 2] = C(px), list[at * 2 + 1] = C(py);
      auto mark = [&](LONG column) {
        C *cell = &cells[(size_t(py) * size_t(w_) + size_t(column)) * 2];
        cell[0] = C(r), cell[1] = C(entry);
      };
      mark(px);
      if (o < 4 && px < w_ - 1) mark(px + 1);
      if (o >= 4 && px > 0) mark(px - 1);
    });
  }
  // Which pixels each kept place ended up with: the marks are settled now.
  owners_.assign(total, 0);
  for (LONG r = first_; r <= R; ++r) {
    const size_t begin = start_[size_t(r)], kept = start_[size_t(r) + 1] - begin;
    const ULONG m = count_[size_t(r)], lo = first_entry_[size_t(r)];
    for (size_t a = 0; a < kept; ++a) {
      const C *point = &points[(begin + a) * 2];
      if (point[0] == kOutside) continue;
      const LONG px = LONG(point[0]), py = LONG(point[1]);
      const C entry = C((lo + a) % m);
      auto owns = [&](LONG column) {
        if (column < 0 || column >= w_) return false;
        const C *cell = &cells[(size_t(py) * size_t(w_) + size_t(column)) * 2];
        return cell[0] == C(r) && cell[1] == entry;
      };
      owners_[begin + a] = UBYTE((owns(px - 1) ? kOwnsLeft : 0) | (owns(px) ? kOwnsPoint : 0) |
                                 (owns(px + 1) ? kOwnsRight : 0));
    }
  }
  for (LONG y = 0; y < h_; ++y)
    for (LONG x = 0; x < w_; ++x)
      if (cells[(size_t(y) * size_t(w_) + size_t(x)) * 2] == 0) strays_.push_back(x), strays_.push_back(y);
  return true;
}

LONG RollCircles::Count(LONG r) const {
  if (!built_ || r < 3 || r > reach_) return 0;
  return LONG(count_[size_t(r)]);
}

bool RollCircles::Point(LONG r, LONG i, LONG *x, LONG *y) const {
  const ULONG m = count_[size_t(r)];
  const size_t offset = (ULONG(i) + m - first_entry_[size_t(r)]) % m;
  if (offset >= start_[size_t(r) + 1] - start_[size_t(r)]) return false;
  const size_t at = (size_t(start_[size_t(r)]) + offset) * 2;
  if (wide_) {
    if (points32_[at] == ~ULONG(0)) return false;
    *x = LONG(points32_[at]), *y = LONG(points32_[at + 1]);
  } else {
    if (points16_[at] == UWORD(0xFFFF)) return false;
    *x = points16_[at], *y = points16_[at + 1];
  }
  return true;
}

RollCircles::Circle RollCircles::CircleOf(LONG r) const {
  Circle c{nullptr, nullptr, Count(r), 0, 0};
  if (c.count == 0) return c;
  c.first = LONG(first_entry_[size_t(r)]);
  c.kept = LONG(start_[size_t(r) + 1] - start_[size_t(r)]);
  c.owners = owners_.data() + start_[size_t(r)];
  const size_t at = size_t(start_[size_t(r)]) * 2;
  c.points = wide_ ? static_cast<const void *>(points32_.data() + at)
                   : static_cast<const void *>(points16_.data() + at);
  return c;
}

uint64_t RollCircles::Places(LONG r0, LONG r1) const {
  r0 = std::max<LONG>(r0, 0), r1 = std::min(r1, reach_);
  return built_ && r0 <= r1 ? start_[size_t(r1) + 1] - start_[size_t(r0)] : 0;
}

void RollCircles::Cell(LONG x, LONG y, LONG *r, LONG *i) const {
  const size_t at = (size_t(y) * size_t(w_) + size_t(x)) * 2;
  if (wide_)
    *r = LONG(cells32_[at]), *i = LONG(cells32_[at + 1]);
  else
    *r = cells16_[at], *i = cells16_[at + 1];
}

namespace {

constexpr LONG kRollPartRows = 48;

// A thread's lists for RollSlide, kept from band to band.
template <class T>
struct RollScratch {
  struct Pixel {
    LONG r, i, x, y;
  };
  std::vector<Pixel> found, pixels;
  std::vector<ULONG> circle_ends;
  std::vector<RollPlace<T>> places;
  std::vector<RollTotal<T>> totals;
};

// A band over the cached circles, in near-constant work a pixel. The band's
// pixels are taken circle by circle in the order of their places, in
// stretches of nearby places; a stretch's places from the farthest reach of
// its first pixel's arc to that of its last are read once into a list, and
// running totals along it every step-th place give the arc's evenly spaced
// points (place i + j step, |j| <= K) as the difference of two totals. The
// pixel then takes its own value and the two ends (i -+ half) in place of
// point i. On 8-bit pictures the sums and counts are the integers the point
// by point sum finds (unsigned, so even a wrapped total agrees), hence the
// same pixels; on float ones a window holding an odd value is summed point
// by point in the arc's order.
template <class T>
class RollSlide {
 public:
  using S = RollSum<T>;
  using Place = RollPlace<T>;
  using Total = RollTotal<T>;

  RollSlide(const Arc &arc, const PlaneRows<T> *in, int planes, RollScratch<T> &scratch)
      : arc_(arc), in_(in), planes_(planes), s_(scratch) {}

  void Run(const Qv_BandView<T> &v, T **const *out) {
    Gather(v, out);
    const std::vector<Pixel> &pixels = s_.pixels;
    for (size_t g = 0; g < pixels.size();) {
      size_t end = g;
      while (end < pixels.size() && pixels[end].r == pixels[g].r) ++end;
      Circle(g, end, v, out);
      g = end;
    }
  }

 private:
  using Pixel = typename RollScratch<T>::Pixel;

  const Arc &arc_;
  const PlaneRows<T> *in_;
  int planes_;
  RollScratch<T> &s_;
  // The circle being walked.
  RollCircles::Circle circle_{};
  LONG half_ = 0, step_ = 0, K_ = 0;  // K: the last j with j step < half

  // Pixels that keep their value are written at once; the others are
  // listed by circle (a counting sort on the radius), then by place.
  void Gather(const Qv_BandView<T> &v, T **const *out) {
    const RollCircles &circles = *arc_.p.circles;
    std::vector<Pixel> &found = s_.found;
    std::vector<ULONG> &ends = s_.circle_ends;
    found.clear();
    ends.assign(size_t(circles.Reach()) + 2, 0);
    for (LONG y = v.y1; y <= v.y2; ++y)
      for (LONG x = v.x1; x <= v.x2; ++x) {
        LONG r = 0, i = 0;
        circles.Cell(x, y, &r, &i);
        if (circles.Count(r) > 0 && arc_.Half(double(r)) >= 1) {
          found.push_back({r, i, x, y});
          ++ends[size_t(r) + 1];
          continue;
        }
        for (int c = 0; c < planes_; ++c) out[c][y - v.y1][x - v.x1] = in_[c].At(x, y);
      }
    for (size_t r = 1; r < ends.size(); ++r) ends[r] += ends[r - 1];
    s_.pixels.resize(found.size());
    for (const Pixel &p : found) s_.pixels[ends[size_t(p.r)]++] = p;
    for (size_t r = 0, begin = 0; r + 1 < ends.size(); begin = ends[r], ++r)
      std::sort(s_.pixels.begin() + LONG(begin), s_.pixels.begin() + LONG(ends[r]),
                [](const Pixel &a, const Pixel &b) { return a.i < b.i; });
  }

  void Circle(size_t g, size_t end, const Qv_BandView<T> &v, T **const *out) {
    const std::vector<Pixel> &pixels = s_.pixels;
    circle_ = arc_.p.circles->CircleOf(pixels[g].r);
    half_ = arc_.Half(double(pixels[g].r));
    step_ = arc_.Step(half_);
    K_ = (half_ - 1) / step_;
    // Places closer than this are read across rather than started afresh.
    const LONG join = 2 * half_ + step_;
    while (g < end) {
      size_t last = g;
      while (last + 1 < end && pixels[last + 1].i - pixels[last].i <= join) ++last;
      if (arc_.p.circles->Wide())
        Stretch<ULONG>(g, last + 1, v, out);
      else
        Stretch<UWORD>(g, last + 1, v, out);
      g = last + 1;
    }
  }

  // Places lo .. lo + n - 1 of the circle (any whole numbers, taken round
  // it) into the list, and their running totals.
  template <class C>
  void Read(LONG lo, size_t n) {
    const LONG m = circle_.count;
    const LONG at = ((lo - circle_.first) % m + m) % m;  // the kept place of lo
    auto read = [this](LONG x, LONG y, T *v) {
      v[0] = in_[0].At(x, y);
      if (planes_ == 3) v[1] = in_[1].At(x, y), v[2] = in_[2].At(x, y);
    };
    ReadRollPlaces<T>(static_cast<const C *>(circle_.points), at, m, circle_.kept, n, size_t(step_), read,
                      s_.places, s_.totals);
  }

  // Pixels g .. end - 1 (listed by place) of the circle.
  template <class C>
  void Stretch(size_t g, size_t end, const Qv_BandView<T> &v, T **const *out) {
    const Pixel *const pixels = s_.pixels.data();
    const LONG below = (K_ + 1) * step_;  // reaches past i - half
    const LONG lo = pixels[g].i - below, hi = pixels[end - 1].i + half_;
    Read<C>(lo, size_t(hi - lo + 1));
    const Place *const places = s_.places.data();
    const Total *const totals = s_.totals.data();
    Divisor<S> divisor(1);
    for (size_t k = g; k < end; ++k) {
      const Pixel &p = pixels[k];
      const LONG u = p.i - lo;
      const Total &upper = totals[u + K_ * step_], &lower = totals[u - below];
      const Place &own = places[u], &left = places[u - half_], &right = places[u + half_];
      const ULONG count = 1 + upper.inside - lower.inside - own.inside + left.inside + right.inside;
      T self[3];
      // Point i itself is in the window: when odd, it is summed point by point.
      ULONG odd = upper.odd - lower.odd + left.odd + right.odd;
      for (int c = 0; c < planes_; ++c) {
        self[c] = in_[c].At(p.x, p.y);
        odd += Odd(self[c]);
      }
      T *to[3];
      for (int c = 0; c < planes_; ++c) to[c] = &out[c][p.y - v.y1][p.x - v.x1];
      if (odd) {
        PointByPoint(u, self, count, to);
        continue;
      }
      if (count != divisor.count) divisor = Divisor<S>(count);
      for (int c = 0; c < planes_; ++c) {
        const S arc = upper.v[c] - lower.v[c] - S(own.v[c]) + S(left.v[c]) + S(right.v[c]);
        *to[c] = T(divisor.Divide(S(self[c]) + arc));
      }
    }
  }

  // The arc of place u summed point by point from the pixel: the ends, then
  // the points between, nearer ones first, before and after it.
  void PointByPoint(LONG u, const T *self, ULONG count, T *const *to) const {
    for (int c = 0; c < planes_; ++c) {
      S sum = S(self[c]);
      auto add = [&](LONG k) {
        const Place &place = s_.places[size_t(u + k)];
        if (place.inside) sum += S(place.v[c]);
      };
      add(-half_), add(half_);
      for (LONG k = step_; k < half_; k += step_) add(-k);
      for (LONG k = step_; k < half_; k += step_) add(k);
      *to[c] = T(sum / S(count));
    }
  }
};

// Every plane of the band (one grey, or R, G and B sampled at the same
// places).
template <class T>
BandResult RollPlanes(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Arc &arc,
                      bool grey) {
  using S = RollSum<T>;
  const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
  if (grey ? !v.HasSingle() : !v.HasColour()) return BandResult::Unhandled;
  const int planes = grey ? 1 : 3;
  PlaneRows<T> in[3];
  T **out[3];
  for (int c = 0; c < planes; ++c) {
    in[c] = PlaneOf<T>(rows, grey ? 3 : c);
    out[c] = grey ? v.out_single : v.out[c];
    if (!in[c].Valid()) return BandResult::Failed;
  }
  if (arc.p.circles) {
    thread_local RollScratch<T> scratch;
    RollSlide<T>(arc, in, planes, scratch).Run(v, out);
    return BandResult::Done;
  }
  thread_local std::vector<LONG> at;
  for (LONG y = v.y1; y <= v.y2; ++y)
    for (LONG x = v.x1; x <= v.x2; ++x) {
      at.clear();
      const bool blurred = arc.Direct(x, y, at);
      const S count = S(1 + at.size() / 2);
      for (int c = 0; c < planes; ++c) {
        S sum = S(in[c].At(x, y));
        if (blurred)
          for (size_t k = 0; k < at.size(); k += 2) sum += S(in[c].At(at[k], at[k + 1]));
        out[c][y - v.y1][x - v.x1] = T(sum / count);
      }
    }
  return BandResult::Done;
}

}  // namespace

BandResult RollBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const RollBlur &p) {
  const Qv_Image *image = msg.band->image;
  const LONG w = LONG(image->width), h = LONG(image->height);
  if (p.circles && !p.circles->BuiltFor(p.cx, p.cy, w, h)) return BandResult::Failed;
  const LONG reach = p.circles ? p.circles->Reach() : RollReach(p.cx, p.cy, w, h);
  constexpr const Setting *kDeclared = Qv_RollBlurModeSettings;
  const double amount = double(RangeOf(kDeclared, Qv_SetRollAmount).Hold(p.amount)) * kRadiansPerDegree;
  // The arc at radius R is a whole number of pixels.
  const double angle = reach > 0 ? double(LONG(double(reach) * amount)) / double(reach) : 0.0;
  const LONG quality = RangeOf(kDeclared, Qv_SetRollQuality).Hold(p.quality);
  const Arc arc{p, amount, angle, double(100 - quality) / 99.0, w, h};
  if (RollSweepPays(*msg.band, rows, arc)) return RollSweep(msg, rows, arc);
  // Every part reads its circles' arcs beyond its own rows, as far again as
  // half an arc either way: a band is split only into tall parts (two a
  // worker at most), where that reach stays small beside the rows it makes.
  const LONG tall = msg.band->y2 - msg.band->y1 + 1;
  const LONG min_rows = std::max<LONG>(kRollPartRows, tall / LONG(2 * Qv_WorkerCount()));
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    switch (DepthOf(image)) {
      case Depth::Grey8: return RollPlanes<UBYTE>(part, rows, arc, true);
      case Depth::Colour8: return RollPlanes<UBYTE>(part, rows, arc, false);
      case Depth::GreyFloat: return RollPlanes<float>(part, rows, arc, true);
      case Depth::ColourFloat: return RollPlanes<float>(part, rows, arc, false);
      default: return BandResult::Unhandled;
    }
  }, min_rows);
}

}  // namespace qv::modes
