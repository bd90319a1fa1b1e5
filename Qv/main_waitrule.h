// The rule that a thread holding a lock other threads may wait for (an
// image's lock) never waits for another thread: the other thread may be
// waiting for that very lock, or for a third thread that does, and neither
// would ever go on.
//
// The holders of such locks count them here, per thread, as they take and
// release them; every wait for another thread (a Thread stopped, a window
// thread synchronised with, a call on an object being disposed, a modal
// answer) asks first. In the sanitizer builds a wait that breaks the rule
// ends the program at once with the wait's name and the stack, so that each
// such place shows up in the test runs instead of as a rare hang; the other
// builds only count.
#pragma once

#include "host/exec/types.h"

// A lock of that kind taken (+1) or released (-1) by the calling thread.
void Qv_CountWaitlessLock(LONG change);
// How many such locks the calling thread holds.
LONG Qv_WaitlessLocksHeld();
// Before a wait for another thread: `wait` names it.
void Qv_CheckMayWaitForThread(const char *wait);
