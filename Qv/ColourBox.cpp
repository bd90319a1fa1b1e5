// ColourBox: a colour swatch (see ColourBox.h, which declares its methods).
#include "Qv/ColourBox.h"

#include <algorithm>

#include "Qv/ColourModel.h"
#include "Qv/DrawInfo.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

// Holds a swatch's colour twice, as three components and as one joined word, and paints its box
// with the word. Setting a component rebuilds the word and setting the word splits it again, so
// both forms agree whichever setter is used. The fixed sizes are only stored by their setters;
// they take effect when the object is asked for its size, through the size rule at the end.
struct Qv_ColourBoxObject {
  Qv_Object Header;
  UBYTE Red, Green, Blue;
  ULONG Colour;        // the three as 0x00BBGGRR
  LONG FixedWidth, FixedHeight;
};

using ColourBoxAttributes = qv::Attributes<Qv_ColourBoxMethods>;

// The ceiling for the flexible size and for a fixed one alike.
constexpr LONG kMaximum = 1280;

// The cast relies on Header being the first member of the struct.
Qv_ColourBoxObject *BoxObjectOf(Qv_Object *obj) { return reinterpret_cast<Qv_ColourBoxObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

IPTR Draw(Qv_ColourBoxObject *self) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  // An object without a box or with an empty one is left before the lock is taken, so each lock
  // that succeeds has its unlock below.
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  Qv_FillRectRGB(di, box->X, box->Y, box->Width, box->Height, 0, self->Colour);
  Qv_UnlockDrawInfo(handle);
  return 0;
}

IPTR Qv_DoColourBoxClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ColourBoxObject *self = BoxObjectOf(obj);
  // Handed to the component setters to rebuild the word after a change. Red 0x12, green 0x34 and
  // blue 0x56 give 0x00563412.
  auto joined = [self] { self->Colour = Qv_RGBToColourWord(self->Red, self->Green, self->Blue); };
  switch (id) {
    case Qv_SetColourBoxRed:
      ColourBoxAttributes::Set<Qv_SetColourBoxRed>(obj, self->Red, args[0] & 0xFF, 0, joined);
      return self->Red;
    case Qv_SetColourBoxGreen:
      ColourBoxAttributes::Set<Qv_SetColourBoxGreen>(obj, self->Green, args[0] & 0xFF, 0, joined);
      return self->Green;
    case Qv_SetColourBoxBlue:
      ColourBoxAttributes::Set<Qv_SetColourBoxBlue>(obj, self->Blue, args[0] & 0xFF, 0, joined);
      return self->Blue;
    case Qv_GetColourBoxRed: return self->Red;
    case Qv_GetColourBoxGreen: return self->Green;
    case Qv_GetColourBoxBlue: return self->Blue;
    case Qv_SetColourBoxRGB:
      // The mask drops the top byte, so 0xFF563412 is stored as 0x563412. The components are
      // written directly and not through their setters, so they send no notifications of their
      // own.
      ColourBoxAttributes::Set<Qv_SetColourBoxRGB>(obj, self->Colour, args[0] & 0xFFFFFF, 0, [self] {
        const Qv_RGB8 c = Qv_ColourWordToRGB(self->Colour);
        self->Red = static_cast<UBYTE>(c.r), self->Green = static_cast<UBYTE>(c.g);
        self->Blue = static_cast<UBYTE>(c.b);
      });
      return self->Colour;
    case Qv_GetColourBoxRGB: return self->Colour;
    case Qv_SetColourBoxWidth:
      ColourBoxAttributes::Set<Qv_SetColourBoxWidth>(obj, self->FixedWidth, args[0]);
      return static_cast<IPTR>(self->FixedWidth);
    case Qv_GetColourBoxWidth: return static_cast<IPTR>(self->FixedWidth);
    case Qv_SetColourBoxHeight:
      ColourBoxAttributes::Set<Qv_SetColourBoxHeight>(obj, self->FixedHeight, args[0]);
      return static_cast<IPTR>(self->FixedHeight);
    case Qv_GetColourBoxHeight: return static_cast<IPTR>(self->FixedHeight);
    case Qv_AskObjectSize:
      Qv_ColourWidgetSize(BoxOf(obj->Handle), 16, 16, self->FixedWidth, self->FixedHeight);
      return 0;
    case Qv_DrawObject: return Draw(self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kColourBoxInfo{.Name = "ColourBox",
                                       .Super = "Root",
                                       .ClassID = Qv_ColourBoxClassID,
                                       .InstanceSize = sizeof(Qv_ColourBoxObject),
                                       .Do = Qv_DoColourBoxClassMethod,
                                       .Methods = Qv_ColourBoxMethods};
using ColourBoxClass = qv::ClassOf<kColourBoxInfo>;

}  // namespace

// The fixed sizes come last because they overwrite the general range. With nominal and least 16, a
// fixed width of 200 and a fixed height of 0, the width is 200 with no play, while the height
// starts at 16 and may run from 16 to 1280. A fixed 2000 becomes 1280, and a fixed 8 is taken
// although it lies below the least size. Negative values count as not fixed.
void Qv_ColourWidgetSize(Qv_ObjectBox *box, LONG nominal, LONG least, LONG fixedWidth, LONG fixedHeight) {
  if (!box) return;
  box->Width = box->Height = nominal;
  box->MinWidth = box->MinHeight = least;
  box->MaxWidth = box->MaxHeight = kMaximum;
  if (fixedWidth > 0) box->Width = box->MinWidth = box->MaxWidth = std::min(fixedWidth, kMaximum);
  if (fixedHeight > 0) box->Height = box->MinHeight = box->MaxHeight = std::min(fixedHeight, kMaximum);
}

ULONG Qv_InitColourBoxClass(Qv_GlobalData *gd) { return ColourBoxClass::Init(gd); }
void Qv_CleanupColourBoxClass() { ColourBoxClass::Cleanup(); }
