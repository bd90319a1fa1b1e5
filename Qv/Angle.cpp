// Angle: knob, arrows and a number field for one angle (see Angle.h).
#include "Qv/Angle.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Knob.h"
#include "Qv/Space.h"
#include "Qv/StringEdit.h"
#include "Qv/VectorImage.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "Qv/main_class.h"

namespace {

struct Qv_AngleObject {
  Qv_Object Header;
  ULONG Knob, Edit, Decrease, Increase;
  WORD Angle;
};

using AngleAttributes = qv::Attributes<Qv_AngleMethods>;

constexpr LONG kFullTurn = 360;

Qv_AngleObject *AngleOf(Qv_Object *obj) { return reinterpret_cast<Qv_AngleObject *>(obj); }

// The knob points the way the angle does: an angle outside 0..359 (typed
// or set) is shown turned into that turn. The knob is set without telling
// anyone (it still moves its marker), so that it never hands the field back
// a number other than the one typed.
void ShowOnKnob(Qv_AngleObject *self, LONG angle) {
  const LONG pointing = ((angle % kFullTurn) + kFullTurn) % kFullTurn;
  Qv_QuietSets quiet;
  Qv_DoMethod(self->Knob, Qv_SetSliderValue, pointing);
}

// A new angle is told (Qv_SetAngle) and shown on the knob and in the field.
// A field that already reads as the angle (it is being typed into) keeps
// its text.
IPTR SetAngle(Qv_AngleObject *self, IPTR word) {
  AngleAttributes::Set<Qv_SetAngle>(&self->Header, self->Angle, word, 0, [self] {
    const LONG kept = self->Angle;
    ShowOnKnob(self, kept);
    if (Qv_WordToLONG(Qv_DoMethod(self->Edit, Qv_GetNumericValue)) != kept)
      Qv_DoMethod(self->Edit, Qv_SetNumericValue, kept);
  });
  return 0;
}

ULONG Arrow(ULONG glyph) { return Qv_MakeArrowButton(glyph, 10, 0, 1); }

bool Build(Qv_AngleObject *self) {
  const ULONG group = self->Header.SuperHandle;
  Qv_AddObject(group, "Space", Qv_SetObjectHeight, 1);
  const ULONG column = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupVertical);
  Qv_AddObject(group, "Space", Qv_SetObjectHeight, 1);
  self->Knob = Qv_AddObject(column, "Knob", Qv_SetSliderMin, 0, Qv_SetSliderMax, 359);
  const ULONG row = Qv_AddObject(column, "Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSameHeight, 1);
  self->Decrease = Arrow(Qv_VectorArrowLeft);
  Qv_DoMethod(row, Qv_AddTail, self->Decrease);
  self->Edit = Qv_AddObject(row, "StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric, Qv_SetNumericValue, 0);
  // The knob follows the field as it is typed, not only once it is left.
  Qv_DoMethod(self->Edit, Qv_SetContinuousNotify, 1);
  self->Increase = Arrow(Qv_VectorArrowRight);
  Qv_DoMethod(row, Qv_AddTail, self->Increase);
  if (!column || !self->Knob || !row || !self->Edit) return false;
  const ULONG handle = self->Header.Handle;
  Qv_AddNotify(self->Knob, Qv_SetSliderValue, Qv_EveryValue, handle, 2, Qv_SetAngle, Qv_TriggerValue);
  Qv_AddNotify(self->Knob, Qv_SetSliderValue, Qv_EveryValue, self->Edit, 2, Qv_SetNumericValue, Qv_TriggerValue);
  Qv_AddNotify(self->Edit, Qv_SetNumericValue, Qv_EveryValue, handle, 2, Qv_SetAngle, Qv_TriggerValue);
  Qv_AddNotify(self->Increase, Qv_DeselectObject, Qv_EveryValue, self->Knob, 1, Qv_KnobStepUp);
  Qv_AddNotify(self->Decrease, Qv_DeselectObject, Qv_EveryValue, self->Knob, 1, Qv_KnobStepDown);
  return true;
}

bool Angle_Setup(Qv_Object *obj, TagItem *) { return Build(AngleOf(obj)); }

ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

IPTR Qv_DoAngleClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_AngleObject *self = AngleOf(obj);
  switch (id) {
    case Qv_SetAngle: return SetAngle(self, args[0]);
    case Qv_GetAngle: return qv::ToWord(static_cast<LONG>(self->Angle));
    case Qv_SetContinuousNotify: return Qv_DoMethodA(self->Knob, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kAngleInfo{.Name = "Angle",
                                  .Super = "Group",
                                  .ClassID = Qv_AngleClassID,
                                  .InstanceSize = sizeof(Qv_AngleObject),
                                  .Do = Qv_DoAngleClassMethod,
                                  .Methods = Qv_AngleMethods,
                                  .Setup = Angle_Setup,
                                  .MakeSuper = MakeRow};
using AngleClass = qv::ClassOf<kAngleInfo>;

}  // namespace

ULONG Qv_InitAngleClass(Qv_GlobalData *gd) { return AngleClass::Init(gd); }
void Qv_CleanupAngleClass() { AngleClass::Cleanup(); }
