// Image class: layer order, placement, visibility, fixing and the pixel
// commands of a layer (clear, fill, invert, delete). Edits that belong in
// the history are made as actions, recorded and performed.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/FileRequest.h"
#include "Vls/ImageInternal.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/exec/exec.h"

namespace {

constexpr LONG kFillAll = -1;
// A texture loads as a bare record (0x10), without messages (4).
constexpr ULONG kLoadBareQuiet = 0x14;

LONG Clamp(LONG v, LONG lo, LONG hi) { return std::min(std::max(v, lo), hi); }

Qv_Image *ListOwner(Qv_Image *layer) { return layer ? layer->owner : nullptr; }

// A layer shown, hidden or put in a new order is a finished edit, as a
// stroke is once the button is let go: the root image tells the
// thumbnails, which do not follow the boxes of the recomposite.
void TellEdited(Qv_Image *layer) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_LayerEdited, layer);
}

// ---- order ---------------------------------------------------------------------

// Moves the layer after `after` (first when null) in its owner's list,
// under the exclusive lock of its top-level image, then recomposites the
// area the layer covers and tells the views.
IPTR MoveLayerAfter(Qv_Image *layer, Qv_Image *after) {
  Qv_Image *owner = ListOwner(layer);
  if (!owner || after == layer || !layer->node.ln_Succ) return 0;
  Qv_Image *lock_image = Qv_RootImageOf(layer);
  {
    Qv_ImageLockGuard locked(lock_image, QvImageLock_Exclusive);
    if (!locked) return 0;
    Remove(&layer->node);
    if (after && after->node.ln_Succ) Insert(&owner->layers, &layer->node, &after->node);
    else AddHead(&owner->layers, &layer->node);
  }
  Qv__RecompositeLayerBox(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
  TellEdited(layer);
  return 0;
}

IPTR LayerToTop(Qv_Image *layer) {
  Qv_Image *owner = ListOwner(layer);
  if (!owner || !next_layer(layer)) return 0;
  return MoveLayerAfter(layer, last_layer(owner));
}

IPTR RaiseLayer(Qv_Image *layer) {
  Qv_Image *above = next_layer(layer);
  return above ? MoveLayerAfter(layer, above) : 0;
}

IPTR LowerLayer(Qv_Image *layer) {
  Qv_Image *below = prev_layer(layer);
  return below ? MoveLayerAfter(layer, prev_layer(below)) : 0;
}

IPTR LayerToBottom(Qv_Image *layer) { return prev_layer(layer) ? MoveLayerAfter(layer, nullptr) : 0; }

// ---- placement and visibility ------------------------------------------------

// The owner's committed pixels come back over the box, the owner is
// recomposited there and the views are told.
void RestoreOwnerBox(Qv_Image *owner, LONG x1, LONG y1, LONG x2, LONG y2) {
  const LONG w = LONG(owner->width) - 1, h = LONG(owner->height) - 1;
  x1 = Clamp(x1, 0, w), x2 = Clamp(x2, 0, w), y1 = Clamp(y1, 0, h), y2 = Clamp(y2, 0, h);
  if (x1 > x2 || y1 > y2) return;
  Qv_CopyUndoToImageData(owner, x1, y1, x2, y2, x1, y1);
  Qv_ProcessImage(owner, x1, y1, x2, y2);
  Qv_ModifiedImageData(owner, x1, y1, x2, y2);
}

IPTR MoveLayer(Qv_Image *layer, LONG x, LONG y) {
  Qv_Image *owner = layer->owner;
  if (!owner) return 0;
  const Qv_ImagePos old = layer->pos;
  Qv_MoveImagePos(layer, &layer->pos, x, y);
  const Qv_ImagePos &now = layer->pos;
  const LONG x1 = std::min(old.x, now.x), y1 = std::min(old.y, now.y);
  const LONG x2 = std::max(old.x, now.x) + std::max(old.width, now.width);
  const LONG y2 = std::max(old.y, now.y) + std::max(old.height, now.height);
  if (layer->kind == QvImageKind_ImageLayer) Qv_ModifiedLayer(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
  RestoreOwnerBox(owner, x1, y1, x2, y2);
  return 0;
}

IPTR ShowLayer(Qv_Image *layer) {
  layer->visible = 1;
  Qv_ModifiedAllImageData(layer);
  TellEdited(layer);
  return 0;
}

IPTR HideLayer(Qv_Image *layer) {
  layer->visible = 0;
  Qv_Image *root = Qv_RootImageOf(layer);
  if (root && root != layer) {
    LONG x1 = 0, y1 = 0, x2 = LONG(layer->width) - 1, y2 = LONG(layer->height) - 1;
    Qv_TransformBoundingBox(&layer->pos, &x1, &y1, &x2, &y2);
    const LONG w = LONG(root->width) - 1, h = LONG(root->height) - 1;
    Qv_CopyUndoToImageData(root, Clamp(x1, 0, w), Clamp(y1, 0, h), Clamp(x2, 0, w), Clamp(y2, 0, h),
                           Clamp(x1, 0, w), Clamp(y1, 0, h));
  }
  Qv_ModifiedAllImageData(layer);
  TellEdited(layer);
  return 0;
}

// ---- fixing ----------------------------------------------------------------------

IPTR Collapse(Qv_Image *image, ULONG method, ULONG flag) {
  Qv_Image *layer = image->current_layer;
  if (!layer) return 0;
  const ULONG action = Qv__MakeAction("CollapseAction", image, layer);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetActionQualifier, flag ? 2 : 1);
  Qv_DoMethod(action, Qv_SetCollapseActionMethod, method);
  // A collapse that baked nothing (its lock or its undo data refused) is
  // no step of the history.
  if (!Qv_DoMethod(action, Qv_PerformAction) || !Qv_AddImageAction(Qv_RootImageOf(layer), action, 0))
    Qv_DisposeObject(action);
  return 0;
}

// Whether the record is a paint layer of the image (a layer named in a
// queued request may have gone since).
bool IsPaintLayerOf(Qv_Image *image, const Qv_Image *layer) {
  for (Qv_Image *l = first_layer(image); l; l = next_layer(l))
    if (l == layer) return l->kind == QvImageKind_PaintLayer;
  return false;
}

// Recomposites a paint layer band by band (a tenth of its rows, at least
// 10), reporting progress, and stops at once when a newer request waits on
// the image's port; the image thread then runs it again once its port is
// empty (the newer request may have nothing to redraw). Without a layer named it is the current paint layer,
// over all its rows; a named layer (a mode's change) over its painted rows
// and columns only.
IPTR RefixLayer(Qv_Image *image, Qv_Image *named) {
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked) return 0;
  if (named && !IsPaintLayerOf(image, named)) return 0;
  Qv_Image *paint = named ? named : image->paint_layer;
  // A named layer's pixels are as they were (its mode changed); the
  // current layer's may have changed before it was asked for.
  const ULONG kind = named ? QvModified_Mode : QvModified_Rect;
  if (!(image->flags & QvImageFlag_Allocated) || !paint) return 0;
  LONG x = 0, top = 0, width = LONG(paint->width), rows = LONG(paint->height);
  if (named && !Qv__GetPaintLayerBoundingBox(paint, &x, &top, &width, &rows)) {
    Qv_DoLayerDoesntNeedsFixing(paint);
    return 0;
  }
  LONG band = rows / 10;
  if (band < 11) band = 10;
  Qv_DoImageNotify(image, Qv_ProgressStart, Qv_GetCatalogString(kTextProcessing));
  Qv_DoLayerDoesntNeedsFixing(paint);
  // Other threads' composites of the image read the flag as they go.
  std::atomic_ref<ULONG>(image->abort_check).store(1);
  const LONG end = top + rows;
  bool gave_way = false;
  LONG y = top;
  for (; y < end; y += band) {
    Qv_ImageLockGuard band_lock(image, QvImageLock_SharedInner);
    if (!band_lock) break;
    if ((gave_way = Qv_CheckImageMsgPort(image))) break;
    Qv__FireImageDataModified(paint, kind, x, y, x + width - 1, std::min(y + band, end) - 1);
    Qv_DoImageNotify(image, Qv_ProgressUpdate, y - top, rows, 0);
  }
  std::atomic_ref<ULONG>(image->abort_check).store(0);
  if (gave_way) Qv__OweImageRefix(image, named);
  else if (y >= end) Qv__ImageRefixDone(image, named);
  Qv_DoImageNotify(image, Qv_ProgressEnd);
  return 0;
}

