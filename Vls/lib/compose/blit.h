// Whole-image arithmetic and blits: copy one image into another (with an
// opacity, or into the undo planes), add, subtract or multiply one into
// another, merge through an alpha image, fill a rectangle, invert; and the
// line helpers they are built from.
//
// Rectangles are a destination position (dx, dy), a source position
// (sx, sy) and a size (w, h): source pixel (sx + i, sy + j) meets
// destination pixel (dx + i, dy + j). Only pairs inside both images take
// part; negative positions simply clip. The operations take no locks (the
// callers hold the image locks of both images), and none redraws or
// notifies except Qv_InvertImageFunc. Colours are 0x00BBGGRR words.
//
// The work is done on a Qv_ImagePlanes view (the sizes, depth and planes of
// a record); the Qv_Image forms take the view of their records.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// The planes of a record as the operations see them (field names as in
// Qv_Image). Depth 8: data_single / undo_single; 24: data_r, _g, _b /
// undo_r, _g, _b; 32: fdata_single / fundo_single; 96: fdata_r, _g, _b /
// fundo_r, _g, _b.
struct Qv_ImagePlanes {
  LONG width = 0, height = 0;
  ULONG depth = 0;
  UBYTE **data_r = nullptr, **data_g = nullptr, **data_b = nullptr, **data_single = nullptr;
  UBYTE **undo_r = nullptr, **undo_g = nullptr, **undo_b = nullptr, **undo_single = nullptr;
  float **fdata_r = nullptr, **fdata_g = nullptr, **fdata_b = nullptr,
        **fdata_single = nullptr;
  float **fundo_r = nullptr, **fundo_g = nullptr, **fundo_b = nullptr,
        **fundo_single = nullptr;
};

Qv_ImagePlanes Qv_ImagePlanesOf(const Qv_Image *image);

// Flags of the blit.
enum : ULONG { QvBlit_ToUndo = 0x1 };  // write the destination's undo planes

// ---- image operations (1 when they ran; 0 when nothing overlaps, a plane is
// missing or the pair of depths is not handled) ------------------------------

// 8<-8, 24<-24, 24<-8 (grey into each channel): d = min(255, d + s);
// 32<-8: d + s / 255; 32<-32: d + s (no upper limit).
LONG Qv_AddImageToImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx, LONG sy,
                        LONG w, LONG h);
// 8<-8, 24<-24, 24<-8: max(0, d - s); 32<-8: max(0, d - s / 255); 32<-32: max(0, d - s).
LONG Qv_SubtractImageFromImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx,
                               LONG sy, LONG w, LONG h);
// 8<-8, 24<-24, 24<-8: d x s / 255 truncated; 32<-32, 96<-96, 96<-32: d x min(s, 1).
LONG Qv_MultiplyImageByImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx, LONG sy,
                             LONG w, LONG h);
// Copies src into dest's data planes (or undo planes with QvBlit_ToUndo);
// the 8-bit and float colour pairs at an opacity other than 255 blend by it.
LONG Qv_BlitImageToImage(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx, LONG sy,
                         LONG w, LONG h, LONG opacity, ULONG flags);
// 24<-24: each channel merged by the alpha image's single plane at the
// source pixel and trans. 24<-8 and 8<-8 do nothing and return 1.
LONG Qv__MergeImagesViaAlphaAndTrans(Qv_Image *dest, LONG dx, LONG dy, Qv_Image *src, LONG sx,
                                     LONG sy, LONG w, LONG h, Qv_Image *alpha, UBYTE trans);
// Opaque fill of the rectangle (clamped to the image) with the colour; the
// opacity is not used. 0 for a null image or x2 < 0 or y2 < 0, else 1.
LONG Qv_RenderRectangle(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG opacity,
                        ULONG colour);
// Inverts the committed pixels (the undo planes, or the data planes of an
// image without them), copies them into the image data, recomposites and
// tells the views.
void Qv_InvertImageFunc(Qv_Image *image);

// The same operations on plane views.
LONG Qv__AddPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                   LONG sx, LONG sy, LONG w, LONG h);
LONG Qv__SubtractPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                        LONG sx, LONG sy, LONG w, LONG h);
LONG Qv__MultiplyPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                        LONG sx, LONG sy, LONG w, LONG h);
LONG Qv__BlitPlanes(const Qv_ImagePlanes &dest, LONG dx, LONG dy, const Qv_ImagePlanes &src,
                    LONG sx, LONG sy, LONG w, LONG h, LONG opacity, ULONG flags);
LONG Qv__MergePlanesViaAlpha(const Qv_ImagePlanes &dest, LONG dx, LONG dy,
                             const Qv_ImagePlanes &src, LONG sx, LONG sy, LONG w, LONG h,
                             const Qv_ImagePlanes &alpha, UBYTE trans);
LONG Qv__RenderRectanglePlanes(const Qv_ImagePlanes &image, LONG x1, LONG y1, LONG x2, LONG y2,
                               ULONG colour);
// Inverts the undo planes, or the data planes when there are none.
void Qv__InvertPlanes(const Qv_ImagePlanes &image);

// ---- line helpers (d is changed in place; count elements) ------------------

void SaturateAddByteArray(UBYTE *d, const UBYTE *s, LONG count);
// 16 bytes a step with unsigned saturating adds, then byte by byte.
void SaturateAddByteArrayMMX(UBYTE *d, const UBYTE *s, LONG count);
void SaturateSubByteArray(UBYTE *d, const UBYTE *s, LONG count);
// d = d x s / 255, truncated.
void MultiplyByteArray(UBYTE *d, const UBYTE *s, LONG count);
// d = d x min(s, 1); a NaN multiplier counts as 1.
void MultiplyFloatArraySat(float *d, const float *s, LONG count);
// d = d + (((s - d) x ((opacity x 257) & 0xFFFF) + 257) >> 16): 255 takes s,
// 0 keeps d. Opacities outside 0..255 are taken as the nearer end.
void Qv__MergeByteArray(UBYTE *d, const UBYTE *s, LONG count, LONG opacity);
// With T = (trans x 257) & 0xFFFF: d = d + ((((alpha x T) >> 8) & 0xFFFF) x (s - d) + 257) >> 16.
void MergeDataViaAlphaAndTrans(UBYTE *d, const UBYTE *s, const UBYTE *alpha, UBYTE trans,
                               LONG count);
// d = d + alpha x trans x (s - d).
void MergeDataViaAlphaAndTrans32f(float *d, const float *s, const float *alpha, float trans,
                                  LONG count);
void Qv_SetChannelData32f(float *d, LONG count, float value);
// Splits count interleaved red, green, blue byte triples into three arrays.
void Qv_SplitRGB(UBYTE *r, UBYTE *g, UBYTE *b, const UBYTE *rgb, LONG count);
// Copies count pixels of row y from column x of an 8-bit image into three
// byte arrays (a grey image into all three). 0 when the row is outside the
// image or the image is not 8-bit; the span is cut at the right edge.
LONG Qv_CopyImageDataRGB(Qv_Image *image, LONG x, LONG y, LONG count, IPTR ignored, UBYTE *r,
                         UBYTE *g, UBYTE *b);
LONG Qv__CopyPlanesRGB(const Qv_ImagePlanes &image, LONG x, LONG y, LONG count, UBYTE *r,
                       UBYTE *g, UBYTE *b);
