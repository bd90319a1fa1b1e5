// ListTreeItem (class id 0x520000, superclass Group): a selectable row of a
// ListTree. Its content is whatever is added to it (it is a group);
// subclasses and compositions put their own objects into it.
//
// A press inside the row selects it (Qv_SelectObject on its top-most
// object). How a select behaves depends on the list's mode:
//  - one row: selecting the selected row again fires Qv_ActivateObject
//    ("confirm") and changes nothing; otherwise the previous active item is
//    deselected and this row becomes the active item;
//  - several rows, the qualifier of the last input event deciding: Ctrl on
//    a selected row takes it out; a plain select of a selected row makes it
//    the only one and fires Qv_ActivateObject (not with Shift); Shift on an
//    unselected row selects the run from the first selected row to it, in
//    either direction; Ctrl adds it; plain makes it the only one.
// Selecting and deselecting fire Qv_SelectObject / Qv_DeselectObject on the
// top-most object and redraw it.
//
// On a row, the list's mode ids (Qv_SetListTreeMultiSelect /
// Qv_GetListTreeMultiSelect) set and read its range-marking flag: while it
// is set, a select only marks the row.
// Root ids answered: Qv_SelectObject, Qv_DeselectObject (the top-most
// object, 0 when nothing changed), Qv_SelectObjectAt /
// Qv_DeselectObjectAt (x, y: sent on when the point is over the row),
// Qv_HandleIDCMP, Qv_StoreChildObjects (1: rows store no children).
#pragma once

#include "Qv/ListTree.h"
#include "Qv/main.h"

constexpr ULONG Qv_ListTreeItemClassID = 0x520000;

ULONG Qv_InitListTreeItemClass(Qv_GlobalData *gd);
void Qv_CleanupListTreeItemClass();

// The qualifier the rows read for Shift and Ctrl: the last input event's.
// A row that takes a press records the event's qualifier here first.
void Qv_NoteInputQualifier(ULONG qualifier);
