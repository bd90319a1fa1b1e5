// ColourSwatches: the swatch grid gadget and its file (see ColourSwatches.h).
#include "Vls/PlugIns/ColourSwatches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Vls/PlugIns/classes.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// Keeps a grid of float colours, draws it through a gamma and a scale, and loads and saves it in a
// small binary format. Qv_DoColourSwatchesClassMethod takes the method calls and passes them to
// the helpers, and those that change colours store them first and then redraw the slots concerned.
// Painting goes through Redraw, which holds the drawing context around DrawSwatch. Pointer events
// become slots through Qv__SwatchAt and then selections through Select, the same path a method
// call takes. The byte conversion, hit test and file functions outside the namespace work on plain
// values and arrays, without the object.
constexpr ULONG kFileVersion = 1;
// The header is four 32-bit fields and a record is three, so 258 slots make 16 + 258 x 12 = 3112
// bytes.
constexpr size_t kHeaderBytes = 16, kRecordBytes = 12;
constexpr LONG kSelectedFrame = 2;

// Header must stay first, because SwatchesOf casts the Qv_Object pointer straight to this type.
// The colours are parallel arrays indexed by slot and may exceed 1.0; Gamma and Scale act only
// when a colour is shown and never alter the arrays.
struct Qv_ColourSwatchesObject {
  Qv_Object Header;
  float Red[Qv_SwatchSlots], Green[Qv_SwatchSlots], Blue[Qv_SwatchSlots];
  float Gamma, Scale;
  ULONG SwatchWidth, SwatchHeight;
  ULONG Slots, Columns, Rows;
  ULONG Selected;
  ULONG Dragging;
};

Qv_ColourSwatchesObject *SwatchesOf(Qv_Object *obj) { return reinterpret_cast<Qv_ColourSwatchesObject *>(obj); }

