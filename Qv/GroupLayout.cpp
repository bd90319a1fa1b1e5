// Group layout: the size pass (bottom-up), the placing pass (top-down),
// drawing, input, virtual scrolling and the re-layout after member changes.
//
// Below, Fx and Fy are the frame thickness and H the font height of the
// measuring DrawInfo, B the inner border and S the spacing. A member is
// visible when its hidden flag is clear; hidden members take no room and no
// spacing in either pass.
#include <algorithm>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/GroupInternal.h"
#include "Qv/Space.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "host/windows/idcmp.h"
#include "host/graphics/rastport.h"
#include "host/exec/tasks.h"

namespace qv::group {
namespace {

constexpr LONG kFixedMaximum = 0x500;
constexpr LONG kMaximum = 0x7FFF;
// The least room between a label and the control to its right in a row,
// whatever the row's own spacing: the text never touches the field.
constexpr LONG kLabelGap = 4;

struct Metrics {
  LONG fx = 0, fy = 0, fontHeight = 0;
  LONG labelWidth = 0;
  const char *label = nullptr;
  bool hasLabel = false;
};

IPTR SuperDo(Qv_GroupObject *self, ULONG id, IPTR arg = 0) { return Qv_DoMethod(self->Header.SuperHandle, id, arg); }

Qv_DrawInfo *MeasuringDrawInfo(Qv_GroupObject *self) { return Qv_LockDrawInfoForInspection(self->Header.Handle); }

Metrics Measure(Qv_GroupObject *self, Qv_DrawInfo *di) {
  Metrics m;
  m.fx = static_cast<LONG>(di->frameWidth);
  m.fy = static_cast<LONG>(di->frameHeight);
  m.fontHeight = static_cast<LONG>(di->fontHeight);
  m.label = Qv_WordToPtr<const char>(SuperDo(self, Qv_GetLabel));
  m.hasLabel = m.label && *m.label;
  if (m.hasLabel && di->rp) {
    const size_t length = std::min<size_t>(std::strlen(m.label), 0xFFFF);
    m.labelWidth = TextLength(di->rp, m.label, static_cast<UWORD>(length));
  }
  return m;
}

bool HasFrame(UBYTE style) {
  const UBYTE s = style & 0x7F;
  return s != Qv_FrameNone && s != Qv_FrameNoLine;
}

bool IsStacked(const Qv_GroupObject *self) { return (self->Type & Qv_GroupStacked) != 0; }
bool IsVirtual(const Qv_GroupObject *self) { return (self->Type & Qv_GroupVirtual) != 0; }
bool IsVisible(const GroupNode *n) { return n->Box && !(n->Box->Flags & Qv_BoxHidden); }

struct Sizes {
  LONG width = 0, height = 0, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// A gap object or another text after a label is spacing the list chose
// itself; anything else is the control the label names.
bool IsSpacer(ULONG classId) {
  return classId == Qv_SpaceClassID || classId == Qv_VectorImageClassID || classId == Qv_TextClassID;
}

// The room before `member`, whose visible predecessor is `before` (none
// for the first).
LONG GapBefore(const Qv_GroupObject *self, const GroupNode *before, const GroupNode *member) {
  if (!before) return 0;
  if (IsHorizontal(self) && Qv_GetObjectClassID(before->Member) == Qv_TextClassID &&
      !IsSpacer(Qv_GetObjectClassID(member->Member)))
    return std::max(self->Spacing, kLabelGap);
  return self->Spacing;
}

LONG NonNegative(LONG v) { return v < 0 ? 0 : v; }

// A stacked group is as large as its largest page; the pages form asks
// only the page shown.
Sizes AskStacked(Qv_GroupObject *self, Qv_DrawInfo *measuring) {
  Sizes s;
  const bool pagesForm = self->Type == Qv_GroupPages;
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (pagesForm && n != self->Active) continue;
    const IPTR ownDrawInfo = Qv_DoMethod(n->Member, Qv_GetDrawInfo);
    Qv_DoMethod(n->Member, Qv_UnhideObjectNested);
    Qv_DoMethod(n->Member, Qv_SetDrawInfo, measuring);
    Qv_DoMethod(n->Member, Qv_AskObjectSize);
    Qv_DoMethod(n->Member, Qv_SetDrawInfo, ownDrawInfo);
    Qv_DoMethod(n->Member, Qv_HideObjectNested);
    if (!n->Box) continue;
    const Qv_ObjectBox *b = n->Box;
    s.width = std::max(s.width, NonNegative(b->Width));
    s.height = std::max(s.height, NonNegative(b->Height));
    s.minWidth = std::max(s.minWidth, NonNegative(b->MinWidth));
    s.minHeight = std::max(s.minHeight, NonNegative(b->MinHeight));
    s.maxWidth = std::max(s.maxWidth, NonNegative(b->MaxWidth));
    s.maxHeight = std::max(s.maxHeight, NonNegative(b->MaxHeight));
  }
  return s;
}

// Along the direction the sizes add up (a member of weight 0 adds its
// minimum to the maximum); across it the largest counts.
Sizes AskRowOrColumn(Qv_GroupObject *self) {
  Sizes s;
  const bool horizontal = IsHorizontal(self);
  LONG spacing = 0;
  for (GroupNode *n = First(self); n; n = Next(n)) Qv_DoMethod(n->Member, Qv_AskObjectSize);
  const GroupNode *before = nullptr;
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (!IsVisible(n)) continue;
    spacing += GapBefore(self, before, n);
    before = n;
    const Qv_ObjectBox *b = n->Box;
    const bool weighted = b->Weight != 0;
    if (horizontal) {
      s.width += b->Width;
      s.minWidth += b->MinWidth;
      s.maxWidth += weighted ? b->MaxWidth : b->MinWidth;
      s.height = std::max(s.height, b->Height);
      s.minHeight = std::max(s.minHeight, b->MinHeight);
      s.maxHeight = std::max(s.maxHeight, b->MaxHeight);
    } else {
      s.height += b->Height;
      s.minHeight += b->MinHeight;
      s.maxHeight += weighted ? b->MaxHeight : b->MinHeight;
      s.width = std::max(s.width, b->Width);
      s.minWidth = std::max(s.minWidth, b->MinWidth);
      s.maxWidth = std::max(s.maxWidth, b->MaxWidth);
    }
  }
  if (horizontal) {
    s.width += spacing;
    s.minWidth += spacing;
    s.maxWidth += spacing;
  } else {
    s.height += spacing;
    s.minHeight += spacing;
    s.maxHeight += spacing;
  }
  return s;
}

void AddAround(Sizes &s, LONG dw, LONG dh) {
  s.width += dw;
  s.minWidth += dw;
  s.maxWidth += dw;
  s.height += dh;
  s.minHeight += dh;
  s.maxHeight += dh;
}

// The content rectangle inside frame, border and label.
struct Rect {
  LONG x, y, w, h;
};

Rect ContentRect(Qv_GroupObject *self, const Metrics &m, LONG x, LONG y, LONG w, LONG h) {
  Rect r{x, y, w, h};
  if (IsVirtual(self) && self->Box) {
    r.w = std::max(r.w, self->LastWidth);
    r.h = std::max(r.h, self->LastHeight);
    r.x += self->Box->ScrollX;
    r.y += self->Box->ScrollY;
  }
  if (HasFrame(self->Frame)) {
    r.x += m.fx;
    r.y += m.fy;
    r.w -= 2 * m.fx;
    r.h -= 2 * m.fy;
  }
  if (self->Border) {
    r.x += self->Border;
    r.y += self->Border;
    r.w -= 2 * self->Border;
    r.h -= 2 * self->Border;
  }
  if (m.hasLabel) {
    r.x += m.fx;
    r.w -= 2 * m.fx;
    r.y += m.fontHeight - m.fy;
    r.h -= m.fontHeight - m.fy + 2;
  }
  return r;
}

// A stacked group gives its whole content to the page shown, centred when
// the page cannot grow that far.
void PlaceStacked(Qv_GroupObject *self, const Rect &c) {
  GroupNode *active = self->Active;
  const Qv_ObjectBox *b = active->Box;
  LONG x = c.x, y = c.y;
  if (b && b->MaxWidth < c.w) x += (c.w - b->MaxWidth) / 2;
  if (b && b->MaxHeight < c.h) y += (c.h - b->MaxHeight) / 2;
  Qv_DoMethod(active->Member, Qv_SetObjectBox, x, y, c.w, c.h);
}

struct Row {
  LONG along = 0;        // sum of the member sizes along the direction
  LONG across = 0;       // largest member size across it
  LONG largestMinWidth = 0, largestMinHeight = 0;
  LONG spacingTotal = 0;
};

// Sizes along the direction share the extra space by weight; across it
// each member takes the content size up to its maximum. Then the members
// are placed one after the other.
Row PlaceRowOrColumn(Qv_GroupObject *self, const Rect &c) {
  const bool horizontal = IsHorizontal(self);
  LONG minimumSum = 0, growers = 0;
  Row row;
  const GroupNode *before = nullptr;
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (!IsVisible(n)) continue;
    row.spacingTotal += GapBefore(self, before, n);
    before = n;
    const Qv_ObjectBox *b = n->Box;
    minimumSum += horizontal ? b->MinWidth : b->MinHeight;
    const bool canGrow = horizontal ? b->MaxWidth > b->MinWidth : b->MaxHeight > b->MinHeight;
    if (b->Weight != 0 && canGrow) ++growers;
    row.largestMinWidth = std::max(row.largestMinWidth, b->MinWidth);
    row.largestMinHeight = std::max(row.largestMinHeight, b->MinHeight);
  }
  const LONG content = horizontal ? c.w : c.h;
  const LONG extra = std::max<LONG>(content - minimumSum - row.spacingTotal, 0);
  const LONG share = extra / std::max<LONG>(growers, 1);

