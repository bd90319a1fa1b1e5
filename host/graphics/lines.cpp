// Lines, ellipse outlines and filled ellipses.
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

using namespace qv::draw;

namespace {

// Sets single pixels, clipped, and remembers the box it touched.
class Plotter {
 public:
  Plotter(RastPort *rp, ULONG pixel, bool notXor) : rp_(rp), t_(TargetOf(rp)), pixel_(pixel), notXor_(notXor) {}
  ~Plotter() {
    if (minX_ < maxX_) AddDamage(rp_, minX_, minY_, maxX_, maxY_);
  }

  void Plot(LONG x, LONG y) {
    if (!t_.Contains(x, y)) return;
    ULONG &p = t_.Row(y)[x];
    // The inverted exclusive-or with the pen: twice restores the pixel.
    p = notXor_ ? ~(pixel_ ^ p) & kPixelMask : pixel_;
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x + 1);
    maxY_ = std::max(maxY_, y + 1);
  }

 private:
  RastPort *rp_;
  Target t_;
  ULONG pixel_;
  bool notXor_;
  LONG minX_ = 0x7FFFFFFF, minY_ = 0x7FFFFFFF, maxX_ = -0x7FFFFFFF, maxY_ = -0x7FFFFFFF;
};

// Bresenham from (x1, y1) up to but not including (x2, y2).
void DiagonalLine(RastPort *rp, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour) {
  Plotter plot(rp, Qv_ColorToPixel(colour), rp->DrawMode == COMPLEMENT);
  LONG dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  LONG sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  LONG err = dx + dy;
  LONG x = x1, y = y1;
  while (x != x2 || y != y2) {
    plot.Plot(x, y);
    LONG e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

namespace {

// DrawLine on whole-number coordinates, so that figures reaching beyond the
// 16-bit range are clipped instead of wrapping round.
void LineBetween(RastPort *rp, LONG x1, LONG y1, LONG x2, LONG y2, ULONG pen) {
  if (x1 == x2 || y1 == y2) {
    SetAPen(rp, pen);
    const LONG minX = std::min(x1, x2), minY = std::min(y1, y2);
    const LONG maxX = std::max(x1, x2) + 1, maxY = std::max(y1, y2) + 1;
    if (rp->DrawMode == COMPLEMENT) {
      InvertBox(rp, minX, minY, maxX, maxY);
    } else {
      FillBox(rp, minX, minY, maxX, maxY, Qv_ColorToPixel(Qv_PenColor(rp, pen)));
    }
    return;
  }
  DiagonalLine(rp, x1, y1, x2, y2, Qv_PenColor(rp, pen));
}

}  // namespace

// A horizontal or vertical line includes both end points and is a RectFill
// in the pen, which becomes the foreground pen (so the complement mode
// inverts it); a diagonal one stops before its end.
void DrawLine(RastPort *rp, WORD x1, WORD y1, WORD x2, WORD y2, ULONG pen) {
  if (rp) LineBetween(rp, x1, y1, x2, y2, pen);
}

void Draw(RastPort *rp, WORD x, WORD y) {
  if (!rp) return;
  LineBetween(rp, rp->cp_x, rp->cp_y, x, y, rp->FgPen);
  rp->cp_x = x;
  rp->cp_y = y;
}

namespace {

// t[i] = truncate(sqrt(rx^2 - i^2) * ry / rx) for i = 0 .. rx: the half
// height of the ellipse i columns from its centre.
bool HalfHeights(LONG rx, LONG ry, std::vector<LONG> &t) {
  try {
    t.resize(static_cast<size_t>(rx) + 1);
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (LONG i = 0; i <= rx; ++i) {
    double h = rx == 0 ? ry : std::sqrt(double(rx) * rx - double(i) * i) * ry / rx;
    t[i] = static_cast<LONG>(h);
  }
  return true;
}

}  // namespace

// Four quarters of line segments; the left half lies one pixel lower than
// the right half.
void DrawEllipse(RastPort *rp, WORD cx, WORD cy, WORD rxIn, WORD ryIn) {
  if (!rp) return;
  LONG rx = std::abs(LONG{rxIn}), ry = std::abs(LONG{ryIn});
  std::vector<LONG> t;
  if (!HalfHeights(rx, ry, t)) return;
  // The pen walks in whole numbers; the rast port's pen position is set
  // at the end (the top of the left half, next to the start).
  LONG penX = cx, penY = cy - ry;
  auto to = [&](LONG x, LONG y) {
    LineBetween(rp, penX, penY, x, y, rp->FgPen);
    penX = x;
    penY = y;
  };
  LONG last = cy - ry;
  for (LONG x = cx; x <= cx + rx; ++x) {
    LONG y = cy - t[x - cx];
    if (y != last) to(x, y);
    last = y;
  }
  for (LONG x = cx + rx; x >= cx; --x) {
    LONG y = cy + t[x - cx];
    if (y != last) to(x, y);
    last = y;
  }
  for (LONG x = cx; x >= cx - rx; --x) {
    LONG y = cy + t[cx - x];
    if (y != last) to(x, y + 1);
    last = y;
  }
  for (LONG x = cx - rx; x <= cx; ++x) {
    LONG y = cy - t[cx - x];
    if (y != last) to(x, y + 1);
    last = y;
  }
  Move(rp, static_cast<WORD>(penX), static_cast<WORD>(penY));
}

// Rows of spans: row cy + d spans cx - w .. cx + w with
// w = truncate(rx * sqrt(1 - d^2 / ry^2)). The outline is part of the fill.
void Qv_FillEllipseRP(RastPort *rp, WORD cx, WORD cy, WORD rxIn, WORD ryIn) {
  if (!rp) return;
  LONG rx = std::abs(LONG{rxIn}), ry = std::abs(LONG{ryIn});
  std::vector<LONG> w;
  if (!HalfHeights(ry, rx, w)) return;
  ULONG pixel = Qv_ColorToPixel(Qv_PenColor(rp, rp->FgPen));
  for (LONG d = -ry; d <= ry; ++d) {
    LONG half = w[std::abs(d)];
    if (rp->DrawMode == COMPLEMENT) {
      InvertBox(rp, cx - half, cy + d, cx + half + 1, cy + d + 1);
    } else {
      FillBox(rp, cx - half, cy + d, cx + half + 1, cy + d + 1, pixel);
    }
  }
}
