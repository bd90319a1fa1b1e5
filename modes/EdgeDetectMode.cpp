// EdgeDetectMode: the cross difference of the picture below
// (EdgeDetectMode.h).
#include "modes/EdgeDetectMode.h"

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/reliefbands.h"

namespace {
using namespace qv::modes;

// Runs the edge difference over the picture below and keeps its two settings, strength and
// inversion. Begin turns them into an EdgeDetect, and EdgeDetectBand receives that instead of the
// object. Messages go through Answer, AnswerSettings and the switch in DoEdgeDetect in that order,
// and on to the superclass if none of them takes the message.
struct EdgeDetectModeObject {
  Qv_Object header;
  LONG strength, invert;
};

EdgeDetectModeObject *Self(Qv_Object *obj) { return SelfOf<EdgeDetectModeObject>(obj); }

struct Filter {
  using Settings = EdgeDetect;
  // Strength keeps only its low 8 bits: 0..255 pass unchanged, but 256 would become 0, not 255.
  // Any invert value but 0 counts as on.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    *s = {Self(obj)->strength & 0xFF, Self(obj)->invert != 0};
    return true;
  }
  // The margin is a constant because strength and inversion change only the values, not which
  // neighbours are read.
  static Reach ReachOf(const Settings &, const Qv_Image *) { return kEdgeDetectReach; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return EdgeDetectBand(msg, rows, s);
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

IPTR DoEdgeDetect(Qv_Object *obj, ULONG id, IPTR *args) {
  EdgeDetectModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_EdgeDetectModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetEdgeDetectStrength:
      // The id in the template argument and the field must belong together. Both fields are LONG,
      // so a mixed-up pair would still compile.
      return SetSetting<Qv_EdgeDetectModeMethods, Qv_SetEdgeDetectStrength>(obj, self->strength,
                                                                            args[0]);
    case Qv_GetEdgeDetectStrength: return qv::ToWord(self->strength);
    case Qv_SetEdgeDetectInvert:
      return SetSetting<Qv_EdgeDetectModeMethods, Qv_SetEdgeDetectInvert>(obj, self->invert,
                                                                          args[0]);
    case Qv_GetEdgeDetectInvert: return qv::ToWord(self->invert);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_EdgeDetectModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Gives the fields their declared defaults, strength 32 and inversion off.
bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_EdgeDetectModeSettings);
  return true;
}

// There is no Release entry, as the object holds just two numbers besides its header and owns
// nothing to free.
constexpr qv::ClassInfo kInfo{.Name = "EdgeDetectMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(EdgeDetectModeObject),
                              .Do = DoEdgeDetect,
                              .Methods = Qv_EdgeDetectModeMethods,
                              .Setup = Setup};
using EdgeDetectModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitEdgeDetectModeClass(Qv_GlobalData *gd) { return EdgeDetectModeClass::Init(gd); }
void Qv_CleanupEdgeDetectModeClass() { EdgeDetectModeClass::Cleanup(); }
