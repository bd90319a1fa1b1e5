// ListTree: the scrollable list and tree view (see ListTree.h, which
// declares its methods).
#include "Qv/ListTree.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Scroller.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"
#include "host/windows/vkeys.h"

namespace {

// The selected rows and their lock (a leaf: nothing is called under it).
struct Selection {
  std::mutex lock;
  std::vector<IPTR> rows;
};

struct Qv_ListTreeObject {
  Qv_Object Header;
  ULONG Mode;
  ULONG ActiveNode;
  ULONG ActiveItem;
  Selection *Selected;    // owned
  Region *Clip;           // the inner box, set on the rows
  LONG ScrollStep;
};

using ListTreeAttributes = qv::Attributes<Qv_ListTreeMethods>;

constexpr UBYTE kListFrame = 18;
constexpr LONG kWheelNotch = 120;
constexpr LONG kStepsPerNotch = 3;
constexpr LONG kMaximumSize = 0x7FFF;

Qv_ListTreeObject *ListOf(Qv_Object *obj) { return reinterpret_cast<Qv_ListTreeObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

template <ULONG Id>
IPTR SetActive(Qv_ListTreeObject *self, ULONG &field, IPTR value) {
  ListTreeAttributes::Set<Id>(&self->Header, field, value);
  return field;
}

// Tells the rows that left the selection, after its lock was released.
void TellDeselected(Qv_ListTreeObject *self, const std::vector<IPTR> &rows) {
  if (self->Mode & Qv_ListTreeRecords) return;
  for (IPTR row : rows) Qv_DoMethod(static_cast<ULONG>(row), Qv_DeselectObject);
}

IPTR ClearSelection(Qv_ListTreeObject *self) {
  std::vector<IPTR> left;
  {
    std::lock_guard<std::mutex> guard(self->Selected->lock);
    left.swap(self->Selected->rows);
  }
  TellDeselected(self, left);
  return 0;
}

IPTR AddToSelection(Qv_ListTreeObject *self, IPTR row) {
  std::lock_guard<std::mutex> guard(self->Selected->lock);
  auto &rows = self->Selected->rows;
  if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  return 1;
}

IPTR RemoveFromSelection(Qv_ListTreeObject *self, IPTR row) {
  {
    std::lock_guard<std::mutex> guard(self->Selected->lock);
    auto &rows = self->Selected->rows;
    auto found = std::find(rows.begin(), rows.end(), row);
    if (found == rows.end()) return 0;
    rows.erase(found);
  }
  TellDeselected(self, {row});
  return 1;
}

IPTR FirstSelected(Qv_ListTreeObject *self) {
  std::lock_guard<std::mutex> guard(self->Selected->lock);
  return self->Selected->rows.empty() ? 0 : self->Selected->rows.front();
}

IPTR NextSelected(Qv_ListTreeObject *self, IPTR row) {
  std::lock_guard<std::mutex> guard(self->Selected->lock);
  auto &rows = self->Selected->rows;
  auto found = std::find(rows.begin(), rows.end(), row);
  if (found == rows.end() || ++found == rows.end()) return 0;
  return *found;
}

IPTR DisposeMembers(Qv_ListTreeObject *self) {
  const ULONG part = self->Header.SuperHandle;
  ClearSelection(self);
  self->ActiveItem = self->ActiveNode = 0;
  Qv_DoMethod(part, Qv_BeginGroupChange);
  while (ULONG member = static_cast<ULONG>(Qv_DoMethod(part, Qv_GetFirstItem))) {
    Qv_DoMethod(part, Qv_Remove, member);
    Qv_DisposeObject(member);
  }
  Qv_DoMethod(part, Qv_SetVirtualXY, 0, 0);
  Qv_DoMethod(part, Qv_EndGroupChange);
  return 1;
}

// The rows draw only inside the list's frame, however far they scroll.
void ClipRows(Qv_ListTreeObject *self) {
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(self->Header.Handle);
  if (!box || !measuring) return;
  if (!self->Clip) self->Clip = NewRegion();
  if (!self->Clip) return;
  const LONG fx = static_cast<LONG>(measuring->frameWidth), fy = static_cast<LONG>(measuring->frameHeight);
  ClearRegion(self->Clip);
  Rectangle r{static_cast<WORD>(box->X + fx), static_cast<WORD>(box->Y + fy),
              static_cast<WORD>(box->X + box->Width - fx - 1), static_cast<WORD>(box->Y + box->Height - fy - 1)};
  OrRectRegion(self->Clip, &r);
  const ULONG part = self->Header.SuperHandle;
  for (ULONG m = static_cast<ULONG>(Qv_DoMethod(part, Qv_GetFirstItem)); m;
       m = static_cast<ULONG>(Qv_DoMethod(part, Qv_GetNextItem, m))) {
    Qv_DoMethod(m, Qv_SetClipRegion, self->Clip);
  }
}

// The farthest the content scrolls: its height less the list's.
LONG MostTop(Qv_ListTreeObject *self) {
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  const LONG content = static_cast<LONG>(Qv_DoMethod(self->Header.SuperHandle, Qv_GetVirtualHeight));
  return std::max<LONG>(content - (box ? box->Height : 0), 0);
}

LONG Top(Qv_ListTreeObject *self) { return Qv_WordToLONG(Qv_DoMethod(self->Header.SuperHandle, Qv_GetVirtualY)); }

// Scrolls the content to `top`, never past it; the list's own dispatcher
// tells the new place to a scroll bar that follows it.
IPTR ScrollTo(Qv_ListTreeObject *self, LONG top) {
  const LONG wanted = std::clamp<LONG>(top, 0, MostTop(self));
  if (wanted != Top(self)) Qv_DoMethod(self->Header.Handle, Qv_SetVirtualY, wanted);
  return 1;
}

// Tells the place the content scrolled to, so that a scroll bar follows.
void TellTop(Qv_ListTreeObject *self) { Qv_DoNotify(self->Header.Handle, Qv_SetVirtualY, Top(self)); }

// Scrolls by whole steps, three a notch, never past the content.
IPTR Wheel(Qv_ListTreeObject *self, const Qv_InputEvent *event) {
  if (!Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) return 2;
  const LONG notches = static_cast<WORD>(event->Code) / kWheelNotch;
  return ScrollTo(self, Top(self) - notches * kStepsPerNotch * self->ScrollStep);
}

// The arrow keys scroll by a step, the page keys by the list's height (less
// a step, so that a row stays in view), Home and End to the ends - for the
// list under the pointer, as the wheel does.
IPTR Key(Qv_ListTreeObject *self, const Qv_InputEvent *event) {
  if (!Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) return 2;
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  const LONG page = std::max<LONG>((box ? box->Height : 0) - self->ScrollStep, self->ScrollStep);
  const LONG top = Top(self);
  switch (static_cast<ULONG>(event->Code)) {
    case QvVK_Up: return ScrollTo(self, top - self->ScrollStep);
    case QvVK_Down: return ScrollTo(self, top + self->ScrollStep);
    case QvVK_PageUp: return ScrollTo(self, top - page);
    case QvVK_PageDown: return ScrollTo(self, top + page);
    case QvVK_Home: return ScrollTo(self, 0);
    case QvVK_End: return ScrollTo(self, MostTop(self));
    default: return 2;
  }
}

ULONG MakeListTreePart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVirtual | Qv_GroupVertical, Qv_SetGroupFrame, kListFrame,
                         Qv_SetGroupAlignment, 0, Qv_SetBackgroundColour, Qv_ListBackgroundColour);
}

