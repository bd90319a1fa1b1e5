// LinkedList: an ordered collection of objects that owns its items.
//
// The instance holds a MinList of item nodes (each node: links and the item's
// handle) and one free word for the application. No lock: a list shared
// between threads is serialised by its users.
#include "Qv/LinkedList.h"

#include <cstdlib>

#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

struct ItemNode {
  MinNode Link;
  ULONG Item;
};

struct Qv_LinkedListObject {
  Qv_Object Header;
  MinList Items;
  IPTR ListData;
};

ItemNode *First(Qv_LinkedListObject *self) {
  MinNode *node = self->Items.mlh_Head;
  return node->mln_Succ ? reinterpret_cast<ItemNode *>(node) : nullptr;
}

ItemNode *Next(ItemNode *node) {
  MinNode *next = node->Link.mln_Succ;
  return next && next->mln_Succ ? reinterpret_cast<ItemNode *>(next) : nullptr;
}

ItemNode *Last(Qv_LinkedListObject *self) {
  MinNode *node = self->Items.mlh_TailPred;
  return node->mln_Pred ? reinterpret_cast<ItemNode *>(node) : nullptr;
}

ItemNode *Prev(ItemNode *node) {
  MinNode *prev = node->Link.mln_Pred;
  return prev && prev->mln_Pred ? reinterpret_cast<ItemNode *>(prev) : nullptr;
}

ItemNode *FindNode(Qv_LinkedListObject *self, ULONG item) {
  for (ItemNode *node = First(self); node; node = Next(node)) {
    if (node->Item == item) return node;
  }
  return nullptr;
}

IPTR LinkedList_InsertMember(Qv_LinkedListObject *self, ULONG item, IPTR position) {
  if (item == 0) return 0;
  auto *node = static_cast<ItemNode *>(std::calloc(1, sizeof(ItemNode)));
  if (!node) return 0;
  node->Item = item;
  ULONG where = Qv_Low32(position);
  if (where == Qv_Low32(Qv_InsertLast)) {
    AddTail(&self->Items, &node->Link);
  } else {
    // Behind the named item, or first when the position names none (0 too).
    ItemNode *after = where ? FindNode(self, where) : nullptr;
    Insert(&self->Items, &node->Link, after ? &after->Link : nullptr);
  }
  return 1;
}

IPTR LinkedList_Remove(Qv_LinkedListObject *self, ULONG item) {
  ItemNode *node = FindNode(self, item);
  if (!node) return 0;
  Remove(&node->Link);
  std::free(node);
  return 1;
}

IPTR LinkedList_GetNextItem(Qv_LinkedListObject *self, ULONG item) {
  ItemNode *node = FindNode(self, item);
  ItemNode *next = node ? Next(node) : nullptr;
  return next ? next->Item : 0;
}

IPTR LinkedList_GetPrevItem(Qv_LinkedListObject *self, ULONG item) {
  if (item == 0) return 0;
  ItemNode *node = FindNode(self, item);
  if (!node) {
    ItemNode *last = Last(self);
    return last ? last->Item : 0;
  }
  ItemNode *prev = Prev(node);
  return prev ? prev->Item : 0;
}

IPTR LinkedList_GetItemIndex(Qv_LinkedListObject *self, ULONG item) {
  ULONG index = 0;
  for (ItemNode *node = First(self); node; node = Next(node), ++index) {
    if (node->Item == item) return index;
  }
  return index;  // absent: the item count
}

IPTR LinkedList_GetItemAtIndex(Qv_LinkedListObject *self, IPTR index) {
  ULONG wanted = Qv_Low32(index);
  ItemNode *node = First(self);
  if (!node) return 0;
  for (ULONG i = 0; i < wanted; ++i) {
    ItemNode *next = Next(node);
    if (!next) break;  // too large: the last item
    node = next;
  }
  return node->Item;
}

IPTR LinkedList_GetItemCount(Qv_LinkedListObject *self) { return ListCount(&self->Items); }

// Sends one method to every item. The successor is taken before each call
// so that an item may leave the list while it is visited.
void ForEachItem(Qv_LinkedListObject *self, ULONG methodId, IPTR *args) {
  for (ItemNode *node = First(self); node;) {
    ItemNode *next = Next(node);
    Qv_DoMethodA(node->Item, methodId, args);
    node = next;
  }
}

