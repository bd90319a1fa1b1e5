// Group class: the container of the toolkit, its member list and the
// methods that are not layout. The size and placing passes live in
// GroupLayout.cpp.
//
// Attributes: see Group.h, whose method table says which are stored.
#include "Qv/Group.h"

#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/GroupInternal.h"
#include "Qv/MenuItem.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/exec/exec.h"

namespace {

using GroupAttributes = qv::Attributes<Qv_GroupMethods>;

using qv::group::GroupNode;
using qv::group::Qv_GroupObject;

// The cast holds only for objects of this class, whose instance must start with the common object
// header.
Qv_GroupObject *GroupOf(Qv_Object *obj) { return reinterpret_cast<Qv_GroupObject *>(obj); }

// An empty Exec list has no null head: lh_Head then points at the list's own tail field, seen as a
// node whose ln_Succ is null. Testing ln_Succ therefore tells a real member from that end marker.
// The cast needs Link to be the first field of GroupNode. The caller holds the list lock.
GroupNode *FirstNode(Qv_GroupObject *self) {
  Node *n = self->Members.lh_Head;
  return n->ln_Succ ? reinterpret_cast<GroupNode *>(n) : nullptr;
}
// Mirror of FirstNode: in an empty list lh_TailPred points back at the list header, which read as
// a node has a null ln_Pred.
GroupNode *LastNode(Qv_GroupObject *self) {
  Node *n = self->Members.lh_TailPred;
  return n->ln_Pred ? reinterpret_cast<GroupNode *>(n) : nullptr;
}
// The successor of the last member is the end marker, not null, so the walk has to look one link
// further to stop. Without that test the list header would be read as a GroupNode.
GroupNode *NextNode(GroupNode *node) {
  Node *n = node->Link.ln_Succ;
  return n && n->ln_Succ ? reinterpret_cast<GroupNode *>(n) : nullptr;
}
GroupNode *PrevNode(GroupNode *node) {
  Node *n = node->Link.ln_Pred;
  return n && n->ln_Pred ? reinterpret_cast<GroupNode *>(n) : nullptr;
}

// Holds the member list's lock for a scope (no lock before Setup made it).
class ListGuard {
 public:
  // The mutex pointer is read once and kept, so that lock and unlock act on the same mutex.
  // std::mutex is not recursive: code inside such a scope must not call a helper that takes a
  // ListGuard on the same group.
  explicit ListGuard(Qv_GroupObject *self) : lock_(self->ListLock) {
    if (lock_) lock_->lock();
  }
  ~ListGuard() {
    if (lock_) lock_->unlock();
  }
  ListGuard(const ListGuard &) = delete;
  ListGuard &operator=(const ListGuard &) = delete;

 private:
  std::mutex *lock_;
};

// The members in order as they stood, copied under the list lock: a walk
// that calls a member's method runs on the copy and holds no lock meanwhile
// (the member may take its window's lock, or add a window to this very
// group). A member removed during the walk is still called, or answers
// nothing once disposed (handles carry their generation).
class MemberSnapshot {
 public:
  explicit MemberSnapshot(Qv_GroupObject *self) {
    ListGuard hold(self);
    for (GroupNode *n = FirstNode(self); n; n = NextNode(n)) Add(n->Member);
  }
  const ULONG *begin() const { return Data(); }
  const ULONG *end() const { return Data() + count_; }

 private:
  // The first 32 handles stay in the fixed array and cost no allocation. The 33rd copies those 32
  // to the vector and appends itself, and from then on count_ is above 32, so Data() switches to
  // the vector. With exactly 32 members the vector is still empty and the array is used.
  void Add(ULONG member) {
    if (count_ < few_.size()) {
      few_[count_++] = member;
      return;
    }
    if (many_.empty()) many_.assign(few_.begin(), few_.end());
    many_.push_back(member);
    ++count_;
  }
  const ULONG *Data() const { return count_ > few_.size() ? many_.data() : few_.data(); }