// ---- pixel commands ------------------------------------------------------------

IPTR FillLayer(Qv_Image *image, Qv_Image *layer, LONG operand, CONST_STRPTR name) {
  if (!layer) layer = image->paint_layer;
  if (!layer) return 0;
  Qv_Image *root = Qv_RootImageOf(layer);
  const ULONG action = Qv__MakeAction("FillImageAction", root, layer);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetActionName, name);
  Qv_DoMethod(action, Qv_SetFillActionOperand, operand);
  if (!Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  Qv_DoMethod(action, Qv_PerformAction);
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_LayerEdited, image);
  return 0;
}

// Fills the whole record with the colour; a paint layer has its owner
// recompose it, an image commits and shows the new pixels.
IPTR FillLayerData(Qv_Image *image, ULONG colour) {
  if (LONG(image->flags) <= 0) return 0;
  const LONG x2 = LONG(image->width) - 1, y2 = LONG(image->height) - 1;
  Qv_RenderRectangle(image, 0, 0, x2, y2, 255, colour);
  if (image->kind == QvImageKind_PaintLayer) {
    Qv_ModifiedLayer(image, 0, 0, x2, y2);
    if (image->owner) Qv_DoImageMethod(image->owner, Qv_RefixLayer);
    return 0;
  }
  Qv_CopyImageToUndoData(image, 0, 0, x2, y2, 0, 0);
  Qv_FullProcessImage(image);
  Qv_ModifiedAllImageData(image);
  return 0;
}

