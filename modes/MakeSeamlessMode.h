// MakeSeamlessMode (class id 0x816, superclass RootMode): blends the p
// columns at either edge of each row with the row's pixel at the other
// edge, so the picture tiles across without a seam. Left (x < p), with
// w = x^2 / 100: ((p - w) last + w v) / p; right (x > W - p - 1), with
// d = W - 1 - x: ((p - d) first + d v) / p; the middle keeps its values;
// where both edges reach (W < 2p) the left rule holds. Integer divisions.
// A row reads only its own row. 8-bit pictures, grey and colour; other
// depths pass through.
//
// | id    | name                     | argument | effect                   |
// |-------|--------------------------|----------|--------------------------|
// | 0x820 | Qv_SetMakeSeamlessBorder | 1..100   | border p in columns (40) |
// | 0x82a | Qv_GetMakeSeamlessBorder | -        |                          |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_MAKESEAMLESSMODE_METHODS(M, A) \
  QV_MODE_SETTING(A, Qv_SetMakeSeamlessBorder, 0x820, Qv_GetMakeSeamlessBorder, 0x82a, \
                  Qv_FormatLong, 1, 100, 40, QvSettingSlider, kTextAmount, "%ld%%")
QV_DECLARE_METHODS(QV_MAKESEAMLESSMODE_METHODS);
QV_METHOD_TABLE(Qv_MakeSeamlessModeMethods, 0, QV_MAKESEAMLESSMODE_METHODS);
QV_MODE_SETTINGS(Qv_MakeSeamlessModeSettings, QV_MAKESEAMLESSMODE_METHODS);

ULONG Qv_InitMakeSeamlessModeClass(Qv_GlobalData *gd);
void Qv_CleanupMakeSeamlessModeClass();
