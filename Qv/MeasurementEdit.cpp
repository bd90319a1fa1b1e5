// MeasurementEdit: a length or resolution shown in the display unit (see
// MeasurementEdit.h, which declares its methods).
#include "Qv/MeasurementEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/StringEdit.h"
#include "Qv/ValueProtocol.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/exec/exec.h"
#include "host/graphics/rastport.h"

namespace {

constexpr double kMmPerInch = 25.4000508001016;
constexpr double kInchesPerMm = 0.03937;
constexpr const char *kSuffixes[] = {"", " cm", " mm", " inches", " pixels", " dpi"};

struct Qv_MeasurementEditObject {
  Qv_Object Header;       // Header.SuperHandle: the StringEdit
  ULONG DisplayUnit;
  ULONG BaseUnit;
  LONG ResolutionUnit;    // kept for callers
  float DPI;
  const char *Suffix;
  IPTR Following;         // the entry on the broadcast
  ULONG Showing;          // our own text is being set: the edit echo is not a user edit
  ULONG HadKeys;          // the field had the keys after the last input it saw
};

using EditAttributes = qv::Attributes<Qv_MeasurementEditMethods>;

Qv_MeasurementEditObject *FieldOf(Qv_Object *obj) { return reinterpret_cast<Qv_MeasurementEditObject *>(obj); }

// The broadcast object and the display unit live in the global record.
IPTR &UnitWord() { return Qv_GetGlobalData()->MeasurementEdit[0]; }
IPTR &BroadcastWord() { return Qv_GetGlobalData()->MeasurementEdit[1]; }

double ToMm(double v, ULONG unit, double dpi) {
  switch (unit) {
    case Qv_UnitCm: return v * 10.0;
    case Qv_UnitMm: return v;
    case Qv_UnitInches:
    case Qv_UnitDPI: return v * kMmPerInch;
    case Qv_UnitPixels: return dpi > 0 ? v / dpi * kMmPerInch : v;
    default: return v;
  }
}

double FromMm(double v, ULONG unit, double dpi) {
  switch (unit) {
    case Qv_UnitCm: return v * 0.1;
    case Qv_UnitMm: return v;
    case Qv_UnitInches:
    case Qv_UnitDPI: return v * kInchesPerMm;
    case Qv_UnitPixels: return dpi > 0 ? v * dpi * kInchesPerMm : v;
    default: return v;
  }
}

const char *Text(Qv_MeasurementEditObject *self) {
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(self->Header.SuperHandle, Qv_GetStringEditText));
  return text ? text : "";
}

// The field asks for room for its whole text at the least: a figure cut
// short reads as another figure ("4000 pixe" for 4000 pixels), and the
// requesters that hold these fields open narrower than their texts.
// The room: the text, the inset before it and the caret after it, inside
// the frame.
IPTR AskSize(Qv_Object *obj, IPTR *args) {
  const IPTR result = Qv_DoMethodA(obj->SuperHandle, Qv_AskObjectSize, args);
  auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox));
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(obj->Handle);
  if (box && di && di->rp) {
    constexpr LONG kInsetAndCaret = 3 + 2;
    const char *text = Text(FieldOf(obj));
    const LONG textWidth = TextLength(di->rp, text, static_cast<UWORD>(std::min<size_t>(std::strlen(text), 0x7FFF)));
    const LONG room = textWidth + kInsetAndCaret + 2 * static_cast<LONG>(di->frameWidth);
    box->MinWidth = std::max(box->MinWidth, room);
    box->Width = std::max(box->Width, box->MinWidth);
    box->MaxWidth = std::max(box->MaxWidth, box->MinWidth);
  }
  if (di) Qv_UnlockDrawInfoForInspection(obj->Handle);
  return result;
}

// The text read back into the base unit; a text without a number reads 0.
float ShownValue(Qv_MeasurementEditObject *self, const char *text) {
  float shown = 0;
  if (std::sscanf(text, "%f", &shown) != 1) shown = 0;
  return static_cast<float>(Qv_ConvertMeasurement(shown, self->DisplayUnit, self->BaseUnit, self->DPI));
}

void Tell(Qv_MeasurementEditObject *self, float value) {
  Qv_DoNotify(self->Header.Handle, Qv_SetMeasurementValue, Qv_FloatToULONG(value));
}

