// The 22 frame styles of Qv_DrawFrame.
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/main.h"

namespace {

// One frame drawing: the box, the title and its place, and the rast-port
// state that is put back when the frame is done.
class Frame {
 public:
  // Needs a non-null di and di->rp, because the initialiser already copies the rast port;
  // Qv_DrawFrame checks both first. An empty title counts as none, so titleX and titleWidth then
  // stay 0.
  Frame(ULONG object, Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h, const char *title, IPTR word)
      : x(x), y(y), w(w), h(h), object_(object), di_(di), rp_(di->rp), kept_(*di->rp) {
    fontHeight = di->fontHeight ? static_cast<LONG>(di->fontHeight) : rp_->TxHeight;
    if (title && *title) {
      title_ = title;
      // The length is kept in a UWORD, so a longer string is cut at 0xFFFF instead of wrapping to
      // a small count.
      titleLength_ = static_cast<UWORD>(std::min<size_t>(std::strlen(title), 0xFFFF));
      titleWidth = TextLength(rp_, title_, titleLength_);
      // A non-zero word keeps fontHeight - 3 pixels free at the right and centres the title in the
      // rest. With w 100, font height 11 and a title 40 wide, titleX is x + 26 instead of x + 30.
      // A title wider than that space starts left of x.
      const LONG reserved = word ? fontHeight - 3 : 0;
      titleX = x + (w - reserved - titleWidth) / 2;
    }
  }
  // Runs when Qv_DrawFrame returns, so each style may change pens, mode and position freely, also
  // directly on the rast port as RadioButton does. Only these five fields are put back; anything
  // else a style changes stays changed.
  ~Frame() {
    rp_->FgPen = kept_.FgPen;
    rp_->BgPen = kept_.BgPen;
    rp_->DrawMode = kept_.DrawMode;
    rp_->cp_x = kept_.cp_x;
    rp_->cp_y = kept_.cp_y;
  }

  bool HasTitle() const { return title_ != nullptr; }

  void Fill(ULONG pen, LONG fx, LONG fy, LONG fw, LONG fh) {
    // Styles subtract their borders without checking the result, so a box too small for its inside
    // arrives here with a size of 0 or less.
    if (fw <= 0 || fh <= 0) return;
    SetAPen(rp_, pen);
    SetDrMd(rp_, JAM2);
    RectFill(rp_, static_cast<WORD>(fx), static_cast<WORD>(fy), static_cast<WORD>(fx + fw - 1),
             static_cast<WORD>(fy + fh - 1));
  }
  // Both ends are included: equal coordinates give a line one pixel thick, reversed ones draw
  // nothing. Slanted ends would fill the whole rectangle between them.
  void Line(ULONG pen, LONG x1, LONG y1, LONG x2, LONG y2) { Fill(pen, x1, y1, x2 - x1 + 1, y2 - y1 + 1); }
  void FillColour(ULONG colour, LONG fx, LONG fy, LONG fw, LONG fh) { Qv_FillRectRGB(di_, fx, fy, fw, fh, 0, colour); }
  void Erase(LONG fx, LONG fy, LONG fw, LONG fh) { Qv_EraseBackground(object_, di_, fx, fy, fw, fh); }
  void Ellipse(ULONG pen, LONG offset) {
    // The radii do not depend on the offset, so calls with different offsets draw the same disc
    // shifted diagonally.
    const LONG rx = (w - 3) / 2, ry = (h - 3) / 2;
    SetAPen(rp_, pen);
    SetDrMd(rp_, JAM2);
    Qv_FillEllipse(rp_, x + offset + rx, y + offset + ry, rx, ry);
  }

  // The title at row ty; with a background pen its cell is filled.
  void Title(LONG ty, ULONG pen, LONG backgroundPen = -1) {
    if (!title_) return;
    // Pen 0 is a valid background, so a negative value means none: JAM1 then draws only the
    // letters and leaves the fill beneath them visible.
    SetABPenDrMd(rp_, pen, backgroundPen < 0 ? 0 : static_cast<ULONG>(backgroundPen), backgroundPen < 0 ? JAM1 : JAM2);
    Move(rp_, static_cast<WORD>(titleX), static_cast<WORD>(ty));
    Text(rp_, title_, titleLength_);
  }
  LONG MiddleRow() const { return y + (h - fontHeight) / 2; }

  const Qv_ObjectBox *Holder() const { return di_->holder; }
  bool RgbFill() const { return di_->rgbFill != 0; }

  const LONG x, y, w, h;
  LONG fontHeight = 0;
  LONG titleWidth = 0;
  LONG titleX = 0;

