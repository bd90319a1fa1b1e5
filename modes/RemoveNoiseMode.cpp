// RemoveNoiseMode (class id 0x808, superclass RootMode): a 3 x 3 median
// that replaces a pixel only where it differs from the median by more than
// the threshold, RootMode's Threshold in percent of full scale (1..100,
// default 10; 8-bit: trunc(T x 255 / 100), float: that over 255). Every
// depth, grey and colour, 8-bit and float; columns and rows beyond the
// picture repeat its edges.
#include <algorithm>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filterkit.h"
#include "modes/medianbands.h"

namespace {
using namespace qv::modes;

struct Filter {
  struct Settings {
    LONG threshold;  // 0..255
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    s->threshold = std::clamp<LONG>(ModeSetting(obj, Qv_GetModeThreshold), 1, 100) * 255 / 100;
    return true;
  }
  static Reach ReachOf(const Settings &, const Qv_Image *) { return {1, 1}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return RemoveNoiseBand(msg, rows, s.threshold);
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

IPTR DoRemoveNoise(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetModeThreshold: return ForwardClamped(obj, id, args, 1, 100);
    case Qv_CreateModePanel:
      return PanelGroup("RemoveNoise",
                        {ValueRow(obj->Handle, Qv_GetCatalogString(90, "Threshold"),
                                  {"CompactSlider", false, 1, 100,
                                   double(ModeSetting(obj, Qv_GetModeThreshold)), "%ld%%"},
                                  Qv_SetModeThreshold)});
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeThreshold, 10);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "RemoveNoiseMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoRemoveNoise,
                              .Setup = Setup};
using RemoveNoiseModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitRemoveNoiseModeClass(Qv_GlobalData *gd) { return RemoveNoiseModeClass::Init(gd); }
void Qv_CleanupRemoveNoiseModeClass() { RemoveNoiseModeClass::Cleanup(); }
