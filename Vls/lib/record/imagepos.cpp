// Placements: the stored form, building the matrices from corner points,
// mapping points and rectangles, and composing a placement with the
// placement of its layer.
#include "Vls/lib/record/imagepos.h"

#include "Vls/lib/record/image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The stored form carries each double as its raw 64-bit pattern, so the reader rebuilds the same
// values only where double is the IEEE 754 64-bit type.
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

namespace {

// Byte offsets of the stored form, little-endian, no padding.
constexpr std::size_t kOffX = 0, kOffMatrix = 24, kOffInverse = 96, kOffBBox = 168,
                      kOffCorners = 184, kOffReserved = 216, kOffFlags = 228;
// The offsets follow from the field sizes: 6 words end at 24, each 9-double matrix takes 72 bytes
// (96, then 168), 4 box words end at 184, 8 corner words at 216 and 3 reserved words at 228. A
// changed field must move every offset after it.
static_assert(kOffFlags + 4 == QV_IMAGEPOS_STORED_SIZE);

// Shifting instead of copying memory keeps the stored bytes independent of the host's byte order:
// 0x01020304 is written as 04 03 02 01.
void PutU32(UBYTE *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = UBYTE(v >> (8 * i));
}
void PutU64(UBYTE *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = UBYTE(v >> (8 * i));
}
uint32_t GetU32(const UBYTE *p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
uint64_t GetU64(const UBYTE *p) {
  uint64_t v = 0;
  // Each byte is widened before the shift, because shifts of up to 56 bits do not fit the int it
  // would otherwise promote to.
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// Truncation toward zero into 32 bits. Points far outside any image (or a
// non-finite value from a degenerate matrix) saturate instead of being
// undefined; NaN becomes 0.
LONG TruncToLong(double v) {
  // NaN is the only value unequal to itself. It has to be caught first, since both range tests
  // below are false for it and the final cast would be undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<LONG>::max();
  if (v <= -2147483648.0) return std::numeric_limits<LONG>::min();
  return LONG(v);
}

LONG Saturate(int64_t v) {
  if (v > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (v < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return LONG(v);
}

// The sum is formed in 64 bits, so 2147483647 + 1 stays at 2147483647 instead of overflowing.
LONG AddSaturating(LONG a, LONG b) { return Saturate(int64_t(a) + b); }

// (x + 0.5, y + 0.5) through m, truncated.
void MapPixelCentre(const double *m, LONG *x, LONG *y) {
  // Mapping the centre keeps small rounding errors from changing the pixel: under an identity
  // matrix pixel 7 becomes 7.5 and truncates back to 7, where a bare 7 could come out as 6.999 and
  // give 6.
  const double X = *x + 0.5, Y = *y + 0.5;
  const double u = m[0] * X + m[1] * Y + m[2];
  const double v = m[3] * X + m[4] * Y + m[5];
  const double w = m[6] * X + m[7] * Y + m[8];
  if (w == 1.0) {  // affine: no division
    *x = TruncToLong(u);
    *y = TruncToLong(v);
  } else {
    // A w of zero yields infinity or NaN here, which TruncToLong turns into a LONG limit or 0.
    const double rw = 1.0 / w;
    *x = TruncToLong(u * rw);
    *y = TruncToLong(v * rw);
  }
}

}  // namespace

void Qv_WriteImagePos(const Qv_ImagePos *pos, UBYTE *out) {
  const LONG head[6] = {pos->x, pos->y, pos->width, pos->height, pos->image_width,
                        pos->image_height};
  for (int i = 0; i < 6; ++i) PutU32(out + kOffX + 4 * i, uint32_t(head[i]));
  // One loop fills two separate blocks: the last matrix entry sits at 24 + 64 = 88 and ends at 96,
  // where the inverse begins.
  for (int i = 0; i < 9; ++i) {
    PutU64(out + kOffMatrix + 8 * i, std::bit_cast<uint64_t>(pos->matrix[i]));
    PutU64(out + kOffInverse + 8 * i, std::bit_cast<uint64_t>(pos->inverse[i]));
  }
  for (int i = 0; i < 4; ++i) PutU32(out + kOffBBox + 4 * i, uint32_t(pos->bbox[i]));
  for (int i = 0; i < 8; ++i) PutU32(out + kOffCorners + 4 * i, uint32_t(pos->corners[i]));
  for (int i = 0; i < 3; ++i) PutU32(out + kOffReserved + 4 * i, pos->reserved[i]);
  PutU32(out + kOffFlags, pos->flags);
}

BOOL Qv_ReadImagePos(const UBYTE *in, std::size_t length, Qv_ImagePos *pos) {
  if (in == nullptr || length < QV_IMAGEPOS_STORED_SIZE) return FALSE;
  // Fields are gathered in a local record, so a refused input leaves the caller's *pos untouched.
  Qv_ImagePos read;
  // The order of these pointers must match head in Qv_WriteImagePos, as the stored words carry no
  // names.
  LONG *head[6] = {&read.x, &read.y, &read.width, &read.height, &read.image_width,
                   &read.image_height};
  for (int i = 0; i < 6; ++i) *head[i] = LONG(GetU32(in + kOffX + 4 * i));
  for (int i = 0; i < 9; ++i) {
    read.matrix[i] = std::bit_cast<double>(GetU64(in + kOffMatrix + 8 * i));
    read.inverse[i] = std::bit_cast<double>(GetU64(in + kOffInverse + 8 * i));
    // A damaged record must not bring NaN or infinity into the sampling lines.
    if (!std::isfinite(read.matrix[i]) || !std::isfinite(read.inverse[i])) return FALSE;
  }
  for (int i = 0; i < 4; ++i) read.bbox[i] = LONG(GetU32(in + kOffBBox + 4 * i));
  for (int i = 0; i < 8; ++i) read.corners[i] = LONG(GetU32(in + kOffCorners + 4 * i));
  for (int i = 0; i < 3; ++i) read.reserved[i] = GetU32(in + kOffReserved + 4 * i);
  read.flags = GetU32(in + kOffFlags);
  *pos = read;
  return TRUE;
}

void Qv_InitMatrixTransformSize(LONG width, LONG height, LONG x0, LONG y0, LONG x1, LONG y1,
                                LONG x2, LONG y2, LONG x3, LONG y3, double *matrix,
                                double *inverse) {
  if (width <= 0 || height <= 0) return;  // no image to normalise by
  double square_to_quad[9];
  Qv__SquareToQuadMatrix(x0, y0, x1, y1, x2, y2, x3, y3, square_to_quad);
  Qv__MatrixIdentity(matrix);
  // Pixel coordinates are brought into the unit square before the quad mapping applies: with width
  // 200, x = 100 becomes 0.5.
  Qv__MatrixScale(matrix, 1.0 / width, 1.0 / height);
  Qv__MatrixMultiply(square_to_quad, matrix);
  Qv__MatrixInvert(matrix, inverse);
}

void Qv_TransformPoint(const Qv_ImagePos *pos, LONG *x, LONG *y) {
  // Without the projective flag only the x and y offset counts, and the matrix is not read.
  if (!(pos->flags & QV_IMAGEPOS_PROJECTIVE)) {
    *x = AddSaturating(*x, pos->x);
    *y = AddSaturating(*y, pos->y);
    return;
  }
  MapPixelCentre(pos->matrix, x, y);
}

void Qv_UnTransformPoint(const Qv_ImagePos *pos, LONG *x, LONG *y) {
  // The offset is subtracted in 64 bits rather than negated and added, since the lowest LONG has
  // no positive counterpart.
  if (!(pos->flags & QV_IMAGEPOS_PROJECTIVE)) {
    *x = Saturate(int64_t(*x) - pos->x);
    *y = Saturate(int64_t(*y) - pos->y);
    return;
  }
  MapPixelCentre(pos->inverse, x, y);
}

void Qv_TransformBoundingBox(const Qv_ImagePos *pos, LONG *x1, LONG *y1, LONG *x2, LONG *y2) {
  if (!(pos->flags & QV_IMAGEPOS_PROJECTIVE)) {
    *x1 = AddSaturating(*x1, pos->x);
    *x2 = AddSaturating(*x2, pos->x);
    *y1 = AddSaturating(*y1, pos->y);
    *y2 = AddSaturating(*y2, pos->y);
    return;
  }
  // All four corners are mapped because a rotation or perspective can make any of them the
  // outermost; mapping just two opposite ones could give too small a box.
  LONG px[4] = {*x1, *x2, *x1, *x2};
  LONG py[4] = {*y1, *y1, *y2, *y2};
  for (int i = 0; i < 4; ++i) Qv_TransformPoint(pos, &px[i], &py[i]);
  *x1 = *x2 = px[0];
  *y1 = *y2 = py[0];
  for (int i = 1; i < 4; ++i) {
    if (px[i] < *x1) *x1 = px[i];
    if (px[i] > *x2) *x2 = px[i];
    if (py[i] < *y1) *y1 = py[i];
    if (py[i] > *y2) *y2 = py[i];
  }
}

void Qv_ComposeImagePos(const Qv_ImagePos *layer_pos, LONG image_width, LONG image_height,
                        const Qv_ImagePos *source, Qv_ImagePos *result) {
  // The result may be the source itself, in which case the copy is skipped and the composition
  // happens in place.
  if (result != source) *result = *source;
  if (!(source->flags & QV_IMAGEPOS_PROJECTIVE) && !(layer_pos->flags & QV_IMAGEPOS_PROJECTIVE))
    return;  // both plain: the pipeline adds the two offsets itself

  LONG *c = result->corners;
  // The source's corners must be valid even when it is plain, because a projective layer alone is
  // enough to reach this step.
  for (int i = 0; i < 4; ++i) Qv_TransformPoint(layer_pos, &c[2 * i], &c[2 * i + 1]);
  // The matrices are rebuilt from the mapped, truncated corners instead of multiplying the two
  // placements, so they agree with the corners stored beside them.
  Qv_InitMatrixTransformSize(image_width, image_height, c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                             c[7], result->matrix, result->inverse);

  LONG bx1 = c[0], by1 = c[1], bx2 = c[0], by2 = c[1];
  for (int i = 1; i < 4; ++i) {
    bx1 = std::min(bx1, c[2 * i]);
    bx2 = std::max(bx2, c[2 * i]);
    by1 = std::min(by1, c[2 * i + 1]);
    by2 = std::max(by2, c[2 * i + 1]);
  }
  result->bbox[0] = bx1;
  result->bbox[1] = by1;
  result->bbox[2] = bx2;
  result->bbox[3] = by2;
  result->x = bx1;
  result->y = by1;
  // The box is inclusive, hence the + 1: 10 to 19 is 10 wide.
  result->width = LONG(int64_t(bx2) - bx1 + 1);
  result->height = LONG(int64_t(by2) - by1 + 1);

  // Corners run top left, top right, bottom left, bottom right. A 100 x 50 image at (10,20),
  // (109,20), (10,69), (109,69) meets every condition, so its flag is cleared and the offset 10,
  // 20 is used from then on.
  const bool upright = c[0] == c[4] && c[1] == c[3] && c[2] == c[6] && c[5] == c[7] &&
                       result->width == image_width && result->height == image_height;
  if (upright)
    result->flags &= ~QV_IMAGEPOS_PROJECTIVE;
  else
    result->flags |= QV_IMAGEPOS_PROJECTIVE;
}

// ---- on image records ------------------------------------------------------

void Qv_InitMatrixTransform(const Qv_Image *image, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2,
                            LONG y2, LONG x3, LONG y3, double *matrix, double *inverse) {
  // With no image or an empty one, both output matrices keep their previous contents.
  if (image == nullptr || image->width == 0 || image->height == 0) return;
  Qv_InitMatrixTransformSize(LONG(image->width), LONG(image->height), x0, y0, x1, y1, x2, y2, x3,
                             y3, matrix, inverse);
}

void Qv_TransformImagePosByLayerPos(const Qv_Image *layer, const Qv_Image *image,
                                    const Qv_ImagePos *source, Qv_ImagePos *result) {
  if (!layer || !image || !source || !result) return;
  // The image's size is passed, not the layer's, because the corners being mapped are those of the
  // image.
  Qv_ComposeImagePos(&layer->pos, LONG(image->width), LONG(image->height), source, result);
}
