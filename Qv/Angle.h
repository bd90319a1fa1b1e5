// Angle (class id 0x4D0000, superclass Group): a Knob of 0..359 degrees
// above a numeric text field between two arrows. Turning the knob, typing a
// number (each key as it is typed) or pressing an arrow sets the angle; each
// change is told once as Qv_SetAngle. The knob always points the way the
// angle does: -90 and 270 alike at the left.
//
// | id       | name        | argument | effect                                   |
// |----------|-------------|----------|------------------------------------------|
// | 0x4D000A | Qv_SetAngle | degrees  | kept (16 bits); a change is told and     |
// |          |             |          | shown on the knob and in the field       |
// | 0x4D0014 | Qv_GetAngle | -        | the angle                                |
// Qv_SetContinuousNotify goes to the Knob.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_AngleClassID = 0x4D0000;

// Tool presets keep their angles: the angle is stored.
#define QV_ANGLE_METHODS(M, A)                                                                     \
  A(Qv_SetAngle, 0x4D000A, Qv_MethodSetter, Qv_GetAngle, Qv_FormatLong, -32768, 32767)             \
  A(Qv_GetAngle, 0x4D0014, Qv_MethodStoredGetter, Qv_SetAngle, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_ANGLE_METHODS);
QV_METHOD_TABLE(Qv_AngleMethods, Qv_AngleClassID, QV_ANGLE_METHODS);

ULONG Qv_InitAngleClass(Qv_GlobalData *gd);
void Qv_CleanupAngleClass();
