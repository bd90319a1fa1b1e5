// Slider: a track with a knob showing the value (see Slider.h).
//
//  id          method                stored
//  0x80000064  Qv_SetSliderMin       no (set by code)
//  0x8000006E  Qv_SetSliderMax       no
//  0x80000078  Qv_SetSliderValue     no
//  0x80000082  Qv_SetSliderFormat    no (a format is code's, never stored data)
//
// Every one goes through the attribute path (Qv/ValueProtocol.h): a new
// limit or format lays the slider out again and brings the value into the
// range, a drag sets the value as a caller would, and an unchanged value
// neither redraws nor tells.
#include "Qv/Slider.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Text.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "Qv/Window.h"
#include "host/windows/idcmp.h"

namespace {

// Lays out and draws a knob on a track, and turns mouse events into single steps or a drag. The
// size request has to run before drawing or input has any effect, because it caches Box and
// measures the knob. New values from callers, steps and drags meet in Slider_SetValue, which
// clamps them and passes RedrawKnob along as the redraw callback. LastValue lets that redraw erase
// the knob at its old place before drawing it at the new one. The two functions after the
// namespace hold the knob arithmetic and use no slider object.
struct Qv_SliderObject {
  Qv_Object Header;
  LONG Minimum, Maximum, Value;
  LONG LastValue;         // value before the latest change; where the knob was drawn
  LONG DragStartValue;
  LONG KnobWidth, KnobHeight;
  WORD DragStartX, DragStartY;
  const char *Format;     // kept, not copied
  Qv_ObjectBox *Box;      // cached by the size request; 0 before the first
  UBYTE Orientation;      // 2 vertical
  UBYTE Byte;             // 0x80000062, kept
  UBYTE Dragging;
  UBYTE ContinuousNotify;
};

Qv_SliderObject *SliderOf(Qv_Object *obj) { return reinterpret_cast<Qv_SliderObject *>(obj); }
// Any orientation other than 2 is treated as horizontal.
bool Vertical(const Qv_SliderObject *self) { return self->Orientation == 2; }

LONG FrameW(const Qv_DrawInfo *di) { return static_cast<LONG>(di->frameWidth); }
LONG FrameH(const Qv_DrawInfo *di) { return static_cast<LONG>(di->frameHeight); }

// The width depends on the format and both limits, so it goes stale when one of them changes,
// until the next size request measures again.
void MeasureKnob(Qv_SliderObject *self, Qv_DrawInfo *di) {
  self->KnobWidth = Qv_ValueKnobWidth(di, self->Format, self->Minimum, self->Maximum);
  self->KnobHeight = Qv_TextLineHeight(di) + 2 * FrameH(di);
}

// The distance the knob's top-left corner can travel, not the visible length: a box 200 wide with
// frames of 2 and a knob of 30 gives 200 - 4 - 30 = 166. It is negative when the box is too small
// for the knob. Box is read untested, so callers check it first.
LONG TrackLength(const Qv_SliderObject *self, const Qv_DrawInfo *di) {
  const Qv_ObjectBox *b = self->Box;
  return Vertical(self) ? b->Height - 2 * FrameH(di) - self->KnobHeight : b->Width - 2 * FrameW(di) - self->KnobWidth;
}

// Top-left corner of the knob showing `value`.
void KnobAt(const Qv_SliderObject *self, const Qv_DrawInfo *di, LONG value, LONG *x, LONG *y) {
  const Qv_ObjectBox *b = self->Box;
  // A vertical slider measures from the maximum, which puts the largest value at the top.
  const LONG along = Qv_ValueKnobOffset(TrackLength(self, di), value, self->Minimum, self->Maximum, Vertical(self));
  *x = b->X + FrameW(di) + (Vertical(self) ? 0 : along);
  *y = b->Y + FrameH(di) + (Vertical(self) ? along : 0);
}

// Across the track the size is fixed; along it the default leaves one pixel of travel per value.
// With a knob and frames of 34 together and limits 0 and 100, the width is at least 35 and 134 by
// default.
IPTR Slider_AskObjectSize(Qv_SliderObject *self) {
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(handle);
  if (!di) return 0;
  self->Box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(handle, Qv_GetObjectBox));
  Qv_ObjectBox *b = self->Box;
  // Must come before the sizes below, which are built from the knob's width and height.
  MeasureKnob(self, di);
  const LONG minWidth = self->KnobWidth + 2 * FrameW(di), minHeight = self->KnobHeight + 2 * FrameH(di);
  const LONG range = self->Maximum - self->Minimum;
  if (Vertical(self)) {
    b->MinWidth = b->Width = b->MaxWidth = minWidth;
    // The extra pixel keeps the track length at 1 or more at the smallest size.
    b->MinHeight = minHeight + 1;
    b->Height = minHeight + range;
    b->MaxHeight = Qv_SliderMaxLength;
  } else {
    b->MinHeight = b->Height = b->MaxHeight = minHeight;
    b->MinWidth = minWidth + 1;
    b->Width = minWidth + range;
    b->MaxWidth = Qv_SliderMaxLength;
  }
  Qv_UnlockDrawInfoForInspection(handle);
  return 0;
}

