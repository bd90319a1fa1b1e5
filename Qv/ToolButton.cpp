// ToolButton: a button stepping through state pictures (see ToolButton.h).
#include "Qv/ToolButton.h"

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

struct Qv_ToolButtonObject {
  Qv_Object Header;   // Header.SuperHandle: the vertical Group part
  LONG State;         // 0 up, 1..n-1 the picture shown
  LONG Hover;
  ULONG Stack;        // stacked group holding the pictures
  UBYTE Notifying;    // guards against listeners setting the state back
};

Qv_ToolButtonObject *ToolOf(Qv_Object *obj) { return reinterpret_cast<Qv_ToolButtonObject *>(obj); }

void Redraw(Qv_ToolButtonObject *self) { Qv_DoMethod(self->Header.Handle, Qv_DrawObject); }

// A click steps the state even when it lands on the same value (two
// pictures: every click after the first is state 1 again), so every set
// shows its picture and notifies; a listener that sets the state while
// being told of it changes the state without another round. Past the last
// picture the state is 1 even for a button with a single picture: the
// state says the button is down, and only state 0 is up, so a one-picture
// button comes back up on deselection (the stack shows its last picture
// for a state beyond it).
IPTR Tool_SetState(Qv_ToolButtonObject *self, LONG state) {
  const LONG count = static_cast<LONG>(Qv_DoMethod(self->Stack, Qv_GetItemCount));
  if (state >= count) state = 1;
  if (state < 0) state = 0;
  self->State = state;
  Qv_DoMethod(self->Stack, Qv_SetActivePage, state);
  Redraw(self);
  if (!self->Notifying) {
    self->Notifying = 1;
    const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
    Qv_DoNotify(top, Qv_SelectObject, state);
    Qv_DoNotify(top, Qv_SetToolButtonState, state);
    self->Notifying = 0;
  }
  return static_cast<IPTR>(self->State);
}

IPTR Tool_Select(Qv_ToolButtonObject *self) {
  if (self->State != 0) return 0;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SelectObject);
  Tool_SetState(self, 1);
  return Qv_GetTopMostObject(self->Header.Handle);
}

IPTR Tool_Deselect(Qv_ToolButtonObject *self) {
  if (self->State == 0) return 0;
  self->State = 0;
  Qv_DoMethod(self->Stack, Qv_SetActivePage, 0);
  Qv_DoMethod(self->Header.SuperHandle, Qv_DeselectObject);
  Redraw(self);
  const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
  Qv_DoNotify(top, Qv_DeselectObject, 0);
  if (!self->Notifying) {
    self->Notifying = 1;
    Qv_DoNotify(top, Qv_SetToolButtonState, 0);
    self->Notifying = 0;
  }
  return top;
}

void SetHover(Qv_ToolButtonObject *self, bool on) {
  if ((self->Hover != 0) == on) return;
  self->Hover = on ? 1 : 0;
  Qv_DoMethod(self->Header.SuperHandle, on ? Qv_HighlightGroup : Qv_UnhighlightGroup);
}

IPTR Tool_Input(Qv_ToolButtonObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event) return 2;
  const bool inside = Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY) != 0;
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown && inside) {
    if (self->State == 0) Tool_Select(self);
    else Tool_SetState(self, self->State + 1);
  } else if (event->Class == QvIDCMP_MouseMove) {
    SetHover(self, inside);
  } else if (event->Class == QvIDCMP_MouseLeave || event->Class == QvIDCMP_InactiveWindow) {
    SetHover(self, false);
  }
  return 2;
}

IPTR Tool_AddPicture(Qv_ToolButtonObject *self, IPTR *args) {
  const IPTR added = Qv_DoMethodA(self->Stack, Qv_AddTail, args);
  Qv_DoMethod(self->Stack, Qv_SetActivePage, self->State);
  return added;
}

ULONG ToolButton_MakePart(TagItem *) {
  return Qv_CreateSubClassObjects(0, Qv_TokenVGroup, Qv_SetGroupFrame, Qv_FrameNoLine2, Qv_SetGroupSelectedFrame,
                                  Qv_FrameButtonPressed, Qv_SetGroupHighlightFrame, Qv_FrameButton, Qv_TokenChild,
                                  "Group", Qv_SetGroupType, Qv_GroupStacked, Qv_TokenEnd, Qv_TokenEnd);
}

// The picture stack is the part's one member.
bool ToolButton_Setup(Qv_Object *obj, TagItem *) {
  Qv_ToolButtonObject *self = ToolOf(obj);
  self->Stack = static_cast<ULONG>(Qv_DoMethod(obj->SuperHandle, Qv_GetFirstItem));
  return self->Stack != 0;
}

IPTR Qv_DoToolButtonClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ToolButtonObject *self = ToolOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetToolButtonState: return Tool_SetState(self, Qv_WordToLONG(args[0]));
    case Qv_GetToolButtonState: return static_cast<IPTR>(self->State);
    case Qv_SelectObject: return Tool_Select(self);
    case Qv_DeselectObject: return Tool_Deselect(self);
    case Qv_HandleIDCMP: return Tool_Input(self, args);
    case Qv_AddTail: return Tool_AddPicture(self, args);
    default:
      // The other list ids (class word 0x47) go to the pictures.
      if ((id >> 16) == 0x47) return Qv_DoMethodA(self->Stack, id, args);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kToolButtonInfo{.Name = "ToolButton",
                                        .Super = "Group",
                                        .ClassID = Qv_ToolButtonClassID,
                                        .InstanceSize = sizeof(Qv_ToolButtonObject),
                                        .Do = Qv_DoToolButtonClassMethod,
                                        .Methods = Qv_ToolButtonMethods,
                                        .Setup = ToolButton_Setup,
                                        .MakeSuper = ToolButton_MakePart};
using ToolButtonClass = qv::ClassOf<kToolButtonInfo>;
}  // namespace

ULONG Qv_InitToolButtonClass(Qv_GlobalData *gd) { return ToolButtonClass::Init(gd); }
void Qv_CleanupToolButtonClass() { ToolButtonClass::Cleanup(); }
