// Blits between images (plain copies, 8-bit and float colour blends at an
// opacity, grey into colour and back) and the merge through an alpha image.
#include <algorithm>
#include <cstring>

#include "Vls/lib/compose/arith_clip.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/imageplanestyped.h"

using qv::arith::ClippedRect;

namespace {

template <class T>
void CopyRect(T **dest, T *const *src, const ClippedRect &r) {
  for (LONG j = 0; j < r.h; ++j)
    std::memcpy(dest[r.dy + j] + r.dx, src[r.sy + j] + r.sx, size_t(r.w) * sizeof(T));
}

// Blending a source row into a destination row at an opacity 0..255 (255
// the source): 8-bit by the 16-bit weight of the byte merge, float by the
// factor opacity / 255.
inline void BlendRow(UBYTE *d, const UBYTE *s, LONG n, LONG opacity) {
  Qv__MergeByteArray(d, s, n, opacity);
}
inline void BlendRow(float *d, const float *s, LONG n, LONG opacity) {
  const float k = float(std::clamp<LONG>(opacity, 0, 255)) * (1.0f / 255.0f);
  for (LONG i = 0; i < n; ++i) d[i] += (s[i] - d[i]) * k;
}

// One blit of a depth pair of one element type (8-bit: 8 and 24; float: 32
// and 96).
template <class T>
LONG BlitOfKind(const Qv_ImagePlanes &dest, const Qv_ImagePlanes &src, const ClippedRect &r,
                LONG opacity, bool to_undo) {
  constexpr ULONG single_depth = Qv_ChannelDepths<T>::kSingle;
  constexpr ULONG colour_depth = Qv_ChannelDepths<T>::kColour;
  const Qv_PlaneSet<T> target = to_undo ? Qv_UndoPlanes<T>(dest) : Qv_DataPlanes<T>(dest);
  const Qv_PlaneSet<T> from = Qv_DataPlanes<T>(src);
  const Qv_PlaneSet<T> dest_undo = Qv_UndoPlanes<T>(dest);
  const Qv_PlaneSet<T> src_undo = Qv_UndoPlanes<T>(src);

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
    const std::pair<T **, T **> channels[3] = {
        {target.r, from.r}, {target.g, from.g}, {target.b, from.b}};
    for (const auto &[d, s] : channels)
      for (LONG j = 0; j < r.h; ++j) BlendRow(d[r.dy + j] + r.dx, s[r.sy + j] + r.sx, r.w, opacity);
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
  if (Qv_IsDepthOf<UBYTE>(dest.depth) && Qv_IsDepthOf<UBYTE>(src.depth))
    return BlitOfKind<UBYTE>(dest, src, r, opacity, to_undo);
  if (Qv_IsDepthOf<float>(dest.depth) && Qv_IsDepthOf<float>(src.depth))
    return BlitOfKind<float>(dest, src, r, opacity, to_undo);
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
