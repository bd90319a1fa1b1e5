// ListTreeNode: an expandable row of a ListTree (see ListTreeNode.h).
//
// The node lays itself out: its row on top, its children's group below it
// moved right by the indent, laid out only while the node is expanded. The
// group part only carries the children's group as its member, so drawing
// contexts, clip regions, locks and hiding reach the children through it.
#include "Qv/ListTreeNode.h"

#include <algorithm>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/ListTreeItem.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// Header must stay first for NodeOf's cast. Expanded and RowHeight tie the methods together:
// AskSize measures the row, and Place, Draw and PartAt all split the node's box at RowHeight into
// its own row and the children's area.
struct Qv_ListTreeNodeObject {
  Qv_Object Header;
  ULONG TopMost;
  ULONG Children;         // vertical group of the child rows (a member of the part)
  ULONG Picture;          // object drawn in the picture cell, or the folder glyph
  ULONG Selected;
  ULONG Expanded;
  ULONG Expandable;
  // Stays 0 until AskSize first measures the node; the title and expandable setters read 0 as "not
  // laid out yet" and ask for no redraw.
  LONG RowHeight;
  // Measured in AskSize and used by Draw for the width of the highlight, so a changed title needs
  // a new layout before the two agree.
  LONG TitleWidth;
  const char *TitleWord;  // what the title was last set from (the attribute's field)
  char Title[260];
};

using ListTreeNodeAttributes = qv::Attributes<Qv_ListTreeNodeMethods>;

// Places inside the row, from the row's left edge.
constexpr LONG kExpanderX = 2, kExpanderSize = 9;
constexpr LONG kPictureX = 14, kPictureSize = 16;
// Comes to 14 + 16 + 4 = 34, leaving 4 pixels between picture and title.
constexpr LONG kTitleX = kPictureX + kPictureSize + 4;
constexpr LONG kMaximum = 0x7FFF;
constexpr ULONG kLinePen = QvPEN_Direct | 0x00808080;
constexpr ULONG kFolderColour = 0x0048C8F0, kFolderEdge = 0x001888C0;

Qv_ListTreeNodeObject *NodeOf(Qv_Object *obj) { return reinterpret_cast<Qv_ListTreeNodeObject *>(obj); }

// Returns the object's live box, not a copy: Place and ClearBox change the object by writing
// through it. Callers test for null.
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

ULONG ListOf(Qv_ListTreeNodeObject *self) {
  return Qv_SearchHierachyForClassId(self->Header.Handle, Qv_ListTreeClassID);
}

bool HasChildren(Qv_ListTreeNodeObject *self) { return Qv_DoMethod(self->Children, Qv_GetItemCount) != 0; }

// ---------------------------------------------------------------------------
// Layout

IPTR AskSize(Qv_ListTreeNodeObject *self) {
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(self->Header.Handle);
  if (!box || !measuring) return 0;
  // A line height of 13 gives 15, which is raised to 18; a line height of 20 gives 22.
  self->RowHeight = std::max<LONG>(Qv_TextLineHeight(measuring) + 2, Qv_ListNodeMinRow);
  const size_t length = std::min<size_t>(std::strlen(self->Title), 0xFFFF);
  self->TitleWidth = measuring->rp ? TextLength(measuring->rp, self->Title, static_cast<UWORD>(length)) : 0;
  // A title 100 pixels wide needs 34 + 100 + 4 = 138.
  LONG width = kTitleX + self->TitleWidth + 4, height = self->RowHeight, minWidth = width;
  if (self->Expanded) {
    // The children must measure themselves before their box is read. If they are 150 wide, the
    // node grows from 138 to 16 + 150 = 166. A collapsed node skips this and is just one row high.
    Qv_DoMethod(self->Children, Qv_AskObjectSize);
    if (const Qv_ObjectBox *c = BoxOf(self->Children)) {
      width = std::max(width, Qv_ListNodeIndent + c->Width);
      minWidth = std::max(minWidth, Qv_ListNodeIndent + c->MinWidth);
      height += c->MinHeight;
    }
  }
  box->Width = width;
  box->MinWidth = minWidth;
  box->MaxWidth = kMaximum;
  // All three heights are equal, so the node cannot be stretched or squeezed vertically.
  box->Height = box->MinHeight = box->MaxHeight = height;
  return 0;
}

