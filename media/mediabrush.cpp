// The paint medium's brush: size and aspect, the buffers, the elliptical or
// master-image brush, and its turn and softening.
//
// The 8-bit (or colour) brush and the float brush are made from the same
// description and go through the same turn and softening, so they keep one
// size: a dab reads either within its own rows and columns.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Vls/Image.h"
#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "media/mediaengine.h"
#include "modes/GaussianBlurMode.h"

namespace {

// Brushes are records without an image thread: kind 0 with spans, so they
// keep undo planes, which turning and blurring read.
Qv_Image *MakeBrushRecord(LONG w, LONG h, ULONG depth) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image) return nullptr;
  if (!Qv_AllocImage(image, ULONG(w), ULONG(h), depth, QvImageFlag_Spans)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  return image;
}

// Float images are on from level 32; a level never set (0) means the
// default, which is on.
bool FloatAllowed() {
  return !Qv_ImageBase || Qv_ImageBase->FloatLevel == 0 || Qv_ImageBase->FloatLevel >= 32;
}

void CommitWhole(Qv_Image *image) {
  if (image) Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
}

// The ellipse into every channel of the record.
template <class T>
void RenderEllipseRecord(Qv_Image *image) {
  const Qv_PlaneSet<T> p = Qv_DataPlanes<T>(*image);
  for (T **rows : {p.r, p.g, p.b, p.single})
    if (rows) Qv_RenderEllipseBrush(rows, LONG(image->width), LONG(image->height));
}

void RenderEllipse(Qv_Image *image) {
  if (!image) return;
  if (Qv_IsDepthOf<UBYTE>(image->depth))
    RenderEllipseRecord<UBYTE>(image);
  else
    RenderEllipseRecord<float>(image);
  CommitWhole(image);
}

// The float brush as the 8-bit brush's values over 255 (where the master
// image's depth has no direct float scaling).
void FloatFromBytes(Qv_Image *fbrush, const Qv_Image *brush) {
  if (!fbrush || !brush || brush->depth != 8 || fbrush->depth != 32) return;
  const LONG w = std::min(LONG(fbrush->width), LONG(brush->width));
  const LONG h = std::min(LONG(fbrush->height), LONG(brush->height));
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) fbrush->fdata_single[y][x] = brush->data_single[y][x] / 255.0f;
}

IPTR RenderFromMaster(Qv_RootMediaObject *self) {
  if (self->alpha_brush && self->alpha_image) {
    Qv__ScaleImageToImage(self->alpha_brush, self->alpha_image, QvScale_Smooth);
    CommitWhole(self->alpha_brush);
  }
  BOOL ok;
  if (self->width != 1) {
    ok = Qv__ScaleImageToImage(self->brush, self->master, QvScale_Smooth);
  } else if (self->brush->depth == 8 && self->master->depth == 24) {
    // One pixel: the green value at the master's centre, never 0.
    const UBYTE g = self->master->data_g[self->master->height / 2][self->master->width / 2];
    self->brush->data_single[0][0] = g ? g : 255;
    ok = TRUE;
  } else {
    ok = FALSE;
  }
  CommitWhole(self->brush);
  if (self->fbrush) {
    if (self->width == 1 || !Qv__ScaleImageToImage(self->fbrush, self->master, QvScale_Smooth))
      FloatFromBytes(self->fbrush, self->brush);
    CommitWhole(self->fbrush);
  }
  return ok ? 1 : 0;
}

// Softening: a canvas s pixels wider on every side, centred on the brush,
// then the blur of radius s. Centred, a symmetric brush stays symmetric.
void Soften(Qv_Image *image, LONG s, ULONG blur) {
  if (!image) return;
  CommitWhole(image);
  if (!Qv__CropImage(image, -s, -s, LONG(image->width) + 2 * s, LONG(image->height) + 2 * s, 0)) return;
  CommitWhole(image);
  if (blur) Qv_ProcessImageWithMode(image, blur);
}

// Any buffer that must keep the brush's size gets the same canvas unblurred.
void Widen(Qv_Image *image, LONG s) {
  if (image) Qv__CropImage(image, -s, -s, LONG(image->width) + 2 * s, LONG(image->height) + 2 * s, 0);
}

void Turn(Qv_Image *image, LONG degrees) {
  if (image) Qv__RotateImage(image, degrees * 100, QvRotate_Smooth | QvRotate_NoProgress);
}

}  // namespace

