// ImageTreePlugin (class id 0x3E80002, superclass RootPlugin): a panel that
// shows the active image's history list and can replay, load and save it.
// Not registered by the application: nothing creates it by name unless its
// Init has been called.
//
// An "Actions" menu: "New" replays the current layer's history, "Open..."
// and "Insert..." load a history file for the active image, "Save" and
// "Save As..." save its history (each through the file requester). The
// history slot shows the active image's history list while the image has a
// current layer, a placeholder otherwise (followed through the root image's
// current-layer notification). "Recalculate" replays the current layer.
// Runs on the thread of the window that shows it; every choice holds the
// active image's shared lock.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ImageTreePluginClassID = 0x3E80002;

// The menu entries' user words.
enum : ULONG {
  Qv_ImageTreeRecalculate = 0,
  Qv_ImageTreeNew = 1,
  Qv_ImageTreeOpen = 2,
  Qv_ImageTreeInsert = 3,
  Qv_ImageTreeSaveAs = 4,
  Qv_ImageTreeSave = 5,
};

// The panel's callback (a choice, a press, a current-layer change).
void Qv__ImageTreeCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);

ULONG Qv_InitImageTreePluginClass(Qv_GlobalData *gd);
void Qv_CleanupImageTreePluginClass();
