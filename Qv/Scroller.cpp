// Scroller: scroll bar and labelled slider (see Scroller.h).
//
#include "Qv/Scroller.h"

#include <algorithm>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Slider.h"
#include "Qv/Space.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// State of one Scroller, shared by its drawing, value and input functions. The setters keep
// Visible from exceeding Total, because MaxTop subtracts one from the other to get the upper limit
// of Top.
struct Qv_ScrollerObject {
  Qv_Object Header;
  // Handles of the members that BuildMembers creates. The two images sit inside the arrow buttons
  // and are kept separately so that a change of orientation can turn the arrows.
  ULONG TrackSpace, Track, Increase, Decrease, DecreaseImage, IncreaseImage;
  LONG Minimum;
  LONG Total;           // also the maximum in slider mode
  LONG Visible;         // 0 in slider mode
  LONG Top;             // the value of the protocol
  // Holds Qv_ValueNeverSet until a first value has been stored, which is how Scroller_SetTop
  // recognises that first value. Starting or continuing a drag sets it to the current Top.
  LONG LastValue;
  LONG DragStartValue;
  // Size of the labelled knob, used in slider mode only. As a scroll bar the knob's length is
  // worked out from Visible and Total on each use.
  LONG KnobWidth, KnobHeight;
  LONG KnobOffset;      // along the track, set by drawing
  // Pointer position when the knob was grabbed. With DragStartValue it is the fixed reference from
  // which each drag event computes its value.
  WORD DragStartX, DragStartY;
  LONG Orientation;     // 2 vertical
  LONG Dragging;
  WORD Step;
  Qv_ArrowRepeat Repeat;
  ULONG KnobColour;     // 0 none
  const char *Format;
  UBYTE ContinuousNotify;
  // Set by EnterSliderMode and not cleared again in this code, so a Scroller that has become a
  // slider stays one.
  UBYTE SliderMode;
};

// The cast relies on Header being the first member of Qv_ScrollerObject.
Qv_ScrollerObject *ScrollerOf(Qv_Object *obj) { return reinterpret_cast<Qv_ScrollerObject *>(obj); }
bool Vertical(const Qv_ScrollerObject *self) { return self->Orientation == 2; }
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }
// Sends to the Group part. Sending to Header.Handle instead would come back into
// Qv_DoScrollerClassMethod, so an intercepted method that passes itself on must use this.
IPTR SuperDo(Qv_ScrollerObject *self, ULONG id, IPTR *args) { return Qv_DoMethodA(self->Header.SuperHandle, id, args); }

// Thickness of one frame edge measured along the track, so height when vertical and width when
// horizontal.
LONG Frame(const Qv_ScrollerObject *self, const Qv_DrawInfo *di) {
  return static_cast<LONG>(Vertical(self) ? di->frameHeight : di->frameWidth);
}
// Highest value Top may take. A scroll bar with Total 50 and Visible 10 stops at 40; a slider has
// Visible 0 and so reaches Total itself.
LONG MaxTop(const Qv_ScrollerObject *self) { return self->Total - self->Visible; }

// Tells listeners the current Top under the id that fits the mode. It neither stores nor draws, so
// the caller updates Top first.
void FireTop(Qv_ScrollerObject *self) {
  Qv_DoNotify(self->Header.Handle, self->SliderMode ? ULONG{Qv_SetSliderValue} : ULONG{Qv_SetScrollerTop}, self->Top);
}

// ---------------------------------------------------------------------------
// Geometry

struct Knob {
  LONG trackStart, trackLength;  // along the track
  LONG offset, length;           // of the knob, from trackStart (slider mode: after the frame)
};

