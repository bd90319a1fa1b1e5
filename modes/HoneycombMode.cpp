// HoneycombMode: every pixel in the colour of its nearest lattice centre
// (cellbands.h).
#include "Qv/Catalog.h"
#include "modes/cellbands.h"
#include "modes/classes.h"
#include "modes/pointmode.h"

namespace {

using namespace qv::modes;

// Runs a cell filter whose one setting is the mode radius inherited from RootMode. The dispatcher
// offers a call to the band functions, then to the settings table, and passes what is left to the
// superclass. The radius is read once as a pass begins, and the reach and the bands share it.
struct HoneycombModeObject {
  Qv_Object header;
  Qv_ImageLock kept;  // the buffers of the rows a pass reads, kept for the next
};

struct Filter {
  using Settings = Honeycomb;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    // The struct has no radius field, so the value is looked up by its method id and held to the
    // range in the table.
    s->r = HeldSetting(obj, Qv_HoneycombModeSettings, Qv_SetModeRadius);
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return HoneycombReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return HoneycombBand(msg, rows, s);
  }
  // Gives out the address of the object's own lock, so one pass can reuse the buffers of the last;
  // passes on one object must therefore not overlap.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &SelfOf<HoneycombModeObject>(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

IPTR DoHoneycomb(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_HoneycombModeSettings, &result)) return result;
  switch (id) {
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_HoneycombModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_HoneycombModeSettings);
  return true;
}

// The object owns the buffers in kept, which would otherwise outlive it.
void Release(Qv_Object *obj) { Qv_CleanupImageLock(&SelfOf<HoneycombModeObject>(obj)->kept); }

// Names no method table, since the radius id is RootMode's.
constexpr qv::ClassInfo kInfo{.Name = "HoneycombMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(HoneycombModeObject),
                              .Do = DoHoneycomb,
                              .Setup = SetUp,
                              .Release = Release};
using HoneycombModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitHoneycombModeClass(Qv_GlobalData *gd) { return HoneycombModeClass::Init(gd); }
void Qv_CleanupHoneycombModeClass() { HoneycombModeClass::Cleanup(); }
