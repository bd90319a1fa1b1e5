// Knob: a round dial (see Knob.h).
//
//  id          method              stored
//  0x80000078  Qv_SetSliderValue   no (values are set by code)
//
// The value protocol goes through the attribute path (Qv/ValueProtocol.h),
// a turn by the pointer included.
#include "Qv/Knob.h"

#include <algorithm>
#include <cmath>

#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace {

// Keeps an angle between two limits and shows it as a marker on a circle. Values set by code, by a
// step or by the pointer meet in Knob_SetValue, which clamps them and hands over a redraw
// callback. The order of calls matters: the size request caches the box, Knob_SetObjectBox then
// works out the radii and the centre, and drawing and pointer input rely on both. A drag lasts
// from Knob_Select to Knob_Deselect, and ContinuousNotify decides whether its steps are told or
// only its end.
constexpr LONG kKnobSize = 64;
constexpr LONG kMarkerSize = 8;
constexpr double kPi = 3.14159265358979323846;

struct Qv_KnobObject {
  // Must stay the first member, because KnobOf casts the object pointer straight to this struct.
  Qv_Object Header;
  LONG Minimum, Maximum, Value;
  LONG LastValue;
  LONG DragStartValue;
  LONG RadiusX, RadiusY, CentreX, CentreY;
  LONG MarkerSize;
  const char *Format;     // kept, not drawn
  Qv_ObjectBox *Box;      // cached by the size request
  UBYTE Dragging;
  UBYTE ContinuousNotify;
  UBYTE MarkerShown;      // a marker is drawn at MarkerX, MarkerY
  LONG MarkerX, MarkerY;
};

Qv_KnobObject *KnobOf(Qv_Object *obj) { return reinterpret_cast<Qv_KnobObject *>(obj); }
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// Erases the marker where it was drawn and draws it at the value.
void DrawMarker(Qv_KnobObject *self, Qv_DrawInfo *di) {
  const ULONG handle = self->Header.Handle;
  const LONG s = self->MarkerSize;
  // The old place comes from MarkerX and MarkerY, because Value may already be the new one.
  if (self->MarkerShown) Qv_DrawFrame(handle, di, self->MarkerX, self->MarkerY, s, s, nullptr, 0, 6);
  // The shift by 90 puts 0 at the top, as y grows downwards. In a 64-pixel box the radius is 24:
  // value 0 gives a sine of -1 and moves the marker up by 24, value 90 moves it right by 24.
  const double a = (self->Value - 90) * kPi / 180.0;
  self->MarkerX = self->CentreX - s / 2 + static_cast<LONG>(std::floor(std::cos(a) * self->RadiusX));
  self->MarkerY = self->CentreY - s / 2 + static_cast<LONG>(std::floor(std::sin(a) * self->RadiusY));
  Qv_DrawFrame(handle, di, self->MarkerX, self->MarkerY, s, s, nullptr, 0, 13);
  self->MarkerShown = 1;
}

void RedrawMarker(Qv_KnobObject *self) {
  // Before the size request there is no box; the value can still change, but nothing is drawn.
  if (!self->Box) return;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return;
  // The marker follows the pointer under Forbid while dragged.
  if (self->Dragging) Forbid();
  DrawMarker(self, di);
  // DrawMarker does not change Dragging, so this test pairs with the one before Forbid.
  if (self->Dragging) Permit();
  Qv_UnlockDrawInfo(handle);
}

IPTR Knob_Draw(Qv_KnobObject *self) {
  const Qv_ObjectBox *b = self->Box;
  if (!b) return 0;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  Qv_DrawFrame(handle, di, b->X, b->Y, b->Width, b->Height, nullptr, 0, 12);
  // The frame has just been drawn over the whole box. Without this reset DrawMarker would first
  // erase at the old place, which may lie elsewhere once the box has moved.
  self->MarkerShown = 0;
  DrawMarker(self, di);
  Qv_UnlockDrawInfo(handle);
  return 0;
}

void Notify(Qv_KnobObject *self) { Qv_DoNotify(self->Header.Handle, Qv_SetSliderValue, self->Value); }

