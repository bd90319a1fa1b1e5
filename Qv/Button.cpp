// Button: the toolkit's push button (see Button.h).
//
// The shortcut key (Qv_SetShortcutKey) is kept as given; a stored button
// keeps it through its creator, as the key belongs to the dialog's code.
#include "Qv/Button.h"

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

struct Qv_ButtonObject {
  Qv_Object Header;       // Header.SuperHandle: the Group part (the face)
  LONG ShortcutKey;       // a typed character, 0 none
  UBYTE Hover;
  UBYTE Selected;
  UBYTE Armed;            // the left button went down on it and is still down
  UBYTE NotifyOnPress;    // Qv_ButtonPressed also fires when it is selected
  UBYTE Flat;
  UBYTE Toggle;
  // Nonzero makes a button that stays down after a click: Button_LeftUp and Button_Move leave it
  // selected, and Button_Select switches frames instead of selecting the Group.
  UBYTE PressedFrame;     // 0 none
  UBYTE ReleasedFrame;
  UBYTE HoverHighlight;
};


Qv_ButtonObject *ButtonOf(Qv_Object *obj) { return reinterpret_cast<Qv_ButtonObject *>(obj); }

// Goes straight to the Group part: Qv_SelectObject or Qv_SetGroupFrame sent to the button's own
// handle would come back into this class.
IPTR GroupDo(Qv_ButtonObject *self, ULONG id, IPTR value = 0) { return Qv_DoMethod(self->Header.SuperHandle, id, value); }

void Redraw(Qv_ButtonObject *self) { Qv_DoMethod(self->Header.Handle, Qv_DrawObject); }

ULONG Top(Qv_ButtonObject *self) { return Qv_GetTopMostObject(self->Header.Handle); }

IPTR Button_Select(Qv_ButtonObject *self, bool forceNotify) {
  // A button already down, or disabled, changes nothing and tells nothing; the answer 0 shows
  // that.
  if (self->Selected || GroupDo(self, Qv_GetDisableCount) != 0) return 0;
  // The state is set before anyone is told, so a handler that asks for it reads 1, and one that
  // selects the button again stops at the test above.
  self->Selected = 1;
  if (!self->Flat) {
    if (self->PressedFrame) GroupDo(self, Qv_SetGroupFrame, self->PressedFrame);
    else GroupDo(self, Qv_SelectObject);
    Redraw(self);
  }
  const ULONG top = Top(self);
  // A plain button tells Qv_ButtonPressed when it comes up, in Button_Deselect; the cases named
  // here tell it on the way down. Toggle buttons tell it both ways.
  if (self->NotifyOnPress || self->Toggle || forceNotify) Qv_DoNotify(top, Qv_ButtonPressed);
  Qv_DoNotify(top, Qv_SelectObject, 1);
  return top;
}

IPTR Button_Deselect(Qv_ButtonObject *self, bool silent) {
  // Unlike Button_Select this does not ask for the disable count, so a button disabled while down
  // can still come up.
  if (!self->Selected) return 0;
  self->Selected = 0;
  if (self->PressedFrame) GroupDo(self, Qv_SetGroupFrame, self->ReleasedFrame);
  const ULONG top = Top(self);
  // Without Toggle, the press is told here only if NotifyOnPress and Armed are both 0.
  // Button_LeftUp therefore clears Armed before it calls; a Qv_DeselectObject from the program
  // while the mouse is held tells neither.
  if (!silent && ((!self->NotifyOnPress && !self->Armed) || self->Toggle)) {
    Qv_DoNotify(top, Qv_DeselectObject, 0);
    Qv_DoNotify(top, Qv_ButtonPressed);
  }
  if (!self->Flat) {
    GroupDo(self, Qv_DeselectObject);
    Redraw(self);
  }
  return top;
}

bool Inside(Qv_ButtonObject *self, LONG x, LONG y) { return Qv_IsCoordOverObject(self->Header.Handle, x, y) != 0; }

void SetHover(Qv_ButtonObject *self, bool on) {
  // Acting only on a change gives the Group one highlight on entry and one unhighlight on leaving,
  // however many moves arrive.
  if ((self->Hover != 0) == on) return;
  self->Hover = on ? 1 : 0;
  GroupDo(self, on ? Qv_HighlightGroup : Qv_UnhighlightGroup);
}

// Pressed look on or off without a notification (the button part of a
// pop-up, whose opening and closing are told in their own terms).
IPTR Button_SetQuiet(Qv_ButtonObject *self, bool on) {
  if ((self->Selected != 0) == on) return 0;
  self->Selected = on ? 1 : 0;
  if (self->Flat) return 0;
  if (self->PressedFrame) GroupDo(self, Qv_SetGroupFrame, on ? self->PressedFrame : self->ReleasedFrame);
  else GroupDo(self, on ? Qv_SelectObject : Qv_DeselectObject);
  Redraw(self);
  return 0;
}

