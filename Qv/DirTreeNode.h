// DirTreeNode (class id 0x540000, superclass ListTreeNode): one folder of a
// DirTree (Qv/DirTree.h), shown with the folder glyph. Its sub-folders are
// read on its first expansion; a folder that is one of its own ancestors
// (a link loop) is never read.
//
// Methods: Qv_SetDirTreeNodePath (copied whole) and its getter,
// Qv_PopulateDirTreeNode (Qv/DirTree.h: the first call reads the
// sub-folders), and the internal Qv_DirTreeNodeFill (the sub-folders read),
// Qv_SetDirTreeNodeItem / Qv_GetDirTreeNodeItem (path, title, identity and
// loop mark as one Qv_FolderItem).
#pragma once

#include "Qv/DirTree.h"
#include "Qv/main.h"

constexpr ULONG Qv_DirTreeNodeClassID = 0x540000;

#define QV_DIRTREENODE_METHODS(M, A)                                                                   \
  A(Qv_SetDirTreeNodePath, 0x54000A, Qv_MethodSetter, Qv_GetDirTreeNodePath, Qv_FormatString, QV_ANY)  \
  A(Qv_GetDirTreeNodePath, 0x540014, Qv_MethodGetter, Qv_SetDirTreeNodePath, Qv_FormatString, QV_ANY)  \
  M(Qv_DirTreeNodeFill, 0x540050)                                                                    \
  M(Qv_SetDirTreeNodeItem, 0x54005A)                                                                 \
  M(Qv_GetDirTreeNodeItem, 0x540064)

QV_DECLARE_METHODS(QV_DIRTREENODE_METHODS);
QV_METHOD_TABLE(Qv_DirTreeNodeMethods, Qv_DirTreeNodeClassID, QV_DIRTREENODE_METHODS);

ULONG Qv_InitDirTreeNodeClass(Qv_GlobalData *gd);
void Qv_CleanupDirTreeNodeClass();