// The track's extent and the knob's place for the current values.
bool KnobPlace(Qv_ScrollerObject *self, Qv_DrawInfo *di, Knob *k) {
  const Qv_ObjectBox *t = BoxOf(self->Track);
  // On failure the Knob is left unfilled, so input code must test the result. The drawing
  // functions need not, since DrawTrack has already found both the box and the drawing context.
  if (!t || !di) return false;
  const LONG frame = Frame(self, di);
  k->trackStart = Vertical(self) ? t->Y : t->X;
  k->trackLength = Vertical(self) ? t->Height : t->Width;
  if (self->SliderMode) {
    k->length = Vertical(self) ? self->KnobHeight : self->KnobWidth;
    // In slider mode the knob moves inside the frame: a track of 120 pixels with a frame of 2 and
    // a knob of 16 leaves 120 - 4 - 16 = 100 pixels of travel.
    const LONG room = k->trackLength - 2 * frame - k->length;
    k->offset = Qv_ValueKnobOffset(room, self->Top, self->Minimum, self->Total, Vertical(self));
  } else {
    k->length = Qv_ScrollKnobLength(k->trackLength, self->Visible, self->Total, frame);
    k->offset = Qv_ScrollKnobOffset(k->trackLength, k->length, self->Top, self->Visible, self->Total);
  }
  return true;
}

// The knob is sized for the format and the whole range, not for the current value, so it keeps its
// width while the value moves. The result goes stale when format, range or drawing context
// changes, hence the repeated calls before drawing, sizing and a press.
void MeasureKnob(Qv_ScrollerObject *self, Qv_DrawInfo *di) {
  self->KnobWidth = Qv_ValueKnobWidth(di, self->Format, self->Minimum, self->Total);
  self->KnobHeight = Qv_TextLineHeight(di) + 2 * static_cast<LONG>(di->frameHeight);
}

// ---------------------------------------------------------------------------
// Drawing

void Fill(RastPort *rp, ULONG pen, LONG x, LONG y, LONG w, LONG h) {
  // An empty area must stop here: RectFill takes inclusive corners, so a width of 0 would give a
  // right edge one pixel left of x.
  if (w <= 0 || h <= 0) return;
  SetAPen(rp, pen);
  SetDrMd(rp, JAM2);
  RectFill(rp, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(x + w - 1), static_cast<WORD>(y + h - 1));
}

void DrawSliderTrack(Qv_ScrollerObject *self, Qv_DrawInfo *di, const Qv_ObjectBox *t) {
  const ULONG handle = self->Header.Handle;
  const LONG fw = static_cast<LONG>(di->frameWidth), fh = static_cast<LONG>(di->frameHeight);
  Qv_DrawFrame(handle, di, t->X, t->Y, t->Width, t->Height, nullptr, 0, 2);
  // Must come before KnobPlace, which reads the stored knob size in slider mode.
  MeasureKnob(self, di);
  Knob k;
  KnobPlace(self, di, &k);
  // The inside of the track is cleared where the knob was.
  Fill(di->rp, 0, t->X + fw, t->Y + fh, t->Width - 2 * fw, t->Height - 2 * fh);
  // The slider offset counts from inside the frame, so the frame is added on both axes and the
  // offset only on the axis of travel.
  const LONG x = t->X + fw + (Vertical(self) ? 0 : k.offset);
  const LONG y = t->Y + fh + (Vertical(self) ? k.offset : 0);
  self->KnobOffset = k.offset;
  char text[64];
  Qv_FormatValue(text, sizeof text, self->Format, self->Top);
  // A coloured knob needs a drawing context that can fill with RGB. Without one, or with colour 0,
  // the knob and its text are drawn by a single framed call below.
  if (self->KnobColour && di->rgbFill) {
    // The fill is inset by one pixel on each side, and the frame is drawn afterwards around it.
    Qv_FillRectRGB(di, x + 1, y + 1, self->KnobWidth - 2, self->KnobHeight - 2, 0, self->KnobColour);
    Qv_DrawFrame(handle, di, x, y, self->KnobWidth, self->KnobHeight, nullptr, 0, 1);
    RastPort *rp = di->rp;
    const UWORD length = static_cast<UWORD>(std::strlen(text));
    SetAPen(rp, 1);
    // JAM1 draws only the glyph pixels, so the knob colour stays visible behind the text.
    SetDrMd(rp, JAM1);
    Move(rp, static_cast<WORD>(x + (self->KnobWidth - TextLength(rp, text, length)) / 2),
         static_cast<WORD>(y + (self->KnobHeight - Qv_TextLineHeight(di)) / 2));
    Text(rp, text, length);
  } else {
    Qv_DrawFrame(handle, di, x, y, self->KnobWidth, self->KnobHeight, text, 0, 4);
  }
}

