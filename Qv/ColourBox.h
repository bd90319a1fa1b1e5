// ColourBox (class id 0x170000, superclass Root): a colour swatch. It fills
// its box with its colour and takes no input.
//
// Components take the low byte of their value; the colour takes the 24
// colour bits of its word (0x00BBGGRR), so no high bits reach a channel.
// Each change is notified on its own id with the value stored, then drawn.
// Size: 16 x 16, at most 1280 x 1280; a fixed width or height (not 0) is
// the nominal, least and most size in that direction.
#pragma once

#include "Qv/main.h"

struct Qv_ObjectBox;

constexpr ULONG Qv_ColourBoxClassID = 0x170000;

#define QV_COLOURBOX_METHODS(M, A)                                                                       \
  A(Qv_SetColourBoxRed, 0x17000A, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetColourBoxRed, Qv_FormatHex, 0, \
    255)                                                                                                 \
  A(Qv_SetColourBoxGreen, 0x17000B, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetColourBoxGreen,            \
    Qv_FormatHex, 0, 255)                                                                                \
  A(Qv_SetColourBoxBlue, 0x17000C, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetColourBoxBlue, Qv_FormatHex, \
    0, 255)                                                                                              \
  A(Qv_GetColourBoxRed, 0x170014, Qv_MethodGetter, Qv_SetColourBoxRed, Qv_FormatHex, QV_ANY)              \
  A(Qv_GetColourBoxGreen, 0x170015, Qv_MethodGetter, Qv_SetColourBoxGreen, Qv_FormatHex, QV_ANY)          \
  A(Qv_GetColourBoxBlue, 0x170016, Qv_MethodGetter, Qv_SetColourBoxBlue, Qv_FormatHex, QV_ANY)            \
  A(Qv_SetColourBoxRGB, 0x17001E, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetColourBoxRGB, Qv_FormatHex, 0, \
    0xFFFFFF)                                                                                            \
  A(Qv_GetColourBoxRGB, 0x170028, Qv_MethodStoredGetter, Qv_SetColourBoxRGB, Qv_FormatHex, QV_ANY)        \
  A(Qv_SetColourBoxWidth, 0x170032, Qv_MethodSetter, Qv_GetColourBoxWidth, Qv_FormatLong, 0, 1280)        \
  A(Qv_GetColourBoxWidth, 0x17003C, Qv_MethodStoredGetter, Qv_SetColourBoxWidth, Qv_FormatLong, QV_ANY)   \
  A(Qv_SetColourBoxHeight, 0x170046, Qv_MethodSetter, Qv_GetColourBoxHeight, Qv_FormatLong, 0, 1280)      \
  A(Qv_GetColourBoxHeight, 0x170050, Qv_MethodStoredGetter, Qv_SetColourBoxHeight, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_COLOURBOX_METHODS);
QV_METHOD_TABLE(Qv_ColourBoxMethods, Qv_ColourBoxClassID, QV_COLOURBOX_METHODS);

// The size rule of the colour widgets: nominal and least size, at most
// 1280 x 1280, a fixed width or height (not 0) pinning that direction.
void Qv_ColourWidgetSize(Qv_ObjectBox *box, LONG nominal, LONG least, LONG fixedWidth, LONG fixedHeight);

ULONG Qv_InitColourBoxClass(Qv_GlobalData *gd);
void Qv_CleanupColourBoxClass();
