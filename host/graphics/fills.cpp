// Rectangle fills, the hatched fill and single pixels.
#include <utility>

#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

using namespace qv::draw;

// The corners may come in any order; both are part of the rectangle.
void RectFill(RastPort *rp, WORD x1, WORD y1, WORD x2, WORD y2) {
  if (!rp) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (rp->DrawMode == COMPLEMENT) {
    InvertBox(rp, x1, y1, x2 + 1, y2 + 1);
  } else {
    FillBox(rp, x1, y1, x2 + 1, y2 + 1, Qv_ColorToPixel(Qv_PenColor(rp, rp->FgPen)));
  }
}

ULONG FillPixelArray(RastPort *rp, WORD x, WORD y, WORD width, WORD height, ULONG colour) {
  if (!rp) return 0;
  if (width > 0 && height > 0) FillBox(rp, x, y, LONG{x} + width, LONG{y} + height, Qv_ColorToPixel(colour));
  return static_cast<ULONG>(LONG{width} * LONG{height});
}

// The 50% checker: the foreground pen where x + y is even, the background
// pen where it is odd, aligned to window coordinates so that neighbouring
// fills meet seamlessly.
void Qv_FillHatchedRectangle(RastPort *rp, WORD x1, WORD y1, WORD x2, WORD y2) {
  if (!rp) return;
  Target t = TargetOf(rp);
  LONG x0 = x1, y0 = y1, xe = LONG{x2} + 1, ye = LONG{y2} + 1;
  if (!ClipBox(t, x0, y0, xe, ye)) return;
  const ULONG pixels[2] = {Qv_ColorToPixel(Qv_PenColor(rp, rp->FgPen)), Qv_ColorToPixel(Qv_PenColor(rp, rp->BgPen))};
  for (LONG y = y0; y < ye; ++y) {
    ULONG *row = t.Row(y);
    for (LONG x = x0; x < xe; ++x) row[x] = pixels[(x + y) & 1];
  }
  AddDamage(rp, x0, y0, xe, ye);
}

void WritePixel(RastPort *rp, WORD x, WORD y) { RectFill(rp, x, y, x, y); }

// The colour of a pixel outside the frame buffer is 0 (black). The clip
// rectangle does not limit reading.
ULONG ReadRGBPixel(RastPort *rp, WORD x, WORD y) {
  const BitMap *bm = rp ? rp->BitMap : nullptr;
  if (!bm || bm->Depth != 32 || x < 0 || y < 0 || x >= static_cast<LONG>(bm->Width) || y >= bm->Rows) return 0;
  return Qv_PixelToColor(Qv_FrameBufferRow(bm, y)[x] & kPixelMask);
}
