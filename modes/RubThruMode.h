// RubThruMode (class id 0x803, superclass RootMode): painting on the layer
// rubs another image - the source - through. Each output pixel combines the
// source pixel under it with the composite below through an operator; where
// the source does not reach, the pixel below stays. The pipeline then
// blends the output over the composite with the layer's coverage.
//
// The source is the layer's secondary image placed at the layer's offset
// plus its own, or the image itself (the composite below the layer) when
// the layer has none or the from-image flag is set. A projective placement
// of the layer or of the secondary image, and the tiled flag, draw the
// source through the image core's matrix lines (sampling.h) with the
// inverse of the layer's composed secondary placement, or of a placement a
// subclass keeps (RubTiledMode). A source of another depth is converted
// through its own depth tables (a grey source gives all three channels);
// every read is bounded by the source's own size.
//
// | id   | name                    | argument      | effect; result                     |
// |------|-------------------------|---------------|------------------------------------|
// | 2101 | Qv_SetRubThruOperator   | 0..8          | stored; a number outside 0..8 is   |
// |      |                         |               | refused; the stored operator       |
// | 2111 | Qv_GetRubThruOperator   | -             | the operator                       |
// | 2121 | Qv_SetRubThruTiled      | 0 or 1        | stored; the flag                   |
// | 2131 | Qv_GetRubThruTiled      | -             |                                    |
// | 2141 | Qv_SetRubThruPlacement  | Qv_ImagePos * | the placement whose inverse maps   |
// |      |                         |               | image pixels into the source (0:   |
// |      |                         |               | the layer's own); owned by the     |
// |      |                         |               | caller, who keeps it alive; 0      |
// | 2161 | Qv_SetRubThruFromImage  | 0 or 1        | the image itself is the source     |
// | 2171 | Qv_GetRubThruFromImage  | -             |                                    |
// Operator, tiled and from-image are stored with the layer. A change of
// any of them recomposites the layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagepos.h"
#include "host/exec/types.h"

#define QV_RUBTHRUMODE_METHODS(M, A)                                                               \
  A(Qv_SetRubThruOperator, 2101, Qv_MethodSetter, Qv_GetRubThruOperator, Qv_FormatLong, 0, 8)      \
  A(Qv_GetRubThruOperator, 2111, Qv_MethodStoredGetter, Qv_SetRubThruOperator, Qv_FormatLong,      \
    QV_ANY)                                                                                        \
  A(Qv_SetRubThruTiled, 2121, Qv_MethodSetter, Qv_GetRubThruTiled, Qv_FormatLong, 0, 1)            \
  A(Qv_GetRubThruTiled, 2131, Qv_MethodStoredGetter, Qv_SetRubThruTiled, Qv_FormatLong, QV_ANY)    \
  M(Qv_SetRubThruPlacement, 2141)                                                                  \
  A(Qv_SetRubThruFromImage, 2161, Qv_MethodSetter, Qv_GetRubThruFromImage, Qv_FormatLong, 0, 1)    \
  A(Qv_GetRubThruFromImage, 2171, Qv_MethodStoredGetter, Qv_SetRubThruFromImage, Qv_FormatLong,    \
    QV_ANY)
QV_DECLARE_METHODS(QV_RUBTHRUMODE_METHODS);
QV_METHOD_TABLE(Qv_RubThruModeMethods, 0, QV_RUBTHRUMODE_METHODS);

