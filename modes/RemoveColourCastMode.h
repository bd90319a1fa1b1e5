// RemoveColourCastMode (class id 0x37CA, superclass RootMode): neutralises
// the colour cast of an 8-bit picture by scaling each channel so that a
// white point becomes grey.
//
// The white point is measured when the mode is bound (and again before a
// pass when the picture has changed, on the worker pool): of the samples of
// the committed planes (every second pixel of every second row, N of them)
// the white level L is the first grey bin from 255 down whose running count
// reaches trunc(N x 2 / 1000); the white point is the mean colour of the
// samples with R + G + B > 3 L (the count taken as 1 when below 2). In
// manual mode it is the layer's paint colour, followed at every band.
// With M the white point's largest channel and D = M (1 when M < 2), each
// channel k becomes clamp(v + trunc(v x (M - w_k) / D), 0, 255). A picture
// with no samples, and float images, pass through.
//
// | id    | name                           | argument | effect; result                |
// |-------|--------------------------------|----------|-------------------------------|
// | 14292 | Qv_SetRemoveColourCastManual   | 0 or 1   | stored; recomposites; flag    |
// | 14302 | Qv_GetRemoveColourCastManual   | -        | the flag                      |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_REMOVECOLOURCASTMODE_METHODS(M, A)                                                    \
  QV_MODE_SETTING(A, Qv_SetRemoveColourCastManual, 14292, Qv_GetRemoveColourCastManual, 14302,  \
                  Qv_FormatLong, 0, 1, 0, QvSettingCheck, Qv_UncataloguedText("Manual: pick the white point with the Colour Picker Tool"))
QV_DECLARE_METHODS(QV_REMOVECOLOURCASTMODE_METHODS);
QV_METHOD_TABLE(Qv_RemoveColourCastModeMethods, 0, QV_REMOVECOLOURCASTMODE_METHODS);
QV_MODE_SETTINGS(Qv_RemoveColourCastModeSettings, QV_REMOVECOLOURCASTMODE_METHODS);

ULONG Qv_InitRemoveColourCastModeClass(Qv_GlobalData *gd);
void Qv_CleanupRemoveColourCastModeClass();
