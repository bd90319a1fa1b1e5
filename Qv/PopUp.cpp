// PopUp: a button that opens a pop-up and tracks it (see PopUp.h).
//
// The pop-up windows are made for each opening by the tracker
// (PopUpTrack.cpp) and disposed when it closes, so a closed PopUp holds
// no window.
#include "Qv/PopUp.h"

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Menu.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUpTrack.h"
#include "Qv/Space.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/exec/exec.h"
#include "host/windows/windows.h"

namespace {

// Placement values up to this are placement codes; larger ones are the
// handle of an entry to put under the pointer.
constexpr ULONG kLargestPlacement = 0x20;

struct Qv_PopUpObject {
  Qv_Object Header;     // Header.SuperHandle: the Button part (the face)
  ULONG ContentSlot;    // what a Qv_PopUpOpening listener wants shown
  ULONG ContentGroup;   // vertical, spacing 0; never a member of anything
  ULONG Shown;          // the content shown while open
  WORD XOffset, YOffset;
  ULONG Placement;
  UBYTE ChildMode;
  UBYTE Open;
  UBYTE NativeMenu;
};

using PopUpAttributes = qv::Attributes<Qv_PopUpMethods>;

Qv_PopUpObject *PopUpOf(Qv_Object *obj) { return reinterpret_cast<Qv_PopUpObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

ULONG Top(Qv_PopUpObject *self) { return Qv_GetTopMostObject(self->Header.Handle); }

// The shown menus of the menu bar this pop-up sits in (itself included), in
// order; empty for a pop-up that is not a menu of a menu bar.
std::vector<ULONG> MenuBarSiblings(Qv_PopUpObject *self) {
  std::vector<ULONG> menus;
  const ULONG top = Top(self);
  if (Qv_GetObjectClassID(top) != Qv_MenuClassID) return menus;
  const ULONG row = Qv_GetParentObject(top);
  if (!row || Qv_GetObjectClassID(Qv_GetTopMostObject(row)) != Qv_MenuBarClassID) return menus;
  for (ULONG m = static_cast<ULONG>(Qv_DoMethod(row, Qv_GetFirstItem)); m;
       m = static_cast<ULONG>(Qv_DoMethod(row, Qv_GetNextItem, m))) {
    // A hidden menu takes no room in the bar and is no neighbour.
    if (Qv_GetObjectClassID(m) == Qv_MenuClassID && Qv_DoMethod(m, Qv_GetHideCount) == 0) menus.push_back(m);
  }
  return menus;
}

void Position(Qv_PopUpObject *self, qv::popup::TrackRequest &r, const Qv_ObjectBox *button, const Qv_ObjectBox *content,
              Window *host) {
  Forbid();
  const LONG mx = host->MouseX, my = host->MouseY;
  Permit();
  const LONG bx = button->X, by = button->Y, bw = button->Width, bh = button->Height;
  const LONG w = content ? content->Width : 0, h = content ? content->Height : 0;
  r.x = mx;
  r.y = my;
  switch (self->Placement) {
    case Qv_PopUpOverButton:
    case Qv_PopUpOverButton2: r.x = bx, r.y = by; break;
    case Qv_PopUpRightOfButton:
      r.x = bx + bw, r.y = by;
      r.flipLeft = true;
      break;
    case Qv_PopUpBelowButton:
      r.x = bx, r.y = by + bh;
      r.flipUp = true;
      break;
    case Qv_PopUpAboveButton: r.x = bx, r.y = by - h; break;
    case Qv_PopUpCentredAbove: r.x = mx - w / 2, r.y = by - bh / 2; break;
    default:
      if (self->Placement > kLargestPlacement) r.anchorEntry = self->Placement;
      else r.atPointer = true;
      break;
  }
  r.x += self->XOffset;
  r.y += self->YOffset;
  r.buttonX = bx, r.buttonY = by, r.buttonW = bw, r.buttonH = bh;
}

IPTR PopUp_Close(Qv_PopUpObject *self, ULONG choice);

IPTR PopUp_Open(Qv_PopUpObject *self) {
  if (self->Open) return 0;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(handle, Qv_GetDrawInfo));
  if (!di || !di->window || !di->windowObject) return 0;
  if (di->windowTask && di->windowTask != FindTask(nullptr)) {
    // Only the window's thread tracks its pop-ups.
    Qv_DoAsyncMethod(static_cast<ULONG>(di->windowObject), Qv_PostAsyncMethod, Top(self), Qv_SelectObject, 0);
    return 0;
  }
  self->Open = 1;
  Qv_DoMethod(self->Header.SuperHandle, Qv__SetButtonQuiet, 1);
  self->ContentSlot = 0;
  Qv_DoNotify(Top(self), Qv_PopUpOpening, reinterpret_cast<IPTR>(&self->ContentSlot));
  self->Shown = self->ContentSlot ? self->ContentSlot : self->ContentGroup;

  Qv_DoMethod(self->Shown, Qv_SetDrawInfo, di);
  Qv_DoMethod(self->Shown, Qv_AskObjectSize);
  Qv_ObjectBox *content = BoxOf(self->Shown);
  if (content) Qv_DoMethod(self->Shown, Qv_SetObjectBox, 0, 0, content->Width, content->Height);
  Qv_DoMethod(self->Shown, Qv_SetDrawInfo, 0);

  qv::popup::TrackRequest request;
  request.ownerWindow = static_cast<ULONG>(di->windowObject);
  request.ownerHost = di->window;
  request.content = self->Shown;
  request.native = self->NativeMenu != 0;
  request.opener = Top(self);
  request.siblings = MenuBarSiblings(self);
  request.pressHeld = (Qv_GetHostQualifier() & (QvQUAL_LeftButton | QvQUAL_RightButton)) != 0;
  const Qv_ObjectBox *button = BoxOf(handle);
  if (button) Position(self, request, button, content, di->window);
  const qv::popup::TrackResult result = qv::popup::Track(request);

  const ULONG top = Top(self);
  PopUp_Close(self, result.choice);
  if (result.stopped) Signal(FindTask(nullptr), QvSIGF_Stop);  // the window thread's loop sees it
  else if (result.sibling) Qv_DoMethod(result.sibling, Qv_SelectObject);
  return top;
}

IPTR PopUp_Close(Qv_PopUpObject *self, ULONG choice) {
  // The face looks released before the choice is acted on: a menu command
  // may show a requester and keep this thread for as long as it is open.
  if (self->Open) Qv_DoMethod(self->Header.SuperHandle, Qv__SetButtonQuiet, 0);
  if (choice) Qv_DoNotify(Top(self), Qv_ClosePopUp, choice);
  if (!self->Open) return 0;
  self->Open = 0;
  Qv_DoMethod(self->ContentGroup, Qv_DeselectObject);
  const ULONG shown = self->Shown;
  self->Shown = 0;
  Qv_DoNotify(Top(self), Qv_PopUpClosed, shown);
  return 0;
}

// Whether a control of its own (anything but a group, label, glyph,
// picture or gap) lies under the point in the face: a press there is that
// control's, not the pop-up's.
bool ControlAt(ULONG group, LONG x, LONG y, int depth = 0) {
  if (depth > 16) return false;
  for (ULONG m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); m;
       m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, m))) {
    if (!Qv_IsCoordOverObject(m, x, y)) continue;
    switch (Qv_GetObjectClassID(m)) {
      case Qv_GroupClassID: if (ControlAt(m, x, y, depth + 1)) return true; break;
      case Qv_TextClassID:
      case Qv_VectorImageClassID:
      case Qv_BitMapClassID:
      case Qv_SpaceClassID: break;
      default: return true;
    }
  }
  return false;
}