// The result can be null, so callers test it before they read the box.
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// The minimum is taken at IPTR width before narrowing, so a large index becomes the last slot
// instead of wrapping to a low one: 300 gives 257. Slots must be at least 1.
ULONG Clamped(const Qv_ColourSwatchesObject *self, IPTR index) {
  return ULONG(std::min<IPTR>(index, self->Slots - 1));
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;

// Builds the value from single bytes, so the result does not depend on the host's byte order or on
// the alignment of p. The bytes 01 02 00 00 give 0x0201.
ULONG ReadLE32(const unsigned char *p) {
  return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

void WriteLE32(unsigned char *p, ULONG v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Red takes the low byte, so a full red at gamma 1 and scale 1 is 0x0000FF.
ULONG ShownColour(const Qv_ColourSwatchesObject *self, ULONG i) {
  return ULONG(Qv__SwatchShownByte(self->Red[i], self->Gamma, self->Scale)) |
         ULONG(Qv__SwatchShownByte(self->Green[i], self->Gamma, self->Scale)) << 8 |
         ULONG(Qv__SwatchShownByte(self->Blue[i], self->Gamma, self->Scale)) << 16;
}

// Where the swatches may draw: inside the group that holds them (the
// scrolled area of the palette panel, whose content scrolls past its box)
// and inside the clip region the groups give them.
Rectangle DrawableArea(const Qv_ColourSwatchesObject *self, const Qv_ObjectBox *box) {
  // Starts from practically the whole WORD range, so that a missing holder or clip region simply
  // leaves its side of the limit open.
  Rectangle area{-0x7FFF, -0x7FFF, 0x7FFF, 0x7FFF};
  const auto narrow = [&area](LONG minX, LONG minY, LONG maxX, LONG maxY) {
    area.MinX = WORD(std::max<LONG>(area.MinX, minX)), area.MinY = WORD(std::max<LONG>(area.MinY, minY));
    area.MaxX = WORD(std::min<LONG>(area.MaxX, maxX)), area.MaxY = WORD(std::min<LONG>(area.MaxY, maxY));
  };
  if (const Qv_ObjectBox *holder = BoxOf(Qv_GetParentObject(self->Header.Handle)))
    narrow(holder->X, holder->Y, holder->X + holder->Width - 1, holder->Y + holder->Height - 1);
  if (const Region *clip = box->ClipRegion)
    narrow(clip->bounds.MinX, clip->bounds.MinY, clip->bounds.MaxX, clip->bounds.MaxY);
  return area;
}

// Draws one swatch into a drawing context the caller holds, only the part
// that lies in the drawable area: a grid larger than its panel shows no
// swatch outside it.
void DrawSwatch(Qv_ColourSwatchesObject *self, Qv_DrawInfo *di, const Qv_ObjectBox *box, ULONG i) {
  const LONG w = LONG(self->SwatchWidth), h = LONG(self->SwatchHeight);
  // Slots run left to right, then down. With 6 columns and 14-pixel swatches, slot 8 is column 2,
  // row 1, and so starts 28 pixels right of and 14 below the box's corner.
  const LONG x = box->X + w * LONG(i % self->Columns), y = box->Y + h * LONG(i / self->Columns);
  const Rectangle area = DrawableArea(self, box);
  const LONG left = std::max<LONG>(x, area.MinX), top = std::max<LONG>(y, area.MinY);
  const LONG right = std::min<LONG>(x + w - 1, area.MaxX), bottom = std::min<LONG>(y + h - 1, area.MaxY);
  // Edges are inclusive, so left == right is still one pixel wide; only a crossed pair means that
  // nothing of the swatch is visible.
  if (left > right || top > bottom) return;
  Qv_FillRectRGB(di, left, top, right - left + 1, bottom - top + 1, 0, ShownColour(self, i));
  // The frame is drawn at the full cell rectangle, not at the cut one, so it would spill out of
  // the drawable area if the swatch were only partly visible.
  const bool whole = left == x && top == y && right == x + w - 1 && bottom == y + h - 1;
  if (i == self->Selected && whole) Qv_DrawFrame(self->Header.Handle, di, x, y, w, h, nullptr, 0, kSelectedFrame);
}

// Redraws the slots [first, last] (both clamped), locking the drawing
// context for the run.
void Redraw(Qv_ColourSwatchesObject *self, ULONG first, ULONG last) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  // Without a box, or with an empty one, there is nowhere to draw, so changes made then are only
  // stored.
  if (!box || box->Width <= 0 || box->Height <= 0) return;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return;
  // Keeping last at 257 or below also means that i can step past it and end the loop.
  last = std::min(last, self->Slots - 1);
  for (ULONG i = first; i <= last; ++i) DrawSwatch(self, di, box, i);
  Qv_UnlockDrawInfo(handle);
}

void RedrawAll(Qv_ColourSwatchesObject *self) { Redraw(self, 0, self->Slots - 1); }

// Returns the index selected before the call. The notification goes out even when the index is
// unchanged.
IPTR Select(Qv_ColourSwatchesObject *self, IPTR index) {
  const ULONG old = self->Selected;
  // Must be stored before the redraws: DrawSwatch compares each slot with Selected, so the old
  // swatch loses its frame and the new one gains it.
  self->Selected = Clamped(self, index);
  Redraw(self, old, old);
  Redraw(self, self->Selected, self->Selected);
  Qv_DoNotify(self->Header.Handle, Qv_SetSelectedSwatch, self->Selected);
  return old;
}

// Stores each byte as a fraction of 255 without undoing gamma or scale, so at other factors than 1
// Qv_GetSwatchRGB answers with a different colour from the one set here.
IPTR SetRGB(Qv_ColourSwatchesObject *self, IPTR index, ULONG colour) {
  const ULONG i = Clamped(self, index);
  self->Red[i] = float(colour & 0xFF) / 255.0f;
  self->Green[i] = float((colour >> 8) & 0xFF) / 255.0f;
  self->Blue[i] = float((colour >> 16) & 0xFF) / 255.0f;
  Redraw(self, i, i);
  return 0;
}

// The channels sit in argument words 1, 3 and 5, with words 2 and 4 ignored. Values are kept as
// given, so colours brighter than 1.0 survive.
IPTR SetFloat(Qv_ColourSwatchesObject *self, const IPTR *args) {
  const ULONG i = Clamped(self, args[0]);
  self->Red[i] = Qv_ULONGToFloat(args[1]);
  self->Green[i] = Qv_ULONGToFloat(args[3]);
  self->Blue[i] = Qv_ULONGToFloat(args[5]);
  Redraw(self, i, i);
  return 0;
}

IPTR Blend(Qv_ColourSwatchesObject *self, IPTR index) {
  const ULONG other = Clamped(self, index);
  // Ordering the two ends lets the blend run upwards whichever side of the selection index lies
  // on.
  const ULONG lo = std::min(self->Selected, other), hi = std::max(self->Selected, other);
  for (ULONG k = lo + 1; k < hi; ++k) {
    // The weight of the upper end. Between slots 2 and 6, slot 3 gets 0.25 and slot 5 gets 0.75.
    // The loop body needs hi > lo, so the divisor is not 0, and the two ends are read but never
    // written.
    const float t = float(k - lo) / float(hi - lo);
    self->Red[k] = t * self->Red[hi] + (1 - t) * self->Red[lo];
    self->Green[k] = t * self->Green[hi] + (1 - t) * self->Green[lo];
    self->Blue[k] = t * self->Blue[hi] + (1 - t) * self->Blue[lo];
  }
  // Equal or neighbouring ends have nothing between them. The test also matters when both are 0:
  // hi - 1 would wrap to the largest ULONG, and Redraw would clamp it and paint slots 1 to 257.
  if (hi > lo + 1) Redraw(self, lo + 1, hi - 1);
  return 0;
}

// Redraws and notifies whatever the status, since a short file may already have replaced some
// slots. The selected index stays the same, but its colour may not, and the notification lets
// listeners read it again.
IPTR Load(Qv_ColourSwatchesObject *self, const char *path) {
  const Qv_SwatchFileStatus status = Qv__LoadSwatchFile(path, self->Slots, self->Red, self->Green, self->Blue);
  RedrawAll(self);
  Qv_DoNotify(self->Header.Handle, Qv_SetSelectedSwatch, self->Selected);
  return status;
}

// The caller passes Gamma or Scale by reference. Each slot's shown colour depends on both, so the
// whole grid is redrawn; the stored floats stay untouched.
IPTR SetFactor(Qv_ColourSwatchesObject *self, float &field, IPTR bits) {
  field = Qv_ULONGToFloat(bits);
  RedrawAll(self);
  return bits;
}

IPTR AskSize(Qv_ColourSwatchesObject *self) {
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  if (!box) return 0;
  // Minimum, maximum and actual size are equal, which fixes the grid's size: 6 x 14 = 84 by 43 x
  // 14 = 602 pixels at the default swatch size.
  box->Width = box->MinWidth = box->MaxWidth = LONG(self->Columns * self->SwatchWidth);
  box->Height = box->MinHeight = box->MaxHeight = LONG(self->Rows * self->SwatchHeight);
  return 0;
}

IPTR HandleInput(Qv_ColourSwatchesObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  if (!event || !box) return 2;
  // Only the swatches shown take the pointer: the grid's box runs on under
  // the panel's other controls where its scroll area cuts it.
  const Rectangle area = DrawableArea(self, box);
  const bool inside = Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY) &&
                      event->MouseX >= area.MinX && event->MouseX <= area.MaxX && event->MouseY >= area.MinY &&
                      event->MouseY <= area.MaxY;
  // Computed for any pointer position; the branches below act on it only together with inside. It
  // is -1 where the box is larger than the grid.
  const LONG slot = Qv__SwatchAt(event->MouseX, event->MouseY, box->X, box->Y, self->SwatchWidth,
                                 self->SwatchHeight, self->Columns, self->Slots);
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown && inside) {
    // The drag starts even when the press hits no slot, so moving on to a swatch then selects it.
    self->Dragging = 1;
    if (slot >= 0) Select(self, IPTR(slot));
  } else if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonUp) {
    // Does not ask for inside, so letting go anywhere ends the drag.
    self->Dragging = 0;
  } else if (event->Class == QvIDCMP_MouseMove && self->Dragging && inside && slot >= 0 &&
             ULONG(slot) != self->Selected) {
    // Reached only when the slot differs from the selection, so movement within one swatch causes
    // no redraws or notifications.
    Select(self, IPTR(slot));
  }
  return 2;
}

