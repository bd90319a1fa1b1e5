// The roll blur's sweep along whole circles (rollarc.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "modes/rollarc.h"

namespace qv::modes {

namespace {

// Neighbouring circles handed to a worker at once: enough that a group's
// walk outweighs its hand-over, few enough that the groups share out evenly.
constexpr LONG kSweepCircles = 64;
// The group's circles are walked side by side, a slice of each (the same
// share of its kept places) in turn, so that the picture's rows and the
// output's that one slice touches are still in the cache for the next
// circle's: the places of the longest circle's slice.
constexpr LONG kSweepSlice = 256;
// The most a group's rings take of a worker's memory (a single circle's
// ring may be larger: a group holds one circle at least).
constexpr size_t kSweepRingBytes = size_t(4) << 20;

// A place in a window's ring: as RollPlace, its flags in bytes; an 8-bit
// value is never odd, and the entry is one 4-byte word.
template <class T>
struct RingPlace {
  T v[3];
  UBYTE inside, odd;
};
template <>
struct RingPlace<UBYTE> {
  UBYTE v[3];
  UBYTE inside;
  static constexpr UBYTE odd = 0;
};

// The window of a circle whose arcs take every place (step 1), carried
// from slice to slice: the sums over places u - half .. u + half, the next
// place to enter it, and where the circle's ring of the places in it lies.
template <class T>
struct RollWindow {
  RollSum<T> v[3];
  ULONG inside, odd;
  LONG enter;   // the kept place (round the circle) of the next to enter
  size_t ring;  // the ring's first entry in the thread's store
};

// A thread's lists for the sweep, kept from circle to circle and pass to pass.
template <class T>
struct SweepScratch {
  std::vector<RollPlace<T>> places;
  std::vector<RollTotal<T>> totals;
  std::vector<RingPlace<T>> rings;
  std::vector<RollWindow<T>> windows;
};

// A thread's lists for the sweep of one channel type.
template <class T>
SweepScratch<T> &ScratchOf() {
  thread_local SweepScratch<T> scratch;
  return scratch;
}

// The planes' rows as their row pointers.
template <class T, int Planes>
struct RowTable {
  T *const *rows[Planes];
  T *Row(int c, LONG y) const { return rows[c][y]; }
};
// The planes' rows where each lies one stride on from the one before (the
// same stride in every plane), as an image's planes and the whole pass's
// output do: a pixel's address is worked out from its row and column, with
// no row pointer to load first.
template <class T, int Planes>
struct RowGrid {
  T *first[Planes];
  ptrdiff_t stride;
  T *Row(int c, LONG y) const { return first[c] + y * stride; }
};

// Rows 0 .. n - 1 of the planes as a grid; false when they do not lie one
// stride apart.
template <class T, int Planes>
bool GridOf(T *const *const *rows, LONG n, RowGrid<T, Planes> *grid) {
  if (n < 1) return false;
  const intptr_t bytes = n > 1 ? intptr_t(rows[0][1]) - intptr_t(rows[0][0]) : 0;
  if (bytes % intptr_t(sizeof(T))) return false;
  for (int c = 0; c < Planes; ++c) {
    const intptr_t first = intptr_t(rows[c][0]);
    for (LONG y = 1; y < n; ++y)
      if (intptr_t(rows[c][y]) != first + y * bytes) return false;
    grid->first[c] = rows[c][0];
  }
  grid->stride = bytes / intptr_t(sizeof(T));
  return true;
}

// How many of the kept places from `at` on (of a circle of m points,
// `listed` of them in the list, taken round it) lie beyond the picture, up
// to `most`.
template <class C>
LONG OutsideRun(const C *list, LONG at, LONG listed, LONG m, LONG most) {
  LONG n = 0;
  while (n < most) {
    if (at >= listed) {  // the stretch left out of the list, to the circle's end
      const LONG k = std::min(most - n, m - at);
      n += k, at += k;
      if (at == m) at = 0;
      continue;
    }
    if (list[2 * at] != C(~C(0))) break;
    ++n;
    if (++at == m) at = 0;
  }
  return n;
}

// The ring of a window of n places: a power of two that holds them.
size_t RingSize(LONG n) {
  size_t size = 1;
  while (size < size_t(n)) size *= 2;
  return size;
}

// The circles that may hold pixels of the band: every cell lies within a
// pixel or two of its circle.
void CirclesOfBand(const Qv_ImageLock &band, const Arc &arc, LONG *r0, LONG *r1) {
  const double cx = arc.p.cx, cy = arc.p.cy;
  const double nx = std::clamp<double>(cx, band.x1, band.x2) - cx;
  const double ny = std::clamp<double>(cy, band.y1, band.y2) - cy;
  const double fx = std::max(std::fabs(band.x1 - cx), std::fabs(band.x2 - cx));
  const double fy = std::max(std::fabs(band.y1 - cy), std::fabs(band.y2 - cy));
  *r0 = std::max<LONG>(3, LONG(std::hypot(nx, ny)) - 2);
  *r1 = std::min(arc.p.circles->Reach(), LONG(std::hypot(fx, fy)) + 3);
}

// Every circle of the band walked whole, each place writing the pixels
// whose cell it is. At step 1 a window slides along the circle; at larger
// steps a slice's places (and an arc's reach either side) are read into a
// list with running totals every step-th place, as the band slide reads a
// stretch. The sums, counts and the point by point fallback are the band
// slide's: the same pixels on 8-bit pictures, and on float ones the same
// wherever an arc holds an odd value. In: the picture's rows (RowTable or
// RowGrid) by row; Out: the band's output rows from its first.
template <class T, int Planes, class In, class Out>
class RollSweeper {
 public:
  using S = RollSum<T>;
  using Place = RollPlace<T>;
  using Total = RollTotal<T>;
  // No 8-bit value is odd: the tests for them compile away.
  static constexpr bool kOddValues = sizeof(T) > 1;