 private:
  ULONG object_;
  Qv_DrawInfo *di_;
  RastPort *rp_;
  const char *title_ = nullptr;
  UWORD titleLength_ = 0;
  RastPort kept_;
};

constexpr ULONG kPen0 = 0, kPen1 = 1, kPen2 = 2, kPen3 = 3;

// Two nested rectangles: the outer dark at the top and left, the inner
// reversed, which reads as a line cut into the surface.
void Etched(Frame &f, ULONG dark, LONG top) {
  const LONG right = f.x + f.w - 1, bottom = f.y + f.h - 1;
  // The order settles the shared corners: the top right and bottom left pixels end in kPen2 on the
  // outer rectangle and in dark on the inner one.
  f.Line(dark, f.x, top, right, top);
  f.Line(dark, f.x, top, f.x, bottom);
  f.Line(kPen2, right, top, right, bottom);
  f.Line(kPen2, f.x, bottom, right, bottom);
  f.Line(kPen2, f.x + 1, top + 1, right - 1, top + 1);
  f.Line(kPen2, f.x + 1, top + 1, f.x + 1, bottom - 1);
  f.Line(dark, right - 1, top + 1, right - 1, bottom - 1);
  f.Line(dark, f.x + 1, bottom - 1, right - 1, bottom - 1);
}

void GroupFrame(Frame &f, Qv_DrawInfo *di) {
  // The border starts half a font height down, so its top line runs behind the title. With font
  // height 11 it starts at y + 5 and loses 5 rows, which keeps the bottom edge in place.
  const LONG top = f.HasTitle() ? f.y + f.fontHeight / 2 : f.y;
  if (di->bevelPen1) {
    Etched(f, static_cast<ULONG>(di->bevelPen1), top);
  } else {
    Qv_DrawIndent(di, f.x, top, f.w, f.h - (top - f.y));
    // The bevel's outer lines fall exactly on the indent's inner lines and replace them.
    Qv_DrawBevel(di, f.x + 1, top + 1, f.w - 2, f.h - (top - f.y) - 2);
  }
  if (f.HasTitle()) {
    // Clears the border behind the title and two pixels to each side, so it must come after the
    // border and before the text.
    f.Fill(kPen0, f.titleX - 2, f.y, f.titleWidth + 4, f.fontHeight);
    f.Title(f.y, kPen1, kPen0);
  }
}

// Bevel (raised) or indent (sunken); with a title the border starts two
// thirds of the font height down, one pixel in, under the title.
void TitledBorder(Frame &f, Qv_DrawInfo *di, bool raised) {
  auto border = raised ? Qv_DrawBevel : Qv_DrawIndent;
  if (!f.HasTitle()) {
    border(di, f.x, f.y, f.w, f.h);
    return;
  }
  const LONG offset = f.fontHeight * 2 / 3;
  // With font height 11 the offset is 7, and the height shrinks by as much. The title comes last,
  // so that its filled cell interrupts the top line.
  border(di, f.x + 1, f.y + offset, f.w - 2, f.h - offset);
  f.Title(f.y, kPen1, kPen0);
}

void TabFrame(Frame &f, Qv_DrawInfo *di) {
  const LONG right = f.x + f.w - 1, bottom = f.y + f.h - 1;
  f.Fill(kPen0, f.x, f.y, f.w, f.h);
  // The top line stops one pixel short at each end, leaving the corners in pen 0. No bottom line
  // is drawn, so the tab stays open below.
  f.Line(kPen2, f.x + 1, f.y, right - 1, f.y);
  f.Line(kPen2, f.x, f.y + 1, f.x, bottom);
  f.Line(kPen1, right, f.y + 1, right, bottom);
  f.Line(static_cast<ULONG>(di->bevelPen2), f.x + 1, f.y + 1, f.x + 1, bottom);
  f.Line(static_cast<ULONG>(di->bevelPen1), right - 1, f.y + 1, right - 1, bottom);
}

// Separators: two lines at each edge across the box (14: top and bottom,
// 15: left and right), then the inside erased.
void SeparatorFrame(Frame &f, Qv_DrawInfo *di, bool horizontal) {
  const LONG right = f.x + f.w - 1, bottom = f.y + f.h - 1;
  const ULONG first = static_cast<ULONG>(di->bevelPen1), second = static_cast<ULONG>(di->bevelPen2);
  if (horizontal) {
    f.Line(first, f.x, f.y, right, f.y);
    f.Line(kPen2, f.x, f.y + 1, right, f.y + 1);
    f.Line(kPen1, f.x, bottom - 1, right, bottom - 1);
    f.Line(second, f.x, bottom, right, bottom);
    // With h 10 the lines take rows 0, 1, 8 and 9, and rows 2 to 7 are erased. At h 4 or less
    // Qv_EraseBackground does nothing.
    f.Erase(f.x, f.y + 2, f.w, f.h - 4);
  } else {
    f.Line(first, f.x, f.y, f.x, bottom);
    f.Line(kPen2, f.x + 1, f.y, f.x + 1, bottom);
    f.Line(kPen1, right - 1, f.y, right - 1, bottom);
    f.Line(second, right, f.y, right, bottom);
    f.Erase(f.x + 2, f.y, f.w - 4, f.h);
  }
}

// The radio button the toolkit draws itself: a white disc in a black ring,
// with a black dot when checked.
void RadioButton(Frame &f, RastPort *rp, bool checked) {
  // A box of 15 by 13 gives a ring of radius 6, a disc of 5 and a dot of 2. A box with a side
  // under 3 gives radius 0 and draws nothing.
  const LONG radius = (std::min(f.w, f.h) - 1) / 2;
  const LONG cx = f.x + f.w / 2, cy = f.y + f.h / 2;
  if (radius < 1) return;
  SetDrMd(rp, JAM2);
  SetAPen(rp, kPen1);
  Qv_FillEllipse(rp, cx, cy, radius, radius);
  SetAPen(rp, kPen2);
  Qv_FillEllipse(rp, cx, cy, radius - 1, radius - 1);
  if (checked) {
    SetAPen(rp, kPen1);
    Qv_FillEllipse(rp, cx, cy, radius / 3, radius / 3);
  }
}

}  // namespace