// Erases the knob where it was drawn and draws it at the value.
void DrawKnob(Qv_SliderObject *self, Qv_DrawInfo *di) {
  RastPort *rp = di->rp;
  LONG x, y;
  // Before a first value is recorded there is no old position, so the current one is erased
  // instead.
  KnobAt(self, di, self->LastValue == Qv_ValueNeverSet ? self->Value : self->LastValue, &x, &y);
  SetAPen(rp, 0);
  SetDrMd(rp, JAM2);
  // RectFill includes both corners, hence the - 1 on the right and bottom edges.
  RectFill(rp, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(x + self->KnobWidth - 1),
           static_cast<WORD>(y + self->KnobHeight - 1));
  char text[64];
  Qv_FormatValue(text, sizeof text, self->Format, self->Value);
  // Overwrites x and y, so the old knob has to be erased before this call.
  KnobAt(self, di, self->Value, &x, &y);
  Qv_DrawFrame(self->Header.Handle, di, x, y, self->KnobWidth, self->KnobHeight, text, 0, 4);
}

// Called after a value change and at both ends of a drag. Before the first layout there is nothing
// to draw on, and it returns at once.
void RedrawKnob(Qv_SliderObject *self) {
  if (!self->Box) return;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return;
  // A knob being dragged is drawn under Forbid, as the pointer moves.
  if (self->Dragging) Forbid();
  DrawKnob(self, di);
  if (self->Dragging) Permit();
  Qv_UnlockDrawInfo(handle);
}

IPTR Slider_DrawObject(Qv_SliderObject *self) {
  if (!self->Box) return 0;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  const Qv_ObjectBox *b = self->Box;
  Qv_DrawFrame(handle, di, b->X, b->Y, b->Width, b->Height, nullptr, 0, 2);
  // The whole track is cleared: a knob drawn before a new range or format
  // had another width.
  SetAPen(di->rp, 0);
  SetDrMd(di->rp, JAM2);
  // Skips the fill when the frames leave no inside, where the right or bottom corner would fall
  // before the left or top one.
  if (b->Width > 2 * FrameW(di) && b->Height > 2 * FrameH(di)) {
    RectFill(di->rp, static_cast<WORD>(b->X + FrameW(di)), static_cast<WORD>(b->Y + FrameH(di)),
             static_cast<WORD>(b->X + b->Width - FrameW(di) - 1), static_cast<WORD>(b->Y + b->Height - FrameH(di) - 1));
  }
  // The old knob is already cleared, so the erase in DrawKnob is pointed at the new place. The
  // never-set mark is left alone, so drawing does not count as setting a first value.
  if (self->LastValue != Qv_ValueNeverSet) self->LastValue = self->Value;
  DrawKnob(self, di);
  Qv_UnlockDrawInfo(handle);
  return 0;
}

