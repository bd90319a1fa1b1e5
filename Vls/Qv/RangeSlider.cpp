// RangeSlider: low, gamma and high handles over a float scale (see
// RangeSlider.h).
#include "Vls/Qv/RangeSlider.h"
#include "Vls/Qv/levelsgadgets.h"

#include <algorithm>
#include <cmath>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Space.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Vls/Qv/appclasses.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

constexpr LONG kHandleSize = 10;
// One row more than the handle size: from the tip in the first row to the base in the last are 10
// rows, so the low and high handles slope one column per row.
constexpr LONG kHeight = 11;
// With two handles of 10 pixels taken off, 44 pixels are left for the scale at this width.
constexpr LONG kMinWidth = 64;
// The pointer's share of low..high in a gamma drag: 1/1024 gives a gamma
// of 10, so the value never becomes infinite.
constexpr double kLeastShare = 1.0 / 1024.0;

// kNone has to stay 0, because HandleInput tests Drag as a truth value.
enum DragState : LONG { kNone = 0, kLow = 1, kGamma = 2, kHigh = 3 };

// The values are kept as floats in scale units; pixel positions are worked out afresh for each
// draw and press, so a new box width needs no update here.
struct Qv_RangeSliderObject {
  Qv_Object Header;  // Header.SuperHandle: the horizontal group
  // Gamma is an exponent, not a point on the scale: its handle sits at the share 0.5^Gamma of the
  // way from Low to High.
  float Min, Max, Low, Gamma, High;
  LONG Handle;       // handle width h in pixels
  LONG Drag;         // DragState
  LONG PressX;
};

using RangeSliderAttributes = qv::Attributes<Qv_RangeSliderMethods>;

Qv_RangeSliderObject *SliderOf(Qv_Object *obj) { return reinterpret_cast<Qv_RangeSliderObject *>(obj); }

Qv_RangeSliderValues ValuesOf(const Qv_RangeSliderObject *self) {
  return {self->Min, self->Max, self->Low, self->Gamma, self->High};
}

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// The span the positions are scaled by: its whole-number part, or the span
// itself below 1; 0 when the scale is empty or reversed.
double Span(const Qv_RangeSliderValues &v) {
  const double span = double(v.Max) - double(v.Min);
  // Written as a negation so that a span that is not a number also gives 0.
  if (!(span > 0.0)) return 0.0;
  const double whole = std::trunc(span);
  // A scale of 0..255.5 counts as 255; one of 0..0.5 keeps 0.5, since its whole part of 0 would
  // leave nothing to divide by.
  return whole >= 1.0 ? whole : span;
}

// Pixels from the scale's origin, cut toward zero: 0.25 on a scale from 0 with span 1 and 100
// usable pixels gives 25.
LONG PositionOf(double value, double min, double usable, double span) {
  if (span <= 0.0) return 0;
  const double p = (value - min) * usable / span;
  // Limited before the cast, since converting a double that does not fit a LONG is undefined.
  return LONG(std::clamp(p, -1e6, 1e6));
}

IPTR Draw(Qv_RangeSliderObject *self) {
  const ULONG handle = self->Header.Handle;
  Qv_ObjectBox *box = BoxOf(handle);
  // Checked before the lock: past Qv_LockDrawInfo the code must run through to the unlock without
  // an early return.
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  RastPort *rp = di->rp;
  const LONG x = box->X, y = box->Y, w = box->Width, bottom = box->Y + box->Height - 1;
  const LONG h = self->Handle;
  SetAPen(rp, 0);
  // The whole box is cleared first, as the handles may have stood elsewhere in the last draw.
  RectFill(rp, WORD(x), WORD(y), WORD(x + w - 1), WORD(bottom));
  const Qv_RangeSliderPositions p = Qv__RangeSliderPositions(ValuesOf(self), w, h);
  // Position 0 lies one handle width inside the box, which leaves room for the low handle's base
  // to its left.
  const LONG origin = x + h;
  SetAPen(rp, 1);
  // Each handle points up at its position from a base on the bottom row.
  Qv_FillTriangle(rp, 3, origin + p.Low, y, origin + p.Low - h, bottom, origin + p.Low, bottom);
  Qv_FillTriangle(rp, 3, origin + p.Gamma, y, origin + p.Gamma - h / 2, bottom, origin + p.Gamma + h / 2, bottom);
  Qv_FillTriangle(rp, 3, origin + p.High, y, origin + p.High, bottom, origin + p.High + h, bottom);
  Qv_UnlockDrawInfo(handle);
  return 0;
}

