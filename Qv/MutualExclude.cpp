// MutualExclude: radio choices (see MutualExclude.h).
//
//  id        name                        stored
//  0x21000A  Qv_SetMutualExcludeActive   yes (getter 0x210014, "%ld")
#include "Qv/MutualExclude.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

constexpr ULONG kSetObjectWidth = 0x1012C;
constexpr ULONG kSetObjectHeight = 0x10136;
constexpr LONG kGlyphSide = 14;
constexpr LONG kGlyphGap = 4;

struct Qv_MutualExcludeObject {
  Qv_Object Header;   // Header.SuperHandle: the vertical Group part
  ULONG Active;       // the active row, 0 none
};

Qv_Class gMutualExcludeClass;

const Qv_Method kMutualExcludeMethods[] = {
    {Qv_SetMutualExcludeActive, "Qv_SetMutualExcludeActive", Qv_MethodSetter, Qv_GetMutualExcludeActive,
     Qv_FormatLong, Qv_FormatNone},
    {Qv_GetMutualExcludeActive, "Qv_GetMutualExcludeActive", Qv_MethodStoredGetter, Qv_SetMutualExcludeActive,
     Qv_FormatNone, Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

Qv_MutualExcludeObject *ExcludeOf(Qv_Object *obj) { return reinterpret_cast<Qv_MutualExcludeObject *>(obj); }

IPTR GroupDo(Qv_MutualExcludeObject *self, ULONG id, IPTR value = 0) {
  return Qv_DoMethod(self->Header.SuperHandle, id, value);
}

// The row's glyph (its first member) shows radio-on or radio-off; a row
// turned on is announced with its index.
void SetGlyph(Qv_MutualExcludeObject *self, ULONG row, bool on) {
  const ULONG glyph = static_cast<ULONG>(Qv_DoMethod(row, Qv_GetFirstItem));
  Qv_DoMethod(glyph, Qv_SetVectorImageType, on ? Qv_VectorRadioOn : Qv_VectorRadioOff);
  Qv_DoMethod(glyph, Qv_DrawObject);
  if (on) Qv_DoNotify(Qv_GetTopMostObject(self->Header.Handle), Qv_SetMutualExcludeActive, GroupDo(self, Qv_GetItemIndex, row));
}

void Activate(Qv_MutualExcludeObject *self, ULONG row) {
  if (!row || row == self->Active) return;
  if (self->Active) SetGlyph(self, self->Active, false);
  self->Active = row;
  SetGlyph(self, row, true);
}

IPTR Exclude_AddRow(Qv_MutualExcludeObject *self, ULONG object) {
  if (!object) return 0;
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "VectorImage", Qv_SetVectorImageType,
                                     Qv_VectorRadioOff, kSetObjectWidth, kGlyphSide, kSetObjectHeight, kGlyphSide,
                                     Qv_TokenEnd, Qv_SpaceHGap, kGlyphGap, Qv_AddTail, object, Qv_SpaceHFill,
                                     Qv_TokenEnd);
  if (!row) return 0;
  if (!GroupDo(self, Qv_AddTail, row)) {
    Qv_DoMethod(row, Qv_Remove, object);  // the caller keeps its object
    Qv_DisposeObject(row);
    return 0;
  }
  return 1;
}

IPTR Exclude_SetActive(Qv_MutualExcludeObject *self, IPTR index) {
  Activate(self, static_cast<ULONG>(GroupDo(self, Qv_GetItemAtIndex, index)));
  return self->Active ? GroupDo(self, Qv_GetItemIndex, self->Active) : 0;
}

IPTR Exclude_Input(Qv_MutualExcludeObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown &&
      Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) {
    for (ULONG row = static_cast<ULONG>(GroupDo(self, Qv_GetFirstItem)); row;
         row = static_cast<ULONG>(GroupDo(self, Qv_GetNextItem, row))) {
      if (!Qv_IsCoordOverObject(row, event->MouseX, event->MouseY)) continue;
      Activate(self, row);
      return 1;
    }
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args);
}

Qv_Object *Qv_NewMutualExcludeClass(TagItem *) {
  auto *self = static_cast<Qv_MutualExcludeObject *>(Qv_AllocObjectMem(&gMutualExcludeClass));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  if (!self->Header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->Header;
}

IPTR Qv_DoMutualExcludeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_MutualExcludeObject *self = ExcludeOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_AddTail: return Exclude_AddRow(self, static_cast<ULONG>(args[0]));
    case Qv_SetMutualExcludeActive: return Exclude_SetActive(self, args[0]);
    case Qv_GetMutualExcludeActive: return self->Active ? GroupDo(self, Qv_GetItemIndex, self->Active) : 0;
    case Qv_HandleIDCMP: return Exclude_Input(self, args);
    case Qv_Remove:
      if (static_cast<ULONG>(args[0]) == self->Active) self->Active = 0;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

ULONG Qv_InitMutualExcludeClass(Qv_GlobalData *) {
  gMutualExcludeClass = Qv_Class{};
  gMutualExcludeClass.Name = "MutualExclude";
  gMutualExcludeClass.Credit = "Vellichrome toolkit";
  gMutualExcludeClass.ClassID = Qv_MutualExcludeClassID;
  gMutualExcludeClass.New = Qv_NewMutualExcludeClass;
  gMutualExcludeClass.Dispose = Qv_DefaultDispose;
  gMutualExcludeClass.Do = Qv_DoMutualExcludeClassMethod;
  gMutualExcludeClass.Methods = kMutualExcludeMethods;
  gMutualExcludeClass.InstanceSize = sizeof(Qv_MutualExcludeObject);
  return Qv_RegisterClass(&gMutualExcludeClass, "Group");
}

void Qv_CleanupMutualExcludeClass() { Qv_UnregisterClass(&gMutualExcludeClass); }
