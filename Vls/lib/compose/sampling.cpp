// Sampling lines and rub-through lines for projectively placed sources.
//
// Every member walks its rows the same way (ForEachSourcePoint): the
// inverse matrix is evaluated once at the start of the row in double
// precision, then u, v and w are stepped pixel by pixel with single
// precision steps; the division by w is skipped for affine placements.
#include "Vls/lib/compose/sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Source positions beyond this are outside any image; keeping them below
// 2^30 makes the float -> int conversion defined whatever the matrix holds.
constexpr float kFarAway = 1073741824.0f;

// Floor by the line functions' rule: truncation toward zero after
// subtracting 0.999999 from a negative value.
inline int32_t FloorIndex(float s) {
  const float c = std::clamp(s, -kFarAway, kFarAway);
  return int32_t(c < 0.0f ? c - 0.999999f : c);
}

// Calls fn(j, i, sx, sy) for every pixel of the rectangle: j is the row
// relative to y1, i the column relative to x1, (sx, sy) the source point.
// half_pixel: map pixel centres (non-tiled members) or pixel corners.
template <class Fn>
inline void ForEachSourcePoint(LONG x1, LONG y1, LONG x2, LONG y2, const double *m,
                               bool half_pixel, Fn &&fn) {
  if (x1 > x2 || m == nullptr) return;
  const double offset = half_pixel ? 0.5 : 0.0;
  const float step_u = float(m[0]), step_v = float(m[3]), step_w = float(m[6]);
  const int64_t count = int64_t(x2) - x1 + 1;
  for (int64_t y = y1; y <= y2; ++y) {
    const double X = double(x1) + offset, Y = double(y) + offset;
    float u = float(m[0] * X + m[1] * Y + m[2]);
    float v = float(m[3] * X + m[4] * Y + m[5]);
    double w = m[6] * X + m[7] * Y + m[8];
    if (w == 0.0) continue;  // the row is left as it was
    const size_t j = size_t(y - y1);
    for (int64_t i = 0; i < count; ++i) {
      float sx = u, sy = v;
      if (w != 1.0) {
        const float rw = float(1.0 / w);
        sx = u * rw;
        sy = v * rw;
      }
      if (std::isnan(sx) || std::isnan(sy)) sx = sy = -kFarAway;  // nowhere
      fn(j, size_t(i), sx, sy);
      u += step_u;
      v += step_v;
      w += step_w;
    }
  }
}

// Bilinear mix of four samples; fx, fy are the fractions right and down.
template <class R>
inline R Bilinear(R p00, R p10, R p01, R p11, R fx, R fy) {
  return (p10 * fx + p00 * (R(1) - fx)) * (R(1) - fy) + (p11 * fx + p01 * (R(1) - fx)) * fy;
}

// ---------------------------------------------------------------------------
// Sampling lines

template <class T, int kPlanes>
void TransformLine(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                   T *const *const dest[kPlanes], const T *const *const src[kPlanes],
                   const double *inverse) {
  // 8-bit samples mix in double, float samples in float with float fractions.
  using R = std::conditional_t<std::is_same_v<T, float>, float, double>;
  ForEachSourcePoint(x1, y1, x2, y2, inverse, true, [&](size_t j, size_t i, float sx, float sy) {
    const int32_t ix = FloorIndex(sx), iy = FloorIndex(sy);
    if (ix < 0 || ix >= width || iy < 0 || iy >= height) {
      for (int p = 0; p < kPlanes; ++p) dest[p][j][i] = T(0);
      return;
    }
    const R fx = R(sx - float(ix)), fy = R(sy - float(iy));
    const int32_t dx = (ix > 0 && ix < width - 1) ? 1 : 0;
    const int32_t dy = (iy > 0 && iy < height - 1) ? 1 : 0;
    // The outermost pixels count as zero on their outer side: the placed
    // image fades out over its border pixel, giving it a soft edge.
    const bool zero_left = ix == 0, zero_right = !zero_left && ix == width - 1;
    const bool zero_top = iy == 0, zero_bottom = !zero_top && iy == height - 1;
    for (int p = 0; p < kPlanes; ++p) {
      const T *row0 = src[p][iy];
      const T *row1 = src[p][iy + dy];
      R p00 = row0[ix], p10 = row0[ix + dx], p01 = row1[ix], p11 = row1[ix + dx];
      if (zero_left) p00 = p01 = 0;
      if (zero_right) p10 = p11 = 0;
      if (zero_top) p00 = p10 = 0;
      if (zero_bottom) p01 = p11 = 0;
      const R value = Bilinear(p00, p10, p01, p11, fx, fy);
      if constexpr (std::is_same_v<T, float>)
        dest[p][j][i] = value;
      else
        dest[p][j][i] = T(std::clamp(value, R(0), R(255)));  // truncation toward zero
    }
  });
}

