// PopUpList (class id 0x290000, superclass PopUp): a chooser of one entry
// from a list. Its face shows the active entry beside a down arrow; a
// press anywhere on it opens the entries' labels as a menu below it. The
// entries are its members (Qv_AddTail and the other list ids, a Text per
// entry as a rule); each entry's label (Qv_GetLabel) is its text in the
// menu. The first entry added is active; adding more keeps the choice.
//
// | id       | name                  | argument | effect                                      |
// |----------|-----------------------|----------|---------------------------------------------|
// | 0x290014 | Qv_GetPopUpListActive | -        | the active entry (0 when empty)             |
// | 0x29001E | Qv_SetPopUpListActive | entry    | makes that entry active, nothing notified;  |
// |          |                       |          | also the notification of a changed choice   |
// | 0x290028 | Qv_SetPopUpListFlags  | bits     | 1 (default); 2: placed below the face at    |
// |          |                       |          | every opening                               |
// | 0x2019A  | Qv_SetActivePage      | index    | makes that entry active; a change is        |
// |          |                       |          | notified; also the notification (the index) |
// | 0x201A4  | Qv_GetActivePage      | -        | the active index                            |
// A choice in the menu (even of the active entry) and a change by
// Qv_SetActivePage fire Qv_SetPopUpListActive with the entry and then
// Qv_SetActivePage with its index. A menu dismissed without a choice fires nothing; an empty list
// does not open.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_PopUpListClassID = 0x290000;

#define QV_POPUPLIST_METHODS(M, A)                                                        \
  M(Qv_GetPopUpListActive, 0x290014)                                                      \
  M(Qv_SetPopUpListActive, 0x29001E)                                                      \
  A(Qv_SetPopUpListFlags, 0x290028, Qv_MethodSetter, 0, Qv_FormatHex, 0, 255)

QV_DECLARE_METHODS(QV_POPUPLIST_METHODS);
QV_METHOD_TABLE(Qv_PopUpListMethods, Qv_PopUpListClassID, QV_POPUPLIST_METHODS);

// Bits of Qv_SetPopUpListFlags.
enum : ULONG {
  Qv_PopUpListBelowFace = 2,
};

ULONG Qv_InitPopUpListClass(Qv_GlobalData *gd);
void Qv_CleanupPopUpListClass();
