// SolarizeMode: values above the threshold inverted (SolarizeMode.h).
#include "modes/SolarizeMode.h"

#include "Qv/Catalog.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Inverts channel values that reach a threshold and leaves lower ones as they are, for 8-bit
// colour and grey images. The object holds just the threshold, set from the settings table at
// creation and changed through its setter. Each band call copies it into a small operator, which
// the shared band code applies to the pixels.
struct SolarizeModeObject {
  Qv_Object header;
  WORD threshold;
};

// The per-pixel rule, carrying its own copy of the threshold so that it needs no access to the
// object while a band runs.
struct Op {
  static constexpr Depths kDepths = kColour8 | kGrey8;
  static constexpr bool kPerChannel = true;
  LONG threshold;
  // The threshold itself counts as reached. With 128, a value of 200 becomes 55 and 128 becomes
  // 127, while 127 stays 127. A threshold of 0 inverts every value.
  UBYTE Channel(UBYTE v, UBYTE) const { return v >= threshold ? UBYTE(255 - v) : v; }
  // Grey follows the same rule as a colour channel; the 0 only fills the second argument, which
  // Channel ignores.
  UBYTE Grey(UBYTE v, const UBYTE *) const { return Channel(v, 0); }
};

SolarizeModeObject *Self(Qv_Object *obj) { return SelfOf<SolarizeModeObject>(obj); }

// The operator is built anew for each call, so a changed threshold takes effect from the next band
// on.
IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) { return RunBand(Op{Self(obj)->threshold}, *msg); }

constexpr BandFunctions kBands{&Band, &PrepareOwnBand<Op>};

IPTR DoSolarize(Qv_Object *obj, ULONG id, IPTR *args) {
  SolarizeModeObject *self = Self(obj);
  IPTR result = 0;
  // Band and settings calls are tried first, and the switch sees only what neither of them
  // answered.
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_SolarizeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetSolarizeThreshold:
      return SetSetting<Qv_SolarizeModeMethods, Qv_SetSolarizeThreshold>(obj, self->threshold,
                                                                          args[0]);
    case Qv_GetSolarizeThreshold: return qv::ToWord(LONG(self->threshold));
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_SolarizeModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // The starting threshold comes from the same table that the panel and the settings calls use, so
  // they agree on it.
  SetInitialValues(obj, Qv_SolarizeModeSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "SolarizeMode",
                              .Super = "RootMode",
                              .ClassID = 0x804,
                              .InstanceSize = sizeof(SolarizeModeObject),
                              .Do = DoSolarize,
                              .Methods = Qv_SolarizeModeMethods,
                              .Setup = Setup};
using SolarizeModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitSolarizeModeClass(Qv_GlobalData *gd) { return SolarizeModeClass::Init(gd); }
void Qv_CleanupSolarizeModeClass() { SolarizeModeClass::Cleanup(); }
