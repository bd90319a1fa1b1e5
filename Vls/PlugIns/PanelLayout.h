// The panel layout: the layout root, the one object whose members are the
// open panel windows (its first member is the main panel window), and the
// layout snapshot that stores it.
//
// The root is a plain vertical Group kept among the screen's members, so
// that its windows open and close with the screen; a float, a restore and
// start-up add windows to it. The snapshot file is "Prefs/
// PluginContainerSnapShot.QvStr" in the per-user prefs folder: stored-object
// text of the root, its windows with their places and sizes, their
// containers, the pages' drop groups and, in them, each panel as its class
// name (panels rebuild their content when they are made).
//
// Saving writes a new file beside the snapshot and renames it over the old
// one: a failed save leaves the old snapshot as it was. Restoring builds the
// saved windows and puts them in place of the open ones (which go once the
// event that asked has ended), so a restore never leaves two sets.
//
// Threads: the root's member list is the group's own (its member-list mutex
// guards the links); everything else runs on the thread that asks.
#pragma once

#include "host/exec/types.h"

// The layout root, or 0 while there is none.
ULONG Qv_GetPanelLayoutRoot();
// Adds a panel window to the layout root (made, and added to the image
// base's screen, when there is none) and opens it. 1 when added.
ULONG Qv_AddPanelWindow(ULONG window);

// The snapshot file's full name into out (QvMAX_PATH characters); 0 when
// there is no per-user folder.
ULONG Qv_GetPanelLayoutFile(char *out);
// Writes the layout root to the file (the snapshot file when null); the
// folder is made when missing. 1 when written; 0 leaves the old file.
ULONG Qv_SavePanelLayout(const char *file = nullptr);
// Builds the layout saved in the file (the snapshot file when null) and
// makes it the layout: the windows open when the screen is open, and the
// windows open until now are closed and disposed - posted to `eventWindow`
// (the window whose event asked, so that it ends first) when given, else at
// once. 1 when restored; 0 (nothing changed) when the file is missing or
// damaged or holds no layout root
// or no panel window with its container. With `kept` numbers, the windows open as
// if asked for at those (in order; the last number serves any windows
// beyond them), else as asked for now: a layout restored late, after the
// first window is drawn, still leaves the keys to a window asked for after
// the place kept for it.
struct Qv_KeptOpenRequests {
  ULONG first = 0;  // from Qv_WindowOpenRequests
  ULONG count = 0;
};
ULONG Qv_RestorePanelLayout(const char *file = nullptr, ULONG eventWindow = 0, Qv_KeptOpenRequests kept = {});
// Disposes the layout root and its windows (shutdown and tests).
void Qv_DisposePanelLayout();

// Disposes the object (taken out of its parent before) on the thread of
// `window` once the event it is handling has ended; at once when the
// window runs no thread.
void Qv_DisposeAfterEvent(ULONG object, ULONG window);
