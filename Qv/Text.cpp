// Text: the toolkit's label (see Text.h, which declares its methods).
#include "Qv/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/ValueProtocol.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"

namespace {

// Qv_TextObject::Number before the first Qv_SetTextNumber: the label shows.
constexpr int64_t kNoNumber = INT64_MIN;

struct Qv_TextObject {
  // Has to stay the first member: TextOf casts the Qv_Object pointer straight to this struct.
  Qv_Object Header;
  int64_t Number;       // the last value of Qv_SetTextNumber, or kNoNumber
  UWORD LineCount;      // 1 by default
  // Anything that changes the shown text, the mode or the rotation puts -1 back, and the next
  // measurement fills it in. Widths are cut at 0x7FFF so that a huge one cannot wrap to a negative
  // value and pass for unmeasured.
  WORD MeasuredWidth;   // of a one-line text; -1 until measured
  UBYTE Selected;
  UBYTE Mode;           // Qv_Text* bits, 1 by default
  WORD Rotation;        // degrees: 0, 90, 180 or 270
  // Holds meaningful text only while Number is not kNoNumber; ShownText makes that choice.
  char Formatted[16];   // the formatted number, cut at 15 characters
};

using TextAttributes = qv::Attributes<Qv_TextMethods>;

constexpr ULONG kTextPen = 1;
constexpr ULONG kSelectedPen = 3;
// The drawing context has no pen of its own for disabled text: a mid grey.
constexpr ULONG kDisabledTextPen = QvPEN_Direct | 0x808080;
// A DarkColour of this value, like one of 0, means that the box has no fill colour of its own.
constexpr ULONG kNoColour = 0xFFFFFFFF;

Qv_TextObject *TextOf(Qv_Object *obj) { return reinterpret_cast<Qv_TextObject *>(obj); }

// Asks the object itself for its box on each call. The result can be null, so the callers test it
// before use.
Qv_ObjectBox *BoxOf(Qv_Object *obj) {
  return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox));
}

// Asks the superclass, which keeps the label, and turns a missing label into an empty string so
// that the callers can measure and scan it without a null test.
const char *LabelOf(Qv_Object *obj) {
  const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(obj->SuperHandle, Qv_GetLabel));
  return label ? label : "";
}

bool ShowsNumber(const Qv_TextObject *self) { return self->Number != kNoNumber; }
LONG NumberShown(const Qv_TextObject *self) { return ShowsNumber(self) ? static_cast<LONG>(self->Number) : 0; }

// A label used as printf format takes one number and nothing else. Labels
// can come from stored-object text, which is outside input, so the label
// goes through the toolkit's checked formatter, never straight to printf.
void FormatNumber(Qv_TextObject *self) {
  Qv_FormatValue(self->Formatted, sizeof self->Formatted, LabelOf(&self->Header), NumberShown(self));
}

// The pointer leads either into the instance or to the label kept by the superclass, so it is good
// only until the next number or label is set.
const char *ShownText(Qv_TextObject *self) {
  return ShowsNumber(self) ? self->Formatted : LabelOf(&self->Header);
}

// 1, plus one per newline, except a newline whose only follower is a
// carriage return at the very end.
UWORD CountLines(const char *text) {
  // For example "a\nb" counts 2 and "a\n" also counts 2, the second line being empty, while
  // "a\n\r" counts 1.
  const size_t length = std::strlen(text);
  ULONG lines = 1;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\n') continue;
    if (i + 2 == length && text[i + 1] == '\r') continue;
    ++lines;
  }
  // LineCount is an unsigned 16-bit field, so the count stops at 65535 instead of wrapping round
  // to a small number.
  return static_cast<UWORD>(std::min<ULONG>(lines, 0xFFFF));
}

// Length of the line starting at text, without its newline and a carriage
// return before it.
size_t LineLength(const char *text, size_t *next) {
  // For "ab\r\ncd" the newline is at offset 3: next becomes 4, the step to "cd", and the returned
  // length is 2 once the carriage return is dropped. The length is capped for the 16-bit counts of
  // the text calls, but next is not, so a caller still steps over the whole line.
  const char *end = std::strchr(text, '\n');
  size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
  *next = end ? length + 1 : length;
  if (length > 0 && text[length - 1] == '\r') --length;
  return std::min<size_t>(length, 0xFFFF);
}

