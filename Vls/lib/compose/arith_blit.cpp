// Blits between images (plain copies, 8-bit and float colour blends at an
// opacity, grey into colour and back) and the merge through an alpha image.
#include <algorithm>
#include <cstring>

#include "Vls/lib/compose/arith_clip.h"
#include "Vls/lib/compose/blit.h"

using qv::arith::ClippedRect;

namespace {

template <class T>
void CopyRect(T **dest, T *const *src, const ClippedRect &r) {
  for (LONG j = 0; j < r.h; ++j)
    std::memcpy(dest[r.dy + j] + r.dx, src[r.sy + j] + r.sx, size_t(r.w) * sizeof(T));
}

// Float counterpart of the 8-bit merge at an opacity 0..255.
void MergeFloatRect(float **dest, float *const *src, const ClippedRect &r, LONG opacity) {
  const float k = float(std::clamp<LONG>(opacity, 0, 255)) * (1.0f / 255.0f);
  for (LONG j = 0; j < r.h; ++j) {
    float *d = dest[r.dy + j] + r.dx;
    const float *s = src[r.sy + j] + r.sx;
    for (LONG i = 0; i < r.w; ++i) d[i] += (s[i] - d[i]) * k;
  }
}

// The planes of one element type of a record: data or undo, colour or single.
template <class T>
struct Planes {
  T **r, **g, **b, **single;
  bool Colour() const { return r && g && b; }
};

Planes<UBYTE> Bytes(const Qv_ImagePlanes &p, bool undo) {
  return undo ? Planes<UBYTE>{p.undo_r, p.undo_g, p.undo_b, p.undo_single}
              : Planes<UBYTE>{p.data_r, p.data_g, p.data_b, p.data_single};
}
Planes<float> Floats(const Qv_ImagePlanes &p, bool undo) {
  return undo ? Planes<float>{p.fundo_r, p.fundo_g, p.fundo_b, p.fundo_single}
              : Planes<float>{p.fdata_r, p.fdata_g, p.fdata_b, p.fdata_single};
}

// One blit of a depth pair of one element type (8-bit: 8 and 24; float: 32
// and 96). single_depth / colour_depth name the pair's depths.
template <class T>
LONG BlitOfKind(const Qv_ImagePlanes &dest, const Qv_ImagePlanes &src, const ClippedRect &r,
                LONG opacity, bool to_undo, ULONG single_depth, ULONG colour_depth,
                Planes<T> (*planes)(const Qv_ImagePlanes &, bool)) {
  const Planes<T> target = planes(dest, to_undo);
  const Planes<T> from = planes(src, false);
  const Planes<T> dest_undo = planes(dest, true);
  const Planes<T> src_undo = planes(src, true);

  if (dest.depth == single_depth && src.depth == single_depth) {
    if (!target.single || !from.single) return 0;
    CopyRect(target.single, from.single, r);
    if (src_undo.single && dest_undo.single) CopyRect(dest_undo.single, src_undo.single, r);
    return 1;
  }
  if (dest.depth == single_depth && src.depth == colour_depth) {
    // Colour into grey: the green channel.
    if (!target.single || !from.g) return 0;
    CopyRect(target.single, from.g, r);
    if (src_undo.g && dest_undo.single) CopyRect(dest_undo.single, src_undo.g, r);
    return 1;
  }
  if (dest.depth == colour_depth && src.depth == single_depth) {
    if (!target.Colour() || !from.single) return 0;
    for (T **plane : {target.r, target.g, target.b}) CopyRect(plane, from.single, r);
    if (dest_undo.Colour()) {
      T **grey = src_undo.single ? src_undo.single : from.single;
      for (T **plane : {dest_undo.r, dest_undo.g, dest_undo.b}) CopyRect(plane, grey, r);
    }
    return 1;
  }
  if (dest.depth == colour_depth && src.depth == colour_depth) {
    if (!target.Colour() || !from.Colour()) return 0;
    if (opacity == 255) {
      CopyRect(target.r, from.r, r);
      CopyRect(target.g, from.g, r);
      CopyRect(target.b, from.b, r);
      if (dest_undo.Colour() && src_undo.Colour()) {
        CopyRect(dest_undo.r, src_undo.r, r);
        CopyRect(dest_undo.g, src_undo.g, r);
        CopyRect(dest_undo.b, src_undo.b, r);
      }
      return 1;
    }
    // Any other opacity blends each channel towards the source; undo untouched.
    const std::pair<T **, T **> channels[3] = {{target.r, from.r}, {target.g, from.g}, {target.b, from.b}};
    for (const auto &[d, s] : channels) {
      if constexpr (std::is_same_v<T, UBYTE>) {
        for (LONG j = 0; j < r.h; ++j)
          Qv__MergeByteArray(d[r.dy + j] + r.dx, s[r.sy + j] + r.sx, r.w, opacity);
      } else {
        MergeFloatRect(d, s, r, opacity);
      }
    }
    return 1;
  }
  return 0;
}

}  // namespace

