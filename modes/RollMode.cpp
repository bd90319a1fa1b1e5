// RollMode (class id 0x816, superclass CloneMode): the picture rolled 20
// pixels right and down with wrap-around, as a whole-image effect. It is a
// CloneMode made with those offsets, so it has the clone mode's panel and
// settings; its own class id keeps the clone tool from taking it for one.
#include "modes/CloneMode.h"
#include "modes/classes.h"

namespace {

ULONG MakeClonePart(struct TagItem *) {
  return Qv_CreateObject("CloneMode", Qv_SetCloneXOffset, 20, Qv_SetCloneYOffset, 20,
                         Qv_SetCloneWrap, 1);
}

IPTR DoRollMode(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kRollModeInfo{.Name = "RollMode",
                                      .Super = "CloneMode",
                                      .ClassID = 0x816,
                                      .InstanceSize = sizeof(Qv_Object),
                                      .Do = DoRollMode,
                                      .MakeSuper = MakeClonePart};
using RollModeClass = qv::ClassOf<kRollModeInfo>;

}  // namespace

ULONG Qv_InitRollModeClass(Qv_GlobalData *gd) { return RollModeClass::Init(gd); }
void Qv_CleanupRollModeClass() { RollModeClass::Cleanup(); }