void DrawScrollTrack(Qv_ScrollerObject *self, Qv_DrawInfo *di, const Qv_ObjectBox *t) {
  Knob k;
  KnobPlace(self, di, &k);
  self->KnobOffset = k.offset;
  // The computed length has a lower bound of 11 pixels and can exceed a tiny track: on a track of
  // 8 pixels the knob is cut to 8 and the offset is forced to 0.
  const LONG length = std::min(k.length, k.trackLength);
  const LONG offset = std::clamp<LONG>(k.offset, 0, std::max<LONG>(k.trackLength - length, 0));
  const ULONG style = self->Dragging ? 5 : 4;
  if (Vertical(self)) {
    // Only the areas before and after the knob are cleared, not the ground under it. At either end
    // of the range the matching area is empty and its fill is skipped.
    if (self->Top != 0) Fill(di->rp, 0, t->X, t->Y, t->Width, offset);
    Qv_DrawFrame(self->Header.Handle, di, t->X, t->Y + offset, t->Width, length, nullptr, 0, style);
    if (self->Top + self->Visible < self->Total) Fill(di->rp, 0, t->X, t->Y + offset + length, t->Width, t->Height - offset - length);
  } else {
    if (self->Top != 0) Fill(di->rp, 0, t->X, t->Y, offset, t->Height);
    Qv_DrawFrame(self->Header.Handle, di, t->X + offset, t->Y, length, t->Height, nullptr, 0, style);
    if (self->Top + self->Visible < self->Total) Fill(di->rp, 0, t->X + offset + length, t->Y, t->Width - offset - length, t->Height);
  }
}

void DrawTrack(Qv_ScrollerObject *self) {
  const Qv_ObjectBox *t = BoxOf(self->Track);
  // Returning quietly when there is no box, no size or no drawing context lets the value setters
  // call this at any time, even before the object has been laid out.
  if (!t || t->Width <= 0 || t->Height <= 0) return;
  Qv_DrawInfo *di = Qv_LockDrawInfo(self->Track);
  if (!di) return;
  if (self->SliderMode) DrawSliderTrack(self, di, t);
  else DrawScrollTrack(self, di, t);
  Qv_UnlockDrawInfo(self->Track);
}

// ---------------------------------------------------------------------------
// Values

// The value through the attribute path: told as Qv_SetSliderValue in slider
// mode, as Qv_SetScrollerTop as a scroll bar; the first value is neither
// told nor drawn.
IPTR Scroller_SetTop(Qv_ScrollerObject *self, LONG value) {
  // The value is limited to Minimum through MaxTop before it is stored, so listeners are told the
  // clamped value and not the one asked for.
  const LONG clamped = Qv_ClampSliderValue(value, self->Minimum, MaxTop(self));
  const Qv_Method &row = self->SliderMode ? Qv_ValueAttributes::Row(Qv_SetSliderValue)
                                          : qv::Attributes<Qv_ScrollerMethods>::Row(Qv_SetScrollerTop);
  // Read before Qv_StoreControlValue is handed LastValue, so that the redraw is decided on the
  // state before this store.
  const bool first = self->LastValue == Qv_ValueNeverSet;
  Qv_StoreControlValue(&self->Header, row, self->Top, self->LastValue, clamped, 0, [self, first] {
    if (!first) DrawTrack(self);
  });
  return 0;
}

