// The progress window of long operations: a small window with a title, a
// labelled progress bar and a Cancel button, polled by the operation.
//
//   Qv_ProgressDisplay *pd = Qv_BeginProgressDisplay(0, "Resize", "Scaling Image");
//   for (row = 0; row < rows; ++row) {
//     ... work ...
//     if (row % step == 0 && !Qv_SetProgressDisplay(pd, row, rows, nullptr)) break;  // cancelled
//   }
//   Qv_EndProgressDisplay(pd);
//
// The display is never called back: the caller decides when to update and
// stops when an update answers 0. Every function takes a null display: an
// update then only tests the calling task's break signals (QvSIGF_Stop,
// QvSIGF_Wake), which also stop an operation that has a window.
//
// Threads: any thread may own a display. The window runs on its own window
// thread, so the bar repaints and Cancel works while the caller computes.
// The Cancel button's user data word is 1 while the operation may go on and
// 0 once the user pressed Cancel or the window's close box; it is set on the
// window thread and read by the caller (one word, no lock). A cancel stays
// until Qv_EndProgressDisplay; the window does not close itself. Ended by
// a thread that holds an image's lock, the display waits for no thread:
// the window closes on its own thread and is disposed in the background.
//
// The image library reaches these three through its hook table
// (Vls/lib/record/imagehooks.h); the shell's start-up sets those entries
// (Qv_InstallProgressHooks).
#pragma once

#include "host/exec/types.h"

struct Qv_ProgressDisplay {
  ULONG window;   // the Window object
  ULONG bar;      // its ProgressBar
  ULONG cancel;   // the Cancel Button; user data 1 = go on, 0 = stop
};

// Opens the window on the image base's screen (the screen word is not
// read) with the title and the bar's label. The record, or null when the
// record or the window cannot be made (no screen, no memory).
Qv_ProgressDisplay *Qv_BeginProgressDisplay(ULONG screen, CONST_STRPTR title, CONST_STRPTR label);
// Shows done out of total (and the new label when one is given). 1 to go
// on; 0 when the operation is to stop: a break signal of the calling task
// is pending (left pending), or the user cancelled.
LONG Qv_SetProgressDisplay(Qv_ProgressDisplay *display, LONG done, LONG total, CONST_STRPTR label);
// Closes the window and frees the record; nothing for null.
void Qv_EndProgressDisplay(Qv_ProgressDisplay *display);

// Fills (and clears) the progress entries of the image library's hook
// table with the three functions above.
void Qv_InstallProgressHooks();
void Qv_RemoveProgressHooks();
