// Knob (class id 0x4C0000, superclass Root): a round dial answering the
// value protocol (Qv/ValueProtocol.h). The value is an angle in degrees, 0
// at the top, growing clockwise; a press or a drag turns the marker to the
// pointer, within the knob's range.
//
// | id       | name            | argument | effect                          |
// |----------|-----------------|----------|---------------------------------|
// | 0x4C000A | Qv_KnobStepUp   | -        | value + 1 (Qv_SetSliderValue)   |
// | 0x4C0014 | Qv_KnobStepDown | -        | value - 1                       |
// Also Qv_SetContinuousNotify (0: tell the value only when a drag ends),
// Qv_AskObjectSize (64 x 64), Qv_SetObjectBox (square), Qv_DrawObject,
// Qv_HandleIDCMP (always 2), Qv_SelectObject(At), Qv_DeselectObject(At).
#pragma once

#include "Qv/ValueProtocol.h"
#include "Qv/main.h"

constexpr ULONG Qv_KnobClassID = 0x4C0000;

#define QV_KNOB_METHODS(M, A) \
  M(Qv_KnobStepUp, 0x4C000A)  \
  M(Qv_KnobStepDown, 0x4C0014)

QV_DECLARE_METHODS(QV_KNOB_METHODS);
QV_METHOD_TABLE(Qv_KnobMethods, Qv_KnobClassID, QV_KNOB_METHODS);

// The angle of a point seen from a centre: 0 straight above, 90 to the
// right, 180 below, 270 to the left (whole degrees, 0..359).
LONG Qv_KnobAngle(LONG centreX, LONG centreY, LONG x, LONG y);

ULONG Qv_InitKnobClass(Qv_GlobalData *gd);
void Qv_CleanupKnobClass();
