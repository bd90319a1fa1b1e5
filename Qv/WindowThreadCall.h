// Handing a change of a window's object to the window's thread.
#pragma once

#include "host/exec/types.h"

// Runs one method of an object inside the window on the window's thread
// when the window has one, else at once on this thread: a change of a
// widget asked for on another thread goes this way, since only the window's
// thread lays its objects out and draws them. A call made on the window's
// thread itself runs after what it is doing now.
void Qv_DoOnWindowThread(ULONG window, ULONG target, ULONG id, IPTR value = 0);
// The same for an object in whichever window shows it (at once while none
// does).
void Qv_DoOnItsWindowThread(ULONG target, ULONG id, IPTR value = 0);

// Takes `member` out of `group` (an object inside the window) and disposes
// it on the window's thread, behind everything asked of that thread before,
// once no call runs on it; at once on this thread when the window runs no
// thread. The thread walks its groups' members while it lays them out, so
// a member leaves an open window this way. Nothing waits for the thread:
// the caller may hold a lock the thread takes. A member that something
// else still holds is left to its holder.
void Qv_DisposeMemberOnWindowThread(ULONG window, ULONG group, ULONG member);

// Closes the window and waits, for a bounded time, until its thread has
// closed it: the caller then takes the window's objects apart (or out of
// their groups) with no thread still drawing them.
void Qv_CloseWindowAndWait(ULONG window);
