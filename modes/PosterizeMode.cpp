// PosterizeMode: fewer levels per channel (PosterizeMode.h).
#include "modes/PosterizeMode.h"

#include "Qv/Catalog.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Reduces the levels of byte channels with a shift that the object keeps as a WORD. OpOf turns the
// stored shift into a small operator, and both Prepare and Band build theirs through it, so the
// two work by the same formula. DoPosterize handles the band functions first, then the settings,
// then the class's own methods.
struct PosterizeModeObject {
  Qv_Object header;
  WORD shift;
};

struct Op {
  static constexpr Depths kDepths = kColour8 | kGrey8;
  static constexpr bool kPerChannel = true;
  LONG shift;  // 1..7: the setter clamps, so no shift reaches 32
  UBYTE Channel(UBYTE v, UBYTE) const {
    // Clears the low bits, then fills one bit more than was cleared. With shift 5, 100 gives q =
    // 96 and 96 | 63 = 127, while 200 gives 192 | 63 = 255. Values below 32 become 0, so black
    // stays black, and the five levels are 0, 63, 127, 191 and 255. With shift 7 only 0 and 255
    // remain.
    const LONG q = (LONG(v) >> shift) << shift;
    return q == 0 ? 0 : UBYTE(q | ((1 << (shift + 1)) - 1));
  }
  // Grey follows the channel formula; the 0 fills the paint argument, which Channel ignores.
  UBYTE Grey(UBYTE v, const UBYTE *) const { return Channel(v, 0); }
};

PosterizeModeObject *Self(Qv_Object *obj) { return SelfOf<PosterizeModeObject>(obj); }

// Holds the shift to 1..7 once more as it is read, so the shifts in Channel stay defined whatever
// the field contains.
Op OpOf(Qv_Object *obj) {
  return Op{RangeOf(Qv_PosterizeModeSettings, Qv_SetPosterizeShift).Hold(Self(obj)->shift)};
}

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) { return RunBand(OpOf(obj), *msg); }

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) { return PreparePointOp(OpOf(obj), pass); }

constexpr BandFunctions kBands{&Band, &Prepare};

IPTR DoPosterize(Qv_Object *obj, ULONG id, IPTR *args) {
  PosterizeModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_PosterizeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetPosterizeShift:
      return SetSetting<Qv_PosterizeModeMethods, Qv_SetPosterizeShift>(obj, self->shift, args[0]);
    case Qv_GetPosterizeShift: return qv::ToWord(LONG(self->shift));
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_PosterizeModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_PosterizeModeSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "PosterizeMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(PosterizeModeObject),
                              .Do = DoPosterize,
                              .Methods = Qv_PosterizeModeMethods,
                              .Setup = Setup};
using PosterizeModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitPosterizeModeClass(Qv_GlobalData *gd) { return PosterizeModeClass::Init(gd); }
void Qv_CleanupPosterizeModeClass() { PosterizeModeClass::Cleanup(); }
