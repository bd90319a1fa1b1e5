// VectorImage: glyphs drawn to scale, and the polygon fill (see
// VectorImage.h).
//
#include "Qv/VectorImage.h"

#include <algorithm>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"

namespace {

// Bounds both the free maximum size and a fixed size, and fits the UWORD fields that hold the
// latter.
constexpr LONG kMaxSide = 2400;
constexpr ULONG kGlyphPen = 1;
constexpr ULONG kSelectedPen = 2;
// The same grey the labels use for disabled text.
constexpr ULONG kDisabledPen = QvPEN_Direct | 0x808080;
// Rast-port coordinates are 16-bit: nothing outside is drawn.
constexpr LONG kCoordLimit = 32767;

// Header has to stay the first member, because VectorOf casts the Qv_Object pointer straight to
// this type.
struct Qv_VectorImageObject {
  Qv_Object Header;
  UWORD FixedWidth;   // 0: not fixed
  UWORD FixedHeight;
  ULONG Glyph;
  UBYTE Selected;
};

using VectorImageAttributes = qv::Attributes<Qv_VectorImageMethods>;

Qv_VectorImageObject *VectorOf(Qv_Object *obj) { return reinterpret_cast<Qv_VectorImageObject *>(obj); }

// Asks the object itself for its box. The result can be null, so the callers test it before use.
Qv_ObjectBox *BoxOf(Qv_Object *obj) {
  return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox));
}

// Clamps before narrowing: 40000 becomes 32767, where a plain cast to 16 bits would wrap to -25536
// and draw on the far side.
WORD Coord(LONG v) { return static_cast<WORD>(std::clamp<LONG>(v, -kCoordLimit, kCoordLimit)); }

void Fill(RastPort *rp, LONG x1, LONG y1, LONG x2, LONG y2) { RectFill(rp, Coord(x1), Coord(y1), Coord(x2), Coord(y2)); }

void Line(RastPort *rp, LONG x1, LONG y1, LONG x2, LONG y2) {
  Move(rp, Coord(x1), Coord(y1));
  Draw(rp, Coord(x2), Coord(y2));
}

// An arrow of at most maxW x maxH centred in the box; `corners` lists the
// three points as (fx, fy) fractions of the arrow: 0 the near edge, 1 the
// middle (half the size), 2 the far edge.
void Arrow(RastPort *rp, LONG x, LONG y, LONG w, LONG h, LONG maxW, LONG maxH, const int (&corners)[6]) {
  const LONG aw = std::min(w, maxW), ah = std::min(h, maxH);
  const LONG x0 = x + (w - aw) / 2, y0 = y + (h - ah) / 2;
  // The far edge is origin + size, not size - 1, so an arrow of width 4 covers five columns. For a
  // 10 x 12 area at (0, 0) and a 4 x 8 limit the origin is (3, 2), and kLeft gives (7, 2), (3, 6),
  // (7, 10).
  auto at = [](LONG origin, LONG size, int step) { return origin + (step == 0 ? 0 : step == 1 ? size / 2 : size); };
  Qv_FillTriangle(rp, 3, at(x0, aw, corners[0]), at(y0, ah, corners[1]), at(x0, aw, corners[2]),
                  at(y0, ah, corners[3]), at(x0, aw, corners[4]), at(y0, ah, corners[5]));
}

constexpr int kLeft[6] = {2, 0, 0, 1, 2, 2};
constexpr int kRight[6] = {0, 0, 2, 1, 0, 2};
constexpr int kUp[6] = {1, 0, 2, 2, 0, 2};
constexpr int kDown[6] = {0, 0, 2, 0, 1, 2};

// The second pair of lines repeats the first, moved by about one pixel, to thicken the stroke. In
// a 9 x 9 area at (0, 0) the first runs (2, 6), (4, 8), (8, 1) and the second (2, 7), (3, 8), (7,
// 2).
void CheckMark(RastPort *rp, LONG x, LONG y, LONG w, LONG h) {
  Line(rp, x + 2, y + 2 * h / 3, x + w / 2, y + h - 1);
  Line(rp, x + w / 2, y + h - 1, x + w - 1, y + 1);
  Line(rp, x + 2, y + 2 * h / 3 + 1, x + w / 2 - 1, y + h - 1);
  Line(rp, x + w / 2 - 1, y + h - 1, x + w - 2, y + 2);
}

