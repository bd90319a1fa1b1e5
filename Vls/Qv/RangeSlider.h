// RangeSlider (class id 0x650000, superclass Group; its superclass part is a
// horizontal group holding one Space 11 pixels high): three handles over a
// float scale - low, high and a middle (gamma) handle between them. The
// levels mode shows one over its histogram and listens to it.
//
// | id       | name                    | argument   | effect; result               |
// |----------|-------------------------|------------|------------------------------|
// | 0x65000A | Qv_SetRangeSliderMin    | float bits | scale minimum (no redraw)    |
// | 0x650014 | Qv_GetRangeSliderMin    | -          |                              |
// | 0x65001E | Qv_SetRangeSliderMax    | float bits | scale maximum (no redraw)    |
// | 0x650028 | Qv_GetRangeSliderMax    | -          |                              |
// | 0x650032 | Qv_SetRangeSliderLow    | float bits | low value; redraws           |
// | 0x65003C | Qv_GetRangeSliderLow    | -          |                              |
// | 0x650046 | Qv_SetRangeSliderGamma  | float bits | gamma value; redraws         |
// | 0x650050 | Qv_GetRangeSliderGamma  | -          |                              |
// | 0x65005A | Qv_SetRangeSliderHigh   | float bits | high value; redraws          |
// | 0x650064 | Qv_GetRangeSliderHigh   | -          |                              |
// Setters answer the stored value and do not notify: the setter ids are
// fired only for the user's drags (low: gamma then low; high: gamma then
// high; gamma: gamma). Nothing is stored in stored-object text.
// Also Qv_DrawObject and Qv_HandleIDCMP (always 2); the rest goes to the
// group. Runs on the owning window's thread.
//
// Geometry (Qv__RangeSliderPositions): within a box w wide, with handles h
// wide, the usable width is W = w - 2h and positions count from x + h:
// low L = (low - min) x W / S, high H likewise, gamma M = 0.5^gamma x
// (H - L + 1) + L, all truncated, S the whole-number part of the span. A
// span below 1 is used as it is (a span of 0 or less puts every handle at
// 0), so nothing divides by zero. A drag maps the pointer back through the
// same scale, so the handle follows the pointer; a gamma drag with low equal
// to high leaves the gamma as it is, and the gamma stays finite (the
// pointer's share of low..high is held to 1/1024 .. 1, gamma 0 .. 10).
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"

constexpr ULONG Qv_RangeSliderClassID = 0x650000;

#define QV_RANGESLIDER_METHODS(M, A)                                                                   \
  A(Qv_SetRangeSliderMin, 0x65000A, Qv_MethodSetter, Qv_GetRangeSliderMin, Qv_FormatFloat, QV_ANY)       \
  A(Qv_GetRangeSliderMin, 0x650014, Qv_MethodGetter, Qv_SetRangeSliderMin, Qv_FormatFloat, QV_ANY)       \
  A(Qv_SetRangeSliderMax, 0x65001E, Qv_MethodSetter, Qv_GetRangeSliderMax, Qv_FormatFloat, QV_ANY)       \
  A(Qv_GetRangeSliderMax, 0x650028, Qv_MethodGetter, Qv_SetRangeSliderMax, Qv_FormatFloat, QV_ANY)       \
  A(Qv_SetRangeSliderLow, 0x650032, Qv_MethodSetter, Qv_GetRangeSliderLow, Qv_FormatFloat, QV_ANY)       \
  A(Qv_GetRangeSliderLow, 0x65003C, Qv_MethodGetter, Qv_SetRangeSliderLow, Qv_FormatFloat, QV_ANY)       \
  A(Qv_SetRangeSliderGamma, 0x650046, Qv_MethodSetter, Qv_GetRangeSliderGamma, Qv_FormatFloat, QV_ANY)   \
  A(Qv_GetRangeSliderGamma, 0x650050, Qv_MethodGetter, Qv_SetRangeSliderGamma, Qv_FormatFloat, QV_ANY)   \
  A(Qv_SetRangeSliderHigh, 0x65005A, Qv_MethodSetter, Qv_GetRangeSliderHigh, Qv_FormatFloat, QV_ANY)     \
  A(Qv_GetRangeSliderHigh, 0x650064, Qv_MethodGetter, Qv_SetRangeSliderHigh, Qv_FormatFloat, QV_ANY)

QV_DECLARE_METHODS(QV_RANGESLIDER_METHODS);
QV_METHOD_TABLE(Qv_RangeSliderMethods, Qv_RangeSliderClassID, QV_RANGESLIDER_METHODS);

// The handles' positions, in pixels from x + h.
struct Qv_RangeSliderPositions {
  LONG Low, Gamma, High;
};

// The scale and values a slider shows.
struct Qv_RangeSliderValues {
  float Min, Max, Low, Gamma, High;
};

Qv_RangeSliderPositions Qv__RangeSliderPositions(const Qv_RangeSliderValues &v, LONG width, LONG handle);
// The scale value under a pointer d pixels right of x + h, held to the scale.
float Qv__RangeSliderValueAt(const Qv_RangeSliderValues &v, LONG d, LONG width, LONG handle);
// The gamma that puts the middle handle at `value` between low and high;
// the gamma given when low equals high.
float Qv__RangeSliderGammaAt(const Qv_RangeSliderValues &v, float value);

ULONG Qv_InitRangeSliderClass(Qv_GlobalData *gd);
void Qv_CleanupRangeSliderClass();
