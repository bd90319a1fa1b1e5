// Bevels, indents and colour fills of the shared drawing routines.
#include "Qv/DrawInfo.h"

namespace {

// Draws with plain fills whatever draw mode the caller left, and puts the
// rast port's pen and mode back afterwards.
class PenScope {
 public:
  explicit PenScope(RastPort *rp) : rp_(rp), pen_(rp->FgPen), mode_(rp->DrawMode) { SetDrMd(rp, JAM2); }
  ~PenScope() {
    rp_->FgPen = pen_;
    rp_->DrawMode = mode_;
  }
  void Line(ULONG pen, LONG x1, LONG y1, LONG x2, LONG y2) {
    if (x1 > x2 || y1 > y2) return;  // nothing left of a box too small
    SetAPen(rp_, pen);
    RectFill(rp_, static_cast<WORD>(x1), static_cast<WORD>(y1), static_cast<WORD>(x2), static_cast<WORD>(y2));
  }

 private:
  RastPort *rp_;
  ULONG pen_;
  UBYTE mode_;
};

// Outer lines in two pens (left and top first, so that right and bottom
// own the far corners), then the inner lines one pixel in.
void DrawBorder(Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h, ULONG outerTopLeft, ULONG outerBottomRight,
                ULONG innerTopLeft, ULONG innerBottomRight) {
  if (!di || !di->rp || w <= 0 || h <= 0) return;
  const LONG right = x + w - 1, bottom = y + h - 1;
  PenScope pens(di->rp);
  pens.Line(outerTopLeft, x, y, right, y);
  pens.Line(outerTopLeft, x, y, x, bottom);
  pens.Line(outerBottomRight, right, y, right, bottom);
  pens.Line(outerBottomRight, x, bottom, right, bottom);
  pens.Line(innerTopLeft, x + 1, y + 1, right - 1, y + 1);
  pens.Line(innerTopLeft, x + 1, y + 1, x + 1, bottom - 1);
  pens.Line(innerBottomRight, right - 1, y + 1, right - 1, bottom - 1);
  pens.Line(innerBottomRight, x + 1, bottom - 1, right - 1, bottom - 1);
}

constexpr ULONG kShadowPen = 1;
constexpr ULONG kShinePen = 2;

}  // namespace

void Qv_DrawBevel(Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h) {
  if (!di) return;
  DrawBorder(di, x, y, w, h, kShinePen, kShadowPen, static_cast<ULONG>(di->bevelPen2),
             static_cast<ULONG>(di->bevelPen1));
}

void Qv_DrawIndent(Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h) {
  if (!di) return;
  DrawBorder(di, x, y, w, h, static_cast<ULONG>(di->bevelPen1), kShinePen, kShadowPen,
             static_cast<ULONG>(di->bevelPen2));
}

void Qv_FillRectRGB(Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h, IPTR, ULONG colour) {
  if (!di || !di->rp) return;
  FillPixelArray(di->rp, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(w), static_cast<WORD>(h),
                 colour);
}
