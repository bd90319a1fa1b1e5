// Deep copy of a record (Qv__CopyImage): its planes, colours, layers,
// placements and, for a top-level image, its place in the image list.
//
// Flags: 1 quick copy (no undo planes; the committed pixels are copied raw
// into the copy's image data and no mode is set), 2 without layers, 4 (a
// top-level image only) the size fields alone.
#include <cstring>

#include "Qv/FloatColour.h"
#include "Qv/StoredText.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageinternal.h"

using namespace qv_image;

namespace {

// Copies the rows of one plane into another of the same width and element.
void CopyPlaneRows(const void *from, void *to, ULONG rows, size_t bytes) {
  if (!from || !to) return;
  auto *const *src = static_cast<UBYTE *const *>(from);
  auto *const *dst = static_cast<UBYTE *const *>(to);
  for (ULONG y = 0; y < rows; ++y) std::memcpy(dst[y], src[y], bytes);
}

void CopyPlaneSet(const Qv_Image *source, const Planes &from, const Planes &to) {
  const size_t bytes = size_t(source->width) * (IsFloatDepth(source->depth) ? 4 : 1);
  for (int c = 0; c < 4; ++c) CopyPlaneRows(from.ch[c], to.ch[c], source->height, bytes);
}

// The pixels of the source in the copy (both of the same size and depth).
void CopyPixels(const Qv_Image *source, Qv_Image *copy, bool quick) {
  const Planes source_undo = UndoPlanes(source);
  const bool source_has_undo = KeyPlane(source_undo, source->depth) != nullptr;
  if (quick) {
    // The committed pixels: the undo data where there is one (colour
    // depths), else the image data.
    const bool from_undo = source_has_undo && IsColourDepth(source->depth);
    CopyPlaneSet(source, from_undo ? source_undo : DataPlanes(source), DataPlanes(copy));
    return;
  }
  CopyPlaneSet(source, DataPlanes(source), DataPlanes(copy));
  if (source_has_undo) {
    CopyPlaneSet(source, source_undo, UndoPlanes(copy));
  } else {
    Qv_CopyImageToUndoData(copy, 0, 0, LONG(copy->width) - 1, LONG(copy->height) - 1, 0, 0);
  }
}

void CopySpans(const Qv_Image *source, Qv_Image *copy) {
  if (!source->span_first || !copy->span_first) return;
  const size_t bytes = size_t(source->height) * sizeof(LONG);
  std::memcpy(copy->span_first, source->span_first, bytes);
  std::memcpy(copy->span_last, source->span_last, bytes);
}

void CopySettings(const Qv_Image *source, Qv_Image *copy) {
  std::memcpy(copy->colour, source->colour, sizeof(copy->colour));
  std::memcpy(copy->pending_colour, source->pending_colour, sizeof(copy->pending_colour));
  std::memcpy(copy->fcolour, source->fcolour, sizeof(copy->fcolour));
  std::memcpy(copy->pending_fcolour, source->pending_fcolour, sizeof(copy->pending_fcolour));
  copy->opacity[QvOpacity_Overall] = source->opacity[QvOpacity_Overall];
  copy->visible = source->visible;
}

// A mode's settings into the copy's mode of the same class.
void CopyModeSettings(ULONG to, ULONG from) {
  if (to && from && Qv_GetObjectClassID(to) == Qv_GetObjectClassID(from)) Qv_CopyObjectToObject(to, from);
}

// The copied layer paints as the source layer does: in its colour (adding
// the layer gave it the current colour) and with its modes and their
// settings. A mode set by name only waits to be taken on; the copy takes
// the mode in force at once, as nothing else would before it is shown.
void CopyLayerLook(Qv_Image *source, Qv_Image *layer_copy) {
  const bool float_colour = IsFloatDepth(layer_copy->root->depth);
  if (float_colour) {
    const Qv_FloatColourWords w = Qv_PackFloatColour(source->fcolour[0], source->fcolour[1], source->fcolour[2]);
    Qv_DoImageMethod(layer_copy, Qv_SetLayerColourFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
  } else {
    Qv_DoImageMethod(layer_copy, Qv_SetLayerColourRGB,
                     ULONG(source->colour[0]) | ULONG(source->colour[1]) << 8 | ULONG(source->colour[2]) << 16);
  }
  Qv_DoImageMethod(layer_copy, Qv_SetLayerMode, source->mode_name);
  Qv_DoLayerDoesntNeedsFixing(layer_copy);
  CopyModeSettings(layer_copy->mode, source->mode);
  if (!source->pending_mode_name[0]) return;
  Qv_DoImageMethod(layer_copy, Qv_SetLayerMode, source->pending_mode_name);
  CopyModeSettings(layer_copy->pending_mode, source->pending_mode);
}

void CopyLayers(Qv_Image *source, Qv_Image *copy, ULONG flags) {
  for (Qv_Image *layer = first_layer(source); layer; layer = next_layer(layer)) {
    Qv_Image *layer_copy = Qv__CopyImage(layer, flags);
    if (!layer_copy) continue;
    layer_copy->root = copy->root ? copy->root : copy;
    Qv_DoImageMethod(copy, Qv_AddLayer, layer_copy);
    Qv_DoImageMethod(copy, Qv_SetCurrentLayer, layer_copy);
    if (!(flags & QvCopy_Quick)) CopyLayerLook(layer, layer_copy);
  }
}

void CopyPaintLayerParts(Qv_Image *source, Qv_Image *copy, ULONG flags) {
  copy->pos = source->pos;
  copy->alpha_pos = source->alpha_pos;
  copy->secondary_pos = source->secondary_pos;
  CopySpans(source, copy);
  if (flags & QvCopy_Quick) return;
  Qv_DoImageMethod(copy, Qv_SetLayerMode, source->mode_name);
  Qv_DoImageMethod(copy, Qv_SetAlphaImage, source->alpha_image);
  Qv_DoImageMethod(copy, Qv_SetSecondaryImage, source->secondary_image);
}

}  // namespace

Qv_Image *Qv__CopyImage(Qv_Image *image, ULONG flags) {
  if (!image) return nullptr;
  auto *copy = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, image->kind, QvTAG_Done));
  if (!copy) return nullptr;
  Qv_ImageLockGuard lock(image, QvImageLock_Shared);
  if (!lock) {
    Qv_DisposeImageObject(copy);
    return nullptr;
  }
  const bool quick = flags & QvCopy_Quick;
  if ((flags & QvCopy_SizeOnly) && image->kind == QvImageKind_Image) {
    copy->width = image->width;
    copy->height = image->height;
    copy->depth = image->depth;
  } else {
    const ULONG alloc_flags = quick ? (QvImageFlag_NoUndo | QvImageFlag_Spans) : 0;
    if (!Qv_AllocImage(copy, image->width, image->height, image->depth, alloc_flags)) {
      Qv_DisposeImageObject(copy);
      return nullptr;
    }
    CopyPixels(image, copy, quick);
  }
  CopySettings(image, copy);
  if (!(flags & QvCopy_NoLayers)) CopyLayers(image, copy, flags);
  if (image->kind == QvImageKind_PaintLayer) CopyPaintLayerParts(image, copy, flags);
  if (image->kind == QvImageKind_ImageLayer && image->inner_layer) {
    if (Qv_Image *inner = Qv__CopyImage(image->inner_layer, flags)) {
      inner->owner = copy;
      copy->inner_layer = inner;
      Qv_FollowImageChanges(copy, inner);  // as a new image layer does
    }
  }
  if (image->kind == QvImageKind_Image && !image->owner && !quick) {
    if (image->media) Qv_DoImageMethod(copy, Qv_SetImageMedia, image->media);
    Qv_AddImageToList(copy);
    Qv_FullProcessImage(copy);
    Qv_DoImageMethod(copy, Qv_NewImageView);
  }
  return copy;
}