// Which handle a press d pixels right of x + h takes; a later match wins.
LONG HandleAt(const Qv_RangeSliderPositions &p, LONG d, LONG h) {
  LONG state = kNone;
  if (p.Gamma - h / 2 <= d && d <= p.Gamma + h / 2) state = kGamma;
  if (p.Low - h <= d && d <= p.Low) state = kLow;
  if (p.High <= d && d <= p.High + h) state = kHigh;
  return state;
}

void Tell(ULONG handle, ULONG id, float value) { Qv_DoNotify(handle, id, Qv_FloatToULONG(value)); }

// Turns the pointer into a scale value for the held handle, stores it, notifies, then redraws. The
// fields are written directly, so the notifications have to be sent here.
void DragTo(Qv_RangeSliderObject *self, const Qv_ObjectBox *box, LONG pointerX) {
  const ULONG handle = self->Header.Handle;
  const float v = Qv__RangeSliderValueAt(ValuesOf(self), pointerX - box->X - self->Handle, box->Width, self->Handle);
  switch (self->Drag) {
    case kLow:
      // Low stops at High, and High below stops at Low, so a drag cannot make the two cross.
      self->Low = std::min(v, self->High);
      // The gamma value is unchanged here, though its handle moves on screen because its place
      // depends on Low and High.
      Tell(handle, Qv_SetRangeSliderGamma, self->Gamma);
      Tell(handle, Qv_SetRangeSliderLow, self->Low);
      break;
    case kGamma:
      self->Gamma = Qv__RangeSliderGammaAt(ValuesOf(self), v);
      Tell(handle, Qv_SetRangeSliderGamma, self->Gamma);
      break;
    case kHigh:
      self->High = std::max(v, self->Low);
      Tell(handle, Qv_SetRangeSliderGamma, self->Gamma);
      Tell(handle, Qv_SetRangeSliderHigh, self->High);
      break;
    default: return;
  }
  Draw(self);
}

// Answers 0 when there is no event, box or draw info to work with, and 2 otherwise, even for
// events it does not use.
IPTR HandleInput(Qv_RangeSliderObject *self, const Qv_InputEvent *event) {
  const ULONG handle = self->Header.Handle;
  Qv_ObjectBox *box = BoxOf(handle);
  if (!event || !box || !Qv_DoMethod(handle, Qv_GetDrawInfo)) return 0;
  if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown) {
    // Only the press has to be over the object; later moves and the release are followed wherever
    // the pointer goes.
    if (!Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY)) return 2;
    self->PressX = event->MouseX;
    const LONG d = event->MouseX - box->X - self->Handle;
    // A press between the handles gives kNone, so the moves after it are ignored. The press itself
    // changes no value; the first move does.
    self->Drag = HandleAt(Qv__RangeSliderPositions(ValuesOf(self), box->Width, self->Handle), d, self->Handle);
    Draw(self);
  } else if (event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonUp && self->Drag) {
    self->Drag = kNone;
    Draw(self);
  } else if (event->Class == QvIDCMP_MouseMove && self->Drag) {
    DragTo(self, box, event->MouseX);
  }
  return 2;
}

// A setter stores quietly (a refused word - not a number - changes nothing)
// and answers the value held.
template <ULONG Id>
IPTR SetValue(Qv_Object *obj, float &field, IPTR word, bool redraw) {
  RangeSliderAttributes::Set<Id>(obj, field, word, Qv_SetQuiet);
  // Min and Max pass false for redraw, so a new scale shows at the next draw, for instance when
  // Low, Gamma or High is set after it.
  if (redraw) Draw(SliderOf(obj));
  return Qv_FloatToULONG(field);
}

