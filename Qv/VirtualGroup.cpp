// VirtualGroup: a virtual group between two Scrollers (see VirtualGroup.h).
#include "Qv/VirtualGroup.h"

#include <algorithm>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Scroller.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG kOuterFrame = 18;
// Starting figures for both Scrollers. The notifications tied in Build replace them once the
// content reports its virtual size and its box, so code must not take 1000 or 50 for real
// measurements.
constexpr LONG kInitialTotal = 1000, kInitialVisible = 50;
// Width of the Space that ends the horizontal Scroller's row. It is a fixed number and does not
// follow the vertical Scroller's laid out width.
constexpr LONG kCornerGap = 16;

// Header has to stay the first member, because VirtualOf casts the object pointer straight to this
// type. The ULONG members that name objects are handles, reached through Qv_DoMethod.
struct Qv_VirtualGroupObject {
  Qv_Object Header;
  ULONG Content, HScroller, VScroller, Holder, HRow, VColumn;
  ULONG HStandIn, VStandIn;  // keep a hidden Scroller's room
  ULONG HObject, VObject;   // beside the Scrollers, 0 none
  // The member last hit by a left press in the content. HandleInput deselects it when a press hits
  // another one.
  ULONG LastSelected;
  // Qv_HideVirtualScrollers and its relatives act on HRow and VColumn and leave these flags alone,
  // so the two ways of hiding are tracked apart.
  UBYTE HHidden, VHidden;   // hidden by Qv_UpdateVirtualScrollers
  LONG VStepRule;           // -1: one content row a step
};

Qv_VirtualGroupObject *VirtualOf(Qv_Object *obj) { return reinterpret_cast<Qv_VirtualGroupObject *>(obj); }
IPTR SuperDo(Qv_VirtualGroupObject *self, ULONG id, IPTR *args) { return Qv_DoMethodA(self->Header.SuperHandle, id, args); }
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// The Scroller takes the position first, so that the content moves only as
// far as the Scroller allows.
IPTR ScrollOne(Qv_VirtualGroupObject *self, bool horizontal, LONG position) {
  const ULONG handle = self->Header.Handle;
  const ULONG scroller = horizontal ? self->HScroller : self->VScroller;
  // Those watching this object are given the position asked for, not the one read back from the
  // Scroller below.
  Qv_DoNotify(handle, horizontal ? Qv_SetVirtualX : Qv_SetVirtualY, position);
  Qv_DoMethod(scroller, Qv_SetScrollerTop, position);
  // Read back because the Scroller may keep another value: if 2000 was asked for and it settles at
  // 950, the content goes to 950 and the two agree.
  const LONG top = Qv_WordToLONG(Qv_DoMethod(scroller, Qv_GetScrollerTop));
  return Qv_DoMethod(self->Content, horizontal ? Qv_SetVirtualX : Qv_SetVirtualY, top);
}

IPTR ScrollBoth(Qv_VirtualGroupObject *self, LONG x, LONG y) {
  const ULONG handle = self->Header.Handle;
  // Build ties each Scroller's top to a one-direction scroll of this object, so setting two
  // Scrollers can move the content twice. Both are set inside a group change, and the final
  // position then goes to the content in one Qv_SetVirtualXY.
  Qv_DoMethod(self->Content, Qv_BeginGroupChange);
  Qv_DoNotify(handle, Qv_SetVirtualX, x);
  Qv_DoNotify(handle, Qv_SetVirtualY, y);
  Qv_DoMethod(self->HScroller, Qv_SetScrollerTop, x);
  Qv_DoMethod(self->VScroller, Qv_SetScrollerTop, y);
  Qv_DoMethod(self->Content, Qv_EndGroupChange, 1);
  return Qv_DoMethod(self->Content, Qv_SetVirtualXY, Qv_WordToLONG(Qv_DoMethod(self->HScroller, Qv_GetScrollerTop)),
                     Qv_WordToLONG(Qv_DoMethod(self->VScroller, Qv_GetScrollerTop)));
}

