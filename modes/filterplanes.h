// The planes a neighbourhood filter reads and writes, for the motion, relief
// and multiple-vision families: the wider rows of a pass as one plane with
// edge-repeating rows and columns, and the walk over the planes of a band's
// depth.
//
// The wider rows are asked for inside the image only (rows and columns), so
// every read clamps its row and column to the image; that is the same
// picture as a source whose rows beyond the image repeat the edge rows.
#pragma once

#include <algorithm>
#include <type_traits>

#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/modekit.h"

namespace qv::modes {

// One plane of the wider rows: rows by absolute row, each from column 0.
template <class T>
struct SourcePlane {
  T *const *rows = nullptr;
  LONG w = 0, h = 0;
  // Row y, the edge row beyond the image.
  const T *Row(LONG y) const { return rows[std::clamp<LONG>(y, 0, h - 1)]; }
  LONG Column(LONG x) const { return std::clamp<LONG>(x, 0, w - 1); }
  T At(LONG x, LONG y) const { return Row(y)[Column(x)]; }
};

// The depths a filter handles, as bits.
enum : ULONG {
  kDepthGrey8 = 1,
  kDepthColour8 = 2,
  kDepthGreyFloat = 4,
  kDepthColourFloat = 8,
  kDepthsAll = 15,
};

// A rectangle of rows and columns, inclusive.
struct RowRect {
  LONG x1, y1, x2, y2;
};

// The band x1..x2, y1..y2 widened by mx columns and my rows on each side,
// held inside a w x h image.
inline RowRect WidenedRect(LONG w, LONG h, LONG x1, LONG y1, LONG x2, LONG y2, LONG mx, LONG my) {
  return {std::max<LONG>(x1 - mx, 0), std::max<LONG>(y1 - my, 0), std::min<LONG>(x2 + mx, w - 1),
          std::min<LONG>(y2 + my, h - 1)};
}

// Calls plane(src, v, c) for each plane of the band's depth when `depths`
// holds it: src the wider rows of that plane, v the band in the depth's
// channel type, c the colour plane (0..2) or -1 for the single plane; the
// function writes the band's output rows of that plane (v.OutRow or
// v.OutSingle). False, with nothing written, for a depth not handled or
// rows missing.
template <class F>
bool ForEachPlane(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, ULONG depths, F &&plane) {
  const Qv_Image *image = msg.band ? msg.band->image : nullptr;
  if (!image || image->width == 0 || image->height == 0) return false;
  const LONG w = LONG(image->width), h = LONG(image->height);
  auto run = [&]<class T>(T *const *const *src, T *const *single) -> bool {
    const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
    if (single) {
      if (!v.out_single) return false;
      plane(SourcePlane<T>{single, w, h}, v, -1);
      return true;
    }
    if (!v.out[0] || !v.out[1] || !v.out[2] || !src[0] || !src[1] || !src[2]) return false;
    for (int c = 0; c < 3; ++c) plane(SourcePlane<T>{src[c], w, h}, v, c);
    return true;
  };
  UBYTE *const *b[3] = {source.rows_r, source.rows_g, source.rows_b};
  float *const *f[3] = {source.frows_r, source.frows_g, source.frows_b};
  switch (DepthOf(image)) {
    case Depth::Grey8:
      return (depths & kDepthGrey8) && source.rows_single && run(b, source.rows_single);
    case Depth::Colour8: return (depths & kDepthColour8) && run(b, static_cast<UBYTE *const *>(nullptr));
    case Depth::GreyFloat:
      return (depths & kDepthGreyFloat) && source.frows_single && run(f, source.frows_single);
    case Depth::ColourFloat:
      return (depths & kDepthColourFloat) && run(f, static_cast<float *const *>(nullptr));
    default: return false;
  }
}

// The output row of plane c (-1: the single plane) for absolute row y.
template <class T>
inline T *OutRowOf(const Qv_BandView<T> &v, int c, LONG y) {
  return c < 0 ? v.OutSingle(y) : v.OutRow(c, y);
}

}  // namespace qv::modes

namespace qv::modes {

// f(i, value) for each column x = x1..x2 of a row, i = x - x1 and value
// the row's pixel at column x + ox held inside 0..w-1; only the columns
// near the image edges clamp.
template <class T, class F>
inline void ForShifted(const T *row, LONG w, LONG x1, LONG x2, LONG ox, F &&f) {
  LONG x = x1;
  for (const LONG end = std::min<LONG>(x2, -ox - 1); x <= end; ++x) f(x - x1, row[0]);
  for (const LONG end = std::min<LONG>(x2, w - 1 - ox); x <= end; ++x) f(x - x1, row[x + ox]);
  for (; x <= x2; ++x) f(x - x1, row[w - 1]);
}

// The sum type of a channel type: 32-bit integers for bytes, double for
// floats.
template <class T>
using SumOf = std::conditional_t<sizeof(T) == 1, LONG, double>;

}  // namespace qv::modes

#include <vector>

namespace qv::modes {

// A per-thread scratch line of at least n values (the band functions run
// on several threads at once).
template <class S>
inline S *ScratchLine(size_t n) {
  static thread_local std::vector<S> line;
  if (line.size() < n) line.resize(n);
  return line.data();
}

}  // namespace qv::modes

namespace qv::modes {

// The end of a filter's band: the band from the pass's rows by `band`
// (true when it wrote the band); otherwise the input passes through, and
// the result is 0 for a depth the filter handles (its rows were missing)
// and 1 for one it does not.
template <class F>
inline IPTR FinishBand(Qv_ModeBandMsg *msg, ULONG depths, F &&band) {
  const Qv_ModePass *pass = PassOf(*msg);
  if (pass && band(pass->rows)) return 1;
  PassThrough(*msg);
  const ULONG bit = 1u << ULONG(DepthOf(msg->band->image));
  return pass && (depths & bit) == 0 ? 1 : 0;
}

// The image a pass prepares for, when it has pixels.
inline bool HasPixels(const Qv_Image *image) {
  return image && image->width > 0 && image->height > 0;
}

// Fetches the pass's wider rows for the rectangle from the image core.
inline bool FetchRect(Qv_ModePass &pass, const RowRect &r) {
  CoreRows core;
  return FetchPassRows(pass, pass.frame, r.x1, r.y1, r.x2, r.y2, core);
}

}  // namespace qv::modes