// Shows a base-unit value in the display unit. The field's own edit echo is
// not told: listeners hear the value once, from the caller.
void Show(Qv_MeasurementEditObject *self, float value) {
  const double shown = Qv_ConvertMeasurement(value, self->BaseUnit, self->DisplayUnit, self->DPI);
  char text[96];
  const size_t length = Qv_FormatValue(text, sizeof text, self->DisplayUnit == Qv_UnitPixels ? "%.0f" : "%.3f", shown);
  std::snprintf(text + length, sizeof text - length, "%s", self->Suffix ? self->Suffix : "");
  ++self->Showing;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetStringEditText, text);
  --self->Showing;
}

IPTR SetUnit(Qv_MeasurementEditObject *self, ULONG unit) {
  if (unit >= Qv_UnitCm && unit <= Qv_UnitDPI) self->Suffix = kSuffixes[unit];
  // Resolution fields do not follow the display unit.
  if (self->DisplayUnit == Qv_UnitDPI) {
    self->Suffix = kSuffixes[Qv_UnitDPI];
    return self->DisplayUnit;
  }
  const float value = ShownValue(self, Text(self));
  self->DisplayUnit = unit;
  Show(self, value);
  Tell(self, ShownValue(self, Text(self)));
  return unit;
}

IPTR SetValue(Qv_MeasurementEditObject *self, IPTR word) {
  const float value = Qv_ULONGToFloat(word);
  Show(self, value);
  Tell(self, value);
  return 0;
}

IPTR TextEdited(Qv_MeasurementEditObject *self, const char *text) {
  if (self->Showing || !text) return 0;
  Tell(self, ShownValue(self, text));
  return 0;
}

// Typing leaves the text as typed ("200" for "150 pixels"); once the field
// gives up the keys (Tab, a press elsewhere, its window left) the value is
// shown again as the field shows every value, with its unit. The keys may
// have gone while another field took them, so the field looks after every
// input it sees. A figure the format rounds is told again.
IPTR HandleInput(Qv_Object *obj, IPTR *args) {
  auto *self = FieldOf(obj);
  const IPTR used = Qv_DoMethodA(obj->SuperHandle, Qv_HandleIDCMP, args);
  const bool hasKeys = Qv_DoMethod(obj->SuperHandle, Qv_GetStringEditFocused) != 0;
  if (self->HadKeys && !hasKeys) {
    const float typed = ShownValue(self, Text(self));
    Show(self, typed);
    const float shown = ShownValue(self, Text(self));
    if (shown != typed) Tell(self, shown);
  }
  self->HadKeys = hasKeys ? 1 : 0;
  return used;
}

// Runs a unit change on the thread of the object's window.
void UnitChangedCallBack(IPTR target, ULONG, ULONG, IPTR *values) {
  const ULONG object = static_cast<ULONG>(target >> 32);
  const ULONG method = static_cast<ULONG>(target & 0xFFFFFFFFu);
  const IPTR unit = values[0];
  // An object in an open window is changed by that window's thread.
  const auto *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(object, Qv_GetDrawInfo));
  if (di && di->windowTask && di->windowTask != FindTask(nullptr) && di->windowObject &&
      Qv_DoAsyncMethod(static_cast<ULONG>(di->windowObject), Qv_PostAsyncMethod, object, method, unit)) {
    return;
  }
  Qv_DoMethod(object, method, unit);
}

bool MeasurementEdit_Setup(Qv_Object *obj, TagItem *) {
  auto *self = FieldOf(obj);
  self->DisplayUnit = Qv_UnitPixels;
  self->BaseUnit = Qv_UnitPixels;
  self->DPI = 72.0f;
  self->Suffix = kSuffixes[Qv_UnitPixels];
  self->Following = Qv_FollowMeasurementUnit(obj->Handle, Qv_SetMeasurementUnit);
  Qv_AddNotify(obj->SuperHandle, Qv_SetStringEditText, Qv_EveryValue, obj->Handle, 2, Qv_MeasurementTextEdited,
               Qv_TriggerValue);
  SetUnit(self, Qv_GetGlobalMeasurementUnit());
  return self->Following != 0;
}

