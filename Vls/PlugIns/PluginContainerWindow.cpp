// PluginContainerWindow: the floating panel window (see
// PluginContainerWindow.h).
#include "Vls/PlugIns/PluginContainerWindow.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/LinkedList.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/PluginContainer.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/semaphores.h"
#include "host/windows/windows.h"

namespace {

constexpr ULONG kWarningBox = 1;          // OK, with a warning sign

ULONG MakeWindowPart(TagItem *) {
  return Qv_CreateObject("Window", Qv_SetWindowTitle, Qv_GetCatalogString(kTextOptions));
}

// A panel is an object with a RootPlugin part (panel windows and containers
// carry class ids of the panel range too).
bool IsPanel(ULONG object) {
  for (ULONG part = object; part;) {
    Qv_Object *instance = Qv_LockObjectInstance(part);
    if (!instance) return false;
    const bool root = instance->Class && instance->Class->ClassID == Qv_RootPluginClassID;
    const ULONG inner = instance->SuperHandle;
    Qv_UnlockObjectInstance(instance);
    if (root) return true;
    part = inner;
  }
  return false;
}

// The object whose members are walked: a container answers the list ids
// for its visible page, so its pages are walked through its Group part, the
// first page first.
ULONG ListOwner(ULONG object) {
  if (Qv_GetObjectClassID(object) != Qv_PluginContainerClassID) return object;
  Qv_Object *instance = Qv_LockObjectInstance(object);
  if (!instance) return 0;
  const ULONG part = instance->SuperHandle;
  Qv_UnlockObjectInstance(instance);
  return part;
}

// The first panel below `object`, depth first; 0 when there is none.
ULONG FirstPanelIn(ULONG object) {
  const ULONG group = ListOwner(object);
  if (!group) return 0;
  for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m))) {
    if (IsPanel(m)) return m;
    if (const ULONG inner = FirstPanelIn(m)) return inner;
  }
  return 0;
}

// The user's close request comes back to this object as Qv_ClosePlugin.
bool PanelWindow_Setup(Qv_Object *obj, TagItem *) {
  return Qv_AddNotify(obj->SuperHandle, Qv_CloseWindow, Qv_EveryValue, obj->Handle, 2, Qv_ClosePlugin,
                      obj->Handle) != 0;
}

// Leaves the layout root (or whatever group holds it).
void PanelWindow_Release(Qv_Object *obj) {
  if (const ULONG parent = Qv_GetParentObject(obj->Handle)) Qv_DoMethod(parent, Qv_Remove, obj->Handle);
}

// True when this window holds one of the panels that must stay.
bool HoldsLastingPanel(ULONG window) {
  const Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return false;
  for (ULONG object : {base->ModeOptionsGroup, base->ToolOptionsGroup, base->ImageControlPanel}) {
    if (object && Qv_SearchHierachyForClassId(object, Qv_PluginContainerWindowClassID) == window) return true;
  }
  return false;
}

IPTR Close(Qv_Object *obj) {
  const ULONG window = obj->Handle;
  const ULONG root = Qv_GetPanelLayoutRoot();
  if (root && Qv_DoMethod(root, Qv_GetItemCount) == 1 && Qv_GetParentObject(window) == root) {
    // The last panel window: closing it means quitting, which the root
    // image asks the user about.
    if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoAsyncImageMethod(Qv_ImageBase->RootImage, Qv_QuitProgram);
    return 0;
  }
  if (HoldsLastingPanel(window)) {
    Qv_MessageBoxA("Vellichrome", Qv_GetCatalogString(kTextTheImageControlPanelCannotBeClosed), kWarningBox);
    return 0;
  }
  if (const ULONG parent = Qv_GetParentObject(window)) Qv_DoMethod(parent, Qv_Remove, window);
  Qv_DisposeAfterEvent(window, window);
  return 0;
}

// The window's place and size, as the snapshot stores them: the size is
// the inner one, which is what Qv_SetWindowW and H ask for (an open
// window's own getters answer its outer size).
IPTR Geometry(Qv_Object *obj, ULONG id, IPTR *args) {
  const ULONG window = obj->SuperHandle;
  switch (id) {
    case Qv_SetPanelWindowX: return Qv_DoMethodA(window, Qv_SetWindowX, args);
    case Qv_SetPanelWindowY: return Qv_DoMethodA(window, Qv_SetWindowY, args);
    case Qv_SetPanelWindowW: return Qv_DoMethodA(window, Qv_SetWindowW, args);
    case Qv_SetPanelWindowH: return Qv_DoMethodA(window, Qv_SetWindowH, args);
    case Qv_GetPanelWindowX: return Qv_DoMethod(window, Qv_GetWindowX);
    case Qv_GetPanelWindowY: return Qv_DoMethod(window, Qv_GetWindowY);
    default: break;
  }
  const bool width = id == Qv_GetPanelWindowW;
  if (Window *host = Qv_WindowHostWindow(window)) {
    Forbid();  // the window's thread changes these under it
    const LONG inner = width ? host->Width - host->BorderLeft - host->BorderRight
                             : host->Height - host->BorderTop - host->BorderBottom;
    Permit();
    return qv::ToWord(inner);
  }
  return Qv_DoMethod(window, width ? Qv_GetWindowW : Qv_GetWindowH);
}

}  // namespace

void Qv_TitlePanelWindow(ULONG object) {
  const ULONG top = object ? Qv_GetTopMostObject(object) : 0;
  const ULONG window = Qv_GetObjectClassID(top) == Qv_PluginContainerWindowClassID
                           ? top
                           : Qv_SearchHierachyForClassId(object, Qv_PluginContainerWindowClassID);
  if (!window) return;
  const ULONG panel = FirstPanelIn(window);
  const char *title = panel ? Qv_WordToPtr<const char>(Qv_DoMethod(panel, Qv_GetPluginTitle)) : nullptr;
  if (!title || !*title) title = Qv_GetCatalogString(kTextOptions);
  Qv_DoMethod(window, Qv_SetWindowTitle, title);
}

static IPTR Qv_DoPluginContainerWindowClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_OpenObject:
    case Qv_OpenWindow:
      Qv_TitlePanelWindow(obj->Handle);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_ClosePlugin: return Close(obj);
    case Qv_SetPanelWindowX:
    case Qv_GetPanelWindowX:
    case Qv_SetPanelWindowY:
    case Qv_GetPanelWindowY:
    case Qv_SetPanelWindowW:
    case Qv_GetPanelWindowW:
    case Qv_SetPanelWindowH:
    case Qv_GetPanelWindowH: return Geometry(obj, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kPluginContainerWindowInfo{.Name = "PluginContainerWindow",
                                                   .Super = "Window",
                                                   .ClassID = Qv_PluginContainerWindowClassID,
                                                   .InstanceSize = sizeof(Qv_Object),
                                                   .Do = Qv_DoPluginContainerWindowClassMethod,
                                                   .Methods = Qv_PluginContainerWindowMethods,
                                                   .Setup = PanelWindow_Setup,
                                                   .Release = PanelWindow_Release,
                                                   .MakeSuper = MakeWindowPart};
using PluginContainerWindowClass = qv::ClassOf<kPluginContainerWindowInfo>;

}  // namespace

ULONG Qv_InitPluginContainerWindowClass(Qv_GlobalData *gd) { return PluginContainerWindowClass::Init(gd); }
void Qv_CleanupPluginContainerWindowClass() { PluginContainerWindowClass::Cleanup(); }