  std::array<ULONG, 32> few_{};
  std::vector<ULONG> many_;
  size_t count_ = 0;
};

// The lookups below walk the links: the caller holds the list lock.
GroupNode *FindNode(Qv_GroupObject *self, ULONG member) {
  // Handle 0 means no member, so a zero argument never matches a node.
  if (!member) return nullptr;
  for (GroupNode *n = FirstNode(self); n; n = NextNode(n)) {
    if (n->Member == member) return n;
  }
  return nullptr;
}

// Sends through the superclass handle, not the group's own. A method that Qv_DoGroupClassMethod
// extends can so reach the inherited behaviour without entering its own case again.
IPTR SuperDo(Qv_GroupObject *self, ULONG id, IPTR *args) { return Qv_DoMethodA(self->Header.SuperHandle, id, args); }

// Sends the method to every member in order, then returns nothing.
void ForEachMember(Qv_GroupObject *self, ULONG id, IPTR *args) {
  // The members' answers are dropped; a caller that needs them walks a MemberSnapshot itself.
  for (ULONG member : MemberSnapshot(self)) Qv_DoMethodA(member, id, args);
}

// Tests the bit, not the whole value, so the pages form counts too: 0x14 & 4 is 4. A virtual
// stack, 4 | 8 = 12, passes as well.
bool IsStacked(const Qv_GroupObject *self) { return (self->Type & Qv_GroupStacked) != 0; }

// ---------------------------------------------------------------------------
// Members

IPTR Group_Insert(Qv_GroupObject *self, ULONG member, IPTR position) {
  // Takes the group lock for the whole insertion and the list lock just for the link changes.
  // Calls to the member and to the superclass stay outside the list lock, because they may come
  // back to this group and the mutex cannot be taken twice.
  if (!member || !Qv_GetObjectInstance(member)) return 0;
  qv::group::GroupLock guard(self, Qv_SemaphoreForever);
  if (!guard.ok) return 0;
  Qv_ObjectBox *box = qv::group::BoxOf(member);
  // The caller keeps an object that has a parent.
  if (!box || __atomic_load_n(&box->Parent, __ATOMIC_ACQUIRE)) return 0;
  auto *node = static_cast<GroupNode *>(AllocVec(sizeof(GroupNode), QvMEMF_Clear));
  if (!node) return 0;
  // The box pointer is kept in the node so that hit tests and layout can read a member's place
  // without a method call. It was checked above, so a node linked here has a non-null Box.
  node->Member = member;
  node->Box = box;
  node->Self = node;
  // Parent marks the member as taken before it is linked, and the release store pairs with the
  // acquire load above. A later insertion of the same object into another group sees it and
  // answers 0.
  __atomic_store_n(&box->Parent, self->Header.Handle, __ATOMIC_RELEASE);
  // A group that is itself hidden hides the newcomer too, so the member does not show up inside an
  // invisible container.
  if (SuperDo(self, Qv_GetHideCount, nullptr) != 0) Qv_DoMethod(member, Qv_HideObject);

  ULONG hiddenPage = 0;
  {
    ListGuard hold(self);
    // The member count lives in the low 16 bits and the upper half is carried over unchanged. The
    // mask keeps a carry out of the upper half: 0x0001FFFF becomes 0x00010000.
    self->Count = (self->Count & 0xFFFF0000u) | ((self->Count + 1) & 0xFFFFu);
    // Narrowing to 32 bits lets a caller pass -1 in a wider word and still match the value for the
    // tail.
    const ULONG where = static_cast<ULONG>(position);
    if (where == 0xFFFFFFFFu) {
      AddTail(&self->Members, &node->Link);
    } else if (where == 0) {
      AddHead(&self->Members, &node->Link);
    } else {
      // Any other position is the handle of the member to follow. A handle that is not in the list
      // puts the new member first.
      GroupNode *after = FindNode(self, where);
      if (after) Insert(&self->Members, &node->Link, &after->Link);
      else AddHead(&self->Members, &node->Link);
    }
    // The page shown so far is noted before Active moves to the newcomer, and hidden after the
    // lock is released. A freshly added page thus becomes the active one; groups that are not
    // stacked also track Active but hide nothing.
    if (IsStacked(self) && self->Active) hiddenPage = self->Active->Member;
    self->Active = node;
  }
  if (hiddenPage) Qv_DoMethod(hiddenPage, Qv_HideObjectNested);

  // The member inherits the group's lock before its draw info, so it has the shared lock by the
  // time it is given something to draw with.
  Qv_DoMethod(member, Qv_SetObjectLock, SuperDo(self, Qv_GetObjectLock, nullptr));
  Qv_DoMethod(member, Qv_SetDrawInfo, SuperDo(self, Qv_GetDrawInfo, nullptr));
  // Before the first layout there is nothing to redo, so a group can be filled member by member
  // without a size pass each time.
  if (self->LaidOut) qv::group::Relayout(self);
  return 1;
}

// Before the first member whose first half holds the point along the
// group's direction, after a member whose second half holds it.
IPTR Group_InsertAt(Qv_GroupObject *self, ULONG member, LONG x, LONG y) {
  if (!member) return 0;
  const bool horizontal = qv::group::IsHorizontal(self);
  const LONG point = horizontal ? x : y;
  // The tail is the answer when the point lies past the middle of the last member. For a vertical
  // group with one member at Y 10, height 20, the middle is 20: y 15 gives position 0, before it,
  // while y 25 leaves the tail.
  IPTR position = 0xFFFFFFFFu;
  {
    ListGuard hold(self);
    if (!FirstNode(self)) position = 0;
    GroupNode *previous = nullptr;
    for (GroupNode *n = FirstNode(self); n; n = NextNode(n)) {
      const LONG start = horizontal ? n->Box->X : n->Box->Y;
      const LONG size = horizontal ? n->Box->Width : n->Box->Height;
      if (point < start + size / 2) {
        position = previous ? previous->Member : 0;
        break;
      }
      previous = n;
    }
  }
  // The list lock is already released here, as Group_Insert takes it again. The neighbour is
  // passed as a handle, not as a node, and looked up anew.
  return Group_Insert(self, member, position);
}

// Undoes Group_Insert without disposing the member: the caller owns the object again afterwards
// and may insert it elsewhere. Answers 0 when the handle is not in this group.
IPTR Group_Remove(Qv_GroupObject *self, ULONG member) {
  if (!member) return 0;
  qv::group::GroupLock guard(self, Qv_SemaphoreForever);
  if (!guard.ok) return 0;
  GroupNode *node;
  {
    ListGuard hold(self);
    node = FindNode(self, member);
    if (!node) return 0;
    // Both pointers refer to nodes, and this node is freed below, so they are cleared under the
    // same lock that unlinks it.
    if (self->Cursor == node) self->Cursor = nullptr;
    if (self->Active == node) self->Active = nullptr;
    self->Count = (self->Count & 0xFFFF0000u) | ((self->Count - 1) & 0xFFFFu);
    Remove(&node->Link);
  }
  // From here on the object counts as having no parent, which is what Group_Insert checks.
  if (node->Box) __atomic_store_n(&node->Box->Parent, 0, __ATOMIC_RELEASE);
  // Nothing of the group stays with the member: its clip region belongs to
  // the group or an ancestor and goes when they do.
  Qv_DoMethod(member, Qv_SetDrawInfo, 0);
  Qv_DoMethod(member, Qv_SetObjectLock, 0);
  Qv_DoMethod(member, Qv_SetClipRegion, 0);
  // Hiding is counted, and group and pages may each have added to the count, so it is undone step
  // by step until the member reports 0. The bound of 256 ends the loop for a member whose count
  // does not go down.
  for (int guardCount = 0; guardCount < 256 && Qv_DoMethod(member, Qv_GetHideCount) != 0; ++guardCount) {
    Qv_DoMethod(member, Qv_UnhideObjectNested);
  }
  FreeVec(node);
  qv::group::Relayout(self);
  return 1;
}

// The cursor remembers the node handed out last, so a walk that passes back each answer takes one
// step per call instead of a search from the head. Past either end the cursor becomes null and the
// answer is 0; the next call then searches.
IPTR Group_Next(Qv_GroupObject *self, ULONG member, bool forward) {
  ListGuard hold(self);
  GroupNode *node = (self->Cursor && self->Cursor->Member == member) ? self->Cursor : FindNode(self, member);
  if (!node) return 0;
  GroupNode *other = forward ? NextNode(node) : PrevNode(node);
  self->Cursor = other;
  return other ? other->Member : 0;
}

// A handle that is not a member yields the member count, not an error: with three members the
// answer is 3.
IPTR Group_IndexOf(Qv_GroupObject *self, ULONG member) {
  ListGuard hold(self);
  ULONG index = 0;
  for (GroupNode *n = FirstNode(self); n; n = NextNode(n), ++index) {
    if (n->Member == member) return index;
  }
  return index;
}

// An index past the end gives the last member, so index 7 of three members yields the third; an
// empty list yields null. The caller holds the list lock.
GroupNode *NodeAt(Qv_GroupObject *self, ULONG index) {
  GroupNode *n = FirstNode(self);
  for (ULONG i = 0; n && i < index; ++i) {
    GroupNode *next = NextNode(n);
    if (!next) break;
    n = next;
  }
  return n;
}

// Hands out the handle rather than the node, so callers can send methods to it after the lock is
// released.
ULONG ActiveMember(Qv_GroupObject *self) {
  ListGuard hold(self);
  return self->Active ? self->Active->Member : 0;
}

// A page's node, found under the list lock. Pages change on their window's
// thread only, which is the one that shows them: the node stays valid.
GroupNode *PageAt(Qv_GroupObject *self, ULONG index) {
  ListGuard hold(self);
  return NodeAt(self, index);
}
GroupNode *PageOf(Qv_GroupObject *self, ULONG member) {
  ListGuard hold(self);
  return FindNode(self, member);
}

// ---------------------------------------------------------------------------
// Pages

IPTR Group_Activate(Qv_GroupObject *self, GroupNode *node) {
  // Swaps the shown page of a stack. Choosing the page that is already active answers 1 and
  // changes nothing; a null node, as from an empty group, answers 0.
  if (!node) return 0;
  GroupNode *old;
  {
    ListGuard hold(self);
    old = self->Active;
  }
  if (node != old) {
    const IPTR drawInfo = SuperDo(self, Qv_GetDrawInfo, nullptr);
    if (old) {
      // The old page loses its draw info before it is hidden and before the new page receives it,
      // so the two pages, which share one box, do not both hold it at once.
      Qv_DoMethod(old->Member, Qv_SetDrawInfo, 0);
      if (old->Box) old->Box->Flags |= Qv_BoxInactivePage;
      Qv_DoMethod(old->Member, Qv_HideObjectNested);
    }
    {
      ListGuard hold(self);
      self->Active = node;
    }
    Qv_DoMethod(node->Member, Qv_SetDrawInfo, drawInfo);
    if (node->Box) node->Box->Flags &= ~Qv_BoxInactivePage;
    Qv_DoMethod(node->Member, Qv_UnhideObjectNested);
    // A stack that the layout has placed lays the new page out, even when
    // its first drawing has not come yet: a drawing refused or queued by
    // then would leave the page where it was made.
    if ((self->LaidOut || self->Placed) && self->Box) {
      // The place is copied out first because the size pass writes to this same box; the group is
      // then put back exactly where it was, which places the new page inside it.
      Qv_ObjectBox *box = self->Box;
      const LONG x = box->X, y = box->Y, w = box->Width, h = box->Height;
      Qv_DoMethod(self->Header.Handle, Qv_AskObjectSize);
      Qv_DoMethod(self->Header.Handle, Qv_SetObjectBox, x, y, w, h);
      // Drawing starts at the top-most object, not at this group.
      Qv_DoMethod(Qv_GetTopMostObject(self->Header.Handle), Qv_DrawObject);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Drag and drop

// The member under the point, or 0; its box in *box when asked.
ULONG MemberAt(Qv_GroupObject *self, LONG x, LONG y, Qv_ObjectBox **box = nullptr) {
  // Walks in list order, so the first match wins where boxes overlap. Hidden members are skipped
  // since they take no room. The ranges are half open: X 10 with width 20 covers 10 to 29, and 30
  // belongs to the next member.
  ListGuard hold(self);
  for (GroupNode *n = FirstNode(self); n; n = NextNode(n)) {
    Qv_ObjectBox *b = n->Box;
    if (!b || (b->Flags & Qv_BoxHidden)) continue;
    if (x >= b->X && y >= b->Y && x < b->X + b->Width && y < b->Y + b->Height) {
      if (box) *box = b;
      return n->Member;
    }
  }
  return 0;
}

// A two-pixel XOR bar across the group before the member at the point (or
// after the last): drawn twice at the same place it vanishes.
void DrawInsertionMarker(Qv_GroupObject *self, LONG x, LONG y) {
  Qv_ObjectBox *box = self->Box;
  if (!box) return;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return;
  const bool horizontal = qv::group::IsHorizontal(self);
  Qv_ObjectBox *at = nullptr;
  MemberAt(self, x, y, &at);
  Qv_ObjectBox *last = nullptr;
  {
    // MemberAt has released the list lock by now, so it can be taken again for the last member.
    ListGuard hold(self);
    if (GroupNode *n = LastNode(self)) last = n->Box;
  }
  LONG edge;
  // A member at X 50 puts the bar on columns 49 and 50. Past a last member with X 50 and width 30
  // the edge is 80, giving columns 79 and 80. An empty group uses its own near edge.
  if (at) edge = horizontal ? at->X : at->Y;
  else if (last) edge = horizontal ? last->X + last->Width : last->Y + last->Height;
  else edge = horizontal ? box->X : box->Y;
  const ULONG mode = GetDrMd(di->rp);
  SetDrMd(di->rp, COMPLEMENT);
  SetAPen(di->rp, 1);
  // RectFill includes both corners, hence the -1 on the far side of the group's box.
  if (horizontal) RectFill(di->rp, edge - 1, box->Y, edge, box->Y + box->Height - 1);
  else RectFill(di->rp, box->X, edge - 1, box->X + box->Width - 1, edge);
  SetDrMd(di->rp, mode);
  Qv_UnlockDrawInfo(handle);
}

// A stacked group offers the message to its shown page alone: the hidden
// pages share its box, and a panel dropped on one would vanish from view.
IPTR Group_Drag(Qv_GroupObject *self, ULONG id, IPTR *args) {
  // Members are asked first, and a nonzero answer ends the search, so the innermost group that
  // accepts drops gets the message. The group itself steps in after its members decline, and
  // answers with its own handle.
  if (IsStacked(self)) {
    if (ULONG active = ActiveMember(self)) {
      if (IPTR taken = Qv_DoMethodA(active, id, args)) return taken;
    }
  } else {
    for (ULONG member : MemberSnapshot(self)) {
      if (IPTR taken = Qv_DoMethodA(member, id, args)) return taken;
    }
  }
  const LONG x = Qv_WordToLONG(args[1]), y = Qv_WordToLONG(args[2]);
  Qv_ObjectBox *box = self->Box;
  // Requires both AcceptDrops and a point inside the group's box; otherwise the 0 lets an
  // enclosing group go on asking.
  if (!self->AcceptDrops || !box) return 0;
  if (x < box->X || y < box->Y || x >= box->X + box->Width || y >= box->Y + box->Height) return 0;
  Qv_DoNotify(self->Header.Handle, id, args[0], args[1], args[2]);
  DrawInsertionMarker(self, x, y);
  return self->Header.Handle;
}

// ---------------------------------------------------------------------------
// Change brackets and highlighting

IPTR Group_EndChange(Qv_GroupObject *self, IPTR noRelayout) {
  // The counter is 1 while no bracket is open, and each begin lowers it. Two nested begins give 0
  // and -1; the first end returns to 0 and does nothing, the second reaches 1 and lays out once. A
  // nonzero argument skips that layout.
  self->ChangeCounter = static_cast<BYTE>(self->ChangeCounter + 1);
  if (self->ChangeCounter == 1 && static_cast<ULONG>(noRelayout) == 0) qv::group::Relayout(self);
  return static_cast<IPTR>(static_cast<SIPTR>(self->ChangeCounter));
}

// Changes just the flag and asks for a redraw; sizes and places stay as they are.
IPTR Group_Highlight(Qv_GroupObject *self, bool on) {
  self->Highlighted = on ? 1 : 0;
  Qv_DoMethod(self->Header.Handle, Qv_DrawObject);
  return 0;
}

// The member under the point answers first; the group's own tooltip after.
IPTR Group_ToolTipAt(Qv_GroupObject *self, IPTR *args) {
  if (ULONG member = MemberAt(self, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]))) {
    if (IPTR text = Qv_DoMethodA(member, Qv_GetToolTipAt, args)) return text;
  }
  return SuperDo(self, Qv_GetToolTipAt, args);
}

// The group's own name is tried before those of its members. A member that is a group runs this
// same search, so the lookup goes depth first.
IPTR Group_FindByName(Qv_GroupObject *self, IPTR *args) {
  if (IPTR own = SuperDo(self, Qv_FindObjectByName, args)) return own;
  for (ULONG member : MemberSnapshot(self)) {
    if (IPTR found = Qv_DoMethodA(member, Qv_FindObjectByName, args)) {
      return Qv_GetTopMostObject(static_cast<ULONG>(found));
    }
  }
  return 0;
}

// Select / deselect at a point: to the member under it (in a stacked group
// to the active member).
IPTR Group_AtPoint(Qv_GroupObject *self, ULONG id, IPTR *args) {
  // The active page is used without testing the point against its box. With no member found the
  // answer is 0 and nothing is sent.
  const ULONG member =
      IsStacked(self) ? ActiveMember(self) : MemberAt(self, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]));
  return member ? Qv_DoMethodA(member, id, args) : 0;
}

