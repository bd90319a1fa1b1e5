// NumericEdit: the number field (see NumericEdit.h).
//
#include "Qv/NumericEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Slider.h"
#include "Qv/Space.h"
#include "Qv/StringEdit.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace {

constexpr LONG kSliderRest = Qv_NumericSliderRange / 2;
constexpr LONG kOffsetBase = 4;
constexpr float kWideSpan = 100.0f;   // either side of the opening value

struct Qv_NumericEditObject {
  Qv_Object Header;
  ULONG PopUp, Edit, Up, Down, Slider;
  ULONG Wide;              // float range wider than 999: the slider moves relative
  ULONG NotifyAlways;      // tell changes while the pop-up is open (default 1)
  ULONG Reentry;           // a value is being applied
  Qv_ArrowRepeat Repeat;
  ULONG Flags;             // Qv_NumericFloat
  LONG Value, Step, Minimum, Maximum;
  LONG SliderRange;        // 128
  ULONG PopUpOpen;
  float OpenValue;         // float value when the pop-up opened
  float FValue, FStep, FMinimum, FMaximum;
  const char *Format;
  // Held back while the pop-up is open with NotifyAlways 0.
  ULONG HeldBack;
  ULONG FieldChars;        // the fewest characters the field is measured for
  ULONG MeasuredChars;     // the characters it is measured for
  ULONG FollowTyping;      // a typed number is taken before it is confirmed
};

Qv_NumericEditObject *EditOf(Qv_Object *obj) { return reinterpret_cast<Qv_NumericEditObject *>(obj); }
bool Float(const Qv_NumericEditObject *self) { return (self->Flags & Qv_NumericFloat) != 0; }
IPTR FloatWord(float f) { return Qv_FloatToULONG(f); }

IPTR ValueWord(const Qv_NumericEditObject *self) {
  return Float(self) ? FloatWord(self->FValue) : qv::ToWord(self->Value);
}

void Tell(Qv_NumericEditObject *self) {
  const IPTR word = ValueWord(self);
  Qv_DoNotify(self->Header.Handle, Qv_SetSliderValue, word);
  Qv_DoNotify(self->Header.Handle, Qv_SetNumericValue, word);
}

// Whether the field shows its value in its text or keeps the text the user
// is typing.
enum class Text { Show, Keep };

// Text, pop-up offset and slider for the current value.
void Show(Qv_NumericEditObject *self, Text shown = Text::Show) {
  char text[64];
  const double value = Float(self) ? self->FValue : self->Value;
  const double minimum = Float(self) ? self->FMinimum : self->Minimum;
  const double maximum = Float(self) ? self->FMaximum : self->Maximum;
  Qv_FormatValue(text, sizeof text, self->Format, value);
  if (shown == Text::Show) Qv_DoMethod(self->Edit, Qv_SetStringEditText, text);
  const LONG position = Qv_NumericSliderPosition(value, minimum, maximum);
  Qv_DoMethod(self->PopUp, Qv_SetWindowOffsetY, position - Qv_NumericSliderRange + kOffsetBase);
  if (Float(self)) self->Wide = self->FMaximum - self->FMinimum > Qv_NumericWideRange ? 1 : 0;
  if (!Float(self) || !self->Wide) Qv_DoMethod(self->Slider, Qv_SetSliderValue, position);
}

IPTR SetValue(Qv_NumericEditObject *self, IPTR word, Text shown = Text::Show) {
  if (self->Reentry) return 0;
  ++self->Reentry;
  bool changed;
  if (Float(self)) {
    const float old = self->FValue;
    self->FValue = Qv_ClampNumericFloat(Qv_ULONGToFloat(word), self->FMinimum, self->FMaximum);
    changed = Qv_FloatToULONG(old) != Qv_FloatToULONG(self->FValue);
  } else {
    const LONG old = self->Value;
    self->Value = Qv_ClampNumericValue(Qv_WordToLONG(word), self->Minimum, self->Maximum);
    changed = old != self->Value;
  }
  // An unchanged value shows nothing anew.
  if (changed) Show(self, shown);
  --self->Reentry;
  if (changed) {
    if (self->NotifyAlways || !self->PopUpOpen) Tell(self);
    else self->HeldBack = 1;
  }
  return 0;
}

IPTR Step(Qv_NumericEditObject *self, int direction) {
  const IPTR word = Float(self) ? FloatWord(self->FValue + direction * self->FStep)
                                : qv::ToWord(static_cast<LONG>(std::clamp<long long>(
                                      static_cast<long long>(self->Value) + direction * static_cast<long long>(self->Step),
                                      INT32_MIN, INT32_MAX)));
  return SetValue(self, word);
}

