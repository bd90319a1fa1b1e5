// Stand-in RootAction: a plain history entry (the loaded-state marker);
// performing it changes nothing.
#include "Vls/Actions/standin_action.h"

namespace {
IPTR DoRootAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  if (id == Qv_PerformAction) return ++self->performed, 1;
  return Qv_StandinActionCommon(self, id, args);
}
}  // namespace

QV_STANDIN_ACTION_CLASS(RootAction, QvClassID_RootAction, DoRootAction)