// Hides or shows a Scroller once, remembering it in *hidden; true when it
// changed. A hidden Scroller leaves its stand-in in its place, as wide (a
// vertical one) or as high (a horizontal one) as the Scroller was laid
// out: the content keeps its box and place whether or not a Scroller shows.
bool ShowScroller(ULONG scroller, ULONG standIn, bool vertical, UBYTE *hidden, bool show) {
  // Nothing to do when the state already fits: with *hidden 0 and show true, both sides are true
  // and the call returns false. This keeps the nested hide and unhide calls paired.
  if (show == !*hidden) return false;
  if (show) {
    Qv_DoMethod(standIn, Qv_HideObjectNested);
    Qv_DoMethod(scroller, Qv_UnhideObjectNested);
  } else {
    if (const Qv_ObjectBox *b = BoxOf(scroller)) {
      const LONG side = vertical ? std::max(b->Width, b->MinWidth) : std::max(b->Height, b->MinHeight);
      Qv_DoMethod(standIn, vertical ? Qv_SetObjectWidth : Qv_SetObjectHeight, side > 0 ? side : Qv_SpaceFixedZero);
    }
    Qv_DoMethod(scroller, Qv_HideObjectNested);
    Qv_DoMethod(standIn, Qv_UnhideObjectNested);
  }
  *hidden = show ? 0 : 1;
  return true;
}

// A Scroller shows while its direction has something to scroll: the
// content is larger than its box.
IPTR UpdateScrollers(Qv_VirtualGroupObject *self) {
  const Qv_ObjectBox *b = BoxOf(self->Content);
  // Without a box there is nothing to compare with, so both Scrollers stay as they are.
  if (!b) return 0;
  const bool wide = Qv_WordToLONG(Qv_DoMethod(self->Content, Qv_GetVirtualWidth)) > b->Width;
  const bool tall = Qv_WordToLONG(Qv_DoMethod(self->Content, Qv_GetVirtualHeight)) > b->Height;
  // The two results are kept in variables of their own because joining the calls with || would
  // skip the vertical Scroller whenever the horizontal one changed.
  const bool changedH = ShowScroller(self->HScroller, self->HStandIn, false, &self->HHidden, wide);
  const bool changedV = ShowScroller(self->VScroller, self->VStandIn, true, &self->VHidden, tall);
  const Qv_ObjectBox *own = BoxOf(self->Header.Handle);
  // A new layout is made only after a change, and only if this object already has a box with some
  // area; before that there is no size to lay out in.
  if ((changedH || changedV) && own && own->Width > 0 && own->Height > 0) Qv_RelayoutAndRedrawObject(self->Header.Handle);
  return 0;
}

IPTR SideObject(Qv_VirtualGroupObject *self, bool horizontal, ULONG object) {
  // A reference, so that the assignments below change the field itself.
  ULONG &kept = horizontal ? self->HObject : self->VObject;
  const ULONG holder = horizontal ? self->HRow : self->VColumn;
  if (!object) {
    // The object is only taken out of the row or column, not disposed of here.
    if (kept) Qv_DoMethod(holder, Qv_Remove, kept);
    kept = 0;
    return 0;
  }
  Qv_DoMethod(holder, Qv_AddHead, object);
  kept = object;
  return object;
}

IPTR SetBox(Qv_VirtualGroupObject *self, IPTR *args) {
  if (self->VStepRule == Qv_VirtualStepOneRow) {
    // Looked up at every new box, as the first member and its height can change. If no box comes
    // back, the Scroller keeps its present step.
    if (const Qv_ObjectBox *first = BoxOf(static_cast<ULONG>(Qv_DoMethod(self->Content, Qv_GetFirstItem)))) {
      Qv_DoMethod(self->VScroller, Qv_SetScrollerStep, first->Height);
    }
  }
  return SuperDo(self, Qv_SetObjectBox, args);
}

IPTR HandleInput(Qv_VirtualGroupObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown &&
      Qv_IsCoordOverObject(self->Content, event->MouseX, event->MouseY)) {
    const ULONG hit = static_cast<ULONG>(Qv_DoMethod(self->Content, Qv_SelectObjectAt, event->MouseX, event->MouseY));
    // A press that hits no member leaves the selection alone, and a second press on the same
    // member must not deselect it.
    if (hit && hit != self->LastSelected) {
      Qv_DoMethod(self->LastSelected, Qv_DeselectObject);
      self->LastSelected = hit;
    }
  }
  // The superclass gets the event in every case, including a press already used for selecting.
  return SuperDo(self, Qv_HandleIDCMP, args);
}

ULONG MakeScroller(ULONG holder, bool vertical) {
  const ULONG scroller = Qv_AddObject(holder, "Scroller", Qv_SetGroupType, vertical ? 2 : 4);
  Qv_DoMethod(scroller, Qv_SetScrollerTotal, kInitialTotal);
  Qv_DoMethod(scroller, Qv_SetScrollerVisible, kInitialVisible);
  Qv_DoMethod(scroller, Qv_SetScrollerTop, 0);
  return scroller;
}

