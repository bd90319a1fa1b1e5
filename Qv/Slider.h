// Slider (class id 0xD0000, superclass Root): a plain track with a knob that
// shows the value as text. The number fields' pop-up sliders are Sliders;
// the tree builder makes one for the class name "SimpleSlider".
//
// Answers the value protocol (Qv/ValueProtocol.h): minimum, maximum and
// format are only stored; a value is clamped, the first one after creation
// is stored silently, later ones notify Qv_SetSliderValue when they change.
//
// | id       | name                   | argument | effect                              |
// |----------|------------------------|----------|-------------------------------------|
// | 0xD000A  | Qv_SliderStepUp        | -        | value + 1 through Qv_SetSliderValue |
// | 0xD0014  | Qv_SliderStepDown      | -        | value - 1                           |
// | 0x201F4  | Qv_SetGroupType        | 2 / else | vertical (maximum at the top) /     |
// |          |                        |          | horizontal (minimum at the left)    |
// | 0x1005A  | Qv_SetContinuousNotify | 0 / 1    | 0: notify only when a drag ends     |
// Root ids answered: Qv_AskObjectSize (one pixel a unit of the range, up
// to 1280), Qv_SetObjectBox (taken as given), Qv_DrawObject,
// Qv_HandleIDCMP (always 2), Qv_SelectObject / Qv_DeselectObject (start
// and end a drag), Qv_SelectObjectAt, Qv_DeselectObjectAt (ignored).
// Runs on the owning window's thread.
#pragma once

#include "Qv/ValueProtocol.h"
#include "Qv/main.h"

constexpr ULONG Qv_SliderClassID = 0xD0000;

#define QV_SLIDER_METHODS(M, A) \
  M(Qv_SliderStepUp, 0xD000A)   \
  M(Qv_SliderStepDown, 0xD0014)

QV_DECLARE_METHODS(QV_SLIDER_METHODS);
QV_METHOD_TABLE(Qv_SliderMethods, Qv_SliderClassID, QV_SLIDER_METHODS);

// The longest track a slider asks for.
constexpr LONG Qv_SliderMaxLength = 1280;

ULONG Qv_InitSliderClass(Qv_GlobalData *gd);
void Qv_CleanupSliderClass();

// Shared by the value controls that show their value on a knob.
struct Qv_DrawInfo;
// Width of a knob that fits every value of the range: the wider of
// |minimum x 10| and |maximum| formatted, plus two frame widths; 8 without
// a font.
LONG Qv_ValueKnobWidth(Qv_DrawInfo *drawInfo, const char *format, LONG minimum, LONG maximum);
// Position along a track of length `length` of a value in [minimum,
// maximum]: length x offset / range, where offset counts from the minimum
// (or from the maximum when `fromMaximum`); a range of 0 counts as 1.
LONG Qv_ValueKnobOffset(LONG length, LONG value, LONG minimum, LONG maximum, BOOL fromMaximum);
