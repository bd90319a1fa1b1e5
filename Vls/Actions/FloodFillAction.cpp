// FloodFillAction (class id 0x13910000, superclass RootAction): a flood
// fill at each of its points, in point order. The region grows from the
// point through the pixels of the image's committed (base) planes whose
// colour is near the seed's (floodfill.h); its coverage is added to the
// layer's (first button) or taken from it (second button), or, with the
// selection as paint target, to or from the selection. Painting on a layer
// under a selection fills only the selected part, scaled by it.
//
//   id          name                         args     result
//   0x1391000A  Qv_SetFloodFillTolerance     1..255   the value (stored)
//   0x13910014  Qv_GetFloodFillTolerance     -        the tolerance
//   0x1391001E  Qv_SetFloodFillSoftness      0..100   the value (stored)
//   0x13910028  Qv_GetFloodFillSoftness      -        the softness
//   0x13910032  Qv__SetFloodFillWorkLimit    n        most work-list entries (0: no limit but memory)
//   0x1389000D  Qv_GetActionName             -        "Flood Fill"
//   0x13890014  Qv_PerformAction, Preview, Redo       1, 0 when a fill could not be made
//   0x13890186  Qv_UndoAction                -        1: a layer is replayed without the step,
//                                                     a selection gets its saved pixels back
//   0x138901AE  Qv_GetActionMemorySize       -        the RootAction part's + the saved pixels
//   Qv_ReleaseObjectMemory: the saved pixels go (the step can no longer be undone)
//
// A fill that cannot be made (no memory for its region or work list)
// leaves its target as it was, unmarked, and the step answers 0.
//
// Tolerance and softness are stored with the step, so a history read back
// fills as the one written. Threads: as every action (RootAction.h).
#include <algorithm>
#include <new>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Actions/floodfill.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "Vls/lib/record/selection.h"

namespace {

#define QV_FLOODFILL_METHODS(M, A)                                                                             \
  A(Qv_SetFloodFillTolerance, Qv_SetFloodFillTolerance, Qv_MethodSetter, Qv_GetFloodFillTolerance, Qv_FormatLong, 1, 255)    \
  A(Qv_GetFloodFillTolerance, Qv_GetFloodFillTolerance, Qv_MethodStoredGetter, Qv_SetFloodFillTolerance, Qv_FormatLong,      \
    QV_ANY)                                                                                                    \
  A(Qv_SetFloodFillSoftness, Qv_SetFloodFillSoftness, Qv_MethodSetter, Qv_GetFloodFillSoftness, Qv_FormatLong, 0, 100)      \
  A(Qv_GetFloodFillSoftness, Qv_GetFloodFillSoftness, Qv_MethodStoredGetter, Qv_SetFloodFillSoftness, Qv_FormatLong, QV_ANY)
QV_METHOD_TABLE(kFloodFillMethods, QvClassID_FloodFillAction, QV_FLOODFILL_METHODS);

struct Qv_FloodFillActionObject {
  Qv_Object header;
  Qv_Image *image;  // the image whose base planes are compared
  Qv_Image *layer;
  LONG tolerance;
  LONG softness;
  size_t work_limit;
  // The selection's pixels under the last fill made into it, for its undo.
  std::vector<UBYTE> *saved;
  LONG saved_box[4];  // x1, y1, x2, y2 in the selection (inclusive)
};

Qv_FloodFillActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_FloodFillActionObject *>(object); }

// ---- the target --------------------------------------------------------------------

// What a fill draws into and where it lies in the image: the layer (an
// image layer's paint layer) at its placement, or the locked selection at
// the selection's.
class FillTarget {
 public:
  FillTarget(Qv_Image *layer, ULONG paint_target) : flags_(paint_target) {
    if (!layer) return;
    root_ = Qv_RootImageOf(layer);
    if (flags_ & QvTarget_Layer) {
      record_ = layer->kind == QvImageKind_ImageLayer && layer->inner_layer ? layer->inner_layer : layer;
      x_ = layer->pos.x, y_ = layer->pos.y;
    } else {
      record_ = Qv_LockTargetImage(root_, flags_, QvImageLock_Exclusive);
      locked_ = record_ != nullptr;
      if (record_) x_ = root_->selection_pos.x, y_ = root_->selection_pos.y;
    }
  }
  ~FillTarget() {
    if (locked_) Qv_UnlockTargetImage(root_, flags_, QvImageLock_Exclusive);
  }
  FillTarget(const FillTarget &) = delete;
  FillTarget &operator=(const FillTarget &) = delete;

