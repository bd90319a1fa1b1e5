// ModeAction (class id 0x13980000, superclass RootAction): a change of a
// layer's paint mode, by name (the mode class is the name followed by
// "Mode"). The new mode becomes the layer's pending mode and is committed
// when the layer is next recomposited.
//
//   id          name                      args    result
//   0x10005A    Qv_SetLayerMode           name    0   the new name (stored); the previous one
//                                                      is read from the layer (set it first)
//   0x13980014  Qv_GetLayerMode           -       the new name
//   0x1389001E  Qv_SetActionLayer         layer   kept, then passed on
//   0x1389000D  Qv_GetActionName          -       the new name
//   0x13890014  Qv_PerformAction / Preview / Redo  1, 0 when the mode class is not registered
//   0x13890186  Qv_UndoAction             -       1   the layer goes back to its previous mode,
//                                                      with the settings it had
//
// A mode name is outside input (it comes from histories and files): only a
// registered class is made, never a class library looked up by it.
#include <cstdio>
#include <cstring>

#include <string>

#include "Qv/StoredText.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"

namespace {

inline constexpr Qv_Method Qv_ModeActionMethods[] = {
    qv::MethodRow(Qv_SetLayerMode, "Qv_SetLayerMode", Qv_MethodSetter, Qv_GetLayerMode, Qv_FormatString, QV_ANY),
    qv::MethodRow(Qv_GetLayerMode, "Qv_GetLayerMode", Qv_MethodStoredGetter, Qv_SetLayerMode, Qv_FormatString,
                  QV_ANY),
    qv::MethodRow()};

struct Qv_ModeActionObject {
  Qv_Object header;
  Qv_Image *layer;
  char previous[128];
  char name[128];
  STRPTR previous_settings;  // the previous mode object as stored text (ours), or null
};

Qv_ModeActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ModeActionObject *>(object); }

// The mode object of a registered "<name>Mode" class, or 0.
ULONG MakeMode(const char *name) {
  char class_name[sizeof(Qv_ModeActionObject::name) + 8];
  const int n = std::snprintf(class_name, sizeof(class_name), "%sMode", name);
  if (n <= 4 || size_t(n) >= sizeof(class_name) || !Qv_FindClassFromName(class_name)) return 0;
  return Qv_CreateObject(class_name);
}

// Makes the named mode the layer's pending mode. 1, or 0 when the mode
// cannot be made (the layer keeps its modes). A layer that already paints
// with the mode keeps it as it is, settings and all: a history replayed to
// rebuild the layer passes the step that gave it its mode, and a change
// there would leave the layer waiting to be fixed, so that the next step
// fixed all its paint into the picture beneath.
IPTR ApplyMode(Qv_Image *layer, const char *name) {
  if (!layer || !name[0]) return 0;
  if (std::strncmp(Qv_NewestModeName(layer), name, sizeof(layer->mode_name)) == 0) return 1;
  const ULONG mode = MakeMode(name);
  if (!mode) return 0;
  ULONG retired = 0;
  {
    // The compositor reads the modes under the owner's lock.
    Qv_Image *owner = layer->owner ? layer->owner : layer;
    Qv_ImageLockGuard locked(owner, QvImageLock_Exclusive);
    if (layer->pending_mode) {
      retired = layer->mode;
      layer->mode = layer->pending_mode;
      std::memcpy(layer->mode_name, layer->pending_mode_name, sizeof(layer->mode_name));
    }
    layer->pending_mode = mode;
    Qv__CopyActionText(layer->pending_mode_name, name);
  }
  Qv_RetireLayerMode(retired);
  Qv_DoImageNotify(layer, Qv_SetLayerMode, IPTR(layer->pending_mode_name));
  if (Qv_ImageBase && Qv_ImageBase->RootImage)
    Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SetLayerMode, IPTR(layer->pending_mode_name));
  Qv_LayerNeedsFixing(layer);
  return 1;
}

// The settings of the mode the layer has when the step is made (a mode
// read from a file keeps settings no older step recorded).
void KeepPreviousSettings(Qv_ModeActionObject *self) {
  if (self->previous_settings) Qv_FreeStoredObjectBuffer(self->previous_settings);
  self->previous_settings = nullptr;
  ULONG size = 0;
  if (self->layer && self->layer->mode) self->previous_settings = Qv_StoreObjectToBuffer(self->layer->mode, &size, 0);
}

// Gives the mode object the kept settings, through a copy made from them.
void RestorePreviousSettings(const Qv_ModeActionObject *self, ULONG mode) {
  if (!self->previous_settings || !mode) return;
  std::string text(self->previous_settings);  // parsed in place, alive while the copy is
  const ULONG copy = Qv_CreateObjectsFromString(text.data());
  if (!copy) return;
  Qv_CopyObjectToObject(mode, copy);
  Qv_DisposeObject(copy);
}

// The settings go to the mode once it is committed and bound to the layer:
// binding may move what the mode derives from the picture (a centre, a
// scale), and the settings as they were stand above that.
IPTR Undo(Qv_ModeActionObject *self) {
  Qv_Image *layer = self->layer;
  if (!layer || !self->previous[0]) return 1;
  if (ApplyMode(layer, self->previous)) {
    Qv_DoLayerDoesntNeedsFixing(layer);
    RestorePreviousSettings(self, layer->pending_mode ? layer->pending_mode : layer->mode);
    Qv_RedoLayerChanges(layer);
  }
  return 1;
}

IPTR DoModeAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ModeActionObject *self = Self(object);
  switch (id) {
    case Qv_SetLayerMode:
      Qv__CopyActionText(self->name, reinterpret_cast<const char *>(args[0]));
      if (self->layer) {
        Qv__CopyActionText(self->previous, self->layer->mode_name);
        KeepPreviousSettings(self);
      }
      return 0;
    case Qv_GetLayerMode:
    case Qv_GetActionName: return reinterpret_cast<IPTR>(self->name);
    case Qv_SetActionLayer: return Qv__KeepActionRecord(object, &self->layer, id, args);
    // A redo leaves the layer as the step first left it, its new mode
    // pending: the fix recorded after the step, redone with it, bakes the
    // paint already on the layer in the mode it was painted in, as it did
    // the first time, and then commits the new mode. Committed here, the
    // mode would recolour that paint (a blur turns it into the picture
    // beneath) before it was baked.
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return ApplyMode(self->layer, self->name);
    case Qv_UndoAction: return Undo(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool ModeAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  Qv__SetActionLook(object, 1, nullptr);
  return true;
}

void ModeAction_Release(Qv_Object *object) {
  Qv_ModeActionObject *self = Self(object);
  if (self->previous_settings) Qv_FreeStoredObjectBuffer(self->previous_settings);
  self->previous_settings = nullptr;
}

constexpr qv::ClassInfo kModeActionInfo{.Name = "ModeAction",
                                        .Super = "RootAction",
                                        .ClassID = QvClassID_ModeAction,
                                        .InstanceSize = sizeof(Qv_ModeActionObject),
                                        .Do = DoModeAction,
                                        .Methods = Qv_ModeActionMethods,
                                        .Setup = ModeAction_Setup,
                                        .Release = ModeAction_Release,
                                        .Credit = "Vellichrome mode step"};
using ModeActionClass = qv::ClassOf<kModeActionInfo>;

}  // namespace

ULONG Qv_InitModeActionClass(Qv_GlobalData *gd) { return ModeActionClass::Init(gd); }
void Qv_CleanupModeActionClass() { ModeActionClass::Cleanup(); }