namespace qv::modes {

enum RubOperator : LONG {
  kRubReplace = 0,
  kRubAdd,
  kRubSubtract,
  kRubMultiply,
  kRubDarken,
  kRubDifference,
  kRubLighten,
  kRubOr,
  kRubXOr,
  kRubOperators
};

// One operator on one channel: s the source value, b the value below.
// 8-bit values are 0..255 and the results stay there (the product rounds
// as ((s x b + 1) x 257) >> 16); float values are unbounded, and the
// bitwise operators have no float form, so the source replaces b there.
template <class T, LONG Op>
inline T RubFormula(T s, T b) {
  if constexpr (sizeof(T) == 1) {
    const LONG si = s, bi = b;
    if constexpr (Op == kRubAdd) return T(std::min<LONG>(si + bi, 255));
    else if constexpr (Op == kRubSubtract) return T(std::max<LONG>(bi - si, 0));
    else if constexpr (Op == kRubMultiply) return T(((si * bi + 1) * 257) >> 16);
    else if constexpr (Op == kRubDarken) return T(std::min(si, bi));
    else if constexpr (Op == kRubDifference) return T(std::abs(si - bi));
    else if constexpr (Op == kRubLighten) return T(std::max(si, bi));
    else if constexpr (Op == kRubOr) return T(si | bi);
    else if constexpr (Op == kRubXOr) return T(si ^ bi);
    else return s;
  } else {
    if constexpr (Op == kRubAdd) return s + b;
    else if constexpr (Op == kRubSubtract) return b - s;
    else if constexpr (Op == kRubMultiply) return s * b;
    else if constexpr (Op == kRubDarken) return std::min(s, b);
    else if constexpr (Op == kRubDifference) return std::abs(s - b);
    else if constexpr (Op == kRubLighten) return std::max(s, b);
    else return s;
  }
}

// The source as the bands read it: planes indexed by source row
// 0 .. height - 1, each from column 0. A grey source names its one plane
// three times. to_float / to_byte convert a source of the other depth
// (the source's own depth tables).
struct RubSource {
  LONG width = 0, height = 0;
  UBYTE *const *bytes[3] = {};
  float *const *floats[3] = {};
  const float *to_float = nullptr;  // 256 entries used
  const UBYTE *to_byte = nullptr;   // 4097 entries
  bool IsFloat() const { return floats[0] != nullptr; }
  bool Valid() const { return width > 0 && height > 0 && (bytes[0] || floats[0]); }
};

// Where the source lies: pixel (0, 0) at image column x, row y, or through
// the inverse matrix (image pixels -> source pixels), once or tiled.
struct RubPlacement {
  LONG x = 0, y = 0;
  const double *inverse = nullptr;
  bool tiled = false;
};

// n values of source row sr from column c0 in the band's type T: the row
// itself, or converted into scratch through the source's depth table.
template <class T>
const T *SourceSpan(const RubSource &s, int c, LONG sr, LONG c0, LONG n, std::vector<T> &scratch) {
  if constexpr (sizeof(T) == 1) {
    if (!s.IsFloat()) return s.bytes[c][sr] + c0;
    scratch.resize(size_t(n));
    const float *in = s.floats[c][sr] + c0;
    for (LONG i = 0; i < n; ++i) {
      const float v = in[i];
      scratch[size_t(i)] = v > 1.0f ? 255 : !(v >= 0.0f) ? 0 : s.to_byte[LONG(v * 4096.0f)];
    }
  } else {
    if (s.IsFloat()) return s.floats[c][sr] + c0;
    scratch.resize(size_t(n));
    const UBYTE *in = s.bytes[c][sr] + c0;
    for (LONG i = 0; i < n; ++i) scratch[size_t(i)] = s.to_float[in[i]];
  }
  return scratch.data();
}

// Output columns from..to of channel c, row y, copied from below.
template <class T>
void CopyBelow(const Qv_BandView<T> &v, int c, LONG y, LONG from, LONG to) {
  if (from > to) return;
  std::memcpy(v.OutRow(c, y) + (from - v.x1), v.InRow(c, y) + from,
              size_t(to - from + 1) * sizeof(T));
}

// The rows of a band over a source at a plain offset: outside the source
// the pixels below are copied; each covered span (row y, columns xs ..
// xs + n - 1) goes to inside(y, xs, n, src) with the three source channels
// from column xs on, in the band's type.
template <class T, class Inside>
void SourceRows(const Qv_BandView<T> &v, const RubSource &s, const RubPlacement &at,
                Inside inside) {
  const int64_t left = std::max<int64_t>(v.x1, at.x);
  const int64_t right = std::min<int64_t>(v.x2, int64_t(at.x) + s.width - 1);
  std::vector<T> scratch[3];
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const int64_t sr = int64_t(y) - at.y;
    if (sr < 0 || sr >= s.height || left > right) {
      for (int c = 0; c < 3; ++c) CopyBelow(v, c, y, v.x1, v.x2);
      continue;
    }
    const LONG xs = LONG(left), xe = LONG(right), n = xe - xs + 1;
    const T *src[3];
    for (int c = 0; c < 3; ++c) {
      CopyBelow(v, c, y, v.x1, xs - 1);
      CopyBelow(v, c, y, xe + 1, v.x2);
      src[c] = SourceSpan<T>(s, c, LONG(sr), xs - at.x, n, scratch[c]);
    }
    inside(y, xs, n, src);
  }
}

// Prepares a pass of a mode that reads the rub-through source: the depth
// tables of a secondary image of the other depth, and for the image itself
// at a plain offset the composite below the layer over the source pixels
// the pass covers (grown by `grow` columns and rows each side, for modes
// that also read around the pixel below), kept in pass.rows with
// pass.words[kRubRowsWord] set. False when those rows cannot be had.
constexpr int kRubRowsWord = 7;
bool RubPrepareSource(Qv_ModePass &pass, bool from_image, bool tiled, LONG grow = 0);
// The rows a prepared pass fetched, or null.
inline const Qv_ImageLock *RubPassRows(const Qv_ModePass *pass) {
  return pass && pass->words[kRubRowsWord] ? &pass->rows : nullptr;
}

// The band combined with the source through the operator; false for a band
// depth other than 8-bit or float colour, which the caller passes through.
bool RubThruBand(const Qv_ModeBandMsg &msg, const RubSource &source, const RubPlacement &at,
                 LONG op);

// The band's source and its placement as the layer of the band gives them.
// `from_image`: the image itself even when the layer has a secondary image;
// `placement`: a placement that replaces the layer's composed one; `rows`:
// the composite below the layer, fetched for a plain self-source (null
// otherwise). False when there is nothing to read (a source of no size).
bool RubSourceOf(const Qv_ModeBandMsg &msg, bool from_image, bool tiled,
                 const Qv_ImagePos *placement, const Qv_ImageLock *rows, RubSource *source,
                 RubPlacement *at);

// Whether the layer of the band reads the image itself.
bool RubReadsImage(const Qv_Image *layer, bool from_image);
// Whether the source is drawn through a matrix (tiled, or either placement
// projective).
bool RubThroughMatrix(const Qv_Image *layer, bool tiled);

}  // namespace qv::modes

ULONG Qv_InitRubThruModeClass(Qv_GlobalData *gd);
void Qv_CleanupRubThruModeClass();