void Qv_DrawFrame(ULONG object, Qv_DrawInfo *di, LONG x, LONG y, LONG w, LONG h, const char *title, IPTR word,
                  ULONG style) {
  if (!di || !di->window || !di->rp || w <= 0 || h <= 0) return;
  Frame f(object, di, x, y, w, h, title, word);
  const Qv_ObjectBox *holder = f.Holder();
  const LONG fw = static_cast<LONG>(di->frameWidth), fh = static_cast<LONG>(di->frameHeight);
  // Bit 0x80 does not affect the choice: 0x85 draws as style 5.
  switch (style & ~0x80u) {
    case 1: TitledBorder(f, di, true); break;
    case 2:
    case 11: TitledBorder(f, di, false); break;
    case 3: GroupFrame(f, di); break;
    case 4:
      if (f.RgbFill() && holder) {
        f.FillColour(holder->LightColour, x, y, w, h);
      } else {
        f.Erase(x, y, w, h);
      }
      Qv_DrawBevel(di, x, y, w, h);
      f.Title(f.MiddleRow(), kPen1);
      break;
    case 5:
      if (f.RgbFill() && holder) {
        f.FillColour(holder->DarkColour, x, y, w, h);
      } else {
        f.Fill(kPen3, x + fw, y + fh, w - 2 * fw, h - 2 * fh);
      }
      // Drawn after the fill, since the RGB fill covers the border's pixels too.
      Qv_DrawIndent(di, x, y, w, h);
      f.Title(f.MiddleRow(), kPen2, kPen3);
      break;
    case 6:
    case 7:
      // With rgbFill set, Qv_EraseBackground can paint the holder's colour itself; without it,
      // this one colour is drawn with pen 2.
      if (!f.RgbFill() && holder && holder->BackgroundColour == 0xDCFAFA) {
        f.Fill(kPen2, x, y, w, h);
      } else {
        f.Erase(x, y, w, h);
      }
      f.Title(f.MiddleRow(), kPen1);
      break;
    case 8:
      if (f.RgbFill() && holder) {
        f.FillColour(holder->DarkColour, x, y, w, h);
      } else {
        f.Fill(kPen3, x, y, w, h);
      }
      f.Title(f.MiddleRow(), kPen2, kPen3);
      break;
    case 9: TabFrame(f, di); break;
    case 10:
      f.Fill(kPen0, x, y, w, h);
      Qv_DrawBevel(di, x, y + 1, w, h - 1);
      // The bevel starts one row down and is two pixels thick. With h 20 it takes rows 1, 2, 18
      // and 19, leaving 15 rows inside.
      f.Fill(kPen0, x + 2, y + 3, w - 4, h - 5);
      f.Title(f.MiddleRow(), kPen1, kPen0);
      break;
    case 12:
      // The third disc lies between the first two and covers their middle, leaving a rim of each
      // on opposite sides. Style 13 swaps the rim pens.
      f.Ellipse(kPen1, 3);
      f.Ellipse(kPen2, 1);
      f.Ellipse(kPen0, 2);
      break;
    case 13:
      f.Ellipse(kPen2, 3);
      f.Ellipse(kPen1, 1);
      f.Ellipse(kPen0, 2);
      break;
    case 14: SeparatorFrame(f, di, true); break;
    case 15: SeparatorFrame(f, di, false); break;
    case 18:
      f.Erase(x, y, w, h);
      Qv_DrawIndent(di, x, y, w, h);
      break;
    case 20:
      // Each fill leaves an edge of the one before: bevelPen1 stays at the top and left, pen 1 at
      // the right and bottom. With w 10, pen 2 covers columns 1 to 8.
      f.Fill(static_cast<ULONG>(di->bevelPen1), x, y, w, h);
      f.Fill(kPen1, x + 1, y + 1, w - 1, h - 1);
      f.Fill(kPen2, x + 1, y + 1, w - 2, h - 2);
      break;
    case 21: RadioButton(f, di->rp, false); break;
    case 22: RadioButton(f, di->rp, true); break;
    default: break;  // 16, 17, 19: nothing
  }
}
