// PopUpToolList (class id 0x410000, superclass PopUp): a chooser of one
// tool from a set of pictures. Its face shows the picture of the active
// tool; a press on it opens the tools in a pop-up beside it (to its left
// near the screen's right edge), and the tool released over becomes the
// active one. The tools are its members (Qv_AddTail and the other list
// ids go to the pop-up's content): Button objects whose first member is a
// BitMap, directly or in rows (groups). Until one is chosen, the first
// tool is the active one.
//
// | id       | name                      | argument | effect                                  |
// |----------|---------------------------|----------|-----------------------------------------|
// | 0x410014 | Qv_GetPopUpToolListActive | -        | the active tool (0 when there is none)  |
// | 0x41001E | Qv_SetPopUpToolListActive | tool     | makes it active, nothing notified; 1 if |
// |          |                           |          | it is a tool; also the notification of  |
// |          |                           |          | a choice, with the chosen tool          |
// An empty list does not open.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_PopUpToolListClassID = 0x410000;

#define QV_POPUPTOOLLIST_METHODS(M, A) \
  M(Qv_GetPopUpToolListActive, 0x410014) \
  M(Qv_SetPopUpToolListActive, 0x41001E)

QV_DECLARE_METHODS(QV_POPUPTOOLLIST_METHODS);
QV_METHOD_TABLE(Qv_PopUpToolListMethods, Qv_PopUpToolListClassID, QV_POPUPTOOLLIST_METHODS);

ULONG Qv_InitPopUpToolListClass(Qv_GlobalData *gd);
void Qv_CleanupPopUpToolListClass();
