// Calls that reach a panel from other threads (an image's notifications
// fire on the image's thread) run on the thread of the panel's window.
#pragma once

#include "host/exec/types.h"

// Posts `id` (a, b) to the panel on its window's thread; called directly
// when the panel is in no window (or the post cannot be queued).
void Qv_CallOnPanelThread(ULONG panel, ULONG id, IPTR a, IPTR b);
