// Menu: a titled menu (see Menu.h).
//
// The title is set and read with the MenuItem's text ids.
#include "Qv/Menu.h"

#include <atomic>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/VectorImage.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

constexpr LONG kTitleGap = 8;

struct Qv_MenuObject {
  Qv_Object Header;   // Header.SuperHandle: the PopUp part
  // Setup fails without it, so the methods below use it unchecked.
  ULONG Title;        // Text
  // Set while Menu_Open waits in the tracking; a further Qv_SelectObject is then answered with 0.
  UBYTE Open;
  UBYTE Highlighted;
};

// Shared by all menus: the handle of the menu being tracked, 0 when none.
std::atomic<ULONG> gOpenMenu{0};

Qv_MenuObject *MenuOf(Qv_Object *obj) { return reinterpret_cast<Qv_MenuObject *>(obj); }

// Heard first of all the menu's listeners: a checkable item flips.
void ToggleChosenItem(IPTR, ULONG, ULONG, IPTR *values) {
  const ULONG chosen = static_cast<ULONG>(values[0]);
  // The chosen object may be of another class, which has no check flags to flip.
  if (Qv_GetObjectClassID(chosen) != Qv_MenuItemClassID) return;
  const ULONG flags = static_cast<ULONG>(Qv_DoMethod(chosen, Qv_GetMenuItemCheck));
  // The flags are compared whole, so an item with no flags, or with both, stays as it is.
  if (flags == Qv_MenuItemChecked) Qv_DoMethod(chosen, Qv_SetMenuItemCheck, Qv_MenuItemCheckable);
  else if (flags == Qv_MenuItemCheckable) Qv_DoMethod(chosen, Qv_SetMenuItemCheck, Qv_MenuItemChecked);
}

void SetHighlight(Qv_MenuObject *self, bool on) {
  // Pointer moves call this repeatedly; only a real change reaches the group.
  if ((self->Highlighted != 0) == on) return;
  self->Highlighted = on ? 1 : 0;
  Qv_DoMethod(self->Header.SuperHandle, on ? Qv_HighlightGroup : Qv_UnhighlightGroup);
}

// Opening closes any other open menu; the tracking returns when the menu
// closed again.
IPTR Menu_Open(Qv_MenuObject *self) {
  const ULONG handle = self->Header.Handle;
  // The new handle goes in before the other menu is told to close. If B opens while A is open, the
  // variable already holds B when A finishes, so A's compare below fails and B stays recorded.
  const ULONG other = gOpenMenu.exchange(handle);
  if (other && other != handle) Qv_DoMethod(other, Qv_DeselectObject);
  Qv_DoMethod(handle, Qv_SetMenuItemOwner, handle);
  SetHighlight(self, false);
  self->Open = 1;
  // Sent to the PopUp part, not to the menu's own handle, where Open would make it return 0.
  const IPTR result = Qv_DoMethod(self->Header.SuperHandle, Qv_SelectObject);
  self->Open = 0;
  ULONG expected = handle;
  // Clears the record only if no other menu has taken it over meanwhile.
  gOpenMenu.compare_exchange_strong(expected, 0);
  return result;
}

IPTR Menu_Input(Qv_MenuObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event) return 2;
  const bool inside = Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY) != 0;
  switch (event->Class) {
    case QvIDCMP_MouseButtons:
      if (event->Code == QvCODE_LeftButtonDown && inside) {
        // Returns only after the menu has closed, so the event is answered that late.
        Menu_Open(self);
        return 1;
      }
      return 2;
    case QvIDCMP_MouseMove: SetHighlight(self, inside); return 2;
    case QvIDCMP_MouseLeave:
    case QvIDCMP_InactiveWindow: SetHighlight(self, false); return 2;
    default: return 2;
  }
}

IPTR Menu_AddMember(Qv_MenuObject *self, ULONG id, IPTR *args) {
  // The owner is set before the member goes in. A MenuItem sends a shortcut choice to its owner,
  // and without one the choice is dropped.
  Qv_DoMethod(static_cast<ULONG>(args[0]), Qv_SetMenuItemOwner, self->Header.Handle);
  return Qv_DoMethodA(self->Header.SuperHandle, id, args);
}

