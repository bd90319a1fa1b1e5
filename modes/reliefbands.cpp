// The relief family's band algorithms (reliefbands.h).
#include "modes/reliefbands.h"

#include <algorithm>
#include <cmath>

namespace qv::modes {

namespace {

template <class T>
void EdgeDetectPlane(const SourcePlane<T> &src, const Qv_BandView<T> &v, int c,
                     const EdgeDetect &p) {
  const LONG s = p.strength & 0xFF;
  const LONG last = std::min<LONG>(v.x2, src.w - 2);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const T *row = src.Row(y), *below = src.Row(y + 1);
    T *out = OutRowOf(v, c, y);
    for (LONG x = v.x1; x <= last; ++x) {
      const LONG d = LONG(row[x]) - LONG(row[x + 1]) - LONG(below[x]) + LONG(below[x + 1]);
      const LONG value = std::clamp<LONG>(s * d, 0, 255);
      out[x - v.x1] = T(p.invert ? 255 - value : value);
    }
    for (LONG x = std::max(v.x1, last + 1); x <= v.x2; ++x) out[x - v.x1] = T(p.invert ? 255 : 0);
  }
}

template <class T>
void ReliefPlane(const SourcePlane<T> &src, const Qv_BandView<T> &v, int c, const Relief &p) {
  using S = SumOf<T>;
  const LONG n = v.Count();
  S *sum = ScratchLine<S>(size_t(n));
  const LONG scale = LONG(int16_t(p.amount * 256 / 100));
  const int base_channel = c < 0 ? 1 : c;
  for (LONG y = v.y1; y <= v.y2; ++y) {
    std::fill(sum, sum + n, S(0));
    for (LONG k = 1; k <= p.radius; ++k) {
      const LONG ox = LONG(int16_t(StepOffset(k, p.light.dx)));
      const LONG oy = LONG(int16_t(StepOffset(k, p.light.dy)));
      ForShifted(src.Row(y - oy), src.w, v.x1, v.x2, -ox, [sum](LONG j, T s) { sum[j] += S(s); });
      ForShifted(src.Row(y + oy), src.w, v.x1, v.x2, ox, [sum](LONG j, T s) { sum[j] -= S(s); });
    }
    const T *self = src.Row(y) + v.x1;
    T *out = OutRowOf(v, c, y);
    if constexpr (sizeof(T) == 1) {
      const LONG base = p.base8[base_channel];
      for (LONG j = 0; j < n; ++j) {
        const LONG b = p.on_picture ? LONG(self[j]) : base;
        out[j] = T(std::clamp<LONG>(b + ((sum[j] * scale) >> 8), 0, 255));
      }
    } else {
      const double factor = double(scale) / 256.0;
      const double base = p.base_float[base_channel];
      for (LONG j = 0; j < n; ++j)
        out[j] = T((p.on_picture ? double(self[j]) : base) + sum[j] * factor);
    }
  }
}

template <class T>
void GlowEdgesPlane(const SourcePlane<T> &src, const Qv_BandView<T> &v, int c,
                    const GlowEdges &p) {
  using S = SumOf<T>;
  const LONG n = v.Count(), W = p.width;
  S *sum = ScratchLine<S>(size_t(n));
  const double scale = 255.0 / double((2 * W + 1) * p.brightness);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const T *centre = src.Row(y) + v.x1;
    for (LONG j = 0; j < n; ++j) sum[j] = S(centre[j]);
    for (LONG dy = -W; dy <= W; ++dy) {
      const T *row = src.Row(y + dy);
      for (LONG dx = -W; dx <= W; ++dx)
        ForShifted(row, src.w, v.x1, v.x2, dx, [sum, centre](LONG j, T s) {
          const S d = S(s) - S(centre[j]);
          sum[j] += d < 0 ? -d : d;
        });
    }
    T *out = OutRowOf(v, c, y);
    if constexpr (sizeof(T) == 1) {
      for (LONG j = 0; j < n; ++j) out[j] = T(std::min(255.0, std::trunc(double(sum[j]) * scale)));
    } else {
      for (LONG j = 0; j < n; ++j) out[j] = T(sum[j] * scale);
    }
  }
}

}  // namespace

RowRect EdgeDetectRect(LONG w, LONG h, LONG x1, LONG y1, LONG x2, LONG y2) {
  return {std::max<LONG>(x1, 0), std::max<LONG>(y1, 0), std::min(x2 + 1, w - 1),
          std::min(y2 + 1, h - 1)};
}

bool EdgeDetectBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const EdgeDetect &p) {
  return ForEachPlane(msg, source, kDepthGrey8 | kDepthColour8,
                      [&](const auto &src, const auto &v, int c) { EdgeDetectPlane(src, v, c, p); });
}

RowRect ReliefRect(const Relief &p, LONG w, LONG h, LONG x1, LONG y1, LONG x2, LONG y2) {
  const LONG r = std::clamp<LONG>(p.radius, 1, 128);
  return WidenedRect(w, h, x1, y1, x2, y2, StepReach(r, p.light.dx), StepReach(r, p.light.dy));
}

bool ReliefBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const Relief &p) {
  Relief held = p;
  held.radius = std::clamp<LONG>(p.radius, 1, 128);
  return ForEachPlane(msg, source, kDepthsAll,
                      [&](const auto &src, const auto &v, int c) { ReliefPlane(src, v, c, held); });
}

RowRect GlowEdgesRect(const GlowEdges &p, LONG w, LONG h, LONG x1, LONG y1, LONG x2, LONG y2) {
  const LONG W = std::clamp<LONG>(p.width, 1, 7);
  return WidenedRect(w, h, x1, y1, x2, y2, W, W);
}

bool GlowEdgesBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const GlowEdges &p) {
  const GlowEdges held{std::clamp<LONG>(p.width, 1, 7), std::clamp<LONG>(p.brightness, 40, 500)};
  return ForEachPlane(msg, source, kDepthsAll, [&](const auto &src, const auto &v, int c) {
    GlowEdgesPlane(src, v, c, held);
  });
}

}  // namespace qv::modes
