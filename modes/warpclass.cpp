// The warp classes' shared panel row (warpclass.h).
#include "modes/warpclass.h"

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"

namespace qv::modes {

// The button's handle comes back through `button` while the group is created, so its press can be
// tied to `method` on `mode` before the row is returned.
ULONG MethodButtonRow(ULONG mode, const char *label, ULONG method) {
  ULONG button = 0;
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "Button", Qv_TokenStoreHandle,
                                     &button, Qv_TokenLabel, label, Qv_TokenEnd, Qv_TokenEnd, 0);
  // Still 0 when no button was stored; the row is then returned without a notification.
  if (button) Qv_AddNotify(button, Qv_ButtonPressed, Qv_EveryValue, mode, 1, method);
  return row;
}

}  // namespace qv::modes