// Relies on the minimum sizes and RowHeight from an earlier AskSize. The height passed in is
// ignored in favour of the measured one. With the box at 10,20, width 200, row height 18 and total
// height 58, the children get 26,38 with width 184 and height 40.
IPTR Place(Qv_ListTreeNodeObject *self, IPTR *args) {
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  if (!box) return 0;
  box->X = Qv_WordToLONG(args[0]);
  box->Y = Qv_WordToLONG(args[1]);
  box->Width = std::max<LONG>(Qv_WordToLONG(args[2]), box->MinWidth);
  box->Height = box->MinHeight;
  if (self->Expanded) {
    Qv_DoMethod(self->Children, Qv_SetObjectBox, box->X + Qv_ListNodeIndent, box->Y + self->RowHeight,
                box->Width - Qv_ListNodeIndent, box->Height - self->RowHeight);
  }
  return 0;
}

// The enclosing scroll area is laid out again and redrawn.
void Relayout(Qv_ListTreeNodeObject *self) {
  const ULONG list = ListOf(self);
  // A list with no width has not been laid out yet, so nodes can be expanded while a tree is still
  // being built without a layout for each.
  if (list && BoxOf(list) && BoxOf(list)->Width > 0) Qv_RelayoutAndRedrawObject(list);
}

// ---------------------------------------------------------------------------
// Drawing

void DrawExpander(RastPort *rp, LONG x, LONG y, bool expanded) {
  SetDrMd(rp, JAM2);
  SetAPen(rp, kLinePen);
  // The border is a full 9 x 9 square with a 7 x 7 square painted over it, which leaves a
  // one-pixel frame. The bar runs from x + 2 to x + 6 at y + 4; a collapsed node gets the upright
  // bar as well, making a plus.
  RectFill(rp, x, y, x + kExpanderSize - 1, y + kExpanderSize - 1);
  SetAPen(rp, 2);
  RectFill(rp, x + 1, y + 1, x + kExpanderSize - 2, y + kExpanderSize - 2);
  SetAPen(rp, 1);
  const LONG mid = kExpanderSize / 2;
  RectFill(rp, x + 2, y + mid, x + kExpanderSize - 3, y + mid);
  if (!expanded) RectFill(rp, x + mid, y + 2, x + mid, y + kExpanderSize - 3);
}

void DrawFolderGlyph(Qv_DrawInfo *di, LONG x, LONG y) {
  Qv_FillRectRGB(di, x + 1, y + 2, 6, 3, 0, kFolderEdge);
  // The 14 x 10 edge rectangle goes down before the 12 x 8 fill, so one pixel of edge stays
  // visible all round. The shape keeps within the 16 x 16 picture cell.
  Qv_FillRectRGB(di, x + 1, y + 4, 14, 10, 0, kFolderEdge);
  Qv_FillRectRGB(di, x + 2, y + 5, 12, 8, 0, kFolderColour);
}

void DrawConnectors(Qv_ListTreeNodeObject *self, RastPort *rp, const Qv_ObjectBox *box) {
  // Two pixels of margin plus half of the expander put the line at box->X + 6, through the
  // expander's centre.
  const LONG lineX = box->X + kExpanderX + kExpanderSize / 2;
  LONG lastMid = -1;
  for (ULONG child = static_cast<ULONG>(Qv_DoMethod(self->Children, Qv_GetFirstItem)); child;
       child = static_cast<ULONG>(Qv_DoMethod(self->Children, Qv_GetNextItem, child))) {
    const Qv_ObjectBox *c = BoxOf(child);
    if (!c || (c->Flags & Qv_BoxHidden)) continue;
    // The child's height is capped at one row, so the line meets the child's own row and not the
    // middle of its open subtree. A child at y 38, 100 high, with rows of 18, is joined at 38 + 9
    // = 47.
    lastMid = c->Y + std::min<LONG>(c->Height, self->RowHeight) / 2;
    // Ends at box->X + 17, one pixel short of the child's expander, which starts at 16 + 2 = 18.
    Qv_FillHatchedRectangle(rp, lineX, lastMid, box->X + Qv_ListNodeIndent + kExpanderX - 1, lastMid);
  }
  // Drawn after the loop because only then is the last visible child known; -1 means there was
  // none and no line is needed.
  if (lastMid >= 0) Qv_FillHatchedRectangle(rp, lineX, box->Y + self->RowHeight - 2, lineX, lastMid);
}