// A smudge's pixels not yet fixed lie in the image's planes only, and the
// compositor leaves the image alone until they are: they are fixed first,
// or an inverted layer would not show and an inverted image would lose them.
IPTR Invert(Qv_Image *image, Qv_Image *layer) {
  if (layer) Qv_BringLayerUpToDate(layer);
  else Qv_FixEditedPixels(image);
  const ULONG action = Qv__MakeAction("InvertImageAction", image, layer);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_PerformAction);
  if (!Qv_AddImageAction(image, action, 0)) Qv_DisposeObject(action);
  else if (!layer) Qv_DoMethod(action, Qv_SetActionLayer, 0);
  // An inverted layer changes the picture as a stroke does, in one go.
  if (layer) TellEdited(layer);
  return 0;
}

IPTR DisposeLayer(Qv_Image *layer) {
  if (!layer) return 0;
  const ULONG action = Qv__MakeAction("DisposeImageAction", Qv_RootImageOf(layer), layer);
  if (!action) return 0;
  if (!Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  Qv_DoMethod(action, Qv_PerformAction);
  return 0;
}

// ---- layers and textures from files --------------------------------------------

// Asks for a file to load as a layer, in the folder of the last load (the
// save folder follows it when LoadSetsSave is on). The joined path, or
// empty when the user cancelled.
std::string AskLayerFile() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return {};
  std::string drawer = Qv_GetBaseText(base, &Qv_ImageBaseData::LoadPath);
  std::string file = Qv_GetBaseText(base, &Qv_ImageBaseData::LoadName);
  const TagItem done[] = {{QvTAG_Done, 0}};
  if (!Qv_FileRequestPaths(Qv_GetCatalogString(kTextLoadLayer), &drawer, &file, nullptr, 0, done) ||
      file.empty())
    return {};
  Qv_SetLoadFolder(base, drawer.c_str());
  Qv_SetBaseText(base, &Qv_ImageBaseData::LoadName, file.c_str());
  std::string path = drawer;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + file;
}

// A paint layer filled from the file, added on top of the current layer and
// made current; 0 when the user cancels or the file does not load (the
// loader has said why).
IPTR LoadLayerFromFile(Qv_Image *image, CONST_STRPTR given) {
  const auto fill = Qv_GetImageHooks().FillImage;
  if (!fill) return 0;
  const std::string path = given && *given ? std::string(given) : AskLayerFile();
  if (path.empty()) return 0;
  auto *layer = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_PaintLayer, Qv_ImageOwner, image, QvTAG_Done));
  if (!layer) return 0;
  if (!fill(layer, path.c_str(), nullptr, 0, 0, nullptr)) {
    Qv_DisposeImageObject(layer);
    return 0;
  }
  // Every row is new.
  Qv_ModifiedLayer(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
  layer->owner = image;
  layer->root = Qv_RootImageOf(image);
  Qv_DoImageMethod(image, Qv_AddLayer, layer);
  Qv_ResetImagePos(layer, &layer->pos);
  if (!layer->mode_name[0]) Qv_DoImageMethod(layer, Qv_SetLayerMode, IPTR(0));  // the current mode
  Qv_DoLayerDoesntNeedsFixing(layer);
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  return reinterpret_cast<IPTR>(layer);
}

