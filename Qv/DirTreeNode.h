// DirTreeNode (class id 0x540000, superclass ListTreeNode): one folder of a
// DirTree (Qv/DirTree.h), shown with the folder glyph. Its sub-folders are
// read on its first expansion; a folder that is one of its own ancestors
// (a link loop) is never read.
//
// | id       | name                     | argument        | result                  |
// |----------|--------------------------|-----------------|-------------------------|
// | 0x54000A | Qv_SetDirTreeNodePath    | path            | copied whole            |
// | 0x540014 | Qv_GetDirTreeNodePath    | -               | the path                |
// | 0x510032 | Qv_PopulateDirTreeNode   | -               | the first call reads    |
// |          |                          |                 | the sub-folders         |
// | 0x540050 | Qv_DirTreeNodeFill       | items*, read    | internal: adds the      |
// |          |                          |                 | sub-folders read        |
// | 0x54005A | Qv_SetDirTreeNodeItem    | Qv_FolderItem*  | internal: path, title,  |
// |          |                          |                 | identity, loop mark     |
// | 0x540064 | Qv_GetDirTreeNodeItem    | -               | internal: that record   |
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_DirTreeNodeClassID = 0x540000;

enum : ULONG {
  Qv_PopulateDirTreeNode = 0x510032,
  Qv_SetDirTreeNodePath = 0x54000A,
  Qv_GetDirTreeNodePath = 0x540014,
  Qv_DirTreeNodeFill = 0x540050,
  Qv_SetDirTreeNodeItem = 0x54005A,
  Qv_GetDirTreeNodeItem = 0x540064,
};

ULONG Qv_InitDirTreeNodeClass(Qv_GlobalData *gd);
void Qv_CleanupDirTreeNodeClass();
