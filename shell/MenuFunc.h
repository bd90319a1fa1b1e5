// The dispatcher of the main window's commands (shell/menucommands.h):
// every menu item, panel menu item and shortcut ends here.
//
// A command acts on the active image (A), its current layer (L), its paint
// layer (P) or the target T of the menu it came from (A, L, P's alpha image
// or P's secondary image). They are fixed at entry under A's shared lock
// and pinned, and the lock is released before the command runs: the image
// methods take the locks they need, and no lock is held while a requester
// waits for the user or a preview renders. A command whose object is
// absent does nothing, and so does a command that needs an image (its row
// in menucommands.h) while none is active. Opens, saves, quits and
// selection commands are posted to the image threads; the layer commands
// (Fill Layer, Clear Layer, Fix, ...) run at once on the caller's thread,
// whether they come from a menu or the toolbar.
#pragma once

#include "Qv/main.h"
#include "shell/menucommands.h"

// Runs command `id` for `target`; ids outside 51..178 and ids that no
// command has do nothing. 1 when a command ran.
ULONG Qv_MenuFunc(Qv_MenuTarget target, ULONG id);

// Routes the Qv_ScreenMenuPick of `screen` (its value: the command id) to
// the dispatcher (the menu bar's builder does it, once a run).
void Qv_RegisterMenuDispatcher(ULONG screen);
