// The whole-image operations on image records: each takes the plane view of
// its records and runs the plane operation (arith_ops.cpp, arith_blit.cpp).
// The callers hold the image locks.
#include "Vls/lib/compose/blit.h"

#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/pixellock.h"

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

LONG Qv__MergeImagesViaAlphaAndTrans(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx,
                                     LONG sy, LONG w, LONG h, Qv_Image *alpha, UBYTE trans) {
  if (!dest || !src) return 0;
  return Qv__MergePlanesViaAlpha(Qv_ImagePlanesOf(dest), dx, dy, Qv_ImagePlanesOf(src), sx, sy,
                                 w, h, Qv_ImagePlanesOf(alpha), trans);
}

LONG Qv_RenderRectangle(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG, ULONG colour) {
  if (!image) return 0;
  const Qv_PixelHold writing(image, Qv_PixelAccess::Write);  // a view may be reading the record
  return Qv__RenderRectanglePlanes(Qv_ImagePlanesOf(image), x1, y1, x2, y2, colour);
}

void Qv_InvertImageFunc(Qv_Image *image) {
  if (!image || image->width == 0 || image->height == 0) return;
  Qv__InvertPlanes(Qv_ImagePlanesOf(image));
  const LONG x2 = LONG(image->width) - 1, y2 = LONG(image->height) - 1;
  Qv_CopyUndoToImageData(image, 0, 0, x2, y2, 0, 0);
  Qv_FullProcessImage(image);
  Qv_ModifiedAllImageData(image);
}

LONG Qv_CopyImageDataRGB(Qv_Image *image, LONG x, LONG y, LONG count, IPTR, UBYTE *r, UBYTE *g,
                         UBYTE *b) {
  if (!image) return 0;
  return Qv__CopyPlanesRGB(Qv_ImagePlanesOf(image), x, y, count, r, g, b);
}
