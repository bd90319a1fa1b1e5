// TransformAction (class id 0x139D0000, superclass RootAction): a geometric
// or depth step - turning the image, scaling it, converting it between
// 8-bit and float planes, or, in its four-corner form, placing a layer, the
// selection, or a layer's secondary or alpha image on any quadrilateral.
//
//   id          name                           args    result
//   0x138900B4  Qv_SetActionRotation           degrees 0   the turn (points untouched)
//   0x139D0032  Qv_SetTransformActionFlags     flags   0   QvTransform_ bits (actionids.h)
//   0x139D003C  Qv_GetTransformActionFlags     -       the flags
//   0x139D0046  Qv_SetTransformActionWidth     width   0   new size of a scale step (0: none)
//   0x139D005A  Qv_SetTransformActionHeight    height  0
//   0x139D0050 / 0x139D0064  the getters
//   0x139D006E  Qv_ResetTransformAction        -       1   corners on the target's own extent, performed
//   0x139D0078  Qv_SetTransformActionTarget    0..4    0   QvTransformTarget_; a non-zero target is no barrier
//   0x139D0082  Qv_GetTransformActionTarget    -       the target
//   0x1389001E  Qv_SetActionLayer              layer   kept with its three placements, then passed on
//   0x13890029  Qv_SetActionImage              image   kept, then passed on
//   0x13890014  Qv_PerformAction, Preview, Redo        1 done; 0 refused or failed
//   0x13890186  Qv_UndoAction                  -       1 done; 0 failed
//
// The four-corner form: the points are the new corners of the target's
// rectangle, top-left, top-right, bottom-right, bottom-left, in image
// pixels (a pixel's corner point is the pixel itself, so a w x h target in
// place has the corners (0, 0), (w - 1, 0), (w - 1, h - 1), (0, h - 1)).
// The step only sets the target's placement; the compositor samples the
// target through it on the worker pool, 8-bit and float alike. A placement
// that keeps the target upright at its own size - the identity, or a move
// by whole pixels - is a plain offset, so its pixels stay exact; a mirrored
// or half-turned one is projective. Undo puts back the placement the step
// found: the layer's (taken when the layer is given) or the selection's
// (taken when the step is first performed).
//
// The other forms are history barriers, which keep the layers as they left
// them for later replays: a turn by a multiple of 90 degrees is undone by
// the opposite turn; other turns, scales and depth conversions keep a
// snapshot of the image, which counts against the undo budget. A depth
// conversion is undone by converting back and restoring the snapshot, so
// the pixels come back exactly.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/imageids.h"

namespace {

struct Qv_TransformActionObject {
  Qv_Object header;
  Qv_Image *image;
  Qv_Image *layer;
  LONG rotation;       // whole degrees
  LONG width, height;  // scale step; 0 none
  LONG undo_rotation;  // the turn that undoes a quarter turn; 0 none
  ULONG flags;         // QvTransform_
  ULONG target;        // QvTransformTarget_
  Qv_ImagePos layer_pos, secondary_pos, alpha_pos;  // the layer's, before the step
  Qv_ImagePos selection_pos;                        // the selection's, before the step
  ULONG selection_recorded;
};

Qv_TransformActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_TransformActionObject *>(object); }

Qv_Image *PaintLayerOf(Qv_Image *layer) { return layer->paint_layer ? layer->paint_layer : layer; }

// Flag bits the turning and scaling routines read.
constexpr ULONG kRoutineFlags = QvTransform_Smooth | QvTransform_Nearest | QvTransform_WithLayers | QvTransform_Quiet;

// ---- placements ------------------------------------------------------------------------

struct Box {
  LONG x1, y1, x2, y2;
};

// What a placement covers in its owner; width, height: the placed image's.
Box BoxOf(const Qv_ImagePos &pos, LONG width, LONG height) {
  if (pos.flags & QV_IMAGEPOS_PROJECTIVE) return {pos.bbox[0], pos.bbox[1], pos.bbox[2], pos.bbox[3]};
  return {pos.x, pos.y, LONG(int64_t(pos.x) + width - 1), LONG(int64_t(pos.y) + height - 1)};
}

