// RubLightenMode (class id 0x803, superclass RubThruMode): rub-through with
// the lighten operator (6): max(s, b). A RubThruMode made with that
// operator; every method goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubLighten);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubLighten, 0x803, "RubThruMode", MakeRubThruPart)
