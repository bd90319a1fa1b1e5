// SwirlMode (class id 0x808, superclass RootMode): turns the picture below
// about a centre, by 90 + 6 x twist degrees at the centre falling to 90 at
// the distance of the bottom-right pixel (warpbands.h). Binding the mode
// to an image, and the centre button, move the centre to its middle.
//
// | id    | name                | argument      | effect                         |
// |-------|---------------------|---------------|--------------------------------|
// | 0x826 | Qv_SetSwirlTwist    | -255..255     | twist (30)                     |
// | 0x830 | Qv_GetSwirlTwist    | -             |                                |
// | 0x84E | Qv_SetSwirlPercent  | 1..100        | kept and shown only (7)        |
// | 0x858 | Qv_GetSwirlPercent  | -             |                                |
// | 0x862 | Qv_SetSwirlCentreX  | column        | centre                         |
// | 0x86C | Qv_GetSwirlCentreX  | -             |                                |
// | 0x876 | Qv_SetSwirlCentreY  | row           |                                |
// | 0x880 | Qv_GetSwirlCentreY  | -             |                                |
// | 0x88A | Qv_CentreSwirl      | -             | centre := middle of the image  |
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

#define QV_SWIRLMODE_METHODS(M, A)                                                                \
  A(Qv_SetSwirlTwist, 0x826, Qv_MethodSetter, Qv_GetSwirlTwist, Qv_FormatLong, -255, 255)          \
  A(Qv_GetSwirlTwist, 0x830, Qv_MethodStoredGetter, Qv_SetSwirlTwist, Qv_FormatLong, QV_ANY)       \
  A(Qv_SetSwirlPercent, 0x84E, Qv_MethodSetter, Qv_GetSwirlPercent, Qv_FormatLong, 1, 100)         \
  A(Qv_GetSwirlPercent, 0x858, Qv_MethodStoredGetter, Qv_SetSwirlPercent, Qv_FormatLong, QV_ANY)   \
  A(Qv_SetSwirlCentreX, 0x862, Qv_MethodSetter, Qv_GetSwirlCentreX, Qv_FormatLong, -32768, 32767)  \
  A(Qv_GetSwirlCentreX, 0x86C, Qv_MethodStoredGetter, Qv_SetSwirlCentreX, Qv_FormatLong, QV_ANY)   \
  A(Qv_SetSwirlCentreY, 0x876, Qv_MethodSetter, Qv_GetSwirlCentreY, Qv_FormatLong, -32768, 32767)  \
  A(Qv_GetSwirlCentreY, 0x880, Qv_MethodStoredGetter, Qv_SetSwirlCentreY, Qv_FormatLong, QV_ANY)   \
  M(Qv_CentreSwirl, 0x88A)
QV_DECLARE_METHODS(QV_SWIRLMODE_METHODS);
QV_METHOD_TABLE(Qv_SwirlModeMethods, 0, QV_SWIRLMODE_METHODS);
