// Background disposal with a follow-up (Qv_AsyncDisposeObject, main.h).
#pragma once

#include "host/exec/types.h"

// Disposes the object in the background as Qv_AsyncDisposeObject does, then
// runs `after` (with `data`) on the disposing thread once the object is
// gone; at once here when the object is not valid. Nothing waits for the
// object's threads: a caller that holds a lock they may need ends a window
// this way, and frees with `after` what the window still reads.
void Qv_AsyncDisposeObjectThen(ULONG object, void (*after)(void *), void *data);