LONG WidestLine(RastPort *rp, const char *text) {
  LONG widest = 0;
  for (const char *line = text;;) {
    size_t next;
    const size_t length = LineLength(line, &next);
    widest = std::max<LONG>(widest, TextLength(rp, line, static_cast<UWORD>(length)));
    // A line that ended without a newline was the last one. After a final newline the loop runs
    // once more on the empty rest, where next is 0.
    if (next == 0 || line[next - 1] != '\n') break;
    line += next;
  }
  return widest;
}

// Writes the size limits into the object's box and returns 0. It also refreshes LineCount and
// MeasuredWidth, which the drawing functions use later, so the two sides have to agree on the line
// height and the text.
IPTR Text_AskObjectSize(Qv_Object *obj) {
  Qv_TextObject *self = TextOf(obj);
  Qv_ObjectBox *box = BoxOf(obj);
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(obj->Handle);
  if (!box || !di) return 0;
  const LONG lineHeight = Qv_TextLineHeight(di);
  // A wrapped paragraph takes whatever width it is given, so just a small minimum is asked for.
  // Its height counts the newlines in the text, not the breaks that wrapping will add, because the
  // final width is not known yet.
  if (self->Mode & Qv_TextWrapped) {
    box->MinWidth = box->Width = 8;
    box->MinHeight = box->Height = self->LineCount * lineHeight;
    box->MaxWidth = box->MaxHeight = Qv_TextMaxSize;
    Qv_UnlockDrawInfoForInspection(obj->Handle);
    return 0;
  }
  const char *text = ShownText(self);
  self->LineCount = CountLines(text);
  LONG width = 0;
  if (di->rp) {
    width = WidestLine(di->rp, text);
    // Saves DrawOneLine a second measurement. With several lines the widest one is kept in the
    // box's MinWidth instead, where DrawLines finds it.
    if (self->LineCount == 1) self->MeasuredWidth = static_cast<WORD>(std::min<LONG>(width, 0x7FFF));
  }
  LONG height = self->LineCount * lineHeight;
  // On its side the text swaps its extents: 100 wide and 20 high becomes 20 wide and 100 high.
  // Both directions are then fixed, whereas upright text may be stretched in width.
  if (self->Rotation == 90 || self->Rotation == 270) {
    std::swap(width, height);
    box->MinWidth = box->Width = box->MaxWidth = width;
    box->MinHeight = box->Height = box->MaxHeight = height;
  } else {
    box->MinWidth = box->Width = width;
    box->MinHeight = box->Height = box->MaxHeight = height;
    // The maximum must not fall below the minimum, so a text wider than Qv_TextMaxSize raises it.
    box->MaxWidth = std::max<LONG>(Qv_TextMaxSize, width);
  }
  Qv_UnlockDrawInfoForInspection(obj->Handle);
  return 0;
}

// Centres the lines as one block, and they share a left edge. MinWidth is the widest line as
// Text_AskObjectSize left it: a box 200 wide with a MinWidth of 120 starts the block 40 to the
// right of the box's edge.
void DrawLines(Qv_TextObject *self, RastPort *rp, const Qv_ObjectBox *box, const char *text, LONG lineHeight) {
  const LONG x = box->X + (box->Width - box->MinWidth) / 2;
  LONG y = box->Y + (box->Height - self->LineCount * lineHeight) / 2;
  // An empty line in the middle still has its newline, so next is 1 and y moves down one row. The
  // loop ends at the terminating zero.
  for (const char *line = text; *line; y += lineHeight) {
    size_t next;
    const size_t length = LineLength(line, &next);
    Move(rp, static_cast<WORD>(x), static_cast<WORD>(y));
    Text(rp, line, static_cast<UWORD>(length));
    line += next;
  }
}