bool ColourSwatches_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_ColourSwatchesObject *self = SwatchesOf(obj);
  // The starting colours are a grey ramp from black in slot 0 to white in slot 257. Dividing by
  // 257 rather than 258 makes the last value exactly 1.0.
  for (ULONG i = 0; i < Qv_SwatchSlots; ++i)
    self->Red[i] = self->Green[i] = self->Blue[i] = float(i) / float(Qv_SwatchSlots - 1);
  self->Gamma = self->Scale = 1.0f;
  self->SwatchWidth = self->SwatchHeight = 14;
  self->Slots = Qv_SwatchSlots;
  self->Columns = Qv_SwatchColumns;
  self->Rows = Qv_SwatchRows;
  return true;
}

// Gives the stored float's bits, without the gamma and scale that ShownColour applies.
IPTR ColourOf(const float *channel, const Qv_ColourSwatchesObject *self, IPTR index) {
  return Qv_FloatToULONG(channel[Clamped(self, index)]);
}

IPTR Qv_DoColourSwatchesClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ColourSwatchesObject *self = SwatchesOf(obj);
  // Stands in for a null argument list, so that cases may read args freely. The highest word read
  // here is args[5], within the 8. The array is shared by all objects, so a case must not write to
  // it.
  static IPTR zeros[8] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetSwatchRGB: return SetRGB(self, args[0], ULONG(args[1]));
    case Qv_GetSwatchRGB: return ShownColour(self, Clamped(self, args[0]));
    // A swatch is at least one pixel wide. Setting a size neither redraws nor lays out; AskSize
    // and DrawSwatch use it when they next run.
    case Qv_SetSwatchWidth: self->SwatchWidth = std::max<ULONG>(ULONG(args[0]), 1); return 0;
    case Qv_GetSwatchWidth: return self->SwatchWidth;
    case Qv_SetSwatchHeight: self->SwatchHeight = std::max<ULONG>(ULONG(args[0]), 1); return 0;
    case Qv_GetSwatchHeight: return self->SwatchHeight;
    case Qv_SetSelectedSwatch: return Select(self, args[0]);
    case Qv_GetSelectedSwatch: return self->Selected;
    case Qv_LoadSwatches: return Load(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_SaveSwatches:
      return Qv__SaveSwatchFile(Qv_WordToPtr<const char>(args[0]), self->Slots, self->Red, self->Green, self->Blue);
    case Qv_SetSwatchFloat: return SetFloat(self, args);
    case Qv_GetSwatchRed: return ColourOf(self->Red, self, args[0]);
    case Qv_GetSwatchGreen: return ColourOf(self->Green, self, args[0]);
    case Qv_GetSwatchBlue: return ColourOf(self->Blue, self, args[0]);
    case Qv_BlendSwatches: return Blend(self, args[0]);
    case Qv_SetSwatchGamma: return SetFactor(self, self->Gamma, args[0]);
    case Qv_GetSwatchGamma: return Qv_FloatToULONG(self->Gamma);
    case Qv_SetSwatchScale: return SetFactor(self, self->Scale, args[0]);
    case Qv_GetSwatchScale: return Qv_FloatToULONG(self->Scale);
    case Qv_AskObjectSize: return AskSize(self);
    case Qv_DrawObject: RedrawAll(self); return 0;
    case Qv_HandleIDCMP: return HandleInput(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kColourSwatchesInfo{.Name = "ColourSwatches",
                                            .Super = "Root",
                                            .ClassID = Qv_ColourSwatchesClassID,
                                            .InstanceSize = sizeof(Qv_ColourSwatchesObject),
                                            .Do = Qv_DoColourSwatchesClassMethod,
                                            .Methods = Qv_ColourSwatchesMethods,
                                            .Setup = ColourSwatches_Setup};
using ColourSwatchesClass = qv::ClassOf<kColourSwatchesInfo>;

}  // namespace

// Scale multiplies before gamma is applied, and the fraction is cut, not rounded: 0.25 at scale 2
// and gamma 1 gives 127.5 and so 127.
UBYTE Qv__SwatchShownByte(float value, float gamma, float scale) {
  const float shown = std::pow(value * scale, gamma) * 255.0f;
  if (!(shown > 0.0f)) return 0;  // also NaN from a negative base
  // The limit comes before the conversion, because converting a float outside the byte's range is
  // undefined in C++.
  return shown >= 255.0f ? 255 : UBYTE(shown);
}

LONG Qv__SwatchAt(LONG x, LONG y, LONG left, LONG top, ULONG width, ULONG height, ULONG columns, ULONG slots) {
  // Points left of or above the grid must go before the unsigned subtraction, where a negative
  // distance would turn into a huge one.
  if (x < left || y < top || width == 0 || height == 0) return -1;
  const ULONG column = ULONG(x - left) / width, row = ULONG(y - top) / height;
  // Without this, a point past the right edge would count as a slot of the next row: column 6 of
  // row 0 would read as slot 6.
  if (column >= columns) return -1;
  // The product is made in 64 bits, so a far-off row cannot wrap round to a valid slot. The point
  // (30, 15) in a grid at (0, 0) with 14-pixel swatches gives 1 x 6 + 2 = 8.
  const uint64_t slot = uint64_t(row) * columns + column;
  return slot < slots ? LONG(slot) : -1;
}

Qv_SwatchFileStatus Qv__LoadSwatchFile(const char *path, ULONG slots, float *red, float *green, float *blue) {
  if (!path) return Qv_SwatchFileUnopened;
  File file(std::fopen(path, "rb"), std::fclose);
  if (!file) return Qv_SwatchFileUnopened;
  unsigned char header[kHeaderBytes];
  if (std::fread(header, 1, kHeaderBytes, file.get()) != kHeaderBytes) return Qv_SwatchFileRejected;
  const ULONG count = ReadLE32(header + 12);
  // The whole header is checked before the first array write, which is why a rejected file changes
  // no colours.
  if (ReadLE32(header) != Qv_SwatchMagic1 || ReadLE32(header + 4) != Qv_SwatchMagic2 ||
      ReadLE32(header + 8) != kFileVersion || count == 0)
    return Qv_SwatchFileRejected;
  const ULONG wanted = std::min(count, slots);
  for (ULONG i = 0; i < wanted; ++i) {
    unsigned char record[kRecordBytes];
    // A record is read whole before its slot is touched, so a file ending inside a record leaves
    // that slot as it was and keeps the ones before it.
    if (std::fread(record, 1, kRecordBytes, file.get()) != kRecordBytes) return Qv_SwatchFileShort;
    red[i] = Qv_ULONGToFloat(ReadLE32(record));
    green[i] = Qv_ULONGToFloat(ReadLE32(record + 4));
    blue[i] = Qv_ULONGToFloat(ReadLE32(record + 8));
  }
  return Qv_SwatchFileLoaded;
}

bool Qv__SaveSwatchFile(const char *path, ULONG slots, const float *red, const float *green, const float *blue) {
  if (!path) return false;
  // The whole file is made in memory and replaces the old one at once: a
  // full disk or a stop half way leaves the old palette as it was.
  std::vector<unsigned char> bytes(kHeaderBytes + size_t(slots) * kRecordBytes);
  WriteLE32(bytes.data(), Qv_SwatchMagic1);
  WriteLE32(bytes.data() + 4, Qv_SwatchMagic2);
  WriteLE32(bytes.data() + 8, kFileVersion);
  WriteLE32(bytes.data() + 12, slots);
  for (ULONG i = 0; i < slots; ++i) {
    unsigned char *record = bytes.data() + kHeaderBytes + size_t(i) * kRecordBytes;
    // The float's bit pattern is written, not a rounded text or byte, so loading gives back the
    // same value.
    WriteLE32(record, Qv_FloatToULONG(red[i]));
    WriteLE32(record + 4, Qv_FloatToULONG(green[i]));
    WriteLE32(record + 8, Qv_FloatToULONG(blue[i]));
  }
  return Qv_ReplaceFileContents(path, bytes.data(), bytes.size()) != 0;
}

ULONG Qv_InitColourSwatchesClass(Qv_GlobalData *gd) { return ColourSwatchesClass::Init(gd); }
void Qv_CleanupColourSwatchesClass() { ColourSwatchesClass::Cleanup(); }
