// ColourToGreyMode (class id 0x814, superclass RootMode): each pixel
// becomes one grey value by the method (0..10, stored; 9 at creation):
// 0 min, 1 max, 2 average, 3 red, 4 green, 5 blue, 6 green and blue,
// 7 red and blue, 8 red and green, 9 luminance (0.212671, 0.71516,
// 0.072169), 10 video luma (0.299, 0.587, 0.114). 8-bit and float colour
// images; other depths pass through.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

#define QV_COLOURTOGREYMODE_METHODS(M, A)                                                       \
  A(Qv_SetColourToGreyMethod, 2078, Qv_MethodSetter, Qv_GetColourToGreyMethod, Qv_FormatLong, 0, \
    10)                                                                                         \
  A(Qv_GetColourToGreyMethod, 2088, Qv_MethodStoredGetter, Qv_SetColourToGreyMethod,            \
    Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(QV_COLOURTOGREYMODE_METHODS);
QV_METHOD_TABLE(Qv_ColourToGreyModeMethods, 0, QV_COLOURTOGREYMODE_METHODS);

ULONG Qv_InitColourToGreyModeClass(Qv_GlobalData *gd);
void Qv_CleanupColourToGreyModeClass();
