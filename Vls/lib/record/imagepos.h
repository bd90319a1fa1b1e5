// Placement of a layer in its image (or of a secondary, alpha or selection
// image on its layer): a plain offset or a projective transform given by
// where the four corners of the placed image land.
//
// Corner points are pixel positions: a placement reset to a w x h image has
// corners (0,0), (w-1,0), (0,h-1), (w-1,h-1). The matrices work on
// continuous coordinates, a pixel (x, y) being represented by its centre
// (x + 0.5, y + 0.5).
//
// The record is also stored in the native file format (a layer's placement
// record). In memory it is an ordinary struct; on disk it is 232 bytes,
// little-endian, written and read field by field with Qv_WriteImagePos and
// Qv_ReadImagePos, never by dumping the struct.
#pragma once

#include <cstddef>

#include "host/exec/types.h"
#include "Vls/lib/compose/matrix.h"

struct Qv_Image;

// flags
constexpr ULONG QV_IMAGEPOS_PROJECTIVE = 1u << 0;  // use the matrices, else plain offset

struct Qv_ImagePos {
  LONG x = 0;             // left of the placed area in the owner (offset when plain)
  LONG y = 0;             // top of the placed area
  LONG width = 0;         // width of the placed area (bounding box after a transform)
  LONG height = 0;        // height of the placed area
  LONG image_width = 0;   // width of the placed image at the last reset
  LONG image_height = 0;  // height of the placed image at the last reset
  double matrix[9] = {};   // placed-image pixel coordinates -> owner coordinates
  double inverse[9] = {};  // owner coordinates -> placed-image pixel coordinates
  LONG bbox[4] = {};       // x1, y1, x2, y2 of the placed area in the owner, inclusive
  LONG corners[8] = {};    // top-left x,y, top-right x,y, bottom-left x,y, bottom-right x,y
  ULONG reserved[3] = {};
  ULONG flags = 0;         // QV_IMAGEPOS_PROJECTIVE
};

// Size of the stored form.
constexpr std::size_t QV_IMAGEPOS_STORED_SIZE = 232;

// Stored form: out receives exactly QV_IMAGEPOS_STORED_SIZE bytes.
void Qv_WriteImagePos(const Qv_ImagePos *pos, UBYTE *out);
// Reads the stored form from in (length bytes available). Returns FALSE, with
// *pos untouched, when fewer than QV_IMAGEPOS_STORED_SIZE bytes are given or
// when a matrix element is not finite (a damaged file).
BOOL Qv_ReadImagePos(const UBYTE *in, std::size_t length, Qv_ImagePos *pos);

// Builds matrix so that the rectangle of image (its width x height) lands on
// the quadrilateral top-left (x0,y0), top-right (x1,y1), bottom-left (x2,y2),
// bottom-right (x3,y3), and inverse its inverse (left unchanged when the
// quadrilateral is degenerate). A null image does nothing.
void Qv_InitMatrixTransform(const Qv_Image *image, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2,
                            LONG y2, LONG x3, LONG y3, double *matrix, double *inverse);
// The same for an image of the given size (what the function above calls).
void Qv_InitMatrixTransformSize(LONG width, LONG height, LONG x0, LONG y0, LONG x1, LONG y1,
                                LONG x2, LONG y2, LONG x3, LONG y3, double *matrix,
                                double *inverse);

// Maps a point of the placed image into the owner.
void Qv_TransformPoint(const Qv_ImagePos *pos, LONG *x, LONG *y);
// Maps a point of the owner back into the placed image.
void Qv_UnTransformPoint(const Qv_ImagePos *pos, LONG *x, LONG *y);
// Replaces an inclusive rectangle of the placed image by the bounding box of
// its image in the owner.
void Qv_TransformBoundingBox(const Qv_ImagePos *pos, LONG *x1, LONG *y1, LONG *x2, LONG *y2);

// Composes the placement source of image on layer with the layer's own
// placement (layer->pos), giving result: a placement of image in the layer's
// owner. result may be source.
void Qv_TransformImagePosByLayerPos(const Qv_Image *layer, const Qv_Image *image,
                                    const Qv_ImagePos *source, Qv_ImagePos *result);
// The same given the layer's placement and the image's size.
void Qv_ComposeImagePos(const Qv_ImagePos *layer_pos, LONG image_width, LONG image_height,
                        const Qv_ImagePos *source, Qv_ImagePos *result);