void Notify(Qv_SliderObject *self) { Qv_DoNotify(self->Header.Handle, Qv_SetSliderValue, self->Value); }

// Clamping comes before storing, so a step up from 10 with a maximum of 10 arrives as 10 again and
// counts as unchanged.
IPTR Slider_SetValue(Qv_SliderObject *self, LONG value, ULONG how = 0) {
  const LONG clamped = Qv_ClampSliderValue(value, self->Minimum, self->Maximum);
  Qv_StoreControlValue(&self->Header, Qv_ValueAttributes::Row(Qv_SetSliderValue), self->Value, self->LastValue,
                       clamped, how, [self] { RedrawKnob(self); });
  return 0;
}

// After a new limit: the value is brought into the range (a value never set
// is clamped without counting as the first one). The slider is laid out
// and drawn again after this.
void Slider_Reclamp(Qv_SliderObject *self) {
  // The redraw is held back because the knob's size and position are out of date until the new
  // layout.
  Qv_ReclampControlValue(self->Value, self->LastValue, Qv_ClampSliderValue(self->Value, self->Minimum, self->Maximum),
                         [self](LONG value) { Slider_SetValue(self, value, Qv_SetNoRedraw); });
}

// The window's pointer position (the host window keeps it).
bool MousePosition(Qv_SliderObject *self, WORD *x, WORD *y) {
  // Uses the draw info the object already has, and asks for it by method only when there is none.
  Qv_DrawInfo *di = self->Header.DrawInfo ? self->Header.DrawInfo
                                          : Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(self->Header.Handle, Qv_GetDrawInfo));
  if (!di || !di->window) return false;
  // Keeps other tasks from running between the two reads, so x and y belong to the same pointer
  // position.
  Forbid();
  *x = di->window->MouseX;
  *y = di->window->MouseY;
  Permit();
  return true;
}

// Starts a drag. A second call during a drag returns 0 and changes nothing; otherwise it would
// move the starting point that Slider_Drag measures from.
IPTR Slider_Select(Qv_SliderObject *self) {
  if (self->Dragging) return 0;
  self->Dragging = 1;
  RedrawKnob(self);
  WORD x = 0, y = 0;
  // The result can be ignored: on failure x and y keep their 0.
  MousePosition(self, &x, &y);
  self->DragStartX = x, self->DragStartY = y;
  self->DragStartValue = self->Value;
  // The knob was just drawn at Value, so the first redraw of the drag must erase it there.
  self->LastValue = self->Value;
  return Qv_GetTopMostObject(self->Header.Handle);
}

// Ends a drag; without one it returns 0 and tells nobody, so a button released after a click
// elsewhere has no effect.
IPTR Slider_Deselect(Qv_SliderObject *self) {
  if (!self->Dragging) return 0;
  self->Dragging = 0;
  RedrawKnob(self);
  // With continuous notification the changes were told during the drag. Otherwise this is the
  // single report, made even when the drag ended on the value it started from.
  if (!self->ContinuousNotify) Notify(self);
  return Qv_GetTopMostObject(self->Header.Handle);
}

// A press before the knob or after it moves the value by one step, and a press on it starts a
// drag. For a vertical knob at y 40 with height 16, a press at 39 steps up, 40 to 55 drags, and 56
// steps down.
void Slider_Press(Qv_SliderObject *self, Qv_DrawInfo *di, LONG mx, LONG my) {
  LONG x, y;
  KnobAt(self, di, self->Value, &x, &y);
  const ULONG handle = self->Header.Handle;
  if (Vertical(self)) {
    if (my <= self->Box->Y + FrameH(di)) return;
    if (my < y) Qv_DoMethod(handle, Qv_SliderStepUp);
    else if (my >= y + self->KnobHeight) Qv_DoMethod(handle, Qv_SliderStepDown);
    else Slider_Select(self);
  } else {
    if (mx <= self->Box->X + FrameW(di)) return;
    if (mx < x) Qv_DoMethod(handle, Qv_SliderStepDown);
    else if (mx >= x + self->KnobWidth) Qv_DoMethod(handle, Qv_SliderStepUp);
    else Slider_Select(self);
  }
}

