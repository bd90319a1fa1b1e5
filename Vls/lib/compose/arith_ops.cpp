// Add, subtract and multiply one image into another; fill a rectangle;
// invert; copy a row of an 8-bit image into three byte arrays.
#include <algorithm>
#include <array>

#include "Vls/lib/compose/arith_clip.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/imageplanestyped.h"

using qv::arith::ClippedRect;

namespace {

constexpr float kOneOver255 = 0.00392156862745098f;

// Up to three destination planes paired with source planes.
template <class D, class S>
struct PlanePairs {
  std::array<D **, 3> dest{};
  std::array<S **, 3> src{};
  int count = 0;
  bool missing = false;
  void Add(D **d, S **s) {
    if (d == nullptr || s == nullptr) missing = true;
    dest[count] = d;
    src[count] = s;
    ++count;
  }
};

// The data-plane pairs of an operation within one element type for the
// depths single <- single, colour <- colour and colour <- single (the grey
// on each channel); none for other pairs.
template <class T>
PlanePairs<T, T> SameTypePairs(const Qv_ImagePlanes &d, const Qv_ImagePlanes &s) {
  constexpr ULONG single = Qv_ChannelDepths<T>::kSingle, colour = Qv_ChannelDepths<T>::kColour;
  const Qv_PlaneSet<T> dp = Qv_DataPlanes<T>(d), sp = Qv_DataPlanes<T>(s);
  PlanePairs<T, T> p;
  if (d.depth == single && s.depth == single) {
    p.Add(dp.single, sp.single);
  } else if (d.depth == colour && (s.depth == colour || s.depth == single)) {
    const Qv_PlaneSet<T> from = Qv_GreyAsColour(sp, s.depth == colour);
    p.Add(dp.r, from.r);
    p.Add(dp.g, from.g);
    p.Add(dp.b, from.b);
  }
  return p;
}

// The row operations of each element type. 8-bit values saturate at 0 and
// 255 and multiply as fractions of 255; float values have no upper limit,
// and a multiplier counts at most 1. Float add and subtract take grey
// images only (colour float images are added by the modes).
template <class T>
struct ArithRows;
template <>
struct ArithRows<UBYTE> {
  static constexpr bool kColourAddSubtract = true;
  static void Add(UBYTE *d, const UBYTE *s, LONG n) { SaturateAddByteArray(d, s, n); }
  static void Subtract(UBYTE *d, const UBYTE *s, LONG n) { SaturateSubByteArray(d, s, n); }
  static void Multiply(UBYTE *d, const UBYTE *s, LONG n) { MultiplyByteArray(d, s, n); }
};
template <>
struct ArithRows<float> {
  static constexpr bool kColourAddSubtract = false;
  static void Add(float *d, const float *s, LONG n) {
    for (LONG i = 0; i < n; ++i) d[i] += s[i];
  }
  static void Subtract(float *d, const float *s, LONG n) {
    for (LONG i = 0; i < n; ++i) d[i] = std::max(0.0f, d[i] - s[i]);
  }
  static void Multiply(float *d, const float *s, LONG n) { MultiplyFloatArraySat(d, s, n); }
};

// Runs fn(d_row, s_row, count) over every row of the clipped rectangle for
// each plane pair. 0 when a plane is missing or there is no pair.
template <class D, class S, class Fn>
LONG ForEachRow(const PlanePairs<D, S> &pairs, const ClippedRect &r, Fn fn) {
  if (pairs.count == 0 || pairs.missing) return 0;
  for (int p = 0; p < pairs.count; ++p)
    for (LONG j = 0; j < r.h; ++j) fn(pairs.dest[p][r.dy + j] + r.dx, pairs.src[p][r.sy + j] + r.sx, r.w);
  return 1;
}

// The float grey plane against an 8-bit grey plane: the byte as b / 255.
PlanePairs<float, UBYTE> GreyBytePair(const Qv_ImagePlanes &d, const Qv_ImagePlanes &s) {
  PlanePairs<float, UBYTE> p;
  p.Add(d.fdata_single, s.data_single);
  return p;
}

// One operation over the pairs of the element type of dest; 0 when the
// pair of depths is not one it takes.
template <class T, class Op>
LONG SameTypeRows(const Qv_ImagePlanes &dest, const Qv_ImagePlanes &src, const ClippedRect &r,
                  bool colour_ok, Op op) {
  if (!Qv_IsDepthOf<T>(dest.depth)) return 0;
  if (!colour_ok && dest.depth != Qv_ChannelDepths<T>::kSingle) return 0;
  return ForEachRow(SameTypePairs<T>(dest, src), r, op);
}

// A byte value as a channel value: the byte itself, or byte / 255.
inline UBYTE FromByte(UBYTE v, UBYTE *) { return v; }
inline float FromByte(UBYTE v, float *) { return float(v) * kOneOver255; }
// The full value less v: 255 - v, or 1 - v.
inline UBYTE Inverted(UBYTE v) { return UBYTE(255 - v); }
inline float Inverted(float v) { return 1.0f - v; }

// An opaque fill: a colour record gets red, green and blue, a grey one green.
template <class T>
void FillRect(const Qv_PlaneSet<T> &p, bool colour, LONG x1, LONG y1, LONG x2, LONG y2,
              const UBYTE bytes[3]) {
  const LONG n = x2 - x1 + 1;
  auto fill = [&](T **plane, UBYTE value) {
    if (plane == nullptr) return;
    const T v = FromByte(value, static_cast<T *>(nullptr));
    for (LONG y = y1; y <= y2; ++y) std::fill_n(plane[y] + x1, n, v);
  };
  if (colour) {
    fill(p.r, bytes[0]), fill(p.g, bytes[1]), fill(p.b, bytes[2]);
  } else {
    fill(p.single, bytes[1]);
  }
}

// The committed pixels (the undo planes, or the data planes without them)
// turned into their complement.
template <class T>
void InvertCommitted(const Qv_ImagePlanes &image) {
  const bool colour = image.depth == Qv_ChannelDepths<T>::kColour;
  const Qv_PlaneSet<T> undo = Qv_UndoPlanes<T>(image), data = Qv_DataPlanes<T>(image);
  Qv_PlaneSet<T> p = (colour ? undo.Colour() : undo.single != nullptr) ? undo : data;
  T **planes[3] = {colour ? p.r : p.single, colour ? p.g : nullptr, colour ? p.b : nullptr};
  for (T **plane : planes)
    for (LONG y = 0; plane && y < image.height; ++y) {
      T *row = plane[y];
      for (LONG x = 0; x < image.width; ++x) row[x] = Inverted(row[x]);
    }
}

bool ClipPair(const Qv_ImagePlanes &d, LONG dx, LONG dy, const Qv_ImagePlanes &s, LONG sx,
              LONG sy, LONG w, LONG h, ClippedRect &r) {
  return qv::arith::Clip(d.width, d.height, dx, dy, s.width, s.height, sx, sy, w, h, r);
}

}  // namespace