// After the total or the visible amount changed: clamp again (a negative
// result becomes 0), tell a change, redraw.
void Reclamp(Qv_ScrollerObject *self) {
  const LONG old = self->Top;
  // Works on Top directly instead of through Scroller_SetTop. With Visible 10 and Top 80, lowering
  // Total from 100 to 50 brings Top down to 40 and tells it.
  self->Top = std::max<LONG>(Qv_ClampSliderValue(self->Top, self->Minimum, MaxTop(self)), 0);
  if (self->Top != old) FireTop(self);
  DrawTrack(self);
}

// The buttons go behind the track, once.
void EnterSliderMode(Qv_ScrollerObject *self) {
  if (!self->SliderMode) {
    const ULONG group = self->Header.SuperHandle;
    // Decrease is moved first and Increase second, which gives the order track, decrease,
    // increase. A button is appended only when the group reports that it was removed, and the mode
    // test keeps later calls from moving them again.
    for (ULONG button : {self->Decrease, self->Increase}) {
      if (button && Qv_DoMethod(group, Qv_Remove, button)) Qv_DoMethod(group, Qv_AddTail, button);
    }
  }
  self->SliderMode = 1;
  // With nothing visible, MaxTop equals Total, which makes the slider's maximum a value that can
  // be reached.
  self->Visible = 0;
}

IPTR Scroller_SetTotal(Qv_ScrollerObject *self, LONG total, bool sliderMax) {
  self->Total = total;
  if (self->Visible > total) self->Visible = total;
  // The mode must change before Reclamp, which depends on Visible for the limit and on SliderMode
  // for the notification id. On a new object a maximum of 10 would otherwise clamp to 10 - 1 = 9.
  if (sliderMax) EnterSliderMode(self);
  Reclamp(self);
  return qv::ToWord(self->Total);
}

IPTR Scroller_SetVisible(Qv_ScrollerObject *self, LONG visible) {
  self->Visible = visible;
  // Total is raised before Top is clamped, so MaxTop cannot be negative here: with Total 20, a
  // visible amount of 30 makes Total 30, MaxTop 0 and Top 0.
  if (self->Total < visible) self->Total = visible;
  const LONG old = self->Top;
  self->Top = std::max<LONG>(Qv_ClampSliderValue(self->Top, self->Minimum, MaxTop(self)), 0);
  if (self->Top != old) Qv_DoNotify(self->Header.Handle, Qv_SetScrollerTop, self->Top);
  DrawTrack(self);
  return qv::ToWord(self->Visible);
}

IPTR Scroller_SetOrientation(Qv_ScrollerObject *self, LONG type) {
  self->Orientation = type;
  const bool vertical = type == 2;
  // Goes to the Group part directly, because the object's own Qv_SetGroupType is handled by this
  // very function and would recurse.
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetGroupType, vertical ? Qv_GroupVertical : Qv_GroupHorizontal);
  Qv_DoMethod(self->DecreaseImage, Qv_SetVectorImageType, vertical ? Qv_VectorArrowUp : Qv_VectorArrowLeft);
  Qv_DoMethod(self->IncreaseImage, Qv_SetVectorImageType, vertical ? Qv_VectorArrowDown : Qv_VectorArrowRight);
  for (ULONG image : {self->DecreaseImage, self->IncreaseImage}) {
    Qv_DoMethod(image, vertical ? Qv_SetObjectHeight : Qv_SetObjectWidth, 10);
  }
  // The track gets 15 pixels across the bar and 0 along it. Both sizes are set each time so that a
  // value from the previous orientation does not remain.
  Qv_DoMethod(self->TrackSpace, Qv_SetObjectWidth, vertical ? 15 : 0);
  Qv_DoMethod(self->TrackSpace, Qv_SetObjectHeight, vertical ? 0 : 15);
  return 0;
}

