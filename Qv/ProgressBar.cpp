// ProgressBar: a filling bar below a label (see ProgressBar.h).
#include "Qv/ProgressBar.h"

#include <algorithm>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Space.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"

namespace {

constexpr LONG kBarHeight = 11;
constexpr ULONG kFilledPen = 3, kEmptyPen = 0;

// Header has to stay first: BarOf casts the Qv_Object pointer straight to this struct. Label and
// Bar are handles of child objects, and Label becomes 0 once the label is removed.
struct Qv_ProgressBarObject {
  Qv_Object Header;
  ULONG Label, Bar;
  LONG Value;
  ULONG Total;
};

using BarAttributes = qv::Attributes<Qv_ProgressBarMethods>;

Qv_ProgressBarObject *BarOf(Qv_Object *obj) { return reinterpret_cast<Qv_ProgressBarObject *>(obj); }

// Paints the bar straight into the Space's box as two rectangles that meet but never overlap, so a
// falling value is erased by the empty part. Without a box, height or draw info it paints nothing.
void DrawBar(Qv_ProgressBarObject *self) {
  const Qv_ObjectBox *b = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(self->Bar, Qv_GetObjectBox));
  if (!b || b->Height <= 0) return;
  Qv_DrawInfo *di = Qv_LockDrawInfo(self->Bar);
  if (!di) return;
  const LONG width = std::max<LONG>(b->Width, 0);
  const LONG filled = Qv_ProgressFill(self->Value, self->Total, width);
  RastPort *rp = di->rp;
  SetDrMd(rp, JAM2);
  if (filled > 0) {
    SetAPen(rp, kFilledPen);
    // RectFill includes both corners, hence the - 1: with X = 10, filled = 30 and width = 100,
    // this covers 10 to 39 and the empty part 40 to 109. The tests for an empty part keep the
    // right edge from landing left of the left one.
    RectFill(rp, b->X, b->Y, b->X + filled - 1, b->Y + b->Height - 1);
  }
  if (filled < width) {
    SetAPen(rp, kEmptyPen);
    RectFill(rp, b->X + filled, b->Y, b->X + width - 1, b->Y + b->Height - 1);
  }
  Qv_UnlockDrawInfo(self->Bar);
}

// The label is added before the frame so that it comes first in the column. Only the Space inside
// the frame is remembered, since drawing and width changes go to it.
bool ProgressBar_Setup(Qv_Object *obj, TagItem *) {
  auto *self = BarOf(obj);
  self->Total = 100;
  self->Label = Qv_AddObject(obj->SuperHandle, "Text", Qv_SetLabel, "");
  const ULONG frame = Qv_AddObject(obj->SuperHandle, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 2);
  self->Bar = Qv_AddObject(frame, "Space", Qv_SetObjectHeight, kBarHeight);
  return self->Label && self->Bar;
}

ULONG MakeColumn(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenVGroup, Qv_TokenEnd); }

IPTR Qv_DoProgressBarClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ProgressBarObject *self = BarOf(obj);
  switch (id) {
    // The new value is stored before the result is read back from the field; DrawBar is passed as
    // the redraw step and repaints the bar alone, not the whole group.
    case Qv_SetProgressBarValue:
      BarAttributes::Set<Qv_SetProgressBarValue>(obj, self->Value, args[0], 0, [self] { DrawBar(self); });
      return qv::ToWord(self->Value);
    case Qv_GetProgressBarValue: return qv::ToWord(self->Value);
    case Qv_SetProgressBarTotal:
      BarAttributes::Set<Qv_SetProgressBarTotal>(obj, self->Total, args[0], 0, [self] { DrawBar(self); });
      return self->Total;
    case Qv_GetProgressBarTotal: return self->Total;
    case Qv_SetProgressBarLabel: return Qv_DoMethodA(self->Label, Qv_SetLabel, args);
    case Qv_GetProgressBarLabel: return Qv_DoMethod(self->Label, Qv_GetLabel);
    case Qv_RemoveProgressBarLabel:
      // Taken out of its parent before disposal, so the group keeps no handle to a dead object.
      // Zeroing the field makes a second call do nothing and still return 1.
      if (self->Label) {
        Qv_DoMethod(Qv_GetParentObject(self->Label), Qv_Remove, self->Label);
        Qv_DisposeObject(self->Label);
        self->Label = 0;
      }
      return 1;
    case Qv_SetObjectWidth: return Qv_DoMethodA(self->Bar, id, args);
    case Qv_DrawObject:
      // The group draws first; the other way round, its drawing could cover the bar.
      Qv_DoMethodA(obj->SuperHandle, id, args);
      DrawBar(self);
      return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kProgressBarInfo{.Name = "ProgressBar",
                                        .Super = "Group",
                                        .ClassID = Qv_ProgressBarClassID,
                                        .InstanceSize = sizeof(Qv_ProgressBarObject),
                                        .Do = Qv_DoProgressBarClassMethod,
                                        .Methods = Qv_ProgressBarMethods,
                                        .Setup = ProgressBar_Setup,
                                        .MakeSuper = MakeColumn};
using ProgressBarClass = qv::ClassOf<kProgressBarInfo>;

}  // namespace

LONG Qv_ProgressFill(LONG value, ULONG total, LONG width) {
  if (value <= 0 || width <= 0) return 0;
  // Multiplied in 64 bits before dividing: 30000000 x 200 would overflow 32. Division rounds down,
  // so 1 of 3 at width 100 gives 33; 150 of 100 at width 80 gives 120, cut to 80. A total of 0
  // divides as 1.
  const unsigned long long filled =
      static_cast<unsigned long long>(value) * static_cast<unsigned long long>(width) / std::max<ULONG>(total, 1);
  return static_cast<LONG>(std::min<unsigned long long>(filled, static_cast<unsigned long long>(width)));
}

ULONG Qv_InitProgressBarClass(Qv_GlobalData *gd) { return ProgressBarClass::Init(gd); }
void Qv_CleanupProgressBarClass() { ProgressBarClass::Cleanup(); }
