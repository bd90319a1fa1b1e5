// The size-change protocol of a record: Qv_BeginNewImageSize,
// Qv_EndNewImageSize and Qv_AbortNewImageSize.
//
// Begin takes the exclusive image lock and makes new image data planes,
// keeping the previous pixels where the caller can read them: in the undo
// slots (a paint layer, or a record without undo planes: the old image data
// planes move there) or in the undo planes themselves (an image with undo
// planes: they hold the committed pixels at the old size). The caller writes
// the new pixels, then calls End, which installs the new size, or Abort.
//
// End makes everything it needs before it changes anything, so a failed End
// leaves the record exactly as Begin left it (with the lock released), and a
// following Abort can still roll back. Abort takes the lock again itself when
// End already released it.
#include <cstdlib>
#include <cstring>

#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageinternal.h"
#include "Vls/lib/record/selection.h"

using namespace qv_image;

namespace {

enum : ULONG { kResizeNone = 0, kResizeBegun = 1, kResizeEndFailed = 2 };

// Rows of a single image data plane made by a size change: depth 32 gets
// height + 2, depth 8 height + 4 as at allocation.
ULONG SingleRowsAfterResize(ULONG depth, ULONG height) {
  return depth == 32 ? height + 2 : height + 4;
}

bool HasUndoPlanes(const Qv_Image *image) {
  return KeyPlane(UndoPlanes(image), image->depth) != nullptr;
}

void FreeSelectionOutline(Qv_Image *image) {
  Qv_Image *selection = image->selection;
  if (!selection || !Qv_LockImageA(selection, QvImageLock_Exclusive, nullptr)) return;
  Qv_FreeImageData(selection->outline);
  selection->outline = nullptr;
  Qv_UnlockImageA(selection, QvImageLock_Exclusive, nullptr);
}

void ClearTempLines(Qv_Image *im) {
  im->line_a_r = im->line_a_g = im->line_a_b = im->line_a_single = nullptr;
  im->line_b_r = im->line_b_g = im->line_b_b = im->line_c = im->line_d = nullptr;
  im->fline_a_r = im->fline_a_g = im->fline_a_b = im->fline_a_single = nullptr;
  im->fline_b_r = im->fline_b_g = im->fline_b_b = im->fline_c = im->fline_d = nullptr;
}

// The newest action of the record's history drops its snapshot image.
void DropActionSnapshot(Qv_Image *image) {
  if (!image->history) return;
  ULONG newest = ULONG(Qv_DoMethod(image->history, Qv_GetFirstItem, 0));
  if (newest) Qv_DoMethod(newest, Qv_FreeActionSnapshot, 0);
}

void Recomposite(Qv_Image *image, bool redraw) {
  Qv_FullProcessImage(image);
  if (!redraw) return;
  if (auto redrawImage = Qv_GetImageHooks().FullRedrawImage) redrawImage(image);
}

}  // namespace

BOOL Qv_BeginNewImageSize(Qv_Image *image, ULONG width, ULONG height) {
  if (!image || !IsPlaneDepth(image->depth) || !Qv_CheckImageSize(width, height, image->depth))
    return FALSE;
  // Held from here until the size change ends (Qv_EndNewImageSize or
  // Qv_AbortNewImageSize) once it has begun; released on every failure.
  Qv_ImageLockGuard lock(image, QvImageLock_Exclusive);
  if (!lock) return FALSE;
  if (image->resize_state != kResizeNone) return FALSE;  // a size change is already under way
  FreeSelectionOutline(image);

  const ULONG depth = image->depth;
  const bool move_old = image->kind == QvImageKind_PaintLayer || !HasUndoPlanes(image);
  if (move_old) {
    Planes fresh;
    if (!AllocData(width, height, depth, SingleRowsAfterResize(depth, height), &fresh)) return FALSE;
    // Undo slots of a record without undo data are empty; anything left
    // there would be lost when the previous planes take the slots.
    Planes stale = UndoPlanes(image);
    FreePlanes(stale);
    SetUndoPlanes(image, DataPlanes(image));
    SetDataPlanes(image, fresh);
    InitTempLines(image, height);
  } else {
    Planes old = DataPlanes(image);
    FreePlanes(old);
    SetDataPlanes(image, Planes{});
    Planes fresh;
    if (!AllocData(width, height, depth, SingleRowsAfterResize(depth, height), &fresh)) {
      // Remake blank planes at the old size; the next recomposite restores
      // them from the undo data.
      if (AllocData(image->width, image->height, depth, 0, &fresh)) {
        SetDataPlanes(image, fresh);
        InitTempLines(image, image->height);
      }
      return FALSE;
    }
    SetDataPlanes(image, fresh);
    InitTempLines(image, height);
  }
  image->resize_moved = move_old ? 1 : 0;
  image->resize_state = kResizeBegun;
  lock.Keep();
  return TRUE;
}

