// The instance and the methods Pages and VerticalPages share (Pages.cpp);
// VerticalPages.cpp adds its own layout and hover input.
#pragma once

#include "Qv/Pages.h"
#include "Qv/main.h"
#include "host/exec/exec.h"

namespace qv::pages {

// One tab: its label, the Button holding it, the label's box.
struct PageEntry {
  Node Link;
  ULONG Label;
  ULONG Tab;
  Qv_ObjectBox *LabelBox;
};

struct Qv_PagesObject {
  Qv_Object Header;     // Header.SuperHandle: the Group part
  List Entries;         // PageEntry, in tab order
  PageEntry *Active;
  ULONG AddingLabels;
  ULONG Reentry;        // our own selection of a tab is coming back
  ULONG Tabs;           // tab row (Pages) or tab column (VerticalPages)
  ULONG Stack;          // the page stack
  ULONG EndObject;      // Pages: kept last in the tab row
  ULONG Header_;        // VerticalPages: the header group above the tabs
  ULONG LeftColumn;     // VerticalPages
  UBYTE Vertical;
};

// The methods both classes answer alike; *handled is cleared for the rest.
IPTR Dispatch(Qv_PagesObject *self, ULONG id, IPTR *args, bool *handled);
// Frees the entries (their Buttons go with the Group part).
void Release(Qv_Object *instance);
// The Button frame styles of a tab.
constexpr ULONG kTabFrame = 9, kVerticalTabFrame = 14;

}  // namespace qv::pages
