// Qv_GetImageDataBelowLayer and the image lock's buffers; committing a
// layer's pending settings; the painted box of a paint layer.
//
// The lock's work buffer holds, one after the other, the row-pointer arrays
// of the image's depth and (for a composite) the composited rows. It grows
// when a request needs more and is kept for later requests on the same lock
// until Qv_CleanupImageLock.
#include "Vls/lib/compose/below.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "Qv/main_waitrule.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"

namespace {

bool IsFloat(ULONG depth) { return depth == 32 || depth == 96; }
bool IsColour(ULONG depth) { return depth == 24 || depth == 96; }
int ArrayCount(ULONG depth) { return IsColour(depth) ? 3 : 1; }
size_t ElementSize(ULONG depth) { return IsFloat(depth) ? sizeof(float) : 1; }

// Makes sure the lock's work buffer holds `bytes`, replacing a smaller one.
bool EnsureWork(Qv_ImageLock *lock, uint64_t bytes) {
  if (bytes > 0xFFFFFFFFull) return false;  // work_size is 32 bits
  if (lock->work && lock->work_size >= bytes) return true;
  std::free(lock->work);
  lock->work = std::calloc(1, size_t(bytes));
  lock->work_size = lock->work ? ULONG(bytes) : 0;
  return lock->work != nullptr;
}

// The planes of one plane set of a record, as generic row arrays: red,
// green, blue, single; 8-bit then float.
struct PlaneSet {
  void **p8[4];
  void **pf[4];
};

PlaneSet DataPlanes(const Qv_Image *im) {
  return {{reinterpret_cast<void **>(im->data_r), reinterpret_cast<void **>(im->data_g),
           reinterpret_cast<void **>(im->data_b), reinterpret_cast<void **>(im->data_single)},
          {reinterpret_cast<void **>(im->fdata_r), reinterpret_cast<void **>(im->fdata_g),
           reinterpret_cast<void **>(im->fdata_b), reinterpret_cast<void **>(im->fdata_single)}};
}

PlaneSet UndoPlanes(const Qv_Image *im) {
  return {{reinterpret_cast<void **>(im->undo_r), reinterpret_cast<void **>(im->undo_g),
           reinterpret_cast<void **>(im->undo_b), reinterpret_cast<void **>(im->undo_single)},
          {reinterpret_cast<void **>(im->fundo_r), reinterpret_cast<void **>(im->fundo_g),
           reinterpret_cast<void **>(im->fundo_b), reinterpret_cast<void **>(im->fundo_single)}};
}

// The lock's eight array slots in the same order.
void ***Slot(Qv_ImageLock *lock, bool fl, int ch) {
  void ***slots8[4] = {
      reinterpret_cast<void ***>(&lock->rows_r), reinterpret_cast<void ***>(&lock->rows_g),
      reinterpret_cast<void ***>(&lock->rows_b), reinterpret_cast<void ***>(&lock->rows_single)};
  void ***slotsf[4] = {
      reinterpret_cast<void ***>(&lock->frows_r), reinterpret_cast<void ***>(&lock->frows_g),
      reinterpret_cast<void ***>(&lock->frows_b), reinterpret_cast<void ***>(&lock->frows_single)};
  return fl ? slotsf[ch] : slots8[ch];
}

void ClearArrays(Qv_ImageLock *lock) {
  for (int ch = 0; ch < 4; ++ch) *Slot(lock, false, ch) = *Slot(lock, true, ch) = nullptr;
}

// All eight arrays straight from a plane set.
void PointAll(Qv_ImageLock *lock, const PlaneSet &set) {
  for (int ch = 0; ch < 4; ++ch) {
    *Slot(lock, false, ch) = set.p8[ch];
    *Slot(lock, true, ch) = set.pf[ch];
  }
}

// The channel indexes of a depth: red, green, blue, or single.
int Channel(ULONG depth, int i) { return IsColour(depth) ? i : 3; }

// Row arrays spanning y1..y2 (and every image row), laid out in work from
// `offset`: `count` arrays of n entries, each shifted so that entry y1 is
// its first element when y1 < 0. Returns the first array's entry 0 and the
// stride between arrays, in entries.
struct ArrayLayout {
  LONG lo;     // first entry index held
  uint64_t n;  // entries per array
};

ArrayLayout LayoutFor(LONG y1, LONG y2, LONG height) {
  const LONG lo = std::min<LONG>(y1, 0);
  const LONG hi = std::max<LONG>(y2, height - 1);
  return {lo, uint64_t(int64_t(hi) - lo + 1)};
}

void **ArrayBase(void *work, const ArrayLayout &l, int index) {
  return static_cast<void **>(work) + uint64_t(index) * l.n - l.lo;
}

// The arrays of the depth over a plane set with rows beyond the image
// repeating its edge rows. false when the work buffer cannot be had.
bool EdgeRepeatArrays(Qv_ImageLock *lock, ULONG depth, LONG height, const PlaneSet &set) {
  const ArrayLayout l = LayoutFor(lock->y1, lock->y2, height);
  const int arrays = ArrayCount(depth);
  if (!EnsureWork(lock, l.n * arrays * sizeof(void *))) return false;
  ClearArrays(lock);
  const bool fl = IsFloat(depth);
  for (int i = 0; i < arrays; ++i) {
    const int ch = Channel(depth, i);
    void **source = fl ? set.pf[ch] : set.p8[ch];
    if (!source) return false;
    void **rows = ArrayBase(lock->work, l, i);
    for (LONG y = l.lo; y < l.lo + LONG(l.n); ++y)
      rows[y] = source[std::clamp<LONG>(y, 0, height - 1)];
    *Slot(lock, fl, ch) = rows;
  }
  return true;
}

// Either the plane set's own arrays (rows inside the image) or edge-repeated
// ones.
bool PlaneArrays(Qv_ImageLock *lock, ULONG depth, LONG height, const PlaneSet &set) {
  if (lock->y1 >= 0 && lock->y2 < height) {
    PointAll(lock, set);
    return true;
  }
  return EdgeRepeatArrays(lock, depth, height, set);
}

// Rewrites the run of at least three digits that ends right before the
// last '.' of a file name with frame, zero-padded to the run's length.
// false when the name has no such run.
bool ReplaceFrameNumber(char *name, ULONG frame) {
  char *dot = std::strrchr(name, '.');
  if (!dot) return false;
  char *start = dot;
  while (start > name && start[-1] >= '0' && start[-1] <= '9') --start;
  const size_t digits = size_t(dot - start);
  if (digits < 3) return false;
  for (size_t i = digits; i-- > 0;) {
    start[i] = char('0' + frame % 10);
    frame /= 10;
  }
  return true;
}

// The frame of the lock from the frame cache, when the history code is
// linked in and can deliver it.
Qv_Image *SequenceFrame(Qv_ImageLock *lock) {
  Qv_Image *image = lock->image;
  if (lock->frame_image) return lock->frame_image;
  auto obtainFrame = Qv_GetImageHooks().ObtainCachedFrame;
  if (!obtainFrame) return nullptr;
  Qv_ImageBaseData *base = image->base ? image->base : Qv_ImageBase;
  if (!base || !base->FrameCache) return nullptr;
  char path[sizeof(image->path)];
  std::memcpy(path, image->path, sizeof(path));
  path[sizeof(path) - 1] = '\0';
  if (!ReplaceFrameNumber(path, lock->frame)) return nullptr;
  lock->frame_image = obtainFrame(base->FrameCache, path);
  return lock->frame_image;
}

// The composite of the layers below lock->layer over the undo data.
Qv_ImageLock *CompositeBelow(Qv_ImageLock *lock) {
  Qv_Image *image = lock->image;
  const ULONG depth = image->depth;
  if (depth != 24 && depth != 96) return nullptr;
  const LONG width = LONG(image->width), height = LONG(image->height);
  const bool fl = depth == 96;
  const size_t esize = ElementSize(depth);
  const PlaneSet undo = UndoPlanes(image);
  if (!(fl ? undo.pf[0] : undo.p8[0])) return nullptr;

  // Every row asked for maps onto an image row ry1..ry2; those are the
  // rows composited, so rows beyond the image repeat the composited edge.
  const LONG ry1 = std::clamp<LONG>(lock->y1, 0, height - 1);
  const LONG ry2 = std::clamp<LONG>(lock->y2, 0, height - 1);
  const LONG x1 = std::clamp<LONG>(lock->x1, 0, width - 1);
  const LONG x2 = std::clamp<LONG>(lock->x2, 0, width - 1);
  const uint64_t rows = uint64_t(ry2 - ry1 + 1);
  const uint64_t stride = (uint64_t(width) + 3) & ~uint64_t(3);
  const ArrayLayout l = LayoutFor(lock->y1, lock->y2, height);
  const uint64_t arrays_bytes = l.n * 3 * sizeof(void *);
  const uint64_t plane_bytes = rows * stride * esize;
  if (!EnsureWork(lock, arrays_bytes + plane_bytes * 3 + 1024)) return nullptr;

  ClearArrays(lock);
  auto *samples = static_cast<UBYTE *>(lock->work) + ((arrays_bytes + 63) & ~uint64_t(63));
  void **arrays[3];
  for (int ch = 0; ch < 3; ++ch) {
    void **rows_of = ArrayBase(lock->work, l, ch);
    UBYTE *plane = samples + uint64_t(ch) * plane_bytes;
    for (LONG y = l.lo; y < l.lo + LONG(l.n); ++y) rows_of[y] = nullptr;
    for (LONG y = lock->y1; y <= lock->y2; ++y) {
      const LONG ry = std::clamp<LONG>(y, 0, height - 1);
      rows_of[y] = plane + uint64_t(ry - ry1) * stride * esize;
    }
    // Only the requested columns of the undo rows are copied.
    const void *const *source = fl ? undo.pf[ch] : undo.p8[ch];
    for (LONG ry = ry1; ry <= ry2; ++ry)
      std::memcpy(static_cast<UBYTE *>(rows_of[ry]) + size_t(x1) * esize,
                  static_cast<const UBYTE *>(source[ry]) + size_t(x1) * esize,
                  size_t(x2 - x1 + 1) * esize);
    arrays[ch] = rows_of;
    *Slot(lock, fl, ch) = rows_of;
  }

  if (fl)
    Qv_ProcessImageBelowLayer32f(image, x1, ry1, x2, ry2, reinterpret_cast<float **>(arrays[0]),
                                 reinterpret_cast<float **>(arrays[1]),
                                 reinterpret_cast<float **>(arrays[2]), nullptr, lock->layer, 0);
  else
    Qv_ProcessImageBelowLayer(image, x1, ry1, x2, ry2, reinterpret_cast<UBYTE **>(arrays[0]),
                              reinterpret_cast<UBYTE **>(arrays[1]),
                              reinterpret_cast<UBYTE **>(arrays[2]), nullptr, lock->layer, 0);
  return lock;
}

}  // namespace