// ---------------------------------------------------------------------------
// Rub-through lines

// Conversion of a sample from the source to the destination depth.
struct SameDepth {
  const void *table;
  int32_t operator()(double v) const { return int32_t(v); }  // 8-bit: truncated
};
struct SameDepthFloat {
  const void *table;
  float operator()(float v) const { return v; }
};
struct ByteToFloat {
  const float *table;
  float operator()(double v) const { return table[std::clamp(int32_t(v), 0, 255)]; }
};
template <bool kTiled>
struct FloatToByte {
  const UBYTE *table;
  int32_t operator()(float v) const {
    // The tiled lines take 1.0 itself as white; the plain ones look it up.
    if (kTiled ? v >= 1.0f : v > 1.0f) return 255;
    if (!(v >= 0.0f)) return 0;  // also NaN
    return table[int32_t(v * 4096.0f)];
  }
};

template <class S>
using SampleReal = std::conditional_t<std::is_same_v<S, float>, float, double>;

// The mode's operator on one pixel: 8-bit destinations hand it LONG values,
// float ones float values; the below values by address.
template <class V, class D>
inline void CallOp(Qv_RubThruOp op, V &r, V &g, V &b, const D &br, const D &bg, const D &bb) {
  if constexpr (std::is_same_v<D, UBYTE>) {
    LONG lr = r, lg = g, lb = b;
    op(&lr, &lg, &lb, &br, &bg, &bb);
    r = lr, g = lg, b = lb;
  } else {
    float fr = r, fg = g, fb = b;
    op(&fr, &fg, &fb, &br, &bg, &bb);
    r = fr, g = fg, b = fb;
  }
}

// value mixed over b by coverage c (8-bit: 0..65535; float: 0..1).
inline UBYTE MixCoverage(int32_t value, UBYTE b, int64_t c) {
  return UBYTE(((int64_t(value) - b) * c + 257) >> 16) + b;
}
inline float MixCoverage(float value, float b, float c) { return (value - b) * c + b; }