LONG Qv__BlitPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                    LONG sx, LONG sy, LONG w, LONG h, LONG opacity, ULONG flags) {
  ClippedRect r;
  if (!qv::arith::Clip(dest.width, dest.height, dx, dy, src.width, src.height, sx, sy, w, h, r))
    return 0;
  const bool to_undo = flags & QvBlit_ToUndo;
  const bool bytes = (dest.depth == 8 || dest.depth == 24) && (src.depth == 8 || src.depth == 24);
  const bool floats =
      (dest.depth == 32 || dest.depth == 96) && (src.depth == 32 || src.depth == 96);
  if (bytes) return BlitOfKind<UBYTE>(dest, src, r, opacity, to_undo, 8, 24, Bytes);
  if (floats) return BlitOfKind<float>(dest, src, r, opacity, to_undo, 32, 96, Floats);
  return 0;
}

LONG Qv__MergePlanesViaAlpha(const Qv_ImagePlanes &dest, LONG dx, LONG dy,
                             const Qv_ImagePlanes &src, LONG sx, LONG sy, LONG w, LONG h,
                             const Qv_ImagePlanes &alpha, UBYTE trans) {
  ClippedRect r;
  if (!qv::arith::Clip(dest.width, dest.height, dx, dy, src.width, src.height, sx, sy, w, h, r))
    return 0;
  if (dest.depth == 24 && src.depth == 24) {
    if (!dest.data_r || !dest.data_g || !dest.data_b || !src.data_r || !src.data_g ||
        !src.data_b || !alpha.data_single)
      return 0;
    // The alpha is read at the source pixel. Outside the alpha image it
    // counts as 0 (the destination is kept): the rectangle is cut to it.
    ClippedRect a;
    if (!qv::arith::Clip(dest.width, dest.height, r.dx, r.dy, std::min(alpha.width, src.width),
                         std::min(alpha.height, src.height), r.sx, r.sy, r.w, r.h, a))
      return 1;
    for (LONG j = 0; j < a.h; ++j) {
      const UBYTE *al = alpha.data_single[a.sy + j] + a.sx;
      MergeDataViaAlphaAndTrans(dest.data_r[a.dy + j] + a.dx, src.data_r[a.sy + j] + a.sx, al, trans, a.w);
      MergeDataViaAlphaAndTrans(dest.data_g[a.dy + j] + a.dx, src.data_g[a.sy + j] + a.sx, al, trans, a.w);
      MergeDataViaAlphaAndTrans(dest.data_b[a.dy + j] + a.dx, src.data_b[a.sy + j] + a.sx, al, trans, a.w);
    }
    return 1;
  }
  if (dest.depth == 24 && src.depth == 8) return 1;
  if (dest.depth == 8 && src.depth == 8) return 1;
  return 0;
}
