// The calls the modes make into the application's panels, which live in the
// shell above them: one typed table, filled when the panel base class is
// registered and cleared when it is removed. An unset entry does nothing,
// so modes work in a program without panels (their settings group is then
// the panel itself).
//
//   entry          answered by                    without it
//   HideHeader     the panel base (RootPlugin)    the header stays
//   BringToFront   the panel base                 the page stays where it is
//
// The entries are atomics: no lock is taken to read or set them.
#pragma once

#include "host/exec/types.h"

struct Qv_ModePanelHooks {
  // Hides a panel's header row: a mode's settings show under the title of
  // the mode-options panel that holds them.
  void (*HideHeader)(ULONG panel);
  // Makes every stacked group above the panel show the page that holds it;
  // runs on the thread of the window that holds the panel.
  void (*BringToFront)(ULONG panel);
};

// Replaces the table (null clears it).
void Qv_SetModePanelHooks(const Qv_ModePanelHooks *hooks);
// A copy of the table as it stands.
Qv_ModePanelHooks Qv_GetModePanelHooks();