// Open and close, select and deselect: to every member, or to the active
// member of a stacked group.
void Group_PassOn(Qv_GroupObject *self, ULONG id, IPTR *args) {
  if (IsStacked(self)) {
    if (ULONG active = ActiveMember(self)) Qv_DoMethodA(active, id, args);
    return;
  }
  ForEachMember(self, id, args);
}

// NewList must run before other list calls, as it builds the end markers FirstNode and LastNode
// rely on. The counter starts at 1, meaning no change bracket is open. Failure to allocate the
// mutex is reported as false.
bool Group_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_GroupObject *self = GroupOf(obj);
  NewList(&self->Members);
  self->Alignment = Qv_AlignCentre;
  self->ChangeCounter = 1;
  self->ListLock = new (std::nothrow) std::mutex;
  return self->ListLock != nullptr;
}

// The members go with the group.
void Group_Release(Qv_Object *obj) {
  Qv_GroupObject *self = GroupOf(obj);
  if (!self->Members.lh_Head) return;  // Setup did not run
  // Members are taken off the head one at a time and disposed with the list lock released, since
  // disposal runs the member's own code. The parent link is cleared and the node freed first, so
  // nothing refers to the node when the member goes.
  for (;;) {
    GroupNode *n;
    {
      ListGuard hold(self);
      n = FirstNode(self);
      if (n) Remove(&n->Link);
    }
    if (!n) break;
    if (n->Box) __atomic_store_n(&n->Box->Parent, 0, __ATOMIC_RELEASE);
    const ULONG member = n->Member;
    FreeVec(n);
    Qv_DisposeObject(member);
  }
  self->Active = self->Cursor = nullptr;
  if (self->Clip) DisposeRegion(self->Clip);
  self->Clip = nullptr;
  // The mutex goes last because the loop above still locks it. Nulling the pointer makes a later
  // ListGuard do nothing.
  delete self->ListLock;
  self->ListLock = nullptr;
}

