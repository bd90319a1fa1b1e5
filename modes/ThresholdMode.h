// ThresholdMode (class id 0x801, superclass RootMode): each pixel becomes
// the low value (grey) when R + G + B < 3 x threshold, else the high value.
// Threshold 0..256 (256 makes every pixel low), low and high 0..255, all
// stored; 127, 0, 255 at creation. 8-bit colour images; other depths pass
// through.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

#define QV_THRESHOLDMODE_METHODS(M, A)                                                             \
  A(Qv_SetThresholdLevel, 2059, Qv_MethodSetter, Qv_GetThresholdLevel, Qv_FormatLong, 0, 256)      \
  A(Qv_GetThresholdLevel, 2069, Qv_MethodStoredGetter, Qv_SetThresholdLevel, Qv_FormatLong, QV_ANY) \
  A(Qv_SetThresholdLow, 2079, Qv_MethodSetter, Qv_GetThresholdLow, Qv_FormatLong, 0, 255)          \
  A(Qv_GetThresholdLow, 2089, Qv_MethodStoredGetter, Qv_SetThresholdLow, Qv_FormatLong, QV_ANY)     \
  A(Qv_SetThresholdHigh, 2099, Qv_MethodSetter, Qv_GetThresholdHigh, Qv_FormatLong, 0, 255)        \
  A(Qv_GetThresholdHigh, 2109, Qv_MethodStoredGetter, Qv_SetThresholdHigh, Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(QV_THRESHOLDMODE_METHODS);
QV_METHOD_TABLE(Qv_ThresholdModeMethods, 0, QV_THRESHOLDMODE_METHODS);

ULONG Qv_InitThresholdModeClass(Qv_GlobalData *gd);
void Qv_CleanupThresholdModeClass();
