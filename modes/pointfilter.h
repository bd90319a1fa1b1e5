// Filters that read only the pixel itself (or its own band rows) but keep
// settings per pass like the neighbourhood filters (filterkit.h), the loop
// over the planes of the filters that work in 8 bits only, and the jump
// ahead of the filters' pseudo-random numbers.
//
// A point filter class part is
//
//   struct F {
//     struct Settings { ... };                             // <= 48 bytes
//     static constexpr Depths kDepths;                      // a set of depths (modekit.h)
//     static bool Begin(Qv_Object *self, const Qv_ModePass &, Settings *);
//     static BandResult Band(const Qv_ModeBandMsg &, const Settings &);
//   };
//
// It reads the band lock's own input rows; no wider rows are fetched.
#pragma once

#include <cstdint>

#include "modes/filterkit.h"

namespace qv::modes {

inline bool DepthIn(const Qv_Image *image, Depths depths) {
  return Has(depths, DepthOf(image));
}

template <class F>
bool PreparePointFilter(Qv_Object *self, Qv_ModePass &pass) {
  typename F::Settings s{};
  if (!F::Begin(self, pass, &s)) return false;
  StoreSettings(pass, s);
  pass.unchanged = !DepthIn(pass.image, F::kDepths);
  return true;
}
template <class F>
IPTR PointFilterBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  if (!pass) return FinishBand(*msg, BandResult::Failed);
  if (!DepthIn(msg->band->image, F::kDepths)) return FinishBand(*msg, BandResult::Unhandled);
  return FinishBand(*msg, F::Band(*msg, SettingsOf<typename F::Settings>(*pass)));
}
template <class F>
constexpr BandFunctions PointFilterFunctions() {
  return BandFunctions{&PointFilterBand<F>, &PreparePointFilter<F>};
}

// fn(view, in, out rows, plane) over the planes of an 8-bit band (grey or
// colour, as `depths` allows); float bands are Unhandled.
template <class Fn>
BandResult ForEachBytePlane(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, Depths depths,
                            Fn &&fn) {
  return ForEachPlane(msg, rows, depths & (kGrey8 | kColour8),
                      [&](const auto &v, const auto &in, auto **out, int c) {
                        if constexpr (sizeof(**out) == 1)
                          return fn(v, in, out, c);
                        else
                          return false;
                      });
}

// Moves the generator on by `count` draws in O(log count): the step
// x -> a x + c composed with itself by squaring. A band that starts right
// of column 0 lands on the numbers its columns draw in a whole row.
inline void SkipDraws(FilterRandom &r, uint64_t count) {
  ULONG a = 214013u, c = 2531011u;  // the step applied 2^k times
  ULONG ta = 1, tc = 0;             // what has been gathered
  for (; count; count >>= 1) {
    if (count & 1) ta = ta * a, tc = tc * a + c;
    c = c * a + c, a = a * a;
  }
  r.x = ta * r.x + tc;
}

}  // namespace qv::modes
