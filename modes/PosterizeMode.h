// PosterizeMode (class id 0x803, superclass RootMode): fewer levels per
// channel. With shift s (1..7, stored; 5 at creation) a value v becomes
// q = (v >> s) << s, and then 0 when q is 0, else q with its low s + 1 bits
// set. 8-bit grey and colour images; other depths pass through.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_POSTERIZEMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetPosterizeShift, 2061, Qv_GetPosterizeShift, 2071, Qv_FormatLong, 1, 7, \
                  5, QvSettingSlider, kTextLevels)
QV_DECLARE_METHODS(QV_POSTERIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_PosterizeModeMethods, 0, QV_POSTERIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_PosterizeModeSettings, QV_POSTERIZEMODE_METHODS);

ULONG Qv_InitPosterizeModeClass(Qv_GlobalData *gd);
void Qv_CleanupPosterizeModeClass();
