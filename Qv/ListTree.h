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
// the mouse wheel scrolls it by three steps.
//
// | id       | name                      | argument | result                            |
// |----------|---------------------------|----------|-----------------------------------|
// | 0x22000A | Qv_SetListTreeActiveNode  | node     | the node; notified                |
// | 0x220014 | Qv_GetListTreeActiveNode  | -        | the active node                   |
// | 0x22001E | Qv_SetListTreeActiveItem  | item     | the item; notified                |
// | 0x220028 | Qv_GetListTreeActiveItem  | -        | the active item                   |
// | 0x220032 | Qv_DisposeListMembers     | -        | removes and disposes every row; 1 |
// | 0x22003C | Qv_SetListTreeMultiSelect | mode     | Qv_ListTree* bits; the mode       |
// | 0x220046 | Qv_GetListTreeMultiSelect | -        | the mode                          |
// | 0x220050 | Qv_GetFirstSelected       | -        | the first selected row, 0 if none |
// | 0x22005A | Qv_GetNextSelected        | row      | the selected row after it; 0 at   |
// |          |                           |          | the end or when it is not selected|
// | 0x220064 | Qv_ClearSelection         | -        | empties the selection             |
// | 0x22006E | Qv_AddToSelection         | row      | appends unless there; 1           |
// | 0x220078 | Qv_RemoveFromSelection    | row      | 1 when found, else 0              |
// | 0x220082 | Qv_SetListTreeScrollStep  | pixels   | the wheel's step (default 16)     |
// Qv_SelectObject and Qv_DeselectObject answer 0: the list is never
// selected itself. Everything else goes to the group part.
//
// The selection has its own lock, taken only around the selection's own
// bookkeeping. Rows that leave the selection are sent Qv_DeselectObject
// (which notifies and redraws) after that lock is released; in the records
// mode the selection holds plain record pointers and nobody is told.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ListTreeClassID = 0x220000;

enum : ULONG {
  Qv_SetListTreeActiveNode = 0x22000A,
  Qv_GetListTreeActiveNode = 0x220014,
  Qv_SetListTreeActiveItem = 0x22001E,
  Qv_GetListTreeActiveItem = 0x220028,
  Qv_DisposeListMembers = 0x220032,
  Qv_SetListTreeMultiSelect = 0x22003C,
  Qv_GetListTreeMultiSelect = 0x220046,
  Qv_GetFirstSelected = 0x220050,
  Qv_GetNextSelected = 0x22005A,
  Qv_ClearSelection = 0x220064,
  Qv_AddToSelection = 0x22006E,
  Qv_RemoveFromSelection = 0x220078,
  Qv_SetListTreeScrollStep = 0x220082,
};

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

ULONG Qv_InitListTreeClass(Qv_GlobalData *gd);
void Qv_CleanupListTreeClass();