Qv_ImageLock *Qv_GetImageDataBelowLayer(Qv_ImageLock *lock) {
  if (!lock || !lock->image) return nullptr;
  Qv_Image *image = lock->image;
  const LONG height = LONG(image->height);
  if (height <= 0 || image->width == 0 || lock->y2 < lock->y1) return nullptr;
  if (int64_t(lock->y1) < -int64_t(QV_BELOW_MAX_OVERHANG) ||
      int64_t(lock->y2) >= int64_t(height) + QV_BELOW_MAX_OVERHANG)
    return nullptr;

  // The image as it stands: its image data. Rows beyond the image repeat
  // the image data's edge rows too (not the undo data, which lacks the
  // layers).
  if (!lock->layer) {
    if (PlaneArrays(lock, image->depth, height, DataPlanes(image))) return lock;
    return nullptr;
  }

  // Another frame of a sequence.
  if (lock->frame != image->frame && image->last_frame != 0) {
    if (Qv_Image *frame = SequenceFrame(lock)) {
      if (frame->height > 0 &&
          PlaneArrays(lock, frame->depth, LONG(frame->height), DataPlanes(frame)))
        return lock;
    }
  }

  // Nothing below the layer: the undo data.
  if (!prev_layer(lock->layer)) {
    if (PlaneArrays(lock, image->depth, height, UndoPlanes(image))) return lock;
    return nullptr;
  }
  return CompositeBelow(lock);
}