  // Sizes first: the alignment needs the largest and the total.
  struct Planned {
    GroupNode *node;
    LONG w, h;
  };
  Planned planned[64];
  LONG count = 0;
  auto sizeOf = [&](GroupNode *n) {
    const Qv_ObjectBox *b = n->Box;
    Planned p{n, 0, 0};
    if (horizontal) {
      p.w = std::min(b->MinWidth + (b->Weight * share) / 100, b->MaxWidth);
      p.h = std::min(c.h, b->MaxHeight);
      if (self->SameWidth) p.w = row.largestMinWidth;
      if (self->SameHeight) p.h = row.largestMinHeight;
    } else {
      p.h = std::min(b->MinHeight + (b->Weight * share) / 100, b->MaxHeight);
      p.w = std::min(c.w, b->MaxWidth);
    }
    return p;
  };
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (!IsVisible(n)) continue;
    Planned p = sizeOf(n);
    row.along += horizontal ? p.w : p.h;
    row.across = std::max(row.across, horizontal ? p.h : p.w);
    if (count < 64) planned[count] = p;
    ++count;
  }

  // Alignment of the whole row or column inside the content: right or
  // bottom moves it to the far end; each member is centred across the
  // direction against the largest one.
  const LONG freeAlong = std::max<LONG>(content - row.along - row.spacingTotal, 0);
  LONG cursorX = c.x, cursorY = c.y;
  if (horizontal && (self->Alignment & Qv_AlignRight)) cursorX += freeAlong;
  if (!horizontal && (self->Alignment & Qv_AlignBottom)) cursorY += freeAlong;
  LONG index = 0;
  before = nullptr;
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (!IsVisible(n)) continue;
    Planned p = index < 64 ? planned[index] : sizeOf(n);
    ++index;
    const LONG gap = GapBefore(self, before, n);
    before = n;
    if (horizontal) cursorX += gap;
    else cursorY += gap;
    LONG x = cursorX, y = cursorY;
    if (horizontal) {
      if (self->Alignment & Qv_AlignBottom) y += row.across - p.h;
      else if (self->Alignment & Qv_AlignCentre2) y += (c.h - p.h) / 2;
      else if (self->Alignment & Qv_AlignCentre) y += (row.across - p.h) / 2;
    } else {
      if (self->Alignment & Qv_AlignRight) x += row.across - p.w;
      else if (self->Alignment & Qv_AlignCentre) x += (row.across - p.w) / 2;
    }
    Qv_DoMethod(n->Member, Qv_SetObjectBox, x, y, p.w, p.h);
    const Qv_ObjectBox *b = n->Box;
    if (horizontal) cursorX += b->Width;
    else cursorY += b->Height;
  }
  return row;
}

