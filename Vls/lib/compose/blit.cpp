// The whole-image operations on image records: each takes the plane view of
// its records and runs the plane operation (arith_ops.cpp, arith_blit.cpp).
// The callers hold the image locks.
#include "Vls/lib/compose/blit.h"

#include <algorithm>
#include <cstdint>

#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/pixellock.h"
#include "host/exec/workers.h"

// Gathers sizes and plane pointers without copying pixels. The record still owns the planes, so a
// view must not outlive them or be kept across a reallocation. A null record gives an empty view,
// 0 by 0 with null planes.
Qv_ImagePlanes Qv_ImagePlanesOf(const Qv_Image *image) {
  Qv_ImagePlanes p;
  if (image == nullptr) return p;
  p.width = LONG(image->width);
  p.height = LONG(image->height);
  p.depth = image->depth;
  p.data_r = image->data_r, p.data_g = image->data_g, p.data_b = image->data_b;
  p.data_single = image->data_single;
  p.undo_r = image->undo_r, p.undo_g = image->undo_g, p.undo_b = image->undo_b;
  p.undo_single = image->undo_single;
  p.fdata_r = image->fdata_r, p.fdata_g = image->fdata_g, p.fdata_b = image->fdata_b;
  p.fdata_single = image->fdata_single;
  p.fundo_r = image->fundo_r, p.fundo_g = image->fundo_g, p.fundo_b = image->fundo_b;
  p.fundo_single = image->fundo_single;
  return p;
}

// A null record returns 0, the same answer as for rectangles that don't overlap, so callers can't
// tell the two apart.
LONG Qv_AddImageToImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx, LONG sy,
                        LONG w, LONG h) {
  if (!dest || !src) return 0;
  return Qv__AddPlanes(Qv_ImagePlanesOf(dest), dx, dy, Qv_ImagePlanesOf(src), sx, sy, w, h);
}

LONG Qv_SubtractImageFromImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx,
                               LONG sy, LONG w, LONG h) {
  if (!dest || !src) return 0;
  return Qv__SubtractPlanes(Qv_ImagePlanesOf(dest), dx, dy, Qv_ImagePlanesOf(src), sx, sy, w, h);
}

LONG Qv_MultiplyImageByImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx, LONG sy,
                             LONG w, LONG h) {
  if (!dest || !src) return 0;
  return Qv__MultiplyPlanes(Qv_ImagePlanesOf(dest), dx, dy, Qv_ImagePlanesOf(src), sx, sy, w, h);
}

LONG Qv_BlitImageToImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx, LONG sy,
                         LONG w, LONG h, LONG opacity, ULONG flags) {
  if (!dest || !src) return 0;
  return Qv__BlitPlanes(Qv_ImagePlanesOf(dest), dx, dy, Qv_ImagePlanesOf(src), sx, sy, w, h,
                        opacity, flags);
}

// Only dest and src are tested here. A null alpha goes on as an empty view with null planes, so
// the plane operation has to cope with it.
LONG Qv__MergeImagesViaAlphaAndTrans(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx,
                                     LONG sy, LONG w, LONG h, Qv_Image *alpha, UBYTE trans) {
  if (!dest || !src) return 0;
  return Qv__MergePlanesViaAlpha(Qv_ImagePlanesOf(dest), dx, dy, Qv_ImagePlanesOf(src), sx, sy,
                                 w, h, Qv_ImagePlanesOf(alpha), trans);
}

LONG Qv_RenderRectangle(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG, ULONG colour) {
  if (!image) return 0;
  // Taken before the view is built and kept until return, so it also covers the bands written by
  // the workers.
  const Qv_PixelHold writing(image, Qv_PixelAccess::Write);  // a view may be reading the record
  const Qv_ImagePlanes planes = Qv_ImagePlanesOf(image);
  // A large fill (a whole layer cleared for its rebuild) is written in row
  // bands on the worker pool; each band is the same fill over fewer rows.
  constexpr LONG kBandRows = 64;
  constexpr int64_t kBandedPixels = int64_t(1) << 20;
  // Corners are inclusive, hence the - 1: in an image of 3000 rows, y1 = -5 and y2 = 5000 become
  // 0..2999.
  const LONG top = std::max<LONG>(y1, 0), bottom = std::min<LONG>(y2, planes.height - 1);
  const LONG left = std::max<LONG>(x1, 0), right = std::min<LONG>(x2, planes.width - 1);
  // Small or empty fills pass the unclipped corners, leaving the plane fill to choose the return
  // value. The int64_t cast comes before the multiplication so that a huge area can't overflow
  // LONG.
  if (top > bottom || left > right || int64_t(bottom - top + 1) * (right - left + 1) < kBandedPixels)
    return Qv__RenderRectanglePlanes(planes, x1, y1, x2, y2, colour);
  // Bands share no rows, so workers never write the same pixel. The lambda captures locals by
  // reference and must not run after this function returns.
  auto band = [&](ULONG index, ULONG) {
    const LONG from = top + LONG(index) * kBandRows;
    Qv__RenderRectanglePlanes(planes, left, from, right, std::min(bottom, from + kBandRows - 1), colour);
  };
  // Rows 0..2999 give 2999 / 64 + 1 = 47 bands; the last starts at 2944 and is cut at 2999 by the
  // min above.
  Qv_RunBandsWith(ULONG((bottom - top) / kBandRows + 1), band);
  return 1;
}

void Qv_InvertImageFunc(Qv_Image *image) {
  // A zero size must leave here, or the inclusive corners below would become -1.
  if (!image || image->width == 0 || image->height == 0) return;
  Qv__InvertPlanes(Qv_ImagePlanesOf(image));
  const LONG x2 = LONG(image->width) - 1, y2 = LONG(image->height) - 1;
  // The inversion may have changed only the undo planes, so they are copied to the image data
  // before recompositing, and views are told last.
  Qv_CopyUndoToImageData(image, 0, 0, x2, y2, 0, 0);
  Qv_FullProcessImage(image);
  Qv_ModifiedAllImageData(image);
}

// On a null image r, g and b stay unwritten, so check the result before reading them.
LONG Qv_CopyImageDataRGB(Qv_Image *image, LONG x, LONG y, LONG count, IPTR, UBYTE *r, UBYTE *g,
                         UBYTE *b) {
  if (!image) return 0;
  return Qv__CopyPlanesRGB(Qv_ImagePlanesOf(image), x, y, count, r, g, b);
}