IPTR LinkedList_FindObjectByName(Qv_LinkedListObject *self, IPTR *args) {
  if (IPTR own = Qv_DoMethodA(self->Header.SuperHandle, Qv_FindObjectByName, args)) return own;
  for (ItemNode *node = First(self); node; node = Next(node)) {
    if (IPTR found = Qv_DoMethodA(node->Item, Qv_FindObjectByName, args)) return found;
  }
  return 0;
}

bool LinkedList_Setup(Qv_Object *instance, TagItem *) {
  NewList(&reinterpret_cast<Qv_LinkedListObject *>(instance)->Items);
  return true;
}

// Disposes every item. Each node is unlinked before its item goes, so an
// item whose disposal reaches back into the list finds a consistent list;
// an item that is in the list twice is disposed once (the second time its
// handle is no longer valid and nothing happens).
void LinkedList_Release(Qv_Object *instance) {
  auto *self = reinterpret_cast<Qv_LinkedListObject *>(instance);
  if (!self->Items.mlh_Head) return;
  while (MinNode *head = RemHead(&self->Items)) {
    ULONG item = reinterpret_cast<ItemNode *>(head)->Item;
    std::free(head);
    Qv_DisposeObject(item);
  }
}

IPTR Qv_DoLinkedListClassMethod(Qv_Object *instance, ULONG methodId, IPTR *args) {
  auto *self = reinterpret_cast<Qv_LinkedListObject *>(instance);
  auto arg = [args](int i) -> IPTR { return args ? args[i] : 0; };
  switch (methodId) {
    case Qv_AddHead: return LinkedList_InsertMember(self, Qv_Low32(arg(0)), Qv_InsertFirst);
    case Qv_AddTail: return LinkedList_InsertMember(self, Qv_Low32(arg(0)), Qv_InsertLast);
    case Qv_InsertMember: return LinkedList_InsertMember(self, Qv_Low32(arg(0)), arg(1));
    case Qv_Remove: return LinkedList_Remove(self, Qv_Low32(arg(0)));
    case Qv_GetFirstItem: {
      ItemNode *node = First(self);
      return node ? node->Item : 0;
    }
    case Qv_GetLastItem: {
      ItemNode *node = Last(self);
      return node ? node->Item : 0;
    }
    case Qv_GetNextItem: return LinkedList_GetNextItem(self, Qv_Low32(arg(0)));
    case Qv_GetPrevItem: return LinkedList_GetPrevItem(self, Qv_Low32(arg(0)));
    case Qv_SetListData: self->ListData = arg(0); return 0;
    case Qv_GetListData: return self->ListData;
    case Qv_GetItemIndex: return LinkedList_GetItemIndex(self, Qv_Low32(arg(0)));
    case Qv_GetItemAtIndex: return LinkedList_GetItemAtIndex(self, arg(0));
    case Qv_GetItemCount: return LinkedList_GetItemCount(self);
    case Qv_StoreChildObjects: ForEachItem(self, Qv_StoreObject, args); return 1;
    case Qv_StoreChildObjectsAlt: ForEachItem(self, Qv_VisitChild, args); return 1;
    case Qv_FindObjectByName: return LinkedList_FindObjectByName(self, args);
    default: return Qv_DoMethodA(instance->SuperHandle, methodId, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kLinkedListInfo{.Name = "LinkedList",
                                        .Super = "Root",
                                        .ClassID = Qv_LinkedListClassID,
                                        .InstanceSize = sizeof(Qv_LinkedListObject),
                                        .Do = Qv_DoLinkedListClassMethod,
                                        .Methods = Qv_LinkedListMethods,
                                        .Setup = LinkedList_Setup,
                                        .Release = LinkedList_Release};
using LinkedListClass = qv::ClassOf<kLinkedListInfo>;
}  // namespace

ULONG Qv_InitLinkedListClass(Qv_GlobalData *gd) { return LinkedListClass::Init(gd); }
void Qv_CleanupLinkedListClass() { LinkedListClass::Cleanup(); }
