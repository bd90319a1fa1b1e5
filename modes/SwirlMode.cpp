// SwirlMode (SwirlMode.h).
#include "modes/SwirlMode.h"

#include <algorithm>
#include <new>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/warpbands.h"
#include "modes/warpclass.h"

namespace {

using namespace qv::modes;

// Turns the picture about a centre, using a table of sines made before the bands run. DoSwirl
// tries Answer with Filter's pass functions, then AnswerSettings, then its own switch, and passes
// the rest to the superclass. Filter::Begin copies the settings into a Swirl value and fills the
// table for the pass's image size; Band hands that value, with a pointer to the table, to
// SwirlBand. The table and the kept rows belong to the object and go in Release.
struct SwirlModeObject {
  Qv_Object header;
  // Begin does not use percent, so it has no part in the swirl drawn.
  LONG twist, percent, cx, cy;
  // Has to start null, as Begin takes any other value for a table it can reuse.
  SwirlTurns *turns;  // the sines of the last swirl made, kept for the next pass
  Qv_ImageLock kept;  // the picture's rows, kept for the next pass
};

SwirlModeObject *Self(Qv_Object *obj) { return SelfOf<SwirlModeObject>(obj); }

struct Filter {
  using Settings = Swirl;
  // Twist is held to -255..255: the default of 30 gives 90 + 180 = 270 degrees at the centre, and
  // -15 gives 0. The assignment replaces the whole of *s, so turns is set only afterwards.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &pass, Settings *s) {
    SwirlModeObject *self = Self(obj);
    *s = {RangeOf(Qv_SwirlModeSettings, Qv_SetSwirlTwist).Hold(self->twist), self->cx, self->cy};
    // Allocated once and refilled by later passes. A failed allocation gives null instead of
    // throwing; the pass then still goes on, without a table in s.
    if (!self->turns) self->turns = new (std::nothrow) SwirlTurns;
    if (self->turns && pass.image) {
      // The size is needed because the turn falls off with the distance to the bottom-right pixel.
      MakeSwirlTurns(*s, LONG(pass.image->width), LONG(pass.image->height), self->turns);
      // Only lent to the settings: the object must keep the table alive while bands use it.
      s->turns = self->turns;
    }
    return true;
  }
  // Turning can bring in a pixel from far outside the band, so the whole picture is asked for.
  static Reach ReachOf(const Settings &, const Qv_Image *image) { return WholePicture(image); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return SwirlBand(msg, rows, s);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// Gives the setters' ids, so a centred value takes the same path as one entered by hand.
void Centre(Qv_Object *obj, const Qv_Image *image) {
  CentreOn(obj, image, Qv_SetSwirlCentreX, Qv_SetSwirlCentreY);
}

// The settings' rows, with the button that centres the swirl under the
// centre's fields.
ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_SwirlModeSettings;
  return PanelGroup(ModeTitle(obj), {SettingRow(obj, s, Qv_SetSwirlCentreX),
                              SettingRow(obj, s, Qv_SetSwirlCentreY),
                              MethodButtonRow(obj->Handle, Qv_GetCatalogString(kTextCentre),
                                              Qv_CentreSwirl),
                              SettingRow(obj, s, Qv_SetSwirlTwist),
                              SettingRow(obj, s, Qv_SetSwirlPercent)});
}

IPTR DoSwirl(Qv_Object *obj, ULONG id, IPTR *args) {
  SwirlModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_SwirlModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetSwirlTwist:
      return SetSetting<Qv_SwirlModeMethods, Qv_SetSwirlTwist>(obj, self->twist, args[0]);
    case Qv_GetSwirlTwist: return qv::ToWord(self->twist);
    case Qv_SetSwirlPercent:
      return SetSetting<Qv_SwirlModeMethods, Qv_SetSwirlPercent>(obj, self->percent, args[0]);
    case Qv_GetSwirlPercent: return qv::ToWord(self->percent);
    case Qv_SetSwirlCentreX:
      return SetSetting<Qv_SwirlModeMethods, Qv_SetSwirlCentreX>(obj, self->cx, args[0]);
    case Qv_GetSwirlCentreX: return qv::ToWord(self->cx);
    case Qv_SetSwirlCentreY:
      return SetSetting<Qv_SwirlModeMethods, Qv_SetSwirlCentreY>(obj, self->cy, args[0]);
    case Qv_GetSwirlCentreY: return qv::ToWord(self->cy);
    case Qv_CentreSwirl: Centre(obj, BoundImage(obj)); return 0;
    // Centring may come before the superclass binds, because these setters do not clamp to the
    // bound image. The image is taken from args[0], since BoundImage could still give the previous
    // one. The break then leads to the superclass call that binds it.
    case Qv_SetModeImage: Centre(obj, reinterpret_cast<Qv_Image *>(args[0])); break;
    case Qv_CreateModePanel: return Panel(obj);
    default: break;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

// Stores the defaults and declares the whole-picture read that Filter::ReachOf also asks for.
bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_SwirlModeSettings);
  ReadsWholePicture(obj);
  return true;
}

// Deleting a null table does nothing, so an object that has run no pass needs no test. The pointer
// is cleared so that it does not dangle.
void Release(Qv_Object *obj) {
  SwirlModeObject *self = Self(obj);
  delete self->turns;
  self->turns = nullptr;
  Qv_CleanupImageLock(&self->kept);
}

constexpr qv::ClassInfo kInfo{.Name = "SwirlMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(SwirlModeObject),
                              .Do = DoSwirl,
                              .Methods = Qv_SwirlModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using SwirlModeClass = qv::ClassOf<kInfo>;

}  // namespace

// Both are visible to other sources; the class they serve is local to this one.
ULONG Qv_InitSwirlModeClass(Qv_GlobalData *gd) { return SwirlModeClass::Init(gd); }
void Qv_CleanupSwirlModeClass() { SwirlModeClass::Cleanup(); }
