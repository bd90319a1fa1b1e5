// ListTreeItem: a selectable row of a ListTree (see ListTreeItem.h).
#include "Qv/ListTreeItem.h"

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace {

// Header must stay the first member: ItemOf casts the class system's object pointer straight to
// this struct.
struct Qv_ListTreeItemObject {
  Qv_Object Header;
  ULONG TopMost;     // re-read at every call
  ULONG Selected;
  // While this is non-zero, Select only marks the row and leaves the list alone. MarkRun sets it
  // around each select it sends.
  ULONG RangeMark;
};

constexpr ULONG kNoColour = 0xFFFFFFFF;

Qv_ListTreeItemObject *ItemOf(Qv_Object *obj) { return reinterpret_cast<Qv_ListTreeItemObject *>(obj); }

// Gives 0 when the row is not inside a ListTree, so callers test the result before using it.
ULONG ListOf(Qv_ListTreeItemObject *self) {
  return Qv_SearchHierachyForClassId(self->Header.Handle, Qv_ListTreeClassID);
}

// Selected rows show a light background behind their content.
void Highlight(Qv_ListTreeItemObject *self, bool on) {
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetBackgroundColour, on ? Qv_ListSelectedColour : kNoColour);
}

// Needs TopMost to be fresh, which Select sees to. Flag and colour are set before the
// notification, so a listener that queries the row finds it selected.
void ShowSelected(Qv_ListTreeItemObject *self) {
  self->Selected = 1;
  Highlight(self, true);
  Qv_DoNotify(self->TopMost, Qv_SelectObject, self->TopMost);
  Qv_DoMethod(self->TopMost, Qv_DrawObject);
}

// Marks every row from one row to another of their group as selected.
bool MarkRun(ULONG list, ULONG group, ULONG from, ULONG to) {
  // The outer walk only proves that `to` comes after `from`; nothing is marked until then. With
  // rows A B C D, B to D marks B, C and D, while D to B runs off the end and returns false with no
  // row touched.
  for (ULONG row = from; row; row = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, row))) {
    if (row == to) {
      // This loop needs no end test, because the outer walk has just reached `to` along the same
      // path.
      for (ULONG r = from;; r = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, r))) {
        Qv_DoMethod(list, Qv_AddToSelection, r);
        // The flag sends the row's Select down its short path. Without it the select would come
        // back into SelectInMulti and clear the run being built.
        Qv_DoMethod(r, Qv_SetListTreeMultiSelect, 1);
        Qv_DoMethod(r, Qv_SelectObject);
        Qv_DoMethod(r, Qv_SetListTreeMultiSelect, 0);
        if (r == to) break;
      }
      return true;
    }
  }
  return false;
}

IPTR SelectInMulti(Qv_ListTreeItemObject *self, ULONG list) {
  const ULONG q = Qv_GetQualifier();
  const bool shift = q & Qv_ListShiftMask, ctrl = q & Qv_ListCtrlMask;
  const ULONG top = self->TopMost;
  if (self->Selected) {
    if (ctrl) {
      Qv_DoMethod(list, Qv_RemoveFromSelection, top);
      return top;
    }
    // The row is added back after the clear, so it ends as the only selected one.
    Qv_DoMethod(list, Qv_ClearSelection);
    Qv_DoMethod(list, Qv_AddToSelection, top);
    ShowSelected(self);
    if (!shift) Qv_DoNotify(top, Qv_ActivateObject, top);
    return top;
  }
  // Read before any clearing, because this row is the fixed end of a Shift run.
  const ULONG first = static_cast<ULONG>(Qv_DoMethod(list, Qv_GetFirstSelected));
  if (shift && first) {
    Qv_DoMethod(list, Qv_ClearSelection);
    const ULONG group = Qv_GetParentObject(top);
    // Tries downwards first, then upwards. If D was selected and B is pressed, the first call
    // finds no B after D, and the second marks B to D.
    if (!MarkRun(list, group, first, top)) MarkRun(list, group, top, first);
  } else if (!shift && !ctrl) {
    // Ctrl skips this clear and so adds to the selection. So does Shift when no row is selected
    // yet.
    Qv_DoMethod(list, Qv_ClearSelection);
  }
  Qv_DoMethod(list, Qv_AddToSelection, top);
  ShowSelected(self);
  return top;
}

