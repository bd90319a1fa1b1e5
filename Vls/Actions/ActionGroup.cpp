// ActionGroup: several history steps as one entry (see ActionGroup.h).
#include "Vls/Actions/ActionGroup.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/StringEdit.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/undoend.h"

namespace {

// The header must stay the first member, since SelfOf casts between the two pointer types. The
// object shows two things in its vertical Group part: the header row, and below it the group that
// holds the steps.
struct Qv_ActionGroupObject {
  Qv_Object header;   // header.SuperHandle: the vertical Group part
  ULONG header_row;   // the framed row's outer group
  ULONG row_inner;    // the framed row
  ULONG name_edit;    // StringEdit with the group's name
  ULONG name_group;   // the group holding the name edit
  ULONG members;      // plain Group of the steps, oldest first
  ULONG toggle;       // folds the members away
  ULONG framed;       // the framed group (selection frame)
  ULONG spare;        // an object a caller labels (0x138A0028)
  ULONG selected;
  ULONG detached;     // 1 once the name's group left the row
  // In order: toggle selected, toggle deselected, name changed. Release removes them by the same
  // indexes.
  IPTR notify[3];
};

// Groups made in this process, for their first names.
std::atomic<LONG> g_groups_made{0};

Qv_ActionGroupObject *SelfOf(Qv_Object *object) { return reinterpret_cast<Qv_ActionGroupObject *>(object); }

// Returns a copy of the handles, so callers can run methods on the members, forwards or backwards,
// without depending on the list's links meanwhile.
std::vector<ULONG> Members(const Qv_ActionGroupObject *self) {
  std::vector<ULONG> found;
  for (ULONG m = ULONG(Qv_DoMethod(self->members, Qv_GetFirstItem)); m;
       m = ULONG(Qv_DoMethod(self->members, Qv_GetNextItem, m)))
    found.push_back(m);
  return found;
}

// A pressed toggle hides the steps and a released one shows them again, so a new group starts
// unfolded.
void Toggled(IPTR user, ULONG, ULONG attribute, IPTR *) {
  auto *self = reinterpret_cast<Qv_ActionGroupObject *>(user);
  Qv_DoMethod(self->members, attribute == Qv_SelectObject ? Qv_HideObjectNested : Qv_UnhideObjectNested);
}

// The edited name is stored as the object name of the member group, where Setup put the first one.
void Renamed(IPTR user, ULONG, ULONG, IPTR *values) {
  auto *self = reinterpret_cast<Qv_ActionGroupObject *>(user);
  Qv_DoMethod(self->members, Qv_SetObjectName, values[0]);
}

// Makes the superclass part: a vertical group, so that the header row and the steps stand one
// above the other.
ULONG MakeColumn(TagItem *) { return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, QvTAG_Done); }

bool Setup(Qv_Object *object, TagItem *) {
  Qv_ActionGroupObject *self = SelfOf(object);
  char name[32];
  // fetch_add returns the old count, so the first group is "Sequence 1". The counter is atomic, so
  // groups made on two threads at once get different numbers.
  std::snprintf(name, sizeof name, "Sequence %ld", long(g_groups_made.fetch_add(1) + 1));
  // The tokens nest like brackets: a framed row with the toggle button and, beside it, a group of
  // its own for the name edit. That separate group is what lets the name be taken out of the row
  // later.
  self->header_row = Qv_CreateObjects(
      0, Qv_TokenHGroup, Qv_TokenStoreHandle, &self->row_inner, Qv_SetGroupFrame, 1,
      Qv_TokenChild, "Button", Qv_SetButtonToggle, 1, Qv_SetContinuousNotify, 1, Qv_TokenStoreHandle, &self->toggle,
        Qv_TokenChild, "VectorImage", Qv_TokenEnd,
      Qv_TokenEnd,
      Qv_TokenHGroup, Qv_TokenStoreHandle, &self->name_group,
        Qv_TokenStringEdit, Qv_SetStringEditText, name, Qv_TokenStoreHandle, &self->name_edit, Qv_TokenEnd,
      Qv_TokenEnd,
      Qv_TokenSpaceHeight1,
      Qv_TokenEnd, 0);
  // Both fields hold the same handle: the row that takes inserted header objects is also the one
  // whose frame shows the selection.
  self->framed = self->row_inner;
  self->members = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, QvTAG_Done);
  if (!self->header_row || !self->members || !self->toggle || !self->name_edit) return false;
  // Added straight to the superclass part. Sent to the object itself, Qv_AddTail would go to the
  // member group instead.
  Qv_DoMethod(object->SuperHandle, Qv_AddTail, self->header_row);
  Qv_DoMethod(object->SuperHandle, Qv_AddTail, self->members);
  Qv_DoMethod(self->members, Qv_SetObjectName, IPTR(name));
  const IPTR me = reinterpret_cast<IPTR>(self);
  // The callbacks get this object's raw address, so they must be removed before its memory goes;
  // Release does that.
  self->notify[0] = Qv_AddCallBackNotify(self->toggle, Qv_SelectObject, Qv_EveryValue, Toggled, me);
  self->notify[1] = Qv_AddCallBackNotify(self->toggle, Qv_DeselectObject, Qv_EveryValue, Toggled, me);
  self->notify[2] = Qv_AddCallBackNotify(self->name_edit, Qv_SetStringEditText, Qv_EveryValue, Renamed, me);
  return true;
}

