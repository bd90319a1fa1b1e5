// The main-menu strip (see MainMenuPlugin.h).
#include "Vls/PlugIns/MainMenuPlugin.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/imagebase.h"

namespace {

struct Qv_MainMenuPluginObject {
  Qv_Object Header;
  ULONG Strip;
  ULONG Adopted;       // the object taken in from the image base, 0 until then
  ULONG HeaderHidden;  // 1 while this panel keeps its header hidden
};

Qv_MainMenuPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_MainMenuPluginObject *>(obj); }

bool MainMenuPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_MainMenuPluginObject *self = PanelOf(obj);
  Qv_DoMethod(obj->SuperHandle, Qv_SetGroupFrame, Qv_FrameNoLine);
  // One body, so that collapsing the panel takes the strip and its filler.
  const ULONG body = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenHGroup, Qv_TokenStoreHandle, &self->Strip,
          Qv_SpaceHFill,
        Qv_TokenEnd,
        Qv_SpaceHFill,
      Qv_TokenEnd, 0);
  if (!body || !self->Strip || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, body)) {
    Qv_DisposeObject(body);
    self->Strip = 0;
    return false;
  }
  return true;
}

void MainMenuPlugin_Release(Qv_Object *obj) {
  Qv_MainMenuPluginObject *self = PanelOf(obj);
  if (self->Adopted && self->Strip) Qv_DoMethod(self->Strip, Qv_Remove, self->Adopted);
  self->Adopted = 0;
}

// A row has no room for a header; a page does. The hide is nested, so it
// is done once, and undone when the panel has moved out of the row.
void FitHeader(Qv_Object *obj) {
  Qv_MainMenuPluginObject *self = PanelOf(obj);
  const ULONG parent = Qv_GetParentObject(obj->Handle);
  const bool inRow = parent && Qv_DoMethod(parent, Qv_GetGroupType) == Qv_GroupHorizontal;
  if (inRow == bool(self->HeaderHidden)) return;
  Qv_DoMethod(obj->SuperHandle, inRow ? Qv_HidePluginHeader : Qv_ShowPluginHeader);
  self->HeaderHidden = inRow ? 1 : 0;
}

void TakeInMainMenuObject(Qv_MainMenuPluginObject *self) {
  const ULONG object = Qv_ImageBase ? Qv_ImageBase->MainMenuObject : 0;
  if (self->Adopted || !object) return;
  if (Qv_DoMethod(self->Strip, Qv_AddHead, object)) self->Adopted = object;
}

IPTR Qv_DoMainMenuPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_StoreChildObjects: return 1;
    case Qv_AskObjectSize:
      FitHeader(obj);
      TakeInMainMenuObject(PanelOf(obj));
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kMainMenuPluginInfo{.Name = "MainMenuPlugin",
                                            .Super = "RootPlugin",
                                            .ClassID = Qv_MainMenuPluginClassID,
                                            .InstanceSize = sizeof(Qv_MainMenuPluginObject),
                                            .Do = Qv_DoMainMenuPluginClassMethod,
                                            .Setup = MainMenuPlugin_Setup,
                                            .Release = MainMenuPlugin_Release};
using MainMenuPluginClass = qv::ClassOf<kMainMenuPluginInfo>;

}  // namespace

ULONG Qv_InitMainMenuPluginClass(Qv_GlobalData *gd) { return MainMenuPluginClass::Init(gd); }
void Qv_CleanupMainMenuPluginClass() { MainMenuPluginClass::Cleanup(); }
