// RubSubtractMode (class id 0x803, superclass RubThruMode): rub-through with
// the subtract operator (2): b - s, held at 0 in 8-bit. A RubThruMode made with that
// operator; every method goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubSubtract);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubSubtract, 0x803, "RubThruMode", MakeRubThruPart)