template <class D, class S, class Convert, class Op>
void RubThruLine(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                 D *const *dest_r, D *const *dest_g, D *const *dest_b, const S *const *src_r,
                 const S *const *src_g, const S *const *src_b, const D *const *below_r,
                 const D *const *below_g, const D *const *below_b, Convert convert,
                 const double *inverse, Op op) {
  constexpr bool kByteDest = std::is_same_v<D, UBYTE>;
  using R = SampleReal<S>;
  using Coverage = std::conditional_t<kByteDest, int64_t, float>;
  const Coverage full = kByteDest ? Coverage(65535) : Coverage(1);
  ForEachSourcePoint(x1, y1, x2, y2, inverse, true, [&](size_t j, size_t i, float sx, float sy) {
    const size_t bx = size_t(int64_t(x1) + int64_t(i));
    const D &br = below_r[j][bx], &bg = below_g[j][bx], &bb = below_b[j][bx];
    const int32_t ix = FloorIndex(sx), iy = FloorIndex(sy);
    if (ix < 0 || ix >= width || iy < 0 || iy >= height) {
      dest_r[j][i] = br, dest_g[j][i] = bg, dest_b[j][i] = bb;
      return;
    }
    const float fx = sx - float(ix), fy = sy - float(iy);
    // Coverage fades over the source's first and last columns and rows.
    Coverage c = full;
    int32_t dx = ix < width - 1 ? 1 : 0, dy = iy < height - 1 ? 1 : 0;
    if (ix < 1) {
      dx = 0;
      c = Coverage(fx * float(full));
    } else if (ix == width - 1) {
      c = Coverage((1.0f - fx) * float(full));
    }
    if (iy <= 0) {
      dy = 0;
      c = Coverage(float(c) * fy);
    } else if (iy == height - 1) {
      c = Coverage((1.0f - fy) * float(c));
    }
    auto sample = [&](const S *const *plane) {
      const S *row0 = plane[iy], *row1 = plane[iy + dy];
      return convert(Bilinear<R>(row0[ix], row0[ix + dx], row1[ix], row1[ix + dx], R(fx), R(fy)));
    };
    auto r = sample(src_r), g = sample(src_g), b = sample(src_b);
    if (op) CallOp(op, r, g, b, br, bg, bb);
    dest_r[j][i] = MixCoverage(r, br, c);
    dest_g[j][i] = MixCoverage(g, bg, c);
    dest_b[j][i] = MixCoverage(b, bb, c);
  });
}

// Wraps a floor index into 0 .. size - 1 and gives the next index round.
inline void Wrap(int32_t index, int32_t size, int32_t &at, int32_t &next) {
  at = index % size;
  if (at < 0) at += size;
  next = at + 1 == size ? 0 : at + 1;
}

template <class D, class S, class Convert, class Op>
void RubThruLineTiled(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                      D *const *dest_r, D *const *dest_g, D *const *dest_b,
                      const S *const *src_r, const S *const *src_g, const S *const *src_b,
                      const D *const *below_r, const D *const *below_g, const D *const *below_b,
                      Convert convert, const double *inverse, Op op) {
  using R = SampleReal<S>;
  if (width < 1 || height < 1) return;
  ForEachSourcePoint(x1, y1, x2, y2, inverse, false, [&](size_t j, size_t i, float sx, float sy) {
    const int32_t fix = FloorIndex(sx), fiy = FloorIndex(sy);
    const float fx = sx - float(fix), fy = sy - float(fiy);
    int32_t ix, ix1, iy, iy1;
    Wrap(fix, width, ix, ix1);
    Wrap(fiy, height, iy, iy1);
    auto sample = [&](const S *const *plane) {
      const S *row0 = plane[iy], *row1 = plane[iy1];
      return convert(Bilinear<R>(row0[ix], row0[ix1], row1[ix], row1[ix1], R(fx), R(fy)));
    };
    auto r = sample(src_r), g = sample(src_g), b = sample(src_b);
    if (op) {
      const size_t bx = size_t(int64_t(x1) + int64_t(i));
      CallOp(op, r, g, b, below_r[j][bx], below_g[j][bx], below_b[j][bx]);
    }
    dest_r[j][i] = D(r);  // 8-bit: the low byte
    dest_g[j][i] = D(g);
    dest_b[j][i] = D(b);
  });
}

}  // namespace

void Qv__TransformLayerLine(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                            UBYTE *const *dest_r, UBYTE *const *dest_g, UBYTE *const *dest_b,
                            const UBYTE *const *src_r, const UBYTE *const *src_g,
                            const UBYTE *const *src_b, IPTR, IPTR, ULONG, const double *inverse) {
  UBYTE *const *dest[3] = {dest_r, dest_g, dest_b};
  const UBYTE *const *src[3] = {src_r, src_g, src_b};
  TransformLine<UBYTE, 3>(x1, y1, x2, y2, width, height, dest, src, inverse);
}

void Qv__TransformLayerLinePlane(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                                 UBYTE *const *dest, const UBYTE *const *src, IPTR, IPTR, ULONG,
                                 const double *inverse) {
  UBYTE *const *dests[1] = {dest};
  const UBYTE *const *srcs[1] = {src};
  TransformLine<UBYTE, 1>(x1, y1, x2, y2, width, height, dests, srcs, inverse);
}