IPTR Draw(Qv_ListTreeNodeObject *self) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  // The width test also stops rows under a collapsed node, whose boxes ClearChildBoxes has set to
  // zero.
  if (!box || box->Width <= 0 || (box->Flags & Qv_BoxHidden)) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  RastPort *rp = di->rp;
  const LONG rowY = box->Y, rowH = self->RowHeight;
  // Only the node's own row is erased; the area below belongs to the children's group.
  Qv_EraseBackground(handle, di, box->X, rowY, box->Width, rowH);
  if (HasChildren(self) || self->Expandable) {
    DrawExpander(rp, box->X + kExpanderX, rowY + (rowH - kExpanderSize) / 2, self->Expanded != 0);
  }
  const LONG pictureY = rowY + (rowH - kPictureSize) / 2;
  if (self->Picture == Qv_ListNodeFolderGlyph) DrawFolderGlyph(di, box->X + kPictureX, pictureY);
  // Painted before the title, which is then drawn in JAM1 so that this background shows between
  // the letters. The extra 4 pixels give 2 on each side of the text.
  if (self->Selected) Qv_FillRectRGB(di, box->X + kTitleX - 2, rowY, self->TitleWidth + 4, rowH, 0, Qv_ListSelectedColour);
  SetAPen(rp, 1);
  SetDrMd(rp, JAM1);
  Move(rp, static_cast<WORD>(box->X + kTitleX), static_cast<WORD>(rowY + (rowH - Qv_TextLineHeight(di)) / 2));
  Text(rp, self->Title, static_cast<UWORD>(std::strlen(self->Title)));
  if (self->Expanded) DrawConnectors(self, rp, box);
  // The draw lock is released before other objects are asked to draw; a child node takes a lock of
  // its own in its Draw.
  Qv_UnlockDrawInfo(handle);

  if (self->Picture && self->Picture != Qv_ListNodeFolderGlyph) {
    // AskSize and Place leave the picture out, so its cell is handed to it at every draw and
    // follows the row when that moves.
    Qv_DoMethod(self->Picture, Qv_SetObjectBox, box->X + kPictureX, pictureY, kPictureSize, kPictureSize);
    Qv_DoMethod(self->Picture, Qv_DrawObject);
  }
  if (self->Expanded) Qv_DoMethod(self->Children, Qv_DrawObject);
  return 0;
}

// ---------------------------------------------------------------------------
// Expanding and selecting

void ClearBox(ULONG object) {
  // A zero width makes Draw return early and lets PartAt match no point at all.
  if (Qv_ObjectBox *b = BoxOf(object)) b->X = b->Y = b->Width = b->Height = 0;
}

// Calls f(child, node) for each child row, with the ListTreeNode part of a
// child that is a node (a DirTreeNode holds one), else null.
template <class F>
void ForEachChild(Qv_ListTreeNodeObject *self, F f) {
  for (ULONG child = static_cast<ULONG>(Qv_DoMethod(self->Children, Qv_GetFirstItem)); child;
       child = static_cast<ULONG>(Qv_DoMethod(self->Children, Qv_GetNextItem, child))) {
    // A child may be an object built around a node, so its chain of superclass parts is searched.
    // Each inner part is locked before the outer one is let go. The part found stays locked while
    // f runs, and f must leave the child in the group, because the step to the next row starts
    // from it.
    Qv_Object *part = Qv_LockObjectInstance(child);
    while (part && part->Class->ClassID != Qv_ListTreeNodeClassID) {
      Qv_Object *inner = part->SuperHandle ? Qv_LockObjectInstance(part->SuperHandle) : nullptr;
      Qv_UnlockObjectInstance(part);
      part = inner;
    }
    f(child, part ? NodeOf(part) : nullptr);
    Qv_UnlockObjectInstance(part);
  }
}

