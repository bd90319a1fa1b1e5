// EmbossMode, and the class part it shares with BasReliefMode
// (EmbossMode.h).
#include "modes/EmbossMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/pointmode.h"
#include "modes/reliefbands.h"

namespace qv::modes {

namespace {

struct Ranges {
  LONG amount_min, amount_max;
};
Ranges RangesOf(bool emboss) { return emboss ? Ranges{-200, 200} : Ranges{-100, 100}; }

LONG Setting(Qv_Object *obj, ULONG getter) {
  return LONG(WORD(Qv_DoMethod(obj->SuperHandle, getter)));
}

// The settings as the pass begins: radius, light step, amount and the
// base (emboss: grey, or the layer's colour in colour mode).
template <bool Emboss>
struct Filter {
  using Settings = Relief;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &pass, Settings *p) {
    const Ranges ranges = RangesOf(Emboss);
    *p = {};
    p->radius = std::clamp<LONG>(Setting(obj, Qv_GetModeRadius), 1, 128);
    p->light = LightStep(Setting(obj, Qv_GetModeAngle),
                         Emboss ? StepRounding::Ceiling : StepRounding::Floor);
    p->amount = std::clamp<LONG>(Setting(obj, Qv_GetModeAmount), ranges.amount_min,
                                 ranges.amount_max);
    p->on_picture = !Emboss;
    if (Emboss && Setting(obj, Qv_GetModeColourMode) != 0) {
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

ULONG Panel(Qv_Object *obj, bool emboss) {
  const ULONG mode = obj->Handle;
  const Ranges ranges = RangesOf(emboss);
  return PanelGroup(
      emboss ? "Emboss" : Qv_GetCatalogString(87, "Bas Relief"),
      {AngleRow(mode, Qv_GetCatalogString(91, "Angle"), Setting(obj, Qv_GetModeAngle),
                Qv_SetModeAngle),
       ValueRow(mode, Qv_GetCatalogString(89, "Radius"),
                {"CompactSlider", false, 1, 128, double(Setting(obj, Qv_GetModeRadius)), "%ld.5"},
                Qv_SetModeRadius),
       SliderRow(mode, Qv_GetCatalogString(88, "Amount"), ranges.amount_min, ranges.amount_max,
                 Setting(obj, Qv_GetModeAmount), Qv_SetModeAmount),
       emboss ? CheckRow(mode, Qv_GetCatalogString(14, "Colour"),
                         Setting(obj, Qv_GetModeColourMode) != 0, Qv_SetModeColourMode)
              : 0});
}

// A RootMode setting set through the mode, held to the panel's range.
IPTR SetHeld(Qv_Object *obj, ULONG setter, IPTR word, LONG min, LONG max) {
  const LONG value = std::clamp<LONG>(LONG(word), min, max);
  return Qv_DoMethod(obj->SuperHandle, setter, value);
}

}  // namespace

IPTR DoRelief(Qv_Object *obj, ULONG id, IPTR *args, bool emboss) {
  IPTR result = 0;
  if (Answer(obj, id, args, emboss ? kEmbossBands : kBasReliefBands, &result)) return result;
  const Ranges ranges = RangesOf(emboss);
  switch (id) {
    case Qv_SetModeRadius: return SetHeld(obj, id, args[0], 1, 128);
    case Qv_SetModeAmount: return SetHeld(obj, id, args[0], ranges.amount_min, ranges.amount_max);
    case Qv_SetModeColourMode:
      if (emboss) return SetHeld(obj, id, args[0], 0, 1);
      break;
    case Qv_CreateModePanel: return Panel(obj, emboss);
    default: break;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool SetUpRelief(Qv_Object *obj, bool emboss) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeRadius, emboss ? 1 : 2);
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeAngle, emboss ? 135 : 45);
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeAmount, 100);
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeColourMode, 0);
  return true;
}

}  // namespace qv::modes

namespace {

IPTR DoEmboss(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoRelief(obj, id, args, true);
}
bool Setup(Qv_Object *obj, struct TagItem *) { return qv::modes::SetUpRelief(obj, true); }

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
