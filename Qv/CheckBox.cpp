// CheckBox: a toggle with a toolkit-drawn box (see CheckBox.h).
//
//  id        name                  stored
//  0x15000A  Qv_SetCheckBoxState   yes (getter 0x150014, "%ld")
//  0x10028   Qv_SetLabel           (Root's; goes to the label)
#include "Qv/CheckBox.h"

#include <algorithm>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"

namespace {

// The box is a square of the row's height, at most this big, in the gap
// left of the label.
constexpr LONG kGap = 16;
constexpr LONG kMaxBoxSide = 14;

struct Qv_CheckBoxObject {
  Qv_Object Header;   // Header.SuperHandle: the Button
  ULONG Button;
  ULONG Text;
  UBYTE State;
};

Qv_Class gCheckBoxClass;

const Qv_Method kCheckBoxMethods[] = {
    {Qv_SetCheckBoxState, "Qv_SetCheckBoxState", Qv_MethodSetter, Qv_GetCheckBoxState, Qv_FormatLong, Qv_FormatNone},
    {Qv_GetCheckBoxState, "Qv_GetCheckBoxState", Qv_MethodStoredGetter, Qv_SetCheckBoxState, Qv_FormatNone,
     Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

Qv_CheckBoxObject *CheckOf(Qv_Object *obj) { return reinterpret_cast<Qv_CheckBoxObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// A sunken white square with a dark border, and the check mark when checked.
void DrawBox(Qv_CheckBoxObject *self) {
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  if (!box || box->Width <= 0 || box->Height <= 0) return;
  Qv_DrawInfo *di = Qv_LockDrawInfo(self->Header.Handle);
  if (!di) return;
  const LONG side = std::min(box->Height, kMaxBoxSide);
  const LONG x = box->X + 1, y = box->Y + (box->Height - side) / 2;
  const bool disabled = Qv_DoMethod(self->Header.Handle, Qv_GetDisableCount) != 0;
  Qv_FillRectRGB(di, x, y, side, side, 0, 0x808080);
  Qv_FillRectRGB(di, x + 1, y + 1, side - 2, side - 2, 0, disabled ? 0xC8D0D4 : 0xFFFFFF);
  if (self->State) Qv__RenderVectorImage(di, x + 2, y + 2, side - 4, side - 4, Qv_VectorCheckMark, FALSE, disabled);
  Qv_UnlockDrawInfo(self->Header.Handle);
}

IPTR Check_Draw(Qv_CheckBoxObject *self) {
  Qv_DoMethod(self->Button, Qv_DrawObject);
  DrawBox(self);
  return 0;
}

// Changes fire once: the Button's own selection comes back here with the
// state already set and stops.
IPTR Check_SetState(Qv_CheckBoxObject *self, IPTR value) {
  const UBYTE state = value ? 1 : 0;
  if (state == self->State) return 0;
  self->State = state;
  Check_Draw(self);
  Qv_DoNotify(Qv_GetTopMostObject(self->Header.Handle), Qv_SetCheckBoxState, state);
  Qv_DoMethod(self->Button, Qv_SetButtonSelected, state);
  return 0;
}

Qv_Object *Qv_NewCheckBoxClass(TagItem *) {
  auto *self = static_cast<Qv_CheckBoxObject *>(Qv_AllocObjectMem(&gCheckBoxClass));
  if (!self) return nullptr;
  self->Header.SuperHandle =
      Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetButtonFlat, 1,
                       Qv_SetButtonToggle, 1, Qv_TokenStoreHandle, &self->Button, Qv_SpaceHGap, kGap,
                       Qv_TokenFreeLabel, "", Qv_TokenStoreHandle, &self->Text, Qv_SpaceHFill, Qv_TokenEnd);
  if (!self->Header.SuperHandle || !self->Text) {
    Qv_DisposeObject(self->Header.SuperHandle);
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  // The Text keeps its label by pointer: a flat label, left-aligned.
  Qv_DoMethod(self->Text, Qv_SetTextMode, Qv_TextOpaque | Qv_TextLeft);
  const ULONG handle = self->Header.Handle;
  Qv_AddNotify(self->Button, Qv_SelectObject, Qv_EveryValue, handle, 2, Qv_SetCheckBoxState, 1);
  Qv_AddNotify(self->Button, Qv_DeselectObject, Qv_EveryValue, handle, 2, Qv_SetCheckBoxState, 0);
  return &self->Header;
}

IPTR Qv_DoCheckBoxClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_CheckBoxObject *self = CheckOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetCheckBoxState: return Check_SetState(self, args[0]);
    case Qv_GetCheckBoxState: return Qv_DoMethod(self->Button, Qv_GetButtonSelected);
    case Qv_SetLabel: return Qv_DoMethodA(self->Text, id, args);
    case Qv_GetLabel: return Qv_DoMethodA(self->Text, id, args);
    case Qv_DrawObject: return Check_Draw(self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

ULONG Qv_InitCheckBoxClass(Qv_GlobalData *) {
  gCheckBoxClass = Qv_Class{};
  gCheckBoxClass.Name = "CheckBox";
  gCheckBoxClass.Credit = "Vellichrome toolkit";
  gCheckBoxClass.ClassID = Qv_CheckBoxClassID;
  gCheckBoxClass.New = Qv_NewCheckBoxClass;
  gCheckBoxClass.Dispose = Qv_DefaultDispose;
  gCheckBoxClass.Do = Qv_DoCheckBoxClassMethod;
  gCheckBoxClass.Methods = kCheckBoxMethods;
  gCheckBoxClass.InstanceSize = sizeof(Qv_CheckBoxObject);
  return Qv_RegisterClass(&gCheckBoxClass, "Group");
}

void Qv_CleanupCheckBoxClass() { Qv_UnregisterClass(&gCheckBoxClass); }