  RollSweeper(const Arc &arc, const In &in, const Qv_BandView<T> &v, const Out &out,
              SweepScratch<T> &scratch)
      : arc_(arc), in_(in), v_(v), out_(out), s_(scratch) {}

  // The circles first .. last side by side, a slice of each in turn.
  void Group(LONG first, LONG last) {
    const RollCircles &circles = *arc_.p.circles;
    s_.windows.assign(size_t(last - first + 1), RollWindow<T>{});
    size_t rings = 0;
    for (LONG r = first; r <= last; ++r) {
      const LONG half = arc_.Half(double(r));
      if (half < 1 || arc_.Step(half) > 1) continue;
      s_.windows[size_t(r - first)].ring = rings;
      rings += RingSize(2 * half + 2);
    }
    if (s_.rings.size() < rings) s_.rings.resize(rings);
    const LONG slices = std::max<LONG>(1, circles.CircleOf(last).kept / kSweepSlice);
    for (LONG slice = 0; slice < slices; ++slice)
      for (LONG r = first; r <= last; ++r) {
        circle_ = circles.CircleOf(r);
        const LONG u0 = LONG(int64_t(circle_.kept) * slice / slices);
        const LONG u1 = LONG(int64_t(circle_.kept) * (slice + 1) / slices);
        if (u0 >= u1) continue;
        if (circles.Wide())
          Walk<ULONG>(r, u0, u1, s_.windows[size_t(r - first)]);
        else
          Walk<UWORD>(r, u0, u1, s_.windows[size_t(r - first)]);
      }
  }

 private:
  const Arc &arc_;
  const In in_;  // the planes' rows, the whole picture
  const Qv_BandView<T> &v_;
  const Out out_;
  SweepScratch<T> &s_;
  RollCircles::Circle circle_{};
  LONG half_ = 0, step_ = 0, K_ = 0;  // K: the last j with j step < half