IPTR Scroller_AskObjectSize(Qv_ScrollerObject *self, IPTR *args) {
  if (self->SliderMode) {
    if (Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(self->Header.Handle)) {
      // Range or format may have changed since the last layout, so the knob is measured again and
      // the sizes are handed to the members before the Group part is asked for its own size.
      MeasureKnob(self, di);
      const LONG fw = static_cast<LONG>(di->frameWidth), fh = static_cast<LONG>(di->frameHeight);
      // The two minimum sizes passed to the Space are capped at 255; the object height set below
      // is not.
      Qv_DoMethod(self->TrackSpace, Qv_SetSpaceMinWidth, std::min<LONG>(self->KnobWidth + 2 * fw, 255));
      Qv_DoMethod(self->TrackSpace, Qv_SetSpaceMinHeight, std::min<LONG>(self->KnobHeight + 2 * fh, 255));
      Qv_DoMethod(self->TrackSpace, Qv_SetObjectHeight, self->KnobHeight + 2 * fh);
      for (ULONG image : {self->DecreaseImage, self->IncreaseImage}) Qv_DoMethod(image, Qv_SetObjectHeight, self->KnobHeight);
      Qv_UnlockDrawInfoForInspection(self->Header.Handle);
    }
  }
  return SuperDo(self, Qv_AskObjectSize, args);
}

// ---------------------------------------------------------------------------
// Input

WORD MouseAlong(const Qv_ScrollerObject *self, WORD x, WORD y) { return Vertical(self) ? y : x; }

IPTR Scroller_Select(Qv_ScrollerObject *self) {
  // A second select during a drag must not move the drag's reference point, so it is answered with
  // 0.
  if (self->Dragging) return 0;
  // Set before drawing, since DrawScrollTrack picks the knob's frame style from it.
  self->Dragging = 1;
  DrawTrack(self);
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(self->Header.Handle, Qv_GetDrawInfo));
  if (di && di->window) {
    // Task switching is held off across the two reads so that X and Y belong to the same pointer
    // position.
    Forbid();
    self->DragStartX = di->window->MouseX;
    self->DragStartY = di->window->MouseY;
    Permit();
  }
  self->LastValue = self->DragStartValue = self->Top;
  return Qv_GetTopMostObject(self->Header.Handle);
}

IPTR Scroller_Deselect(Qv_ScrollerObject *self) {
  // Answers 0 when no drag is running, so an extra deselect neither redraws nor reports a change.
  if (!self->Dragging) return 0;
  self->Dragging = 0;
  DrawTrack(self);
  return Qv_GetTopMostObject(self->Header.Handle);
}

void Scroller_Press(Qv_ScrollerObject *self, const Qv_InputEvent *event) {
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(self->Header.Handle);
  Knob k;
  if (!KnobPlace(self, di, &k)) return;
  // The first KnobPlace used the stored knob size; after measuring, the place is computed again so
  // that the hit test matches the knob as it would be drawn now.
  if (self->SliderMode) MeasureKnob(self, di), KnobPlace(self, di, &k);
  const LONG page = self->SliderMode ? 1 : self->Visible;
  const LONG o = MouseAlong(self, event->MouseX, event->MouseY) - Frame(self, di) - k.trackStart;
  // A press before or after the knob moves by one page: the visible amount for a scroll bar, 1 for
  // a slider. A press on the knob starts a drag through Qv_SelectObject.
  if (o < k.offset) Qv_DoMethod(self->Header.Handle, Qv_SetScrollerTop, self->Top - page);
  else if (o > k.offset + k.length) Qv_DoMethod(self->Header.Handle, Qv_SetScrollerTop, self->Top + page);
  else Qv_DoMethod(self->Header.Handle, Qv_SelectObject);
}

