// ColourBox: a colour swatch (see ColourBox.h).
//
//  id        method                 stored
//  0x17001E  Qv_SetColourBoxRGB     setter ("%lx")
//  0x170028  Qv_GetColourBoxRGB     stored getter
//  0x170032  Qv_SetColourBoxWidth   setter ("%ld"), getter 0x17003C stored
//  0x170046  Qv_SetColourBoxHeight  setter ("%ld"), getter 0x170050 stored
#include "Qv/ColourBox.h"

#include "Qv/ColourModel.h"
#include "Qv/DrawInfo.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

struct Qv_ColourBoxObject {
  Qv_Object Header;
  UBYTE Red, Green, Blue;
  ULONG FixedWidth, FixedHeight;
};

Qv_Class gColourBoxClass;

const Qv_Method kColourBoxMethods[] = {
    {Qv_SetColourBoxRGB, "Qv_SetColourBoxRGB", Qv_MethodSetter, Qv_GetColourBoxRGB, Qv_FormatHex, Qv_FormatNone},
    {Qv_GetColourBoxRGB, "Qv_GetColourBoxRGB", Qv_MethodStoredGetter, Qv_SetColourBoxRGB, Qv_FormatNone, Qv_FormatHex},
    {Qv_SetColourBoxWidth, "Qv_SetColourBoxWidth", Qv_MethodSetter, Qv_GetColourBoxWidth, Qv_FormatLong,
     Qv_FormatNone},
    {Qv_GetColourBoxWidth, "Qv_GetColourBoxWidth", Qv_MethodStoredGetter, Qv_SetColourBoxWidth, Qv_FormatNone,
     Qv_FormatLong},
    {Qv_SetColourBoxHeight, "Qv_SetColourBoxHeight", Qv_MethodSetter, Qv_GetColourBoxHeight, Qv_FormatLong,
     Qv_FormatNone},
    {Qv_GetColourBoxHeight, "Qv_GetColourBoxHeight", Qv_MethodStoredGetter, Qv_SetColourBoxHeight, Qv_FormatNone,
     Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

constexpr LONG kMaximum = 1280;

Qv_ColourBoxObject *BoxObjectOf(Qv_Object *obj) { return reinterpret_cast<Qv_ColourBoxObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

ULONG ColourOf(const Qv_ColourBoxObject *self) { return Qv_RGBToColourWord(self->Red, self->Green, self->Blue); }

IPTR Draw(Qv_ColourBoxObject *self) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  Qv_FillRectRGB(di, box->X, box->Y, box->Width, box->Height, 0, ColourOf(self));
  Qv_UnlockDrawInfo(handle);
  return 0;
}

// One component: notified with its value, then drawn.
IPTR SetComponent(Qv_ColourBoxObject *self, UBYTE *component, ULONG id, IPTR value) {
  *component = static_cast<UBYTE>(value & 0xFF);
  Qv_DoNotify(self->Header.Handle, id, *component);
  Draw(self);
  return *component;
}

IPTR SetColour(Qv_ColourBoxObject *self, ULONG colour) {
  const Qv_RGB8 c = Qv_ColourWordToRGB(colour);
  self->Red = static_cast<UBYTE>(c.r), self->Green = static_cast<UBYTE>(c.g), self->Blue = static_cast<UBYTE>(c.b);
  Qv_DoNotify(self->Header.Handle, Qv_SetColourBoxRGB, ColourOf(self));
  Draw(self);
  return ColourOf(self);
}

Qv_Object *Qv_NewColourBoxClass(TagItem *) {
  auto *self = static_cast<Qv_ColourBoxObject *>(Qv_AllocObjectMem(&gColourBoxClass));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject("Root");
  if (!self->Header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->Header;
}

IPTR Qv_DoColourBoxClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ColourBoxObject *self = BoxObjectOf(obj);
  switch (id) {
    case Qv_SetColourBoxRed: return SetComponent(self, &self->Red, id, args[0]);
    case Qv_SetColourBoxGreen: return SetComponent(self, &self->Green, id, args[0]);
    case Qv_SetColourBoxBlue: return SetComponent(self, &self->Blue, id, args[0]);
    case Qv_GetColourBoxRed: return self->Red;
    case Qv_GetColourBoxGreen: return self->Green;
    case Qv_GetColourBoxBlue: return self->Blue;
    case Qv_SetColourBoxRGB: return SetColour(self, static_cast<ULONG>(args[0]));
    case Qv_GetColourBoxRGB: return ColourOf(self);
    case Qv_SetColourBoxWidth: self->FixedWidth = static_cast<ULONG>(args[0]); return self->FixedWidth;
    case Qv_GetColourBoxWidth: return self->FixedWidth;
    case Qv_SetColourBoxHeight: self->FixedHeight = static_cast<ULONG>(args[0]); return self->FixedHeight;
    case Qv_GetColourBoxHeight: return self->FixedHeight;
    case Qv_AskObjectSize:
      Qv_ColourWidgetSize(BoxOf(obj->Handle), 16, 16, self->FixedWidth, self->FixedHeight);
      return 0;
    case Qv_DrawObject: return Draw(self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

void Qv_ColourWidgetSize(Qv_ObjectBox *box, LONG nominal, LONG least, ULONG fixedWidth, ULONG fixedHeight) {
  if (!box) return;
  box->Width = box->Height = nominal;
  box->MinWidth = box->MinHeight = least;
  box->MaxWidth = box->MaxHeight = kMaximum;
  if (fixedWidth) box->Width = box->MinWidth = box->MaxWidth = static_cast<LONG>(fixedWidth & 0x7FFF);
  if (fixedHeight) box->Height = box->MinHeight = box->MaxHeight = static_cast<LONG>(fixedHeight & 0x7FFF);
}

ULONG Qv_InitColourBoxClass(Qv_GlobalData *) {
  gColourBoxClass = Qv_Class{};
  gColourBoxClass.Name = "ColourBox";
  gColourBoxClass.Credit = "Vellichrome toolkit";
  gColourBoxClass.ClassID = Qv_ColourBoxClassID;
  gColourBoxClass.New = Qv_NewColourBoxClass;
  gColourBoxClass.Dispose = Qv_DefaultDispose;
  gColourBoxClass.Do = Qv_DoColourBoxClassMethod;
  gColourBoxClass.Methods = kColourBoxMethods;
  gColourBoxClass.InstanceSize = sizeof(Qv_ColourBoxObject);
  return Qv_RegisterClass(&gColourBoxClass, "Root");
}

void Qv_CleanupColourBoxClass() { Qv_UnregisterClass(&gColourBoxClass); }
