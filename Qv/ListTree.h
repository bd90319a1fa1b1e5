// ListTree (class id 0x220000, superclass Group): the scrollable list and
// tree view. Its rows are ListTreeItem and ListTreeNode objects (or
// compositions holding them) added with the LinkedList ids; it keeps the
// selection, the active item and the active node.
//
// A row finds its list by searching upward for the nearest ancestor of this
// class (Qv_SearchHierachyForClassId), and records its top-most object, so
// a composition that holds a row is what the list selects.
//
// The content scrolls (a virtual vertical group with a white background);
// for the list under the pointer, the mouse wheel scrolls it by three steps
// a notch, the arrow keys by a step, the page keys by the list's height
// less a step, Home and End to the ends. Every scroll (Qv_SetVirtualY or
// Qv_SetVirtualXY, from outside or its own) is notified as Qv_SetVirtualY
// with the new top, and each layout as the content group notifies it
// (Qv_SetVirtualHeight, Qv_GroupBoxHeight), so a Scroller beside the list
// can follow it.
//
// Methods: the active node and item (set: notified), Qv_DisposeListMembers
// (removes and disposes every row; 1), the selection mode
// (Qv_SetListTreeMultiSelect, Qv_ListTree* bits; on a row the same ids set
// its range-marking flag), Qv_GetFirstSelected / Qv_GetNextSelected (row:
// the selected row after it, 0 at the end or when it is not selected),
// Qv_ClearSelection, Qv_AddToSelection (appends unless there; 1),
// Qv_RemoveFromSelection (1 when found), Qv_SetListTreeScrollStep and
// Qv_GetListTreeScrollStep (the wheel's step, 16 pixels at first).
// Qv_SelectObject and Qv_DeselectObject answer 0: the list is never
// selected itself. Everything else goes to the group part.
//
// The selection has its own lock, taken only around the selection's own
// bookkeeping. Rows that leave the selection are sent Qv_DeselectObject
// (which notifies and redraws) after that lock is released; in the records
// mode the selection holds plain record pointers and nobody is told.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_ListTreeClassID = 0x220000;

#define QV_LISTTREE_METHODS(M, A)                                                                      \
  A(Qv_SetListTreeActiveNode, 0x22000A, Qv_MethodSetter, Qv_GetListTreeActiveNode, Qv_FormatHex, QV_ANY)  \
  A(Qv_GetListTreeActiveNode, 0x220014, Qv_MethodGetter, Qv_SetListTreeActiveNode, Qv_FormatHex, QV_ANY)  \
  A(Qv_SetListTreeActiveItem, 0x22001E, Qv_MethodSetter, Qv_GetListTreeActiveItem, Qv_FormatHex, QV_ANY)  \
  A(Qv_GetListTreeActiveItem, 0x220028, Qv_MethodGetter, Qv_SetListTreeActiveItem, Qv_FormatHex, QV_ANY)  \
  M(Qv_DisposeListMembers, 0x220032)                                                                   \
  A(Qv_SetListTreeMultiSelect, 0x22003C, Qv_MethodSetter, Qv_GetListTreeMultiSelect, Qv_FormatLong, 0, 3) \
  A(Qv_GetListTreeMultiSelect, 0x220046, Qv_MethodStoredGetter, Qv_SetListTreeMultiSelect, Qv_FormatLong, \
    QV_ANY)                                                                                            \
  M(Qv_GetFirstSelected, 0x220050)                                                                     \
  M(Qv_GetNextSelected, 0x22005A)                                                                      \
  M(Qv_ClearSelection, 0x220064)                                                                       \
  M(Qv_AddToSelection, 0x22006E)                                                                       \
  M(Qv_RemoveFromSelection, 0x220078)                                                                  \
  A(Qv_SetListTreeScrollStep, 0x220082, Qv_MethodSetter, Qv_GetListTreeScrollStep, Qv_FormatLong, 1, 1024) \
  A(Qv_GetListTreeScrollStep, 0x22008C, Qv_MethodGetter, Qv_SetListTreeScrollStep, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_LISTTREE_METHODS);
QV_METHOD_TABLE(Qv_ListTreeMethods, Qv_ListTreeClassID, QV_LISTTREE_METHODS);

// Selection modes (Qv_SetListTreeMultiSelect).
enum : ULONG {
  Qv_ListTreeSingle = 0,
  Qv_ListTreeMulti = 1,     // several rows; Shift and Ctrl extend
  Qv_ListTreeRecords = 2,   // several rows that are plain records, not objects
};

// The qualifier bits the rows read from the last input event.
enum : ULONG {
  Qv_ListShiftMask = 0x03,
  Qv_ListCtrlMask = 0x08,
};

// Background of a selected row (0x00BBGGRR, a light blue under black text)
// and of the list.
constexpr ULONG Qv_ListSelectedColour = 0x00FFD6AD;
constexpr ULONG Qv_ListBackgroundColour = 0x00FFFFFF;

// A vertical Scroller beside a list, and the list, follow each other: the
// list's content height, its box and its step size the bar, the bar
// scrolls the list, and every scroll of the list (wheel, keys, new rows)
// moves the bar; the bar steps as the list does from the start. Nothing
// without a bar.
void Qv_WireListScrollBar(ULONG list, ULONG bar);

ULONG Qv_InitListTreeClass(Qv_GlobalData *gd);
void Qv_CleanupListTreeClass();
