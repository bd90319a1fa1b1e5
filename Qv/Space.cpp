// Space: filler, gap and separator groove (see Space.h).
//
#include "Qv/Space.h"

#include "Qv/DrawInfo.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"

namespace {

// Instance data of one Space. The setters record sizes here, with fixed ones also going to the box
// at once; Qv_AskObjectSize turns them into the limits of the box, and Qv_DrawObject reads the
// same fixed sizes to choose which way the groove runs. Header must stay first because SpaceOf
// casts the object pointer straight to this struct.
struct Qv_SpaceObject {
  Qv_Object Header;
  UWORD FixedWidth;   // 0 free, 0xFFFF fixed at zero
  UWORD FixedHeight;
  UBYTE Separator;
  UBYTE MinWidth;     // 0 counts as 1
  UBYTE MinHeight;
};

using SpaceAttributes = qv::Attributes<Qv_SpaceMethods>;

constexpr LONG kFreeMaximum = 1280;

Qv_SpaceObject *SpaceOf(Qv_Object *obj) { return reinterpret_cast<Qv_SpaceObject *>(obj); }
Qv_ObjectBox *BoxOf(Qv_Object *obj) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox)); }

// Minimum, nominal and maximum of one side.
void ApplySide(UWORD fixed, UBYTE minimum, LONG *min, LONG *nominal, LONG *max) {
  *min = minimum ? minimum : 1;
  *max = kFreeMaximum;
  // 0xFFFF is tested first because it is also non-zero and would otherwise give a side of 65535
  // pixels. A fixed side overrides the minimum: fixed 20 with minimum 5 gives 20, 20, 20 for
  // minimum, nominal and maximum, while fixed 0 with minimum 5 gives 5, 5, 1280.
  if (fixed == Qv_SpaceFixedZero) *min = *max = 0;
  else if (fixed) *min = *max = fixed;
  *nominal = *min;
}

IPTR Space_AskObjectSize(Qv_SpaceObject *self) {
  Qv_ObjectBox *b = BoxOf(&self->Header);
  if (!b) return 0;
  ApplySide(self->FixedWidth, self->MinWidth, &b->MinWidth, &b->Width, &b->MaxWidth);
  ApplySide(self->FixedHeight, self->MinHeight, &b->MinHeight, &b->Height, &b->MaxHeight);
  return 0;
}

// A fixed side applies to the box at once.
IPTR Space_SetFixed(Qv_SpaceObject *self, bool width, UWORD n) {
  (width ? self->FixedWidth : self->FixedHeight) = n;
  if (Qv_ObjectBox *b = BoxOf(&self->Header)) {
    const LONG size = n == Qv_SpaceFixedZero ? 0 : n;
    // With n 0 the box keeps its old numbers; the side becomes free when Qv_AskObjectSize next
    // fills in the limits.
    if (n) {
      if (width) b->Width = b->MinWidth = b->MaxWidth = size;
      else b->Height = b->MinHeight = b->MaxHeight = size;
    }
  }
  return 0;
}

void Groove(RastPort *rp, ULONG pen, LONG x0, LONG y0, LONG x1, LONG y1) {
  // Both ends are inclusive, so a box 2 pixels wide gives x0 = x + 1 and x1 = x, and nothing is
  // drawn.
  if (x1 < x0 || y1 < y0) return;
  SetAPen(rp, pen);
  SetDrMd(rp, JAM2);
  RectFill(rp, static_cast<WORD>(x0), static_cast<WORD>(y0), static_cast<WORD>(x1), static_cast<WORD>(y1));
}

IPTR Space_DrawObject(Qv_SpaceObject *self) {
  if (!self->Separator) return 0;
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *b = BoxOf(&self->Header);
  if (!b || b->Width <= 0 || b->Height <= 0) return 0;
  // The early returns all come before this lock; a return added below it must unlock first.
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  const LONG x = b->X, y = b->Y, w = b->Width, h = b->Height;
  const ULONG bevel = static_cast<ULONG>(di->bevelPen1);
  // A fixed height gives a horizontal groove of two one-pixel lines, inset one pixel at each end.
  // With h = 8 they lie at y + 3 and y + 4. When both sides are fixed, both grooves are drawn and
  // cross.
  if (self->FixedHeight) {
    Groove(di->rp, bevel, x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1);
    Groove(di->rp, 2, x + 1, y + h / 2, x + w - 2, y + h / 2);
  }
  if (self->FixedWidth) {
    Groove(di->rp, bevel, x + w / 2 - 1, y + 1, x + w / 2 - 1, y + h - 2);
    Groove(di->rp, 2, x + w / 2, y + 1, x + w / 2, y + h - 2);
  }
  Qv_UnlockDrawInfo(handle);
  return 0;
}

// Ids without a case go on to the superclass part of the object. Size arguments are cut to 16 bits
// before they are stored.
IPTR Qv_DoSpaceClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_SpaceObject *self = SpaceOf(obj);
  switch (id) {
    case Qv_SetSpaceSize:
      Space_SetFixed(self, true, static_cast<UWORD>(args[0]));
      return Space_SetFixed(self, false, static_cast<UWORD>(args[0]));
    case Qv_SetObjectWidth: return Space_SetFixed(self, true, static_cast<UWORD>(args[0]));
    case Qv_SetObjectHeight: return Space_SetFixed(self, false, static_cast<UWORD>(args[0]));
    case Qv_SetSpaceSeparator:
      SpaceAttributes::Set<Qv_SetSpaceSeparator>(obj, self->Separator, args[0]);
      return self->Separator;
    case Qv_GetSpaceSeparator: return self->Separator;
    case Qv_SetSpaceMinWidth: SpaceAttributes::Set<Qv_SetSpaceMinWidth>(obj, self->MinWidth, args[0], Qv_SetQuiet); return 0;
    case Qv_SetSpaceMinHeight:
      SpaceAttributes::Set<Qv_SetSpaceMinHeight>(obj, self->MinHeight, args[0], Qv_SetQuiet);
      return 0;
    case Qv_AskObjectSize: return Space_AskObjectSize(self);
    case Qv_DrawObject: return Space_DrawObject(self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kSpaceInfo{.Name = "Space",
                                  .Super = "Root",
                                  .ClassID = Qv_SpaceClassID,
                                  .InstanceSize = sizeof(Qv_SpaceObject),
                                  .Do = Qv_DoSpaceClassMethod,
                                  .Methods = Qv_SpaceMethods};
using SpaceClass = qv::ClassOf<kSpaceInfo>;

}  // namespace

ULONG Qv_InitSpaceClass(Qv_GlobalData *gd) { return SpaceClass::Init(gd); }
void Qv_CleanupSpaceClass() { SpaceClass::Cleanup(); }
