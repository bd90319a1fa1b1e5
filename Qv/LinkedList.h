// LinkedList (class id 0x470000, superclass Root): an ordered collection of
// objects that owns its items. Disposing the list disposes every item.
//
// The list methods below are shared with Group, which answers the same ids
// for its members, so code that walks a collection works on both
// (Qv_DoMethodForAllA walks with Qv_GetFirstItem / Qv_GetNextItem). Lists
// are written to stored-object text like groups: their items as child blocks.
//
// | id       | name               | arguments        | result                                  |
// |----------|--------------------|------------------|-----------------------------------------|
// | 0x47000A | Qv_AddHead         | object           | 1, or 0 for object 0 / no memory        |
// | 0x47001E | Qv_AddTail         | object           | 1, or 0 for object 0 / no memory        |
// | 0x470032 | Qv_InsertMember    | object, position | 0 first, -1 last, else after the item   |
// |          |                    |                  | whose handle equals position (first     |
// |          |                    |                  | when none does); an item may be in the  |
// |          |                    |                  | list twice                              |
// | 0x470046 | Qv_Remove          | object           | unlinks its first node (not disposed);  |
// |          |                    |                  | 1 if found, else 0                      |
// | 0x470050 | Qv_GetFirstItem    | -                | first item or 0                         |
// | 0x47005A | Qv_GetLastItem     | -                | last item or 0                          |
// | 0x470064 | Qv_GetNextItem     | object           | the item after it; 0 at the end/absent  |
// | 0x47006E | Qv_GetPrevItem     | object           | the item before it; 0 for the first and |
// |          |                    |                  | for 0; the last item when absent        |
// | 0x470078 | Qv_SetListData     | value            | stores the application's word           |
// | 0x470082 | Qv_GetListData     | -                | the application's word                  |
// | 0x47008C | Qv_GetItemIndex    | object           | 0-based index; the count when absent    |
// | 0x470096 | Qv_GetItemAtIndex  | index            | the item; the last when too large; 0    |
// |          |                    |                  | for an empty list                       |
// | 0x4700A0 | Qv_GetItemCount    | -                | number of items                         |
//
// Root ids it answers itself: Qv_StoreChildObjects (each item writes its
// block), 0x1015E (sends 0x10172 to every item), Qv_FindObjectByName (its own
// name first, then each item in order). Everything else goes to Root.
//
// The list takes no lock: callers that share a list between threads
// serialise access themselves.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_LinkedListClassID = 0x470000;

// The collection methods (Qv/main_class.h); Group answers the same ids for
// its members. A file that needs them includes this header. Only the first
// list is the class's method table; the ids of the second are answered but
// have no entry.
#define QV_LINKEDLIST_METHODS(M, A) \
  M(Qv_AddHead, 0x47000A)           \
  M(Qv_AddTail, 0x47001E)           \
  M(Qv_InsertMember, 0x470032)      \
  M(Qv_Remove, 0x470046)            \
  M(Qv_GetFirstItem, 0x470050)      \
  M(Qv_GetLastItem, 0x47005A)       \
  M(Qv_GetNextItem, 0x470064)       \
  M(Qv_GetPrevItem, 0x47006E)

#define QV_LINKEDLIST_UNLISTED_METHODS(M, A) \
  M(Qv_InsertMemberAt, 0x47003C) /* Group only (object, x, y) */ \
  M(Qv_SetListData, 0x470078) /* a word for the application */ \
  M(Qv_GetListData, 0x470082)       \
  M(Qv_GetItemIndex, 0x47008C)      \
  M(Qv_GetItemAtIndex, 0x470096)    \
  M(Qv_GetItemCount, 0x4700A0)

QV_DECLARE_METHODS(QV_LINKEDLIST_METHODS);
QV_DECLARE_METHODS(QV_LINKEDLIST_UNLISTED_METHODS);
QV_METHOD_TABLE(Qv_LinkedListMethods, Qv_LinkedListClassID, QV_LINKEDLIST_METHODS);

// Position words of Qv_InsertMember.
constexpr IPTR Qv_InsertFirst = 0;
constexpr IPTR Qv_InsertLast = 0xFFFFFFFFu;  // -1 as a 32-bit word

ULONG Qv_InitLinkedListClass(Qv_GlobalData *gd);
void Qv_CleanupLinkedListClass();
