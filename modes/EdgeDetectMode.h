// EdgeDetectMode (class id 0x808, superclass RootMode): a 2 x 2 cross
// difference of the picture below, scaled by the strength and held to
// 0..255, optionally inverted (reliefbands.h). 8-bit grey and colour
// images; other depths pass through.
//
// | id    | name                     | argument | effect               |
// |-------|--------------------------|----------|----------------------|
// | 0x812 | Qv_SetEdgeDetectStrength | 0..255   | the scale (32)       |
// | 0x81C | Qv_GetEdgeDetectStrength | -        |                      |
// | 0x826 | Qv_SetEdgeDetectInvert   | 0 or 1   | 255 minus the result |
// | 0x830 | Qv_GetEdgeDetectInvert   | -        |                      |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_EDGEDETECTMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetEdgeDetectStrength, 0x812, Qv_GetEdgeDetectStrength, 0x81C,           \
                  Qv_FormatLong, 0, 255, 32, QvSettingSlider, kTextAmount)                      \
  QV_MODE_SETTING(A, Qv_SetEdgeDetectInvert, 0x826, Qv_GetEdgeDetectInvert, 0x830, Qv_FormatLong, \
                  0, 1, 0, QvSettingHidden, Qv_NO_TEXT)
QV_DECLARE_METHODS(QV_EDGEDETECTMODE_METHODS);
QV_METHOD_TABLE(Qv_EdgeDetectModeMethods, 0, QV_EDGEDETECTMODE_METHODS);
QV_MODE_SETTINGS(Qv_EdgeDetectModeSettings, QV_EDGEDETECTMODE_METHODS);

ULONG Qv_InitEdgeDetectModeClass(Qv_GlobalData *gd);
void Qv_CleanupEdgeDetectModeClass();
