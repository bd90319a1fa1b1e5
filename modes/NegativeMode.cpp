// NegativeMode: the negative of the picture below (NegativeMode.h).
#include "modes/NegativeMode.h"

#include "Qv/NumericEdit.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Inverts a picture by taking each channel away from a white value: 255 for bytes, the stored
// white point for floats. DoNegative offers a message to the band functions first, then to the
// settings table, then to its own switch, and hands what is left to the superclass. Band reads the
// white point from the object each time it runs, so there is no prepare step to keep in step with
// it.
struct NegativeModeObject {
  Qv_Object header;
  float white;
};

// The value of white is the "paint" of the formula: 255 or W.
struct Op {
  static constexpr Depths kDepths = kColour8 | kColourFloat | kGrey8;
  static constexpr bool kPerChannel = true;
  // For bytes the subtraction runs in int and, with white 255, stays within 0..255, so the cast
  // back loses nothing. Floats are not clamped: with white 1.0 a value of 1.5 becomes -0.5.
  template <class T>
  static T Channel(T v, T white) { return T(white - v); }
  static UBYTE Grey(UBYTE v, const UBYTE *) { return UBYTE(255 - v); }
};

NegativeModeObject *Self(Qv_Object *obj) { return SelfOf<NegativeModeObject>(obj); }

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  const float w = Self(obj)->white;
  const UBYTE p8[3] = {255, 255, 255};
  const float pf[3] = {w, w, w};
  // Both paints are supplied because the depth is not known here. A false answer means no negative
  // was made, and the band then takes its input unchanged.
  if (!PointBandWith(Op{}, *msg, p8, pf)) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band};

// Float images only: 8-bit images have no white point to set.
ULONG Panel(Qv_Object *obj) {
  const Qv_Image *image = BoundImage(obj);
  if (!image || image->depth < 32) return 0;
  // Stays 0 unless SettingRow reports a field, which is why the step message below is guarded.
  ULONG field = 0;
  const ULONG row = SettingRow(obj, Qv_NegativeModeSettings, Qv_SetNegativeWhitePoint, &field);
  // White points lie near 1: the arrows step by tenths.
  if (field) Qv_DoMethod(field, Qv_SetNumericStep, Qv_FloatToULONG(0.1f));
  return PanelGroup(ModeTitle(obj), {row});
}

IPTR DoNegative(Qv_Object *obj, ULONG id, IPTR *args) {
  NegativeModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_NegativeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetNegativeWhitePoint:
      return SetSetting<Qv_NegativeModeMethods, Qv_SetNegativeWhitePoint>(obj, self->white, args[0]);
    case Qv_GetNegativeWhitePoint: return Qv_FloatToULONG(self->white);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_NegativeModeSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "NegativeMode",
                              .Super = "RootMode",
                              .ClassID = 0x801,
                              .InstanceSize = sizeof(NegativeModeObject),
                              .Do = DoNegative,
                              .Methods = Qv_NegativeModeMethods,
                              .Setup = Setup};
using NegativeModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitNegativeModeClass(Qv_GlobalData *gd) { return NegativeModeClass::Init(gd); }
void Qv_CleanupNegativeModeClass() { NegativeModeClass::Cleanup(); }
