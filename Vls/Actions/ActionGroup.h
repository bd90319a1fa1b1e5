// ActionGroup (class id 0x138A0000, version 2, superclass Group): several
// history steps shown, named and undone as one.
//
// The group is a history entry of its own: a header row (a toggle that
// folds the members away and an editable name, "Sequence N" at first) above
// a member group holding the steps in the order they were performed, oldest
// first. The history knows it only through the action ids it answers:
//
// | id                         | effect                                                      |
// |----------------------------|-------------------------------------------------------------|
// | Qv_PerformAction / Redo    | every member, oldest first; 1                               |
// | Qv_PreviewAction           | every member previews, oldest first; 1                      |
// | Qv_UndoAction              | every member, newest first; 1 when every member was undone  |
// |                            | (a member that refuses stops the undo, the ones before are  |
// |                            | performed again so the group stays whole); 0 empty         |
// | Qv_SetActionLayer          | every member; 1                                             |
// | Qv_ComputeActionBox        | every member; 1                                             |
// | Qv_SetActionBox            | 0                                                           |
// | Qv_GetActionName           | "Group"                                                     |
// | Qv_GetActionLayer / Image  | the layer (image) all members share, else 0                 |
// | Qv_GetActionFlags          | the members' barrier and no-undo bits together              |
// | Qv_GetActionUndoable       | 1 when every member can be undone                           |
// | Qv_GetActionStored/MemorySize | the members' sums                                        |
// | Qv_ReleaseObjectMemory     | every member                                                |
// | list methods               | the member group (an answer naming it names the group)      |
// | 0x138A000A                 | the argument joins the header row                           |
// | 0x138A001E                 | the name's group leaves the row; the action group disposes it|
// | 0x138A0028                 | the spare object's label                                    |
// | colour methods             | the framed row, then the header row                         |
// | Qv_FindObjectByName        | searched in the member group; the member group means itself |
//
// The toggle pressed hides the members, released shows them again; the
// name edit's text names the member group.
//
// The application does not register the class at start-up, and nothing in
// the program makes one: a class library that wants it calls
// Qv_InitActionGroupClass first.
#pragma once

#include "Qv/main.h"

enum : ULONG {
  QvClassID_ActionGroup = 0x138A0000,
  Qv_InsertActionGroupHeader = 0x138A000A,
  Qv_DetachActionGroupName = 0x138A001E,
  Qv_SetActionGroupSpareLabel = 0x138A0028,
};

ULONG Qv_InitActionGroupClass(Qv_GlobalData *gd);
void Qv_CleanupActionGroupClass();