void Scroller_Drag(Qv_ScrollerObject *self, const Qv_InputEvent *event) {
  Qv_DrawInfo *di = Qv_LockDrawInfoForInspection(self->Header.Handle);
  Knob k;
  if (!KnobPlace(self, di, &k)) return;
  self->LastValue = self->Top;
  // At least 1, because the room divides below and is zero or negative when the knob fills the
  // track.
  const LONG room = std::max<LONG>(k.trackLength - 2 * Frame(self, di) - k.length, 1);
  const WORD start = Vertical(self) ? self->DragStartY : self->DragStartX;
  // Each event is measured from the start of the drag, not from the previous event, so rounding
  // does not add up. With Minimum 0, MaxTop 50 and 100 pixels of room, moving 10 pixels adds 10 *
  // 50 / 100 = 5. The product is taken in 64 bits because 500 pixels times a range of 10,000,000
  // already exceeds 32.
  const long long moved = static_cast<long long>(MouseAlong(self, event->MouseX, event->MouseY) - start) * MaxTop(self) / room;
  // Brought into the 32-bit range before the cast below, which would otherwise change an oversized
  // value.
  const long long wanted = std::clamp<long long>(self->DragStartValue + moved, INT32_MIN, INT32_MAX);
  Qv_DoMethod(self->Header.Handle, Qv_SetScrollerTop,
              Qv_ClampSliderValue(static_cast<LONG>(wanted), self->Minimum, MaxTop(self)));
}

IPTR Scroller_HandleInput(Qv_ScrollerObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (!event) return 2;
  // A held arrow button steps again on every tick from the fifth on.
  const LONG step = Qv_ArrowRepeatEvent(&self->Repeat, self->Header.Handle, event, self->Increase, self->Decrease, TRUE);
  if (step) Qv_DoMethod(self->Header.Handle, step > 0 ? Qv_ScrollerStepForward : Qv_ScrollerStepBack);
  switch (event->Class) {
    case QvIDCMP_MouseButtons:
      if (event->Code == QvCODE_LeftButtonDown) {
        // Only presses over the track are handled here. Others go to the Group part, which is how
        // the arrow buttons receive them.
        if (Qv_IsCoordOverObject(self->Track, event->MouseX, event->MouseY)) Scroller_Press(self, event);
        else SuperDo(self, Qv_HandleIDCMP, args);
      } else if (event->Code == QvCODE_LeftButtonUp || event->Code == 0xE9) {
        // The release ends a drag wherever the pointer is; its position is not tested. The same
        // holds for moves, so a drag continues outside the track.
        if (self->Dragging) Qv_DoMethod(self->Header.Handle, Qv_DeselectObject);
        else SuperDo(self, Qv_HandleIDCMP, args);
      }
      break;
    case QvIDCMP_MouseMove:
      if (self->Dragging) Scroller_Drag(self, event);
      else SuperDo(self, Qv_HandleIDCMP, args);
      break;
    default: break;
  }
  return 2;
}

// ---------------------------------------------------------------------------
// Creation


bool BuildMembers(Qv_ScrollerObject *self) {
  const ULONG group = self->Header.SuperHandle;
  self->Track = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, Qv_FrameNoLine);
  self->TrackSpace = Qv_AddObject(self->Track, "Space", Qv_SetObjectHeight, 15);
  // Without the track or its Space there is nothing to draw on, so creation fails. A missing arrow
  // button is tolerated and simply not added.
  if (!self->Track || !self->TrackSpace) return false;
  self->Increase = Qv_MakeArrowButton(Qv_VectorArrowRight, 11, 11, -1, &self->IncreaseImage);
  self->Decrease = Qv_MakeArrowButton(Qv_VectorArrowLeft, 11, 11, -1, &self->DecreaseImage);
  // The group already holds the track, so adding Increase at the tail and Decrease at the head
  // places one button on each side of it.
  if (self->Increase) Qv_DoMethod(group, Qv_AddTail, self->Increase);
  if (self->Decrease) Qv_DoMethod(group, Qv_AddHead, self->Decrease);
  const ULONG handle = self->Header.Handle;
  // The buttons report to the Scroller's own handle, so a button press takes the same step methods
  // as any other caller.
  Qv_AddNotify(self->Increase, Qv_ButtonPressed, Qv_EveryValue, handle, 1, Qv_ScrollerStepForward);
  Qv_AddNotify(self->Decrease, Qv_ButtonPressed, Qv_EveryValue, handle, 1, Qv_ScrollerStepBack);
  return true;
}

