// The selection of an image and the target of an operation (see
// selection.h).
#include "Vls/lib/record/selection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Qv/main.h"
#include "Vls/lib/display/selectionoutline.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

// The selection's plane depth for an image: float images get a float mask.
ULONG MaskDepth(const Qv_Image *image) { return image->depth == 96 || image->depth == 32 ? 32 : 8; }

// Makes, locks and attaches a new empty selection; 0 when any step fails
// (then nothing is attached).
Qv_Image *CreateSelection(Qv_Image *image, ULONG mode) {
  auto *selection = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, image->kind, QvTAG_Done));
  if (!selection) return nullptr;
  // Per-row spans and no undo planes; a record with spans gets no thread.
  if (!Qv_AllocImage(selection, image->width, image->height, MaskDepth(image),
                     QvImageFlag_NoUndo | QvImageFlag_Spans)) {
    Qv_DisposeImageObject(selection);
    return nullptr;
  }
  if (!Qv_LockImageA(selection, mode, nullptr)) {
    Qv_DisposeImageObject(selection);
    return nullptr;
  }
  if (!Qv__AllocSelectionOutline(selection)) {
    Qv_UnlockImageA(selection, mode, nullptr);
    Qv_DisposeImageObject(selection);
    return nullptr;
  }
  Qv_ResetImagePos(selection, &image->selection_pos);
  image->selection = selection;
  // The mask's change notices reach the image as Qv_SelectionModified.
  const IPTR v = Qv_TriggerValue;
  image->selection_notify =
      Qv_AddNotify(Qv_GetImageHandle(selection), Qv_ImageDataModified, Qv_EveryValue,
                   Qv_GetImageHandle(image), 7, Qv_SelectionModified, v, v, v, v, v, v);
  return selection;
}

template <class T>
void FillMask(T *const *rows, ULONG width, ULONG height, T value) {
  for (ULONG y = 0; y < height; ++y) std::fill(rows[y], rows[y] + width, value);
}

template <class T>
void InvertMask(T *const *rows, ULONG width, ULONG height, T full) {
  for (ULONG y = 0; y < height; ++y) {
    for (ULONG x = 0; x < width; ++x) rows[y][x] = T(full - rows[y][x]);
  }
}

void FillSelection(Qv_Image *selection) {
  if (selection->depth == 32) FillMask(selection->fdata_single, selection->width, selection->height, 1.0f);
  else FillMask(selection->data_single, selection->width, selection->height, UBYTE(255));
}

void InvertSelectionMask(Qv_Image *selection) {
  if (selection->depth == 32) InvertMask(selection->fdata_single, selection->width, selection->height, 1.0f);
  else InvertMask(selection->data_single, selection->width, selection->height, UBYTE(255));
}

// Whole-mask commands: lock exclusively (made when missing), change,
// unlock, then tell the image (after the unlock: its handler recomposites
// and rebuilds the outline over the box under the selection's lock).
template <class Change>
void ChangeWholeSelection(Qv_Image *image, Change change) {
  Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Exclusive);
  if (!selection) return;
  change(selection);
  Qv_UnlockSelection(image, QvImageLock_Exclusive);
  Qv_ModifiedAllImageData(selection);
}

// A step of the history when its action class is there: it names the
// image's selection, not this mask, which Select None may drop while the
// step stays (performed here, recorded once the selection is unlocked: the
// history takes the image's lock, which comes before the selection's).
// Else the same inversion done here.
void InvertSelection(Qv_Image *image) {
  if (const ULONG action = Qv_CreateObject("InvertImageAction", Qv_SetActionImage, image, QvTAG_Done)) {
    Qv_DoMethod(action, Qv_SetActionPaintTarget, QvTarget_Selection);
    if (!Qv_DoMethod(action, Qv_PerformAction) || !Qv_AddImageAction(image, action, 0)) Qv_DisposeObject(action);
    return;
  }
  ChangeWholeSelection(image, InvertSelectionMask);
}

}  // namespace

