// CollapseAction (class id 0x139B0000, superclass RootAction): fixing a
// layer (its paint is baked into the committed pixels beneath the layers)
// or flattening an image (all layers baked and removed). A barrier of the
// history: a layer's replay starts after the newest collapse.
//
//   id          name                          args        result
//   0x139B000A  Qv_SetCollapseActionMethod    0x100046 (fix) or 0x100456 (flatten)
//   0x139B0014  Qv_GetCollapseActionMethod    -           the method
//   0x13890122  Qv_SetActionQualifier         1 or 2      kept as the variant (1 clears the
//                                                          layers after baking, 2 keeps them), passed on
//   0x1389001E  Qv_SetActionLayer             layer       kept, then passed on
//   0x13890014  Qv_PerformAction, Preview, Redo           1, 0 when nothing could be baked
//   0x13890186  Qv_UndoAction                 -           1, 0 without undo data or lock
//   0x138901CE  Qv_GetActionUndoable          -           whether undo data is held
//   0x138901A4  Qv_GetActionStoredSize        -           the RootAction part's + 4
//   0x138901AE  Qv_GetActionMemorySize        -           the RootAction part's + undo data + 4
//   0x10280     Qv_ReleaseObjectMemory        -           the bytes freed
//
// Undo data. A fix saves, row by row, the span of committed pixels it is
// about to overwrite (the union of the painted spans of the target's
// layers), of every plane of the target's depth - 8-bit or float, grey or
// colour - and for an image layer the span of its coverage too. A fix that
// cannot keep its undo data bakes nothing and reports failure, and the
// layers are cleared only once their paint is committed. A flatten keeps a
// copy of the committed pixels and takes the layers into it.
//
// Locks: perform holds the owner's image lock (exclusively for a flatten,
// which changes the layer list) and its processing semaphore, so that a
// render in progress ends first; undo holds the owner exclusively.
#include <cstring>
#include <new>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/exec.h"

namespace {

struct Span {
  LONG first, last;  // inclusive; first > last when the row saved nothing
};

struct Qv_CollapseActionObject {
  Qv_Object header;
  Qv_Image *layer;
  Qv_Image *saved_image;  // flatten: the committed pixels before, and the layers
  ULONG method;
  ULONG variant;
  ULONG nothing_saved;
  Qv_Image *target;       // fix: the record whose committed pixels were saved
  std::vector<Span> *spans;
  std::vector<UBYTE> *saved;
};

Qv_CollapseActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_CollapseActionObject *>(object); }

// ---- the planes of a record ----------------------------------------------------

// Row arrays of one plane set (undo or image data), as bytes, with the
// element size.
struct PlaneSet {
  UBYTE **rows[3] = {};
  int count = 0;
  size_t element = 1;
};

PlaneSet UndoPlanesOf(const Qv_Image *image) {
  PlaneSet p;
  switch (image->depth) {
    case 8: p.rows[0] = image->undo_single, p.count = 1; break;
    case 24: p.rows[0] = image->undo_r, p.rows[1] = image->undo_g, p.rows[2] = image->undo_b, p.count = 3; break;
    case 32: p.rows[0] = reinterpret_cast<UBYTE **>(image->fundo_single), p.count = 1, p.element = 4; break;
    case 96:
      p.rows[0] = reinterpret_cast<UBYTE **>(image->fundo_r);
      p.rows[1] = reinterpret_cast<UBYTE **>(image->fundo_g);
      p.rows[2] = reinterpret_cast<UBYTE **>(image->fundo_b);
      p.count = 3, p.element = 4;
      break;
    default: break;
  }
  for (int c = 0; c < p.count; ++c)
    if (!p.rows[c]) p.count = 0;
  return p;
}

