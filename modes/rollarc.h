// The roll blur's arc and sums, shared by its two ways through a pass: the
// band slide (rollcircles.cpp) and the sweep along whole circles
// (rollsweep.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "modes/RollBlurMode.h"

namespace qv::modes {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The arc of one pixel: how far it reaches and how its samples are spaced.
struct Arc {
  const RollBlur &p;
  double amount, angle, thin;  // amount in radians, the quantised arc A, (100 - q) / 99
  LONG w, h;

  // Half the arc's length on the circle of radius r, in whole points.
  LONG Half(double r) const { return LONG(r * angle * 0.5); }
  LONG Step(LONG half) const { return std::clamp<LONG>(LONG(double(half - 1) * thin + 1.0), 1, half); }

  // The positions of the arc's points i - half, i + half, then i - step,
  // i - 2 step, ... and i + step, ... while the multiple is below half, found
  // by sine and cosine; points beyond the picture are left out. False when
  // the pixel keeps its value.
  bool Direct(LONG x, LONG y, std::vector<LONG> &at) const {
    const double dx = double(x - p.cx), dy = double(p.cy - y), d = std::sqrt(dx * dx + dy * dy);
    if (d <= 1.0) return false;
    double theta = std::acos(dx / d);
    if (dy < 0) theta = 2 * M_PI - theta;
    const LONG half = Half(d);
    if (half < 1) return false;
    const LONG step = Step(half);
    const double delta = double(step) * amount * 0.5 / double(half);
    auto add = [&](double phi) {
      const LONG sx = LONG(double(p.cx) + d * std::cos(phi));
      const LONG sy = LONG(double(p.cy) - d * std::sin(phi));
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) at.push_back(sx), at.push_back(sy);
    };
    add(theta - amount / 2), add(theta + amount / 2);
    for (LONG k = 1; k * step < half; ++k) add(theta - double(k) * delta);
    for (LONG k = 1; k * step < half; ++k) add(theta + double(k) * delta);
    return true;
  }
};

// Sums are 32-bit integers on 8-bit pictures (the same unsigned totals as
// the sum of the points, even wrapped) and doubles on float ones.
template <class T>
using RollSum = std::conditional_t<sizeof(T) == 1, ULONG, double>;

// A float value too large, infinite or not a number: a window holding one
// is summed point by point, as a running total would lose the small values
// after it (or turn an infinity into NaN).
constexpr double kRollLargest = 65536.0;
template <class T>
bool Odd(T v) {
  if constexpr (sizeof(T) == 1)
    return false;
  else
    return !(std::fabs(v) <= T(kRollLargest));
}

// One place of a stretch of a circle: its values (zero beyond the picture),
// whether it lies inside and whether a value is odd.
template <class T>
struct RollPlace {
  T v[3];
  ULONG inside, odd;
};
// The running totals of places t, t - step, t - 2 step, ... of a stretch.
template <class T>
struct RollTotal {
  RollSum<T> v[3];
  ULONG inside, odd;
};

// Places at, at + 1, ... (n of them, kept places of a circle of m points,
// `kept` of them listed in `list`, taken round it) into `places`, and their
// running totals every step-th place into `totals`. read(x, y, v) gives a
// point's values. An odd place is left out of the totals (a window holding
// it is summed point by point): NaN or an infinity there would spoil every
// difference after it.
template <class T, class C, class ReadValues>
void ReadRollPlaces(const C *list, LONG at, LONG m, LONG kept, size_t n, size_t step,
                    ReadValues &&read, std::vector<RollPlace<T>> &place_list,
                    std::vector<RollTotal<T>> &total_list) {
  using S = RollSum<T>;
  place_list.resize(n);
  total_list.resize(n);
  RollPlace<T> *const places = place_list.data();
  RollTotal<T> *const totals = total_list.data();
  // The last total in scalars (an aggregate built in memory a field at a
  // time and read back whole stalls the loop).
  S sum[3] = {0, 0, 0};
  ULONG inside = 0, odd = 0;
  for (size_t t = 0; t < n; ++t) {
    T v[3] = {0, 0, 0};
    ULONG in = 0;
    if (at < kept && list[2 * at] != C(~C(0))) {
      in = 1;
      read(LONG(list[2 * at]), LONG(list[2 * at + 1]), v);
    }
    if (++at == m) at = 0;
    const ULONG o = ULONG(Odd(v[0]) | Odd(v[1]) | Odd(v[2]));
    if (step > 1) {
      const RollTotal<T> before = t >= step ? totals[t - step] : RollTotal<T>{};
      sum[0] = before.v[0], sum[1] = before.v[1], sum[2] = before.v[2];
      inside = before.inside, odd = before.odd;
    }
    if (!o) sum[0] += S(v[0]), sum[1] += S(v[1]), sum[2] += S(v[2]);
    inside += in, odd += o;
    places[t] = RollPlace<T>{{v[0], v[1], v[2]}, in, o};
    totals[t] = RollTotal<T>{{sum[0], sum[1], sum[2]}, inside, odd};
  }
}

// Division by a count: of 32-bit integers by one multiplication (a quotient
// exact for every 32-bit dividend), of doubles as it stands.
template <class S>
struct Divisor {
  explicit Divisor(ULONG count) : count(count) {
    if constexpr (std::is_integral_v<S>) magic = count > 1 ? ~uint64_t(0) / count + 1 : 0;
  }
  S Divide(S n) const {
    if constexpr (std::is_integral_v<S>)
      return count > 1 ? S((static_cast<unsigned __int128>(magic) * n) >> 64) : n;
    else
      return n / S(count);
  }
  ULONG count;
  uint64_t magic = 0;
};

// The sweep: every circle that crosses the band walked whole, in groups of
// neighbouring circles on the worker pool, each pixel written from its own
// place on its circle. Worth it when the band holds most of its circles'
// pixels; RollSweepPays says so.
bool RollSweepPays(const Qv_ImageLock &band, const Qv_ImageLock &rows, const Arc &arc);
BandResult RollSweep(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Arc &arc);

}  // namespace qv::modes
