// RubDifferenceMode (class id 0x803, superclass RubThruMode): rub-through with
// the difference operator (5): |s - b|. A RubThruMode made with that
// operator; every method goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubDifference);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubDifference, 0x803, "RubThruMode", MakeRubThruPart)