void Release(Qv_Object *object) {
  Qv_ActionGroupObject *self = SelfOf(object);
  Qv_ForgetUndoEnd(object->Handle);
  Qv_RemoveNotify(self->toggle, self->notify[0]);
  Qv_RemoveNotify(self->toggle, self->notify[1]);
  Qv_RemoveNotify(self->name_edit, self->notify[2]);
  // While the name group is in the row it belongs to the row. Once detached it has no such owner,
  // so it is disposed here.
  if (self->detached) Qv_DisposeObject(self->name_group);
}

// List methods go to the member group; its own handle in an answer means
// the action group.
IPTR ToMembers(Qv_Object *object, ULONG id, IPTR *args) {
  // Callers should see the steps as direct children of the action group. For example, looking up
  // the group's name can find the member group, which carries that name, and the caller then gets
  // the action group's handle.
  Qv_ActionGroupObject *self = SelfOf(object);
  const IPTR answer = Qv_DoMethodA(self->members, id, args);
  return answer == IPTR(self->members) ? IPTR(object->Handle) : answer;
}

// Runs from the oldest step to the newest with the same argument words. The members' answers are
// dropped and the result is 1 even for an empty group.
IPTR ForEach(const Qv_ActionGroupObject *self, ULONG id, IPTR *args) {
  for (ULONG m : Members(self)) Qv_DoMethodA(m, id, args);
  return 1;
}

// Newest first; a member that refuses stops the undo and the members
// undone before it are performed again, so the group is never half undone.
IPTR Undo(const Qv_ActionGroupObject *self) {
  const std::vector<ULONG> all = Members(self);
  if (all.empty()) return 0;
  // The test comes before the decrement, so three members are visited as 2, 1, 0 and the unsigned
  // index never goes below zero inside the loop.
  for (size_t i = all.size(); i-- > 0;) {
    if (Qv_DoMethod(all[i], Qv_UndoAction)) continue;
    // If member 0 of three refuses, members 1 and 2 are already undone and are redone in that
    // order, oldest first, as they were first performed.
    for (size_t j = i + 1; j < all.size(); ++j) Qv_DoMethod(all[j], Qv_RedoAction);
    return 0;
  }
  return 1;
}

// The value every member gives for a getter, or 0 when they differ.
IPTR Shared(const Qv_ActionGroupObject *self, ULONG id) {
  IPTR value = 0;
  // Needed because 0 can be a real first value: with answers 0 and 7 the members differ, and the
  // result must not become 7.
  bool first = true;
  for (ULONG m : Members(self)) {
    const IPTR v = Qv_DoMethod(m, id);
    if (!first && v != value) return 0;
    value = v, first = false;
  }
  return value;
}

// One member with a barrier or no-undo flag is enough to give it to the whole group. Other flags
// of the members are not passed on.
IPTR Flags(const Qv_ActionGroupObject *self) {
  ULONG flags = 0;
  for (ULONG m : Members(self)) flags |= ULONG(Qv_DoMethod(m, Qv_GetActionFlags));
  return flags & (QvActionFlag_Barrier | QvActionFlag_NoUndo);
}

// A single step that cannot be undone makes the group not undoable, in keeping with Undo, which
// gives up when one member refuses.
IPTR Undoable(const Qv_ActionGroupObject *self) {
  for (ULONG m : Members(self))
    if (!Qv_DoMethod(m, Qv_GetActionUndoable)) return 0;
  return 1;
}

IPTR Sum(const Qv_ActionGroupObject *self, ULONG id) {
  IPTR sum = 0;
  for (ULONG m : Members(self)) sum += Qv_DoMethod(m, id);
  return sum;
}

