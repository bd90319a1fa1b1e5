// RubAddMode (class id 0x803, superclass RubThruMode): rub-through with
// the add operator (1): min(s + b, 255). A RubThruMode made with that
// operator; every method goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubAdd);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubAdd, 0x803, "RubThruMode", MakeRubThruPart)
