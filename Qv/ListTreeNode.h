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
// Methods: Qv_ExpandListNode / Qv_CollapseListNode / Qv_ToggleListNode
// (the expanded flag; a change is notified on the first two ids),
// Qv_SetListNodeTitle (copied, 259 bytes at most), Qv_SetListNodePicture
// (an object drawn in the picture cell, or Qv_ListNodeFolderGlyph),
// Qv_SetListNodeExpandable (the expander shows while the node has no
// children yet), Qv_GetListNodeExpanded.
// Also: Qv_SelectObject, Qv_DeselectObject, Qv_SelectObjectAt,
// Qv_DeselectObjectAt, Qv_BeginGroupChange / Qv_EndGroupChange (to the
// children), Qv_StoreChildObjects (1).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_ListTreeNodeClassID = 0x530000;

#define QV_LISTTREENODE_METHODS(M, A)                                                                   \
  M(Qv_ExpandListNode, 0x53000A)                                                                       \
  M(Qv_CollapseListNode, 0x530014)                                                                     \
  A(Qv_SetListNodeTitle, 0x53001E, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetListNodeTitle,             \
    Qv_FormatString, QV_ANY)                                                                           \
  A(Qv_GetListNodeTitle, 0x530028, Qv_MethodStoredGetter, Qv_SetListNodeTitle, Qv_FormatString, QV_ANY) \
  A(Qv_SetListNodePicture, 0x530032, Qv_MethodSetter, Qv_GetListNodePicture, Qv_FormatHex, QV_ANY)      \
  A(Qv_GetListNodePicture, 0x53003C, Qv_MethodGetter, Qv_SetListNodePicture, Qv_FormatHex, QV_ANY)      \
  A(Qv_SetListNodeExpandable, 0x530046, Qv_MethodSetter | Qv_MethodRedraws, 0, Qv_FormatLong, 0, 1)     \
  M(Qv_GetListNodeExpanded, 0x530050)                                                                  \
  M(Qv_ToggleListNode, 0x530064)

QV_DECLARE_METHODS(QV_LISTTREENODE_METHODS);
QV_METHOD_TABLE(Qv_ListTreeNodeMethods, Qv_ListTreeNodeClassID, QV_LISTTREENODE_METHODS);

// The picture word that draws the built-in folder glyph (no object has it).
constexpr ULONG Qv_ListNodeFolderGlyph = 1;

// Geometry of a node's row.
constexpr LONG Qv_ListNodeIndent = 16;    // children start this far right
constexpr LONG Qv_ListNodeMinRow = 18;    // the least row height

ULONG Qv_InitListTreeNodeClass(Qv_GlobalData *gd);
void Qv_CleanupListTreeNodeClass();
