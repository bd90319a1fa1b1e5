// PopTabs (class id 0x982, superclass Group): page tabs whose pages take no
// room. Only a narrow column of tab buttons is laid out; the page of the
// pressed tab opens in a small borderless window of its own beside the
// column, which closes again as soon as it stops being the active window.
//
// Filling one follows Pages and VerticalPages (Qv/Pages.h): objects added
// while Qv_AddingPageLabels is 1 become tab labels, objects added while it
// is 0 become pages, and the n-th tab opens the n-th page. Stored-object
// text writes the flag around the labels so that reading it back rebuilds
// the gadget. With the hover-tabs preference on (Qv_GlobalData::TabMode),
// a pointer passing over the column with no button held opens the tab
// under it.
//
// | id                  | name                   | argument | effect; result                     |
// |---------------------|------------------------|----------|------------------------------------|
// | 0x2019A             | Qv_SetActivePage       | index    | opens that tab's page (past the    |
// |                     |                        | or -1    | end: the first); -1 closes; the    |
// |                     |                        |          | shown tab again releases it; 0     |
// | 0x201AE             | Qv_SetActivePageObject | label    | the same for the label's tab; an   |
// |                     |                        |          | object that is no label: nothing   |
// | 0x201A4 / 0x201B8   | Qv_GetActivePage(Object)| -       | from the pages group               |
// | 0xB000A             | Qv_SetPagesTabObject   | object   | replaces the object above the tabs |
// | 0xB0014, 0x50616765 | Qv_AddingPageLabels    | 0 / 1    | the adding-labels flag             |
// | 0xB001E / 0xB0028   | Qv_GetPagesGroup / Tab | -        | the pages group / the tab column   |
// Qv_AddTail and Qv_Remove take labels or pages by the flag; a null object
// adds nothing. Qv_StoreChildObjects writes labels and pages.
//
// Threads: the tabs belong to the thread of the window that shows the
// column, the pages to the pop-up window's own thread. An activation runs
// on the column's thread and posts the page change, the sizing and the
// showing to the pop-up's thread; the pop-up closes itself there when it
// is no longer the active window and then tells the column's thread to
// release the tab (unless a newer activation came meanwhile).
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

constexpr ULONG Qv_PopTabsClassID = 0x982;

// Posted between the two threads (see above); no stored-object text names
// them.
#define QV_POPTABS_UNLISTED_METHODS(M, A) \
  M(Qv__PopTabsShowPage, 0x982000A)       \
  M(Qv__PopTabsClosed, 0x9820014)         \
  M(Qv__PopTabsLostActivation, 0x982001E)
QV_DECLARE_METHODS(QV_POPTABS_UNLISTED_METHODS);

// The pop-up's size and place. The height is the page's virtual height,
// below 271 (0 gives 271); the width its virtual width (0: the window's
// least width), below 225; neither is less than the window's least size.
// The window opens left of the tab column when it fits there (x >= 0),
// else right of it, level with the column's top.
struct Qv_PopTabsBox {
  LONG X, Y, Width, Height;
};
constexpr LONG Qv_PopTabsMaxWidth = 225, Qv_PopTabsMaxHeight = 271;
Qv_PopTabsBox Qv__PopTabsPlace(LONG pageWidth, LONG pageHeight, LONG windowMinWidth, LONG windowMinHeight,
                               LONG columnLeft, LONG columnRight, LONG columnTop);

// The pop-up Window of a PopTabs object (0 for another object), and its
// state: 2 never opened, 1 closed, 0 open (or asked to open).
ULONG Qv_GetPopTabsWindow(ULONG popTabs);
ULONG Qv_GetPopTabsWindowState(ULONG popTabs);