  Qv_Image *record() const { return record_; }
  Qv_Image *root() const { return root_; }
  bool IsSelection() const { return locked_; }
  // The target's rectangle in the image, within the image.
  Qv_FloodBox Box(const Qv_Image *image) const {
    return {std::max<LONG>(x_, 0), std::max<LONG>(y_, 0), std::min<LONG>(x_ + LONG(record_->width), LONG(image->width)),
            std::min<LONG>(y_ + LONG(record_->height), LONG(image->height))};
  }
  LONG x() const { return x_; }
  LONG y() const { return y_; }

 private:
  ULONG flags_;
  Qv_Image *root_ = nullptr;
  Qv_Image *record_ = nullptr;
  bool locked_ = false;
  LONG x_ = 0, y_ = 0;
};

// The selection over a box as one byte per pixel (0 not selected), for a
// fill on a layer; empty when the image has no selection.
template <class T>
void ReadSelection(const Qv_Image *selection, LONG sx, LONG sy, const Qv_FloodBox &box, std::vector<UBYTE> *map) {
  const Qv_PlaneSet<T> planes = Qv_DataPlanes<T>(*selection);
  if (!planes.single) return;
  map->assign(size_t(box.Width()) * size_t(box.Height()), 0);
  for (LONG y = box.top; y < box.bottom; ++y) {
    const LONG row = y - sy;
    if (row < 0 || row >= LONG(selection->height)) continue;
    UBYTE *out = map->data() + size_t(y - box.top) * size_t(box.Width());
    for (LONG x = box.left; x < box.right; ++x) {
      const LONG col = x - sx;
      if (col < 0 || col >= LONG(selection->width)) continue;
      const T v = planes.single[row][col];
      if constexpr (sizeof(T) == 1)
        out[x - box.left] = v;
      else
        out[x - box.left] = UBYTE(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  }
}

bool SelectionMap(Qv_Image *root, const Qv_FloodBox &box, std::vector<UBYTE> *map) {
  Qv_Image *selection = Qv_LockSelection(root, QvImageLock_SharedInner);
  if (!selection) return true;
  bool ok = true;
  try {
    if (selection->depth == 32)
      ReadSelection<float>(selection, root->selection_pos.x, root->selection_pos.y, box, map);
    else
      ReadSelection<UBYTE>(selection, root->selection_pos.x, root->selection_pos.y, box, map);
  } catch (const std::bad_alloc &) {
    ok = false;
  }
  Qv_UnlockSelection(root, QvImageLock_SharedInner);
  return ok;
}

// ---- growing the region ----------------------------------------------------------------

// The image's committed planes (its data planes when it keeps none).
template <class T>
Qv_FloodPicture<T> PictureOf(const Qv_Image *image) {
  Qv_PlaneSet<T> p = Qv_UndoPlanes<T>(*image);
  if (!p.r && !p.single) p = Qv_DataPlanes<T>(*image);
  Qv_FloodPicture<T> picture;
  picture.width = LONG(image->width), picture.height = LONG(image->height);
  if (p.Colour()) {
    picture.planes[0] = p.r, picture.planes[1] = p.g, picture.planes[2] = p.b, picture.channels = 3;
  } else if (p.single) {
    picture.planes[0] = p.single, picture.channels = 1;
  }
  return picture;
}

template <class T>
Qv_FloodResult Grow(const Qv_Image *image, const Qv_FloodBox &box, const std::vector<UBYTE> &selection, LONG x,
                    LONG y, const Qv_FloodFillActionObject *self, Qv_FloodRegion *region) {
  const Qv_FloodPicture<T> picture = PictureOf<T>(image);
  if (picture.channels == 0) return Qv_FloodResult::Empty;
  return Qv__GrowFloodRegion(picture, box, selection.empty() ? nullptr : selection.data(), x, y, self->tolerance,
                             self->work_limit, region);
}

// ---- the target's pixels ----------------------------------------------------------------

// Keeps the selection's pixels under a box for the step's undo.
// False when there is no memory for them.
bool SaveSelection(Qv_FloodFillActionObject *self, const Qv_Image *selection, LONG x1, LONG y1, LONG x2, LONG y2) {
  const size_t bytes = selection->depth == 32 ? sizeof(float) : 1;
  const size_t row = size_t(x2 - x1 + 1) * bytes;
  try {
    if (!self->saved) self->saved = new std::vector<UBYTE>;
    self->saved->resize(row * size_t(y2 - y1 + 1));
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (LONG y = y1; y <= y2; ++y) {
    const UBYTE *from = selection->depth == 32 ? reinterpret_cast<const UBYTE *>(selection->fdata_single[y] + x1)
                                               : selection->data_single[y] + x1;
    std::copy(from, from + row, self->saved->data() + size_t(y - y1) * row);
  }
  self->saved_box[0] = x1, self->saved_box[1] = y1, self->saved_box[2] = x2, self->saved_box[3] = y2;
  return true;
}

void FreeSaved(Qv_FloodFillActionObject *self) {
  delete self->saved;
  self->saved = nullptr;
}

// One fill at image point (x, y); false when it could not be made.
bool FillAt(Qv_FloodFillActionObject *self, LONG x, LONG y, ULONG qualifier, ULONG paint_target) {
  Qv_Image *image = self->image ? self->image : (self->layer ? self->layer->owner : nullptr);
  if (!image || !self->layer) return true;
  const bool colour_float = image->depth == 32 || image->depth == 96;
  FillTarget target(self->layer, paint_target);
  Qv_Image *record = target.record();
  if (!record) return true;
  const Qv_FloodBox box = target.Box(image);
  std::vector<UBYTE> selection;
  if (!target.IsSelection() && !SelectionMap(target.root(), box, &selection)) return false;

  Qv_FloodRegion region;
  const Qv_FloodResult grown = colour_float ? Grow<float>(image, box, selection, x, y, self, &region)
                                            : Grow<UBYTE>(image, box, selection, x, y, self, &region);
  if (grown == Qv_FloodResult::NoMemory) return false;
  if (grown == Qv_FloodResult::Empty || region.Empty()) return true;

  // The region's bounds in the target's pixels.
  const LONG x1 = box.left + region.x1 - target.x(), y1 = box.top + region.y1 - target.y();
  const LONG x2 = box.left + region.x2 - target.x(), y2 = box.top + region.y2 - target.y();
  if (x1 < 0 || y1 < 0 || x2 >= LONG(record->width) || y2 >= LONG(record->height)) return true;
  if (target.IsSelection() && !SaveSelection(self, record, x1, y1, x2, y2)) return false;
  const Qv_FloodEdge edge(self->tolerance, self->softness);
  const UBYTE *sel = selection.empty() ? nullptr : selection.data();
  if (record->fdata_single)
    Qv__ApplyFloodCoverage<float>(region, edge, sel, record->fdata_single + y1, x1, qualifier == 2);
  else if (record->data_single)
    Qv__ApplyFloodCoverage<UBYTE>(region, edge, sel, record->data_single + y1, x1, qualifier == 2);
  else
    return true;
  // A replay holds the layer's notices; its painted spans are widened all
  // the same, so the compositor sees the rows.
  Qv_ModifiedLayer(record, x1, y1, x2, y2);
  Qv_ModifiedImageData(record, x1, y1, x2, y2);
  return true;
}

IPTR Perform(Qv_FloodFillActionObject *self) {
  const ULONG points = ULONG(Qv_DoMethod(self->header.SuperHandle, Qv_GetActionPoints));
  if (!points) return 1;
  const ULONG qualifier = ULONG(Qv_DoMethod(self->header.SuperHandle, Qv_GetActionQualifier));
  const ULONG paint_target = ULONG(Qv_DoMethod(self->header.SuperHandle, Qv_GetActionPaintTarget));
  bool ok = true;
  for (ULONG p = ULONG(Qv_DoMethod(points, Qv_GetFirstItem)); p; p = ULONG(Qv_DoMethod(points, Qv_GetNextItem, p))) {
    const LONG x = Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX)), y = Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY));
    ok = FillAt(self, x, y, qualifier, paint_target) && ok;
  }
  return ok ? 1 : 0;
}

