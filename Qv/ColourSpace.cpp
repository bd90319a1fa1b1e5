// ColourSpace: a colour field to pick colours from (see ColourSpace.h,
// which declares its methods).
#include "Qv/ColourSpace.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/ColourBox.h"
#include "Qv/ColourModel.h"
#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// State behind drawing, picking and the marker. Colour is the working value, and SetColour
// refreshes the three bytes from it. MarkerOn, MarkerX and MarkerY describe the inverted pixels
// now on the screen rather than the present colour, so the marker can be taken off where it was
// drawn even after Colour or Kind has changed.
struct Qv_ColourSpaceObject {
  Qv_Object Header;
  UBYTE Red, Green, Blue;
  ULONG Colour;           // the three as 0x00BBGGRR
  ULONG Dragging;
  LONG MarkerCount;       // the marker is shown while above 0
  char Kind[16];
  const char *KindWord;   // what the kind was last set from (the attribute's field)
  LONG FixedWidth, FixedHeight;
  UBYTE MarkerOn;         // the marker is on the screen now
  LONG MarkerX, MarkerY;  // where it is
};

using ColourSpaceAttributes = qv::Attributes<Qv_ColourSpaceMethods>;

Qv_ColourSpaceObject *SpaceOf(Qv_Object *obj) { return reinterpret_cast<Qv_ColourSpaceObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

ULONG ColourOf(const Qv_ColourSpaceObject *self) { return self->Colour; }

Qv_ColourFieldKind KindOf(const Qv_ColourSpaceObject *self) { return Qv_ColourFieldKindOf(self->Kind); }

// The marker is inverted pixels: a 5 x 5 outline without its corners, so
// drawing it twice at one place takes it away.
void InvertMarker(RastPort *rp, LONG x, LONG y) {
  const ULONG mode = GetDrMd(rp);
  SetDrMd(rp, COMPLEMENT);
  SetAPen(rp, 1);
  // COMPLEMENT inverts whatever a fill covers. The 3 x 3 square is covered by both fills and so
  // ends unchanged; of the ring of 16 pixels around it the loop turns back the four corners,
  // leaving 12 inverted.
  RectFill(rp, x - 1, y - 1, x + 1, y + 1);
  RectFill(rp, x - 2, y - 2, x + 2, y + 2);
  for (LONG dy : {-2, 2}) {
    for (LONG dx : {-2, 2}) RectFill(rp, x + dx, y + dy, x + dx, y + dy);
  }
  SetDrMd(rp, mode);
}

// Puts the marker on (at the colour's place) or takes it off the screen.
void Marker(Qv_ColourSpaceObject *self, bool on) {
  // A second inversion would erase a marker that is on, or draw one that is off, so a request for
  // the present state must end here.
  if ((self->MarkerOn != 0) == on) return;
  // Only switching on looks at the count: the hide method has already lowered it to 0 or less when
  // it asks for removal.
  if (on && self->MarkerCount <= 0) return;
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  if (!box || box->Width <= 0 || box->Height <= 0) return;
  if (on) {
    LONG x, y;
    if (!Qv_ColourFieldMarker(KindOf(self), ColourOf(self), box->Width, box->Height, &x, &y)) return;
    self->MarkerX = box->X + x, self->MarkerY = box->Y + y;
  }
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  // Without a drawing context MarkerOn keeps its value, since nothing on the screen has changed.
  if (!di) return;
  InvertMarker(di->rp, self->MarkerX, self->MarkerY);
  self->MarkerOn = on ? 1 : 0;
  Qv_UnlockDrawInfo(handle);
}

void DrawPicture(Qv_ColourSpaceObject *self, Qv_DrawInfo *di, const Qv_ObjectBox *box) {
  const Qv_ColourFieldKind kind = KindOf(self);
  if (!di->rgbFill || kind == Qv_FieldNone || kind == Qv_FieldHV) return;
  const LONG width = box->Width, height = box->Height;
  // Three bytes per pixel, rounded up to a multiple of four: width 5 takes 16 bytes, not 15.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<UBYTE> pixels(rowBytes * height);
  const Qv_RGB8 current = Qv_ColourWordToRGB(ColourOf(self));
  // Only the "SV" picture uses this hue; the other pictures take theirs from the row.
  const LONG hue = Qv_RGBToHSV(current.r, current.g, current.b).h;
  for (LONG row = 0; row < height; ++row) {
    UBYTE *out = &pixels[row * rowBytes];
    for (LONG column = 0; column < width; ++column, out += 3) {
      const ULONG c = Qv_ColourFieldPixel(kind, column, row, width, height, hue);
      // The pixels are passed on as QvPIXFMT_BGR24, so blue, the highest of the word's three
      // colour bytes, is written first.
      out[0] = static_cast<UBYTE>(c >> 16), out[1] = static_cast<UBYTE>(c >> 8), out[2] = static_cast<UBYTE>(c);
    }
  }
  WritePixelArray(pixels.data(), 0, 0, static_cast<UWORD>(std::min<size_t>(rowBytes, 0xFFFF)), di->rp,
                  static_cast<WORD>(box->X), static_cast<WORD>(box->Y), static_cast<WORD>(width),
                  static_cast<WORD>(height), QvPIXFMT_BGR24);
}

IPTR Draw(Qv_ColourSpaceObject *self) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  DrawPicture(self, di, box);
  self->MarkerOn = 0;  // the picture covered it
  Qv_UnlockDrawInfo(handle);
  // The marker inverts pixels of the finished picture, so it comes last. Marker takes the drawing
  // lock itself, so this one is released before.
  Marker(self, true);
  return 0;
}

