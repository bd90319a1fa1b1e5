// RubXOrMode (class id 0x803, superclass RubThruMode): rub-through with
// the xor operator (8): s XOR b, bitwise; in float the
// source replaces b. A RubThruMode made with that operator; every method
// goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubXOr);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubXOr, 0x803, "RubThruMode", MakeRubThruPart)
