// RemoveNoiseMode (class id 0x808, superclass RootMode): a 3 x 3 median
// that replaces a pixel only where it differs from the median by more than
// the threshold, RootMode's Threshold in percent of full scale (1..100,
// default 10; 8-bit: trunc(T x 255 / 100), float: that over 255). Every
// depth, grey and colour, 8-bit and float; columns and rows beyond the
// picture repeat its edges.
#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/filterkit.h"
#include "modes/medianbands.h"
#include "modes/settings.h"

namespace {

// RootMode's threshold, held here to 1..100 per cent.
#define QV_REMOVENOISEMODE_METHODS(M, A) \
  QV_COMMON_SETTING(A, Threshold, 1, 100, 10, QvSettingSlider, kTextThreshold, "%ld%%")
QV_MODE_SETTINGS(Qv_RemoveNoiseModeSettings, QV_REMOVENOISEMODE_METHODS);
constexpr const qv::modes::Setting *kSettings = Qv_RemoveNoiseModeSettings;
using namespace qv::modes;

struct Filter {
  struct Settings {
    LONG threshold;  // 0..255
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    s->threshold = HeldSetting(obj, kSettings, Qv_SetModeThreshold) * 255 / 100;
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
  if (AnswerSettings(obj, id, args, kSettings, &result)) return result;
  switch (id) {
    case Qv_CreateModePanel: return SettingsPanel(obj, kSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, kSettings);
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
