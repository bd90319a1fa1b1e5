// The main window's work area: the stretching filler at the right end of
// the toolbar, showing the window's background; its first drawing says
// that the main window is up. Registered by the program, not by the toolkit.
#pragma once

#include "host/exec/types.h"

// The class's name for Qv_TokenChild and Qv_CreateObject.
inline constexpr const char *Qv_WorkAreaClassName = "VellichromeWorkArea";
inline constexpr ULONG Qv_WorkAreaClassID = 0x5D0000;
// Notification (1), fired once, after the work area was first drawn: the
// main window is up on the screen.
inline constexpr ULONG Qv_WorkAreaShown = 0x5D000A;
// Notification (1), fired by the start-up on the main window's thread once
// the first drawing is out: the work that may follow the first drawn
// window (restoring the panel layout) waits for it.
inline constexpr ULONG Qv_WorkAreaAfterFirstDraw = 0x5D00F0;

// Registers the class (after Qv_Init); 0 on failure.
ULONG Qv_InitWorkAreaClass();
void Qv_CleanupWorkAreaClass();
