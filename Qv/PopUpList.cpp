// PopUpList: a chooser of one entry from a list (see PopUpList.h).
//
// The object is a PopUp whose face holds a stacked group of the entries
// (only the active one shows) and the down arrow. At each opening the
// menu group is filled with one Text per entry, its user data the entry's
// index, and handed to the PopUp as the content to show; the Texts go
// again when the menu closes.
#include "Qv/PopUpList.h"

#include "Qv/Button.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUp.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

constexpr LONG kArrowSize = 10;
constexpr LONG kMenuBorder = 4;

struct Qv_PopUpListObject {
  Qv_Object Header;   // Header.SuperHandle: the PopUp part
  ULONG Face;         // stacked group of the entries
  ULONG Menu;         // vertical group of the menu's Texts while open
  UBYTE Flags;
  UBYTE Closed;       // the last opening has been closed
};

using PopUpListAttributes = qv::Attributes<Qv_PopUpListMethods>;

Qv_PopUpListObject *ListOf(Qv_Object *obj) { return reinterpret_cast<Qv_PopUpListObject *>(obj); }

Qv_PopUpListObject *ListOfHandle(IPTR handle) {
  Qv_Object *obj = Qv_GetObjectInstance(static_cast<ULONG>(handle));
  return obj && obj->Class && obj->Class->ClassID == Qv_PopUpListClassID ? ListOf(obj) : nullptr;
}

ULONG Top(Qv_PopUpListObject *self) { return Qv_GetTopMostObject(self->Header.Handle); }

ULONG ActiveEntry(Qv_PopUpListObject *self) {
  return static_cast<ULONG>(Qv_DoMethod(self->Face, Qv_GetActivePageObject));
}

ULONG EntryCount(Qv_PopUpListObject *self) { return static_cast<ULONG>(Qv_DoMethod(self->Face, Qv_GetItemCount)); }

void Notify(Qv_PopUpListObject *self) {
  const ULONG top = Top(self);
  const ULONG entry = ActiveEntry(self);
  Qv_DoNotify(top, Qv_SetPopUpListActive, entry);
  Qv_DoNotify(top, Qv_SetActivePage, Qv_DoMethod(self->Face, Qv_GetActivePage));
}

// Makes the entry at the index active; true when the choice changed.
bool Activate(Qv_PopUpListObject *self, ULONG index) {
  const ULONG entry = static_cast<ULONG>(Qv_DoMethod(self->Face, Qv_GetItemAtIndex, index));
  if (!entry || index >= EntryCount(self) || entry == ActiveEntry(self)) return false;
  Qv_DoMethod(self->Face, Qv_SetActivePageObject, entry);
  return true;
}

IPTR PopUpList_SetActivePage(Qv_PopUpListObject *self, LONG index) {
  if (index < 0 || !Activate(self, static_cast<ULONG>(index))) return 0;
  Notify(self);
  return 1;
}

// Entries go to the face; a stacked group shows the newest member, so the
// entry that was active is made active again.
IPTR PopUpList_ListMethod(Qv_PopUpListObject *self, ULONG id, IPTR *args) {
  const ULONG active = ActiveEntry(self);
  const IPTR result = Qv_DoMethodA(self->Face, id, args);
  switch (id) {
    case Qv_AddHead:
    case Qv_AddTail:
    case Qv_InsertMember:
    case Qv_InsertMemberAt:
      if (result && active) Qv_DoMethod(self->Face, Qv_SetActivePageObject, active);
      break;
    case Qv_Remove:
      if (result && !ActiveEntry(self)) Activate(self, 0);
      break;
    default: break;
  }
  return result;
}

void EmptyMenu(Qv_PopUpListObject *self) {
  while (ULONG text = static_cast<ULONG>(Qv_DoMethod(self->Menu, Qv_GetFirstItem))) {
    Qv_DoMethod(self->Menu, Qv_Remove, text);
    Qv_DisposeObject(text);
  }
}

// Before the PopUp opens: one Text per entry, shown instead of the
// PopUp's own content.
void OnOpening(IPTR user, ULONG, ULONG, IPTR *values) {
  Qv_PopUpListObject *self = ListOfHandle(user);
  ULONG *slot = Qv_WordToPtr<ULONG>(values[0]);
  if (!self || !slot) return;
  EmptyMenu(self);
  ULONG index = 0;
  for (ULONG e = static_cast<ULONG>(Qv_DoMethod(self->Face, Qv_GetFirstItem)); e;
       e = static_cast<ULONG>(Qv_DoMethod(self->Face, Qv_GetNextItem, e)), ++index) {
    Qv_AddObject(self->Menu, "Text", Qv_SetLabel, Qv_DoMethod(e, Qv_GetLabel), Qv_SetUserData, index);
  }
  if (self->Flags & Qv_PopUpListBelowFace) Qv_DoMethod(self->Header.SuperHandle, Qv_SetPopUpPos, Qv_PopUpBelowButton);
  *slot = self->Menu;
  self->Closed = 0;
}

