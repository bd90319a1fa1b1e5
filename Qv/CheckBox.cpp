// CheckBox: a toggle with a toolkit-drawn box (see CheckBox.h).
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
constexpr LONG kGap = 20;
constexpr LONG kMaxBoxSide = 14;

struct Qv_CheckBoxObject {
  Qv_Object Header;   // Header.SuperHandle: the Button
  ULONG Button;
  ULONG Text;
  UBYTE State;
};

using CheckBoxAttributes = qv::Attributes<Qv_CheckBoxMethods>;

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
  CheckBoxAttributes::Set<Qv_SetCheckBoxState>(&self->Header, self->State, value ? 1 : 0, 0, [self] {
    Qv_DoMethod(self->Button, Qv_SetButtonSelected, self->State);
  });
  return 0;
}

ULONG CheckBox_MakePart(TagItem *) {
  return Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetButtonFlat, 1,
                          Qv_SetButtonToggle, 1, QV_TOKENS_HGAP(kGap), Qv_TokenFreeLabel, "", Qv_SpaceHFill,
                          Qv_TokenEnd);
}

// The part is the Button; the label is its Text.
bool CheckBox_Setup(Qv_Object *obj, TagItem *) {
  Qv_CheckBoxObject *self = CheckOf(obj);
  self->Button = obj->SuperHandle;
  self->Text = Qv_FindMemberOfClass(self->Button, Qv_TextClassID);
  if (!self->Text) return false;
  // The Text keeps its label by pointer: a flat label, left-aligned.
  Qv_DoMethod(self->Text, Qv_SetTextMode, Qv_TextOpaque | Qv_TextLeft);
  const ULONG handle = obj->Handle;
  Qv_AddNotify(self->Button, Qv_SelectObject, Qv_EveryValue, handle, 2, Qv_SetCheckBoxState, 1);
  Qv_AddNotify(self->Button, Qv_DeselectObject, Qv_EveryValue, handle, 2, Qv_SetCheckBoxState, 0);
  return true;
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

namespace {
constexpr qv::ClassInfo kCheckBoxInfo{.Name = "CheckBox",
                                      .Super = "Button",
                                      .ClassID = Qv_CheckBoxClassID,
                                      .InstanceSize = sizeof(Qv_CheckBoxObject),
                                      .Do = Qv_DoCheckBoxClassMethod,
                                      .Methods = Qv_CheckBoxMethods,
                                      .Setup = CheckBox_Setup,
                                      .MakeSuper = CheckBox_MakePart};
using CheckBoxClass = qv::ClassOf<kCheckBoxInfo>;
}  // namespace

ULONG Qv_InitCheckBoxClass(Qv_GlobalData *gd) { return CheckBoxClass::Init(gd); }
void Qv_CleanupCheckBoxClass() { CheckBoxClass::Cleanup(); }
