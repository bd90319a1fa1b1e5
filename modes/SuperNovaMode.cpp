// SuperNovaMode: a grey star burst round a centre, or the outward zoom
// blur for a length of 0 or below (zoombands.h).
#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/zoombands.h"

namespace {

using namespace qv::modes;

// Draws a burst or a zoom blur, with the sign of the length choosing between them. DoSuperNova
// tries Answer with Filter's pass functions, then AnswerSettings, then its own switch, and lastly
// the superclass. Filter::Begin turns the fields into a Zoom value, from which ReachOf tells how
// much of the picture is needed and Band does the drawing. The centre setters also raise
// centre_set, which decides whether a later binding may move the centre.
struct SuperNovaModeObject {
  Qv_Object header;
  LONG length, cx, cy, quality;
  bool centre_set;    // the centre was chosen: binding keeps it
  Qv_ImageLock kept;  // the buffers of the picture a pass reads, kept for the next
};

SuperNovaModeObject *Self(Qv_Object *obj) { return SelfOf<SuperNovaModeObject>(obj); }

struct Filter {
  using Settings = Zoom;
  // The length is scaled by 6, so a setting of 10 gives 60 and one of -10 gives -60. The sign
  // survives, so ReachOf can test the scaled value. The order of the values must follow Zoom's
  // fields.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const SuperNovaModeObject *self = Self(obj);
    *s = {6 * self->length, self->quality, self->cx, self->cy};
    return true;
  }
  // The burst reads nothing, the zoom blur the whole picture.
  static Reach ReachOf(const Settings &s, const Qv_Image *image) {
    // A length of 0 stays 0 after scaling and so falls to the zoom blur below.
    if (s.length > 0) return {0, 0};
    // A reach of the full width and height takes in the whole picture from wherever a pixel lies.
    return {LONG(image->width), LONG(image->height)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return SuperNovaBand(msg, rows, s);
  }
  // Hands out the object's own lock, so the buffers last from one pass to the next until Release.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_SuperNovaModeSettings;
  return PanelGroup(ModeTitle(obj), {CentreRows(obj, s, Qv_SetSuperNovaCentreX, Qv_SetSuperNovaCentreY,
                                             Qv_CentreSuperNova),
                                  SettingRow(obj, s, Qv_SetSuperNovaLength),
                                  SettingRow(obj, s, Qv_SetSuperNovaQuality)});
}

IPTR DoSuperNova(Qv_Object *obj, ULONG id, IPTR *args) {
  SuperNovaModeObject *self = Self(obj);
  IPTR result = 0;
  // What Answer or AnswerSettings takes ends here; the switch sees only the rest.
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_SuperNovaModeSettings, &result)) return result;
  constexpr const auto &kTable = Qv_SuperNovaModeMethods;
  switch (id) {
    case Qv_SetSuperNovaLength:
      return SetSetting<kTable, Qv_SetSuperNovaLength>(obj, self->length, args[0]);
    case Qv_GetSuperNovaLength: return qv::ToWord(self->length);
    case Qv_SetSuperNovaQuality:
      return SetSetting<kTable, Qv_SetSuperNovaQuality>(obj, self->quality, args[0]);
    case Qv_GetSuperNovaQuality: return qv::ToWord(self->quality);
    case Qv_SetSuperNovaCentreX:
      // Raised on any call, even one that repeats the present value, and before SetSetting, so the
      // flag is already up when the change is notified.
      self->centre_set = true;
      return SetSetting<kTable, Qv_SetSuperNovaCentreX>(obj, self->cx, args[0]);
    case Qv_GetSuperNovaCentreX: return qv::ToWord(self->cx);
    case Qv_SetSuperNovaCentreY:
      self->centre_set = true;
      return SetSetting<kTable, Qv_SetSuperNovaCentreY>(obj, self->cy, args[0]);
    case Qv_GetSuperNovaCentreY: return qv::ToWord(self->cy);
    case Qv_CentreSuperNova:
      // A centre set through these ids goes by the setters above, so it counts as chosen too.
      CentreOnBoundImage(obj, Qv_SetSuperNovaCentreX, Qv_SetSuperNovaCentreY);
      return 0;
    case Qv_SetModeImage:
      // The setters named here raise centre_set themselves, so BindCentred gets the flag's address
      // and not a copy of its value.
      return BindCentred(obj, args, Qv_SetSuperNovaCentreX, Qv_SetSuperNovaCentreY,
                         &self->centre_set);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Does not declare a whole-picture read, because the need depends on the length and ReachOf
// settles it from the settings.
bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_SuperNovaModeSettings);
  return true;
}

// The lock is the only member that holds buffers, so it alone is cleaned up.
void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "SuperNovaMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(SuperNovaModeObject),
                              .Do = DoSuperNova,
                              .Methods = Qv_SuperNovaModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using SuperNovaModeClass = qv::ClassOf<kInfo>;

}  // namespace

// Kept outside the unnamed namespace for linking from other sources, while the class itself stays
// local.
ULONG Qv_InitSuperNovaModeClass(Qv_GlobalData *gd) { return SuperNovaModeClass::Init(gd); }
void Qv_CleanupSuperNovaModeClass() { SuperNovaModeClass::Cleanup(); }
