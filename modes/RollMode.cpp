// RollMode (class id 0x816, superclass CloneMode): the picture rolled 20
// pixels right and down with wrap-around, as a whole-image effect. It is a
// CloneMode that starts with those offsets (its own declarations,
// CloneMode.h), so it has the clone mode's panel and settings; its own class
// id keeps the clone tool from taking it for one.
#include "modes/CloneMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {

using namespace qv::modes;

IPTR DoRoll(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_GetModeSettings) return reinterpret_cast<IPTR>(Qv_RollModeSettings);
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_RollModeSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "RollMode",
                              .Super = "CloneMode",
                              .ClassID = 0x816,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoRoll,
                              .Setup = Setup};
using RollModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitRollModeClass(Qv_GlobalData *gd) { return RollModeClass::Init(gd); }
void Qv_CleanupRollModeClass() { RollModeClass::Cleanup(); }
