// Add, subtract and multiply one image into another; fill a rectangle;
// invert; copy a row of an 8-bit image into three byte arrays.
#include <algorithm>
#include <array>

#include "Vls/lib/compose/arith_clip.h"
#include "Vls/lib/compose/blit.h"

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

// The data-plane pairs of an 8-bit operation for the depths 8 <- 8,
// 24 <- 24 and 24 <- 8 (the grey on each channel); none for other pairs.
PlanePairs<UBYTE, UBYTE> BytePairs(const Qv_ImagePlanes &d, const Qv_ImagePlanes &s) {
  PlanePairs<UBYTE, UBYTE> p;
  if (d.depth == 8 && s.depth == 8) {
    p.Add(d.data_single, s.data_single);
  } else if (d.depth == 24 && s.depth == 24) {
    p.Add(d.data_r, s.data_r);
    p.Add(d.data_g, s.data_g);
    p.Add(d.data_b, s.data_b);
  } else if (d.depth == 24 && s.depth == 8) {
    p.Add(d.data_r, s.data_single);
    p.Add(d.data_g, s.data_single);
    p.Add(d.data_b, s.data_single);
  }
  return p;
}

// Runs fn(d_row, s_row, count) over every row of the clipped rectangle for
// each plane pair. 0 when a plane is missing or there is no pair.
template <class D, class S, class Fn>
LONG ForEachRow(const PlanePairs<D, S> &pairs, const ClippedRect &r, Fn fn) {
  if (pairs.count == 0 || pairs.missing) return 0;
  for (int p = 0; p < pairs.count; ++p)
    for (LONG j = 0; j < r.h; ++j) fn(pairs.dest[p][r.dy + j] + r.dx, pairs.src[p][r.sy + j] + r.sx, r.w);
  return 1;
}

// The float single plane against an 8-bit or a float single plane.
template <class S>
PlanePairs<float, S> SingleFloatPair(const Qv_ImagePlanes &d, S **s) {
  PlanePairs<float, S> p;
  p.Add(d.fdata_single, s);
  return p;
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
    return ForEachRow(SingleFloatPair(dest, src.data_single), r,
                      [](float *d, const UBYTE *s, LONG n) {
                        for (LONG i = 0; i < n; ++i) d[i] += float(s[i]) * kOneOver255;
                      });
  if (dest.depth == 32 && src.depth == 32)
    return ForEachRow(SingleFloatPair(dest, src.fdata_single), r,
                      [](float *d, const float *s, LONG n) {
                        for (LONG i = 0; i < n; ++i) d[i] += s[i];
                      });
  return ForEachRow(BytePairs(dest, src), r, SaturateAddByteArray);
}

LONG Qv__SubtractPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                        LONG sx, LONG sy, LONG w, LONG h) {
  ClippedRect r;
  if (!ClipPair(dest, dx, dy, src, sx, sy, w, h, r)) return 0;
  if (dest.depth == 32 && src.depth == 8)
    return ForEachRow(SingleFloatPair(dest, src.data_single), r,
                      [](float *d, const UBYTE *s, LONG n) {
                        for (LONG i = 0; i < n; ++i)
                          d[i] = std::max(0.0f, d[i] - float(s[i]) * kOneOver255);
                      });
  if (dest.depth == 32 && src.depth == 32)
    return ForEachRow(SingleFloatPair(dest, src.fdata_single), r,
                      [](float *d, const float *s, LONG n) {
                        for (LONG i = 0; i < n; ++i) d[i] = std::max(0.0f, d[i] - s[i]);
                      });
  return ForEachRow(BytePairs(dest, src), r, SaturateSubByteArray);
}

