// Small stand-ins for the member classes that the value controls and
// containers are built from (Button, VectorImage, PopUp, CheckBox),
// registered by a fixture only under the names that are not
// registered yet. With the real classes present, the real ones are used.
//
// Button: a Group that is selected by a left press inside it (firing
// Qv_SelectObject) and, on the release, fires Qv_DeselectObject and (over
// itself) Qv_ButtonPressed;
// Qv_SelectObject / Qv_DeselectObject fire themselves as notifications.
// CheckBox: keeps its state. VectorImage: a Root of the size it is given.
// PopUp: a plain Group.
#pragma once

#include <gtest/gtest.h>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/Group.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace controlstandin {

struct StandIn {
  Qv_Object Header;
  LONG Selected;
  LONG Value;
  LONG Width, Height;
};

inline constexpr int kCount = 4;
inline Qv_Class gClasses[kCount];
inline const char *const kNames[kCount] = {"Button", "VectorImage", "PopUp", "CheckBox"};
inline const char *const kSupers[kCount] = {"Group", "Root", "Group", "Root"};
inline const ULONG kIds[kCount] = {0x30000, 0x50000, 0xC0000, 0x150000};
inline bool gRegistered[kCount];

inline Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

inline IPTR ButtonDo(StandIn *self, ULONG id, IPTR *args) {
  const ULONG handle = self->Header.Handle;
  switch (id) {
    case Qv_GetButtonSelected: return static_cast<IPTR>(self->Selected);
    case Qv_SelectObject:
    case Qv_DeselectObject: {
      const LONG wanted = id == Qv_SelectObject;
      if (self->Selected == wanted) return 0;
      self->Selected = wanted;
      Qv_DoNotify(handle, id, handle);
      return handle;
    }
    case Qv_HandleIDCMP: {
      const auto *e = Qv_WordToPtr<Qv_InputEvent>(args[0]);
      if (!e || e->Class != QvIDCMP_MouseButtons) return 2;
      const bool over = Qv_IsCoordOverObject(handle, e->MouseX, e->MouseY) != 0;
      if (e->Code == QvCODE_LeftButtonDown && over) {
        self->Selected = 1;
        Qv_DoNotify(handle, Qv_SelectObject, handle);  // as a button that tells its press
        return 1;
      }
      if (e->Code == QvCODE_LeftButtonUp && self->Selected) {
        self->Selected = 0;
        Qv_DoNotify(handle, Qv_DeselectObject, handle);
        if (over) Qv_DoNotify(handle, Qv_ButtonPressed, handle);
        return 1;
      }
      return 2;
    }
    default: return Qv_DoMethodA(self->Header.SuperHandle, id, args);
  }
}

inline IPTR StandInDo(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<StandIn *>(obj);
  const std::string name = obj->Class->Name;
  if (name == "Button") return ButtonDo(self, id, args);
  if (name == "CheckBox" && id == Qv_SetCheckBoxState) return self->Value = Qv_WordToLONG(args[0]), 0;
  if (name == "CheckBox" && id == Qv_GetCheckBoxState) return qv::ToWord(self->Value);
  if (name == "VectorImage") {
    if (id == Qv_SetObjectWidth) return self->Width = Qv_WordToLONG(args[0]), 0;
    if (id == Qv_SetObjectHeight) return self->Height = Qv_WordToLONG(args[0]), 0;
    if (id == Qv_AskObjectSize) {
      Qv_ObjectBox *b = BoxOf(obj->Handle);
      b->MinWidth = b->Width = b->MaxWidth = self->Width ? self->Width : 11;
      b->MinHeight = b->Height = b->MaxHeight = self->Height ? self->Height : 11;
      return 0;
    }
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

template <int I>
Qv_Object *NewStandIn(TagItem *) {
  auto *self = static_cast<StandIn *>(Qv_AllocObjectMem(&gClasses[I]));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject(kSupers[I]);
  if (!self->Header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  if (I == 2) Qv_DoMethod(self->Header.SuperHandle, Qv_SetGroupType, Qv_GroupHorizontal);
  return &self->Header;
}

inline void Register() {
  Qv_NewFunc news[kCount] = {NewStandIn<0>, NewStandIn<1>, NewStandIn<2>, NewStandIn<3>};
  for (int i = 0; i < kCount; ++i) {
    gRegistered[i] = false;
    if (Qv_FindClassFromName(kNames[i])) continue;
    gClasses[i] = Qv_Class{};
    gClasses[i].Name = kNames[i];
    gClasses[i].ClassID = kIds[i];
    gClasses[i].New = news[i];
    gClasses[i].Dispose = Qv_DefaultDispose;
    gClasses[i].Do = StandInDo;
    gClasses[i].InstanceSize = sizeof(StandIn);
    gRegistered[i] = Qv_RegisterClass(&gClasses[i], kSupers[i]) != 0;
  }
}

inline void Unregister() {
  for (int i = 0; i < kCount; ++i) {
    if (gRegistered[i]) Qv_UnregisterClass(&gClasses[i]);
    gRegistered[i] = false;
  }
}

}  // namespace controlstandin