LONG Qv__AddPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                   LONG sx, LONG sy, LONG w, LONG h) {
  ClippedRect r;
  if (!ClipPair(dest, dx, dy, src, sx, sy, w, h, r)) return 0;
  if (dest.depth == 32 && src.depth == 8)
    return ForEachRow(GreyBytePair(dest, src), r, [](float *d, const UBYTE *s, LONG n) {
      for (LONG i = 0; i < n; ++i) d[i] += float(s[i]) * kOneOver255;
    });
  return SameTypeRows<UBYTE>(dest, src, r, ArithRows<UBYTE>::kColourAddSubtract,
                             ArithRows<UBYTE>::Add) +
         SameTypeRows<float>(dest, src, r, ArithRows<float>::kColourAddSubtract,
                             ArithRows<float>::Add);
}

LONG Qv__SubtractPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                        LONG sx, LONG sy, LONG w, LONG h) {
  ClippedRect r;
  if (!ClipPair(dest, dx, dy, src, sx, sy, w, h, r)) return 0;
  if (dest.depth == 32 && src.depth == 8)
    return ForEachRow(GreyBytePair(dest, src), r, [](float *d, const UBYTE *s, LONG n) {
      for (LONG i = 0; i < n; ++i) d[i] = std::max(0.0f, d[i] - float(s[i]) * kOneOver255);
    });
  return SameTypeRows<UBYTE>(dest, src, r, ArithRows<UBYTE>::kColourAddSubtract,
                             ArithRows<UBYTE>::Subtract) +
         SameTypeRows<float>(dest, src, r, ArithRows<float>::kColourAddSubtract,
                             ArithRows<float>::Subtract);
}

LONG Qv__MultiplyPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                        LONG sx, LONG sy, LONG w, LONG h) {
  ClippedRect r;
  if (!ClipPair(dest, dx, dy, src, sx, sy, w, h, r)) return 0;
  return SameTypeRows<UBYTE>(dest, src, r, true, ArithRows<UBYTE>::Multiply) +
         SameTypeRows<float>(dest, src, r, true, ArithRows<float>::Multiply);
}

LONG Qv__RenderRectanglePlanes(const Qv_ImagePlanes &image, LONG x1, LONG y1, LONG x2, LONG y2,
                               ULONG colour) {
  if (x2 < 0 || y2 < 0 || image.width < 1 || image.height < 1) return 0;
  x2 = std::min(x2, image.width - 1);
  y2 = std::min(y2, image.height - 1);
  x1 = std::clamp(x1, 0, image.width - 1);
  y1 = std::clamp(y1, 0, image.height - 1);
  if (x1 > x2 || y1 > y2) return 1;
  const UBYTE bytes[3] = {UBYTE(colour), UBYTE(colour >> 8), UBYTE(colour >> 16)};
  if (Qv_IsDepthOf<UBYTE>(image.depth))
    FillRect(Qv_DataPlanes<UBYTE>(image), image.depth == 24, x1, y1, x2, y2, bytes);
  else if (Qv_IsDepthOf<float>(image.depth))
    FillRect(Qv_DataPlanes<float>(image), image.depth == 96, x1, y1, x2, y2, bytes);
  return 1;  // other depths are left alone
}

void Qv__InvertPlanes(const Qv_ImagePlanes &image) {
  if (Qv_IsDepthOf<UBYTE>(image.depth))
    InvertCommitted<UBYTE>(image);
  else if (Qv_IsDepthOf<float>(image.depth))
    InvertCommitted<float>(image);
}

LONG Qv__CopyPlanesRGB(const Qv_ImagePlanes &image, LONG x, LONG y, LONG count, UBYTE *r,
                       UBYTE *g, UBYTE *b) {
  if (y < 0 || y >= image.height || x < 0) return 0;
  // Float images are not served: they have no byte rows to hand out.
  UBYTE **planes[3];
  if (image.depth == 24 && image.data_r && image.data_g && image.data_b) {
    planes[0] = image.data_r, planes[1] = image.data_g, planes[2] = image.data_b;
  } else if (image.depth == 8 && image.data_single) {
    planes[0] = planes[1] = planes[2] = image.data_single;
  } else {
    return 0;
  }
  const LONG n = std::min<LONG>(count, std::max<LONG>(image.width - x, 0));
  UBYTE *out[3] = {r, g, b};
  for (int p = 0; p < 3; ++p)
    if (n > 0) std::copy_n(planes[p][y] + x, n, out[p]);
  return 1;
}
