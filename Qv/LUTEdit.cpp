// LUTEdit: the curve editor (see LUTEdit.h, which declares its methods).
#include "Qv/LUTEdit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// Edits a curve that runs from the lower left to the upper right corner of a value range and is
// bent by one middle point. That point is stored in value units: ToPixels converts it for drawing
// and for the hit test, and ToValues converts the pointer back while it is dragged. AreaOf works
// out the pixel area afresh for each draw or input event, so no geometry has to be kept in step
// with the box. The superclass part is a framed group, which draws and measures before the editor
// does.
struct Point {
  LONG x, y;
};

struct Qv_LUTEditObject {
  // Must stay first, because LutOf casts the object pointer to this struct.
  Qv_Object Header;
  LONG MinX, MinY, MaxX, MaxY;
  Point Middle;          // in value units; the ends are the range's corners
  ULONG Dragging;
};

using LUTEditAttributes = qv::Attributes<Qv_LUTEditMethods>;

constexpr LONG kArea = 64;
constexpr LONG kMaximum = 1280;
// Covers the same 5 by 5 pixels that Handle fills around the point.
constexpr LONG kGrab = 2;     // pixels around the middle point that start a drag
constexpr LONG kSteps = 20;
constexpr UBYTE kFrame = 4;
constexpr IPTR kNoTable = static_cast<IPTR>(-1);

Qv_LUTEditObject *LutOf(Qv_Object *obj) { return reinterpret_cast<Qv_LUTEditObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

struct Area {
  LONG x, y, w, h;
};

// The drawing area: the box inside the frame.
bool AreaOf(Qv_LUTEditObject *self, Area *area) {
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(self->Header.Handle);
  // On this path *area is not written, so callers must test the answer before using it.
  if (!box || !measuring) return false;
  const LONG fx = static_cast<LONG>(measuring->frameWidth), fy = static_cast<LONG>(measuring->frameHeight);
  *area = {box->X + fx, box->Y + fy, box->Width - 2 * fx, box->Height - 2 * fy};
  // Both sides must exceed 1, because ToValues divides by w - 1 and h - 1.
  return area->w > 1 && area->h > 1;
}

// At least 1, so equal or reversed limits cannot cause a division by zero.
LONG Span(LONG min, LONG max) { return std::max<LONG>(max - min, 1); }

Point ToPixels(const Qv_LUTEditObject *self, const Area &a, Point p) {
  // The 64-bit spans and products keep large ranges from overflowing. For 0 to 255 on 64 pixels, x
  // 127 gives 127 * 63 / 255 = 31, and y 200 gives 49, which is counted up from the bottom row and
  // so lands 14 pixels below the top.
  const int64_t sx = Span(self->MinX, self->MaxX), sy = Span(self->MinY, self->MaxY);
  return {a.x + static_cast<LONG>((int64_t{p.x} - self->MinX) * (a.w - 1) / sx),
          a.y + a.h - 1 - static_cast<LONG>((int64_t{p.y} - self->MinY) * (a.h - 1) / sy)};
}

// When hi is below lo, lo wins: Limit(5, 10, 3) is 10.
LONG Limit(LONG v, LONG lo, LONG hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

Point ToValues(const Qv_LUTEditObject *self, const Area &a, LONG px, LONG py) {
  const int64_t sx = Span(self->MinX, self->MaxX), sy = Span(self->MinY, self->MaxY);
  // Whole pixels are coarser than the values here: pixel 31 of 64 gives 31 * 255 / 63 = 125, not
  // the 127 that was drawn there. Converting a point to pixels and back can therefore shift it.
  const LONG x = self->MinX + static_cast<LONG>((int64_t{px} - a.x) * sx / (a.w - 1));
  const LONG y = self->MaxY - static_cast<LONG>((int64_t{py} - a.y) * sy / (a.h - 1));
  // A drag may leave the area; the point then stops at the edge of the range.
  return {Limit(x, self->MinX, self->MaxX), Limit(y, self->MinY, self->MaxY)};
}

void Handle(RastPort *rp, Point p, ULONG pen) {
  SetAPen(rp, pen);
  RectFill(rp, p.x - 2, p.y - 2, p.x + 2, p.y + 2);
}

IPTR Draw(Qv_LUTEditObject *self) {
  const ULONG handle = self->Header.Handle;
  // The group part draws first, because the area is then filled and drawn on top of it.
  Qv_DoMethod(self->Header.SuperHandle, Qv_DrawObject);
  Area a;
  if (!AreaOf(self, &a)) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  RastPort *rp = di->rp;
  SetDrMd(rp, JAM2);
  SetAPen(rp, 0);
  // Clearing the whole area removes the previous curve and handles, so no old positions need to be
  // kept. RectFill includes its end corner, hence the - 1.
  RectFill(rp, a.x, a.y, a.x + a.w - 1, a.y + a.h - 1);
  const Point start = ToPixels(self, a, {self->MinX, self->MinY});
  const Point middle = ToPixels(self, a, self->Middle);
  const Point end = ToPixels(self, a, {self->MaxX, self->MaxY});
  {
    // Nothing is drawn outside the area, handles at the corners included.
    Qv_ClipNarrower clip(rp, a.x, a.y, a.w, a.h);
    SetAPen(rp, 1);
    Qv_DrawBezier(rp, start.x, start.y, middle.x, middle.y, end.x, end.y, kSteps);
    Handle(rp, start, 1);
    Handle(rp, end, 1);
    // Drawn last, so the middle handle stays visible where it overlaps the curve or an end handle.
    Handle(rp, middle, self->Dragging ? 2 : 1);
  }
  // The inner block has ended, so the clip object is destroyed while the draw info is still
  // locked.
  Qv_UnlockDrawInfo(handle);
  return 0;
}

IPTR HandleInput(Qv_LUTEditObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  Area a;
  if (!event || !AreaOf(self, &a)) return 2;
  const bool buttons = event->Class == QvIDCMP_MouseButtons;
  if (buttons && event->Code == QvCODE_LeftButtonDown) {
    const Point m = ToPixels(self, a, self->Middle);
    // The distance is measured in pixels, so the point is equally easy to grab in any value range.
    if (std::abs(event->MouseX - m.x) <= kGrab && std::abs(event->MouseY - m.y) <= kGrab) {
      self->Dragging = 2;
      // The press does not move the point; this redraw only shows its handle in the drag pen.
      Draw(self);
    }
  } else if (buttons && event->Code == QvCODE_LeftButtonUp && self->Dragging) {
    self->Dragging = 0;
    Draw(self);
  } else if (event->Class == QvIDCMP_MouseMove && self->Dragging) {
    self->Middle = ToValues(self, a, event->MouseX, event->MouseY);
    Draw(self);
  }
  return 2;
}

// The middle point stays inside the new ranges.
template <ULONG Id>
IPTR SetRange(Qv_LUTEditObject *self, LONG &field, IPTR value) {
  // The field is stored before the callback runs, so the limits it uses include the new one.
  // Lowering MaxX from 255 to 100 moves a middle x of 127 to 100.
  LUTEditAttributes::Set<Id>(&self->Header, field, value, 0, [self] {
    self->Middle = {Limit(self->Middle.x, self->MinX, self->MaxX), Limit(self->Middle.y, self->MinY, self->MaxY)};
  });
  // Going through SIPTR extends the sign, so a negative limit comes back negative.
  return static_cast<IPTR>(static_cast<SIPTR>(field));
}

IPTR AskSize(Qv_LUTEditObject *self) {
  // The group part measures first, so that it places the box it is given.
  Qv_DoMethod(self->Header.SuperHandle, Qv_AskObjectSize);
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(self->Header.Handle);
  if (!box || !measuring) return 0;
  const LONG fx = static_cast<LONG>(measuring->frameWidth), fy = static_cast<LONG>(measuring->frameHeight);
  // The 64 pixels are for the curve alone and the frame is added on both sides: a frame 2 pixels
  // wide gives 68.
  box->Width = box->MinWidth = kArea + 2 * fx;
  box->Height = box->MinHeight = kArea + 2 * fy;
  box->MaxWidth = box->MaxHeight = kMaximum;
  return 0;
}

// Builds the group that kLUTEditInfo names as the superclass part; SuperHandle leads to it.
ULONG MakeLUTEditPart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, kFrame);
}