bool ListTree_Setup(Qv_Object *obj, TagItem *) {
  Qv_ListTreeObject *self = ListOf(obj);
  self->Selected = new (std::nothrow) Selection;
  self->ScrollStep = 16;
  return self->Selected != nullptr;
}

void ListTree_Release(Qv_Object *obj) {
  Qv_ListTreeObject *self = ListOf(obj);
  if (self->Selected) ClearSelection(self);
  delete self->Selected;
  self->Selected = nullptr;
  // The part, and with it every row, is disposed after this: the rows must
  // not keep a region that is gone.
  if (self->Clip) {
    Qv_DoMethod(obj->SuperHandle, Qv_SetClipRegion, 0);
    DisposeRegion(self->Clip);
    self->Clip = nullptr;
  }
}

IPTR Qv_DoListTreeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ListTreeObject *self = ListOf(obj);
  switch (id) {
    case Qv_SetListTreeActiveNode: return SetActive<Qv_SetListTreeActiveNode>(self, self->ActiveNode, args[0]);
    case Qv_GetListTreeActiveNode: return self->ActiveNode;
    case Qv_SetListTreeActiveItem: return SetActive<Qv_SetListTreeActiveItem>(self, self->ActiveItem, args[0]);
    case Qv_GetListTreeActiveItem: return self->ActiveItem;
    case Qv_DisposeListMembers: return DisposeMembers(self);
    case Qv_SetListTreeMultiSelect:
      ListTreeAttributes::Set<Qv_SetListTreeMultiSelect>(obj, self->Mode, args[0]);
      return self->Mode;
    case Qv_GetListTreeMultiSelect: return self->Mode;
    case Qv_GetFirstSelected: return FirstSelected(self);
    case Qv_GetNextSelected: return NextSelected(self, args[0]);
    case Qv_ClearSelection: return ClearSelection(self);
    case Qv_AddToSelection: return AddToSelection(self, args[0]);
    case Qv_RemoveFromSelection: return RemoveFromSelection(self, args[0]);
    case Qv_SetListTreeScrollStep:
      ListTreeAttributes::Set<Qv_SetListTreeScrollStep>(obj, self->ScrollStep, args[0]);
      return static_cast<IPTR>(self->ScrollStep);
    case Qv_GetListTreeScrollStep: return static_cast<IPTR>(self->ScrollStep);
    case Qv_SelectObject:
    case Qv_DeselectObject: return 0;
    case Qv_AskObjectSize: {
      // A scroll area grows as far as it is given room, whatever its rows need.
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      if (Qv_ObjectBox *box = BoxOf(obj->Handle)) box->MaxWidth = box->MaxHeight = kMaximumSize;
      return result;
    }
    case Qv_SetObjectBox: {
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      ClipRows(self);
      return result;
    }
    case Qv_SetVirtualY:
    case Qv_SetVirtualXY: {
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      TellTop(self);
      return result;
    }
    case Qv_HandleIDCMP: {
      const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
      if (event && event->Class == QvIDCMP_MouseWheel) return Wheel(self, event);
      // The rows answer first: a key they take is theirs.
      const IPTR used = Qv_DoMethodA(obj->SuperHandle, id, args);
      if (used == 2 && event && event->Class == QvIDCMP_KeyDown) return Key(self, event);
      return used;
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kListTreeInfo{.Name = "ListTree",
                                      .Super = "Group",
                                      .ClassID = Qv_ListTreeClassID,
                                      .InstanceSize = sizeof(Qv_ListTreeObject),
                                      .Do = Qv_DoListTreeClassMethod,
                                      .Methods = Qv_ListTreeMethods,
                                      .Setup = ListTree_Setup,
                                      .Release = ListTree_Release,
                                      .MakeSuper = MakeListTreePart};
using ListTreeClass = qv::ClassOf<kListTreeInfo>;
}  // namespace

ULONG Qv_InitListTreeClass(Qv_GlobalData *gd) { return ListTreeClass::Init(gd); }
void Qv_CleanupListTreeClass() { ListTreeClass::Cleanup(); }

void Qv_WireListScrollBar(ULONG list, ULONG bar) {
  if (!list || !bar) return;
  Qv_AddNotify(list, Qv_SetVirtualHeight, Qv_EveryValue, bar, 2, Qv_SetScrollerTotal, Qv_TriggerValue);
  Qv_AddNotify(list, Qv_GroupBoxHeight, Qv_EveryValue, bar, 2, Qv_SetScrollerVisible, Qv_TriggerValue);
  Qv_AddNotify(list, Qv_SetListTreeScrollStep, Qv_EveryValue, bar, 2, Qv_SetScrollerStep, Qv_TriggerValue);
  Qv_AddNotify(list, Qv_SetVirtualY, Qv_EveryValue, bar, 2, Qv_SetScrollerTop, Qv_TriggerValue);
  Qv_AddNotify(bar, Qv_SetScrollerTop, Qv_EveryValue, list, 2, Qv_SetVirtualY, Qv_TriggerValue);
  // The bar takes the list's step now: a step that never changes (a
  // tree's rows as high as the first step) is never told.
  Qv_DoMethod(bar, Qv_SetScrollerStep, Qv_DoMethod(list, Qv_GetListTreeScrollStep));
}
