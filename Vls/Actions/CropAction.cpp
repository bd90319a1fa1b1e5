// CropAction (class id 0x13990000, superclass RootAction): a new canvas for
// an image - a crop, or space added around it (optionally filled with a
// colour). The rectangle is given by four corner points in image pixels,
// top-left, top-right, bottom-right, bottom-left; the bottom-right corner
// lies just past the last pixel kept, so the image's own corners are
// (0, 0) .. (width, height). A history barrier, undone from a snapshot that
// takes over the image's old planes when the canvas changes.
//
//   id          name                           args    result
//   0x1399001E  Qv_SetCropActionFillColour     colour  0   0x00BBGGRR of added space, 0 no fill (stored)
//   0x13990028  Qv_GetCropActionFillColour     -       the colour
//   0x13890029  Qv_SetActionImage              image   kept, then passed on
//   0x1389000D  Qv_GetActionName               -       "Crop", or "Add Space" once it added space
//   0x13890014  Qv_PerformAction, Preview, Redo        1 done or nothing to do; 0 refused or failed
//   0x13890186  Qv_UndoAction                  -       the snapshot's restore: 0 without it
//
// Rules a user relies on:
// - an action whose button (qualifier) was never set is refused (0), not
//   reported as done;
// - a rectangle that encloses the whole image adds space (a rectangle of
//   the image's size shifted up and left does not enclose it); any other is a
//   crop, and a crop box never ends beyond the image: it is cut to the
//   image's extent first, so a crop never adds empty borders. A rectangle
//   of the image's size shifted sideways therefore crops off what it left
//   behind; only the image's own rectangle does nothing (no snapshot);
// - paint layers are cropped with the image, other layers keep their
//   pixels and move with the crop origin; undo puts their placements back.
#include <algorithm>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/compose.h"

