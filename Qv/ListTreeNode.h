// ListTreeNode (class id 0x530000, superclass Group): an expandable row of
// a ListTree: an expander box, a picture, a title, and below them, indented,
// its children (added with the LinkedList ids, which go to the children's
// group). A node starts collapsed; its children take no room and get no
// input until it is expanded.
//
// The row is drawn by the node itself: the expander (a box with '+' or '-',
// shown while the node has children or is marked expandable), the picture
// (an object drawn into a 16 x 16 cell, or the built-in folder glyph), and
// the title, on a light blue background while selected. Dotted connector
// lines join the children.
//
// Selecting a node (a press on its row, or Qv_SelectObject) makes it the
// list's active node and expands it; selecting it again toggles it and fires
// Qv_ActivateObject. A press on the expander toggles it.
//
// | id       | name                       | argument | result                       |
// |----------|----------------------------|----------|------------------------------|
// | 0x53000A | Qv_ExpandListNode          | -        | expands; the flag; notified  |
// | 0x530014 | Qv_CollapseListNode        | -        | collapses; the flag; notified|
// | 0x53001E | Qv_SetListNodeTitle        | text     | copied (259 bytes at most)   |
// | 0x530028 | Qv_GetListNodeTitle        | -        | the title buffer             |
// | 0x530032 | Qv_SetListNodePicture      | object   | kept, drawn in the cell      |
// | 0x53003C | Qv_GetListNodePicture      | -        | that object                  |
// | 0x530046 | Qv_SetListNodeExpandable   | flag     | shows the expander while the |
// |          |                            |          | node has no children yet     |
// | 0x530050 | Qv_GetListNodeExpanded     | -        | the expanded flag            |
// | 0x530064 | Qv_ToggleListNode          | -        | collapse or expand           |
// Also: Qv_SelectObject, Qv_DeselectObject, Qv_SelectObjectAt,
// Qv_DeselectObjectAt, Qv_BeginGroupChange / Qv_EndGroupChange (to the
// children), Qv_StoreChildObjects (1).
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ListTreeNodeClassID = 0x530000;

enum : ULONG {
  Qv_ExpandListNode = 0x53000A,
  Qv_CollapseListNode = 0x530014,
  Qv_SetListNodeTitle = 0x53001E,
  Qv_GetListNodeTitle = 0x530028,
  Qv_SetListNodePicture = 0x530032,
  Qv_GetListNodePicture = 0x53003C,
  Qv_SetListNodeExpandable = 0x530046,
  Qv_GetListNodeExpanded = 0x530050,
  Qv_ToggleListNode = 0x530064,
};

// The picture word that draws the built-in folder glyph (no object has it).
constexpr ULONG Qv_ListNodeFolderGlyph = 1;

// Geometry of a node's row.
constexpr LONG Qv_ListNodeIndent = 16;    // children start this far right
constexpr LONG Qv_ListNodeMinRow = 18;    // the least row height

ULONG Qv_InitListTreeNodeClass(Qv_GlobalData *gd);
void Qv_CleanupListTreeNodeClass();
