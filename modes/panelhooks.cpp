// The modes' panel hooks (panelhooks.h).
#include "modes/panelhooks.h"

#include <atomic>

namespace {

// Holds the panel callbacks in two atomics, each stored and loaded separately; either may be null,
// so callers must test an entry before calling it.
std::atomic<void (*)(ULONG)> gHideHeader{nullptr};
std::atomic<void (*)(ULONG)> gBringToFront{nullptr};

}  // namespace

void Qv_SetModePanelHooks(const Qv_ModePanelHooks *hooks) {
  gHideHeader.store(hooks ? hooks->HideHeader : nullptr);
  gBringToFront.store(hooks ? hooks->BringToFront : nullptr);
}

Qv_ModePanelHooks Qv_GetModePanelHooks() { return {gHideHeader.load(), gBringToFront.load()}; }