void DrawOneLine(Qv_TextObject *self, RastPort *rp, const Qv_ObjectBox *box, const char *text, LONG lineHeight) {
  const UWORD length = static_cast<UWORD>(std::min<size_t>(std::strlen(text), 0xFFFF));
  // Measured here when a change has reset the width and no size request has measured it since.
  if (self->MeasuredWidth < 0) self->MeasuredWidth = static_cast<WORD>(std::min<LONG>(TextLength(rp, text, length), 0x7FFF));
  LONG x = box->X + (box->Width - self->MeasuredWidth) / 2;
  // Right is tested before left, so it wins when both bits are set; with neither the text stays
  // centred.
  if (self->Mode & Qv_TextRight) {
    x = box->X + box->Width - self->MeasuredWidth;
  } else if (self->Mode & Qv_TextLeft) {
    x = box->X;
  }
  // With a line height of 16, a box 24 high puts the text 4 rows down (1 + 6 / 2), and a box 16
  // high puts it 0 rows down (1 - 2 / 2).
  const LONG y = box->Y + 1 + (box->Height - lineHeight - 2) / 2;  // the cell's top row
  Move(rp, static_cast<WORD>(x), static_cast<WORD>(y));
  Text(rp, text, length);
}

// A paragraph broken at blanks to the box width; a word longer than a line
// is cut where it stops fitting. A newline breaks too.
void DrawWrapped(RastPort *rp, const Qv_ObjectBox *box, const char *text, LONG lineHeight) {
  LONG y = box->Y;
  size_t left = std::strlen(text);
  // A row that starts inside the box is drawn even if it does not fit whole; the caller's clip
  // rectangle cuts it.
  while (left > 0 && y < box->Y + box->Height) {
    const UWORD chunk = static_cast<UWORD>(std::min<size_t>(left, 0xFFFF));
    size_t fit = TextFit(rp, text, chunk, nullptr, nullptr, 1, static_cast<UWORD>(std::max<LONG>(box->Width, 0)), 0);
    const char *newline = static_cast<const char *>(std::memchr(text, '\n', fit));
    size_t skip = 0;
    // The text up to the newline becomes this row, and skip steps over the newline itself, so a
    // leading newline gives an empty row.
    if (newline) {
      fit = static_cast<size_t>(newline - text);
      skip = 1;
    } else if (fit < left && text[fit] != ' ') {
      // The break fell inside a word, so go back to the blank before it. In "hello world" with 8
      // characters fitting, blank stops at 6, fit becomes 5 and skip 1, and the next row starts at
      // "world". Without an earlier blank, blank reaches 0 and the word is cut at fit.
      size_t blank = fit;
      while (blank > 0 && text[blank - 1] != ' ') --blank;
      if (blank > 0) fit = blank - 1;
      if (text[fit] == ' ') skip = 1;
    } else if (fit < left) {
      skip = 1;  // the blank at the break
    }
    if (fit == 0 && skip == 0) {  // not even one character fits: show it cut
      // Takes the first byte and the UTF-8 continuation bytes (10xxxxxx) after it, so a character
      // of two bytes is drawn whole. Taking at least one byte also makes the text advance.
      fit = 1;
      while (fit < left && (static_cast<unsigned char>(text[fit]) & 0xC0) == 0x80) ++fit;
    }
    Move(rp, static_cast<WORD>(box->X), static_cast<WORD>(y));
    Text(rp, text, static_cast<UWORD>(fit));
    text += fit + skip;
    left -= std::min(left, fit + skip);
    y += lineHeight;
  }
}

// Paints what lies under the text. A selected object uses its box's dark colour if there is one
// and the context can fill in RGB, else the selection pen if it is opaque. An unselected opaque
// object gets its background erased, and in the remaining cases nothing is painted.
void FillSelected(Qv_TextObject *self, Qv_Object *obj, Qv_DrawInfo *di, const Qv_ObjectBox *box) {
  RastPort *rp = di->rp;
  if (self->Selected) {
    if (box->DarkColour && box->DarkColour != kNoColour && di->rgbFill) {
      Qv_FillRectRGB(di, box->X, box->Y, box->Width, box->Height, 0, box->DarkColour);
    } else if (self->Mode & Qv_TextOpaque) {
      SetAPen(rp, kSelectedPen);
      SetDrMd(rp, JAM2);
      // RectFill includes its right and bottom edges, hence the - 1.
      RectFill(rp, static_cast<WORD>(box->X), static_cast<WORD>(box->Y), static_cast<WORD>(box->X + box->Width - 1),
               static_cast<WORD>(box->Y + box->Height - 1));
    }
  } else if (self->Mode & Qv_TextOpaque) {
    Qv_EraseObjectBackground(obj->Handle, di);
  }
}

