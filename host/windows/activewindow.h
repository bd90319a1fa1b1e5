// Whether a window is the active one, the one that receives buttons, keys
// and the wheel: the GUI threads change IntuitionBase->ActiveWindow under
// Forbid, so it is read under Forbid too.
#pragma once

#include "host/exec/exec.h"
#include "host/windows/windows.h"

inline bool Qv_IsActiveWindow(const struct Window *window) {
  Forbid();
  const bool active = window && IntuitionBase && IntuitionBase->ActiveWindow == window;
  Permit();
  return active;
}