IPTR Button_LeftDown(Qv_ButtonObject *self) {
  // Qv_SetButtonToggle sets NotifyOnPress as well, so a toggle button flips on the press. Armed
  // stays 0, and the release that follows changes nothing.
  if (self->Toggle && self->NotifyOnPress) {
    if (self->Selected) Button_Deselect(self, false);
    else Button_Select(self, false);
    return 2;
  }
  if (!self->Toggle) Button_Select(self, false);
  // Set even if Button_Select refused; Button_LeftUp then finds Selected 0 and only clears Armed.
  self->Armed = 1;
  return 2;
}

// The press completes only over the button; released elsewhere it is
// cancelled without a notification (the move that left the button
// normally cancelled it already).
IPTR Button_LeftUp(Qv_ButtonObject *self, bool inside) {
  if (self->Toggle && !self->NotifyOnPress && self->Armed) {
    self->Armed = 0;
    if (inside) {
      if (self->Selected) Button_Deselect(self, false);
      else Button_Select(self, false);
    }
    return 2;
  }
  if (self->Selected && self->Armed && !self->Toggle && !self->PressedFrame) {
    self->Armed = 0;
    Button_Deselect(self, !inside);
  }
  self->Armed = 0;
  return 2;
}

IPTR Button_Move(Qv_ButtonObject *self, bool inside) {
  if (!self->Armed) {
    if (self->HoverHighlight) SetHover(self, inside);
    return 2;
  }
  // Only such a button follows the pointer during a press: it comes up silently outside and goes
  // down again inside, so a press that leaves, returns and ends inside completes as usual. A flat
  // one stays selected until the release.
  const bool plain = !self->Toggle && !self->PressedFrame && !self->Flat;
  if (!inside && self->Selected && plain) Button_Deselect(self, true);
  else if (inside && !self->Selected && plain) Button_Select(self, false);
  return 2;
}

// A shortcut press fires Qv_ButtonPressed at once. A normal button then
// comes up again without a second notification, so that it does not stay
// drawn pressed after the key; toggle and pressed-frame buttons keep their
// state.
IPTR Button_Shortcut(Qv_ButtonObject *self) {
  if (self->Toggle) {
    if (self->Selected) Button_Deselect(self, false);
    else Button_Select(self, true);
    return 1;
  }
  // Button_Select refuses a button that is already down, so a plain one is first raised silently.
  // One with a PressedFrame that is already down stays so, and the key tells nothing.
  if (self->Selected && !self->PressedFrame) Button_Deselect(self, true);
  Button_Select(self, true);
  if (!self->PressedFrame) Button_Deselect(self, true);
  return 1;
}

// Whether the typed character is the button's shortcut.
bool IsShortcut(LONG shortcut, LONG typed) {
  if (shortcut == LONG(Qv_ShortcutReturnOrEscape))
    return typed == LONG(Qv_ShortcutReturn) || typed == LONG(Qv_ShortcutEscape);
  // A shortcut of 0 matches nothing, not even a typed 0.
  return shortcut && typed == shortcut;
}

IPTR Button_Input(Qv_ButtonObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event) return 2;
  const bool inside = Inside(self, event->MouseX, event->MouseY);
  switch (event->Class) {
    case QvIDCMP_MouseButtons:
      // A press counts only inside, but a release is passed on from wherever it happens, so that a
      // press begun here is ended.
      if (event->Code == QvCODE_LeftButtonDown) return inside ? Button_LeftDown(self) : 2;
      if (event->Code == QvCODE_LeftButtonUp) return Button_LeftUp(self, inside);
      return 2;
    case QvIDCMP_MouseMove: return Button_Move(self, inside);
    case QvIDCMP_VanillaKey:
      // Tested here because Button_Shortcut can also raise a button, and Button_Deselect does not
      // ask; a disabled button passes over the key with 2.
      if (IsShortcut(self->ShortcutKey, LONG(event->Code)) && GroupDo(self, Qv_GetDisableCount) == 0) {
        return Button_Shortcut(self);
      }
      return 2;
    case QvIDCMP_InactiveWindow:
    case QvIDCMP_MouseLeave: SetHover(self, false); return 2;
    default: return 2;
  }
}

IPTR Button_SetFrame(Qv_ButtonObject *self, UBYTE style) {
  self->PressedFrame = style;
  // Styles 9, 14 and 16 bring their released frame, the next number; another style keeps the
  // ReleasedFrame set before.
  if (style == 9) self->ReleasedFrame = 10;
  else if (style == 14) self->ReleasedFrame = 15;
  else if (style == 16) self->ReleasedFrame = 17;
  GroupDo(self, Qv_SetGroupFrame, self->ReleasedFrame);
  // The Group gets the released frame for its selected state too, as the pressed one is put on by
  // Button_Select through Qv_SetGroupFrame.
  GroupDo(self, Qv_SetGroupSelectedFrame, self->ReleasedFrame);
  return 0;
}

