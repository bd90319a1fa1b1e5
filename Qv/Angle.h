// Angle (class id 0x4D0000, superclass Group): a Knob of 0..359 degrees
// above a numeric text field between two arrows. Turning the knob, typing a
// number or pressing an arrow sets the angle; each change is told once as
// Qv_SetAngle.
//
// | id       | name        | argument | effect                                   |
// |----------|-------------|----------|------------------------------------------|
// | 0x4D000A | Qv_SetAngle | degrees  | kept (16 bits); a change is told and     |
// |          |             |          | shown on the knob and in the field       |
// | 0x4D0014 | Qv_GetAngle | -        | the angle                                |
// Qv_SetContinuousNotify goes to the Knob.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_AngleClassID = 0x4D0000;

enum : ULONG {
  Qv_SetAngle = 0x4D000A,
  Qv_GetAngle = 0x4D0014,
};

ULONG Qv_InitAngleClass(Qv_GlobalData *gd);
void Qv_CleanupAngleClass();
