// ProgressBar (class id 0x480000, superclass Group): a bar that fills in
// proportion to a value out of a total, with a label above it.
//
// | id       | name                      | argument | effect; result                       |
// |----------|---------------------------|----------|--------------------------------------|
// | 0x48000A | Qv_SetProgressBarValue    | i32      | redrawn when changed; the value      |
// | 0x480014 | Qv_GetProgressBarValue    | -        |                                      |
// | 0x48001E | Qv_SetProgressBarTotal    | u32      | below 2 counts as 1; the total       |
// | 0x480028 | Qv_GetProgressBarTotal    | -        |                                      |
// | 0x480032 | Qv_SetProgressBarLabel    | text     | the label's text (kept by pointer)   |
// | 0x48003C | Qv_GetProgressBarLabel    | -        |                                      |
// | 0x48006E | Qv_RemoveProgressBarLabel | -        | the label goes; 1                    |
// The filled part is value x width / total, never below 0 nor beyond the
// bar. Qv_SetObjectWidth sets the bar's width.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ProgressBarClassID = 0x480000;

enum : ULONG {
  Qv_SetProgressBarValue = 0x48000A,
  Qv_GetProgressBarValue = 0x480014,
  Qv_SetProgressBarTotal = 0x48001E,
  Qv_GetProgressBarTotal = 0x480028,
  Qv_SetProgressBarLabel = 0x480032,
  Qv_GetProgressBarLabel = 0x48003C,
  Qv_RemoveProgressBarLabel = 0x48006E,
};

// Pixels of a bar `width` wide filled for value out of total.
LONG Qv_ProgressFill(LONG value, ULONG total, LONG width);

ULONG Qv_InitProgressBarClass(Qv_GlobalData *gd);
void Qv_CleanupProgressBarClass();
