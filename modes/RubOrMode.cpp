// RubOrMode (class id 0x803, superclass RubThruMode): rub-through with
// the or operator (7): s OR b, bitwise; in float the
// source replaces b. A RubThruMode made with that operator; every method
// goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubOr);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubOr, 0x803, "RubThruMode", MakeRubThruPart)
