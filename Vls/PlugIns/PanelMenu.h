// The small menu button of the panels' header rows and the panel
// containers' tab column: a down arrow that opens a menu drawn by the
// toolkit. The choice - the chosen MenuItem, whose user data is its entry's
// - is notified on the button's Qv_ClosePopUp.
#pragma once

#include <cstddef>

#include "host/exec/types.h"

struct Qv_PanelMenuEntry {
  const char *Text;  // the item's label (kept, not copied); null: a separator
  IPTR UserData;     // what the choice hands over (Qv_GetUserData of the item)
};

// The button, or 0 when it could not be made. items (when given) receives
// the handle of each entry's item, 0 for separators.
ULONG Qv_MakePanelMenuButton(const Qv_PanelMenuEntry *entries, size_t count, ULONG *items = nullptr);