bool Scroller_Setup(Qv_Object *obj, TagItem *) {
  Qv_ScrollerObject *self = ScrollerOf(obj);
  // Total 1 with Visible 1 gives MaxTop 0: until a range is set, Top can only be 0 and the scroll
  // knob fills the track.
  self->Total = 1;
  self->Visible = 1;
  self->LastValue = Qv_ValueNeverSet;
  self->KnobWidth = self->KnobHeight = 15;
  // Any value other than 2 is horizontal. This agrees with the horizontal group from MakeRow and
  // the left and right arrows from BuildMembers, so no orientation call is needed at creation.
  self->Orientation = 4;
  self->Step = 1;
  self->Format = Qv_DefaultValueFormat;
  self->ContinuousNotify = 1;
  return BuildMembers(self);
}

// The repeat state lives inside the object, so it must be stopped when the object is released.
void Scroller_Release(Qv_Object *obj) { Qv_ArrowRepeatStop(&ScrollerOf(obj)->Repeat, obj->Handle); }

// Creates the Group part as an empty horizontal group, which BuildMembers then fills.
ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

IPTR Qv_DoScrollerClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ScrollerObject *self = ScrollerOf(obj);
  switch (id) {
    case Qv_SetSliderValue:
    case Qv_SetScrollerTop: return Scroller_SetTop(self, Qv_WordToLONG(args[0]));
    case Qv_GetSliderValue:
    case Qv_GetScrollerTop: return qv::ToWord(self->Top);
    // Steps are sent as a method to the object itself and need no range check here, since
    // Scroller_SetTop clamps the sum.
    case Qv_ScrollerStepForward: return Qv_DoMethod(obj->Handle, Qv_SetScrollerTop, self->Top + self->Step);
    case Qv_ScrollerStepBack: return Qv_DoMethod(obj->Handle, Qv_SetScrollerTop, self->Top - self->Step);
    case Qv_SetSliderMax: return Scroller_SetTotal(self, Qv_WordToLONG(args[0]), true);
    // Changes the total without changing the mode: a scroll bar stays a scroll bar, and a slider
    // stays a slider.
    case Qv_SetScrollerTotal: return Scroller_SetTotal(self, Qv_WordToLONG(args[0]), false);
    case Qv_GetSliderMax:
    case Qv_GetScrollerTotal: return qv::ToWord(self->Total);
    case Qv_SetScrollerVisible: return Scroller_SetVisible(self, Qv_WordToLONG(args[0]));
    case Qv_GetScrollerVisible: return qv::ToWord(self->Visible);
    case Qv_SetSliderMin:
    case Qv_SetScrollerMin:
      // A new minimum brings the value into the range; the Scroller is laid
      // out again (its knob's width depends on the range).
      Qv_ValueAttributes::Set<Qv_SetSliderMin>(obj, self->Minimum, args[0], 0, [self] {
        // The value is clamped against the new minimum, and the callback routes a correction
        // through Scroller_SetTop, so it is stored, told and drawn like any other value.
        Qv_ReclampControlValue(self->Top, self->LastValue, Qv_ClampSliderValue(self->Top, self->Minimum, MaxTop(self)),
                               [self](LONG value) { Scroller_SetTop(self, value); });
      });
      return 0;
    case Qv_GetSliderMin: return qv::ToWord(self->Minimum);
    case Qv_SetSliderFormat:
      Qv_ValueAttributes::Set<Qv_SetSliderFormat>(obj, self->Format, Qv_ValueFormatWord(args[0]));
      return 0;
    // The step is kept in 16 signed bits and the stored value is returned, so 40000 comes back as
    // -25536.
    case Qv_SetScrollerStep: self->Step = static_cast<WORD>(args[0]); return qv::ToWord(static_cast<LONG>(self->Step));
    case Qv_GetScrollerStep: return qv::ToWord(static_cast<LONG>(self->Step));
    case Qv_SetGroupType: return Scroller_SetOrientation(self, Qv_WordToLONG(args[0]));
    case Qv_SetObjectColour: self->KnobColour = static_cast<ULONG>(args[0]); return 1;
    case Qv_SetContinuousNotify: self->ContinuousNotify = args[0] ? 1 : 0; return 0;
    case Qv_AskObjectSize: return Scroller_AskObjectSize(self, args);
    case Qv_DrawObject:
      // The Group part draws first, so that nothing it paints covers the knob.
      SuperDo(self, id, args);
      DrawTrack(self);
      return 0;
    case Qv_HandleIDCMP: return Scroller_HandleInput(self, args);
    case Qv_SelectObject: return Scroller_Select(self);
    case Qv_DeselectObject: return Scroller_Deselect(self);
    case Qv_SelectObjectAt:
      // Tests the whole object, arrow buttons included, whereas a mouse press selects only on the
      // knob.
      return Qv_IsCoordOverObject(obj->Handle, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1])) ? Scroller_Select(self) : 0;
    case Qv_DeselectObjectAt:
      return Qv_IsCoordOverObject(obj->Handle, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1])) ? Scroller_Deselect(self) : 0;
    default: return SuperDo(self, id, args);
  }
}

