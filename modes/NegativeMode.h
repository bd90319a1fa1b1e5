// NegativeMode (class id 0x801, superclass RootMode): the negative of the
// picture below: 255 - v on 8-bit grey and colour images, W - v on float
// colour images, W the white point (0.1..1000, stored; 1.0 at creation).
// Its panel (the white point) is built for float images only.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_NEGATIVEMODE_METHODS(M, A)                                                            \
  QV_MODE_SETTING(A, Qv_SetNegativeWhitePoint, 2059, Qv_GetNegativeWhitePoint, 2069, Qv_FormatFloat, \
                  0.1, 1000.0, 1.0, QvSettingField, Qv_UncataloguedText("White Point"))
QV_DECLARE_METHODS(QV_NEGATIVEMODE_METHODS);
QV_METHOD_TABLE(Qv_NegativeModeMethods, 0, QV_NEGATIVEMODE_METHODS);
QV_MODE_SETTINGS(Qv_NegativeModeSettings, QV_NEGATIVEMODE_METHODS);

ULONG Qv_InitNegativeModeClass(Qv_GlobalData *gd);
void Qv_CleanupNegativeModeClass();