IPTR Select(Qv_ListTreeItemObject *self) {
  self->TopMost = Qv_GetTopMostObject(self->Header.Handle);
  const ULONG top = self->TopMost;
  const ULONG list = ListOf(self);
  if (self->RangeMark || !list) {
    // A range-marking select goes on even if the row is already selected; without a list,
    // selecting again changes nothing and returns 0.
    if (self->Selected && !self->RangeMark) return 0;
    ShowSelected(self);
    return top;
  }
  if (Qv_DoMethod(list, Qv_GetListTreeMultiSelect) != Qv_ListTreeSingle) return SelectInMulti(self, list);
  if (self->Selected) {
    Qv_DoNotify(top, Qv_ActivateObject, top);
    return 0;
  }
  // Set before the old row is deselected: a select that re-enters from a listener then takes the
  // branch above instead of starting over.
  self->Selected = 1;
  const ULONG active = static_cast<ULONG>(Qv_DoMethod(list, Qv_GetListTreeActiveItem));
  // A row of this class clears the list's active item when deselected, so the new one is stored
  // after this call.
  if (active && active != top) Qv_DoMethod(active, Qv_DeselectObject);
  Qv_DoMethod(list, Qv_SetListTreeActiveItem, top);
  ShowSelected(self);
  return top;
}

IPTR Deselect(Qv_ListTreeItemObject *self) {
  if (!self->Selected) return 0;
  self->TopMost = Qv_GetTopMostObject(self->Header.Handle);
  const ULONG top = self->TopMost;
  // Cleared before the list is called. If the list answers with another deselect of this row, that
  // one stops at the first test.
  self->Selected = 0;
  if (const ULONG list = ListOf(self)) {
    if (Qv_DoMethod(list, Qv_GetListTreeActiveItem) == top) Qv_DoMethod(list, Qv_SetListTreeActiveItem, 0);
    Qv_DoMethod(list, Qv_RemoveFromSelection, top);
  }
  Highlight(self, false);
  Qv_DoNotify(top, Qv_DeselectObject, top);
  Qv_DoMethod(top, Qv_DrawObject);
  return top;
}

IPTR AtPoint(Qv_ListTreeItemObject *self, ULONG id, IPTR *args) {
  if (!Qv_IsCoordOverObject(self->Header.Handle, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]))) return 0;
  // Sent to the top-most object and not handled here, so an object built on this row sees the
  // select first.
  return Qv_DoMethod(Qv_GetTopMostObject(self->Header.Handle),
                     id == Qv_SelectObjectAt ? Qv_SelectObject : Qv_DeselectObject);
}

IPTR HandleInput(Qv_ListTreeItemObject *self, IPTR *args) {
  // The row's content gets the event first. If something inside takes it (1), the row is not
  // selected; 2 means the row had no use for the event.
  if (Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args) == 1) return 1;
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event || event->Class != QvIDCMP_MouseButtons || event->Code != QvCODE_LeftButtonDown) return 2;
  if (!Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) return 2;
  // Must come before the select, since SelectInMulti decides by the qualifier.
  Qv_NoteInputQualifier(static_cast<ULONG>(event->Qualifier));
  Qv_DoMethod(Qv_GetTopMostObject(self->Header.Handle), Qv_SelectObject);
  return 1;
}

ULONG MakeListTreeItemPart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, Qv_FrameNoLine,
                         Qv_SetGroupBorder, 1);
}

IPTR Qv_DoListTreeItemClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ListTreeItemObject *self = ItemOf(obj);
  switch (id) {
    case Qv_SelectObject: return Select(self);
    case Qv_DeselectObject: return Deselect(self);
    case Qv_SelectObjectAt:
    case Qv_DeselectObjectAt: return AtPoint(self, id, args);
    // On a row the list's mode ids are its range-marking flag.
    case Qv_SetListTreeMultiSelect: self->RangeMark = static_cast<ULONG>(args[0]); return self->RangeMark;
    case Qv_GetListTreeMultiSelect: return self->RangeMark;
    case Qv_HandleIDCMP: return HandleInput(self, args);
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

void Qv_NoteInputQualifier(ULONG qualifier) {
  // Relaxed order is enough for one independent word: a reader gets a whole value, but no other
  // memory is ordered by it.
  __atomic_store_n(&Qv_GetGlobalData()->Qualifier, qualifier, __ATOMIC_RELAXED);
}

namespace {
constexpr qv::ClassInfo kListTreeItemInfo{.Name = "ListTreeItem",
                                          .Super = "Group",
                                          .ClassID = Qv_ListTreeItemClassID,
                                          .InstanceSize = sizeof(Qv_ListTreeItemObject),
                                          .Do = Qv_DoListTreeItemClassMethod,
                                          .MakeSuper = MakeListTreeItemPart};
using ListTreeItemClass = qv::ClassOf<kListTreeItemInfo>;
}  // namespace

ULONG Qv_InitListTreeItemClass(Qv_GlobalData *gd) { return ListTreeItemClass::Init(gd); }
void Qv_CleanupListTreeItemClass() { ListTreeItemClass::Cleanup(); }
