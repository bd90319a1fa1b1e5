// Filled ellipses, quadratic curves and turned text of the shared drawing
// routines.
#include <cstdlib>

#include "Qv/DrawInfo.h"
#include "host/graphics/rastport_internal.h"

using namespace qv::draw;

void Qv_FillEllipse(RastPort *rp, LONG cx, LONG cy, LONG rx, LONG ry) {
  Qv_FillEllipseRP(rp, static_cast<WORD>(cx), static_cast<WORD>(cy), static_cast<WORD>(rx), static_cast<WORD>(ry));
}

namespace {

// A polyline of one-pixel segments: each segment stops before its end,
// which the next one starts with, and the last point is set on its own,
// so that no pixel is drawn twice in a row (the complement mode relies on
// it) and both ends of the line are drawn.
class Polyline {
 public:
  explicit Polyline(RastPort *rp)
      : rp_(rp), t_(TargetOf(rp)), pixel_(Qv_ColorToPixel(Qv_PenColor(rp, rp->FgPen))),
        invert_(rp->DrawMode == COMPLEMENT) {}
  ~Polyline() {
    if (minX_ < maxX_) AddDamage(rp_, minX_, minY_, maxX_, maxY_);
  }
  void MoveTo(LONG x, LONG y) {
    x_ = x;
    y_ = y;
  }
  void LineTo(LONG x2, LONG y2) {
    LONG dx = std::abs(x2 - x_), dy = -std::abs(y2 - y_);
    LONG sx = x_ < x2 ? 1 : -1, sy = y_ < y2 ? 1 : -1;
    LONG err = dx + dy;
    while (x_ != x2 || y_ != y2) {
      Plot(x_, y_);
      LONG e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x_ += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y_ += sy;
      }
    }
  }
  void Finish() { Plot(x_, y_); }

 private:
  void Plot(LONG x, LONG y) {
    if (!t_.Contains(x, y)) return;
    ULONG &p = t_.Row(y)[x];
    p = invert_ ? ~p & kPixelMask : pixel_;
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x + 1);
    maxY_ = std::max(maxY_, y + 1);
  }
  RastPort *rp_;
  Target t_;
  ULONG pixel_;
  bool invert_;
  LONG x_ = 0, y_ = 0;
  LONG minX_ = 0x7FFFFFFF, minY_ = 0x7FFFFFFF, maxX_ = -0x7FFFFFFF, maxY_ = -0x7FFFFFFF;
};

}  // namespace

// The control point c = 2 p1 - (p0 + p2) / 2 (integer halves) puts p1 on
// the curve at t = 1/2. Point i of n: the Bernstein terms (1-t)^2 p0,
// 2t(1-t) c and t^2 p2, each truncated to an integer, summed.
void Qv_DrawBezier(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG steps) {
  if (!rp) return;
  const LONG cx = 2 * x1 - (x0 + x2) / 2, cy = 2 * y1 - (y0 + y2) / 2;
  Polyline line(rp);
  line.MoveTo(x0, y0);
  for (LONG i = 1; i < steps; ++i) {
    const double t = double(i) / steps, s = 1.0 - t;
    const double b0 = s * s, b1 = 2 * t * s, b2 = t * t;
    const LONG x = static_cast<LONG>(b0 * x0) + static_cast<LONG>(b1 * cx) + static_cast<LONG>(b2 * x2);
    const LONG y = static_cast<LONG>(b0 * y0) + static_cast<LONG>(b1 * cy) + static_cast<LONG>(b2 * y2);
    line.LineTo(x, y);
  }
  line.LineTo(x2, y2);
  line.Finish();
}

// Only 270 degrees: the text reads upwards with its last character at the
// pen position's row and its first at the row the text's width below it.
void Qv_DrawRotatedText(RastPort *rp, const char *text, LONG length, LONG angle) {
  if (!rp || !text || angle != 270 || length <= 0) return;
  Qv_Font *turned = rp->Font ? rp->Font : Qv_DefaultRotatedFont();
  if (!turned) return;
  const LONG width = Qv_FontTextLength(turned, text, static_cast<UWORD>(length));
  Qv_Font *kept = rp->TextFont;
  const UWORD keptHeight = rp->TxHeight;
  rp->TextFont = turned;
  Move(rp, rp->cp_x, static_cast<WORD>(rp->cp_y + width));
  Text(rp, text, static_cast<UWORD>(length));
  rp->TextFont = kept;
  rp->TxHeight = keptHeight;
}
