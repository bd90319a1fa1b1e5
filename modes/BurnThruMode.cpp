// BurnThruMode (class id 0x807, superclass RubThruMode): the source rubbed
// through where the layer is fully painted, a brightened paint colour along
// the partly painted rim (RubPaintMode.h).
#include "modes/RubPaintMode.h"
#include "modes/classes.h"

namespace {

IPTR DoBurnThru(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DispatchRubPaint(obj, id, args, true);
}

constexpr qv::ClassInfo kInfo{.Name = "BurnThruMode",
                              .Super = "RubThruMode",
                              .ClassID = 0x807,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoBurnThru,
                              .MakeSuper = qv::modes::MakeRubPaintPart};
using BurnThruModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitBurnThruModeClass(Qv_GlobalData *gd) { return BurnThruModeClass::Init(gd); }
void Qv_CleanupBurnThruModeClass() { BurnThruModeClass::Cleanup(); }
