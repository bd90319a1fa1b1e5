// CheckBox (class id 0x150000; its part object is a flat toggle Button):
// a box with a check mark and a label (Qv_SetLabel) beside it, drawn by
// the toolkit. A click anywhere on it toggles it.
//
// | id       | name                | argument | effect                                     |
// |----------|---------------------|----------|--------------------------------------------|
// | 0x15000A | Qv_SetCheckBoxState | 0 or 1   | checks or clears; also the notification,   |
// |          |                     |          | fired once per change                      |
// | 0x150014 | Qv_GetCheckBoxState | -        | 1 while checked                            |
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_CheckBoxClassID = 0x150000;

enum : ULONG {
  Qv_SetCheckBoxState = 0x15000A,
  Qv_GetCheckBoxState = 0x150014,
};

ULONG Qv_InitCheckBoxClass(Qv_GlobalData *gd);
void Qv_CleanupCheckBoxClass();
