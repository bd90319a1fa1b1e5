// ColouriseMode (class id 0x814, superclass RootMode): the picture below in
// shades of one colour: the layer's paint colour, or a fixed colour once one
// is set. 8-bit: the pixel's grey level g = (307 R + 595 G + 122 B) >> 10
// goes through one table per channel, from black through the colour (at
// level 127) to white; the tables are built once per colour, before a pass.
// Float: (colour + 0.5) x luminance. Other depths pass through.
//
// Setting a colour component (0..255) makes the colour fixed; the fixed
// flag is stored with the components.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

#define QV_COLOURISEMODE_METHODS(M, A)                                                           \
  A(Qv_SetColouriseRed, 2078, Qv_MethodSetter, Qv_GetColouriseRed, Qv_FormatLong, 0, 255)         \
  A(Qv_GetColouriseRed, 2088, Qv_MethodStoredGetter, Qv_SetColouriseRed, Qv_FormatLong, QV_ANY)   \
  A(Qv_SetColouriseGreen, 2098, Qv_MethodSetter, Qv_GetColouriseGreen, Qv_FormatLong, 0, 255)     \
  A(Qv_GetColouriseGreen, 2108, Qv_MethodStoredGetter, Qv_SetColouriseGreen, Qv_FormatLong,       \
    QV_ANY)                                                                                      \
  A(Qv_SetColouriseBlue, 2118, Qv_MethodSetter, Qv_GetColouriseBlue, Qv_FormatLong, 0, 255)       \
  A(Qv_GetColouriseBlue, 2128, Qv_MethodStoredGetter, Qv_SetColouriseBlue, Qv_FormatLong, QV_ANY) \
  A(Qv_SetColouriseFixed, 2138, Qv_MethodSetter, Qv_GetColouriseFixed, Qv_FormatLong, 0, 1)       \
  A(Qv_GetColouriseFixed, 2148, Qv_MethodStoredGetter, Qv_SetColouriseFixed, Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(QV_COLOURISEMODE_METHODS);
QV_METHOD_TABLE(Qv_ColouriseModeMethods, 0, QV_COLOURISEMODE_METHODS);

// The 8-bit table of one channel of colour value k: level i gives
// k x i / 127 below 128, k + ((255 - k) x (i - 128)) >> 7 (at most 255)
// from 128.
void Qv_ColouriseTable(ULONG k, UBYTE table[256]);

ULONG Qv_InitColouriseModeClass(Qv_GlobalData *gd);
void Qv_CleanupColouriseModeClass();
ULONG Qv_InitSepiaModeClass(Qv_GlobalData *gd);
void Qv_CleanupSepiaModeClass();