IPTR SliderMoved(Qv_NumericEditObject *self, LONG position) {
  if (self->Reentry) return 0;
  if (!Float(self)) {
    const double v = Qv_NumericSliderValue(position, self->Minimum, self->Maximum, TRUE);
    return SetValue(self, qv::ToWord(static_cast<LONG>(std::clamp<double>(v, INT32_MIN, INT32_MAX))));
  }
  if (!self->Wide) {
    return SetValue(self, FloatWord(static_cast<float>(Qv_NumericSliderValue(position, self->FMinimum, self->FMaximum, FALSE))));
  }
  const LONG moved = (position - kSliderRest) * static_cast<LONG>(2 * kWideSpan) / Qv_NumericSliderRange;
  return SetValue(self, FloatWord(self->OpenValue + static_cast<float>(moved)));
}

IPTR WordOf(const Qv_NumericEditObject *self, double read) {
  if (Float(self)) return FloatWord(static_cast<float>(read));
  return qv::ToWord(static_cast<LONG>(std::clamp<double>(read, INT32_MIN, INT32_MAX)));
}

// A confirmed text: its number brought into the range, and the text shown
// through the format even when the value was taken while it was typed.
IPTR TextEdited(Qv_NumericEditObject *self, const char *text) {
  if (!text || self->Reentry) return 0;
  double read = 0;
  if (!Qv_ScanValue(text, self->Format, Float(self), &read)) read = Float(self) ? std::atof(text) : std::atol(text);
  SetValue(self, WordOf(self, read));
  ++self->Reentry;
  Show(self);
  --self->Reentry;
  return 0;
}

// A text as it is typed, taken only when it reads as a number inside the
// range: a half-typed number the range refuses ("2" of "250" in 10..300)
// waits for the confirmation rather than jumping to a limit.
IPTR TextTyped(Qv_NumericEditObject *self, const char *text) {
  if (!self->FollowTyping || !text || self->Reentry) return 0;
  double read = 0;
  if (!Qv_ScanValue(text, self->Format, Float(self), &read)) return 0;
  const double minimum = Float(self) ? self->FMinimum : self->Minimum;
  const double maximum = Float(self) ? self->FMaximum : self->Maximum;
  if (!(read >= minimum && read <= maximum)) return 0;
  return SetValue(self, WordOf(self, read), Text::Keep);
}

void PopUpOpening(Qv_NumericEditObject *self) {
  self->PopUpOpen = 1;
  self->OpenValue = self->FValue;
  self->HeldBack = 0;
}

// The final value of a pop-up session is told once when it was held back.
// (Only a value that changed is told: reading the value back from the
// slider's coarse position would change a typed value nobody touched.)
void PopUpClosed(Qv_NumericEditObject *self) {
  self->PopUpOpen = 0;
  if (self->HeldBack) {
    self->HeldBack = 0;
    Tell(self);
  }
  if (Float(self) && self->Wide) {
    ++self->Reentry;
    Qv_DoMethod(self->Slider, Qv_SetSliderValue, kSliderRest);
    Qv_DoMethod(self->PopUp, Qv_SetWindowOffsetY, kOffsetBase - kSliderRest);
    --self->Reentry;
  }
}

// The text field is measured for the widest value of the range, so that
// a panel laid out around it shows every value whole (a float field has
// room for a few decimals more), or for the characters asked for, so that
// the fields of a panel can be measured alike; at most that many
// characters are typed.
void FitFieldToRange(Qv_NumericEditObject *self) {
  constexpr size_t kFewest = 3, kMost = 12, kDecimals = 3;
  char low[64], high[64];
  Qv_FormatValue(low, sizeof low, self->Format, Float(self) ? self->FMinimum : self->Minimum);
  Qv_FormatValue(high, sizeof high, self->Format, Float(self) ? self->FMaximum : self->Maximum);
  size_t chars = std::max(std::strlen(low), std::strlen(high)) + (Float(self) ? kDecimals : 0);
  chars = std::clamp(std::max<size_t>(chars, self->FieldChars), kFewest, kMost);
  self->MeasuredChars = ULONG(chars);
  Qv_DoMethod(self->Edit, Qv_SetStringEditMaxChars, chars);
}

void ShowAgain(Qv_NumericEditObject *self) {
  FitFieldToRange(self);
  ++self->Reentry;
  Show(self);
  --self->Reentry;
}

// A new limit brings the value into the range through the value's own path
// (a change is told like any other); the field and its slider show the value's
// place in the new range.
IPTR SetLimit(Qv_NumericEditObject *self, bool minimum, IPTR word) {
  if (Float(self)) {
    (minimum ? self->FMinimum : self->FMaximum) = Qv_ULONGToFloat(word);
  } else {
    (minimum ? self->Minimum : self->Maximum) = Qv_WordToLONG(word);
  }
  SetValue(self, ValueWord(self));
  ShowAgain(self);
  return Float(self) ? FloatWord(minimum ? self->FMinimum : self->FMaximum)
                     : qv::ToWord(minimum ? self->Minimum : self->Maximum);
}