Qv_Image *Qv_LockSelection(Qv_Image *image, ULONG mode) {
  if (!image) return nullptr;
  if (Qv_Image *selection = image->selection) {
    if (!Qv_LockImageA(selection, mode, nullptr)) return nullptr;
    // A size change freed the outline: build it again.
    if (!selection->outline && Qv__AllocSelectionOutline(selection)) Qv__RebuildSelectionOutline(selection);
    if (!selection->outline) {
      Qv_UnlockImageA(selection, mode, nullptr);
      return nullptr;
    }
    return selection;
  }
  if (mode == QvImageLock_SharedInner) return nullptr;
  return CreateSelection(image, mode);
}

BOOL Qv_UnlockSelection(Qv_Image *image, ULONG mode) {
  if (!image || !image->selection) return 0;
  return Qv_UnlockImageA(image->selection, mode, nullptr);
}

void Qv_DisposeSelection(Qv_Image *image) {
  if (!image || !image->selection) return;
  Qv_Image *selection = image->selection;
  // Refused while the selection is being disposed already.
  if (!Qv_LockImageA(selection, QvImageLock_Exclusive, nullptr)) return;
  image->selection = nullptr;
  Qv_RemoveNotify(Qv_GetImageHandle(selection), image->selection_notify);
  image->selection_notify = 0;
  Qv_UnlockImageA(selection, QvImageLock_Exclusive, nullptr);
  Qv_DisposeImageObject(selection);
}

Qv_Image *Qv_LockTargetImage(Qv_Image *image, ULONG flags, ULONG mode) {
  if (!image) return nullptr;
  if (flags & QvTarget_Layer) return image->current_layer;
  if (flags & QvTarget_Selection) return Qv_LockSelection(image, mode);
  return nullptr;
}

BOOL Qv_UnlockTargetImage(Qv_Image *image, ULONG flags, ULONG mode) {
  if (!image) return 0;
  if ((flags & QvTarget_Selection) && !(flags & QvTarget_Layer)) Qv_UnlockSelection(image, mode);
  return 1;
}

ULONG Qv_HandleSelectionCommand(Qv_Image *image, ULONG id, IPTR *) {
  if (!image) return 0;
  switch (id) {
    case Qv_SelectAll: ChangeWholeSelection(image, FillSelection); return 0;
    case Qv_SelectNone: Qv_DisposeSelection(image); return 1;
    case Qv_InvertSelection: InvertSelection(image); return 0;
    default: return 0;
  }
}

void Qv__AddLineToTransparency(Qv_Image *, LONG x, LONG y, UBYTE *transparency, const UBYTE *media,
                               UBYTE *const *selectionRows, LONG strength, LONG count) {
  if (!transparency || !media || count <= 0) return;
  const UBYTE *limit = selectionRows ? selectionRows[y] + x : nullptr;
  for (LONG i = 0; i < count; ++i) {
    const int64_t m = media[i];
    int64_t add;
    if (limit) {
      const int64_t s = limit[i];
      add = (std::min<int64_t>(strength, s) * m * s) >> 16;
    } else {
      add = (m * strength) >> 8;
    }
    transparency[i] = UBYTE(std::clamp<int64_t>(transparency[i] + add, 0, 255));
  }
}

void Qv__AddLineToTransparency(Qv_Image *, LONG x, LONG y, float *transparency, const float *media,
                               float *const *selectionRows, float strength, LONG count) {
  if (!transparency || !media || count <= 0) return;
  const float *limit = selectionRows ? selectionRows[y] + x : nullptr;
  for (LONG i = 0; i < count; ++i) {
    const float weight = limit ? limit[i] * strength : strength;
    const float t = transparency[i] + weight * media[i];
    // NaN ends up at 0, like any value below the range.
    transparency[i] = t > 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
  }
}