// Members that overflow the box are clipped to the inner rectangle.
void ClipOverflow(Qv_GroupObject *self, LONG x, LONG y, LONG w, LONG h, bool overflow) {
  const ULONG handle = self->Header.Handle;
  if (!overflow) {
    // The flag alone does not tell: a window refuses a clip from any thread
    // but its own, so the region may still be installed after a layout on
    // another thread dropped the flag, and would cut off what has grown.
    const bool installed = self->Clip && self->Box && self->Box->ClipRegion == self->Clip;
    if (self->ClipActive || installed) {
      self->ClipActive = 0;
      Qv_DoMethod(handle, Qv_SetClipRegion, 0);
    }
    return;
  }
  if (!self->Clip) self->Clip = NewRegion();
  if (!self->Clip) return;
  ClearRegion(self->Clip);
  const LONG b = self->Border;
  Rectangle r{static_cast<WORD>(x + b), static_cast<WORD>(y + b), static_cast<WORD>(x + w - b - 1),
              static_cast<WORD>(y + h - b - 1)};
  OrRectRegion(self->Clip, &r);
  self->ClipActive = 1;
  Qv_DoMethod(handle, Qv_SetClipRegion, self->Clip);
}

bool OnForeignThread(Qv_DrawInfo *di) { return di && di->windowTask && FindTask(nullptr) != di->windowTask; }

}  // namespace