// The face's members see the event first (a composite control built on a
// pop-up keeps its own arrows and fields); a press on the face elsewhere
// opens the pop-up.
IPTR PopUp_Input(Qv_PopUpObject *self, IPTR *args) {
  const ULONG face = static_cast<ULONG>(Qv_GetObjectInstance(self->Header.SuperHandle)
                                            ? Qv_GetObjectInstance(self->Header.SuperHandle)->SuperHandle
                                            : 0);
  if (face && Qv_DoMethodA(face, Qv_HandleIDCMP, args) == 1) return 1;
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseButtons &&
      (event->Code == QvCODE_LeftButtonDown || event->Code == QvCODE_RightButtonDown) &&
      Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY) &&
      !(face && ControlAt(face, event->MouseX, event->MouseY))) {
    PopUp_Open(self);
  }
  return 2;
}

// Where a list or group id goes: the content in child mode, else the face.
ULONG RouteOf(Qv_PopUpObject *self) { return self->ChildMode ? self->ContentGroup : self->Header.SuperHandle; }

bool IsContentId(ULONG id) {
  return (id >> 16) == 0x47 || id == Qv_SetGroupType || id == Qv_SetGroupFrame || id == Qv_SetGroupSelectedFrame ||
         id == Qv_SetGroupSpacing || id == Qv_SetMenuItemOwner;
}