PlaneSet CoveragePlaneOf(const Qv_Image *image) {
  PlaneSet p;
  if (!image) return p;
  if (image->depth == 8 && image->data_single) p.rows[0] = image->data_single, p.count = 1;
  if (image->depth == 32 && image->fdata_single)
    p.rows[0] = reinterpret_cast<UBYTE **>(image->fdata_single), p.count = 1, p.element = 4;
  return p;
}

size_t PixelBytes(const PlaneSet &p) { return size_t(p.count) * p.element; }

// ---- fix: the spans to save --------------------------------------------------------

Qv_Image *FixTarget(Qv_Image *layer) {
  return layer->kind == QvImageKind_ImageLayer || !layer->owner ? layer : layer->owner;
}

bool RowPainted(const Qv_Image *layer, LONG row, LONG *first, LONG *last) {
  if (!layer->span_first || !layer->span_last || row < 0 || row >= LONG(layer->height)) return false;
  const LONG f = layer->span_first[row], l = layer->span_last[row];
  if (f > l || (f == LONG(layer->width) - 1 && l == 0 && layer->width > 1)) return false;
  *first = f;
  *last = l;
  return true;
}

// The union of the painted spans of the target's layers on each row, in
// the target's columns; with `reset`, the layers' spans are emptied as
// they are read.
std::vector<Span> PaintedSpans(Qv_Image *target, bool reset) {
  const LONG width = LONG(target->width);
  std::vector<Span> spans(target->height, Span{width, -1});
  for (LONG y = 0; y < LONG(target->height); ++y) {
    if (target->restore_pending) {
      spans[y] = Span{0, width - 1};
      continue;
    }
    for (Qv_Image *l = first_layer(target); l; l = next_layer(l)) {
      Qv_Image *paint = l->kind == QvImageKind_ImageLayer && l->current_layer ? l->current_layer : l;
      const LONG row = y - paint->pos.y;
      LONG f, e;
      if (!RowPainted(paint, row, &f, &e)) continue;
      spans[y].first = std::max<LONG>(0, std::min(spans[y].first, f + paint->pos.x));
      spans[y].last = std::min(width - 1, std::max(spans[y].last, e + paint->pos.x));
      if (reset) paint->span_first[row] = LONG(paint->width) - 1, paint->span_last[row] = 0;
    }
  }
  return spans;
}

// Saves the committed pixels (and an image layer's coverage) under the
// spans, row after row.
void SaveSpans(const Qv_Image *target, const std::vector<Span> &spans, std::vector<UBYTE> *out) {
  const PlaneSet undo = UndoPlanesOf(target);
  const PlaneSet cover = CoveragePlaneOf(target->kind == QvImageKind_ImageLayer ? target->inner_layer : nullptr);
  const LONG cover_width = target->inner_layer ? LONG(target->inner_layer->width) : 0;
  UBYTE *at = out->data();
  for (size_t y = 0; y < spans.size(); ++y) {
    const Span s = spans[y];
    if (s.first > s.last) continue;
    for (int c = 0; c < undo.count; ++c) {
      const size_t n = size_t(s.last - s.first + 1) * undo.element;
      std::memcpy(at, undo.rows[c][y] + size_t(s.first) * undo.element, n);
      at += n;
    }
    if (cover.count && s.first < cover_width && y < target->inner_layer->height) {
      const size_t n = size_t(std::min(s.last, cover_width - 1) - s.first + 1) * cover.element;
      std::memcpy(at, cover.rows[0][y] + size_t(s.first) * cover.element, n);
      at += n;
    }
  }
}