void Qv__TransformLayerLine32f(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                               float *const *dest_r, float *const *dest_g, float *const *dest_b,
                               const float *const *src_r, const float *const *src_g,
                               const float *const *src_b, IPTR, IPTR, ULONG,
                               const double *inverse) {
  float *const *dest[3] = {dest_r, dest_g, dest_b};
  const float *const *src[3] = {src_r, src_g, src_b};
  TransformLine<float, 3>(x1, y1, x2, y2, width, height, dest, src, inverse);
}

void Qv__TransformLayerLinePlane32f(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                                    float *const *dest, const float *const *src, IPTR, IPTR,
                                    ULONG, const double *inverse) {
  float *const *dests[1] = {dest};
  const float *const *srcs[1] = {src};
  TransformLine<float, 1>(x1, y1, x2, y2, width, height, dests, srcs, inverse);
}

#define RUBTHRU_PARAMS(D, S)                                                                  \
  LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height, D *const *dest_r,              \
      D *const *dest_g, D *const *dest_b, const S *const *src_r, const S *const *src_g,       \
      const S *const *src_b, const D *const *below_r, const D *const *below_g,                \
      const D *const *below_b, IPTR
#define RUBTHRU_FORWARD                                                                        \
  x1, y1, x2, y2, width, height, dest_r, dest_g, dest_b, src_r, src_g, src_b, below_r, below_g, \
      below_b

void Qv__RubThruLine(RUBTHRU_PARAMS(UBYTE, UBYTE), const void *table, ULONG,
                     const double *inverse, Qv_RubThruOp op) {
  RubThruLine(RUBTHRU_FORWARD, SameDepth{table}, inverse, op);
}
void Qv__RubThruLineTiled(RUBTHRU_PARAMS(UBYTE, UBYTE), const void *table, ULONG,
                          const double *inverse, Qv_RubThruOp op) {
  RubThruLineTiled(RUBTHRU_FORWARD, SameDepth{table}, inverse, op);
}
void Qv__RubThruLine32f(RUBTHRU_PARAMS(float, float), const void *table, ULONG,
                        const double *inverse, Qv_RubThruOp op) {
  RubThruLine(RUBTHRU_FORWARD, SameDepthFloat{table}, inverse, op);
}
void Qv__RubThruLineTiled32f(RUBTHRU_PARAMS(float, float), const void *table, ULONG,
                             const double *inverse, Qv_RubThruOp op) {
  RubThruLineTiled(RUBTHRU_FORWARD, SameDepthFloat{table}, inverse, op);
}
void Qv__RubThruLine8To32f(RUBTHRU_PARAMS(float, UBYTE), const float *table, ULONG,
                           const double *inverse, Qv_RubThruOp op) {
  if (table == nullptr) return;
  RubThruLine(RUBTHRU_FORWARD, ByteToFloat{table}, inverse, op);
}
void Qv__RubThruLineTiled8To32f(RUBTHRU_PARAMS(float, UBYTE), const float *table, ULONG,
                                const double *inverse, Qv_RubThruOp op) {
  if (table == nullptr) return;
  RubThruLineTiled(RUBTHRU_FORWARD, ByteToFloat{table}, inverse, op);
}
void Qv__RubThruLine32fTo8(RUBTHRU_PARAMS(UBYTE, float), const UBYTE *table, ULONG,
                           const double *inverse, Qv_RubThruOp op) {
  if (table == nullptr) return;
  RubThruLine(RUBTHRU_FORWARD, FloatToByte<false>{table}, inverse, op);
}
void Qv__RubThruLineTiled32fTo8(RUBTHRU_PARAMS(UBYTE, float), const UBYTE *table, ULONG,
                                const double *inverse, Qv_RubThruOp op) {
  if (table == nullptr) return;
  RubThruLineTiled(RUBTHRU_FORWARD, FloatToByte<true>{table}, inverse, op);
}