// The rows below a collapsed node lose their boxes, down to the rows of its
// collapsed descendants: nothing draws a row, or finds one under the
// pointer, at the place it had while it was shown.
void ClearChildBoxes(Qv_ListTreeNodeObject *self) {
  ClearBox(self->Children);
  ForEachChild(self, [](ULONG child, Qv_ListTreeNodeObject *node) {
    ClearBox(child);
    // Descends whether or not the node is expanded, so no box further down is left behind. The
    // boxes are filled again by the layout once the rows are shown.
    if (node) ClearChildBoxes(node);
  });
}

// Showing a children group shows everything below it: the children of the
// collapsed nodes among them are hidden again.
void HideBelowCollapsed(Qv_ListTreeNodeObject *self) {
  ForEachChild(self, [](ULONG, Qv_ListTreeNodeObject *node) {
    if (!node) return;
    // An expanded node may have collapsed ones deeper down, so the search goes on below it. If A
    // is opened and holds a collapsed B with a row C, C must be hidden again through B's group.
    if (node->Expanded) HideBelowCollapsed(node);
    else Qv_DoMethod(node->Children, Qv_HideObject);
  });
}

// A collapsed node's children group is hidden, and its rows lose their
// boxes.
IPTR Expand(Qv_ListTreeNodeObject *self, bool expand) {
  // Asking for the state the node is already in sends no notification and causes no layout.
  if ((self->Expanded != 0) == expand) return self->Expanded;
  // Must change before Relayout, because AskSize and Place read it to decide whether the children
  // take room.
  self->Expanded = expand ? 1 : 0;
  if (expand) {
    // The order matters: showing the group also shows the rows of collapsed nodes inside it, which
    // the next call hides again.
    Qv_DoMethod(self->Children, Qv_ShowObject);
    HideBelowCollapsed(self);
  } else {
    Qv_DoMethod(self->Children, Qv_HideObject);
    ClearChildBoxes(self);
  }
  const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
  // Sent before the layout, so rows that a listener adds in answer to the expansion are measured
  // in the same pass.
  Qv_DoNotify(top, expand ? Qv_ExpandListNode : Qv_CollapseListNode, top);
  Relayout(self);
  return self->Expanded;
}

IPTR Select(Qv_ListTreeNodeObject *self) {
  self->TopMost = Qv_GetTopMostObject(self->Header.Handle);
  const ULONG top = self->TopMost;
  const ULONG list = ListOf(self);
  // A second select works as a toggle plus a confirm. It returns 0 because the selection itself
  // did not change.
  if (self->Selected) {
    Expand(self, !self->Expanded);
    Qv_DoNotify(top, Qv_ActivateObject, top);
    return 0;
  }
  self->Selected = 1;
  if (list) {
    // With the records bit set in the list's mode, the node that was active before keeps its
    // selection.
    const bool records = Qv_DoMethod(list, Qv_GetListTreeMultiSelect) & Qv_ListTreeRecords;
    const ULONG active = static_cast<ULONG>(Qv_DoMethod(list, Qv_GetListTreeActiveNode));
    if (!records && active && active != top) Qv_DoMethod(active, Qv_DeselectObject);
  }
  // Expand does nothing for a node that is already open, so the highlight needs this draw of its
  // own.
  Qv_DoMethod(top, Qv_DrawObject);
  Expand(self, true);
  // Listeners of the active node (the file requester) hear of it last, when
  // the node is shown selected and expanded.
  if (list) Qv_DoMethod(list, Qv_SetListTreeActiveNode, top);
  Qv_DoNotify(top, Qv_SelectObject, top);
  return top;
}

