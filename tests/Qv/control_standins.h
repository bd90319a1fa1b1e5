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
#include "Qv/PopUp.h"
#include "Qv/VectorImage.h"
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

// The PopUp stand-in is a horizontal Group.
inline bool PopUpSetup(Qv_Object *obj, TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetGroupType, Qv_GroupHorizontal);
  return true;
}

inline constexpr qv::ClassInfo kButtonInfo{.Name = "Button", .Super = "Group", .ClassID = Qv_ButtonClassID,
                                           .InstanceSize = sizeof(StandIn), .Do = StandInDo};
inline constexpr qv::ClassInfo kVectorImageInfo{.Name = "VectorImage", .Super = "Root",
                                                .ClassID = Qv_VectorImageClassID,
                                                .InstanceSize = sizeof(StandIn), .Do = StandInDo};
inline constexpr qv::ClassInfo kPopUpInfo{.Name = "PopUp", .Super = "Group", .ClassID = Qv_PopUpClassID,
                                          .InstanceSize = sizeof(StandIn), .Do = StandInDo,
                                          .Setup = PopUpSetup};
inline constexpr qv::ClassInfo kCheckBoxInfo{.Name = "CheckBox", .Super = "Root", .ClassID = Qv_CheckBoxClassID,
                                             .InstanceSize = sizeof(StandIn), .Do = StandInDo};

// Registers the stand-in under its name unless a class of that name is
// registered already; Unregister takes out only what this registered.
template <const qv::ClassInfo &Info>
struct StandInClass {
  static inline bool registered = false;
  static void Register() {
    registered = !Qv_FindClassFromName(Info.Name) && qv::ClassOf<Info>::Init() != 0;
  }
  static void Unregister() {
    if (registered) qv::ClassOf<Info>::Cleanup();
    registered = false;
  }
};

inline void Register() {
  StandInClass<kButtonInfo>::Register();
  StandInClass<kVectorImageInfo>::Register();
  StandInClass<kPopUpInfo>::Register();
  StandInClass<kCheckBoxInfo>::Register();
}

inline void Unregister() {
  StandInClass<kCheckBoxInfo>::Unregister();
  StandInClass<kPopUpInfo>::Unregister();
  StandInClass<kVectorImageInfo>::Unregister();
  StandInClass<kButtonInfo>::Unregister();
}

}  // namespace controlstandin