Box Union(const Box &a, const Box &b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Puts a width x height image's corners on the quadrilateral xy (top-left,
// top-right, bottom-right, bottom-left).
void PlaceOnCorners(Qv_ImagePos *pos, LONG width, LONG height, const LONG *xy) {
  const LONG x0 = xy[0], y0 = xy[1], x1 = xy[2], y1 = xy[3], x2 = xy[4], y2 = xy[5], x3 = xy[6], y3 = xy[7];
  const LONG corners[8] = {x0, y0, x1, y1, x3, y3, x2, y2};
  std::copy(corners, corners + 8, pos->corners);
  Qv_InitMatrixTransformSize(width, height, x0, y0, x1, y1, x3, y3, x2, y2, pos->matrix, pos->inverse);
  const LONG minx = std::min({x0, x1, x2, x3}), maxx = std::max({x0, x1, x2, x3});
  const LONG miny = std::min({y0, y1, y2, y3}), maxy = std::max({y0, y1, y2, y3});
  pos->bbox[0] = minx, pos->bbox[1] = miny, pos->bbox[2] = maxx, pos->bbox[3] = maxy;
  pos->x = minx, pos->y = miny;
  pos->width = LONG(int64_t(maxx) - minx + 1), pos->height = LONG(int64_t(maxy) - miny + 1);
  pos->image_width = width, pos->image_height = height;
  // Upright at its own size, and not mirrored: a plain offset. (Equal
  // corners alone would also take a half turn for the unturned image.)
  const bool upright = x0 == x3 && y0 == y1 && x1 == x2 && y3 == y2 && int64_t(x1) - x0 == int64_t(width) - 1 &&
                       int64_t(y3) - y0 == int64_t(height) - 1;
  // The window's thread reads the flags word as it draws the step's
  // outline: it is stored whole.
  const ULONG flags = upright ? pos->flags & ~ULONG(QV_IMAGEPOS_PROJECTIVE) : pos->flags | QV_IMAGEPOS_PROJECTIVE;
  std::atomic_ref<ULONG>(pos->flags).store(flags, std::memory_order_relaxed);
}

void ComposePlacements(Qv_Image *layer) {
  if (!layer) return;
  Qv_Image *secondary = layer->secondary_image ? layer->secondary_image : layer->owner;
  if (secondary) Qv_TransformImagePosByLayerPos(layer, secondary, &layer->secondary_pos, &layer->secondary_pos_composed);
  if (layer->alpha_image)
    Qv_TransformImagePosByLayerPos(layer, layer->alpha_image, &layer->alpha_pos, &layer->alpha_pos_composed);
}

// The committed pixels back over a box of the image, clamped to it.
void RestoreBase(Qv_Image *image, const Box &b) {
  Qv_CopyUndoToImageData(image, b.x1, b.y1, b.x2, b.y2, b.x1, b.y1);
}

void RecompositeBox(Qv_Image *image, const Box &b) {
  const Box clamped{std::max<LONG>(b.x1, 0), std::max<LONG>(b.y1, 0), std::min<LONG>(b.x2, LONG(image->width) - 1),
                    std::min<LONG>(b.y2, LONG(image->height) - 1)};
  if (clamped.x1 > clamped.x2 || clamped.y1 > clamped.y2) return;
  Qv_ProcessImage(image, clamped.x1, clamped.y1, clamped.x2, clamped.y2);
  Qv_ModifiedImageData(image, clamped.x1, clamped.y1, clamped.x2, clamped.y2);
}

// What a four-corner step moves: the placement, the placed image's size,
// and the paint layer whose secondary or alpha image it is.
struct Target {
  Qv_ImagePos *pos = nullptr;
  LONG width = 0, height = 0;
  Qv_Image *paint = nullptr;
};

bool FindTarget(Qv_TransformActionObject *self, Target *t) {
  Qv_Image *image = self->image;
  Qv_Image *layer = self->layer ? self->layer : image->current_layer;
  auto sized = [&](Qv_ImagePos *pos, const Qv_Image *placed) {
    const Qv_Image *s = placed ? placed : image;
    *t = {pos, LONG(s->width), LONG(s->height), t->paint};
    return true;
  };
  switch (self->target) {
    case QvTransformTarget_Layer: return layer && sized(&layer->pos, layer);
    case QvTransformTarget_Selection: return image->selection && sized(&image->selection_pos, image->selection);
    case QvTransformTarget_Secondary:
    case QvTransformTarget_SecondaryAndAlpha:
      if (!layer) return false;
      t->paint = PaintLayerOf(layer);
      return sized(&t->paint->secondary_pos, t->paint->secondary_image);
    case QvTransformTarget_Alpha:
      if (!layer) return false;
      t->paint = PaintLayerOf(layer);
      return sized(&t->paint->alpha_pos, t->paint->alpha_image);
    default: return false;
  }
}

// After a placement changed from the box `before`: the picture again.
void ShowPlacement(Qv_TransformActionObject *self, const Target &t, const Box &before) {
  switch (self->target) {
    case QvTransformTarget_Layer:
      ComposePlacements(self->layer ? self->layer : self->image->current_layer);
      [[fallthrough]];
    case QvTransformTarget_Selection:
      RecompositeBox(self->image, Union(before, BoxOf(*t.pos, t.width, t.height)));
      return;
    case QvTransformTarget_SecondaryAndAlpha: t.paint->alpha_pos = t.paint->secondary_pos; [[fallthrough]];
    default:
      ComposePlacements(t.paint);
      Qv_RedoLayerChanges(t.paint);
  }
}

IPTR PerformCorners(Qv_TransformActionObject *self) {
  LONG xy[8];
  if (Qv__ReadActionPoints(self->header.Handle, xy, 4) < 4) return 0;
  Target t;
  if (!FindTarget(self, &t)) return 0;
  if (!self->selection_recorded) {
    self->selection_pos = self->image->selection_pos;
    self->selection_recorded = 1;
  }
  const Box before = BoxOf(*t.pos, t.width, t.height);
  if (self->target <= QvTransformTarget_Selection) RestoreBase(self->image, before);
  PlaceOnCorners(t.pos, t.width, t.height, xy);
  ShowPlacement(self, t, before);
  return 1;
}

IPTR UndoCorners(Qv_TransformActionObject *self) {
  Target t;
  if (!FindTarget(self, &t)) return 0;
  const Box before = BoxOf(*t.pos, t.width, t.height);
  switch (self->target) {
    case QvTransformTarget_Layer:
      RestoreBase(self->image, before);
      *t.pos = self->layer_pos;
      break;
    case QvTransformTarget_Selection:
      if (self->selection_recorded) *t.pos = self->selection_pos;
      break;
    case QvTransformTarget_Alpha: *t.pos = self->alpha_pos; break;
    default: *t.pos = self->secondary_pos; break;
  }
  ShowPlacement(self, t, before);
  return 1;
}

// ---- whole-image forms -------------------------------------------------------------------

// What a record covers in its owner.
Box PlacedBox(const Qv_Image *record) { return BoxOf(record->pos, LONG(record->width), LONG(record->height)); }

// A layer scaled or turned in its owner (or taken back): the owner again
// over where the layer lay and where it lies now, so that a layer made
// smaller leaves nothing of itself behind. An image has nothing to do.
void ShowResizedLayer(Qv_Image *record, const Box &was) {
  Qv_Image *owner = record->owner;
  if (!owner) return;
  const Box both = Union(was, PlacedBox(record));
  RestoreBase(owner, both);
  RecompositeBox(owner, both);
}

bool TakeSnapshot(Qv_TransformActionObject *self, ULONG argument) {
  return Qv_DoMethod(self->header.SuperHandle, Qv_TakeActionSnapshot, argument) != 0;
}

IPTR Turn(Qv_Image *image, LONG degrees, ULONG flags) {
  if (!Qv__RotateImage(image, degrees * 100, flags & kRoutineFlags)) return 0;
  Qv_DoImageMethod(image, Qv_RefixLayer, image->current_layer);
  Qv_ModifiedAllImageData(image);
  return 1;
}

bool IsFloat(const Qv_Image *image) { return image->depth == 32 || image->depth == 96; }

BOOL ConvertDepth(Qv_Image *image, bool to_float) {
  return to_float ? Qv_ChangeImageDepthFrom8BitToFloat(image, QvDepth_ConvertData, image->inv_gamma)
                  : Qv_ChangeImageDepthFromFloatTo8Bit(image, QvDepth_ConvertData, image->inv_gamma);
}

// Failed steps keep no snapshot.
IPTR Kept(Qv_TransformActionObject *self, bool ok) {
  if (!ok) Qv_DoMethod(self->header.SuperHandle, Qv_FreeActionSnapshot);
  return ok ? 1 : 0;
}

IPTR TransformWhole(Qv_TransformActionObject *self) {
  Qv_Image *image = self->image;
  if (self->rotation != 0) {
    const bool quarter = self->rotation % 90 == 0;
    self->undo_rotation = quarter ? -self->rotation : 0;
    if (!quarter && !TakeSnapshot(self, Qv__ResizeSnapshotArgument(image))) return 0;
    return Kept(self, Turn(image, self->rotation, self->flags) != 0);
  }
  if (self->flags & (QvTransform_ToFloat | QvTransform_To8Bit)) {
    const bool to_float = self->flags & QvTransform_ToFloat;
    if (to_float == IsFloat(image)) return 0;  // already there
    if (!TakeSnapshot(self, 0)) return 0;
    return Kept(self, ConvertDepth(image, to_float));
  }
  if (self->width > 0 && self->height > 0) {
    if (ULONG(self->width) == image->width && ULONG(self->height) == image->height) return 1;
    if (!TakeSnapshot(self, Qv__ResizeSnapshotArgument(image))) return 0;
    const bool ok = Qv__ScaleImage(image, ULONG(self->width), ULONG(self->height), self->flags & kRoutineFlags);
    if (ok) Qv_ModifiedAllImageData(image);
    return Kept(self, ok);
  }
  return 1;
}

// A barrier: later replays start from the layers as the step left them.
IPTR PerformWhole(Qv_TransformActionObject *self) {
  const Box was = PlacedBox(self->image);
  if (!TransformWhole(self)) return 0;
  ShowResizedLayer(self->image, was);
  Qv_DoMethod(self->header.SuperHandle, Qv_KeepActionLayers);
  return 1;
}

IPTR TakeBackWhole(Qv_TransformActionObject *self) {
  Qv_Image *image = self->image;
  if (self->rotation != 0 && self->undo_rotation != 0) return Turn(image, self->undo_rotation, self->flags);
  const Qv_Image *snapshot = reinterpret_cast<Qv_Image *>(Qv_DoMethod(self->header.SuperHandle, Qv_GetActionSnapshot));
  if (!snapshot || !Qv__SnapshotHasPlanes(&self->header)) return 0;
  // A depth step converts back first: the snapshot then fits the planes.
  if (IsFloat(snapshot) != IsFloat(image) && !ConvertDepth(image, IsFloat(snapshot))) return 0;
  return Qv_DoMethod(self->header.SuperHandle, Qv_RestoreActionSnapshot);
}

IPTR UndoWhole(Qv_TransformActionObject *self) {
  const Box was = PlacedBox(self->image);
  if (!TakeBackWhole(self)) return 0;
  ShowResizedLayer(self->image, was);
  return 1;
}

IPTR Perform(Qv_TransformActionObject *self) {
  if (!self->image) return 0;
  return (self->flags & QvTransform_FourCorner) ? PerformCorners(self) : PerformWhole(self);
}

IPTR Undo(Qv_TransformActionObject *self) {
  if (!self->image) return 0;
  return (self->flags & QvTransform_FourCorner) ? UndoCorners(self) : UndoWhole(self);
}

// Corners on the target's own extent (the image's when there is no such
// target), then the step.
IPTR Reset(Qv_TransformActionObject *self) {
  Qv_Image *image = self->image;
  if (!image) return 0;
  Target t;
  if (!FindTarget(self, &t)) t.width = LONG(image->width), t.height = LONG(image->height);
  const LONG w = t.width - 1, h = t.height - 1;
  const LONG xy[8] = {0, 0, w, 0, w, h, 0, h};
  Qv__WriteActionPoints(self->header.Handle, xy, 4);
  Qv_DoMethod(self->header.Handle, Qv_PerformAction);
  return 1;
}

CONST_STRPTR Name(const Qv_TransformActionObject *self) {
  if (self->rotation != 0) return Qv_GetCatalogString(kTextRotate);
  if (self->width != 0) return Qv_GetCatalogString(kTextScale);
  if (!(self->flags & QvTransform_FourCorner) && (self->flags & (QvTransform_ToFloat | QvTransform_To8Bit)))
    return self->flags & QvTransform_ToFloat ? "Convert to High Dynamic Range" : "Convert from High Dynamic Range";
  switch (self->target) {
    case QvTransformTarget_Layer: return Qv_GetCatalogString(kTextMoveLayer);
    case QvTransformTarget_Secondary: return Qv_GetCatalogString(kTextMoveSecondaryImage);
    case QvTransformTarget_Alpha: return Qv_GetCatalogString(kTextMoveAlphaImage);
    case QvTransformTarget_SecondaryAndAlpha: return Qv_GetCatalogString(kTextMoveSecondaryAndAlphaImages);
    default: return Qv_GetCatalogString(kTextPosition);
  }
}

IPTR SetLayer(Qv_Object *object, IPTR *args) {
  Qv_TransformActionObject *self = Self(object);
  self->layer = reinterpret_cast<Qv_Image *>(args[0]);
  if (Qv_Image *layer = self->layer) {
    self->layer_pos = layer->pos;
    self->secondary_pos = PaintLayerOf(layer)->secondary_pos;
    self->alpha_pos = PaintLayerOf(layer)->alpha_pos;
  }
  return Qv__ActionSuper(object, Qv_SetActionLayer, args);
}

IPTR SetTarget(Qv_Object *object, ULONG target) {
  Self(object)->target = std::min<ULONG>(target, QvTransformTarget_SecondaryAndAlpha);
  if (Self(object)->target != QvTransformTarget_Layer) {
    const ULONG flags = ULONG(Qv_DoMethod(object->SuperHandle, Qv_GetActionFlags));
    Qv_DoMethod(object->SuperHandle, Qv_SetActionFlags, flags & ~QvActionFlag_Barrier);
  }
  return 0;
}

IPTR DoTransformAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TransformActionObject *self = Self(object);
  switch (id) {
    case Qv_SetActionRotation: self->rotation = Qv_WordToLONG(args[0]); return 0;
    case Qv_SetTransformActionFlags: self->flags = ULONG(args[0]); return 0;
    case Qv_GetTransformActionFlags: return self->flags;
    case Qv_SetTransformActionWidth: self->width = std::max<LONG>(Qv_WordToLONG(args[0]), 0); return 0;
    case Qv_GetTransformActionWidth: return IPTR(self->width);
    case Qv_SetTransformActionHeight: self->height = std::max<LONG>(Qv_WordToLONG(args[0]), 0); return 0;
    case Qv_GetTransformActionHeight: return IPTR(self->height);
    case Qv_ResetTransformAction: return Reset(self);
    case Qv_SetTransformActionTarget: return SetTarget(object, ULONG(args[0]));
    case Qv_GetTransformActionTarget: return self->target;
    case Qv_SetActionLayer: return SetLayer(object, args);
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_GetActionName: return reinterpret_cast<IPTR>(Name(self));
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Undo(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool TransformAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv__SetActionLook(object, ULONG(QvActionFlag_Barrier) | QvActionStyle_Closed | QvActionStyle_Plain, nullptr);
  return true;
}

constexpr qv::ClassInfo kTransformActionInfo{.Name = "TransformAction",
                                             .Super = "RootAction",
                                             .ClassID = QvClassID_TransformAction,
                                             .InstanceSize = sizeof(Qv_TransformActionObject),
                                             .Do = DoTransformAction,
                                             .Setup = TransformAction_Setup,
                                             .Credit = "Vellichrome transform step"};
using TransformActionClass = qv::ClassOf<kTransformActionInfo>;

}  // namespace

ULONG Qv_InitTransformActionClass(Qv_GlobalData *gd) { return TransformActionClass::Init(gd); }
void Qv_CleanupTransformActionClass() { TransformActionClass::Cleanup(); }