// Frame 2 marks the selected group and 1 is the normal frame from Setup. Deselecting also clears
// the selection of the members, while selecting leaves them as they are.
IPTR Select(Qv_ActionGroupObject *self, bool on) {
  self->selected = on ? 1 : 0;
  Qv_DoMethod(self->framed, Qv_SetGroupFrame, on ? 2 : 1);
  if (!on) ForEach(self, Qv_DeselectObject, nullptr);
  return 1;
}

// A hit on the header row selects or deselects the whole group. A point anywhere else goes to the
// member group, so that single steps can be picked.
IPTR SelectAt(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ActionGroupObject *self = SelfOf(object);
  const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
  if (Qv_IsCoordOverObject(self->header_row, x, y) || Qv_IsCoordOverObject(self->framed, x, y))
    return Select(self, id == Qv_SelectObjectAt);
  return Qv_DoMethodA(self->members, id, args);
}

// Colours the row and its outer group only. The steps are not touched, and the answer is the outer
// group's.
IPTR Colour(Qv_ActionGroupObject *self, ULONG id, IPTR *args) {
  Qv_DoMethodA(self->framed, id, args);
  return Qv_DoMethodA(self->header_row, id, args);
}

IPTR DoActionGroup(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ActionGroupObject *self = SelfOf(object);
  static IPTR zeros[4] = {};
  // Lets the cases below read args[0] and args[1] without testing for null.
  if (!args) args = zeros;
  switch (id) {
    case Qv_AddHead:
    case Qv_AddTail:
    case Qv_InsertMember:
    case Qv_Remove:
    case Qv_GetFirstItem:
    case Qv_GetLastItem:
    case Qv_GetNextItem:
    case Qv_GetPrevItem:
    // Without these cases the list methods would reach the superclass part, whose children are the
    // header row and the member group rather than the steps.
    case Qv_StoreChildObjects: return ToMembers(object, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_SetActionLayer:
    case Qv_SetActionImage:
    case Qv_ComputeActionBox:
    case Qv_ReleaseObjectMemory: return ForEach(self, id, args);
    // Members are asked to perform again, not to redo, in list order from the oldest.
    case Qv_RedoAction: return ForEach(self, Qv_PerformAction, args);
    case Qv_UndoAction: return Undo(self);
    // The group holds no box of its own; the answer 0 tells the caller that nothing was set.
    case Qv_SetActionBox: return 0;
    case Qv_GetActionName: return reinterpret_cast<IPTR>("Group");
    case Qv_GetActionLayer:
    case Qv_GetActionImage: return Shared(self, id);
    case Qv_GetActionFlags: return Flags(self);
    case Qv_GetActionUndoable: return Undoable(self);
    case Qv_GetActionStoredSize:
    case Qv_GetActionMemorySize: return Sum(self, id);
    case Qv_SelectObject: return Select(self, true);
    case Qv_DeselectObject: return Select(self, false);
    case Qv_SelectObjectAt:
    case Qv_DeselectObjectAt: return SelectAt(object, id, args);
    case Qv_InsertActionGroupHeader: return Qv_DoMethod(self->row_inner, Qv_InsertMember, args[0], args[1]);
    case Qv_DetachActionGroupName:
      // The flag is set only when the removal succeeded, since Release then disposes the name
      // group. A second call removes nothing and answers 1 again.
      if (!self->detached && Qv_DoMethod(self->header_row, Qv_Remove, self->name_group)) self->detached = 1;
      return self->detached;
    case Qv_SetActionGroupSpareLabel: return self->spare ? Qv_DoMethod(self->spare, Qv_SetLabel, args[0]) : 0;
    case Qv_SetBackgroundColour:
    case Qv_SetLightColour:
    case Qv_SetDarkColour:
    case Qv_SetObjectColour: return Colour(self, id, args);
    case Qv_FindObjectByName: return ToMembers(object, id, args);
    // Everything not handled above, such as layout and drawing, is left to the vertical Group
    // part.
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

// InstanceSize must cover the whole struct, header included, because the methods above reach its
// fields through the object pointer.
constexpr qv::ClassInfo kActionGroupInfo{.Name = "ActionGroup",
                                         .Super = "Group",
                                         .ClassID = QvClassID_ActionGroup,
                                         .InstanceSize = sizeof(Qv_ActionGroupObject),
                                         .Do = DoActionGroup,
                                         .Setup = Setup,
                                         .Release = Release,
                                         .MakeSuper = MakeColumn,
                                         .Credit = "Vellichrome action group"};
using ActionGroupClass = qv::ClassOf<kActionGroupInfo>;

}  // namespace

ULONG Qv_InitActionGroupClass(Qv_GlobalData *gd) { return ActionGroupClass::Init(gd); }
void Qv_CleanupActionGroupClass() { ActionGroupClass::Cleanup(); }