IPTR Qv_DoGroupClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_GroupObject *self = GroupOf(obj);
  // A call without arguments reads zeros instead of a null pointer. The array is shared by all
  // such calls, so handlers must treat it as read-only.
  static IPTR zeros[8] = {};
  if (!args) args = zeros;
  switch (id) {
    // Layout and drawing (GroupLayout.cpp).
    case Qv_AskObjectSize: return qv::group::AskSize(self);
    case Qv_SetObjectBox: return qv::group::PlaceMembers(self, args);
    case Qv_DrawObject: return qv::group::Draw(self);
    case Qv_HandleIDCMP: return qv::group::HandleInput(self, args);
    case Qv_SetVirtualX:
      // The box stores scroll positions negated: a content offset of 40 is kept as ScrollX -40.
      // Setting one axis reads the other back with its sign turned, so that it stays where it is.
      return qv::group::ScrollTo(self, Qv_WordToLONG(args[0]), self->Box ? -self->Box->ScrollY : 0);
    case Qv_SetVirtualY:
      qv::group::ScrollTo(self, self->Box ? -self->Box->ScrollX : 0, Qv_WordToLONG(args[0]));
      // Answers with the offset the box holds after scrolling, not with the requested one.
      return self->Box ? static_cast<IPTR>(static_cast<SIPTR>(-self->Box->ScrollY)) : 0;
    case Qv_SetVirtualXY: qv::group::ScrollTo(self, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1])); return 0;
    case Qv_GetVirtualX: return self->Box ? static_cast<IPTR>(static_cast<SIPTR>(-self->Box->ScrollX)) : 0;
    case Qv_GetVirtualY: return self->Box ? static_cast<IPTR>(static_cast<SIPTR>(-self->Box->ScrollY)) : 0;
    case Qv_SetVirtualWidth: {
      const LONG w = Qv_WordToLONG(args[0]);
      // The content is not made smaller than its minimum: with a minimum of 200, a request for 150
      // stores 200.
      self->LastWidth = w > self->LastMinWidth ? w : self->LastMinWidth;
      return 0;
    }
    case Qv_SetVirtualHeight: {
      const LONG h = Qv_WordToLONG(args[0]);
      self->LastHeight = h > self->LastMinHeight ? h : self->LastMinHeight;
      return 0;
    }
    case Qv_GetVirtualWidth: {
      const LONG boxWidth = self->Box ? self->Box->Width : 0;
      // Content narrower than the box reports the box width, so the result is never less than the
      // visible part.
      return static_cast<IPTR>(self->LastWidth > boxWidth ? self->LastWidth : boxWidth);
    }
    case Qv_GetVirtualHeight: {
      const LONG boxHeight = self->Box ? self->Box->Height : 0;
      return static_cast<IPTR>(self->LastHeight > boxHeight ? self->LastHeight : boxHeight);
    }
    case Qv_GetGroupWidth: return self->Box ? static_cast<IPTR>(self->Box->Width) : 0;
    case Qv_GetGroupHeight: return self->Box ? static_cast<IPTR>(self->Box->Height) : 0;

    // Members.
    case Qv_AddHead: return Group_Insert(self, static_cast<ULONG>(args[0]), 0);
    case Qv_AddTail: return Group_Insert(self, static_cast<ULONG>(args[0]), 0xFFFFFFFFu);
    case Qv_InsertMember: return Group_Insert(self, static_cast<ULONG>(args[0]), args[1]);
    case Qv_InsertMemberAt:
      return Group_InsertAt(self, static_cast<ULONG>(args[0]), Qv_WordToLONG(args[1]), Qv_WordToLONG(args[2]));
    case Qv_Remove: return Group_Remove(self, static_cast<ULONG>(args[0]));
    case Qv_GetFirstItem:
    case Qv_GetLastItem: {
      ListGuard hold(self);
      GroupNode *n = id == Qv_GetFirstItem ? FirstNode(self) : LastNode(self);
      // Starting a walk sets the cursor, so the Group_Next call that follows finds its node
      // without a search.
      self->Cursor = n;
      return n ? n->Member : 0;
    }
    case Qv_GetNextItem: return Group_Next(self, static_cast<ULONG>(args[0]), true);
    case Qv_GetPrevItem: return Group_Next(self, static_cast<ULONG>(args[0]), false);
    case Qv_GetItemIndex: return Group_IndexOf(self, static_cast<ULONG>(args[0]));
    case Qv_GetItemAtIndex: {
      ListGuard hold(self);
      GroupNode *n = NodeAt(self, static_cast<ULONG>(args[0]));
      return n ? n->Member : 0;
    }
    case Qv_GetItemCount: {
      ListGuard hold(self);
      return self->Count & 0xFFFFu;
    }

    // Attributes.
    case Qv_SetGroupFrame: GroupAttributes::Set<Qv_SetGroupFrame>(obj, self->Frame, args[0]); return 0;
    case Qv_GetGroupFrame: return self->Frame;
    case Qv_SetGroupAlignment:
      GroupAttributes::Set<Qv_SetGroupAlignment>(obj, self->Alignment, args[0]);
      return self->Alignment;
    case Qv_SetActivePage: return Group_Activate(self, PageAt(self, static_cast<ULONG>(args[0])));
    // The two helpers lock one after the other, as the mutex cannot be nested. Without an active
    // page the answer is 0, the same as for the first page; Qv_GetActivePageObject tells the two
    // cases apart.
    case Qv_GetActivePage: {
      const ULONG active = ActiveMember(self);
      return active ? Group_IndexOf(self, active) : 0;
    }
    case Qv_SetActivePageObject: {
      GroupNode *n = PageOf(self, static_cast<ULONG>(args[0]));
      return n ? Group_Activate(self, n) : 0;
    }
    case Qv_GetActivePageObject: return ActiveMember(self);
    case Qv_SetGroupSameWidth: GroupAttributes::Set<Qv_SetGroupSameWidth>(obj, self->SameWidth, args[0]); return 0;
    case Qv_SetGroupSameHeight: GroupAttributes::Set<Qv_SetGroupSameHeight>(obj, self->SameHeight, args[0]); return 0;
    case Qv_SetGroupType:
      GroupAttributes::Set<Qv_SetGroupType>(obj, self->Type, args[0], 0, [self] {
        // Compares the whole value, so the frame changes for plain type 4 and not for combinations
        // such as 12 or 0x14.
        if (self->Type == Qv_GroupStacked) self->Frame = Qv_FrameNoLine;
      });
      return 0;
    case Qv_GetGroupType: return self->Type;
    case Qv_SetGroupFlags: GroupAttributes::Set<Qv_SetGroupFlags>(obj, self->Flags, args[0]); return 0;
    case Qv_GetGroupFlags: return self->Flags;
    case Qv_SetGroupAcceptDrops:
      GroupAttributes::Set<Qv_SetGroupAcceptDrops>(obj, self->AcceptDrops, args[0]);
      return self->AcceptDrops;
    case Qv_GetGroupAcceptDrops: return self->AcceptDrops;
    case Qv_SetGroupSelectedFrame:
      GroupAttributes::Set<Qv_SetGroupSelectedFrame>(obj, self->SelectedFrame, args[0]);
      return 0;
    case Qv_SetGroupHighlightFrame:
      GroupAttributes::Set<Qv_SetGroupHighlightFrame>(obj, self->HighlightFrame, args[0]);
      return 0;
    case Qv_HighlightGroup: return Group_Highlight(self, true);
    case Qv_UnhighlightGroup: return Group_Highlight(self, false);
    case Qv_BeginGroupChange:
      // Opens a bracket that Group_EndChange must close; the signed byte may go below zero when
      // brackets nest.
      self->ChangeCounter = static_cast<BYTE>(self->ChangeCounter - 1);
      return static_cast<IPTR>(static_cast<SIPTR>(self->ChangeCounter));
    case Qv_EndGroupChange: return Group_EndChange(self, args[0]);
    case Qv_SetGroupSpacing: GroupAttributes::Set<Qv_SetGroupSpacing>(obj, self->Spacing, args[0]); return args[0];
    case Qv_GetGroupSpacing: return static_cast<IPTR>(static_cast<SIPTR>(self->Spacing));
    case Qv_SetGroupBorder: GroupAttributes::Set<Qv_SetGroupBorder>(obj, self->Border, args[0]); return args[0];
    case Qv_GetGroupBorder: return static_cast<IPTR>(static_cast<SIPTR>(self->Border));

    // Root methods a group extends.
    case Qv_SetDrawInfo:
      // The group takes the new draw info itself before its members do.
      SuperDo(self, id, args);
      ForEachMember(self, id, args);
      return 0;
    case Qv_OpenObject:
    case Qv_CloseObject: Group_PassOn(self, id, args); return 0;
    case Qv_SelectObject:
    case Qv_DeselectObject:
      // The group records its own state even when a stacked group has no active page to pass the
      // message to.
      self->Selected = id == Qv_SelectObject ? 1 : 0;
      Group_PassOn(self, id, args);
      return 0;
    case Qv_SelectObjectAt:
    case Qv_DeselectObjectAt: return Group_AtPoint(self, id, args);
    case Qv_UnhideObjectNested:
    case Qv_HideObjectNested:
    case Qv_SetLightColour:
    case Qv_SetDarkColour:
    case Qv_SetObjectColour:
    case Qv_EnableObject:
    case Qv_DisableObject:
    case Qv_ShowObject:
    case Qv_HideObject:
    case Qv_SetObjectLock:
    case Qv_SetMenuItemOwner:
      // Members go first, and the result is the superclass's answer for the group itself. Hidden
      // pages of a stack are included, so colours, locks and hide counts stay in step across all
      // members.
      ForEachMember(self, id, args);
      return SuperDo(self, id, args);
    case Qv_StoreChildObjects:
      // The id changes on the way down: the request to store the children becomes a request to
      // each member to store itself.
      ForEachMember(self, Qv_StoreObject, args);
      return 1;
    case Qv_StoreChildObjectsAlt:
      for (ULONG member : MemberSnapshot(self)) Qv_DoMethod(member, Qv_VisitChild);
      return 1;
    case Qv_FindObjectByName: return Group_FindByName(self, args);
    case Qv_SetClipRegion:
      // As with draw info, the group's own region is set before the members receive theirs.
      SuperDo(self, id, args);
      ForEachMember(self, id, args);
      return 0;
    case Qv_GetToolTipAt: return Group_ToolTipAt(self, args);
    case Qv_StartDrag:
    case Qv_DragOver:
    case Qv_DragDrop: return Group_Drag(self, id, args);
    case Qv_WindowScreenWord: ForEachMember(self, id, args); return 1;
    case Qv_GroupIgnored: return 0;
    default: return SuperDo(self, id, args);
  }
}