bool PopUp_Setup(Qv_Object *obj, TagItem *) {
  Qv_PopUpObject *self = PopUpOf(obj);
  Qv_DoMethod(obj->SuperHandle, Qv_SetGroupSpacing, 0);
  self->ContentGroup = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupSpacing, 0);
  return self->ContentGroup != 0;
}

void PopUp_Release(Qv_Object *obj) {
  Qv_PopUpObject *self = PopUpOf(obj);
  Qv_DisposeObject(self->ContentGroup);
  self->ContentGroup = 0;
}

IPTR Qv_DoPopUpClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_PopUpObject *self = PopUpOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  if (IsContentId(id)) return Qv_DoMethodA(RouteOf(self), id, args);
  switch (id) {
    case Qv_SetPopUpChildMode:
      PopUpAttributes::Set<Qv_SetPopUpChildMode>(obj, self->ChildMode, args[0] ? 1 : 0, Qv_SetQuiet);
      return 0;
    case Qv_SetPopUpPos: PopUpAttributes::Set<Qv_SetPopUpPos>(obj, self->Placement, args[0], Qv_SetQuiet); return 0;
    case Qv_GetPopUpPos: return self->Placement;
    case Qv_SetWindowOffsetX: self->XOffset = static_cast<WORD>(args[0]); return 0;
    case Qv_SetWindowOffsetY: self->YOffset = static_cast<WORD>(args[0]); return 0;
    case Qv_SetPopUpNativeMenu:
      PopUpAttributes::Set<Qv_SetPopUpNativeMenu>(obj, self->NativeMenu, args[0] ? 1 : 0, Qv_SetQuiet);
      return 0;
    case Qv_GetPopUpContent: return self->ContentGroup;
    case Qv_ClosePopUp: return PopUp_Close(self, static_cast<ULONG>(args[0]));
    case Qv_SelectObject: return PopUp_Open(self);
    case Qv_DeselectObject: return PopUp_Close(self, 0);
    case Qv_HandleIDCMP: return PopUp_Input(self, args);
    case Qv_FindObjectByName: return Qv_DoMethodA(self->ContentGroup, id, args);
    case Qv_EnableObject:
    case Qv_DisableObject:
      Qv_DoMethodA(self->ContentGroup, id, args);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kPopUpInfo{.Name = "PopUp",
                                   .Super = "Button",
                                   .ClassID = Qv_PopUpClassID,
                                   .InstanceSize = sizeof(Qv_PopUpObject),
                                   .Do = Qv_DoPopUpClassMethod,
                                   .Methods = Qv_PopUpMethods,
                                   .Setup = PopUp_Setup,
                                   .Release = PopUp_Release};
using PopUpClass = qv::ClassOf<kPopUpInfo>;
}  // namespace

ULONG Qv_InitPopUpClass(Qv_GlobalData *gd) { return PopUpClass::Init(gd); }
void Qv_CleanupPopUpClass() { PopUpClass::Cleanup(); }
