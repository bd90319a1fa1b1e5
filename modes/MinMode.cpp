// MinMode: the minimum filter (MaxMode.h).
#include "modes/MaxMode.h"
#include "modes/classes.h"

namespace {

// Passing false selects kMinBands, and with it the std::min branch of Merge; everything else runs
// as in MaxMode.
IPTR DoMinMode(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoExtremeMode(obj, id, args, false);
}

// Setup and Release belong together with this InstanceSize: the first fills the radii and the
// second cleans up the kept lock, both inside an ExtremeModeObject.
constexpr qv::ClassInfo kInfo{.Name = "MinMode",
                              .Super = "RootMode",
                              .ClassID = 0x9F4,
                              .InstanceSize = sizeof(qv::modes::ExtremeModeObject),
                              .Do = DoMinMode,
                              .Methods = Qv_ExtremeModeMethods,
                              .Setup = qv::modes::SetUpExtremeMode,
                              .Release = qv::modes::ReleaseExtremeMode};
using MinModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitMinModeClass(Qv_GlobalData *gd) { return MinModeClass::Init(gd); }
void Qv_CleanupMinModeClass() { MinModeClass::Cleanup(); }