void Qv_FreeImageLock(Qv_ImageLock *lock) {
  if (lock && lock->image) lock->frame = lock->image->frame;
}

void Qv_CleanupImageLock(Qv_ImageLock *lock) {
  if (!lock) return;
  std::free(lock->work2);
  std::free(lock->work);
  lock->work2 = lock->work = nullptr;
  lock->work_size = 0;
  if (lock->frame_image) {
    Qv_ImageBaseData *base = Qv_ImageBase;
    auto releaseFrame = Qv_GetImageHooks().ReleaseCachedFrame;
    if (releaseFrame && base && base->FrameCache) releaseFrame(base->FrameCache, lock->frame_image);
    lock->frame_image = nullptr;
  }
}

// ---- layers ---------------------------------------------------------------------

void Qv_RetireLayerMode(ULONG mode) {
  if (!mode) return;
  if (Qv_WaitlessLocksHeld() > 0) Qv_AsyncDisposeObject(mode);
  else Qv_DisposeObject(mode);
}

void Qv_DoLayerDoesntNeedsFixing(Qv_Image *layer) {
  if (!layer) return;
  Qv_Image *owner = layer->owner;
  if (layer->pending_mode && owner && Qv_LockImageA(owner, QvImageLock_Exclusive, nullptr)) {
    ULONG old = 0;
    if (layer->pending_mode) {
      old = layer->mode;
      layer->mode = layer->pending_mode;
      std::memcpy(layer->mode_name, layer->pending_mode_name, sizeof(layer->mode_name));
      layer->mode_name[sizeof(layer->mode_name) - 1] = '\0';
      layer->pending_mode = 0;
      layer->pending_mode_name[0] = '\0';
    }
    Qv_UnlockImageA(owner, QvImageLock_Exclusive, nullptr);
    Qv_RetireLayerMode(old);
    // The committed mode learns its layer (and shows its panel while the
    // layer is current).
    if (layer->mode) Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
  }
  std::memcpy(layer->colour, layer->pending_colour, sizeof(layer->colour));
  std::memcpy(layer->fcolour, layer->pending_fcolour, sizeof(layer->fcolour));
  layer->needs_fixing = 0;
  if (owner && owner->kind == QvImageKind_ImageLayer) owner->needs_fixing = 0;
}

ULONG Qv__GetPaintLayerBoundingBox(Qv_Image *layer, LONG *x, LONG *y, LONG *width, LONG *height) {
  LONG bx = 0, by = 0, bw = 0, bh = 0;
  if (layer && layer->span_first && layer->span_last && layer->width > 0) {
    const LONG w = LONG(layer->width);
    LONG first_row = -1, last_row = -1, min_first = w, max_last = -1;
    for (LONG row = 0; row < LONG(layer->height); ++row) {
      const LONG f = layer->span_first[row], l = layer->span_last[row];
      if (f == w - 1 && l == 0) continue;  // never painted
      if (first_row < 0) first_row = row;
      last_row = row;
      min_first = std::min(min_first, f);
      max_last = std::max(max_last, l);
    }
    if (first_row >= 0 && max_last >= min_first) {
      bx = min_first;
      by = first_row;
      bw = max_last - min_first + 1;
      bh = last_row - first_row + 1;
    }
  }
  if (x) *x = bx;
  if (y) *y = by;
  if (width) *width = bw;
  if (height) *height = bh;
  return ULONG(bw) * ULONG(bh);
}
