// RubDarkenMode (class id 0x803, superclass RubThruMode): rub-through with
// the darken operator (4): min(s, b). A RubThruMode made with that
// operator; every method goes to it.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, qv::modes::kRubDarken);
}
}  // namespace

QV_PRESET_MODE_CLASS(RubDarken, 0x803, "RubThruMode", MakeRubThruPart)
