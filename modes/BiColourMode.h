// BiColourMode (class id 0x804, superclass RootMode): paint with two
// colours. On a paint layer fully painted pixels take the layer's paint
// colour and unpainted ones the second colour, mixed by the coverage a:
// ((c1 x a + c2 x (255 - a) + 1) x 257) >> 16. On an image layer it glows
// as the fire mode does: the layer's own value to the fourth power plus the
// paint colour. 8-bit images; other depths pass through.
//
// The second colour (0x00BBGGRR) is stored; Qv_SetLayerColourRGB sent to
// the mode sets it too. Its panel shows both colours: picking the first
// changes the layer's paint colour (recorded as a colour action).
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

#define QV_BICOLOURMODE_METHODS(M, A)                                                           \
  A(Qv_SetBiColourSecond, 2078, Qv_MethodSetter, Qv_GetBiColourSecond, Qv_FormatHex, 0,          \
    0xFFFFFF)                                                                                   \
  A(Qv_GetBiColourSecond, 2088, Qv_MethodStoredGetter, Qv_SetBiColourSecond, Qv_FormatHex, QV_ANY)
QV_DECLARE_METHODS(QV_BICOLOURMODE_METHODS);
QV_METHOD_TABLE(Qv_BiColourModeMethods, 0, QV_BICOLOURMODE_METHODS);

ULONG Qv_InitBiColourModeClass(Qv_GlobalData *gd);
void Qv_CleanupBiColourModeClass();
