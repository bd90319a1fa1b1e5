// Library bases. The names passed to OpenLibrary only mark start-up steps:
// nothing is loaded. "intuition.library" answers the window system's record.
#pragma once

#include "host/exec/types.h"

struct Library;

// The window-system record for "intuition.library" (exactly that name, NULL
// until the window system has set it with Qv__SetIntuitionBase); the value 1
// for every other name.
Library *OpenLibrary(CONST_STRPTR name, ULONG version);
void CloseLibrary(Library *library);

// Called by the window system when its record is ready.
void Qv__SetIntuitionBase(Library *base);

// Kept for callers of the original interface: they do nothing, or answer 1.
IPTR getreg(ULONG which);
ULONG Qv__CheckMemory();
void putreg(ULONG which, IPTR value);
void Qv_StackCheck();
void Qv__CleanupExecute();
