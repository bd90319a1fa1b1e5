// The text clipboard of the toolkit's edit fields.
//
// The text goes to and comes from the windowing backend's clipboard
// (platform/backend.h): under X11 the desktop's CLIPBOARD selection, under
// the headless backend (tests) one inside the process. Before a backend
// runs, or when no X server can be reached, the clipboard lives inside the
// process.
//
// Text from the clipboard is outside input: it is cut at 1 MiB and the
// fields that paste it drop malformed UTF-8 and control characters.
// Callable from any thread.
#pragma once

#include "host/exec/types.h"

// Puts a copy of the text on the clipboard (the program owns the
// selection afterwards). FALSE when memory fails; NULL puts "".
BOOL Qv_SetClipboardText(const char *text);
// The clipboard's text as a malloc'd UTF-8 string the caller frees; NULL
// when the clipboard holds no text (or the owner did not answer within a
// second).
char *Qv_GetClipboardText();
// Keeps the clipboard inside the process even under X11 (for tests).
void Qv_UseInProcessClipboard(BOOL inProcess);