// Works from the start of the drag and not from the previous move, so rounding errors do not add
// up and the knob follows the pointer back exactly.
void Slider_Drag(Qv_SliderObject *self, Qv_DrawInfo *di, LONG mx, LONG my) {
  // At least 1, since it is the divisor below and a small box can make the track length 0 or
  // negative.
  const LONG length = std::max<LONG>(TrackLength(self, di), 1);
  const long long range = static_cast<long long>(self->Maximum) - self->Minimum;
  // Reversed for a vertical slider, where moving up makes y smaller but the value larger.
  const long long d = Vertical(self) ? self->DragStartY - my : mx - self->DragStartX;
  // Start value 40, pointer moved 30 pixels, range 100, length 200: 40 + 30 * 100 / 200 = 55. The
  // result may lie beyond the limits; the clamp below only makes the cast to LONG fit, and
  // Slider_SetValue applies the real range.
  const long long moved = self->DragStartValue + d * range / length;
  // Without continuous notification only the end of the drag is told.
  Slider_SetValue(self, static_cast<LONG>(std::clamp<long long>(moved, INT32_MIN, INT32_MAX)),
                  self->ContinuousNotify ? 0u : ULONG{Qv_SetNoNotify});
}

// Returns 2 on every path, also for events it acted on. A press or drag can redraw from in here,
// so the drawing lock is taken while the inspection lock is held.
IPTR Slider_HandleInput(Qv_SliderObject *self, const Qv_InputEvent *event) {
  if (!event || !self->Box) return 2;
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(handle);
  if (!di) return 2;
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown) {
    if (Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY)) Slider_Press(self, di, event->MouseX, event->MouseY);
  } else if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonUp) {
    // No position test: a drag also ends when the button is released outside the slider.
    Slider_Deselect(self);
  } else if (event->Class == QvIDCMP_MouseMove && self->Dragging) {
    Slider_Drag(self, di, event->MouseX, event->MouseY);
  }
  Qv_UnlockDrawInfoForInspection(handle);
  return 2;
}

// Takes x, y, width and height in that order. The minimum and maximum sizes stay as they are, and
// nothing is drawn.
IPTR Slider_SetObjectBox(Qv_SliderObject *self, IPTR *args) {
  Qv_ObjectBox *b = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(self->Header.Handle, Qv_GetObjectBox));
  if (!b) return 0;
  b->X = Qv_WordToLONG(args[0]), b->Y = Qv_WordToLONG(args[1]);
  b->Width = Qv_WordToLONG(args[2]), b->Height = Qv_WordToLONG(args[3]);
  return 0;
}

// LastValue starts with the never-set mark, which drawing and clamping test for. Notification
// during a drag is on until a caller turns it off.
bool Slider_Setup(Qv_Object *obj, TagItem *) {
  Qv_SliderObject *self = SliderOf(obj);
  self->LastValue = Qv_ValueNeverSet;
  self->Format = Qv_DefaultValueFormat;
  self->ContinuousNotify = 1;
  return true;
}