// The box drawn last covers the overlap, so selection brings the first box to the front. In a 10 x
// 10 area at (0, 0) they span (0, 0)-(7, 6) and (3, 4)-(9, 9). Each lambda sets its own pen
// because the order varies.
void Boxes(RastPort *rp, LONG x, LONG y, LONG w, LONG h, bool selected, ULONG pen1, ULONG pen2) {
  auto box1 = [&] { SetAPen(rp, pen1), Fill(rp, x, y, x + w - 3, y + h - 4); };
  auto box2 = [&] { SetAPen(rp, pen2), Fill(rp, x + 3, y + 4, x + w - 1, y + h - 1); };
  if (selected) box2(), box1();
  else box1(), box2();
}

// The outline reaches x + w and y + h inclusive. VectorImage_Draw passes an area inset by one and
// two smaller, so these lines fall on the last column and row of the object's box. Both pens are
// set here, replacing the one the renderer chose.
void Expander(Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h, bool vertical) {
  RastPort *rp = di->rp;
  SetAPen(rp, di->bevelPen1 ? static_cast<ULONG>(di->bevelPen1) : kGlyphPen);
  Line(rp, x, y, x + w, y);
  Line(rp, x + w, y, x + w, y + h);
  Line(rp, x, y + h, x + w, y + h);
  Line(rp, x, y, x, y + h);
  SetAPen(rp, kGlyphPen);
  Fill(rp, x + 2, y + h / 2, x + w - 2, y + h / 2);
  if (vertical) Fill(rp, x + w / 2, y + 2, x + w / 2, y + h - 2);
}

// One free column separates bar and triangle. At full width 9, the last glyph has its tip at
// column 5 and its bar at 7 to 9; the first glyph has its bar at 0 to 2 and its tip at 4.
void FirstOrLast(RastPort *rp, LONG x, LONG y, LONG w, LONG h, bool last) {
  const LONG aw = std::min<LONG>(w, 9), ah = std::min<LONG>(h, 10);
  const LONG x0 = x + (w - aw) / 2, y0 = y + (h - ah) / 2;
  if (last) {
    Fill(rp, x0 + aw - 2, y0, x0 + aw, y0 + ah);
    Qv_FillTriangle(rp, 3, x0, y0, x0 + aw - 4, y0 + ah / 2, x0, y0 + ah);
  } else {
    Fill(rp, x0, y0, x0 + 2, y0 + ah);
    Qv_FillTriangle(rp, 3, x0 + aw, y0, x0 + 4, y0 + ah / 2, x0 + aw, y0 + ah);
  }
}

void Question(RastPort *rp, Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h) {
  const LONG width = TextLength(rp, "?", 1);
  const LONG fontHeight = di->fontHeight ? static_cast<LONG>(di->fontHeight) : rp->TxHeight;
  const ULONG mode = GetDrMd(rp);
  // JAM1 draws only the character's own pixels and leaves the background as it is. The old mode is
  // put back because the rast port is shared with other drawing.
  SetDrMd(rp, JAM1);
  Move(rp, Coord(x + (w - width) / 2), Coord(y + (h - fontHeight) / 2));
  Text(rp, "?", 1);
  SetDrMd(rp, mode);
}

IPTR VectorImage_AskSize(Qv_VectorImageObject *self) {
  Qv_ObjectBox *box = BoxOf(&self->Header);
  if (!box) return 0;
  // Three pixels is the smallest side VectorImage_Draw accepts: its inset leaves one pixel to draw
  // in. A fixed size below replaces minimum, current and maximum together, so the layout cannot
  // stretch it.
  box->MinWidth = box->Width = 3;
  box->MinHeight = box->Height = 3;
  box->MaxWidth = box->MaxHeight = kMaxSide;
  if (self->FixedWidth) box->MinWidth = box->Width = box->MaxWidth = self->FixedWidth;
  if (self->FixedHeight) box->MinHeight = box->Height = box->MaxHeight = self->FixedHeight;
  return 0;
}

IPTR VectorImage_Draw(Qv_VectorImageObject *self) {
  Qv_ObjectBox *box = BoxOf(&self->Header);
  // Also ends the drawing of a gap made with QV_TOKENS_HGAP, whose height is 1. It returns before
  // the lock is taken, so there is nothing to unlock.
  if (!box || box->Width <= 2 || box->Height <= 2) return 0;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  const bool disabled = Qv_DoMethod(handle, Qv_GetDisableCount) != 0;
  Qv__RenderVectorImage(di, box->X + 1, box->Y + 1, box->Width - 2, box->Height - 2, self->Glyph, self->Selected,
                        disabled);
  Qv_UnlockDrawInfo(handle);
  return 0;
}