IPTR Text_DrawObject(Qv_Object *obj) {
  Qv_TextObject *self = TextOf(obj);
  Qv_ObjectBox *box = BoxOf(obj);
  // Nothing is drawn for a box without an area, nor for one whose Y is 0.
  if (!box || box->Width <= 0 || box->Height <= 0 || box->Y == 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(obj->Handle);
  if (!di) return 0;
  RastPort *rp = di->rp;
  FillSelected(self, obj, di, box);
  const bool disabled = Qv_DoMethod(obj->Handle, Qv_GetDisableCount) != 0;
  // Pen and mode are set after FillSelected, which may have changed both. JAM1 draws just the
  // letters and leaves the fill between them visible.
  SetAPen(rp, disabled ? kDisabledTextPen : kTextPen);
  SetDrMd(rp, JAM1);
  const LONG lineHeight = Qv_TextLineHeight(di);
  const char *text = ShownText(self);
  {
    // A label longer than its box is cut at the box's edges.
    Qv_ClipNarrower clip(rp, box->X, box->Y, box->Width, box->Height);
    // Rotation comes before the wrapped mode and the line count, and draws the first line alone.
    if (self->Rotation != 0) {
      size_t next;
      const size_t length = LineLength(text, &next);
      Move(rp, static_cast<WORD>(box->X), static_cast<WORD>(box->Y));
      Qv_DrawRotatedText(rp, text, static_cast<LONG>(length), self->Rotation);
    } else if (self->Mode & Qv_TextWrapped) {
      DrawWrapped(rp, box, text, lineHeight);
    } else if (self->LineCount > 1) {
      DrawLines(self, rp, box, text, lineHeight);
    } else {
      DrawOneLine(self, rp, box, text, lineHeight);
    }
  }
  // The clip object's block has ended by now, so the old clip rectangle is back before the drawing
  // context is unlocked.
  Qv_UnlockDrawInfo(obj->Handle);
  return 0;
}

// Select and deselect: the handle when the state changed, else 0.
IPTR Text_Select(Qv_Object *obj, bool select, bool at, IPTR *args) {
  Qv_TextObject *self = TextOf(obj);
  if (at) {
    Qv_ObjectBox *box = BoxOf(obj);
    const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
    // The right and bottom edges are outside: with X 10 and Width 50, x 59 hits and x 60 misses.
    // The arguments are read for the At forms alone.
    if (!box || x < box->X || y < box->Y || x >= box->X + box->Width || y >= box->Y + box->Height) return 0;
  }
  // Leaving early avoids a needless redraw and gives the caller the 0 for an unchanged state.
  if ((self->Selected != 0) == select) return 0;
  self->Selected = select ? 1 : 0;
  Text_DrawObject(obj);
  return Qv_GetTopMostObject(obj->Handle);
}

bool Text_Setup(Qv_Object *obj, TagItem *) {
  Qv_TextObject *self = TextOf(obj);
  // 0 is a number that can be shown, so the unset state needs its own value.
  self->Number = kNoNumber;
  self->LineCount = 1;
  self->MeasuredWidth = -1;
  self->Mode = Qv_TextOpaque;
  return true;
}

// Answers the class's own methods and the Root methods that a label treats differently, and passes
// the rest to the superclass. A setter whose change can alter the shown width resets
// MeasuredWidth.
IPTR Qv_DoTextClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_TextObject *self = TextOf(obj);
  auto remeasure = [self] { self->MeasuredWidth = -1; };
  switch (id) {
    case Qv_SetTextNumber:
      // FormatNumber reads self->Number, so the callback relies on the new value being stored
      // already. The line count comes from the formatted text, since the label used as format may
      // contain newlines.
      TextAttributes::Set<Qv_SetTextNumber>(obj, self->Number, args[0], 0, [self] {
        FormatNumber(self);
        self->MeasuredWidth = -1;
        self->LineCount = CountLines(self->Formatted);
      });
      return 0;
    // Answers 0 while no number is set, the same as for a number that is 0.
    case Qv_GetTextNumber: return qv::ToWord(NumberShown(self));
    case Qv_SetTextMode:
      TextAttributes::Set<Qv_SetTextMode>(obj, self->Mode, args[0], 0, remeasure);
      return self->Mode;
    case Qv_GetTextMode: return self->Mode;
    case Qv_SetTextRotation: {
      // Clamped first, then rounded down to a quarter turn: 200 gives 180, 300 gives 270 and -5
      // gives 0.
      const LONG quarter = std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, 270) / 90 * 90;
      TextAttributes::Set<Qv_SetTextRotation>(obj, self->Rotation, qv::ToWord(quarter), 0, remeasure);
      return static_cast<IPTR>(self->Rotation);
    }
    case Qv_GetTextRotation: return static_cast<IPTR>(self->Rotation);
    case Qv_SetLabel: {
      self->MeasuredWidth = -1;
      // The superclass must have the new label before the steps below, because FormatNumber and
      // ShownText read it back from there.
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      if (ShowsNumber(self)) FormatNumber(self);  // the new label is the new format
      self->LineCount = CountLines(ShownText(self));
      return result;
    }
    case Qv_AskObjectSize: return Text_AskObjectSize(obj);
    case Qv_DrawObject: return Text_DrawObject(obj);
    case Qv_SelectObject: return Text_Select(obj, true, false, args);
    case Qv_DeselectObject: return Text_Select(obj, false, false, args);
    case Qv_SelectObjectAt: return Text_Select(obj, true, true, args);
    case Qv_DeselectObjectAt: return Text_Select(obj, false, true, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

LONG Qv_TextLineHeight(const Qv_DrawInfo *di) {
  if (!di) return 0;
  if (di->fontHeight) return static_cast<LONG>(di->fontHeight);
  if (di->rp && di->rp->TxHeight) return di->rp->TxHeight;
  // The rast port's own font goes before the default one, as it is the one its text is drawn with.
  Qv_Font *font = di->rp && di->rp->TextFont ? di->rp->TextFont : Qv_DefaultFont();
  Qv_FontMetrics metrics{};
  Qv_GetFontMetrics(font, &metrics);
  return metrics.Height;
}

Qv_ClipNarrower::Qv_ClipNarrower(RastPort *rp, LONG x, LONG y, LONG width, LONG height)
    : rp_(rp), minX_(rp->ClipMinX), minY_(rp->ClipMinY), maxX_(rp->ClipMaxX), maxY_(rp->ClipMaxY),
      clipped_(rp->Clipped) {
  // x1 and y1 lie one past the last column and row. A negative width or height counts as 0.
  LONG x0 = x, y0 = y, x1 = x + std::max<LONG>(width, 0), y1 = y + std::max<LONG>(height, 0);
  // The old limits mean something only if clipping was on. Then the two rectangles are
  // intersected: old columns 0 to 100 and a new x of 80 with width 50 leave 80 to 100.
  if (clipped_) {
    x0 = std::max(x0, minX_), y0 = std::max(y0, minY_);
    x1 = std::min(x1, maxX_), y1 = std::min(y1, maxY_);
  }
  // Rectangles that do not meet would give an end before the start; this makes the result empty
  // instead, so nothing is drawn.
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  Qv_SetClipRect(rp, x0, y0, x1, y1);
}

// Writes the saved fields back as they were, so nested narrowers have to end in the reverse order
// of their creation, which block scope gives. The rast port must still exist at this point.
Qv_ClipNarrower::~Qv_ClipNarrower() {
  rp_->ClipMinX = minX_;
  rp_->ClipMinY = minY_;
  rp_->ClipMaxX = maxX_;
  rp_->ClipMaxY = maxY_;
  rp_->Clipped = clipped_;
}

namespace {
constexpr qv::ClassInfo kTextInfo{.Name = "Text",
                                  .Super = "Root",
                                  .ClassID = Qv_TextClassID,
                                  .InstanceSize = sizeof(Qv_TextObject),
                                  .Do = Qv_DoTextClassMethod,
                                  .Methods = Qv_TextMethods,
                                  .Setup = Text_Setup,
                                  .SortNumber = 100};
using TextClass = qv::ClassOf<kTextInfo>;
}  // namespace

ULONG Qv_InitTextClass(Qv_GlobalData *gd) { return TextClass::Init(gd); }
void Qv_CleanupTextClass() { TextClass::Cleanup(); }