// ---------------------------------------------------------------------------
// Creation


bool Build(Qv_NumericEditObject *self) {
  const ULONG face = self->Header.SuperHandle;
  Qv_DoMethod(face, Qv_SetGroupType, Qv_GroupHorizontal);
  Qv_DoMethod(face, Qv_SetGroupSameHeight, 1);
  self->Edit = Qv_AddObject(face, "StringEdit", Qv_SetStringEditText, "0");
  const ULONG arrows = Qv_AddObject(face, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupSpacing, 0);
  self->Up = Qv_MakeArrowButton(Qv_VectorArrowUp, 11, 0, -1);
  self->Down = Qv_MakeArrowButton(Qv_VectorArrowDown, 11, 0, -1);
  Qv_DoMethod(arrows, Qv_AddTail, self->Up);
  Qv_DoMethod(arrows, Qv_AddTail, self->Down);
  self->Slider = Qv_CreateObject("Slider", Qv_SetGroupType, 2, Qv_SetSliderMin, 0, Qv_SetSliderMax,
                                 Qv_NumericSliderRange, Qv_SetSliderFormat, "   ", Qv_SetSliderByte, 1);
  self->PopUp = Qv_AddObject(face, "PopUp", Qv_SetPopUpPos, 0x20);
  if (self->PopUp) {
    Qv_AddObject(self->PopUp, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowRight, Qv_SetObjectWidth,
                 16, Qv_SetObjectHeight, 16);
    Qv_DoMethod(self->PopUp, Qv_SetPopUpChildMode, 1);
    const ULONG content = Qv_AddObject(self->PopUp, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1);
    Qv_DoMethod(content, Qv_AddTail, self->Slider);
  }
  if (!self->Edit || !arrows || !self->Slider) return false;

  const ULONG handle = self->Header.Handle;
  Qv_AddNotify(self->Up, Qv_DeselectObject, Qv_EveryValue, handle, 1, Qv_NumericStepUp);
  Qv_AddNotify(self->Down, Qv_DeselectObject, Qv_EveryValue, handle, 1, Qv_NumericStepDown);
  Qv_AddNotify(self->Slider, Qv_SetSliderValue, Qv_EveryValue, handle, 2, Qv_NumericSliderMoved, Qv_TriggerValue);
  Qv_AddNotify(self->Edit, Qv_SetStringEditText, Qv_EveryValue, handle, 2, Qv_NumericTextEdited, Qv_TriggerValue);
  Qv_AddNotify(self->Edit, Qv_StringEditTyped, Qv_EveryValue, handle, 2, Qv_NumericTextTyped, Qv_TriggerValue);
  Qv_AddNotify(self->PopUp, Qv_PopUpClosed, Qv_EveryValue, handle, 2, Qv_PopUpClosed, Qv_TriggerValue);
  Qv_AddNotify(self->PopUp, Qv_PopUpOpening, Qv_EveryValue, handle, 2, Qv_PopUpOpening, Qv_TriggerValue);
  return true;
}

void NumericEdit_Release(Qv_Object *instance) {
  auto *self = EditOf(instance);
  Qv_ArrowRepeatStop(&self->Repeat, instance->Handle);
  // Without a PopUp class the slider sits in no tree: it is ours.
  if (self->Slider && !Qv_GetParentObject(self->Slider)) Qv_DisposeObject(self->Slider);
  self->Slider = 0;
}

