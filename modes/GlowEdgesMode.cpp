// GlowEdgesMode: scaled sums of absolute differences (GlowEdgesMode.h).
#include "modes/GlowEdgesMode.h"

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/reliefbands.h"

namespace {
using namespace qv::modes;

// Runs an edge glow filter with two integer settings, width and brightness, as a class under
// RootMode. A method call is offered first to the band functions, then to the settings table, then
// to the cases of the dispatcher, and last to the superclass. Each pass takes both settings as it
// begins, and its reach and bands work from that copy.
struct GlowEdgesModeObject {
  Qv_Object header;
  LONG width, brightness;
};

GlowEdgesModeObject *Self(Qv_Object *obj) { return SelfOf<GlowEdgesModeObject>(obj); }

struct Filter {
  using Settings = GlowEdges;
  // Both fields are held to their table ranges, 1..7 and 40..500, before a band divides by them.
  // At the initial 2 and 255 the scale 255 / ((2W + 1) B) comes to 1/5.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    *s = {RangeOf(Qv_GlowEdgesModeSettings, Qv_SetGlowEdgesWidth).Hold(Self(obj)->width),
          RangeOf(Qv_GlowEdgesModeSettings, Qv_SetGlowEdgesBrightness).Hold(Self(obj)->brightness)};
    return true;
  }
  // Takes the same settings as Band, so the rows fetched and the window read agree on one width.
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return GlowEdgesReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return GlowEdgesBand(msg, rows, s);
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

IPTR DoGlowEdges(Qv_Object *obj, ULONG id, IPTR *args) {
  GlowEdgesModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_GlowEdgesModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetGlowEdgesWidth:
      return SetSetting<Qv_GlowEdgesModeMethods, Qv_SetGlowEdgesWidth>(obj, self->width, args[0]);
    case Qv_GetGlowEdgesWidth: return qv::ToWord(self->width);
    case Qv_SetGlowEdgesBrightness:
      return SetSetting<Qv_GlowEdgesModeMethods, Qv_SetGlowEdgesBrightness>(obj, self->brightness,
                                                                            args[0]);
    case Qv_GetGlowEdgesBrightness: return qv::ToWord(self->brightness);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_GlowEdgesModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The getters return the fields as they stand, so both need their initial values before the first
// call.
bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_GlowEdgesModeSettings);
  return true;
}

// InstanceSize has to cover the whole struct, because Self treats the instance as one.
constexpr qv::ClassInfo kInfo{.Name = "GlowEdgesMode",
                              .Super = "RootMode",
                              .ClassID = 0x864,
                              .InstanceSize = sizeof(GlowEdgesModeObject),
                              .Do = DoGlowEdges,
                              .Methods = Qv_GlowEdgesModeMethods,
                              .Setup = Setup};
using GlowEdgesModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitGlowEdgesModeClass(Qv_GlobalData *gd) { return GlowEdgesModeClass::Init(gd); }
void Qv_CleanupGlowEdgesModeClass() { GlowEdgesModeClass::Cleanup(); }