namespace {

#define QV_CROP_ROW(set, get)                                                           \
  qv::MethodRow(set, #set, Qv_MethodSetter, get, Qv_FormatHex, 0, 0xFFFFFF),            \
      qv::MethodRow(get, #get, Qv_MethodStoredGetter, set, Qv_FormatHex, QV_ANY),
inline constexpr Qv_Method Qv_CropActionMethods[] = {
    QV_CROP_ROW(Qv_SetCropActionFillColour, Qv_GetCropActionFillColour) qv::MethodRow()};
#undef QV_CROP_ROW

struct Qv_CropActionObject {
  Qv_Object header;
  Qv_Image *image;
  ULONG fill_colour;  // 0x00BBGGRR; 0 = added space is not filled
  ULONG adds_space;   // 1 when the last performance only added space
  std::vector<Qv_ImagePos> *placements;  // the layers' placements before the step, bottom first
};

Qv_CropActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_CropActionObject *>(object); }

struct Rect {
  LONG x, y, width, height;
};

// The canvas the points ask for, cut to the image unless it encloses it.
// False when there is none (fewer than three points, an empty rectangle).
bool CanvasOf(Qv_CropActionObject *self, Rect *r, bool *adds_space) {
  LONG xy[8];
  if (Qv__ReadActionPoints(self->header.Handle, xy, 4) < 3) return false;
  const LONG w = LONG(self->image->width), h = LONG(self->image->height);
  const int64_t x1 = xy[0], y1 = xy[1], x2 = xy[4], y2 = xy[5];
  *adds_space = x1 <= 0 && y1 <= 0 && x2 >= w && y2 >= h;
  if (*adds_space) {
    if (x2 - x1 > 0x7FFFFFFF || y2 - y1 > 0x7FFFFFFF) return false;
    *r = {LONG(x1), LONG(y1), LONG(x2 - x1), LONG(y2 - y1)};
    return true;
  }
  const int64_t cx1 = std::max<int64_t>(x1, 0), cy1 = std::max<int64_t>(y1, 0);
  const int64_t cx2 = std::min<int64_t>(x2, w), cy2 = std::min<int64_t>(y2, h);
  if (cx2 <= cx1 || cy2 <= cy1) return false;
  *r = {LONG(cx1), LONG(cy1), LONG(cx2 - cx1), LONG(cy2 - cy1)};
  return true;
}

void RecordPlacements(Qv_CropActionObject *self) {
  if (!self->placements) self->placements = new std::vector<Qv_ImagePos>;
  self->placements->clear();
  for (Qv_Image *layer = first_layer(self->image); layer; layer = next_layer(layer))
    self->placements->push_back(layer->pos);
}

// A barrier: later replays start from the layers as the step left them.
IPTR KeepLayers(Qv_CropActionObject *self) {
  Qv_DoMethod(self->header.SuperHandle, Qv_KeepActionLayers);
  return 1;
}

IPTR Perform(Qv_CropActionObject *self) {
  Qv_Image *image = self->image;
  if (!image) return 0;
  if (Qv_DoMethod(self->header.SuperHandle, Qv_GetActionQualifier) == 0) return 0;  // never set up
  Rect r;
  bool adds_space = false;
  if (!CanvasOf(self, &r, &adds_space)) return 0;
  if (r.x == 0 && r.y == 0 && r.width == LONG(image->width) && r.height == LONG(image->height)) return KeepLayers(self);
  self->adds_space = adds_space ? 1 : 0;
  if (!Qv_DoMethod(self->header.SuperHandle, Qv_TakeActionSnapshot, Qv__ResizeSnapshotArgument(image))) return 0;
  RecordPlacements(self);
  if (!Qv__CropImage(image, r.x, r.y, r.width, r.height, self->fill_colour)) {
    Qv_DoMethod(self->header.SuperHandle, Qv_FreeActionSnapshot);
    return 0;
  }
  Qv_FullProcessImage(image);
  Qv_ModifiedAllImageData(image);
  return KeepLayers(self);
}

IPTR Undo(Qv_CropActionObject *self) {
  Qv_Image *image = self->image;
  if (!image || !Qv__SnapshotHasPlanes(&self->header)) return 0;
  if (!Qv_DoMethod(self->header.SuperHandle, Qv_RestoreActionSnapshot)) return 0;
  if (self->placements) {
    size_t i = 0;
    for (Qv_Image *layer = first_layer(image); layer && i < self->placements->size(); layer = next_layer(layer), ++i)
      layer->pos = (*self->placements)[i];
    Qv_FullProcessImage(image);
    Qv_ModifiedAllImageData(image);
  }
  return 1;
}

CONST_STRPTR Name(const Qv_CropActionObject *self) {
  return self->adds_space ? Qv_GetCatalogString(kTextAddSpaceAction) : Qv_GetCatalogString(kTextCrop);
}

IPTR DoCropAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_CropActionObject *self = Self(object);
  switch (id) {
    case Qv_SetCropActionFillColour: self->fill_colour = ULONG(args[0]) & 0xFFFFFF; return 0;
    case Qv_GetCropActionFillColour: return self->fill_colour;
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_GetActionName: return reinterpret_cast<IPTR>(Name(self));
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Undo(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool CropAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv__SetActionLook(object, 0x2000u | QvActionFlag_Barrier | QvActionStyle_Box, nullptr);
  return true;
}

void CropAction_Release(Qv_Object *object) {
  delete Self(object)->placements;
  Self(object)->placements = nullptr;
}

constexpr qv::ClassInfo kCropActionInfo{.Name = "CropAction",
                                        .Super = "RootAction",
                                        .ClassID = QvClassID_CropAction,
                                        .InstanceSize = sizeof(Qv_CropActionObject),
                                        .Do = DoCropAction,
                                        .Methods = Qv_CropActionMethods,
                                        .Setup = CropAction_Setup,
                                        .Release = CropAction_Release,
                                        .Credit = "Vellichrome canvas step"};
using CropActionClass = qv::ClassOf<kCropActionInfo>;

}  // namespace

ULONG Qv_InitCropActionClass(Qv_GlobalData *gd) { return CropActionClass::Init(gd); }
void Qv_CleanupCropActionClass() { CropActionClass::Cleanup(); }