LONG Qv__MultiplyPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                        LONG sx, LONG sy, LONG w, LONG h) {
  ClippedRect r;
  if (!ClipPair(dest, dx, dy, src, sx, sy, w, h, r)) return 0;
  PlanePairs<float, float> floats;
  if (dest.depth == 32 && src.depth == 32) {
    floats.Add(dest.fdata_single, src.fdata_single);
  } else if (dest.depth == 96 && src.depth == 96) {
    floats.Add(dest.fdata_r, src.fdata_r);
    floats.Add(dest.fdata_g, src.fdata_g);
    floats.Add(dest.fdata_b, src.fdata_b);
  } else if (dest.depth == 96 && src.depth == 32) {
    floats.Add(dest.fdata_r, src.fdata_single);
    floats.Add(dest.fdata_g, src.fdata_single);
    floats.Add(dest.fdata_b, src.fdata_single);
  }
  if (floats.count) return ForEachRow(floats, r, MultiplyFloatArraySat);
  return ForEachRow(BytePairs(dest, src), r, MultiplyByteArray);
}

LONG Qv__RenderRectanglePlanes(const Qv_ImagePlanes &image, LONG x1, LONG y1, LONG x2, LONG y2,
                               ULONG colour) {
  if (x2 < 0 || y2 < 0 || image.width < 1 || image.height < 1) return 0;
  x2 = std::min(x2, image.width - 1);
  y2 = std::min(y2, image.height - 1);
  x1 = std::clamp(x1, 0, image.width - 1);
  y1 = std::clamp(y1, 0, image.height - 1);
  if (x1 > x2 || y1 > y2) return 1;
  const UBYTE red = UBYTE(colour), green = UBYTE(colour >> 8), blue = UBYTE(colour >> 16);
  const LONG n = x2 - x1 + 1;
  auto fill8 = [&](UBYTE **plane, UBYTE value) {
    if (plane == nullptr) return;
    for (LONG y = y1; y <= y2; ++y) std::fill_n(plane[y] + x1, n, value);
  };
  auto fill32 = [&](float **plane, UBYTE value) {
    if (plane == nullptr) return;
    for (LONG y = y1; y <= y2; ++y) std::fill_n(plane[y] + x1, n, float(value) * kOneOver255);
  };
  switch (image.depth) {
    case 8: fill8(image.data_single, green); break;
    case 24: fill8(image.data_r, red), fill8(image.data_g, green), fill8(image.data_b, blue); break;
    case 32: fill32(image.fdata_single, green); break;
    case 96:
      fill32(image.fdata_r, red), fill32(image.fdata_g, green), fill32(image.fdata_b, blue);
      break;
    default: break;  // other depths are left alone
  }
  return 1;
}

void Qv__InvertPlanes(const Qv_ImagePlanes &image) {
  // The committed pixels: the undo planes, or the data planes without them.
  UBYTE **bytes[3] = {};
  float **floats[3] = {};
  switch (image.depth) {
    case 8: bytes[0] = image.undo_single ? image.undo_single : image.data_single; break;
    case 24:
      if (image.undo_r && image.undo_g && image.undo_b)
        bytes[0] = image.undo_r, bytes[1] = image.undo_g, bytes[2] = image.undo_b;
      else
        bytes[0] = image.data_r, bytes[1] = image.data_g, bytes[2] = image.data_b;
      break;
    case 32: floats[0] = image.fundo_single ? image.fundo_single : image.fdata_single; break;
    case 96:
      if (image.fundo_r && image.fundo_g && image.fundo_b)
        floats[0] = image.fundo_r, floats[1] = image.fundo_g, floats[2] = image.fundo_b;
      else
        floats[0] = image.fdata_r, floats[1] = image.fdata_g, floats[2] = image.fdata_b;
      break;
    default: return;
  }
  for (int p = 0; p < 3; ++p) {
    for (LONG y = 0; bytes[p] && y < image.height; ++y) {
      UBYTE *row = bytes[p][y];
      for (LONG x = 0; x < image.width; ++x) row[x] = UBYTE(255 - row[x]);
    }
    for (LONG y = 0; floats[p] && y < image.height; ++y) {
      float *row = floats[p][y];
      for (LONG x = 0; x < image.width; ++x) row[x] = 1.0f - row[x];
    }
  }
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
