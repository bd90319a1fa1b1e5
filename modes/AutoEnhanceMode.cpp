// AutoEnhanceMode: the stretch of AutoContrastMode with the saturation
// raised towards a reference (AutoContrastMode.h).
#include "modes/AutoContrastMode.h"
#include "Qv/main_class.h"
#include "modes/classes.h"

namespace {

// Runs the shared dispatcher of AutoContrastMode with `enhance` set, which selects the bands that
// raise the saturation before the stretch. Object layout and set-up are shared too, so a change to
// either reaches both classes.
IPTR DoAutoEnhance(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DispatchAutoContrast(obj, id, args, true);
}

// Not constexpr, because the instance size comes from an ordinary function call.
const qv::ClassInfo kInfo{.Name = "AutoEnhanceMode",
                          .Super = "RootMode",
                          .ClassID = 0x803,
                          .InstanceSize = qv::modes::AutoContrastInstanceSize(),
                          .Do = DoAutoEnhance,
                          .Setup = qv::modes::SetupAutoContrast};
using AutoEnhanceModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitAutoEnhanceModeClass(Qv_GlobalData *gd) { return AutoEnhanceModeClass::Init(gd); }
void Qv_CleanupAutoEnhanceModeClass() { AutoEnhanceModeClass::Cleanup(); }