IPTR VectorImage_Select(Qv_VectorImageObject *self, bool select, bool at, IPTR *args) {
  if (at) {
    const Qv_ObjectBox *box = BoxOf(&self->Header);
    const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
    // The right and bottom edges are outside: a box at X 10 with Width 5 accepts 10 to 14. A point
    // outside leaves the flag unchanged.
    if (!box || x < box->X || y < box->Y || x >= box->X + box->Width || y >= box->Y + box->Height) return 0;
  }
  self->Selected = select ? 1 : 0;
  return 0;
}

IPTR VectorImage_SetFixed(Qv_VectorImageObject *self, bool width, IPTR value) {
  // Clamped before it is narrowed to UWORD, so -5 gives 0 and 70000 gives 2400. Zero lifts the
  // fixed size but leaves the box alone; the free limits come back with the next
  // VectorImage_AskSize.
  const UWORD size = static_cast<UWORD>(std::clamp<LONG>(Qv_WordToLONG(value), 0, kMaxSide));
  (width ? self->FixedWidth : self->FixedHeight) = size;
  Qv_ObjectBox *box = BoxOf(&self->Header);
  if (box && size) {
    if (width) box->MinWidth = box->Width = box->MaxWidth = size;
    else box->MinHeight = box->Height = box->MaxHeight = size;
  }
  return 0;
}

IPTR Qv_DoVectorImageClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_VectorImageObject *self = VectorOf(obj);
  static IPTR zeros[4] = {};
  // Gives the cases below words to read when the caller passes no arguments; the ...At forms read
  // two of them.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetVectorImageType:
      VectorImageAttributes::Set<Qv_SetVectorImageType>(obj, self->Glyph, args[0], Qv_SetNoRedraw);
      return 0;
    case Qv_SetObjectWidth: return VectorImage_SetFixed(self, true, args[0]);
    case Qv_SetObjectHeight: return VectorImage_SetFixed(self, false, args[0]);
    case Qv_AskObjectSize: return VectorImage_AskSize(self);
    case Qv_DrawObject: return VectorImage_Draw(self);
    case Qv_SelectObject: return VectorImage_Select(self, true, false, args);
    case Qv_DeselectObject: return VectorImage_Select(self, false, false, args);
    case Qv_SelectObjectAt: return VectorImage_Select(self, true, true, args);
    case Qv_DeselectObjectAt: return VectorImage_Select(self, false, true, args);
    // Ids not handled above go to the superclass. Those handled above end here and are not passed
    // on.
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

void Qv__RenderVectorImage(Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h, ULONG glyph, BOOL selected,
                           BOOL disabled) {
  if (!di || !di->rp || w <= 0 || h <= 0) return;
  RastPort *rp = di->rp;
  // Selection wins over the disabled look. The pen is only a default: the boxes and expanders set
  // their own.
  const ULONG pen = selected ? kSelectedPen : disabled ? kDisabledPen : kGlyphPen;
  SetAPen(rp, pen);
  switch (glyph) {
    case Qv_VectorArrowLeft: Arrow(rp, x, y, w, h, 4, 8, kLeft); break;
    case Qv_VectorArrowRight: Arrow(rp, x, y, w, h, 4, 8, kRight); break;
    case Qv_VectorArrowUp: Arrow(rp, x, y, w, h, 8, 4, kUp); break;
    case Qv_VectorArrowDown: Arrow(rp, x, y, w, h, 8, 4, kDown); break;
    case Qv_VectorCheckMark: CheckMark(rp, x, y, w, h); break;
    case Qv_VectorFilledBox: Fill(rp, x + 2, y + 2, x + w - 4, y + h - 4); break;
    case Qv_VectorArrowRightSmall: Arrow(rp, x, y, w, h, 9, 10, kRight); break;
    case Qv_VectorRadioOff: Qv_DrawFrame(0, di, x, y, w, h, nullptr, 0, 21); break;
    case Qv_VectorRadioOn: Qv_DrawFrame(0, di, x, y, w, h, nullptr, 0, 22); break;
    case Qv_VectorQuestion: Question(rp, di, x, y, w, h); break;
    case Qv_VectorFrame: Qv_DrawFrame(0, di, x + 2, y + 2, w - 4, h - 4, nullptr, 0, selected ? 1 : 2); break;
    case Qv_VectorBoxesA: Boxes(rp, x, y, w, h, selected, 1, 2); break;
    case Qv_VectorBoxesB: Boxes(rp, x, y, w, h, selected, 2, 1); break;
    case Qv_VectorCollapse: Expander(di, x, y, w, h, selected); break;
    case Qv_VectorExpand: Expander(di, x, y, w, h, true); break;
    case Qv_VectorFirst: FirstOrLast(rp, x, y, w, h, false); break;
    case Qv_VectorLast: FirstOrLast(rp, x, y, w, h, true); break;
    default: break;  // Qv_VectorBlank and unknown ids draw nothing
  }
}

