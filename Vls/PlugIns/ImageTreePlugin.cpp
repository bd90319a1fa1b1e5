// The history panel (see ImageTreePlugin.h).
#include "Vls/PlugIns/ImageTreePlugin.h"

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelMenu.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/PlugIns/PanelThread.h"

namespace {

// State of one panel. The slot holds one child at a time, and Shown names it, so a swap knows what
// to take out. That child is either the panel's own Placeholder or a history list that belongs to
// an image, so the slot only lends it room.
struct Qv_ImageTreePluginObject {
  Qv_Object Header;
  ULONG Slot;         // vertical group: the history list or the placeholder
  ULONG Placeholder;  // Space
  ULONG Recalculate;
  ULONG Menu;         // PopUp
  ULONG Shown;        // what the slot holds
  // Kept because the root image is not part of the panel: Release needs it to take the
  // notification off again. The entries on the panel's own button and menu are not stored.
  IPTR LayerNotify;   // the root image's current-layer notification
};

// The cast holds only while Header stays the first member.
Qv_ImageTreePluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ImageTreePluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextLayers));
}

// The slot shows the image's history list while it has a current layer.
void ShowHistory(Qv_ImageTreePluginObject *self, Qv_Image *image) {
  // A current layer alone is not enough: an image whose history handle is 0 still gets the
  // placeholder, so wanted is never an empty image history.
  const ULONG wanted = image && image->current_layer && image->history ? image->history : self->Placeholder;
  if (wanted == self->Shown) return;
  Qv_DoMethod(self->Slot, Qv_BeginGroupChange);
  // The old child is removed, not disposed: it may be an image's list, or the placeholder that a
  // later call puts back.
  if (self->Shown) Qv_DoMethod(self->Slot, Qv_Remove, self->Shown);
  Qv_DoMethod(self->Slot, Qv_AddTail, wanted);
  self->Shown = wanted;
  Qv_DoMethod(self->Slot, Qv_EndGroupChange);
}

// Runs under the active image's shared lock, which the callback takes. A choice of 0, meaning no
// entry was picked, matches no case and does nothing.
void Choose(Qv_Image *image, ULONG choice) {
  Qv_Image *layer = image->current_layer;
  switch (choice) {
    case Qv_ImageTreeNew:
      if (layer) Qv_RedoAllLayerActions(layer);
      break;
    case Qv_ImageTreeOpen:
    case Qv_ImageTreeInsert: Qv_LoadImageActions(image, nullptr); break;
    case Qv_ImageTreeSaveAs:
    case Qv_ImageTreeSave: Qv_SaveImageActions(image, nullptr); break;
    default: break;
  }
}

bool ImageTreePlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_ImageTreePluginObject *self = PanelOf(obj);
  // Choose goes by the word, not the position: "Save" is the fifth row with word 5, "Save As..."
  // the sixth with word 4.
  static const Qv_PanelMenuEntry kEntries[] = {{"New", Qv_ImageTreeNew},      {"Open...", Qv_ImageTreeOpen},
                                               {"Insert...", Qv_ImageTreeInsert}, {nullptr, 0},
                                               {"Save", Qv_ImageTreeSave},     {"Save As...", Qv_ImageTreeSaveAs}};
  const ULONG content = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  const ULONG menuRow = Qv_AddObject(content, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
  self->Menu = Qv_MakePanelMenuButton(kEntries, sizeof kEntries / sizeof kEntries[0]);
  Qv_DoMethod(menuRow, Qv_AddTail, self->Menu);
  Qv_DoMethod(menuRow, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "Actions"));
  self->Slot = Qv_AddObject(content, "Group", Qv_SetGroupType, Qv_GroupVertical);
  self->Placeholder = Qv_CreateObject("Space");
  self->Recalculate = Qv_AddObject(content, "Button", Qv_SetUserData, Qv_ImageTreeRecalculate);
  if (!content || !self->Menu || !self->Slot || !self->Placeholder || !self->Recalculate) {
    Qv_DisposeObject(content);
    // The placeholder is not in the slot yet, so disposing the content would not reach it.
    Qv_DisposeObject(self->Placeholder);
    return false;
  }
  Qv_DoMethod(self->Recalculate, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "Recalculate"));
  Qv_DoMethod(self->Slot, Qv_AddTail, self->Placeholder);
  self->Shown = self->Placeholder;
  if (!Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content)) return false;
  // The callbacks get the handle, not a pointer, so each call can look the panel up again and stop
  // when it can't be locked.
  const IPTR handle = obj->Handle;
  if (const ULONG root = Qv_RootImageHandle())
    self->LayerNotify = Qv_AddCallBackNotify(root, Qv_SetCurrentLayer, Qv_EveryValue, Qv__ImageTreeCallBack, handle);
  Qv_AddCallBackNotify(self->Recalculate, Qv_ButtonPressed, Qv_EveryValue, Qv__ImageTreeCallBack, handle);
  Qv_AddCallBackNotify(self->Menu, Qv_ClosePopUp, Qv_EveryValue, Qv__ImageTreeCallBack, handle);
  // The notification reports later changes only, so a layer that is current already is shown here.
  // If the lock fails, the placeholder stays.
  if (Qv_ImageRef image = Qv_PinActiveImage()) {
    Qv_ImageLockGuard locked(image.get(), QvImageLock_Shared);
    if (locked) ShowHistory(self, image.get());
  }
  return true;
}

