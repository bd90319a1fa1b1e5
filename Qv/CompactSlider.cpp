// CompactSlider: arrows around a value that opens a pop-up Slider (see
// CompactSlider.h).
#include "Qv/CompactSlider.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Slider.h"
#include "Qv/Space.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

// Builds a value field as a row of arrow, Text and arrow, with the value itself kept in a Slider
// that opens as a pop-up. The arrows step the Slider, and its notifications carry each new value
// to the Text and to the pop-up's offset. The class method passes value requests to the Slider and
// other calls to the row Group, which MakeRow must have made before the setup.
constexpr LONG kOffsetBase = 4;

// Header comes first because CompactOf casts the instance to this type. PopUp stays 0 when that
// class can't be made.
struct Qv_CompactSliderObject {
  Qv_Object Header;
  ULONG Text, PopUp, Slider, Increase, Decrease;
  Qv_ArrowRepeat Repeat;
};

Qv_CompactSliderObject *CompactOf(Qv_Object *obj) { return reinterpret_cast<Qv_CompactSliderObject *>(obj); }

// The pop-up opens with the Slider's knob under the pointer.
void PlacePopUp(Qv_CompactSliderObject *self, LONG value) {
  const LONG maximum = Qv_WordToLONG(Qv_DoMethod(self->Slider, Qv_GetSliderMax));
  // The offset is -4 at the maximum and falls with the value: for a maximum of 100, a value of 30
  // gives 30 - 100 - 4 = -74. The maximum is read at each call, so set the limits before the
  // value.
  Qv_DoMethod(self->PopUp, Qv_SetWindowOffsetY, value - maximum - kOffsetBase);
}

ULONG Arrow(ULONG glyph) { return Qv_MakeArrowButton(glyph, 10, 0, 1); }

bool Build(Qv_CompactSliderObject *self) {
  const ULONG group = self->Header.SuperHandle;
  Qv_DoMethod(group, Qv_SetGroupSameHeight, 1);
  Qv_DoMethod(group, Qv_SetGroupSpacing, 0);
  self->Decrease = Arrow(Qv_VectorArrowLeft);
  Qv_DoMethod(group, Qv_AddTail, self->Decrease);
  // Text and Slider start without a parent, since their place depends on whether the PopUp can be
  // made.
  self->Text = Qv_CreateObject("Text", Qv_SetTextNumber, 0);
  self->Slider = Qv_CreateObject("Slider", Qv_SetGroupType, 2, Qv_SetSliderByte, 1);
  self->PopUp = Qv_AddObject(group, "PopUp", Qv_SetPopUpPos, 0x20, Qv_SetGroupFrame, 1);
  if (self->PopUp) {
    Qv_DoMethod(self->PopUp, Qv_AddTail, self->Text);
    // Members added after this go into the part that opens, so the Text, which stays visible in
    // the row, is added first.
    Qv_DoMethod(self->PopUp, Qv_SetPopUpChildMode, 1);
    const ULONG content = Qv_AddObject(self->PopUp, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1);
    Qv_DoMethod(content, Qv_AddTail, self->Slider);
  } else {
    Qv_DoMethod(group, Qv_AddTail, self->Text);
  }
  self->Increase = Arrow(Qv_VectorArrowRight);
  Qv_DoMethod(group, Qv_AddTail, self->Increase);
  if (!self->Text || !self->Slider) return false;
  Qv_AddNotify(self->Slider, Qv_SetSliderValue, Qv_EveryValue, self->Text, 2, Qv_SetTextNumber, Qv_TriggerValue);
  // Sent to this object rather than to the PopUp, because PlacePopUp must first turn the value
  // into an offset. It sets nothing on the Slider, so no loop arises.
  Qv_AddNotify(self->Slider, Qv_SetSliderValue, Qv_EveryValue, self->Header.Handle, 2, Qv_SetWindowOffsetY,
               Qv_TriggerValue);
  Qv_AddNotify(self->Increase, Qv_DeselectObject, Qv_EveryValue, self->Slider, 1, Qv_SliderStepUp);
  Qv_AddNotify(self->Decrease, Qv_DeselectObject, Qv_EveryValue, self->Slider, 1, Qv_SliderStepDown);
  return true;
}

void CompactSlider_Release(Qv_Object *instance) {
  auto *self = CompactOf(instance);
  // A repeating arrow steps self->Slider, so the repeat ends before that handle can go.
  Qv_ArrowRepeatStop(&self->Repeat, instance->Handle);
  // Without a PopUp class the Slider sits in no tree: it is ours.
  if (self->Slider && !Qv_GetParentObject(self->Slider)) Qv_DisposeObject(self->Slider);
  self->Slider = 0;
}

bool CompactSlider_Setup(Qv_Object *obj, TagItem *) { return Build(CompactOf(obj)); }

// The Group opens in the builder's slot 1 and closes back to level 0, so slot 1, the Group, is
// returned.
ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

IPTR Qv_DoCompactSliderClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_CompactSliderObject *self = CompactOf(obj);
  switch (id) {
    case Qv_SetContinuousNotify:
    case Qv_AddNotifyEntry:
    case Qv_AddCallBackNotifyEntry:
    case Qv_RemoveNotifyEntry:
    case Qv_SetUserData:
    case Qv_GetUserData:
    case Qv_SetSliderMin:
    case Qv_SetSliderMax:
    case Qv_GetSliderMin:
    case Qv_GetSliderMax:
    case Qv_GetSliderValue: return Qv_DoMethodA(self->Slider, id, args);
    case Qv_SetSliderValue:
      Qv_DoMethod(self->Text, Qv_SetTextNumber, args[0]);
      PlacePopUp(self, Qv_WordToLONG(args[0]));
      return Qv_DoMethodA(self->Slider, id, args);
    case Qv_SetSliderFormat:
      Qv_DoMethod(self->Text, Qv_SetLabel, args[0]);
      return Qv_DoMethodA(self->Slider, id, args);
    // The argument is a slider value, not an offset.
    case Qv_SetWindowOffsetY: PlacePopUp(self, Qv_WordToLONG(args[0])); return 0;
    case Qv_HandleIDCMP:
      // The sign of the step gives the direction and 0 means no step; either way the event goes on
      // to the Group.
      if (const LONG step = Qv_ArrowRepeatEvent(&self->Repeat, obj->Handle, Qv_WordToPtr<Qv_InputEvent>(args[0]), self->Increase,
                                                self->Decrease, FALSE)) {
        Qv_DoMethod(self->Slider, step > 0 ? Qv_SliderStepUp : Qv_SliderStepDown);
      }
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCompactSliderInfo{.Name = "CompactSlider",
                                          .Super = "Group",
                                          .ClassID = Qv_CompactSliderClassID,
                                          .InstanceSize = sizeof(Qv_CompactSliderObject),
                                          .Do = Qv_DoCompactSliderClassMethod,
                                          .Setup = CompactSlider_Setup,
                                          .Release = CompactSlider_Release,
                                          .MakeSuper = MakeRow};
using CompactSliderClass = qv::ClassOf<kCompactSliderInfo>;

}  // namespace

ULONG Qv_InitCompactSliderClass(Qv_GlobalData *gd) { return CompactSliderClass::Init(gd); }
void Qv_CleanupCompactSliderClass() { CompactSliderClass::Cleanup(); }