constexpr qv::ClassInfo kScrollerInfo{.Name = "Scroller",
                                     .Super = "Group",
                                     .ClassID = Qv_ScrollerClassID,
                                     .InstanceSize = sizeof(Qv_ScrollerObject),
                                     .Do = Qv_DoScrollerClassMethod,
                                     .Methods = Qv_ScrollerMethods,
                                     .Setup = Scroller_Setup,
                                     .Release = Scroller_Release,
                                     .MakeSuper = MakeRow};
using ScrollerClass = qv::ClassOf<kScrollerInfo>;

}  // namespace

LONG Qv_ScrollKnobLength(LONG length, LONG visible, LONG total, LONG frame) {
  // A total below 2 divides by 1, which rules out division by zero or by a negative total.
  const long long divisor = total < 2 ? 1 : total;
  // A track of 200 with 10 of 50 visible gives a knob of 40. With 10 of 1000 the result is 2,
  // which the next line raises to 11 or to two frame edges, whichever is larger, so the knob can
  // still be grabbed.
  const LONG knob = static_cast<LONG>(static_cast<long long>(length) * visible / divisor);
  return std::max<LONG>(std::max<LONG>(knob, 2 * frame), 11);
}

LONG Qv_ScrollKnobOffset(LONG length, LONG knobLength, LONG top, LONG visible, LONG total) {
  long long divisor = static_cast<long long>(total) - visible;
  // When everything is visible the difference is 0, and dividing by 1 avoids a fault.
  if (divisor < 2) divisor = 1;
  // Spreads the free track over the possible top values: track 200, knob 40, top 20 and 10 of 50
  // visible give 160 * 20 / 40 = 80. At the highest top, 40, the offset is 160 and the knob ends
  // exactly at the end of the track.
  return static_cast<LONG>(static_cast<long long>(length - knobLength) * top / divisor);
}

ULONG Qv_InitScrollerClass(Qv_GlobalData *gd) { return ScrollerClass::Init(gd); }
void Qv_CleanupScrollerClass() { ScrollerClass::Cleanup(); }