// Ties the handlers above to the class. InstanceSize has to cover the whole Qv_GroupObject, since
// GroupOf casts the instance to it.
constexpr qv::ClassInfo kGroupInfo{.Name = "Group",
                                   .Super = "Root",
                                   .ClassID = Qv_GroupClassID,
                                   .InstanceSize = sizeof(Qv_GroupObject),
                                   .Do = Qv_DoGroupClassMethod,
                                   .Methods = Qv_GroupMethods,
                                   .Setup = Group_Setup,
                                   .Release = Group_Release,
                                   .SortNumber = 1,
                                   .Credit = "Vellichrome toolkit"};
using GroupClass = qv::ClassOf<kGroupInfo>;

}  // namespace

namespace qv::group {

// Asks the object through a method, so it works for members of other classes too. Handle 0 gives
// null.
Qv_ObjectBox *BoxOf(ULONG object) {
  return object ? Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)) : nullptr;
}

// Masks off the stacked and virtual bits first: type 10, horizontal and virtual, gives 2 and
// counts as horizontal, while type 4 gives 0 and does not.
bool IsHorizontal(const Qv_GroupObject *self) { return (self->Type & 0x03) == Qv_GroupHorizontal; }

// The semaphore comes from the object's lock attribute, which Group_Insert hands down from parent
// to member. Without one there is nothing to wait for and ok is true. After a failed attempt lock
// is nulled, so the destructor does not release what was not obtained; callers must test ok.
GroupLock::GroupLock(Qv_GroupObject *self, ULONG tries) {
  lock = Qv_WordToPtr<Qv_Semaphore>(Qv_DoMethod(self->Header.SuperHandle, Qv_GetObjectLock));
  ok = !lock || Qv_ObtainSemaphore(lock, tries);
  if (!ok) lock = nullptr;
}

GroupLock::~GroupLock() {
  if (lock) Qv_ReleaseSemaphore(lock);
}

// These give the layout code the same walk as here, and the same rule: hold the list lock while
// using the nodes.
GroupNode *First(Qv_GroupObject *self) { return FirstNode(self); }
GroupNode *Next(GroupNode *node) { return NextNode(node); }

}  // namespace qv::group

ULONG Qv_InitGroupClass(Qv_GlobalData *gd) { return GroupClass::Init(gd); }
void Qv_CleanupGroupClass() { GroupClass::Cleanup(); }
