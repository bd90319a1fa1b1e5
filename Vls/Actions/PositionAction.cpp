// PositionAction (class id 0x13A10000, superclass RootAction): a new
// placement of a layer, or of its secondary or alpha image. Setting the
// layer copies its three placements, the state undo returns to.
//
//   id          name                          args    result
//   0x13A1001E  Qv_SetPositionActionMode      what    the mode: 0 the layer, 2 the secondary
//                                                      image, 3 the alpha image, 4 both; with any
//                                                      other (1 places nothing the panel offers)
//                                                      perform and undo refuse, doing nothing
//   0x13A10028  Qv_GetPositionActionMode      -       the mode
//   0x13890046.. Qv_SetActionX, Y, Width, Height  value   0   the new placement (stored, %ld)
//   0x13890050.. Qv_GetActionX, Y, Width, Height  -       the value
//   0x1389001E  Qv_SetActionLayer             layer   kept with its placements, then passed on
//   0x13890014  Qv_PerformAction, Preview, Redo       1, 0 for an unknown mode
//   0x13890186  Qv_UndoAction                 -       1   the recorded placements come back; 0 likewise
//
// The placement is stored in histories with the mode, so that a loaded
// history moves the layer where the user moved it.
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/record/imageids.h"

namespace {

enum : ULONG { kPlaceLayer = 0, kPlaceSecondary = 2, kPlaceAlpha = 3, kPlaceBoth = 4 };

#define QV_POSITION_ROW(set, get, min, max)                                        \
  qv::MethodRow(set, #set, Qv_MethodSetter, get, Qv_FormatLong, min, max),         \
      qv::MethodRow(get, #get, Qv_MethodStoredGetter, set, Qv_FormatLong, QV_ANY),
inline constexpr Qv_Method Qv_PositionActionMethods[] = {
    QV_POSITION_ROW(Qv_SetPositionActionMode, Qv_GetPositionActionMode, 0, 4)
    QV_POSITION_ROW(Qv_SetActionX, Qv_GetActionX, -1e9, 1e9)
    QV_POSITION_ROW(Qv_SetActionY, Qv_GetActionY, -1e9, 1e9)
    QV_POSITION_ROW(Qv_SetActionWidth, Qv_GetActionWidth, 0, 1e9)
    QV_POSITION_ROW(Qv_SetActionHeight, Qv_GetActionHeight, 0, 1e9)
    qv::MethodRow()};
#undef QV_POSITION_ROW

struct Qv_PositionActionObject {
  Qv_Object header;
  Qv_Image *layer;
  Qv_ImagePos layer_pos, secondary_pos, alpha_pos;  // before the step
  ULONG mode;
  LONG x, y, width, height;
};

Qv_PositionActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_PositionActionObject *>(object); }

Qv_Image *PaintLayerOf(Qv_Image *layer) { return layer->paint_layer ? layer->paint_layer : layer; }

IPTR Place(Qv_PositionActionObject *self, const Qv_ImagePos &layer, const Qv_ImagePos &secondary,
           const Qv_ImagePos &alpha) {
  Qv_Image *target = self->layer;
  if (!target) return 0;
  switch (self->mode) {
    case kPlaceLayer: Qv_DoImageMethod(target, Qv_MoveLayer, layer.x, layer.y, layer.width, layer.height); return 1;
    case kPlaceSecondary:
      Qv_DoImageMethod(PaintLayerOf(target), Qv_SetSecondaryImagePos, secondary.x, secondary.y, secondary.width,
                       secondary.height);
      return 1;
    case kPlaceAlpha:
      Qv_DoImageMethod(PaintLayerOf(target), Qv_SetAlphaImagePos, alpha.x, alpha.y, alpha.width, alpha.height);
      return 1;
    case kPlaceBoth:
      Qv_DoImageMethod(PaintLayerOf(target), Qv_SetSecondaryImagePos, secondary.x, secondary.y, secondary.width,
                       secondary.height);
      Qv_DoImageMethod(PaintLayerOf(target), Qv_SetAlphaImagePos, alpha.x, alpha.y, alpha.width, alpha.height);
      return 1;
    default: return 0;
  }
}

IPTR Perform(Qv_PositionActionObject *self) {
  Qv_ImagePos now;
  now.x = self->x, now.y = self->y, now.width = self->width, now.height = self->height;
  // Both: the alpha image keeps its own size.
  Qv_ImagePos alpha = now;
  if (self->mode == kPlaceBoth) alpha.width = self->alpha_pos.width, alpha.height = self->alpha_pos.height;
  return Place(self, now, now, alpha);
}

IPTR DoPositionAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_PositionActionObject *self = Self(object);
  switch (id) {
    case Qv_SetPositionActionMode: self->mode = ULONG(args[0]); return self->mode;
    case Qv_GetPositionActionMode: return self->mode;
    case Qv_SetActionX: self->x = Qv_WordToLONG(args[0]); return 0;
    case Qv_SetActionY: self->y = Qv_WordToLONG(args[0]); return 0;
    case Qv_SetActionWidth: self->width = Qv_WordToLONG(args[0]); return 0;
    case Qv_SetActionHeight: self->height = Qv_WordToLONG(args[0]); return 0;
    case Qv_GetActionX: return IPTR(self->x);
    case Qv_GetActionY: return IPTR(self->y);
    case Qv_GetActionWidth: return IPTR(self->width);
    case Qv_GetActionHeight: return IPTR(self->height);
    case Qv_SetActionLayer:
      self->layer = reinterpret_cast<Qv_Image *>(args[0]);
      if (Qv_Image *layer = self->layer) {
        self->layer_pos = layer->pos;
        self->secondary_pos = PaintLayerOf(layer)->secondary_pos;
        self->alpha_pos = PaintLayerOf(layer)->alpha_pos;
      }
      return Qv__ActionSuper(object, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Place(self, self->layer_pos, self->secondary_pos, self->alpha_pos);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool PositionAction_Setup(Qv_Object *object, TagItem *) {
  Qv__SetActionLook(object, 1, nullptr);
  return true;
}

constexpr qv::ClassInfo kPositionActionInfo{.Name = "PositionAction",
                                            .Super = "RootAction",
                                            .ClassID = QvClassID_PositionAction,
                                            .InstanceSize = sizeof(Qv_PositionActionObject),
                                            .Do = DoPositionAction,
                                            .Methods = Qv_PositionActionMethods,
                                            .Setup = PositionAction_Setup,
                                            .Credit = "Vellichrome placement step"};
using PositionActionClass = qv::ClassOf<kPositionActionInfo>;

}  // namespace

ULONG Qv_InitPositionActionClass(Qv_GlobalData *gd) { return PositionActionClass::Init(gd); }
void Qv_CleanupPositionActionClass() { PositionActionClass::Cleanup(); }