// The texture image of a layer, loaded bare from the file. 1 when that file
// is the texture already; else 0, with the new texture in place when it
// loaded. The file is read outside the image lock; the swap holds it.
IPTR SetLayerTexture(Qv_Image *layer, CONST_STRPTR name) {
  if (!name || !*name) return 0;
  {
    Qv_ImageLockGuard locked(layer, QvImageLock_Exclusive);
    if (!locked) return 0;
    if (layer->texture_name && layer->texture_image && std::strcmp(layer->texture_name, name) == 0) return 1;
  }
  const auto load = Qv_GetImageHooks().LoadImage;
  Qv_Image *texture = load ? load(name, nullptr, 0, kLoadBareQuiet, nullptr) : nullptr;
  if (!texture) return 0;
  Qv_Image *old = nullptr;
  {
    Qv_ImageLockGuard locked(layer, QvImageLock_Exclusive);
    if (!locked) {
      Qv_DisposeImageObject(texture);
      return 0;
    }
    if (!layer->texture_name) layer->texture_name = static_cast<char *>(std::calloc(QvMAX_PATH, 1));
    if (!layer->texture_name) {
      old = texture;  // no room for the name: the old texture stays
    } else {
      std::snprintf(layer->texture_name, QvMAX_PATH, "%s", name);
      old = layer->texture_image;
      layer->texture_image = texture;
    }
  }
  Qv_DisposeImageObject(old);
  return 0;
}

}  // namespace

void Qv__RecompositeLayerBox(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2) {
  Qv_Image *owner = layer ? layer->owner : nullptr;
  if (!owner || !owner->width || !owner->height) return;
  Qv_TransformBoundingBox(&layer->pos, &x1, &y1, &x2, &y2);
  RestoreOwnerBox(owner, x1, y1, x2, y2);
}

IPTR Qv__ImageLayerMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled) {
  *handled = true;
  switch (id) {
    case Qv_LayerToTop: return LayerToTop(image);
    case Qv_RaiseLayer: return RaiseLayer(image);
    case Qv_LowerLayer: return LowerLayer(image);
    case Qv_LayerToBottom: return LayerToBottom(image);
    case Qv_MoveLayerAfter: return MoveLayerAfter(image, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_MoveLayer: return MoveLayer(image, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]));
    case Qv_ShowLayer: return ShowLayer(image);
    case Qv_HideLayer: return HideLayer(image);
    case Qv_FixLayer: return Collapse(image, Qv_FixLayer, ULONG(args[0]));
    case Qv_FlattenImage: return Collapse(image, Qv_FlattenImage, 0);
    case Qv_RefixLayer: return RefixLayer(image, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_ClearLayer: return FillLayer(image, reinterpret_cast<Qv_Image *>(args[0]), 0, "Clear Layer");
    case Qv_FillLayer: return FillLayer(image, reinterpret_cast<Qv_Image *>(args[0]), kFillAll, "Fill Layer");
    case Qv_ClearLayerData: return FillLayerData(image, 0);
    case Qv_FillLayerData: return FillLayerData(image, ULONG(args[0]));
    case Qv_InvertImage: return Invert(image, nullptr);
    case Qv_InvertLayer: return image->paint_layer ? Invert(image, image->paint_layer) : 0;
    case Qv_DisposeLayer: return DisposeLayer(reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_LoadLayerFromFile: return LoadLayerFromFile(image, reinterpret_cast<CONST_STRPTR>(args[0]));
    case Qv_SetLayerTexture: return SetLayerTexture(image, reinterpret_cast<CONST_STRPTR>(args[0]));
    default: *handled = false; return 0;
  }
}