// The history list belongs to its image: it leaves the slot before the panel goes.
void ImageTreePlugin_Release(Qv_Object *obj) {
  Qv_ImageTreePluginObject *self = PanelOf(obj);
  if (self->Shown) Qv_DoMethod(self->Slot, Qv_Remove, self->Shown);
  self->Shown = 0;
  // Whichever child was shown, the placeholder is outside the tree by now, so it needs its own
  // disposal.
  Qv_DisposeObject(self->Placeholder);
  if (self->LayerNotify) Qv_DoMethod(Qv_RootImageHandle(), Qv_RemoveNotifyEntry, self->LayerNotify);
}

IPTR Qv_DoImageTreePluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kImageTreePluginInfo{.Name = "ImageTreePlugin",
                                             .Super = "RootPlugin",
                                             .ClassID = Qv_ImageTreePluginClassID,
                                             .InstanceSize = sizeof(Qv_ImageTreePluginObject),
                                             .Do = Qv_DoImageTreePluginClassMethod,
                                             .Setup = ImageTreePlugin_Setup,
                                             .Release = ImageTreePlugin_Release,
                                             .MakeSuper = MakeSuper};
using ImageTreePluginClass = qv::ClassOf<kImageTreePluginInfo>;

}  // namespace

void Qv__ImageTreeCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  Qv_ImageRef image = Qv_PinActiveImage();
  // The class is checked before the cast, since the handle alone does not prove what object it
  // names.
  if (image && obj->Class && obj->Class->ClassID == Qv_ImageTreePluginClassID) {
    Qv_ImageTreePluginObject *self = PanelOf(obj);
    Qv_ImageLockGuard locked(image.get(), QvImageLock_Shared);
    if (locked) {
      if (attribute == Qv_ClosePopUp) {
        // The value is the chosen entry's handle, and its user data is the word for Choose; no
        // values or a 0 handle gives 0.
        const ULONG chosen = values ? ULONG(values[0]) : 0;
        Choose(image.get(), chosen ? ULONG(Qv_DoMethod(chosen, Qv_GetUserData)) : 0);
      } else if (attribute == Qv_SetCurrentLayer) {
        ShowHistory(self, image.get());
      } else if (Qv_DoMethod(source, Qv_GetUserData) == Qv_ImageTreeRecalculate && image->current_layer) {
        Qv_RedoAllLayerActions(image->current_layer);
      }
    }
  }
  // Reached on each path after a successful lock; the image's shared lock has already ended with
  // its block.
  Qv_UnlockObjectInstance(obj);
}

ULONG Qv_InitImageTreePluginClass(Qv_GlobalData *gd) { return ImageTreePluginClass::Init(gd); }
void Qv_CleanupImageTreePluginClass() { ImageTreePluginClass::Cleanup(); }
