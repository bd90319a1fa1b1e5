// Erasing the background of an object.
#include "Qv/BitMap.h"
#include "Qv/DrawInfo.h"
#include "Qv/main.h"

namespace {

constexpr ULONG kNoColour = 0xFFFFFFFF;  // take the nearest ancestor's

ULONG NearestColour(ULONG object) {
  for (ULONG current = object; current; current = Qv_GetParentObject(current)) {
    auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(current, Qv_GetObjectBox));
    if (!box) break;
    if (box->BackgroundColour != kNoColour) return box->BackgroundColour;
  }
  return kNoColour;
}

void FillWithPen(RastPort *rp, ULONG pen, LONG x, LONG y, LONG w, LONG h) {
  const ULONG keptPen = rp->FgPen;
  const ULONG keptMode = rp->DrawMode;
  SetAPen(rp, pen);
  SetDrMd(rp, JAM2);
  RectFill(rp, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(x + w - 1), static_cast<WORD>(y + h - 1));
  SetAPen(rp, keptPen);
  SetDrMd(rp, keptMode);
}

}  // namespace

// The first that applies: the lock holder's backdrop picture, the holder's
// background colour, the nearest colour of the object and its ancestors,
// the window's background pen. Each fills exactly the rectangle.
void Qv_EraseBackground(ULONG object, Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h) {
  if (!di || !di->rp || w <= 0 || h <= 0) return;
  const Qv_ObjectBox *holder = di->holder;
  if (holder && holder->Backdrop) {
    Qv_DoMethod(holder->Backdrop, Qv_DrawBitMapAt, di, x, y, w, h, x, y);
    return;
  }
  if (di->rgbFill) {
    ULONG colour = holder ? holder->BackgroundColour : kNoColour;
    if (colour == kNoColour) colour = NearestColour(object);
    if (colour != kNoColour) {
      Qv_FillRectRGB(di, x, y, w, h, 0, colour);
      return;
    }
  }
  FillWithPen(di->rp, static_cast<ULONG>(di->backgroundPen), x, y, w, h);
}

void Qv_EraseObjectBackground(ULONG object, Qv_DrawInfo *di) {
  if (!di || !di->holder) return;
  const Qv_ObjectBox *box = di->holder;
  Qv_EraseBackground(object, di, box->X, box->Y, box->Width, box->Height);
}