BOOL Qv_EndNewImageSize(Qv_Image *image, ULONG width, ULONG height) {
  if (!image || image->resize_state != kResizeBegun) return FALSE;
  // The lock Begin kept; released when End returns, done or failed.
  Qv_ImageLockGuard lock(image, QvImageLock_Exclusive, Qv_ImageLockGuard::Adopt{});
  const ULONG depth = image->depth;
  const bool layer = image->kind != QvImageKind_Image;
  const bool paint_layer = image->kind == QvImageKind_PaintLayer;
  const bool colour = IsColourDepth(depth);
  const bool want_undo = !paint_layer && !(image->flags & QvImageFlag_NoUndo) &&
                         (colour || image->kind == QvImageKind_Image);

  // Make everything first; nothing of the record changes until all is here.
  LONG *span_first = nullptr, *span_last = nullptr;
  Planes undo;
  UBYTE *rgb_line = nullptr;
  bool ok = true;
  if (layer || image->span_first) ok = AllocSpans(width, height, &span_first, &span_last);
  if (ok && want_undo) ok = AllocUndo(width, height, depth, height + 2, &undo);
  if (ok && colour) ok = (rgb_line = AllocRgbLine(width)) != nullptr;
  if (!ok) {
    std::free(span_first);
    std::free(span_last);
    FreePlanes(undo);
    std::free(rgb_line);
    image->resize_state = kResizeEndFailed;
    return FALSE;
  }

  const ULONG old_width = image->width, old_height = image->height;
  image->width = width;
  image->height = height;
  if (span_first) {
    std::free(image->span_first);
    std::free(image->span_last);
    image->span_first = span_first;
    image->span_last = span_last;
  }
  image->pos.width = image->pos.image_width = LONG(width);
  image->pos.height = image->pos.image_height = LONG(height);

  // The previous planes: handed to the snapshot (colour images whose
  // history action asked for them) or freed.
  Planes previous = UndoPlanes(image);
  SetUndoPlanes(image, Planes{});
  Qv_Image *snapshot = image->snapshot;
  if (!paint_layer && colour && snapshot && snapshot->depth == depth && !previous.Empty()) {
    Planes old = DataPlanes(snapshot);
    FreePlanes(old);
    SetDataPlanes(snapshot, previous);
    snapshot->width = old_width;
    snapshot->height = old_height;
    // These planes have exactly height rows: no spare rows for scratch lines.
    ClearTempLines(snapshot);
    image->snapshot = nullptr;
  } else {
    FreePlanes(previous);
  }
  if (want_undo) SetUndoPlanes(image, undo);
  if (colour) {
    std::free(image->rgb_line);
    image->rgb_line = rgb_line;
  }
  InitTempLines(image, height);
  image->resize_state = kResizeNone;
  image->resize_moved = 0;
  // A selection of the old size would go on limiting painting to its old
  // extent, and shows no outline at the new size: it goes, as with Select
  // None, and everything may be painted.
  if (!layer && image->selection &&
      (image->selection->width != width || image->selection->height != height))
    Qv_DisposeSelection(image);

  // A layer's content is all new: every row of it is marked changed.
  if (layer) Qv_ModifiedLayer(image, 0, 0, LONG(width) - 1, LONG(height) - 1);
  if (paint_layer) return TRUE;
  Qv_CopyImageToUndoData(image, 0, 0, LONG(width) - 1, LONG(height) - 1, 0, 0);
  Recomposite(image, false);
  // Told once the lock is free: a view fits itself on its window's thread,
  // which takes the lock to measure and draw while this thread waits.
  lock.Release();
  Qv_ModifiedImageFormat(image);
  return TRUE;
}

BOOL Qv_AbortNewImageSize(Qv_Image *image) {
  if (!image) return FALSE;
  DropActionSnapshot(image);
  if (image->resize_state == kResizeNone) return FALSE;
  // Begin's lock is still held, unless a failed End released it.
  const bool relock = image->resize_state == kResizeEndFailed;
  Qv_ImageLockGuard lock = relock ? Qv_ImageLockGuard(image, QvImageLock_Exclusive)
                                  : Qv_ImageLockGuard(image, QvImageLock_Exclusive, Qv_ImageLockGuard::Adopt{});
  if (!lock) return FALSE;

  const ULONG depth = image->depth;
  BOOL ok = TRUE;
  if (image->resize_moved) {
    // The previous planes wait in the undo slots: put them back exactly.
    Planes fresh = DataPlanes(image);
    FreePlanes(fresh);
    SetDataPlanes(image, UndoPlanes(image));
    SetUndoPlanes(image, Planes{});
    InitTempLines(image, image->height);
  } else {
    // The undo data holds the committed pixels at the record's size: remake
    // the image data at that size and bring them back.
    Planes fresh = DataPlanes(image);
    FreePlanes(fresh);
    SetDataPlanes(image, Planes{});
    const ULONG single_rows = IsColourDepth(depth) ? 0 : image->height + 2;
    if (AllocData(image->width, image->height, depth, single_rows, &fresh)) {
      SetDataPlanes(image, fresh);
      InitTempLines(image, image->height);
      Qv_CopyUndoToImageData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
    } else {
      ok = FALSE;
    }
  }
  image->resize_state = kResizeNone;
  image->resize_moved = 0;
  lock.Release();
  if (ok) {
    if (image->kind == QvImageKind_Image) {
      Recomposite(image, true);
    } else if (Qv_Image *owner = image->owner) {
      // A layer: its owner shows it again.
      Recomposite(owner, true);
    }
  }
  return ok;
}
