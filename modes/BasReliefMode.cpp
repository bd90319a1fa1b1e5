// BasReliefMode: the relief added to the picture itself (EmbossMode.h).
#include "modes/EmbossMode.h"
#include "modes/classes.h"

namespace {

// Registers a class that leaves its whole behaviour to the shared relief code, passing false to
// both the dispatcher and the set-up; the two flags belong together.
IPTR DoBasRelief(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoRelief(obj, id, args, false);
}
bool Setup(Qv_Object *obj, struct TagItem *) { return qv::modes::SetUpRelief(obj, false); }

// The instance is a bare Qv_Object: this class keeps no fields of its own.
constexpr qv::ClassInfo kInfo{.Name = "BasReliefMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoBasRelief,
                              .Setup = Setup};
using BasReliefModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitBasReliefModeClass(Qv_GlobalData *gd) { return BasReliefModeClass::Init(gd); }
void Qv_CleanupBasReliefModeClass() { BasReliefModeClass::Cleanup(); }