IPTR AskSize(Qv_GroupObject *self) {
  Qv_DrawInfo *measuring = MeasuringDrawInfo(self);
  if (!measuring) return 0;
  const Metrics m = Measure(self, measuring);
  GroupLock guard(self, 100);
  if (!guard.ok) return 0;
  // The Root part's box never changes: cached by the first size pass, which
  // comes before any draw, and never written again while the window's
  // thread may read it.
  if (!self->Box) self->Box = BoxOf(self->Header.SuperHandle);
  if (!self->Box) return 0;

  Sizes s = IsStacked(self) ? AskStacked(self, measuring) : AskRowOrColumn(self);
  const LONG before = s.minWidth;
  if (HasFrame(self->Frame)) AddAround(s, 2 * m.fx, 2 * m.fy);
  if (self->Border) AddAround(s, 2 * self->Border, 2 * self->Border);
  if (m.hasLabel) {
    AddAround(s, 2 * m.fx, m.fontHeight - m.fy + 2);
    // The label keeps the room the members have from the frame: a button
    // with its label alone shows the text clear of its bevel.
    const LONG labelled = m.labelWidth + s.minWidth - before;
    s.width = std::max(s.width, labelled);
    s.minWidth = std::max(s.minWidth, labelled);
    s.maxWidth = std::max(s.maxWidth, labelled);
  }
  if (self->SameWidth) s.maxWidth = s.minWidth;
  if (self->SameHeight) s.maxHeight = s.minHeight;

  Qv_ObjectBox *box = self->Box;
  box->Width = self->LastWidth = s.width;
  box->Height = self->LastHeight = s.height;
  box->MinWidth = self->LastMinWidth = s.minWidth;
  box->MinHeight = self->LastMinHeight = s.minHeight;
  if (self->Flags & Qv_GroupFixedBox) {
    box->MaxWidth = box->MaxHeight = kFixedMaximum;
  } else {
    box->MaxWidth = std::min(s.maxWidth, kMaximum);
    box->MaxHeight = std::min(s.maxHeight, kMaximum);
  }
  if (IsVirtual(self)) box->MinWidth = box->MinHeight = 1;
  return 0;
}