// Leaves Expanded as it is: a node that loses the selection stays open.
IPTR Deselect(Qv_ListTreeNodeObject *self) {
  if (!self->Selected) return 0;
  const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
  self->Selected = 0;
  if (const ULONG list = ListOf(self)) {
    // The active node is cleared only if it is still this one, so a node made active in the
    // meantime is kept.
    if (Qv_DoMethod(list, Qv_GetListTreeActiveNode) == top) Qv_DoMethod(list, Qv_SetListTreeActiveNode, 0);
  }
  Qv_DoMethod(top, Qv_DrawObject);
  Qv_DoNotify(top, Qv_DeselectObject, top);
  return top;
}

enum class Part { None, Expander, Content, Children };

// The right and bottom edges are exclusive. With the box at 10,20, width 200 and rows of 18, x 15
// at y 25 is the expander if one is shown, x 24 is already content, and y 38 is the children's
// area of an open node. Without an expander the left margin counts as None.
Part PartAt(Qv_ListTreeNodeObject *self, LONG x, LONG y) {
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  if (!box || x < box->X || x >= box->X + box->Width || y < box->Y || y >= box->Y + box->Height) return Part::None;
  if (y >= box->Y + self->RowHeight) return self->Expanded ? Part::Children : Part::None;
  if (x < box->X + kPictureX) return (HasChildren(self) || self->Expandable) ? Part::Expander : Part::None;
  return Part::Content;
}

IPTR AtPoint(Qv_ListTreeNodeObject *self, ULONG id, IPTR *args) {
  const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
  const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
  switch (PartAt(self, x, y)) {
    // Deselecting at a point on the expander does nothing; only a select toggles.
    case Part::Expander: return id == Qv_SelectObjectAt ? Qv_DoMethod(top, Qv_ToggleListNode) : 0;
    case Part::Content: return Qv_DoMethod(top, id == Qv_SelectObjectAt ? Qv_SelectObject : Qv_DeselectObject);
    // The children's group gets the same id and coordinates, so the search goes down the tree
    // until a row claims the point.
    case Part::Children: return Qv_DoMethodA(self->Children, id, args);
    default: return 0;
  }
}

IPTR HandleInput(Qv_ListTreeNodeObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event) return 2;
  const Part part = PartAt(self, event->MouseX, event->MouseY);
  // An open node also passes on events that miss its box. A collapsed one never gets here, as
  // PartAt does not answer Children for it, so its rows receive no input.
  if (part == Part::Children || (self->Expanded && part == Part::None)) {
    return Qv_DoMethodA(self->Children, Qv_HandleIDCMP, args);
  }
  if (event->Class != QvIDCMP_MouseButtons || event->Code != QvCODE_LeftButtonDown || part == Part::None) return 2;
  // Recorded before the select, so whatever runs during it can read this press's Shift and Ctrl.
  Qv_NoteInputQualifier(static_cast<ULONG>(event->Qualifier));
  // Packed as argument words so that a press takes the same path as Qv_SelectObjectAt.
  IPTR at[2] = {static_cast<IPTR>(event->MouseX), static_cast<IPTR>(event->MouseY)};
  AtPoint(self, Qv_SelectObjectAt, at);
  // The press counts as used whatever AtPoint returned; selecting a node again gives 0 although it
  // has toggled.
  return 1;
}

// The title is copied; the text's own pointer is the attribute's field, so
// setting it from the same buffer again changes nothing.
IPTR SetTitle(Qv_ListTreeNodeObject *self, const char *title) {
  ListTreeNodeAttributes::Set<Qv_SetListNodeTitle>(&self->Header, self->TitleWord, reinterpret_cast<IPTR>(title),
                                                   self->RowHeight ? 0u : ULONG{Qv_SetNoRedraw}, [self, title] {
                                                     // A null title becomes an empty one.
                                                     std::strncpy(self->Title, title ? title : "",
                                                                  sizeof self->Title - 1);
                                                     // strncpy writes no terminator when the source fills
                                                     // the space. A title of 300 bytes keeps its first
                                                     // 259 and ends here.
                                                     self->Title[sizeof self->Title - 1] = 0;
                                                     self->TitleWord = self->Title;
                                                   });
  return reinterpret_cast<IPTR>(self->Title);
}