IPTR Button_SetGroupFrame(Qv_ButtonObject *self, IPTR *args) {
  const ULONG style = static_cast<ULONG>(args[0]);
  if (style == Qv_FrameFlat) {
    self->HoverHighlight = 0;
    GroupDo(self, Qv_SetGroupFrame, Qv_FrameFlat);
    GroupDo(self, Qv_SetGroupSelectedFrame, Qv_FrameFlatPressed);
    return 0;
  }
  if (style == Qv_FrameHoverFlat) {
    // From now on Button_Move calls SetHover, which highlights the Group while the pointer is
    // inside.
    self->HoverHighlight = 1;
    GroupDo(self, Qv_SetGroupSelectedFrame, Qv_FrameButtonPressed);
    GroupDo(self, Qv_SetGroupHighlightFrame, Qv_FrameButton);
    GroupDo(self, Qv_SetGroupFrame, Qv_FrameHoverFlat);
    return 0;
  }
  // Other styles leave HoverHighlight and the Group's selected frame as they were.
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_SetGroupFrame, args);
}

IPTR Button_AtPoint(Qv_ButtonObject *self, bool select, IPTR *args) {
  if (!Inside(self, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]))) return 0;
  return select ? Button_Select(self, false) : Button_Deselect(self, false);
}

bool Button_Setup(Qv_Object *obj, TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetGroupFrame, Qv_FrameButton);
  Qv_DoMethod(obj->SuperHandle, Qv_SetGroupSelectedFrame, Qv_FrameButtonPressed);
  return true;
}

IPTR Qv_DoButtonClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ButtonObject *self = ButtonOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetButtonFlat:
      GroupDo(self, Qv_SetGroupFrame, Qv_FrameFlat);
      GroupDo(self, Qv_SetGroupSelectedFrame, Qv_FrameFlatPressed);
      self->Flat = static_cast<UBYTE>(args[0]);
      return 0;
    case Qv_SetButtonToggle:
      // Set for an argument of 0 too, and nothing clears it: a button whose toggle is switched off
      // goes on telling Qv_ButtonPressed on the press.
      self->NotifyOnPress = 1;
      self->Toggle = static_cast<UBYTE>(args[0]);
      return 0;
    case Qv_SetButtonFrame: return Button_SetFrame(self, static_cast<UBYTE>(args[0]));
    case Qv_SetButtonSelected: return args[0] ? Button_Select(self, false) : Button_Deselect(self, false);
    case Qv_GetButtonSelected: return self->Selected;
    case Qv__SetButtonQuiet: return Button_SetQuiet(self, args[0] != 0);
    case Qv_SetShortcutKey: self->ShortcutKey = Qv_WordToLONG(args[0]); return args[0];
    case Qv_GetShortcutKey: return qv::ToWord(self->ShortcutKey);
    case Qv_SetContinuousNotify: self->NotifyOnPress = 1; return 0;
    case Qv_SetGroupFrame: return Button_SetGroupFrame(self, args);
    case Qv_SelectObject: return Button_Select(self, false);
    case Qv_DeselectObject: return Button_Deselect(self, false);
    case Qv_SelectObjectAt: return Button_AtPoint(self, true, args);
    case Qv_DeselectObjectAt: return Button_AtPoint(self, false, args);
    case Qv_HandleIDCMP: return Button_Input(self, args);
    case Qv_DragOver:
      // The point is in args[1] and args[2] here, not in args[0] and args[1] as for the ...At
      // forms. A button with a PressedFrame goes down as a drag passes over it; the Group gets the
      // call either way.
      if (self->PressedFrame && !self->Selected && Inside(self, Qv_WordToLONG(args[1]), Qv_WordToLONG(args[2]))) {
        Button_Select(self, false);
      }
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kButtonInfo{.Name = "Button",
                                    .Super = "Group",
                                    .ClassID = Qv_ButtonClassID,
                                    .InstanceSize = sizeof(Qv_ButtonObject),
                                    .Do = Qv_DoButtonClassMethod,
                                    .Methods = Qv_ButtonMethods,
                                    .Setup = Button_Setup};
using ButtonClass = qv::ClassOf<kButtonInfo>;
}  // namespace

// The first match in member order wins; groups among the members are not searched, and 0 means
// none was found.
ULONG Qv_FindMemberOfClass(ULONG group, ULONG classId) {
  for (ULONG m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); m;
       m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, m))) {
    if (Qv_GetObjectClassID(m) == classId) return m;
  }
  return 0;
}

ULONG Qv_InitButtonClass(Qv_GlobalData *gd) { return ButtonClass::Init(gd); }
void Qv_CleanupButtonClass() { ButtonClass::Cleanup(); }
