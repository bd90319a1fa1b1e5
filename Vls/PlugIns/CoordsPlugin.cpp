// The coordinates panel (see CoordsPlugin.h).
#include "Vls/PlugIns/CoordsPlugin.h"

#include <cstdio>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Root.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/PlugIns/PanelThread.h"

namespace {

// Shows the pointer's image coordinates in a label, or the distance moved while a tool drags.
// Setup builds the label row, hands it to the superclass object and asks the root image to invoke
// two methods on this panel. Those calls arrive in Qv_DoCoordsPluginClassMethod and end in
// Position, which picks between point and offset by Dragging and StartX/StartY, and Show then
// formats and redraws. Release withdraws the two requests.
struct Qv_CoordsPluginObject {
  Qv_Object Header;
  ULONG Display;     // the group round the label
  ULONG Label;
  char Text[128];
  ULONG Dragging;
  LONG StartX, StartY;
  IPTR PositionNotify, DraggingNotify;
};

Qv_CoordsPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_CoordsPluginObject *>(obj); }

// Text is the object's own buffer, the one Qv_GetCoordsText hands out, so each call here changes
// what holders of that pointer see. The casts to long match %ld.
void Show(Qv_CoordsPluginObject *self, LONG x, LONG y) {
  std::snprintf(self->Text, sizeof self->Text, "(%ld,%ld)", long(x), long(y));
  Qv_DoMethod(self->Label, Qv_SetLabel, self->Text);
  Qv_DoMethod(self->Display, Qv_DrawObject);
}

IPTR Position(Qv_CoordsPluginObject *self, LONG x, LONG y) {
  if (self->Dragging) {
    // The start stays fixed during a drag: from (10,20), a pointer at (15,18) shows as (5,-2).
    Show(self, x - self->StartX, y - self->StartY);
  } else {
    // Each position outside a drag is kept, so the last one before the drag becomes its start.
    self->StartX = x, self->StartY = y;
    Show(self, x, y);
  }
  return 0;
}

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextCoordinates));
}

bool CoordsPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_CoordsPluginObject *self = PanelOf(obj);
  // The text must be filled before the row is made, as the label is created from it.
  std::snprintf(self->Text, sizeof self->Text, "(%ld,%ld)", 0L, 0L);
  const ULONG row = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupFrame, 2, Qv_TokenStoreHandle, &self->Display,
        Qv_SpaceHFill,
        Qv_TokenLabel, self->Text, Qv_TokenStoreHandle, &self->Label,
        Qv_SpaceHFill,
      Qv_TokenEnd, 0);
  // Once Qv_AddTail succeeds, the row belongs to the superclass object. Until then it is still
  // this function's to dispose of.
  if (!row || !self->Label || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, row)) {
    Qv_DisposeObject(row);
    return false;
  }
  if (const ULONG root = Qv_RootImageHandle()) {
    // The 3 counts the words of the call to make: the method id and two values taken from the
    // notification. Without a root image the panel is still made, but stays at its initial text.
    self->PositionNotify = Qv_AddNotify(root, Qv_ImageCursorPosition, Qv_EveryValue, obj->Handle, 3,
                                        Qv_ImageCursorPosition, Qv_TriggerValue, Qv_TriggerValue);
    self->DraggingNotify =
        Qv_AddNotify(root, Qv_ToolDragging, Qv_EveryValue, obj->Handle, 2, Qv_ToolDragging, Qv_TriggerValue);
  }
  return true;
}

void CoordsPlugin_Release(Qv_Object *obj) {
  Qv_CoordsPluginObject *self = PanelOf(obj);
  const ULONG root = Qv_RootImageHandle();
  for (IPTR *entry : {&self->PositionNotify, &self->DraggingNotify}) {
    // The root image would otherwise keep requests naming this panel's handle after the panel has
    // gone. Clearing the entry keeps it from being removed twice.
    if (*entry && root) Qv_RemoveNotify(root, *entry);
    *entry = 0;
  }
}

IPTR Qv_DoCoordsPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_CoordsPluginObject *self = PanelOf(obj);
  switch (id) {
    case Qv_ImageCursorPosition: return Position(self, Qv_WordToLONG(ULONG(args[0])), Qv_WordToLONG(ULONG(args[1])));
    case Qv_ToolDragging:
      // Dragging must be stored before Position runs, which then reads the new state: start minus
      // start when a drag begins, the plain start point when it ends.
      self->Dragging = ULONG(args[0]);
      Position(self, self->StartX, self->StartY);
      return self->Dragging;
    case Qv_GetCoordsDragging: return self->Dragging;
    // Points into the object, so it is valid only as long as the panel is.
    case Qv_GetCoordsText: return reinterpret_cast<IPTR>(self->Text);
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCoordsPluginInfo{.Name = "CoordsPlugin",
                                          .Super = "RootPlugin",
                                          .ClassID = Qv_CoordsPluginClassID,
                                          .InstanceSize = sizeof(Qv_CoordsPluginObject),
                                          .Do = Qv_DoCoordsPluginClassMethod,
                                          .Setup = CoordsPlugin_Setup,
                                          .Release = CoordsPlugin_Release,
                                          .MakeSuper = MakeSuper};
using CoordsPluginClass = qv::ClassOf<kCoordsPluginInfo>;

}  // namespace

ULONG Qv_InitCoordsPluginClass(Qv_GlobalData *gd) { return CoordsPluginClass::Init(gd); }
void Qv_CleanupCoordsPluginClass() { CoordsPluginClass::Cleanup(); }