IPTR Knob_SetValue(Qv_KnobObject *self, LONG value, ULONG how = 0) {
  // The value is held at a limit and does not wrap: with a range of 0 to 359, a step up from 359
  // stays at 359.
  const LONG clamped = Qv_ClampSliderValue(value, self->Minimum, self->Maximum);
  Qv_StoreControlValue(&self->Header, Qv_ValueAttributes::Row(Qv_SetSliderValue), self->Value, self->LastValue,
                       clamped, how, [self] { RedrawMarker(self); });
  return 0;
}

// After a new limit: the value is brought into the range (a value never set
// is clamped without counting as the first one); the knob is drawn again
// after this.
void Knob_Reclamp(Qv_KnobObject *self) {
  Qv_ReclampControlValue(self->Value, self->LastValue, Qv_ClampSliderValue(self->Value, self->Minimum, self->Maximum),
                         [self](LONG value) { Knob_SetValue(self, value, Qv_SetNoRedraw); });
}

IPTR Knob_AskObjectSize(Qv_KnobObject *self) {
  self->Box = BoxOf(self->Header.Handle);
  if (!self->Box) return 0;
  Qv_ObjectBox *b = self->Box;
  // Equal minimum and maximum leave a layout no room to stretch the knob.
  b->Width = b->MinWidth = b->MaxWidth = kKnobSize;
  b->Height = b->MinHeight = b->MaxHeight = kKnobSize;
  return 0;
}

IPTR Knob_SetObjectBox(Qv_KnobObject *self, IPTR *args) {
  Qv_ObjectBox *b = BoxOf(self->Header.Handle);
  if (!b) return 0;
  b->X = Qv_WordToLONG(args[0]), b->Y = Qv_WordToLONG(args[1]);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const LONG w = std::clamp(Qv_WordToLONG(args[2]), b->MinWidth, std::max(b->MinWidth, b->MaxWidth));
  const LONG h = std::clamp(Qv_WordToLONG(args[3]), b->MinHeight, std::max(b->MinHeight, b->MaxHeight));
  // The smaller side wins: where the limits allow 100 by 80, the knob becomes 80 by 80.
  b->Width = b->Height = std::min(w, h);
  // Half of what is left beside the marker and a margin: (64 - 8 - 7) / 2 = 24.
  self->RadiusX = (b->Width - self->MarkerSize - 7) / 2;
  self->RadiusY = (b->Height - self->MarkerSize - 7) / 2;
  // The centre includes the box position, so it is only right for the box last set here. TurnTo
  // compares it directly with the pointer position.
  self->CentreX = b->X + b->Width / 2 + 1;
  self->CentreY = b->Y + b->Height / 2 + 1;
  return 0;
}

IPTR Knob_Select(Qv_KnobObject *self) {
  // A second selection during a drag is ignored, so the values noted at its start are kept.
  if (self->Dragging) return 0;
  self->Dragging = 1;
  self->LastValue = self->DragStartValue = self->Value;
  return Qv_GetTopMostObject(self->Header.Handle);
}

IPTR Knob_Deselect(Qv_KnobObject *self) {
  if (!self->Dragging) return 0;
  self->Dragging = 0;
  // With ContinuousNotify on, the changes were already told during the drag. Otherwise this one
  // call tells the final value.
  if (!self->ContinuousNotify) Notify(self);
  return Qv_GetTopMostObject(self->Header.Handle);
}

// The marker turns to the pointer. The angle is held to the range, so a
// knob of 0..180 never shows a value it does not allow.
void TurnTo(Qv_KnobObject *self, LONG x, LONG y) {
  Knob_SetValue(self, Qv_KnobAngle(self->CentreX, self->CentreY, x, y),
                self->ContinuousNotify ? 0u : ULONG{Qv_SetNoNotify});
}

IPTR Knob_HandleInput(Qv_KnobObject *self, const Qv_InputEvent *event) {
  if (!event || !self->Box) return 2;
  const ULONG handle = self->Header.Handle;
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown) {
    // Only the press has to be over the knob; later moves turn the marker wherever the pointer is.
    if (!Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY)) return 2;
    // Selecting comes first, so that LastValue takes the value from before the press turns the
    // marker.
    Knob_Select(self);
    TurnTo(self, event->MouseX, event->MouseY);
  } else if (event->Class == QvIDCMP_MouseMove && self->Dragging) {
    TurnTo(self, event->MouseX, event->MouseY);
  } else if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonUp && self->Dragging) {
    Qv_DoMethod(handle, Qv_DeselectObject);
  }
  return 2;
}