IPTR Qv_DoSliderClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_SliderObject *self = SliderOf(obj);
  switch (id) {
    case Qv_SetSliderMin:
      // The callback reads both limits from the object, so it relies on the new minimum being
      // stored before it runs.
      Qv_ValueAttributes::Set<Qv_SetSliderMin>(obj, self->Minimum, args[0], 0, [self] { Slider_Reclamp(self); });
      return 0;
    case Qv_GetSliderMin: return qv::ToWord(self->Minimum);
    case Qv_SetSliderMax:
      Qv_ValueAttributes::Set<Qv_SetSliderMax>(obj, self->Maximum, args[0], 0, [self] { Slider_Reclamp(self); });
      return 0;
    case Qv_GetSliderMax: return qv::ToWord(self->Maximum);
    case Qv_SetSliderValue: return Slider_SetValue(self, Qv_WordToLONG(args[0]));
    case Qv_GetSliderValue: return qv::ToWord(self->Value);
    case Qv_SetSliderFormat:
      // The slider keeps the pointer, so the caller's string must outlive its use here. A format
      // does not change the range, so no clamping is needed.
      Qv_ValueAttributes::Set<Qv_SetSliderFormat>(obj, self->Format, Qv_ValueFormatWord(args[0]));
      return 0;
    case Qv_SetSliderByte: self->Byte = static_cast<UBYTE>(args[0]); return 0;
    case Qv_SliderStepUp: return Slider_SetValue(self, self->Value + 1);
    case Qv_SliderStepDown: return Slider_SetValue(self, self->Value - 1);
    case Qv_SetGroupType: self->Orientation = static_cast<UBYTE>(args[0]); return 0;
    case Qv_SetContinuousNotify: self->ContinuousNotify = args[0] ? 1 : 0; return 0;
    case Qv_AskObjectSize: return Slider_AskObjectSize(self);
    case Qv_SetObjectBox: return Slider_SetObjectBox(self, args);
    case Qv_DrawObject: return Slider_DrawObject(self);
    case Qv_HandleIDCMP: return Slider_HandleInput(self, Qv_WordToPtr<Qv_InputEvent>(args[0]));
    case Qv_SelectObject: return Slider_Select(self);
    case Qv_DeselectObject: return Slider_Deselect(self);
    case Qv_SelectObjectAt:
      return Qv_IsCoordOverObject(obj->Handle, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1])) ? Slider_Select(self) : 0;
    // Ends no drag; that is left to Qv_DeselectObject and the button release.
    case Qv_DeselectObjectAt: return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kSliderInfo{.Name = "Slider",
                                   .Super = "Root",
                                   .ClassID = Qv_SliderClassID,
                                   .InstanceSize = sizeof(Qv_SliderObject),
                                   .Do = Qv_DoSliderClassMethod,
                                   .Methods = Qv_SliderMethods,
                                   .Setup = Slider_Setup};
using SliderClass = qv::ClassOf<kSliderInfo>;

}  // namespace

// Measures one text for the whole range, so the knob keeps its width as the value moves. The
// minimum counts ten times, which adds a digit where a minus sign may stand: limits -50 and 100
// measure 500, as wide in characters as -50. The 64-bit arithmetic keeps the product from
// overflowing. Without a RastPort the width is 8.
LONG Qv_ValueKnobWidth(Qv_DrawInfo *di, const char *format, LONG minimum, LONG maximum) {
  if (!di || !di->rp) return 8;
  const long long widest = std::max(std::llabs(static_cast<long long>(minimum) * 10), std::llabs(static_cast<long long>(maximum)));
  char text[64];
  const size_t length = Qv_FormatValue(text, sizeof text, format, static_cast<double>(widest));
  return TextLength(di->rp, text, static_cast<UWORD>(length)) + 2 * static_cast<LONG>(di->frameWidth);
}

// Scales a value to pixels, the reverse of the sum in Slider_Drag. With length 200 and limits 0
// and 100, value 25 gives 50, or 150 when counted from the maximum.
LONG Qv_ValueKnobOffset(LONG length, LONG value, LONG minimum, LONG maximum, BOOL fromMaximum) {
  long long range = static_cast<long long>(maximum) - minimum;
  // Equal limits would divide by zero; with 1 instead, a value on the limit gets offset 0.
  if (range == 0) range = 1;
  const long long offset = fromMaximum ? static_cast<long long>(maximum) - value : static_cast<long long>(value) - minimum;
  return static_cast<LONG>(static_cast<long long>(length) * offset / range);
}

ULONG Qv_InitSliderClass(Qv_GlobalData *gd) { return SliderClass::Init(gd); }
void Qv_CleanupSliderClass() { SliderClass::Cleanup(); }