  template <class C>
  void Walk(LONG r, LONG u0, LONG u1, RollWindow<T> &window) {
    const C *list = static_cast<const C *>(circle_.points);
    half_ = arc_.Half(double(r));
    if (half_ < 1) {
      Keep(list, u0, u1);
      return;
    }
    step_ = arc_.Step(half_);
    if (step_ == 1) {
      Slide(list, u0, u1, window);
      return;
    }
    K_ = (half_ - 1) / step_;
    const LONG below = (K_ + 1) * step_;  // reaches past u - half
    // List index `at` holds place u0 - below + at.
    Read(list, u0 - below, size_t(u1 - u0 + half_ + below));
    const Place *const places = s_.places.data();
    const Total *const totals = s_.totals.data();
    const LONG reach = K_ * step_;
    Divisor<S> divisor(1);
    for (LONG u = u0; u < u1; ++u) {
      const UBYTE owns = circle_.owners[u];
      if (!owns) continue;
      const LONG y = LONG(list[2 * u + 1]);
      if (y < v_.y1 || y > v_.y2) continue;
      const LONG x = LONG(list[2 * u]), at = u - u0 + below;
      const Total &upper = totals[at + reach], &lower = totals[at - below];
      const Place &own = places[at], &left = places[at - half_], &right = places[at + half_];
      const ULONG count = 1 + upper.inside - lower.inside - own.inside + left.inside + right.inside;
      const ULONG odd = upper.odd - lower.odd + left.odd + right.odd;
      S arc[Planes];
      for (int c = 0; c < Planes; ++c)
        arc[c] = upper.v[c] - lower.v[c] - S(own.v[c]) + S(left.v[c]) + S(right.v[c]);
      if (count != divisor.count) divisor = Divisor<S>(count);
      for (LONG px = x - 1; px <= x + 1; ++px) {
        if (!RollCircles::Owns(owns, px - x) || px < v_.x1 || px > v_.x2) continue;
        S self[Planes];
        ULONG odd_here = odd;
        for (int c = 0; c < Planes; ++c) {
          const T value = in_.Row(c, y)[px];
          self[c] = S(value);
          odd_here += Odd(value);
        }
        if (kOddValues && odd_here) {
          PointByPoint([&](LONG k) -> const Place & { return places[at + k]; }, self, count, px, y);
          continue;
        }
        for (int c = 0; c < Planes; ++c)
          out_.Row(c, y - v_.y1)[px - v_.x1] = T(divisor.Divide(self[c] + arc[c]));
      }
    }
  }

  // Step 1: the arc of place u is every place u - half .. u + half but u,
  // and one window slides along the circle, a place entering and one
  // leaving at each step. Its sums are the same integers on 8-bit pictures;
  // on float ones odd values stay out of them, and a window holding one is
  // summed point by point from the ring.
  template <class C>
  void Slide(const C *list, LONG u0, LONG u1, RollWindow<T> &kept) {
    // The window and everything the walk reads in locals: a store of an
    // output byte may alias any memory, and members and a window in memory
    // would be loaded again after each.
    S sum[Planes];
    for (int c = 0; c < Planes; ++c) sum[c] = kept.v[c];
    ULONG inside = kept.inside, odd = kept.odd;
    LONG enter = kept.enter;
    const LONG m = circle_.count, listed = circle_.kept, half = half_;
    const UBYTE *const owners = circle_.owners;
    const LONG x1 = v_.x1, x2 = v_.x2, y1 = v_.y1, y2 = v_.y2;
    const In in = in_;
    const Out out = out_;
    RingPlace<T> *const ring = s_.rings.data() + kept.ring;
    const size_t mask = RingSize(2 * half + 2) - 1;
    // Place t (from -half) lives in ring entry (t + half) & mask.
    auto take = [&](LONG t) {
      RingPlace<T> &p = ring[size_t(t + half) & mask];
      T v[3] = {0, 0, 0};
      ULONG in_place = 0, odd_place = 0;
      if (enter < listed && list[2 * enter] != C(~C(0))) {
        const LONG x = LONG(list[2 * enter]), y = LONG(list[2 * enter + 1]);
        in_place = 1;
        for (int c = 0; c < Planes; ++c) v[c] = in.Row(c, y)[x];
      }
      for (int c = 0; c < Planes; ++c) odd_place |= ULONG(Odd(v[c]));
      for (int c = 0; c < 3; ++c) p.v[c] = v[c];
      p.inside = UBYTE(in_place);
      if constexpr (kOddValues) p.odd = UBYTE(odd_place);
      if (++enter == m) enter = 0;
      if (!odd_place)
        for (int c = 0; c < Planes; ++c) sum[c] += S(v[c]);
      inside += in_place;
      if constexpr (kOddValues) odd += odd_place;
    };
    if (u0 == 0) {
      for (int c = 0; c < Planes; ++c) sum[c] = 0;
      inside = odd = 0;
      enter = ((-half) % m + m) % m;
      for (LONG t = -half; t <= half; ++t) take(t);
    }
    Divisor<S> divisor(1);
    for (LONG u = u0; u < u1; ++u) {
      // A window wholly beyond the picture (in a gap between the circle's
      // stretches inside it) moves on at once while the places entering it
      // lie beyond too: nothing enters its sums or leaves them, and its
      // ring takes empty places.
      if (!inside) {
        const LONG skip = OutsideRun(list, enter, listed, m, u1 - u);
        if (skip > 0) {
          const LONG last = u + half + skip;
          for (LONG t = std::max(u + half + 1, last - LONG(mask)); t <= last; ++t)
            ring[size_t(t + half) & mask] = RingPlace<T>{};
          enter = enter + skip >= m ? enter + skip - m : enter + skip;
          u += skip - 1;
          continue;
        }
      }
      const UBYTE owns = owners[u];
      const LONG y = LONG(list[2 * u + 1]);
      if (owns && y >= y1 && y <= y2) {
        const RingPlace<T> &own = ring[size_t(u + half) & mask];
        const ULONG count = 1 + inside - own.inside;
        if (count != divisor.count) divisor = Divisor<S>(count);
        const LONG x = LONG(list[2 * u]);
        T *row[Planes];
        for (int c = 0; c < Planes; ++c) row[c] = out.Row(c, y - y1);
        for (LONG px = x - 1; px <= x + 1; ++px) {
          if (!RollCircles::Owns(owns, px - x) || px < x1 || px > x2) continue;
          // The place's own pixel is the window's own place: self - own
          // cancels, and nothing need be read.
          S self[Planes];
          ULONG odd_here = odd;
          for (int c = 0; c < Planes; ++c) {
            const T value = px == x ? own.v[c] : in.Row(c, y)[px];
            self[c] = S(value);
            odd_here += Odd(value);
          }
          if (kOddValues && odd_here) {
            PointByPoint([&](LONG k) -> const RingPlace<T> & { return ring[size_t(u + k + half) & mask]; },
                         self, count, px, y);
            continue;
          }
          for (int c = 0; c < Planes; ++c)
            row[c][px - x1] = T(divisor.Divide(self[c] + sum[c] - S(own.v[c])));
        }
      }
      const RingPlace<T> &gone = ring[size_t(u) & mask];
      if (!kOddValues || !gone.odd)
        for (int c = 0; c < Planes; ++c) sum[c] -= S(gone.v[c]);
      inside -= gone.inside;
      if constexpr (kOddValues) odd -= gone.odd;
      take(u + half + 1);
    }
    for (int c = 0; c < Planes; ++c) kept.v[c] = sum[c];
    kept.inside = inside, kept.odd = odd, kept.enter = enter;
  }

