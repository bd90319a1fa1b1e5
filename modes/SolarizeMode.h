// SolarizeMode (class id 0x804, superclass RootMode): values at or above
// the threshold (0..255, stored; 127 at creation) are inverted, the rest
// kept. 8-bit grey and colour images; other depths pass through.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_SOLARIZEMODE_METHODS(M, A)                                                               \
  QV_MODE_SETTING(A, Qv_SetSolarizeThreshold, 2062, Qv_GetSolarizeThreshold, 2072,            \
                  Qv_FormatLong, 0, 255, 127, QvSettingSlider, kTextThreshold)
QV_DECLARE_METHODS(QV_SOLARIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_SolarizeModeMethods, 0, QV_SOLARIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_SolarizeModeSettings, QV_SOLARIZEMODE_METHODS);

ULONG Qv_InitSolarizeModeClass(Qv_GlobalData *gd);
void Qv_CleanupSolarizeModeClass();
