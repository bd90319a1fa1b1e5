// ThresholdMode (class id 0x801, superclass RootMode): each pixel becomes
// the low value (grey) when R + G + B < 3 x threshold, else the high value.
// Threshold 0..256 (256 makes every pixel low), low and high 0..255, all
// stored; 127, 0, 255 at creation. 8-bit colour images; other depths pass
// through.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_THRESHOLDMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetThresholdLevel, 2059, Qv_GetThresholdLevel, 2069, Qv_FormatLong, 0,   \
                  256, 127, QvSettingSlider, kTextThreshold)                                  \
  QV_MODE_SETTING(A, Qv_SetThresholdLow, 2079, Qv_GetThresholdLow, 2089, Qv_FormatLong, 0, 255,  \
                  0, QvSettingSlider, kTextLow)                                              \
  QV_MODE_SETTING(A, Qv_SetThresholdHigh, 2099, Qv_GetThresholdHigh, 2109, Qv_FormatLong, 0, 255, \
                  255, QvSettingSlider, kTextHigh)
QV_DECLARE_METHODS(QV_THRESHOLDMODE_METHODS);
QV_METHOD_TABLE(Qv_ThresholdModeMethods, 0, QV_THRESHOLDMODE_METHODS);
QV_MODE_SETTINGS(Qv_ThresholdModeSettings, QV_THRESHOLDMODE_METHODS);

ULONG Qv_InitThresholdModeClass(Qv_GlobalData *gd);
void Qv_CleanupThresholdModeClass();