void MeasurementEdit_Release(Qv_Object *obj) {
  auto *self = FieldOf(obj);
  if (self->Following) Qv_RemoveNotify(Qv_GetMeasurementBroadcast(), self->Following);
  self->Following = 0;
}

IPTR Qv_DoMeasurementEditClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = FieldOf(obj);
  switch (id) {
    case Qv_SetMeasurementUnit: return SetUnit(self, static_cast<ULONG>(args[0]));
    case Qv_GetMeasurementUnit: return self->DisplayUnit;
    case Qv_SetMeasurementBaseUnit:
      EditAttributes::Set<Qv_SetMeasurementBaseUnit>(obj, self->BaseUnit, args[0], Qv_SetQuiet);
      return self->BaseUnit;
    case Qv_GetMeasurementBaseUnit: return self->BaseUnit;
    case Qv_SetMeasurementValue: return SetValue(self, args[0]);
    case Qv_GetMeasurementValue: return Qv_FloatToULONG(ShownValue(self, Text(self)));
    case Qv_SetMeasurementDPI:
      EditAttributes::Set<Qv_SetMeasurementDPI>(obj, self->DPI, args[0], Qv_SetQuiet);
      return Qv_FloatToULONG(self->DPI);
    case Qv_GetMeasurementDPI: return Qv_FloatToULONG(self->DPI);
    case Qv_SetMeasurementResolutionUnit:
      EditAttributes::Set<Qv_SetMeasurementResolutionUnit>(obj, self->ResolutionUnit, args[0], Qv_SetQuiet);
      return qv::ToWord(self->ResolutionUnit);
    case Qv_GetMeasurementResolutionUnit: return qv::ToWord(self->ResolutionUnit);
    case Qv_MeasurementUnitChanged:
      UnitWord() = args[0];
      Qv_DoNotify(Qv_GetMeasurementBroadcast(), Qv_MeasurementUnitChanged, args[0]);
      return 0;
    case Qv_MeasurementTextEdited: return TextEdited(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetMeasurementText: return reinterpret_cast<IPTR>(Text(self));
    case Qv_AskObjectSize: return AskSize(obj, args);
    case Qv_HandleIDCMP: return HandleInput(obj, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kMeasurementEditInfo{.Name = "MeasurementEdit",
                                             .Super = "StringEdit",
                                             .ClassID = Qv_MeasurementEditClassID,
                                             .InstanceSize = sizeof(Qv_MeasurementEditObject),
                                             .Do = Qv_DoMeasurementEditClassMethod,
                                             .Methods = Qv_MeasurementEditMethods,
                                             .Setup = MeasurementEdit_Setup,
                                             .Release = MeasurementEdit_Release};
using MeasurementEditClass = qv::ClassOf<kMeasurementEditInfo>;

}  // namespace

double Qv_ConvertMeasurement(double value, ULONG from, ULONG to, double dpi) {
  return FromMm(ToMm(value, from, dpi), to, dpi);
}

ULONG Qv_GetGlobalMeasurementUnit() { return static_cast<ULONG>(UnitWord()); }
ULONG Qv_GetMeasurementBroadcast() { return static_cast<ULONG>(BroadcastWord()); }

IPTR Qv_FollowMeasurementUnit(ULONG object, ULONG method) {
  const IPTR target = (static_cast<IPTR>(object) << 32) | method;
  return Qv_AddCallBackNotify(Qv_GetMeasurementBroadcast(), Qv_MeasurementUnitChanged, Qv_EveryValue,
                              UnitChangedCallBack, target);
}

ULONG Qv_InitMeasurementEditClass(Qv_GlobalData *) {
  if (!MeasurementEditClass::Init()) return 0;
  if (!BroadcastWord()) BroadcastWord() = Qv_CreateObject("Root");
  if (!BroadcastWord()) {
    MeasurementEditClass::Cleanup();
    return 0;
  }
  UnitWord() = Qv_UnitPixels;
  return 1;
}

void Qv_CleanupMeasurementEditClass() {
  Qv_DisposeObject(static_cast<ULONG>(BroadcastWord()));
  BroadcastWord() = 0;
  MeasurementEditClass::Cleanup();
}
