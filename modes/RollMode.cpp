// RollMode (class id 0x816, superclass CloneMode): the picture rolled 20
// pixels right and down with wrap-around, as a whole-image effect. It is a
// CloneMode made with those offsets, so it has the clone mode's panel and
// settings; its own class id keeps the clone tool from taking it for one.
#include "modes/CloneMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeClonePart(struct TagItem *) {
  return Qv_CreateObject("CloneMode", Qv_SetCloneXOffset, 20, Qv_SetCloneYOffset, 20,
                         Qv_SetCloneWrap, 1);
}
}  // namespace

QV_PRESET_MODE_CLASS(Roll, 0x816, "CloneMode", MakeClonePart)