// Child mode is switched on after the gaps and the empty label, so these form the face, while
// members added later become entries. The label is the title that Qv_SetMenuItemText fills.
ULONG Menu_MakePart(TagItem *) {
  return Qv_CreateObjects(0, Qv_TokenChild, "PopUp", Qv_SetPopUpPos, Qv_PopUpBelowButton, Qv_SetPopUpNativeMenu, 1,
                          Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, Qv_FrameNoLine2,
                          Qv_SetGroupSelectedFrame, Qv_FrameButton, Qv_SetGroupHighlightFrame, Qv_FrameButton,
                          QV_TOKENS_HGAP(kTitleGap), Qv_TokenFreeLabel, "", QV_TOKENS_HGAP(kTitleGap),
                          Qv_SetPopUpChildMode, 1, Qv_SetGroupFrame, 1, Qv_TokenEnd);
}

bool Menu_Setup(Qv_Object *obj, TagItem *) {
  Qv_MenuObject *self = MenuOf(obj);
  // With child mode off the search covers the face, where the title label is. It is switched on
  // again before any return, as entries must go into the content.
  Qv_DoMethod(obj->SuperHandle, Qv_SetPopUpChildMode, 0);
  self->Title = Qv_FindMemberOfClass(obj->SuperHandle, Qv_TextClassID);
  Qv_DoMethod(obj->SuperHandle, Qv_SetPopUpChildMode, 1);
  if (!self->Title) return false;
  Qv_DoMethod(self->Title, Qv_SetDarkColour, Qv_GetGlobalData()->DarkColour);
  Qv_DoMethod(self->Title, Qv_SetTextMode, Qv_TextMenuEntry);
  Qv_DoMethod(obj->SuperHandle, Qv_SetObjectWeight, 0);  // titles keep their size along a menu bar
  // Added during setup, before a creator can attach listeners of its own, which is what puts the
  // flip ahead of them.
  Qv_AddCallBackNotify(obj->Handle, Qv_ClosePopUp, Qv_EveryValue, ToggleChosenItem, 0);
  return true;
}

IPTR Qv_DoMenuClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_MenuObject *self = MenuOf(obj);
  static IPTR zeros[4] = {};
  // Lets the cases below read args[0] as 0 when a method comes without arguments.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetMenuItemText: return Qv_DoMethod(self->Title, Qv_SetLabel, args[0]);
    case Qv_GetMenuItemText: return Qv_DoMethod(self->Title, Qv_GetLabel);
    // Item methods that mean nothing for a title end here instead of going to the PopUp part.
    case Qv_SetMenuItemShortcut:
    case Qv_IgnoredMenuItemWord: return 0;
    case Qv_AddHead:
    case Qv_AddTail: return Menu_AddMember(self, id, args);
    case Qv_SelectObject: return self->Open ? 0 : Menu_Open(self);
    case Qv_HandleIDCMP: return Menu_Input(self, args);
    case Qv_OpenObject:
      // Renews the owner before the object opens, so entries can report a shortcut choice even if
      // the menu was never pulled down.
      Qv_DoMethod(obj->Handle, Qv_SetMenuItemOwner, obj->Handle);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

ULONG Qv_GetOpenMenu() { return gOpenMenu.load(); }

namespace {
constexpr qv::ClassInfo kMenuInfo{.Name = "Menu",
                                  .Super = "PopUp",
                                  .ClassID = Qv_MenuClassID,
                                  .InstanceSize = sizeof(Qv_MenuObject),
                                  .Do = Qv_DoMenuClassMethod,
                                  .Setup = Menu_Setup,
                                  .MakeSuper = Menu_MakePart};
using MenuClass = qv::ClassOf<kMenuInfo>;
}  // namespace

ULONG Qv_InitMenuClass(Qv_GlobalData *gd) { return MenuClass::Init(gd); }
void Qv_CleanupMenuClass() { MenuClass::Cleanup(); }
