// ProgressBar: a filling bar below a label (see ProgressBar.h).
//
//  id        method                  stored
//  0x480032  Qv_SetProgressBarLabel  no (the text is the caller's)
#include "Qv/ProgressBar.h"

#include <algorithm>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Space.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"

namespace {

constexpr LONG kBarHeight = 11;
constexpr ULONG kFilledPen = 3, kEmptyPen = 0;

struct Qv_ProgressBarObject {
  Qv_Object Header;
  ULONG Label, Bar;
  LONG Value;
  ULONG Total;
};

Qv_Class gProgressBarClass;

const Qv_Method kProgressBarMethods[] = {
    {Qv_SetProgressBarLabel, "Qv_SetProgressBarLabel", Qv_MethodPlain, Qv_GetProgressBarLabel, Qv_FormatNone,
     Qv_FormatNone},
    {Qv_GetProgressBarLabel, "Qv_GetProgressBarLabel", Qv_MethodPlain, Qv_SetProgressBarLabel, Qv_FormatNone,
     Qv_FormatNone},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

Qv_ProgressBarObject *BarOf(Qv_Object *obj) { return reinterpret_cast<Qv_ProgressBarObject *>(obj); }

void DrawBar(Qv_ProgressBarObject *self) {
  const Qv_ObjectBox *b = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(self->Bar, Qv_GetObjectBox));
  if (!b || b->Height <= 0) return;
  Qv_DrawInfo *di = Qv_LockDrawInfo(self->Bar);
  if (!di) return;
  const LONG width = std::max<LONG>(b->Width, 0);
  const LONG filled = Qv_ProgressFill(self->Value, self->Total, width);
  RastPort *rp = di->rp;
  SetDrMd(rp, JAM2);
  if (filled > 0) {
    SetAPen(rp, kFilledPen);
    RectFill(rp, b->X, b->Y, b->X + filled - 1, b->Y + b->Height - 1);
  }
  if (filled < width) {
    SetAPen(rp, kEmptyPen);
    RectFill(rp, b->X + filled, b->Y, b->X + width - 1, b->Y + b->Height - 1);
  }
  Qv_UnlockDrawInfo(self->Bar);
}

Qv_Object *Qv_NewProgressBarClass(TagItem *) {
  auto *self = static_cast<Qv_ProgressBarObject *>(Qv_AllocObjectMem(&gProgressBarClass));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateSubClassObjects(0, Qv_TokenVGroup, Qv_TokenEnd);
  self->Total = 100;
  if (self->Header.SuperHandle) {
    self->Label = Qv_AddObject(self->Header.SuperHandle, "Text", Qv_SetLabel, "");
    const ULONG frame = Qv_AddObject(self->Header.SuperHandle, "Group", Qv_SetGroupType, Qv_GroupVertical,
                                     Qv_SetGroupFrame, 2);
    self->Bar = Qv_AddObject(frame, "Space", Qv_SetObjectHeight, kBarHeight);
  }
  if (!self->Header.SuperHandle || !self->Label || !self->Bar) {
    Qv_DisposeObject(self->Header.SuperHandle);
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->Header;
}

IPTR Qv_DoProgressBarClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ProgressBarObject *self = BarOf(obj);
  switch (id) {
    case Qv_SetProgressBarValue: {
      const LONG value = Qv_WordToLONG(args[0]);
      if (value != self->Value) {
        self->Value = value;
        DrawBar(self);
      }
      return qv::ToWord(value);
    }
    case Qv_GetProgressBarValue: return qv::ToWord(self->Value);
    case Qv_SetProgressBarTotal: {
      const ULONG total = std::max<ULONG>(static_cast<ULONG>(args[0]), 1);
      if (total != self->Total) {
        self->Total = total;
        DrawBar(self);
      }
      return total;
    }
    case Qv_GetProgressBarTotal: return self->Total;
    case Qv_SetProgressBarLabel: return Qv_DoMethodA(self->Label, Qv_SetLabel, args);
    case Qv_GetProgressBarLabel: return Qv_DoMethod(self->Label, Qv_GetLabel);
    case Qv_RemoveProgressBarLabel:
      if (self->Label) {
        Qv_DoMethod(Qv_GetParentObject(self->Label), Qv_Remove, self->Label);
        Qv_DisposeObject(self->Label);
        self->Label = 0;
      }
      return 1;
    case Qv_SetObjectWidth: return Qv_DoMethodA(self->Bar, id, args);
    case Qv_DrawObject:
      Qv_DoMethodA(obj->SuperHandle, id, args);
      DrawBar(self);
      return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

LONG Qv_ProgressFill(LONG value, ULONG total, LONG width) {
  if (value <= 0 || width <= 0) return 0;
  const unsigned long long filled =
      static_cast<unsigned long long>(value) * static_cast<unsigned long long>(width) / std::max<ULONG>(total, 1);
  return static_cast<LONG>(std::min<unsigned long long>(filled, static_cast<unsigned long long>(width)));
}

ULONG Qv_InitProgressBarClass(Qv_GlobalData *) {
  gProgressBarClass.Name = "ProgressBar";
  gProgressBarClass.Credit = "Vellichrome toolkit";
  gProgressBarClass.ClassID = Qv_ProgressBarClassID;
  gProgressBarClass.New = Qv_NewProgressBarClass;
  gProgressBarClass.Dispose = Qv_DefaultDispose;
  gProgressBarClass.Do = Qv_DoProgressBarClassMethod;
  gProgressBarClass.Methods = kProgressBarMethods;
  gProgressBarClass.InstanceSize = sizeof(Qv_ProgressBarObject);
  return Qv_RegisterClass(&gProgressBarClass, "Group");
}

void Qv_CleanupProgressBarClass() { Qv_UnregisterClass(&gProgressBarClass); }
