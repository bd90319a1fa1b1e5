// The flood fill of one seed point, apart from the action around it: the
// region grown from the seed through the pixels whose colour is near the
// seed's, and the coverage each pixel of it gets (a hard core and a soft
// fringe). Written once over the picture's channel type (8-bit or float
// planes, grey or colour) and the mask's.
//
// Distance of a pixel from the seed colour: the largest difference of its
// channels, on the 8-bit scale (a float difference x 255, truncated and held
// to 0..255). A pixel is in the region when its distance is below the
// tolerance and it touches the region through its four neighbours; pixels
// the selection map leaves at 0 are walls.
//
// Coverage of a region pixel at distance d, with hard = (100 - softness) x
// tolerance / 100 and soft = tolerance - hard: full when d <= hard (or
// d = 1), else 255 - floor(255 x (d - hard) / soft) (8-bit) or
// 1 - (d - hard) / soft (float). With softness 0 every pixel of the region
// is full: the fill has a hard edge. A selection map scales the coverage.
//
// The work list of the scan-line fill grows as the region needs: nothing is
// silently left unfilled. When it cannot grow (no memory, or the limit a
// caller set) the fill reports it and the region is not to be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "host/exec/types.h"

// The box a fill may reach, in image coordinates (right and bottom
// exclusive).
struct Qv_FloodBox {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

// The picture a fill compares: one plane (grey) or three (red, green,
// blue) of `width` x `height` pixels; rows indexed by image row.
template <class T>
struct Qv_FloodPicture {
  const T *const *planes[3] = {};
  int channels = 0;  // 1 or 3
  LONG width = 0, height = 0;
};

// The grown region over its box: per pixel its distance (0..254), or
// kOutside. x1..x2, y1..y2 bound the region (box coordinates, inclusive;
// x2 < x1 when empty). A cell holds the distance + 1, 0 outside, so that
// the cells start as the system's zeroed pages: a large region is not
// written twice before the fill begins.
struct Qv_FloodRegion {
  static constexpr UBYTE kOutside = 255;
  struct Free {
    void operator()(UBYTE *p) const { std::free(p); }
  };
  Qv_FloodBox box;
  std::unique_ptr<UBYTE[], Free> cells;
  LONG x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1; }
  UBYTE At(LONG x, LONG y) const {
    const UBYTE c = cells[size_t(y) * size_t(box.Width()) + size_t(x)];
    return c == 0 ? kOutside : UBYTE(c - 1);
  }
};

enum class Qv_FloodResult { Filled, Empty, NoMemory };

// Grows the region from the seed (image coordinates). `selection`: null, or
// one byte per pixel of the box (0 is a wall). `max_work`: the most entries
// the work list may hold (0: as many as memory allows). Tolerance 1..255.
template <class T>
Qv_FloodResult Qv__GrowFloodRegion(const Qv_FloodPicture<T> &picture, const Qv_FloodBox &box,
                                   const UBYTE *selection, LONG x, LONG y, LONG tolerance, size_t max_work,
                                   Qv_FloodRegion *region);
extern template Qv_FloodResult Qv__GrowFloodRegion<UBYTE>(const Qv_FloodPicture<UBYTE> &, const Qv_FloodBox &,
                                                          const UBYTE *, LONG, LONG, LONG, size_t, Qv_FloodRegion *);
extern template Qv_FloodResult Qv__GrowFloodRegion<float>(const Qv_FloodPicture<float> &, const Qv_FloodBox &,
                                                          const UBYTE *, LONG, LONG, LONG, size_t, Qv_FloodRegion *);

// The core and fringe of a tolerance and softness (percent).
struct Qv_FloodEdge {
  LONG tolerance, hard, soft;
  Qv_FloodEdge(LONG tol, LONG softness) : tolerance(tol), hard((100 - softness) * tol / 100), soft(tol - hard) {}
};

// The coverage of a distance (a region pixel), 8-bit and float.
inline UBYTE Qv__FloodCoverage8(LONG d, const Qv_FloodEdge &e) {
  if (d <= e.hard || d == 1 || e.soft <= 0) return 255;
  return UBYTE(255 - 255 * (d - e.hard) / e.soft);
}
inline float Qv__FloodCoverageF(LONG d, const Qv_FloodEdge &e) {
  if (d <= e.hard || d == 1 || e.soft <= 0) return 1.0f;
  return 1.0f - float(d - e.hard) / float(e.soft);
}

// Adds the region's coverage, scaled by the selection map (as given to the
// grow), into a coverage plane (or takes it away, held at 0): box pixel
// (x, y) of the region is rows[y - y1][x - x1 + column]. 8-bit sums are
// held to 255; float sums are not held, as the blits of the image library
// do.
template <class T>
void Qv__ApplyFloodCoverage(const Qv_FloodRegion &region, const Qv_FloodEdge &edge, const UBYTE *selection,
                            T *const *rows, LONG column, bool subtract);
extern template void Qv__ApplyFloodCoverage<UBYTE>(const Qv_FloodRegion &, const Qv_FloodEdge &, const UBYTE *,
                                                   UBYTE *const *, LONG, bool);
extern template void Qv__ApplyFloodCoverage<float>(const Qv_FloodRegion &, const Qv_FloodEdge &, const UBYTE *,
                                                   float *const *, LONG, bool);
