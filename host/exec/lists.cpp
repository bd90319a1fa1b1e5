// List and MinList: the doubly linked list with the header as its two end
// sentinels.
//
// The header's first half (lh_Head, lh_Tail) acts as the head sentinel node
// and its second half (lh_Tail, lh_TailPred) as the tail sentinel node, so
// every link is read and written through the two word slots of a "node"
// whether that node is a real node or half of a header. The links are
// reached as plain pointer slots (Succ at the start, Pred one word on), which
// is what makes a header half usable as a node.
#include "host/exec/lists.h"

#include <cstring>

namespace {

// Link slots of a node or of a header half; N is Node or MinNode.
template <class N>
N *&SuccOf(N *node) {
  return *reinterpret_cast<N **>(node);
}

template <class N>
N *&PredOf(N *node) {
  return *reinterpret_cast<N **>(reinterpret_cast<char *>(node) + sizeof(N *));
}

// The head sentinel (the header's lh_Head slot) and the tail sentinel (its
// lh_Tail slot) as nodes.
template <class N, class L>
N *HeadSentinel(L *list) {
  return reinterpret_cast<N *>(list);
}

template <class N, class L>
N *TailSentinel(L *list) {
  return reinterpret_cast<N *>(reinterpret_cast<char *>(list) + sizeof(N *));
}

template <class N, class L>
void MakeEmpty(L *list) {
  N *head = HeadSentinel<N>(list);
  N *tail = TailSentinel<N>(list);
  SuccOf(head) = tail;       // lh_Head -> own tail slot
  SuccOf(tail) = nullptr;    // lh_Tail
  PredOf(tail) = head;       // lh_TailPred -> the list itself
}

template <class N>
void LinkBehind(N *node, N *predecessor) {
  N *successor = SuccOf(predecessor);
  SuccOf(node) = successor;
  PredOf(node) = predecessor;
  if (successor) PredOf(successor) = node;
  SuccOf(predecessor) = node;
}

template <class N>
void Unlink(N *node) {
  N *successor = SuccOf(node);
  N *predecessor = PredOf(node);
  if (predecessor) SuccOf(predecessor) = successor;
  if (successor) PredOf(successor) = predecessor;
  SuccOf(node) = nullptr;
  PredOf(node) = nullptr;
}

template <class N, class L>
bool Empty(const L *list) {
  N *head = HeadSentinel<N>(const_cast<L *>(list));
  return SuccOf(SuccOf(head)) == nullptr;
}

template <class N, class L>
N *TakeFirst(L *list) {
  if (Empty<N>(list)) return nullptr;
  N *node = SuccOf(HeadSentinel<N>(list));
  Unlink(node);
  return node;
}

template <class N, class L>
N *TakeLast(L *list) {
  if (Empty<N>(list)) return nullptr;
  N *node = PredOf(TailSentinel<N>(list));
  Unlink(node);
  return node;
}

template <class N, class L>
ULONG Count(const L *list) {
  ULONG count = 0;
  for (N *node = SuccOf(HeadSentinel<N>(const_cast<L *>(list))); SuccOf(node); node = SuccOf(node))
    ++count;
  return count;
}

}  // namespace

void NewList(List *list) {
  MakeEmpty<Node>(list);
  list->lh_Type = 0;
  list->l_pad = 0;
}

void NewList(MinList *list) { MakeEmpty<MinNode>(list); }

void Insert(List *list, Node *node, Node *predecessor) {
  LinkBehind(node, predecessor ? predecessor : HeadSentinel<Node>(list));
}

void Insert(MinList *list, MinNode *node, MinNode *predecessor) {
  LinkBehind(node, predecessor ? predecessor : HeadSentinel<MinNode>(list));
}

void AddHead(List *list, Node *node) { Insert(list, node, nullptr); }
void AddHead(MinList *list, MinNode *node) { Insert(list, node, nullptr); }

void AddTail(List *list, Node *node) { LinkBehind(node, PredOf(TailSentinel<Node>(list))); }
void AddTail(MinList *list, MinNode *node) {
  LinkBehind(node, PredOf(TailSentinel<MinNode>(list)));
}

void Remove(Node *node) { Unlink(node); }
void Remove(MinNode *node) { Unlink(node); }

Node *RemHead(List *list) { return TakeFirst<Node>(list); }
MinNode *RemHead(MinList *list) { return TakeFirst<MinNode>(list); }
Node *RemTail(List *list) { return TakeLast<Node>(list); }
MinNode *RemTail(MinList *list) { return TakeLast<MinNode>(list); }

void Enqueue(List *list, Node *node) {
  // Stop at the first node of lower priority (or the tail sentinel) and
  // link in front of it.
  Node *next = SuccOf(HeadSentinel<Node>(list));
  while (SuccOf(next) && next->ln_Pri >= node->ln_Pri) next = SuccOf(next);
  LinkBehind(node, PredOf(next));
}

Node *FindName(Node *start, CONST_STRPTR name) {
  if (!start || !name) return nullptr;
  for (Node *node = SuccOf(start); node && SuccOf(node); node = SuccOf(node)) {
    if (node->ln_Name && std::strcmp(node->ln_Name, name) == 0) return node;
  }
  return nullptr;
}

Node *FindName(List *list, CONST_STRPTR name) {
  return FindName(HeadSentinel<Node>(list), name);
}

BOOL IsListEmpty(const List *list) { return Empty<Node>(list) ? TRUE : FALSE; }
BOOL IsListEmpty(const MinList *list) { return Empty<MinNode>(list) ? TRUE : FALSE; }

ULONG ListCount(const List *list) { return Count<Node>(list); }
ULONG ListCount(const MinList *list) { return Count<MinNode>(list); }

Node *NodeFromIndex(List *list, ULONG index) {
  ULONG position = 0;
  for (Node *node = SuccOf(HeadSentinel<Node>(list)); SuccOf(node); node = SuccOf(node)) {
    if (position++ == index) return node;
  }
  return nullptr;
}

ULONG IndexFromNode(const List *list, const Node *wanted) {
  ULONG position = 0;
  for (Node *node = SuccOf(HeadSentinel<Node>(const_cast<List *>(list))); SuccOf(node);
       node = SuccOf(node), ++position) {
    if (node == wanted) return position;
  }
  return QvLIST_NotFound;
}