// Writes saved spans back; the inverse of SaveSpans.
void WriteBackSpans(Qv_Image *target, const std::vector<Span> &spans, const std::vector<UBYTE> &in) {
  const PlaneSet undo = UndoPlanesOf(target);
  const PlaneSet cover = CoveragePlaneOf(target->kind == QvImageKind_ImageLayer ? target->inner_layer : nullptr);
  const LONG cover_width = target->inner_layer ? LONG(target->inner_layer->width) : 0;
  const UBYTE *at = in.data();
  for (size_t y = 0; y < spans.size() && y < target->height; ++y) {
    const Span s = spans[y];
    if (s.first > s.last) continue;
    for (int c = 0; c < undo.count; ++c) {
      const size_t n = size_t(s.last - s.first + 1) * undo.element;
      std::memcpy(undo.rows[c][y] + size_t(s.first) * undo.element, at, n);
      at += n;
    }
    if (cover.count && s.first < cover_width && y < target->inner_layer->height) {
      const size_t n = size_t(std::min(s.last, cover_width - 1) - s.first + 1) * cover.element;
      std::memcpy(cover.rows[0][y] + size_t(s.first) * cover.element, at, n);
      at += n;
    }
    Qv_CopyUndoToImageData(target, s.first, LONG(y), s.last, LONG(y), s.first, LONG(y));
  }
}

size_t SavedBytes(const Qv_Image *target, const std::vector<Span> &spans) {
  const size_t pixel = PixelBytes(UndoPlanesOf(target));
  const PlaneSet cover = CoveragePlaneOf(target->kind == QvImageKind_ImageLayer ? target->inner_layer : nullptr);
  const LONG cover_width = target->inner_layer ? LONG(target->inner_layer->width) : 0;
  size_t total = 0;
  for (size_t y = 0; y < spans.size(); ++y) {
    const Span s = spans[y];
    if (s.first > s.last) continue;
    total += size_t(s.last - s.first + 1) * pixel;
    if (cover.count && s.first < cover_width && y < target->inner_layer->height)
      total += size_t(std::min(s.last, cover_width - 1) - s.first + 1) * cover.element;
  }
  return total;
}

void FreeUndoData(Qv_CollapseActionObject *self) {
  delete self->spans;
  delete self->saved;
  self->spans = nullptr;
  self->saved = nullptr;
  self->nothing_saved = 0;
  Qv_DisposeImageObject(self->saved_image);
  self->saved_image = nullptr;
}

// Empties a layer's pixels and spans after its paint was committed.
void EmptyLayer(Qv_Image *layer) {
  if (!layer || !layer->width || !layer->height) return;
  Qv_DoLayerDoesntNeedsFixing(layer);
  Qv_RenderRectangle(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1, 255, 0);
  Qv__SetLayerSpans(layer, false);
}

// Saves the committed pixels under the painted spans, then commits the
// composite over them. False, with nothing baked, when the undo data cannot
// be kept.
bool SaveAndCommit(Qv_CollapseActionObject *self, Qv_Image *target) {
  // The spans are read first without resetting, so that a refusal leaves
  // the layers as they were.
  std::vector<Span> spans;
  std::vector<UBYTE> *saved = nullptr;
  try {
    spans = PaintedSpans(target, false);
    saved = new std::vector<UBYTE>(SavedBytes(target, spans));
  } catch (const std::bad_alloc &) {
    return false;
  }
  SaveSpans(target, spans, saved);
  if (target->restore_pending) {
    // Pixels a medium wrote straight into the image (a smudge) are
    // committed first; the layers are then composited over them as over
    // any committed pixels, and committed with them below.
    Qv_CopyImageToUndoData(target, 0, 0, LONG(target->width) - 1, LONG(target->height) - 1, 0, 0);
    target->restore_pending = 0;
    Qv_FullProcessImage(target);
  }
  if (self->variant != 2) PaintedSpans(target, true);
  bool any = false;
  for (size_t y = 0; y < spans.size(); ++y) {
    if (spans[y].first > spans[y].last) continue;
    any = true;
    Qv_CopyImageToUndoData(target, spans[y].first, LONG(y), spans[y].last, LONG(y), spans[y].first, LONG(y));
  }
  self->target = target;
  self->nothing_saved = any ? 0 : 1;
  self->spans = new (std::nothrow) std::vector<Span>(std::move(spans));
  self->saved = saved;
  if (!self->spans) {
    delete saved;
    self->saved = nullptr;
  }
  if (self->variant != 2) {
    for (Qv_Image *l = first_layer(target); l; l = next_layer(l))
      EmptyLayer(l->kind == QvImageKind_ImageLayer && l->current_layer ? l->current_layer : l);
  }
  return true;
}