// The room a hidden Scroller leaves; hidden while the Scroller shows.
ULONG MakeStandIn(ULONG holder) {
  const ULONG space = Qv_AddObject(holder, "Space");
  Qv_DoMethod(space, Qv_HideObjectNested);
  return space;
}

// Builds the tree inside the vertical superclass group: above, the content in its Holder with the
// vertical Scroller's column beside it; below, the horizontal Scroller's row. The notifications
// are tied last, once the objects they join are known to exist.
bool Build(Qv_VirtualGroupObject *self) {
  const ULONG outer = self->Header.SuperHandle;
  // Sent to the superclass part on purpose: this class's own method hands Qv_SetGroupFrame to
  // Holder, which does not exist yet.
  Qv_DoMethod(outer, Qv_SetGroupFrame, kOuterFrame);
  const ULONG upper = Qv_AddObject(outer, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
  const ULONG left = Qv_AddObject(upper, "Group", Qv_SetGroupType, Qv_GroupVertical);
  self->Holder = Qv_AddObject(left, "Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupAlignment, Qv_AlignCentre);
  self->Content = Qv_AddObject(self->Holder, "Group", Qv_SetGroupType, Qv_GroupVertical | Qv_GroupVirtual);
  Qv_AddObject(left, "Space", Qv_SetObjectHeight, 1);
  self->VColumn = Qv_AddObject(upper, "Group", Qv_SetGroupType, Qv_GroupVertical);
  self->VScroller = MakeScroller(self->VColumn, true);
  self->VStandIn = MakeStandIn(self->VColumn);
  self->HRow = Qv_AddObject(outer, "Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, Qv_FrameNoLine);
  self->HScroller = MakeScroller(self->HRow, false);
  self->HStandIn = MakeStandIn(self->HRow);
  Qv_AddObject(self->HRow, "Space", Qv_SetObjectWidth, kCornerGap, Qv_SetObjectHeight, 1);
  if (!upper || !left || !self->Holder || !self->Content || !self->VScroller || !self->HScroller || !self->VStandIn ||
      !self->HStandIn)
    return false;

  const ULONG handle = self->Header.Handle;
  // The Scrollers report to this object rather than to the content, so a dragged Scroller takes
  // the same path through ScrollOne as a call from the program, and watchers hear of it.
  Qv_AddNotify(self->HScroller, Qv_SetScrollerTop, Qv_EveryValue, handle, 2, Qv_SetVirtualX, Qv_TriggerValue);
  Qv_AddNotify(self->VScroller, Qv_SetScrollerTop, Qv_EveryValue, handle, 2, Qv_SetVirtualY, Qv_TriggerValue);
  // The other direction, from content to Scrollers: a virtual width of 800 in a box 300 wide gives
  // the horizontal Scroller a total of 800 and a visible amount of 300.
  Qv_AddNotify(self->Content, Qv_SetVirtualWidth, Qv_EveryValue, self->HScroller, 2, Qv_SetScrollerTotal, Qv_TriggerValue);
  Qv_AddNotify(self->Content, Qv_SetVirtualHeight, Qv_EveryValue, self->VScroller, 2, Qv_SetScrollerTotal, Qv_TriggerValue);
  Qv_AddNotify(self->Content, Qv_GroupBoxWidth, Qv_EveryValue, self->HScroller, 2, Qv_SetScrollerVisible, Qv_TriggerValue);
  Qv_AddNotify(self->Content, Qv_GroupBoxHeight, Qv_EveryValue, self->VScroller, 2, Qv_SetScrollerVisible, Qv_TriggerValue);
  return true;
}

bool VirtualGroup_Setup(Qv_Object *obj, TagItem *) { return Build(VirtualOf(obj)); }

ULONG MakeColumn(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenVGroup, Qv_TokenEnd); }

// Ids the content answers unchanged. Qv_SetVirtualX, Y and XY must stay out of this list, or the
// content would scroll without its Scrollers.
bool PassedToContent(ULONG id) {
  switch (id) {
    case Qv_GetVirtualX:
    case Qv_GetVirtualY:
    case Qv_SetVirtualWidth:
    case Qv_GetVirtualWidth:
    case Qv_SetVirtualHeight:
    case Qv_GetVirtualHeight:
    case Qv_GroupBoxWidth:
    case Qv_GroupBoxHeight:
    case Qv_BeginGroupChange:
    case Qv_EndGroupChange:
    case Qv_GroupIgnored: return true;
    // Matches 0x470000 to 0x47FFFF. This class's own ids, such as 0x240032, give 0x24 and go on to
    // the switch.
    default: return (id >> 16) == 0x47;  // the list ids
  }
}

IPTR Qv_DoVirtualGroupClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_VirtualGroupObject *self = VirtualOf(obj);
  if (PassedToContent(id)) return Qv_DoMethodA(self->Content, id, args);
  switch (id) {
    case Qv_SetVirtualX: return ScrollOne(self, true, Qv_WordToLONG(args[0]));
    case Qv_SetVirtualY: return ScrollOne(self, false, Qv_WordToLONG(args[0]));
    case Qv_SetVirtualXY: return ScrollBoth(self, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]));
    // The Scroller's visible amount follows the content's box through the notification from Build,
    // so this is the width of the view, not of the whole object.
    case Qv_GetGroupWidth: return Qv_DoMethod(self->HScroller, Qv_GetScrollerVisible);
    case Qv_GetGroupHeight: return Qv_DoMethod(self->VScroller, Qv_GetScrollerVisible);
    // These go to the group around the content, so the outer frame set in Build stays.
    case Qv_SetBackgroundColour:
    case Qv_SetGroupFrame: return Qv_DoMethodA(self->Holder, id, args);
    case Qv_SetVirtualGroupHorizObject: return SideObject(self, true, static_cast<ULONG>(args[0]));
    case Qv_GetVirtualGroupHorizObject: return self->HObject;
    case Qv_SetVirtualGroupVertObject: return SideObject(self, false, static_cast<ULONG>(args[0]));
    case Qv_GetVirtualGroupVertObject: return self->VObject;
    case Qv_SetVirtualGroupHorizStep: return Qv_DoMethodA(self->HScroller, Qv_SetScrollerStep, args);
    case Qv_GetVirtualGroupHorizStep: return Qv_DoMethod(self->HScroller, Qv_GetScrollerStep);
    case Qv_SetVirtualGroupVertStep:
      self->VStepRule = Qv_WordToLONG(args[0]);
      // The rule's -1 is not a step the Scroller could use, so it is not passed on; SetBox works
      // out the real step at the next layout, and the present one is returned.
      if (self->VStepRule == Qv_VirtualStepOneRow) return Qv_DoMethod(self->VScroller, Qv_GetScrollerStep);
      return Qv_DoMethodA(self->VScroller, Qv_SetScrollerStep, args);
    case Qv_GetVirtualGroupVertStep: return Qv_DoMethod(self->VScroller, Qv_GetScrollerStep);
    case Qv_HideVirtualScrollers:
    case Qv_ShowVirtualScrollers: {
      const ULONG method = id == Qv_HideVirtualScrollers ? Qv_HideObject : Qv_ShowObject;
      Qv_DoMethod(self->HRow, method);
      return Qv_DoMethod(self->VColumn, method);
    }
    case Qv_HideVirtualHorizScroller: return Qv_DoMethod(self->HRow, Qv_HideObject);
    case Qv_HideVirtualVertScroller: return Qv_DoMethod(self->VColumn, Qv_HideObject);
    case Qv_ShowVirtualHorizScroller: return Qv_DoMethod(self->HRow, Qv_ShowObject);
    case Qv_ShowVirtualVertScroller: return Qv_DoMethod(self->VColumn, Qv_ShowObject);
    case Qv_UpdateVirtualScrollers: return UpdateScrollers(self);
    case Qv_SetObjectBox: return SetBox(self, args);
    case Qv_HandleIDCMP: return HandleInput(self, args);
    case Qv_StoreChildObjects:
      Qv_DoMethodA(self->Content, id, args);
      // Reports 1 whatever the content returned, and does not ask the superclass, whose own
      // members are the Scrollers and holders.
      return 1;
    default: return SuperDo(self, id, args);
  }
}

// MakeSuper supplies the vertical group that Setup then fills through SuperHandle, so Build relies
// on that part being there first.
constexpr qv::ClassInfo kVirtualGroupInfo{.Name = "VirtualGroup",
                                         .Super = "Group",
                                         .ClassID = Qv_VirtualGroupClassID,
                                         .InstanceSize = sizeof(Qv_VirtualGroupObject),
                                         .Do = Qv_DoVirtualGroupClassMethod,
                                         .Methods = Qv_VirtualGroupMethods,
                                         .Setup = VirtualGroup_Setup,
                                         .MakeSuper = MakeColumn};
using VirtualGroupClass = qv::ClassOf<kVirtualGroupInfo>;

}  // namespace

ULONG Qv_InitVirtualGroupClass(Qv_GlobalData *gd) { return VirtualGroupClass::Init(gd); }
void Qv_CleanupVirtualGroupClass() { VirtualGroupClass::Cleanup(); }
