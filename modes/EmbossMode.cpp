// EmbossMode, and the class part it shares with BasReliefMode
// (EmbossMode.h).
#include "modes/EmbossMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/pointmode.h"
#include "modes/reliefbands.h"

namespace qv::modes {

namespace {

// Serves two relief classes with one dispatcher and one filter, the emboss flag choosing the
// settings table, the band functions and the base. EmbossMode adds no fields to its object: the
// values live in the superclass, and Begin asks for them there and packs them into a Relief for
// ReliefBand. DoEmboss and Setup merely pass true for the flag to DoRelief and SetUpRelief.
const Setting *SettingsOf(bool emboss) {
  return emboss ? Qv_EmbossModeSettings : Qv_BasReliefModeSettings;
}

// The answer is cut to a signed 16-bit word before it is widened, so 0xFFD3 reads as -45 and not
// as 65491.
LONG Stored(Qv_Object *obj, ULONG getter) {
  return LONG(WORD(Qv_DoMethod(obj->SuperHandle, getter)));
}

// The flag is a template argument because FilterFunctions takes a type. DoRelief turns its
// run-time flag into a choice between the two resulting tables.
template <bool Emboss>
struct Filter {
  using Settings = Relief;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &pass, Settings *p) {
    const Setting *settings = SettingsOf(Emboss);
    *p = {};
    p->radius = HeldSetting(obj, settings, Qv_SetModeRadius);
    // The angle needs no holding, since its declared range is the full 16-bit range that Stored
    // can return.
    p->light = LightStep(Stored(obj, Qv_GetModeAngle),
                         Emboss ? StepRounding::Ceiling : StepRounding::Floor);
    p->amount = HeldSetting(obj, settings, Qv_SetModeAmount);
    p->on_picture = !Emboss;
    // Only emboss declares ColourMode, so bas relief does not ask for it and gets the grey base.
    // Both the byte and the float base are filled, as the depth is not looked at here.
    if (Emboss && Stored(obj, Qv_GetModeColourMode) != 0) {
      PaintColour(pass.layer, p->base8);
      PaintColour(pass.layer, p->base_float);
    } else {
      std::fill(p->base8, p->base8 + 3, UBYTE(127));
      std::fill(p->base_float, p->base_float + 3, 0.5f);
    }
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return ReliefReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ReliefBand(msg, rows, s);
  }
};

constexpr BandFunctions kEmbossBands = FilterFunctions<Filter<true>>();
constexpr BandFunctions kBasReliefBands = FilterFunctions<Filter<false>>();

}  // namespace

IPTR DoRelief(Qv_Object *obj, ULONG id, IPTR *args, bool emboss) {
  IPTR result = 0;
  if (Answer(obj, id, args, emboss ? kEmbossBands : kBasReliefBands, &result)) return result;
  if (AnswerSettings(obj, id, args, SettingsOf(emboss), &result)) return result;
  if (id == Qv_CreateModePanel)
    return SettingsPanel(obj,
                         SettingsOf(emboss));
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool SetUpRelief(Qv_Object *obj, bool emboss) {
  SetInitialValues(obj, SettingsOf(emboss));
  return true;
}

}  // namespace qv::modes

namespace {

IPTR DoEmboss(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoRelief(obj, id, args, true);
}
bool Setup(Qv_Object *obj, struct TagItem *) { return qv::modes::SetUpRelief(obj, true); }

// The instance is a bare Qv_Object; a field added to this class would need its own struct and that
// struct's size here.
constexpr qv::ClassInfo kInfo{.Name = "EmbossMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoEmboss,
                              .Setup = Setup};
using EmbossModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitEmbossModeClass(Qv_GlobalData *gd) { return EmbossModeClass::Init(gd); }
void Qv_CleanupEmbossModeClass() { EmbossModeClass::Cleanup(); }