IPTR Fix(Qv_CollapseActionObject *self, Qv_Image *owner) {
  Qv_ImageLockGuard locked(owner, QvImageLock_Shared);
  if (!locked) return 0;
  Qv_Image *target = FixTarget(self->layer);
  if (!(Qv_ImageBase && Qv_ImageBase->AutoRedo)) {
    const ULONG flags = ULONG(Qv_DoMethod(self->header.SuperHandle, Qv_GetActionFlags));
    Qv_DoMethod(self->header.SuperHandle, Qv_SetActionFlags, flags | QvActionFlag_UndoWithNext);
  }
  ObtainSemaphore(&target->processing);
  owner->notify_hold.fetch_add(1);
  FreeUndoData(self);
  Qv_FullProcessImage(target);
  const bool done = SaveAndCommit(self, target);
  owner->notify_hold.fetch_sub(1);
  ReleaseSemaphore(&target->processing);
  if (done && self->variant == 2) {
    Qv_FullProcessImage(owner);
  }
  Qv_ModifiedAllImageData(owner);
  return done ? 1 : 0;
}

IPTR Flatten(Qv_CollapseActionObject *self, Qv_Image *owner) {
  Qv_ImageLockGuard locked(owner, QvImageLock_Exclusive);
  if (!locked) return 0;
  FreeUndoData(self);
  Qv_FullProcessImage(owner);
  Qv_Image *copy = Qv__CopyImage(owner, QvCopy_Quick | QvCopy_NoLayers);
  if (!copy) return 0;
  ObtainSemaphore(&owner->processing);
  owner->notify_hold.fetch_add(1);
  self->saved_image = copy;
  owner->current_layer = owner->paint_layer = nullptr;
  while (Qv_Image *l = first_layer(owner)) {
    Remove(&l->node);
    AddTail(&copy->layers, &l->node);
  }
  Qv_CopyImageToUndoData(owner, 0, 0, LONG(owner->width) - 1, LONG(owner->height) - 1, 0, 0);
  owner->notify_hold.fetch_sub(1);
  ReleaseSemaphore(&owner->processing);
  Qv_DoImageMethod(owner, Qv_SetCurrentLayer, 0);
  Qv_ModifiedAllImageData(owner);
  return 1;
}

IPTR Perform(Qv_CollapseActionObject *self) {
  if (!self->layer) return 0;
  Qv_Image *owner = self->layer->owner ? self->layer->owner : self->layer;
  return self->method == Qv_FlattenImage ? Flatten(self, owner) : Fix(self, owner);
}

// ---- undo -------------------------------------------------------------------------

IPTR UndoFlatten(Qv_CollapseActionObject *self, Qv_Image *owner) {
  Qv_Image *saved = self->saved_image;
  Qv_Image *top = nullptr;
  while (Qv_Image *l = first_layer(saved)) {
    Remove(&l->node);
    AddTail(&owner->layers, &l->node);
    top = l;
  }
  Qv_BlitImageToImage(owner, 0, 0, saved, 0, 0, LONG(saved->width), LONG(saved->height), 255, 0);
  Qv_CopyImageToUndoData(owner, 0, 0, LONG(owner->width) - 1, LONG(owner->height) - 1, 0, 0);
  Qv_DisposeImageObject(saved);
  self->saved_image = nullptr;
  Qv_DoImageMethod(owner, Qv_SetCurrentLayer, top);
  Qv_FullProcessImage(owner);
  Qv_ModifiedAllImageData(owner);
  return 1;
}

