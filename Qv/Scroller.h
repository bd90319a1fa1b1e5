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
#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ScrollerClassID = 0x1C0000;

enum : ULONG {
  Qv_ScrollerStepForward = 0x1C000A,
  Qv_ScrollerStepBack = 0x1C0014,
  Qv_SetScrollerTop = 0x1C001E,
  Qv_GetScrollerTop = 0x1C0028,
  Qv_SetScrollerTotal = 0x1C0032,
  Qv_GetScrollerTotal = 0x1C003C,
  Qv_SetScrollerVisible = 0x1C0046,
  Qv_GetScrollerVisible = 0x1C0050,
  Qv_SetScrollerMin = 0x1C005A,
  Qv_SetScrollerStep = 0x1C006E,
  Qv_GetScrollerStep = 0x1C0078,
};

// Scroll-bar geometry, shared by drawing and input: the knob's length and
// its offset from the track's start for a track of `length` pixels.
LONG Qv_ScrollKnobLength(LONG length, LONG visible, LONG total, LONG frame);
LONG Qv_ScrollKnobOffset(LONG length, LONG knobLength, LONG top, LONG visible, LONG total);

ULONG Qv_InitScrollerClass(Qv_GlobalData *gd);
void Qv_CleanupScrollerClass();