ULONG MakeListTreeNodePart(TagItem *) { return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical); }

bool ListTreeNode_Setup(Qv_Object *obj, TagItem *) {
  Qv_ListTreeNodeObject *self = NodeOf(obj);
  self->TitleWord = self->Title;
  self->Children = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAlignment, 0);
  // The group is added through the superclass part and not through the node, because the node's
  // dispatcher sends list ids on to Children, which is the very group being added.
  if (self->Children && Qv_DoMethod(obj->SuperHandle, Qv_AddTail, self->Children)) {
    Qv_DoMethod(self->Children, Qv_HideObject);  // a node starts collapsed
    return true;
  }
  Qv_DisposeObject(self->Children);  // the part disposes it once it is a member
  // Zeroed so that no later step uses the handle of a disposed group.
  self->Children = 0;
  return false;
}

IPTR Qv_DoListTreeNodeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ListTreeNodeObject *self = NodeOf(obj);
  // Tested before the switch, so adding, counting and walking through the node act on its child
  // rows and never on the part's own member list.
  if ((id & 0xFFFF0000u) == 0x470000u) return Qv_DoMethodA(self->Children, id, args);  // the LinkedList ids
  switch (id) {
    case Qv_ExpandListNode: return Expand(self, true);
    case Qv_CollapseListNode: return Expand(self, false);
    case Qv_ToggleListNode: return Expand(self, !self->Expanded);
    case Qv_GetListNodeExpanded: return self->Expanded;
    case Qv_SetListNodeTitle: return SetTitle(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetListNodeTitle: return reinterpret_cast<IPTR>(self->Title);
    case Qv_SetListNodePicture:
      ListTreeNodeAttributes::Set<Qv_SetListNodePicture>(obj, self->Picture, args[0]);
      return self->Picture;
    case Qv_GetListNodePicture: return self->Picture;
    case Qv_SetListNodeExpandable:
      // Stored as 0 or 1 whatever non-zero word comes in, so 5 becomes 1 and setting it again with
      // another non-zero word is no change.
      ListTreeNodeAttributes::Set<Qv_SetListNodeExpandable>(obj, self->Expandable, args[0] ? 1 : 0,
                                                            self->RowHeight ? 0u : ULONG{Qv_SetNoRedraw});
      return self->Expandable;
    case Qv_SelectObject: return Select(self);
    case Qv_DeselectObject: return Deselect(self);
    case Qv_SelectObjectAt:
    case Qv_DeselectObjectAt: return AtPoint(self, id, args);
    case Qv_HandleIDCMP: return HandleInput(self, args);
    case Qv_AskObjectSize: return AskSize(self);
    case Qv_SetObjectBox: return Place(self, args);
    case Qv_DrawObject: return Draw(self);
    case Qv_BeginGroupChange:
    // Changes are bracketed on the group that holds the rows, the same one that receives the list
    // ids.
    case Qv_EndGroupChange: return Qv_DoMethodA(self->Children, id, args);
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
// Setup works through obj->SuperHandle, so the group from MakeSuper has to exist before Setup
// runs.
constexpr qv::ClassInfo kListTreeNodeInfo{.Name = "ListTreeNode",
                                          .Super = "Group",
                                          .ClassID = Qv_ListTreeNodeClassID,
                                          .InstanceSize = sizeof(Qv_ListTreeNodeObject),
                                          .Do = Qv_DoListTreeNodeClassMethod,
                                          .Methods = Qv_ListTreeNodeMethods,
                                          .Setup = ListTreeNode_Setup,
                                          .MakeSuper = MakeListTreeNodePart};
using ListTreeNodeClass = qv::ClassOf<kListTreeNodeInfo>;
}  // namespace

ULONG Qv_InitListTreeNodeClass(Qv_GlobalData *gd) { return ListTreeNodeClass::Init(gd); }
void Qv_CleanupListTreeNodeClass() { ListTreeNodeClass::Cleanup(); }