void Qv_FillTriangle(RastPort *rp, ULONG count, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3) {
  const LONG xy[6] = {x1, y1, x2, y2, x3, y3};
  // The count is capped because xy holds just three points.
  Qv_FillPolygon(rp, xy, std::min<ULONG>(count, 3));
}

// Each edge is walked pixel by pixel (Bresenham, both end points) and every
// row keeps the leftmost and rightmost pixel any edge touched; for a convex
// polygon the span between them is the polygon with its outline, and each
// row is filled with one RectFill, so no pixel is drawn twice.
void Qv_FillPolygon(RastPort *rp, const LONG *xy, ULONG count) {
  if (!rp || !xy || count == 0) return;
  LONG top = kCoordLimit + 1, bottom = -kCoordLimit - 1;
  for (ULONG i = 0; i < count; ++i) {
    top = std::min(top, std::clamp<LONG>(xy[2 * i + 1], -kCoordLimit, kCoordLimit));
    bottom = std::max(bottom, std::clamp<LONG>(xy[2 * i + 1], -kCoordLimit, kCoordLimit));
  }
  // Each row starts as an empty span, first above second, so the first touch sets both ends.
  // Clamping the rows above keeps this vector to at most 65535 entries.
  std::vector<std::pair<LONG, LONG>> spans(static_cast<size_t>(bottom - top + 1), {kCoordLimit + 1, -kCoordLimit - 1});
  auto touch = [&](LONG x, LONG y) {
    if (y < top || y > bottom) return;
    auto &span = spans[static_cast<size_t>(y - top)];
    span.first = std::min(span.first, x);
    span.second = std::max(span.second, x);
  };
  for (ULONG i = 0; i < count; ++i) {
    // The last point connects back to the first, which closes the outline.
    const ULONG j = (i + 1) % count;
    LONG x = std::clamp<LONG>(xy[2 * i], -kCoordLimit, kCoordLimit);
    LONG y = std::clamp<LONG>(xy[2 * i + 1], -kCoordLimit, kCoordLimit);
    const LONG xEnd = std::clamp<LONG>(xy[2 * j], -kCoordLimit, kCoordLimit);
    const LONG yEnd = std::clamp<LONG>(xy[2 * j + 1], -kCoordLimit, kCoordLimit);
    const LONG dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
    const LONG sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
    LONG error = dx + dy;
    for (;;) {
      touch(x, y);
      if (x == xEnd && y == yEnd) break;
      // e2 is taken before either step, so both tests see the same error and a diagonal move can
      // advance x and y together. The edge (0, 0)-(4, 2) touches (0, 0), (1, 1), (2, 1), (3, 2),
      // (4, 2).
      const LONG e2 = 2 * error;
      if (e2 >= dy) error += dy, x += sx;
      if (e2 <= dx) error += dx, y += sy;
    }
  }
  for (LONG y = top; y <= bottom; ++y) {
    const auto &span = spans[static_cast<size_t>(y - top)];
    // A row that no edge touched still has first above second and is skipped.
    if (span.first <= span.second) RectFill(rp, Coord(span.first), Coord(y), Coord(span.second), Coord(y));
  }
}

namespace {
// Name is the string Qv_MakeArrowButton passes to Qv_AddObject, so the two must match.
// InstanceSize covers the whole struct, header included.
constexpr qv::ClassInfo kVectorImageInfo{.Name = "VectorImage",
                                         .Super = "Root",
                                         .ClassID = Qv_VectorImageClassID,
                                         .InstanceSize = sizeof(Qv_VectorImageObject),
                                         .Do = Qv_DoVectorImageClassMethod,
                                         .Methods = Qv_VectorImageMethods};
using VectorImageClass = qv::ClassOf<kVectorImageInfo>;
}  // namespace

ULONG Qv_InitVectorImageClass(Qv_GlobalData *gd) { return VectorImageClass::Init(gd); }
void Qv_CleanupVectorImageClass() { VectorImageClass::Cleanup(); }