  // A circle whose arcs are shorter than a point: its pixels keep their values.
  template <class C>
  void Keep(const C *list, LONG u0, LONG u1) {
    for (LONG u = u0; u < u1; ++u) {
      const UBYTE owns = circle_.owners[u];
      const LONG y = LONG(list[2 * u + 1]);
      if (!owns || y < v_.y1 || y > v_.y2) continue;
      const LONG x = LONG(list[2 * u]);
      for (LONG px = std::max(x - 1, v_.x1); px <= std::min(x + 1, v_.x2); ++px)
        if (RollCircles::Owns(owns, px - x))
          for (int c = 0; c < Planes; ++c) out_.Row(c, y - v_.y1)[px - v_.x1] = in_.Row(c, y)[px];
    }
  }

  // Places lo .. lo + n - 1 (kept places, any whole numbers, taken round the
  // circle) into the list, and their running totals every step-th place.
  template <class C>
  void Read(const C *list, LONG lo, size_t n) {
    const LONG m = circle_.count;
    auto read = [this](LONG x, LONG y, T *v) {
      for (int c = 0; c < Planes; ++c) v[c] = in_.Row(c, y)[x];
    };
    ReadRollPlaces<T>(list, (lo % m + m) % m, m, circle_.kept, n, size_t(step_), read, s_.places, s_.totals);
  }