bool Knob_Setup(Qv_Object *obj, TagItem *) {
  Qv_KnobObject *self = KnobOf(obj);
  // Marks that no value was set yet, which Knob_Reclamp relies on when a limit arrives before the
  // first value.
  self->LastValue = Qv_ValueNeverSet;
  self->MarkerSize = kMarkerSize;
  self->Format = Qv_DefaultValueFormat;
  self->ContinuousNotify = 1;
  return true;
}

IPTR Qv_DoKnobClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_KnobObject *self = KnobOf(obj);
  switch (id) {
    case Qv_SetSliderMin:
      // The callback runs after the new limit is in Minimum, so Knob_Reclamp already clamps
      // against it.
      Qv_ValueAttributes::Set<Qv_SetSliderMin>(obj, self->Minimum, args[0], 0, [self] { Knob_Reclamp(self); });
      return 0;
    case Qv_GetSliderMin: return qv::ToWord(self->Minimum);
    case Qv_SetSliderMax:
      Qv_ValueAttributes::Set<Qv_SetSliderMax>(obj, self->Maximum, args[0], 0, [self] { Knob_Reclamp(self); });
      return 0;
    case Qv_GetSliderMax: return qv::ToWord(self->Maximum);
    case Qv_SetSliderValue: return Knob_SetValue(self, Qv_WordToLONG(args[0]));
    case Qv_GetSliderValue: return qv::ToWord(self->Value);
    case Qv_SetSliderFormat:
      Qv_ValueAttributes::Set<Qv_SetSliderFormat>(obj, self->Format, Qv_ValueFormatWord(args[0]));
      return 0;
    case Qv_KnobStepUp: return Knob_SetValue(self, self->Value + 1);
    case Qv_KnobStepDown: return Knob_SetValue(self, self->Value - 1);
    case Qv_SetContinuousNotify: self->ContinuousNotify = args[0] ? 1 : 0; return 0;
    case Qv_AskObjectSize: return Knob_AskObjectSize(self);
    case Qv_SetObjectBox: return Knob_SetObjectBox(self, args);
    case Qv_DrawObject: return Knob_Draw(self);
    case Qv_HandleIDCMP: return Knob_HandleInput(self, Qv_WordToPtr<Qv_InputEvent>(args[0]));
    case Qv_SelectObject: return Knob_Select(self);
    case Qv_DeselectObject: return Knob_Deselect(self);
    case Qv_SelectObjectAt:
      return Qv_IsCoordOverObject(obj->Handle, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1])) ? Knob_Select(self) : 0;
    // Does nothing: a drag ends through Qv_DeselectObject, which the release of the left button
    // also sends.
    case Qv_DeselectObjectAt: return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kKnobInfo{.Name = "Knob",
                                 .Super = "Root",
                                 .ClassID = Qv_KnobClassID,
                                 .InstanceSize = sizeof(Qv_KnobObject),
                                 .Do = Qv_DoKnobClassMethod,
                                 .Methods = Qv_KnobMethods,
                                 .Setup = Knob_Setup};
using KnobClass = qv::ClassOf<kKnobInfo>;

}  // namespace

LONG Qv_KnobAngle(LONG centreX, LONG centreY, LONG x, LONG y) {
  const double degrees = std::atan2(static_cast<double>(y - centreY), static_cast<double>(x - centreX)) * 180.0 / kPi;
  // Floor makes every whole degree equally wide, also below zero: -100.5 becomes -101, then -11,
  // and the next line makes it 349. A point on the centre itself gives 90, as atan2 of two zeros
  // is 0.
  LONG a = static_cast<LONG>(std::floor(degrees)) + 90;
  if (a < 0) a += 360;
  return a;
}

ULONG Qv_InitKnobClass(Qv_GlobalData *gd) { return KnobClass::Init(gd); }
void Qv_CleanupKnobClass() { KnobClass::Cleanup(); }
