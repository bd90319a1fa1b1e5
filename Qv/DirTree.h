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
// Methods: Qv_ShowDirTreePath (expands the tree down to the folder and
// scrolls its row into view, at once or when the tree is next laid out; a
// trailing '/' does not count and the same path again does nothing; no node
// is selected, and a node chosen before for another folder is deselected),
// Qv_RefreshDirTree (builds the tree again and shows the current path),
// Qv_GetDirTreePath, Qv_DirTreeIdle (1 when no folder is
// being read), and Qv_PopulateDirTreeNode, which its nodes answer.
// Qv_SelectObject and Qv_DeselectObject answer 0. Choosing a folder makes
// its node the active node (Qv_SetListTreeActiveNode is notified).
// The nodes are DirTreeNode objects (Qv/DirTreeNode.h).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_DirTreeClassID = 0x510000;

#define QV_DIRTREE_METHODS(M, A)         \
  M(Qv_PopulateDirTreeNode, 0x510032)    \
  M(Qv_ShowDirTreePath, 0x51003C)        \
  M(Qv_DirTreeListNode, 0x510046)        \
  M(Qv_DirTreeTakeListings, 0x510050)    \
  M(Qv_RefreshDirTree, 0x510064)         \
  M(Qv_GetDirTreePath, 0x51006E)         \
  M(Qv_DirTreeIdle, 0x510078)

// Qv_DirTreeListNode (node) and Qv_DirTreeTakeListings are internal: a
// node asks for its folder, the worker's results are added.
QV_DECLARE_METHODS(QV_DIRTREE_METHODS);
QV_METHOD_TABLE(Qv_DirTreeMethods, Qv_DirTreeClassID, QV_DIRTREE_METHODS);

ULONG Qv_InitDirTreeClass(Qv_GlobalData *gd);
void Qv_CleanupDirTreeClass();
