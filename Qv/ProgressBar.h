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

#include "Qv/main.h"

constexpr ULONG Qv_ProgressBarClassID = 0x480000;

#define QV_PROGRESSBAR_METHODS(M, A)                                                                 \
  A(Qv_SetProgressBarValue, 0x48000A, Qv_MethodSetter, Qv_GetProgressBarValue, Qv_FormatLong, QV_ANY) \
  A(Qv_GetProgressBarValue, 0x480014, Qv_MethodGetter, Qv_SetProgressBarValue, Qv_FormatLong, QV_ANY) \
  A(Qv_SetProgressBarTotal, 0x48001E, Qv_MethodSetter, Qv_GetProgressBarTotal, Qv_FormatHex, 1,     \
    4294967295.0)                                                                                    \
  A(Qv_GetProgressBarTotal, 0x480028, Qv_MethodGetter, Qv_SetProgressBarTotal, Qv_FormatHex, QV_ANY) \
  A(Qv_SetProgressBarLabel, 0x480032, Qv_MethodSetter, Qv_GetProgressBarLabel, Qv_FormatString, QV_ANY) \
  A(Qv_GetProgressBarLabel, 0x48003C, Qv_MethodGetter, Qv_SetProgressBarLabel, Qv_FormatString, QV_ANY) \
  M(Qv_RemoveProgressBarLabel, 0x48006E)

QV_DECLARE_METHODS(QV_PROGRESSBAR_METHODS);
QV_METHOD_TABLE(Qv_ProgressBarMethods, Qv_ProgressBarClassID, QV_PROGRESSBAR_METHODS);

// Pixels of a bar `width` wide filled for value out of total.
LONG Qv_ProgressFill(LONG value, ULONG total, LONG width);

ULONG Qv_InitProgressBarClass(Qv_GlobalData *gd);
void Qv_CleanupProgressBarClass();