IPTR PlaceMembers(Qv_GroupObject *self, IPTR *args) {
  Qv_DrawInfo *measuring = MeasuringDrawInfo(self);
  if (!measuring || !self->Box) return 0;
  const Metrics m = Measure(self, measuring);
  GroupLock guard(self, 100);
  if (!guard.ok) return 0;
  const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
  const LONG w = Qv_WordToLONG(args[2]), h = Qv_WordToLONG(args[3]);
  Qv_ObjectBox *box = self->Box;
  const Rect c = ContentRect(self, m, x, y, w, h);

  if (IsStacked(self)) {
    if (self->Active) PlaceStacked(self, c);
    box->X = x;
    box->Y = y;
    box->Width = w;
    box->Height = h;
    self->Placed = 1;
    return 0;
  }

  const Row row = PlaceRowOrColumn(self, c);
  const bool horizontal = IsHorizontal(self);
  LONG width = horizontal ? row.along + row.spacingTotal : row.across;
  LONG height = horizontal ? row.across : row.along + row.spacingTotal;
  if (HasFrame(self->Frame)) {
    width += 2 * m.fx;
    height += 2 * m.fy;
  }
  width += 2 * self->Border;
  height += 2 * self->Border;
  if (m.hasLabel) {
    width += 2 * m.fx;
    height += m.fontHeight - m.fy + 2;
  }
  box->X = x;
  box->Y = y;
  if ((self->Flags & Qv_GroupFixedBox) || IsVirtual(self)) {
    // A virtual group's content scrolls inside the box it is given.
    width = w;
    height = h;
  } else {
    // The group takes the box it is given, up to its maximum; members that
    // need more overflow it.
    width = std::max(std::min(w, box->MaxWidth), std::min(width, box->MaxWidth));
    height = std::max(std::min(h, box->MaxHeight), std::min(height, box->MaxHeight));
  }
  const bool overflow = !IsVirtual(self) && (width > w || height > h);
  if (overflow) {
    width = w;
    height = h;
  }
  box->Width = width;
  box->Height = height;
  ClipOverflow(self, x, y, w, h, overflow);
  return 0;
}

IPTR Draw(Qv_GroupObject *self) {
  if (!self->Box) return 0;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(SuperDo(self, Qv_GetDrawInfo));
  if (OnForeignThread(di)) {
    // Only the window's thread draws: this becomes one queued redraw.
    Qv_LockDrawInfo(handle);
    return 0;
  }
  GroupLock guard(self, 0);
  if (!guard.ok) {
    if (di) __atomic_add_fetch(&di->refusedLocks, 1, __ATOMIC_RELAXED);
    return 0;
  }
  if (self->Box->Flags & Qv_BoxHidden) return 0;
  self->LaidOut = 1;
  UBYTE style = self->Frame;
  if (self->Selected) style = self->SelectedFrame ? self->SelectedFrame : self->Frame;
  else if (self->Highlighted) style = self->HighlightFrame ? self->HighlightFrame : self->Frame;

  if (style) {
    if (Qv_DrawInfo *locked = Qv_LockDrawInfo(handle)) {
      const Qv_ObjectBox *b = self->Box;
      if (!(style & Qv_FrameNoErase)) Qv_EraseObjectBackground(handle, locked);
      const UBYTE line = style & 0x7F;
      if (line && line != Qv_FrameNoLine && line != Qv_FrameNoLine2) {
        const char *label = Qv_WordToPtr<const char>(SuperDo(self, Qv_GetLabel));
        Qv_DrawFrame(handle, locked, b->X, b->Y, b->Width, b->Height, label && *label ? label : nullptr, 0, line);
      }
      Qv_UnlockDrawInfo(handle);
    }
  }

  if (IsVirtual(self) && !self->Notifying) {
    self->Notifying = 1;
    const Qv_ObjectBox *b = self->Box;
    Qv_DoNotify(handle, Qv_GroupBoxWidth, b->Width);
    Qv_DoNotify(handle, Qv_GroupBoxHeight, b->Height);
    Qv_DoNotify(handle, Qv_SetVirtualWidth, std::max(self->LastWidth, b->Width));
    Qv_DoNotify(handle, Qv_SetVirtualHeight, std::max(self->LastHeight, b->Height));
    self->Notifying = 0;
  }

  if (IsStacked(self)) {
    if (!self->Active) return 0;
    Qv_DoMethod(self->Active->Member, Qv_DrawObject);
    return 0;
  }
  const Region *clip = self->Box->ClipRegion;
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (!IsVisible(n)) continue;
    if (clip) {
      const LONG top = n->Box->Y, bottom = n->Box->Y + n->Box->Height - 1;
      if (bottom < clip->bounds.MinY || top > clip->bounds.MaxY) continue;
    }
    Qv_DoMethod(n->Member, Qv_DrawObject);
  }
  return 0;
}