void Finish(Qv_PopUpListObject *self, bool chosen) {
  EmptyMenu(self);
  self->Closed = 1;
  Qv_DoMethod(Top(self), Qv_DrawObject);
  if (chosen) Notify(self);
}

// A choice: one of the menu's Texts. It is notified even when it is the
// entry already active: the user chose it.
void OnClose(IPTR user, ULONG, ULONG, IPTR *values) {
  Qv_PopUpListObject *self = ListOfHandle(user);
  const ULONG chosen = static_cast<ULONG>(values[0]);
  if (!self || self->Closed || !chosen || Qv_GetParentObject(chosen) != self->Menu) return;
  Activate(self, static_cast<ULONG>(Qv_DoMethod(chosen, Qv_GetUserData)));
  Finish(self, true);
}

// A close without a choice (or after the choice was handled).
void OnClosed(IPTR user, ULONG, ULONG, IPTR *) {
  Qv_PopUpListObject *self = ListOfHandle(user);
  if (self && !self->Closed) Finish(self, false);
}

ULONG PopUpList_MakePart(TagItem *) {
  return Qv_CreateObject("PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, Qv_FrameButton,
                         Qv_SetGroupSpacing, 0, Qv_SetPopUpNativeMenu, 1, Qv_SetPopUpPos, Qv_PopUpBelowButton);
}

bool PopUpList_Setup(Qv_Object *obj, TagItem *) {
  Qv_PopUpListObject *self = ListOf(obj);
  const ULONG part = obj->SuperHandle;
  self->Flags = 1;
  self->Face = Qv_AddObject(part, "Group", Qv_SetGroupType, Qv_GroupStacked, Qv_SetGroupBorder, 2);
  const ULONG opener = Qv_AddObject(part, "Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame,
                                    Qv_FrameNoLine, Qv_SetGroupBorder, 2, Qv_SetObjectWeight, 0);
  if (opener) {
    Qv_AddObject(opener, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown, Qv_SetObjectWidth, kArrowSize,
                 Qv_SetObjectHeight, kArrowSize);
  }
  self->Menu = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1, Qv_SetGroupBorder,
                               kMenuBorder);
  if (!self->Face || !opener || !self->Menu) return false;
  const IPTR user = obj->Handle;
  Qv_AddCallBackNotify(obj->Handle, Qv_PopUpOpening, Qv_EveryValue, OnOpening, user);
  Qv_AddCallBackNotify(obj->Handle, Qv_ClosePopUp, Qv_EveryValue, OnClose, user);
  Qv_AddCallBackNotify(obj->Handle, Qv_PopUpClosed, Qv_EveryValue, OnClosed, user);
  return true;
}

void PopUpList_Release(Qv_Object *obj) {
  Qv_PopUpListObject *self = ListOf(obj);
  if (self->Menu) EmptyMenu(self);
  Qv_DisposeObject(self->Menu);
  self->Menu = 0;
}

IPTR Qv_DoPopUpListClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_PopUpListObject *self = ListOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  if ((id >> 16) == (Qv_LinkedListClassID >> 16)) return PopUpList_ListMethod(self, id, args);
  switch (id) {
    case Qv_GetPopUpListActive: return ActiveEntry(self);
    case Qv_SetPopUpListActive: return Qv_DoMethod(self->Face, Qv_SetActivePageObject, args[0]);
    case Qv_SetPopUpListFlags:
      PopUpListAttributes::Set<Qv_SetPopUpListFlags>(obj, self->Flags, args[0], Qv_SetQuiet);
      return self->Flags;
    case Qv_SetActivePage: return PopUpList_SetActivePage(self, Qv_WordToLONG(args[0]));
    case Qv_GetActivePage: return Qv_DoMethod(self->Face, Qv_GetActivePage);
    case Qv_StoreChildObjects:
    case Qv_StoreChildObjectsAlt: return Qv_DoMethodA(self->Face, id, args);
    case Qv_SelectObject:
      // An empty list has nothing to choose from.
      if (EntryCount(self) == 0) return 0;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_HandleIDCMP:
      if (EntryCount(self) == 0) return 2;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPopUpListInfo{.Name = "PopUpList",
                                       .Super = "PopUp",
                                       .ClassID = Qv_PopUpListClassID,
                                       .InstanceSize = sizeof(Qv_PopUpListObject),
                                       .Do = Qv_DoPopUpListClassMethod,
                                       .Methods = Qv_PopUpListMethods,
                                       .Setup = PopUpList_Setup,
                                       .Release = PopUpList_Release,
                                       .MakeSuper = PopUpList_MakePart};
using PopUpListClass = qv::ClassOf<kPopUpListInfo>;

}  // namespace

ULONG Qv_InitPopUpListClass(Qv_GlobalData *gd) { return PopUpListClass::Init(gd); }
void Qv_CleanupPopUpListClass() { PopUpListClass::Cleanup(); }