// A selection gets its pixels back; a layer is replayed without the step.
IPTR Undo(Qv_FloodFillActionObject *self, ULONG id, IPTR *args) {
  const ULONG paint_target = ULONG(Qv_DoMethod(self->header.SuperHandle, Qv_GetActionPaintTarget));
  if ((paint_target & QvTarget_Layer) || !self->saved) return Qv__ActionSuper(&self->header, id, args);
  FillTarget target(self->layer, paint_target);
  Qv_Image *selection = target.record();
  const LONG *b = self->saved_box;
  if (!selection || b[2] >= LONG(selection->width) || b[3] >= LONG(selection->height)) return 0;
  const size_t bytes = selection->depth == 32 ? sizeof(float) : 1;
  const size_t row = size_t(b[2] - b[0] + 1) * bytes;
  for (LONG y = b[1]; y <= b[3]; ++y) {
    UBYTE *to = selection->depth == 32 ? reinterpret_cast<UBYTE *>(selection->fdata_single[y] + b[0])
                                       : selection->data_single[y] + b[0];
    const UBYTE *from = self->saved->data() + size_t(y - b[1]) * row;
    std::copy(from, from + row, to);
  }
  Qv_ModifiedImageData(selection, b[0], b[1], b[2], b[3]);
  return 1;
}