// A new colour moves the marker; the "SV" picture, which shows the current
// hue, is drawn again instead. A pick of the same colour is still told.
IPTR SetColour(Qv_ColourSpaceObject *self, ULONG colour) {
  colour &= 0xFFFFFF;
  const Qv_SetOutcome outcome = ColourSpaceAttributes::Set<Qv_SetColourSpaceRGB>(
      &self->Header, self->Colour, colour, Qv_SetNoRedraw, [self] {
        const Qv_RGB8 c = Qv_ColourWordToRGB(self->Colour);
        self->Red = static_cast<UBYTE>(c.r), self->Green = static_cast<UBYTE>(c.g);
        self->Blue = static_cast<UBYTE>(c.b);
      });
  if (outcome == Qv_SetUnchanged) Qv_DoNotify(self->Header.Handle, Qv_SetColourSpaceRGB, colour);
  if (outcome == Qv_SetChanged && KindOf(self) == Qv_FieldSV) Draw(self);
  else Marker(self, true);
  return colour;
}

// The colour under the point (kept inside the field), without the marker.
void Pick(Qv_ColourSpaceObject *self, LONG x, LONG y) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  if (!box || box->Width <= 0 || box->Height <= 0) return;
  // A drag outside the field picks at its nearest edge: with X 10 and Width 100, a pointer at 200
  // counts as 109.
  x = std::clamp<LONG>(x, box->X, box->X + box->Width - 1);
  y = std::clamp<LONG>(y, box->Y, box->Y + box->Height - 1);
  // The colour is read back from the screen, so inverted marker pixels would be picked as a
  // colour. Taking the marker off also lets SetColour put it on again at the new place.
  Marker(self, false);
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return;
  const ULONG colour = ReadRGBPixel(di->rp, static_cast<WORD>(x), static_cast<WORD>(y));
  Qv_UnlockDrawInfo(handle);
  SetColour(self, colour);
}

IPTR HandleInput(Qv_ColourSpaceObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event) return 2;
  const bool buttons = event->Class == QvIDCMP_MouseButtons;
  // Only the press has to hit the field. Once Dragging is set, moves are taken wherever the
  // pointer is, and Pick keeps the point inside.
  if (buttons && event->Code == QvCODE_LeftButtonDown &&
      Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) {
    self->Dragging = 1;
    Pick(self, event->MouseX, event->MouseY);
    return 1;
  }
  if (!self->Dragging) return 2;
  if (event->Class == QvIDCMP_MouseMove) {
    Pick(self, event->MouseX, event->MouseY);
    return 1;
  }
  if (buttons && event->Code == QvCODE_LeftButtonUp) {
    // The release picks nothing: the colour of the press or the last move stands.
    self->Dragging = 0;
    return 1;
  }
  return 2;
}