IPTR UndoFix(Qv_CollapseActionObject *self, Qv_Image *owner) {
  Qv_Image *target = self->target;
  if (!target || !((self->spans && self->saved) || self->nothing_saved)) return 0;
  if (self->spans && self->saved) WriteBackSpans(target, *self->spans, *self->saved);
  // The layers the fix emptied (or, for the second variant, the layers
  // whose paint is in the committed pixels no more) are rebuilt from the
  // history, which no longer holds the fix.
  for (Qv_Image *l = first_layer(target); l; l = next_layer(l))
    Qv_RedoAllLayerActions(l->kind == QvImageKind_ImageLayer && l->current_layer ? l->current_layer : l);
  Qv_FullProcessImage(owner);
  Qv_ModifiedAllImageData(owner);
  FreeUndoData(self);
  return 1;
}

IPTR Undo(Qv_CollapseActionObject *self) {
  if (!self->layer) return 0;
  Qv_Image *owner = self->layer->owner ? self->layer->owner : self->layer;
  Qv_ImageLockGuard locked(owner, QvImageLock_Exclusive);
  if (!locked) return 0;
  if (self->method == Qv_FlattenImage) return self->saved_image ? UndoFlatten(self, owner) : 0;
  return UndoFix(self, owner);
}

// The pixels held for undo. The undo budget counts image-sized buffers of
// pixels, so the span table beside them is left out: a fix of the whole
// image holds exactly one buffer and stays undoable under a budget of one.
uint64_t HeldBytes(const Qv_CollapseActionObject *self) {
  uint64_t bytes = self->saved ? self->saved->size() : 0;
  if (const Qv_Image *s = self->saved_image) bytes += uint64_t(s->width) * s->height * s->depth / 8;
  return bytes;
}

IPTR DoCollapseAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_CollapseActionObject *self = Self(object);
  switch (id) {
    case Qv_SetCollapseActionMethod: self->method = ULONG(args[0]); return 0;
    case Qv_GetCollapseActionMethod: return self->method;
    case Qv_SetActionQualifier:
      self->variant = ULONG(args[0]) == 2 ? 2 : 1;
      return Qv__ActionSuper(object, id, args);
    case Qv_SetActionLayer: return Qv__KeepActionRecord(object, &self->layer, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Undo(self);
    case Qv_GetActionUndoable:
      return (self->saved_image || (self->spans && self->saved) || self->nothing_saved) ? 1 : 0;
    case Qv_GetActionStoredSize: return Qv__ActionSuper(object, id, args) + 4;
    case Qv_GetActionMemorySize: return Qv__ActionSuper(object, id, args) + IPTR(HeldBytes(self)) + 4;
    case Qv_ReleaseObjectMemory: {
      const uint64_t bytes = HeldBytes(self);
      FreeUndoData(self);
      return IPTR(bytes);
    }
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool CollapseAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_CollapseActionObject *self = Self(object);
  self->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  self->method = Qv_FixLayer;
  self->variant = 1;
  Qv__SetActionLook(object, 0x401, Qv_GetCatalogString(kTextFixLayerAction));
  return true;
}

void CollapseAction_Release(Qv_Object *object) { FreeUndoData(Self(object)); }

constexpr qv::ClassInfo kCollapseActionInfo{.Name = "CollapseAction",
                                            .Super = "RootAction",
                                            .ClassID = QvClassID_CollapseAction,
                                            .InstanceSize = sizeof(Qv_CollapseActionObject),
                                            .Do = DoCollapseAction,
                                            .Setup = CollapseAction_Setup,
                                            .Release = CollapseAction_Release,
                                            .Credit = "Vellichrome collapse step"};
using CollapseActionClass = qv::ClassOf<kCollapseActionInfo>;

}  // namespace

ULONG Qv_InitCollapseActionClass(Qv_GlobalData *gd) { return CollapseActionClass::Init(gd); }
void Qv_CleanupCollapseActionClass() { CollapseActionClass::Cleanup(); }