// This group becomes the superclass part, which receives the methods the class does not handle
// itself.
ULONG MakeGroup(struct TagItem *) {
  // The space is as high as the handles and as wide as the group is made.
  return Qv_CreateObjects(0,
      Qv_TokenHGroup,
        Qv_TokenChild, "Space", Qv_SetObjectHeight, kHeight, Qv_SetSpaceMinWidth, kMinWidth, Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

bool RangeSlider_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_RangeSliderObject *self = SliderOf(obj);
  self->Min = 0.0f, self->Max = 1.0f;
  // The range covers the full scale; a gamma of 0.5 puts the middle handle about 71% of the way
  // from low to high.
  self->Low = 0.0f, self->Gamma = 0.5f, self->High = 1.0f;
  self->Handle = kHandleSize;
  return true;
}

IPTR Qv_DoRangeSliderClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_RangeSliderObject *self = SliderOf(obj);
  static IPTR zeros[1] = {};
  // A call without arguments reads a zero word: a setter then gets 0.0 and HandleInput a null
  // event, which it turns down.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetRangeSliderMin: return SetValue<Qv_SetRangeSliderMin>(obj, self->Min, args[0], false);
    case Qv_GetRangeSliderMin: return Qv_FloatToULONG(self->Min);
    case Qv_SetRangeSliderMax: return SetValue<Qv_SetRangeSliderMax>(obj, self->Max, args[0], false);
    case Qv_GetRangeSliderMax: return Qv_FloatToULONG(self->Max);
    case Qv_SetRangeSliderLow: return SetValue<Qv_SetRangeSliderLow>(obj, self->Low, args[0], true);
    case Qv_GetRangeSliderLow: return Qv_FloatToULONG(self->Low);
    case Qv_SetRangeSliderGamma: return SetValue<Qv_SetRangeSliderGamma>(obj, self->Gamma, args[0], true);
    case Qv_GetRangeSliderGamma: return Qv_FloatToULONG(self->Gamma);
    case Qv_SetRangeSliderHigh: return SetValue<Qv_SetRangeSliderHigh>(obj, self->High, args[0], true);
    case Qv_GetRangeSliderHigh: return Qv_FloatToULONG(self->High);
    // Not passed on to the group, since Draw paints the group's whole box.
    case Qv_DrawObject: return Draw(self);
    case Qv_HandleIDCMP: return HandleInput(self, Qv_WordToPtr<Qv_InputEvent>(args[0]));
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kRangeSliderInfo{.Name = "RangeSlider",
                                         .Super = "Group",
                                         .ClassID = Qv_RangeSliderClassID,
                                         .InstanceSize = sizeof(Qv_RangeSliderObject),
                                         .Do = Qv_DoRangeSliderClassMethod,
                                         .Methods = Qv_RangeSliderMethods,
                                         .Setup = RangeSlider_Setup,
                                         .MakeSuper = MakeGroup};
using RangeSliderClass = qv::ClassOf<kRangeSliderInfo>;

}  // namespace

// With width 120, handle 10, a 0..1 scale, Low 0, High 1 and Gamma 0.5, 100 pixels are usable: Low
// is at 0, High at 100, and Gamma at 0.7071 * 101 = 71.4, cut to 71.
Qv_RangeSliderPositions Qv__RangeSliderPositions(const Qv_RangeSliderValues &v, LONG width, LONG handle) {
  const double usable = double(width - 2 * handle);
  const double span = Span(v);
  Qv_RangeSliderPositions p;
  p.Low = PositionOf(v.Low, v.Min, usable, span);
  p.High = PositionOf(v.High, v.Min, usable, span);
  const double gamma = std::pow(0.5, double(v.Gamma)) * double(p.High - p.Low + 1) + p.Low;
  p.Gamma = LONG(std::clamp(gamma, -1e6, 1e6));
  return p;
}

// The inverse of PositionOf, using the same Span so that a dragged handle lands under the pointer:
// on that 0..1 scale d = 25 gives 0.25. Pointers beyond the ends give Min or Max.
float Qv__RangeSliderValueAt(const Qv_RangeSliderValues &v, LONG d, LONG width, LONG handle) {
  const double usable = double(width - 2 * handle);
  const double span = Span(v);
  // Besides avoiding a division by zero, this keeps a reversed scale from the clamp below, which
  // needs Min not above Max.
  if (usable <= 0.0 || span <= 0.0) return v.Min;
  const double value = double(v.Min) + double(d) * span / usable;
  return float(std::clamp(value, double(v.Min), double(v.Max)));
}

// Solves 0.5^gamma = t for the pointer's share t of Low..High. With Low 0.2 and High 0.6, a value
// of 0.3 is a quarter of the way and gives 2; the midpoint gives 1 and High gives 0.
float Qv__RangeSliderGammaAt(const Qv_RangeSliderValues &v, float value) {
  const double range = double(v.High) - double(v.Low);
  // With Low and High together there is no share to measure, so the gamma held is kept.
  if (!(range > 0.0)) return v.Gamma;
  const double t = std::clamp((double(value) - v.Low) / range, kLeastShare, 1.0);
  return float(std::log(t) / std::log(0.5));
}

ULONG Qv_InitRangeSliderClass(Qv_GlobalData *gd) {
  const ULONG ok = RangeSliderClass::Init(gd);
  // Switched on only once the class is set up; the cleanup goes in the opposite order, switching
  // the gadgets off before the class goes.
  if (ok) Qv__InstallLevelsGadgets(true);
  return ok;
}
void Qv_CleanupRangeSliderClass() {
  Qv__InstallLevelsGadgets(false);
  RangeSliderClass::Cleanup();
}