// The kind is copied; the marker comes off first, the picture is drawn anew.
IPTR SetKind(Qv_ColourSpaceObject *self, const char *kind) {
  Marker(self, false);
  ColourSpaceAttributes::Set<Qv_SetColourSpaceKind>(&self->Header, self->KindWord, reinterpret_cast<IPTR>(kind), 0,
                                                    [self, kind] {
                                                      // strncpy adds no terminator when the name fills the
                                                      // 15 bytes it may write, hence the explicit zero;
                                                      // longer names are cut.
                                                      std::strncpy(self->Kind, kind ? kind : "", sizeof self->Kind - 1);
                                                      self->Kind[sizeof self->Kind - 1] = 0;
                                                      // Pointing at the object's own copy keeps KindWord
                                                      // valid after the caller's string is gone.
                                                      self->KindWord = self->Kind;
                                                    });
  return reinterpret_cast<IPTR>(self->Kind);
}

bool ColourSpace_Setup(Qv_Object *obj, TagItem *) {
  Qv_ColourSpaceObject *self = SpaceOf(obj);
  // Starting at 1 lets the marker show without a call; one hide is enough to remove it.
  self->MarkerCount = 1;
  std::strcpy(self->Kind, "HS");
  self->KindWord = self->Kind;
  return true;
}

IPTR Qv_DoColourSpaceClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ColourSpaceObject *self = SpaceOf(obj);
  switch (id) {
    case Qv_SetColourSpaceRGB: return SetColour(self, static_cast<ULONG>(args[0]));
    case Qv_GetColourSpaceRGB: return ColourOf(self);
    case Qv_SetColourSpaceKind: return SetKind(self, Qv_WordToPtr<const char>(args[0]));
    // Hands out the object's own buffer, so a later SetKind can change the text behind it.
    case Qv_GetColourSpaceKind: return reinterpret_cast<IPTR>(self->Kind);
    case Qv_ShowColourSpaceMarker:
      ++self->MarkerCount;
      Marker(self, true);
      return static_cast<IPTR>(self->MarkerCount);
    case Qv_HideColourSpaceMarker:
      // The count may go below 0, so hides and shows must balance: two hides from 1 leave -1, and
      // one show then brings it to 0, still hidden.
      if (--self->MarkerCount <= 0) Marker(self, false);
      return static_cast<IPTR>(self->MarkerCount);
    // Only stored here; the value is used when Qv_AskObjectSize passes it on.
    case Qv_SetObjectWidth: self->FixedWidth = Qv_WordToLONG(args[0]); return 0;
    case Qv_SetObjectHeight: self->FixedHeight = Qv_WordToLONG(args[0]); return 0;
    case Qv_AskObjectSize:
      Qv_ColourWidgetSize(BoxOf(obj->Handle), 16, 2, self->FixedWidth, self->FixedHeight);
      return 0;
    case Qv_SetObjectBox:
      self->MarkerOn = 0;  // a new place is drawn anew
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_DrawObject: return Draw(self);
    case Qv_HandleIDCMP: return HandleInput(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
// InstanceSize must cover the whole struct, and Header must stay its first member, since SpaceOf
// casts the object pointer straight to it.
constexpr qv::ClassInfo kColourSpaceInfo{.Name = "ColourSpace",
                                         .Super = "Root",
                                         .ClassID = Qv_ColourSpaceClassID,
                                         .InstanceSize = sizeof(Qv_ColourSpaceObject),
                                         .Do = Qv_DoColourSpaceClassMethod,
                                         .Methods = Qv_ColourSpaceMethods,
                                         .Setup = ColourSpace_Setup};
using ColourSpaceClass = qv::ClassOf<kColourSpaceInfo>;
}  // namespace

ULONG Qv_InitColourSpaceClass(Qv_GlobalData *gd) { return ColourSpaceClass::Init(gd); }
void Qv_CleanupColourSpaceClass() { ColourSpaceClass::Cleanup(); }
