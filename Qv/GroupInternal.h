// The Group instance and the helpers its two source files share
// (Group.cpp: members and attributes; GroupLayout.cpp: sizes, placing,
// drawing, input and scrolling). Not for other classes: they use the
// methods of Qv/Group.h.
#pragma once

#include <mutex>

#include "Qv/Group.h"
#include "Qv/main.h"
#include "host/exec/exec.h"

struct Region;

namespace qv::group {

// One member: list links, the member, its geometry record, self pointer.
struct GroupNode {
  Node Link;
  ULONG Member;
  Qv_ObjectBox *Box;
  GroupNode *Self;
};

// Who may touch the member list: its links (Members, Active, Cursor,
// Count) are read and changed under the list lock, a leaf held for the
// list work alone and never while a member's method runs; a walk that calls
// out copies the members first (Group.cpp, MemberSnapshot). The walks of
// the size, placing, drawing and input passes (GroupLayout.cpp) read the
// links without it: they run in a window on its thread, the only one that
// changes that window's groups (other threads post their changes there,
// Window.h). Groups outside windows (the App's, a Screen's) are changed
// from any thread: opening a progress window adds it to the screen while
// the main thread walks the screen's windows.
struct Qv_GroupObject {
  Qv_Object Header;           // Header.SuperHandle: the group's Root part
  List Members;               // GroupNode
  std::mutex *ListLock;       // the member list's lock (made by Setup)
  GroupNode *Active;          // last inserted, or the page shown
  Qv_ObjectBox *Box;          // own geometry record, cached by the first size pass
  Region *Clip;               // own clip region for overflowing members
  GroupNode *Cursor;          // node returned last by the walking methods
  ULONG Flags;                // Qv_GroupFixedBox
  ULONG Count;                // member count in the low 16 bits
  LONG LastMinWidth, LastMinHeight, LastWidth, LastHeight;  // content size of virtual groups
  LONG Border;
  LONG Spacing;
  UBYTE Frame, SelectedFrame, HighlightFrame;
  UBYTE SameWidth, SameHeight;
  UBYTE Alignment;
  UBYTE LaidOut;
  UBYTE Placed;                // a stack the layout has given its box
  UBYTE Type;
  UBYTE AcceptDrops;
  UBYTE Highlighted;
  UBYTE Notifying;
  UBYTE Selected;
  BYTE ChangeCounter;         // below 1: member changes do not re-lay out
  UBYTE ClipActive;           // Clip is set on the members
};

// The group lock (the object lock of the Root part) when one is set.
struct GroupLock {
  GroupLock(Qv_GroupObject *self, ULONG tries);
  ~GroupLock();
  GroupLock(const GroupLock &) = delete;
  GroupLock &operator=(const GroupLock &) = delete;
  Qv_Semaphore *lock = nullptr;
  bool ok = true;
};

Qv_ObjectBox *BoxOf(ULONG object);
bool IsHorizontal(const Qv_GroupObject *self);
GroupNode *First(Qv_GroupObject *self);
GroupNode *Next(GroupNode *node);

IPTR AskSize(Qv_GroupObject *self);
IPTR PlaceMembers(Qv_GroupObject *self, IPTR *args);
IPTR Draw(Qv_GroupObject *self);
IPTR HandleInput(Qv_GroupObject *self, IPTR *args);
IPTR ScrollTo(Qv_GroupObject *self, LONG x, LONG y);
// Re-lays the group and its ancestors out after a member change.
void Relayout(Qv_GroupObject *self);

}  // namespace qv::group
