// The clipboard of the toolkit's edit fields (text) and of the image I/O
// library (images as data in named forms).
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
// Puts data on the clipboard in the given forms (MIME type and bytes, the
// best first), in place of what it held. FALSE when memory fails or the
// desktop's clipboard refuses it.
BOOL Qv_SetClipboardData(const char *const *types, const void *const *data, const size_t *sizes, ULONG count);
// The data of the first of the types (in this order) the clipboard holds,
// as a malloc'd block the caller frees, its size and the type's index;
// NULL when it holds none of them (or its owner did not answer in time).
// The clipboard keeps its content.
void *Qv_GetClipboardData(const char *const *types, ULONG count, size_t *size, ULONG *which);
// Keeps the clipboard inside the process even under X11 (for tests).
void Qv_UseInProcessClipboard(BOOL inProcess);