// The field's own part is a horizontal group. (A PopUp part would open the
// slider on every press, in the text and on the arrows too; only the
// arrow member at the right opens it.)
ULONG MakeFace(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

bool NumericEdit_Setup(Qv_Object *obj, TagItem *) {
  auto *self = EditOf(obj);
  self->NotifyAlways = 1;
  self->Flags = 1;
  self->Step = 1;
  self->Maximum = 100;
  self->SliderRange = Qv_NumericSliderRange;
  self->FStep = 1.0f;
  self->FMinimum = -1e9f;
  self->FMaximum = 1e9f;
  self->Format = Qv_DefaultValueFormat;
  if (!Build(self)) return false;
  SetValue(self, 0);
  // The slider rests in the middle; that is no value the user chose.
  ++self->Reentry;
  Qv_DoMethod(self->Slider, Qv_SetSliderValue, kSliderRest);
  Qv_DoMethod(self->PopUp, Qv_SetWindowOffsetY, kOffsetBase - kSliderRest);
  --self->Reentry;
  return true;
}

IPTR Qv_DoNumericEditClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_NumericEditObject *self = EditOf(obj);
  switch (id) {
    case Qv_SetNumericFlags: self->Flags = static_cast<ULONG>(args[0]); return self->Flags;
    case Qv_GetNumericFlags: return self->Flags;
    case Qv_SetSliderValue:
    case Qv_SetNumericValue: return SetValue(self, args[0]);
    case Qv_GetSliderValue:
    case Qv_GetNumericValue: return ValueWord(self);
    case Qv_SetNumericStep:
      if (Float(self)) self->FStep = Qv_ULONGToFloat(args[0]);
      else self->Step = Qv_WordToLONG(args[0]);
      return args[0];
    case Qv_GetNumericStep: return Float(self) ? FloatWord(self->FStep) : qv::ToWord(self->Step);
    case Qv_SetSliderMin:
    case Qv_SetNumericMin: return SetLimit(self, true, args[0]);
    case Qv_GetSliderMin:
    case Qv_GetNumericMin: return Float(self) ? FloatWord(self->FMinimum) : qv::ToWord(self->Minimum);
    case Qv_SetSliderMax:
    case Qv_SetNumericMax: return SetLimit(self, false, args[0]);
    case Qv_GetSliderMax:
    case Qv_GetNumericMax: return Float(self) ? FloatWord(self->FMaximum) : qv::ToWord(self->Maximum);
    case Qv_NumericStepUp: return Step(self, +1);
    case Qv_NumericStepDown: return Step(self, -1);
    case Qv_NumericSliderMoved: return SliderMoved(self, Qv_WordToLONG(args[0]));
    case Qv_NumericTextEdited: return TextEdited(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_NumericTextTyped: return TextTyped(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_SetNumericFollowTyping: self->FollowTyping = args[0] ? 1 : 0; return self->FollowTyping;
    case Qv_GetNumericFollowTyping: return self->FollowTyping;
    case Qv_SetContinuousNotify:
    case Qv_SetNumericNotifyAlways: self->NotifyAlways = args[0] ? 1 : 0; return self->NotifyAlways;
    case Qv_GetNumericNotifyAlways: return self->NotifyAlways;
    case Qv_SetSliderFormat:
    case Qv_SetNumericFormat: {
      const char *format = Qv_WordToPtr<const char>(args[0]);
      self->Format = format ? format : Qv_DefaultValueFormat;
      ShowAgain(self);
      return reinterpret_cast<IPTR>(self->Format);
    }
    case Qv_GetNumericFormat: return reinterpret_cast<IPTR>(self->Format);
    case Qv_SetNumericFieldChars:
      self->FieldChars = ULONG(args[0]);
      FitFieldToRange(self);
      return self->MeasuredChars;
    case Qv_GetNumericFieldChars: return self->MeasuredChars;
    case Qv_PopUpOpening:
      PopUpOpening(self);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_PopUpClosed:
      PopUpClosed(self);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_HandleIDCMP:
      // A held arrow steps again on every tick from the fifth on.
      if (const LONG step = Qv_ArrowRepeatEvent(&self->Repeat, obj->Handle, Qv_WordToPtr<Qv_InputEvent>(args[0]), self->Up,
                                                self->Down, FALSE)) {
        Step(self, step);
      }
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kNumericEditInfo{.Name = "NumericEdit",
                                        .Super = "Group",
                                        .ClassID = Qv_NumericEditClassID,
                                        .InstanceSize = sizeof(Qv_NumericEditObject),
                                        .Do = Qv_DoNumericEditClassMethod,
                                        .Methods = Qv_NumericEditMethods,
                                        .Setup = NumericEdit_Setup,
                                        .Release = NumericEdit_Release,
                                        .MakeSuper = MakeFace};
using NumericEditClass = qv::ClassOf<kNumericEditInfo>;

}  // namespace

LONG Qv_NumericSliderPosition(double value, double minimum, double maximum) {
  const double span = maximum - minimum;
  if (!(span > 0)) return 0;
  const double position = (value - minimum) * Qv_NumericSliderRange / span;
  return static_cast<LONG>(std::clamp(position, 0.0, static_cast<double>(Qv_NumericSliderRange)));
}

double Qv_NumericSliderValue(LONG position, double minimum, double maximum, BOOL integer) {
  const double span = std::max(maximum - minimum, 0.0);
  const double offset = span * position / Qv_NumericSliderRange;
  return minimum + (integer ? std::floor(offset) : offset);
}

ULONG Qv_InitNumericEditClass(Qv_GlobalData *gd) { return NumericEditClass::Init(gd); }
void Qv_CleanupNumericEditClass() { NumericEditClass::Cleanup(); }
