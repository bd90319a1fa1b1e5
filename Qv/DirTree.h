// DirTree (class id 0x510000, superclass ListTree): the file requester's
// folder tree over the file system (Qv/FolderTreeModel.h). Its roots are
// "Home", "/" and the mounted volumes; a folder's sub-folders are read when
// it is first expanded, in lower-case title order; a link back to a folder
// above is shown but never expanded.
//
// Reading a folder never holds up the window's thread: in an open window
// the tree's own worker thread reads it and hands the names back to the
// window's thread, which adds the nodes. Outside an open window (no window
// thread to hand back to) the folder is read at once.
//
// DirTree:
// | id       | name                   | argument | result                           |
// |----------|------------------------|----------|----------------------------------|
// | 0x51003C | Qv_ShowDirTreePath     | path     | expands the tree down to the     |
// |          |                        |          | folder (a trailing '/' does not  |
// |          |                        |          | count; the same path again does  |
// |          |                        |          | nothing); selects nothing        |
// | 0x510064 | Qv_RefreshDirTree      | -        | builds the tree again and shows  |
// |          |                        |          | the current path                 |
// | 0x51006E | Qv_GetDirTreePath      | -        | the current path                 |
// | 0x510078 | Qv_DirTreeIdle         | -        | 1 when no folder is being read   |
// Qv_SelectObject and Qv_DeselectObject answer 0. Choosing a folder makes
// its node the active node (Qv_SetListTreeActiveNode is notified).
// The nodes are DirTreeNode objects (Qv/DirTreeNode.h).
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_DirTreeClassID = 0x510000;

enum : ULONG {
  Qv_ShowDirTreePath = 0x51003C,
  Qv_DirTreeListNode = 0x510046,      // internal: read a node's folder (node)
  Qv_DirTreeTakeListings = 0x510050,  // internal: add what the worker read
  Qv_RefreshDirTree = 0x510064,
  Qv_GetDirTreePath = 0x51006E,
  Qv_DirTreeIdle = 0x510078,
};

ULONG Qv_InitDirTreeClass(Qv_GlobalData *gd);
void Qv_CleanupDirTreeClass();