  // The arc of a place summed point by point from the pixel: the ends, then
  // the points between, nearer ones first, before and after it. place(k):
  // the place k from it.
  template <class Places>
  void PointByPoint(Places &&place, const S *self, ULONG count, LONG x, LONG y) const {
    for (int c = 0; c < Planes; ++c) {
      S sum = self[c];
      auto add = [&](LONG k) {
        const auto &p = place(k);
        if (p.inside) sum += S(p.v[c]);
      };
      add(-half_), add(half_);
      for (LONG k = step_; k < half_; k += step_) add(-k);
      for (LONG k = step_; k < half_; k += step_) add(k);
      out_.Row(c, y - v_.y1)[x - v_.x1] = T(sum / S(count));
    }
  }
};

template <class T, int Planes>
BandResult SweepPlanes(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Arc &arc) {
  const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
  if (Planes == 1 ? !v.HasSingle() : !v.HasColour()) return BandResult::Unhandled;
  T *const *in[Planes];
  T **out[Planes];
  for (int c = 0; c < Planes; ++c) {
    const PlaneRows<T> plane = PlaneOf<T>(rows, Planes == 1 ? 3 : c);
    if (!plane.Valid() || plane.x1 > 0 || plane.y1 > 0 || plane.x2 < arc.w - 1 || plane.y2 < arc.h - 1)
      return BandResult::Failed;
    in[c] = plane.rows;
    out[c] = Planes == 1 ? v.out_single : v.out[c];
  }
  const std::vector<LONG> &strays = arc.p.circles->Strays();
  for (size_t k = 0; k < strays.size(); k += 2) {
    const LONG x = strays[k], y = strays[k + 1];
    if (x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2)
      for (int c = 0; c < Planes; ++c) out[c][y - v.y1][x - v.x1] = in[c][y][x];
  }
  LONG r0, r1;
  CirclesOfBand(*msg.band, arc, &r0, &r1);
  if (r0 > r1) return BandResult::Done;
  // Groups of kSweepCircles circles, fewer where their windows' rings
  // would pass kSweepRingBytes (arcs of thousands of places).
  std::vector<LONG> firsts;
  size_t bytes = 0;
  for (LONG r = r0; r <= r1; ++r) {
    const LONG half = arc.Half(double(r));
    const size_t ring = half >= 1 ? RingSize(2 * half + 2) * sizeof(RingPlace<T>) : 0;
    if (firsts.empty() || r - firsts.back() == kSweepCircles || bytes + ring > kSweepRingBytes)
      firsts.push_back(r), bytes = 0;
    bytes += ring;
  }
  firsts.push_back(r1 + 1);
  const ULONG groups = ULONG(firsts.size() - 1);
  auto sweep_rows = [&](const auto &from, const auto &to) {
    using In = std::decay_t<decltype(from)>;
    using Out = std::decay_t<decltype(to)>;
    // The outer groups, the longest, first, so the last to finish are short.
    auto sweep = [&](ULONG index, ULONG) {
      RollSweeper<T, Planes, In, Out> sweeper(arc, from, v, to, ScratchOf<T>());
      const ULONG group = groups - 1 - index;
      sweeper.Group(firsts[group], firsts[group + 1] - 1);
    };
    Qv_RunBandsWith(groups, sweep);
  };
  RowGrid<T, Planes> in_grid, out_grid;
  if (GridOf(in, arc.h, &in_grid) && GridOf(out, v.y2 - v.y1 + 1, &out_grid)) {
    sweep_rows(in_grid, out_grid);
  } else {
    RowTable<T, Planes> in_table, out_table;
    for (int c = 0; c < Planes; ++c) in_table.rows[c] = in[c], out_table.rows[c] = out[c];
    sweep_rows(in_table, out_table);
  }
  return BandResult::Done;
}

}  // namespace

bool RollSweepPays(const Qv_ImageLock &band, const Qv_ImageLock &rows, const Arc &arc) {
  // It reads the circles wherever they go: the rows must hold the picture.
  if (!arc.p.circles || rows.x1 > 0 || rows.y1 > 0 || rows.x2 < arc.w - 1 || rows.y2 < arc.h - 1)
    return false;
  LONG r0, r1;
  CirclesOfBand(band, arc, &r0, &r1);
  const uint64_t pixels = uint64_t(band.x2 - band.x1 + 1) * uint64_t(band.y2 - band.y1 + 1);
  return 2 * pixels >= arc.p.circles->Places(r0, r1);
}

BandResult RollSweep(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Arc &arc) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Grey8: return SweepPlanes<UBYTE, 1>(msg, rows, arc);
    case Depth::Colour8: return SweepPlanes<UBYTE, 3>(msg, rows, arc);
    case Depth::GreyFloat: return SweepPlanes<float, 1>(msg, rows, arc);
    case Depth::ColourFloat: return SweepPlanes<float, 3>(msg, rows, arc);
    default: return BandResult::Unhandled;
  }
}

}  // namespace qv::modes