template <class T>
void Qv_RenderEllipseBrush(T **rows, LONG w, LONG h) {
  for (LONG y = 0; y < h; ++y) std::memset(rows[y], 0, size_t(w) * sizeof(T));
  if (w == 1 && h == 1) {
    rows[0][0] = std::is_same_v<T, float> ? T(1) : T(255);
    return;
  }
  // d = dx^2 H / W + dy^2 W / H against R = hw x hh: the ellipse through
  // the brush's half sizes, full strength at the centre, 0 at the rim.
  const int64_t hw = w / 2, hh = h / 2, r = hw * hh;
  for (LONG row = 0; row <= hh && row < h; ++row) {
    const int64_t dy = hh - row;
    T *out = rows[row];
    for (LONG j = 0; j <= hw && j < w; ++j) {
      const int64_t dx = hw - j;
      const int64_t d = dx * dx * h / w + dy * dy * w / h;
      if (d >= r) continue;
      T v;
      if constexpr (std::is_same_v<T, float>)
        v = float(std::pow(double(r - d) / double(r), 2.2));
      else
        v = UBYTE((r - d) * 255 / r);
      out[j] = v;
      out[w - 1 - j] = v;
    }
    if (h - 1 - row != row) std::memcpy(rows[h - 1 - row], out, size_t(w) * sizeof(T));
  }
}
template void Qv_RenderEllipseBrush<UBYTE>(UBYTE **, LONG, LONG);
template void Qv_RenderEllipseBrush<float>(float **, LONG, LONG);

void Qv__MediaDisposeImage(Qv_Image *&image) {
  if (image) Qv_DisposeImageObject(image);
  image = nullptr;
}

void Qv__MediaFreeBrush(Qv_RootMediaObject *self) {
  Qv_MediaHold hold(self);
  if (self->brush_given)
    self->brush = nullptr;  // the caller's: never ours to free
  else
    Qv__MediaDisposeImage(self->brush);
  self->brush_given = 0;
  Qv__MediaDisposeImage(self->alpha_brush);
  Qv__MediaDisposeImage(self->fbrush);
}

void Qv__MediaGiveBrush(Qv_RootMediaObject *self, Qv_Image *brush) {
  Qv_MediaHold hold(self);
  if (brush == self->brush) return;
  if (!self->brush_given) Qv__MediaDisposeImage(self->brush);
  self->brush = brush;
  self->brush_given = brush ? 1 : 0;
}

IPTR Qv__MediaAllocBrush(Qv_RootMediaObject *self) {
  const LONG w = self->width, h = self->height;
  self->brush = MakeBrushRecord(w, h, self->image_mode ? 24 : 8);
  self->brush_given = 0;
  // Smear dabs pick the pixels up into a buffer of their own, sized to the
  // brush as turned and softened; the medium keeps none between dabs.
  if (self->brush && self->alpha_image) self->alpha_brush = MakeBrushRecord(w, h, 24);
  if (FloatAllowed()) self->fbrush = MakeBrushRecord(w, h, self->image_mode ? 96 : 32);
  return 1;
}

IPTR Qv__MediaRenderBrush(Qv_RootMediaObject *self) {
  if (!self->brush) return 0;
  if (self->master) return RenderFromMaster(self);
  RenderEllipse(self->brush);
  RenderEllipse(self->fbrush);
  return 1;
}

IPTR Qv__MediaSetSize(Qv_RootMediaObject *self, LONG size) {
  Qv_MediaHold hold(self);
  size = std::clamp<LONG>(size, 1, QvMediaMaxSize);
  // The panels read the size on their windows' threads without the hold.
  std::atomic_ref<LONG>(self->size).store(size, std::memory_order_relaxed);
  LONG w = size, h = size;
  if (self->master && self->master->width)
    h = LONG(int64_t(self->master->height) * size / LONG(self->master->width));
  if (self->squash < 1)
    w = (self->squash + 100) * w / 100;
  else
    h = (100 - self->squash) * w / 100;
  self->width = std::max<LONG>(w, 1);
  self->height = std::clamp<LONG>(h, 1, QvMediaMaxSize);

  const ULONG top = Qv_GetTopMostObject(self->header.Handle);
  Qv_DoMethod(top, Qv_FreeMediaBrush);
  if (Qv_DoMethod(top, Qv_AllocMediaBrush) && self->brush) Qv_DoMethod(top, Qv_RenderMediaBrush);
  if (!self->brush) return 0;

  if (self->angle) {
    Turn(self->brush, self->angle);
    Turn(self->fbrush, self->angle);
    Turn(self->alpha_brush, self->angle);
  }
  if (const LONG s = self->softness) {
    if (!self->blur_mode) self->blur_mode = Qv_CreateObject("GaussianBlurMode");
    if (!self->blur_mode) return 0;
    Qv_DoMethod(self->blur_mode, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(float(s)));
    Soften(self->brush, s, self->blur_mode);
    Soften(self->fbrush, s, self->blur_mode);
    Widen(self->alpha_brush, s);
  }
  return 1;
}
