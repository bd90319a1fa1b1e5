// The hooks the shell sets at start-up: the calls that lower layers make
// into the application. Each lower layer owns its table; this file fills
// the entries the shell answers.
//
//   table                               entry         answered by
//   image library (Vls/lib/record/imagehooks.h)
//                                       OutOfMemory   Qv_OutOfMemory (here)
//                                       PanelWindowPlaces
//                                                     Qv_PanelWindowPlaces (here)
//                                       Begin/Set/EndProgressDisplay
//                                                     the progress window (Vls/ProgressDisplay.h)
//   HTTP download (host/dos/httpdownload.h)
//                                       Begin/Set/EndProgress
//                                                     the progress window
//                                       AskCredentials
//                                                     Qv_AskForPassword (Vls/PasswordRequester.h)
//   host windows (host/windows/windows.h)
//                                       OpenPath, OpenFolder
//                                                     the file opener (shell/FileOpener.h)
#pragma once

#include "host/exec/types.h"

// Tells the user that memory ran out ("Sorry, out of memory." when text is
// null). Returns the message box's answer (1).
ULONG Qv_OutOfMemory(CONST_STRPTR text);
// The places of the panel layout's windows (x, y, outer width and height),
// at most max, into rects; the number written.
ULONG Qv_PanelWindowPlaces(LONG *rects, ULONG max);

// Fills the shell's entries of the lower layers' hook tables; the start-up
// calls it once the object system runs. Qv_RemoveShellHooks clears them.
void Qv_InstallShellHooks();
void Qv_RemoveShellHooks();