IPTR HandleInput(Qv_GroupObject *self, IPTR *args) {
  if (IsStacked(self)) return self->Active ? Qv_DoMethodA(self->Active->Member, Qv_HandleIDCMP, args) : 2;
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (IsVirtual(self) && event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown) {
    if (!Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) return 2;
  }
  GroupLock guard(self, 0);
  if (!guard.ok) return 2;
  for (GroupNode *n = First(self); n; n = Next(n)) {
    if (!IsVisible(n)) continue;
    if (Qv_DoMethodA(n->Member, Qv_HandleIDCMP, args) == 1) return 1;
  }
  return 2;
}

IPTR ScrollTo(Qv_GroupObject *self, LONG x, LONG y) {
  Qv_ObjectBox *box = self->Box;
  if (!box) return static_cast<IPTR>(static_cast<SIPTR>(x));
  const LONG dx = x + box->ScrollX, dy = y + box->ScrollY;  // offsets are stored negated
  const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
  if (dx) {
    box->ScrollX = -x;
    Qv_DoNotify(top, Qv_SetVirtualX, x);
  }
  if (dy) {
    box->ScrollY = -y;
    Qv_DoNotify(top, Qv_SetVirtualY, y);
  }
  if ((dx || dy) && self->ChangeCounter > 0) {
    // The members move; the whole box is drawn again.
    Qv_DoMethod(self->Header.Handle, Qv_SetObjectBox, box->X, box->Y, box->Width, box->Height);
    if (self->LaidOut) Qv_DoMethod(self->Header.Handle, Qv_DrawObject);
  }
  return static_cast<IPTR>(static_cast<SIPTR>(-box->ScrollX));
}

void Relayout(Qv_GroupObject *self) {
  if (!self->Box || self->ChangeCounter < 1) return;
  Qv_ObjectBox *box = self->Box;
  // Asking sizes overwrites the box's size with the nominal one: the box
  // the group had is kept aside.
  const LONG minWidth = box->MinWidth, minHeight = box->MinHeight;
  const LONG x = box->X, y = box->Y, w = box->Width, h = box->Height;
  Qv_DoMethod(self->Header.Handle, Qv_AskObjectSize);
  Qv_DrawInfo *measuring = MeasuringDrawInfo(self);
  if (!measuring || !measuring->rp) return;
  if (minWidth == box->MinWidth && minHeight == box->MinHeight && !IsVirtual(self)) {
    // The group keeps its box; only its members move.
    Qv_DoMethod(self->Header.Handle, Qv_SetObjectBox, x, y, w, h);
    Qv_DoMethod(self->Header.Handle, Qv_DrawObject);
    return;
  }
  // Outward, until an ancestor keeps its minimum size or a window is reached.
  ULONG changed = Qv_GetTopMostObject(self->Header.Handle);
  ULONG parent = __atomic_load_n(&box->Parent, __ATOMIC_ACQUIRE);
  while (parent) {
    const ULONG ancestor = Qv_GetTopMostObject(parent);
    Qv_ObjectBox *b = BoxOf(ancestor);
    if (!b) break;
    const LONG oldMinWidth = b->MinWidth, oldMinHeight = b->MinHeight;
    const LONG ax = b->X, ay = b->Y, aw = b->Width, ah = b->Height;
    const bool virtualAncestor = oldMinWidth == 1 && oldMinHeight == 1;
    Qv_DoMethod(ancestor, Qv_AskObjectSize);
    Qv_DoMethod(ancestor, Qv_SetObjectBox, ax, ay, aw, ah);
    changed = ancestor;
    const bool window = Qv_GetObjectClassID(ancestor) == Qv_WindowClassID;
    if (window || (!virtualAncestor && oldMinWidth == b->MinWidth && oldMinHeight == b->MinHeight)) break;
    parent = __atomic_load_n(&b->Parent, __ATOMIC_ACQUIRE);
  }
  Qv_DoMethod(changed, Qv_DrawObject);
}

}  // namespace qv::group