IPTR MemorySize(Qv_FloodFillActionObject *self, ULONG id, IPTR *args) {
  const IPTR base = Qv__ActionSuper(&self->header, id, args);
  return base + (self->saved ? IPTR(self->saved->size()) : 0);
}

IPTR ReleaseMemory(Qv_FloodFillActionObject *self, ULONG id, IPTR *args) {
  if (!self->saved) return Qv__ActionSuper(&self->header, id, args);
  const IPTR bytes = std::max<IPTR>(self->saved->size(), 1);
  FreeSaved(self);
  Qv_DoMethod(self->header.SuperHandle, Qv_SetActionUndoable, 0);
  return bytes;
}

IPTR DoFloodFillAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_FloodFillActionObject *self = Self(object);
  switch (id) {
    case Qv_SetFloodFillTolerance:
      self->tolerance = std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, 255);
      return ULONG(self->tolerance);
    case Qv_GetFloodFillTolerance: return ULONG(self->tolerance);
    case Qv_SetFloodFillSoftness:
      self->softness = std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, 100);
      return ULONG(self->softness);
    case Qv_GetFloodFillSoftness: return ULONG(self->softness);
    case Qv__SetFloodFillWorkLimit: self->work_limit = size_t(args[0]); return 0;
    case Qv_GetActionName: return reinterpret_cast<IPTR>(Qv_GetCatalogString(kTextFloodFill));
    case Qv_SetActionLayer: return Qv__KeepActionRecord(object, &self->layer, id, args);
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Undo(self, id, args);
    case Qv_GetActionMemorySize: return MemorySize(self, id, args);
    case Qv_ReleaseObjectMemory: return ReleaseMemory(self, id, args);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool FloodFillAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_FloodFillActionObject *self = Self(object);
  self->tolerance = std::clamp<LONG>(Qv_WordToLONG(GetTagData(Qv_SetFloodFillTolerance, 25, tags)), 1, 255);
  self->softness = std::clamp<LONG>(Qv_WordToLONG(GetTagData(Qv_SetFloodFillSoftness, 30, tags)), 0, 100);
  self->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  self->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv_DoMethod(object->SuperHandle, Qv_SetActionIcon, "Data/Images/ToolBar/FloodFill");
  Qv__SetActionLook(object, QvActionStyle_Freehand, Qv_GetCatalogString(kTextFloodFill));
  return true;
}

void FloodFillAction_Release(Qv_Object *object) { FreeSaved(Self(object)); }

constexpr qv::ClassInfo kFloodFillActionInfo{.Name = "FloodFillAction",
                                             .Super = "RootAction",
                                             .ClassID = QvClassID_FloodFillAction,
                                             .InstanceSize = sizeof(Qv_FloodFillActionObject),
                                             .Do = DoFloodFillAction,
                                             .Methods = kFloodFillMethods,
                                             .Setup = FloodFillAction_Setup,
                                             .Release = FloodFillAction_Release,
                                             .Credit = "Vellichrome flood fill step"};
using FloodFillActionClass = qv::ClassOf<kFloodFillActionInfo>;

}  // namespace

ULONG Qv_InitFloodFillActionClass(Qv_GlobalData *gd) { return FloodFillActionClass::Init(gd); }
void Qv_CleanupFloodFillActionClass() { FloodFillActionClass::Cleanup(); }
