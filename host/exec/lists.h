// The one doubly linked list of the host layer: List/Node, and the slimmer
// MinList/MinNode for lists whose nodes need neither type, priority nor name.
//
// The list header doubles as the two end sentinels. An empty list has
// lh_Head pointing at its own lh_Tail slot, lh_Tail NULL and lh_TailPred
// pointing at the list itself. Walk a list like this:
//
//   for (Node *node = list->lh_Head; node->ln_Succ; node = node->ln_Succ) ...
//
// The lists have no lock of their own: whoever shares a list guards it.
#pragma once

#include "host/exec/types.h"

#include <cstddef>

struct MinNode {
  MinNode *mln_Succ;
  MinNode *mln_Pred;
};

struct Node {
  Node *ln_Succ;
  Node *ln_Pred;
  UBYTE ln_Type;  // QvNT_ kind; a Message records its queue state here
  BYTE ln_Pri;    // carried for its owner; only Enqueue orders by it
  char *ln_Name;  // not owned by the node
};

struct MinList {
  MinNode *mlh_Head;
  MinNode *mlh_Tail;  // always NULL: the tail sentinel's successor
  MinNode *mlh_TailPred;
};

struct List {
  Node *lh_Head;
  Node *lh_Tail;  // always NULL: the tail sentinel's successor
  Node *lh_TailPred;
  UBYTE lh_Type;
  UBYTE l_pad;
};

// The sentinel trick needs the header's tail half to look like a node.
static_assert(offsetof(List, lh_TailPred) - offsetof(List, lh_Tail) == offsetof(Node, ln_Pred));
static_assert(offsetof(MinList, mlh_TailPred) - offsetof(MinList, mlh_Tail) ==
              offsetof(MinNode, mln_Pred));
static_assert(offsetof(Node, ln_Succ) == offsetof(MinNode, mln_Succ) &&
              offsetof(Node, ln_Pred) == offsetof(MinNode, mln_Pred));

// Node kinds stored in ln_Type.
enum : UBYTE {
  QvNT_Unknown = 0,
  QvNT_Task = 1,
  QvNT_MsgPort = 4,
  QvNT_Message = 5,   // queued on a port
  QvNT_ReplyMsg = 6,  // replied without a reply port
  QvNT_Process = 13,
  QvNT_Semaphore = 15,
};

// Returned by IndexFromNode for a node that is not in the list.
inline constexpr ULONG QvLIST_NotFound = 0xFFFFFFFFu;

// Makes the list empty.
void NewList(List *list);
void NewList(MinList *list);

// Links node behind predecessor, or at the head when predecessor is NULL.
void Insert(List *list, Node *node, Node *predecessor);
void Insert(MinList *list, MinNode *node, MinNode *predecessor);

void AddHead(List *list, Node *node);
void AddHead(MinList *list, MinNode *node);
void AddTail(List *list, Node *node);
void AddTail(MinList *list, MinNode *node);

// Unlinks the node from whatever list holds it and sets both links to NULL.
void Remove(Node *node);
void Remove(MinNode *node);

// Unlink and return the first / last node, NULL when the list is empty.
Node *RemHead(List *list);
MinNode *RemHead(MinList *list);
Node *RemTail(List *list);
MinNode *RemTail(MinList *list);

// Inserts the node behind every node of the same or higher priority, so
// nodes of one priority stay in arrival order.
void Enqueue(List *list, Node *node);

// The first node at or after start (start itself excluded when start is a
// node rather than the list) whose name equals name, case-sensitive.
// FindName(list, name) searches from the head.
Node *FindName(List *list, CONST_STRPTR name);
Node *FindName(Node *start, CONST_STRPTR name);

BOOL IsListEmpty(const List *list);
BOOL IsListEmpty(const MinList *list);

ULONG ListCount(const List *list);
ULONG ListCount(const MinList *list);

// The node at the 0-based position, NULL when the list is shorter.
Node *NodeFromIndex(List *list, ULONG index);

// The 0-based position of node, QvLIST_NotFound when it is not in the list.
ULONG IndexFromNode(const List *list, const Node *node);