bool LUTEdit_Setup(Qv_Object *obj, TagItem *) {
  Qv_LUTEditObject *self = LutOf(obj);
  self->MaxX = self->MaxY = 255;
  self->Middle = {127, 200};
  return true;
}

IPTR Qv_DoLUTEditClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_LUTEditObject *self = LutOf(obj);
  switch (id) {
    case Qv_SetLUTEditMinX: return SetRange<Qv_SetLUTEditMinX>(self, self->MinX, args[0]);
    case Qv_SetLUTEditMaxX: return SetRange<Qv_SetLUTEditMaxX>(self, self->MaxX, args[0]);
    case Qv_SetLUTEditMinY: return SetRange<Qv_SetLUTEditMinY>(self, self->MinY, args[0]);
    case Qv_SetLUTEditMaxY: return SetRange<Qv_SetLUTEditMaxY>(self, self->MaxY, args[0]);
    case Qv_GetLUTEditMinX: return static_cast<IPTR>(static_cast<SIPTR>(self->MinX));
    case Qv_GetLUTEditMaxX: return static_cast<IPTR>(static_cast<SIPTR>(self->MaxX));
    case Qv_GetLUTEditMinY: return static_cast<IPTR>(static_cast<SIPTR>(self->MinY));
    case Qv_GetLUTEditMaxY: return static_cast<IPTR>(static_cast<SIPTR>(self->MaxY));
    case Qv_GetLUTEditMiddle:
      // y fills the upper and x the lower 16 bits: the starting point 127, 200 is 0x00C8007F. The
      // masks keep a negative x from spilling into y, and a caller must extend the sign of each
      // half itself.
      return (static_cast<ULONG>(self->Middle.y) & 0xFFFF) << 16 | (static_cast<ULONG>(self->Middle.x) & 0xFFFF);
    // No table is ever attached by the editor itself.
    case Qv_GetLUTEditTable: return 0;
    case Qv_SetLUTEditEntry:
    // Both answer with all bits set and do not read their arguments.
    case Qv_GetLUTEditEntry: return kNoTable;
    case Qv_AskObjectSize: return AskSize(self);
    case Qv_DrawObject: return Draw(self);
    case Qv_HandleIDCMP: return HandleInput(self, args);
    // Methods not handled above go to the group part with their arguments unchanged.
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kLUTEditInfo{.Name = "LUTEdit",
                                     .Super = "Group",
                                     .ClassID = Qv_LUTEditClassID,
                                     .InstanceSize = sizeof(Qv_LUTEditObject),
                                     .Do = Qv_DoLUTEditClassMethod,
                                     .Methods = Qv_LUTEditMethods,
                                     .Setup = LUTEdit_Setup,
                                     .MakeSuper = MakeLUTEditPart};
using LUTEditClass = qv::ClassOf<kLUTEditInfo>;
}  // namespace

ULONG Qv_InitLUTEditClass(Qv_GlobalData *gd) { return LUTEditClass::Init(gd); }
void Qv_CleanupLUTEditClass() { LUTEditClass::Cleanup(); }
