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

// The tab entries: the first and the next (null at the end), the entry of a
// label (null when none), the entry at an index (the first when the index
// is past the end), and an entry's position (0 when it is not there).
PageEntry *First(Qv_PagesObject *self);
PageEntry *Next(PageEntry *entry);
PageEntry *EntryOfLabel(Qv_PagesObject *self, ULONG label);
PageEntry *EntryAt(Qv_PagesObject *self, ULONG index);
ULONG IndexOf(Qv_PagesObject *self, const PageEntry *entry);

// A column of tabs (VerticalPages.cpp): measuring lets the window share the
// mouse, and with hover tabs on a passing pointer with no button held
// selects the tab under it; both then go on to the Group part.
IPTR AskColumnSize(Qv_PagesObject *self, IPTR *args);
IPTR HoverColumnInput(Qv_PagesObject *self, IPTR *args);

// The methods both classes answer alike; *handled is cleared for the rest.
IPTR Dispatch(Qv_PagesObject *self, ULONG id, IPTR *args, bool *handled);
// Frees the entries (their Buttons go with the Group part).
void Release(Qv_Object *instance);
// The Button frame styles of a tab.
constexpr ULONG kTabFrame = 9, kVerticalTabFrame = 14;

}  // namespace qv::pages
