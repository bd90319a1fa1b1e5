// Scroller (class id 0x1C0000, superclass Group): a scroll bar with two
// arrow buttons, which becomes a labelled slider on the first
// Qv_SetSliderMax. The tree builder makes one for the class name "Slider",
// so every option panel's slider is a Scroller in slider mode; VirtualGroup's
// scroll bars are Scrollers in scroll-bar mode.
//
// Its Group part: decrease button, track group (holding a Space), increase
// button; in slider mode both buttons sit behind the track. The top value
// is the value of the protocol (Qv/ValueProtocol.h): clamped to [minimum,
// total - visible]; the first one after creation is stored silently, later
// changes notify Qv_SetSliderValue (slider mode) or Qv_SetScrollerTop
// (scroll-bar mode). A held arrow button repeats its step from the fifth
// timer tick on.
//
// | id       | name                    | argument | effect; result                     |
// |----------|-------------------------|----------|------------------------------------|
// | 0x1C000A | Qv_ScrollerStepForward  | -        | top + step                         |
// | 0x1C0014 | Qv_ScrollerStepBack     | -        | top - step                         |
// | 0x1C001E | Qv_SetScrollerTop       | i32      | as Qv_SetSliderValue               |
// | 0x1C0028 | Qv_GetScrollerTop       | -        | the top value                      |
// | 0x1C0032 | Qv_SetScrollerTotal     | i32      | total (visible is lowered to it);  |
// |          |                         |          | the top is re-clamped; the total   |
// | 0x1C003C | Qv_GetScrollerTotal     | -        |                                    |
// | 0x1C0046 | Qv_SetScrollerVisible   | i32      | visible amount (the total is raised|
// |          |                         |          | to it); re-clamps; the amount      |
// | 0x1C0050 | Qv_GetScrollerVisible   | -        |                                    |
// | 0x1C005A | Qv_SetScrollerMin       | i32      | as Qv_SetSliderMin                 |
// | 0x1C006E | Qv_SetScrollerStep      | i16      | step of the arrows; the step       |
// | 0x1C0078 | Qv_GetScrollerStep      | -        |                                    |
// Also: Qv_SetGroupType (2 vertical, else horizontal), Qv_SetObjectColour
// (knob colour in slider mode, 0 none), Qv_SetContinuousNotify (kept; a
// Scroller tells every change while dragged), Qv_AskObjectSize,
// Qv_DrawObject, Qv_HandleIDCMP (always 2), Qv_SelectObject(At) and
// Qv_DeselectObject(At). Runs on the owning window's thread.
#pragma once

#include "Qv/ValueProtocol.h"
#include "Qv/main.h"

constexpr ULONG Qv_ScrollerClassID = 0x1C0000;

// The values are the owner's: none is stored with the object.
#define QV_SCROLLER_METHODS(M, A)                                                                   \
  M(Qv_ScrollerStepForward, 0x1C000A)                                                               \
  M(Qv_ScrollerStepBack, 0x1C0014)                                                                  \
  A(Qv_SetScrollerTop, 0x1C001E, Qv_MethodSetter, Qv_GetScrollerTop, Qv_FormatLong, QV_ANY)         \
  A(Qv_GetScrollerTop, 0x1C0028, Qv_MethodGetter, Qv_SetScrollerTop, Qv_FormatLong, QV_ANY)         \
  A(Qv_SetScrollerTotal, 0x1C0032, Qv_MethodSetter, Qv_GetScrollerTotal, Qv_FormatLong, QV_ANY)     \
  A(Qv_GetScrollerTotal, 0x1C003C, Qv_MethodGetter, Qv_SetScrollerTotal, Qv_FormatLong, QV_ANY)     \
  A(Qv_SetScrollerVisible, 0x1C0046, Qv_MethodSetter, Qv_GetScrollerVisible, Qv_FormatLong, QV_ANY) \
  A(Qv_GetScrollerVisible, 0x1C0050, Qv_MethodGetter, Qv_SetScrollerVisible, Qv_FormatLong, QV_ANY) \
  A(Qv_SetScrollerMin, 0x1C005A, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)                         \
  A(Qv_SetScrollerStep, 0x1C006E, Qv_MethodSetter, Qv_GetScrollerStep, Qv_FormatLong, -32768, 32767) \
  A(Qv_GetScrollerStep, 0x1C0078, Qv_MethodGetter, Qv_SetScrollerStep, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_SCROLLER_METHODS);
QV_METHOD_TABLE(Qv_ScrollerMethods, Qv_ScrollerClassID, QV_SCROLLER_METHODS);

// Scroll-bar geometry, shared by drawing and input: the knob's length and
// its offset from the track's start for a track of `length` pixels.
LONG Qv_ScrollKnobLength(LONG length, LONG visible, LONG total, LONG frame);
LONG Qv_ScrollKnobOffset(LONG length, LONG knobLength, LONG top, LONG visible, LONG total);

ULONG Qv_InitScrollerClass(Qv_GlobalData *gd);
void Qv_CleanupScrollerClass();
