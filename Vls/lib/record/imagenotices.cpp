// Modification notices: the calls by which code that changed pixels tells
// the rest of the system. For a layer they also widen its per-row dirty
// spans, which the pipeline uses to skip untouched rows and columns.
//
// While notify_hold is positive (around nested size changes) neither the
// notice nor the span update happens; held notices are dropped, not queued.
#include <algorithm>
#include <utility>

#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageinternal.h"

namespace {

LONG Clamp(LONG v, LONG lo, LONG hi) { return std::min(std::max(v, lo), hi); }

// Clamps a rectangle to the record; false when nothing of it is left.
bool ClampRect(const Qv_Image *image, LONG *x1, LONG *y1, LONG *x2, LONG *y2) {
  if (image->width == 0 || image->height == 0) return false;
  const LONG w = LONG(image->width) - 1, h = LONG(image->height) - 1;
  *x1 = Clamp(*x1, 0, w), *x2 = Clamp(*x2, 0, w);
  *y1 = Clamp(*y1, 0, h), *y2 = Clamp(*y2, 0, h);
  return *x1 <= *x2 && *y1 <= *y2;
}

bool IsLayer(const Qv_Image *image) {
  return image->kind == QvImageKind_PaintLayer || image->kind == QvImageKind_ImageLayer;
}

bool Held(const Qv_Image *image) { return image->notify_hold.load() >= 1; }

// The image whose notice being delivered on this thread tells of a change
// of how it is shown only; null within every other notice. Per thread: a
// notice is delivered on the thread that fires it, and one fired elsewhere
// meanwhile tells of pixels.
thread_local const Qv_Image *t_shown_only = nullptr;

// Delivers the notice with t_shown_only set to `shown_only` for its length.
void Fire(Qv_Image *image, const Qv_Image *shown_only, ULONG kind, LONG x1, LONG y1, LONG x2, LONG y2) {
  const Qv_Image *outer = std::exchange(t_shown_only, shown_only);
  Qv_DoNotify(Qv_GetImageHandle(image), Qv_ImageDataModified, kind, image, x1, y1, x2, y2, 0, 0);
  t_shown_only = outer;
}

}  // namespace

void Qv_ModifiedLayer(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!layer || !layer->span_first || !layer->span_last) return;
  if (!ClampRect(layer, &x1, &y1, &x2, &y2)) return;
  for (LONG y = y1; y <= y2; ++y) {
    layer->span_first[y] = std::min(layer->span_first[y], x1);
    layer->span_last[y] = std::max(layer->span_last[y], x2);
  }
}

void Qv_RedoLayerChanges(Qv_Image *layer) {
  if (layer && layer->owner) Qv_DoImageMethod(layer->owner, Qv_RefixLayer);
}

void Qv__FireImageDataModified(Qv_Image *image, ULONG kind, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (image) Fire(image, nullptr, kind, x1, y1, x2, y2);
}

void Qv__FireImageShownChanged(Qv_Image *image) {
  if (image) Fire(image, image, QvModified_All, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
}

BOOL Qv_ImageShownOnlyChanged(const Qv_Image *image) { return image && t_shown_only == image; }

void Qv_ModifiedImageData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!image || Held(image)) return;
  if (!ClampRect(image, &x1, &y1, &x2, &y2)) return;
  if (IsLayer(image)) Qv_ModifiedLayer(image, x1, y1, x2, y2);
  Qv__FireImageDataModified(image, QvModified_Rect, x1, y1, x2, y2);
}

void Qv_ModifiedAllImageData(Qv_Image *image) {
  if (!image || Held(image) || image->width == 0 || image->height == 0) return;
  const LONG x2 = LONG(image->width) - 1, y2 = LONG(image->height) - 1;
  if (IsLayer(image)) Qv_ModifiedLayer(image, 0, 0, x2, y2);
  Qv__FireImageDataModified(image, QvModified_All, 0, 0, x2, y2);
}

void Qv_ModifiedImageFormat(Qv_Image *image) {
  if (!image || Held(image) || image->width == 0 || image->height == 0) return;
  Qv__FireImageDataModified(image, QvModified_Format, 0, 0, LONG(image->width) - 1,
                            LONG(image->height) - 1);
}

namespace {

// A change of the followed record's pixels is a change of the follower's.
void PassOnChange(IPTR follower_handle, ULONG, ULONG, IPTR *values) {
  Qv_ImageRef follower = Qv_ImageFromHandle(ULONG(follower_handle));
  if (!follower) return;
  const ULONG kind = ULONG(values[0]);
  if (kind == QvModified_All) {
    Qv_ModifiedAllImageData(follower.get());
  } else if (kind == QvModified_Rect) {
    Qv_ModifiedImageData(follower.get(), Qv_WordToLONG(values[2]), Qv_WordToLONG(values[3]),
                         Qv_WordToLONG(values[4]), Qv_WordToLONG(values[5]));
  }
}

}  // namespace

IPTR Qv_FollowImageChanges(Qv_Image *follower, Qv_Image *followed) {
  if (!follower || !followed) return 0;
  return Qv_AddCallBackNotify(Qv_GetImageHandle(followed), Qv_ImageDataModified, Qv_EveryValue, PassOnChange,
                              Qv_GetImageHandle(follower));
}
