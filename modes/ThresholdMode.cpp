// ThresholdMode: two grey levels by the pixel's sum (ThresholdMode.h).
#include "modes/ThresholdMode.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Turns a colour picture into two grey levels by comparing each pixel's channel sum with the
// level. DoThreshold tries Answer with kBands, then AnswerSettings, then its own switch, and
// leaves the rest to the superclass. Band builds an Op from the object's fields and lets RunBand
// apply it to the pixels. The mode keeps no buffers between passes.
struct ThresholdModeObject {
  Qv_Object header;
  WORD level, low, high;
};

struct Op {
  static constexpr Depths kDepths = kColour8;
  // The three channels are judged together, so the pixel cannot be worked one channel at a time.
  static constexpr bool kPerChannel = false;
  LONG level;
  UBYTE low, high;
  void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) const {
    // Comparing the sum with 3 x level avoids a division. At level 128 the limit is 384: a sum of
    // 383 gives low, 384 gives high. At level 0 no sum is below the limit, so the result is high
    // throughout.
    const UBYTE v = LONG(b[0]) + b[1] + b[2] < 3 * level ? low : high;
    o[0] = o[1] = o[2] = v;
  }
};

ThresholdModeObject *Self(Qv_Object *obj) { return SelfOf<ThresholdModeObject>(obj); }

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  const ThresholdModeObject *self = Self(obj);
  // The fields are read anew for the band. The casts keep only the low eight bits, so low and high
  // must lie in 0..255 to come through unchanged.
  return RunBand(Op{self->level, UBYTE(self->low), UBYTE(self->high)}, *msg);
}

constexpr BandFunctions kBands{&Band, &PrepareOwnBand<Op>};

// Takes a WORD field, as this object stores its settings in 16 bits.
template <ULONG Id>
IPTR Set(Qv_Object *obj, WORD &field, IPTR word) {
  return SetSetting<Qv_ThresholdModeMethods, Id>(obj, field, word);
}

IPTR DoThreshold(Qv_Object *obj, ULONG id, IPTR *args) {
  ThresholdModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ThresholdModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetThresholdLevel: return Set<Qv_SetThresholdLevel>(obj, self->level, args[0]);
    // Widened to LONG first, so the getter gives ToWord a LONG and not the 16-bit field.
    case Qv_GetThresholdLevel: return qv::ToWord(LONG(self->level));
    case Qv_SetThresholdLow: return Set<Qv_SetThresholdLow>(obj, self->low, args[0]);
    case Qv_GetThresholdLow: return qv::ToWord(LONG(self->low));
    case Qv_SetThresholdHigh: return Set<Qv_SetThresholdHigh>(obj, self->high, args[0]);
    case Qv_GetThresholdHigh: return qv::ToWord(LONG(self->high));
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_ThresholdModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_ThresholdModeSettings);
  return true;
}

// No Release is named, as the struct holds only numbers beside its header.
constexpr qv::ClassInfo kInfo{.Name = "ThresholdMode",
                              .Super = "RootMode",
                              .ClassID = 0x801,
                              .InstanceSize = sizeof(ThresholdModeObject),
                              .Do = DoThreshold,
                              .Methods = Qv_ThresholdModeMethods,
                              .Setup = Setup};
using ThresholdModeClass = qv::ClassOf<kInfo>;
}  // namespace

// These two are the class's link to other sources; the rest is local.
ULONG Qv_InitThresholdModeClass(Qv_GlobalData *gd) { return ThresholdModeClass::Init(gd); }
void Qv_CleanupThresholdModeClass() { ThresholdModeClass::Cleanup(); }
