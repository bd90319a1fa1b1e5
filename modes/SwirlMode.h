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

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_SWIRLMODE_METHODS(M, A)                                                               \
  QV_MODE_SETTING(A, Qv_SetSwirlCentreX, 0x862, Qv_GetSwirlCentreX, 0x86C, Qv_FormatLong, -32768,  \
                  32767, 0, QvSettingField, kTextXOrigin)                                     \
  QV_MODE_SETTING(A, Qv_SetSwirlCentreY, 0x876, Qv_GetSwirlCentreY, 0x880, Qv_FormatLong, -32768,  \
                  32767, 0, QvSettingField, kTextYOrigin)                                    \
  QV_MODE_SETTING(A, Qv_SetSwirlTwist, 0x826, Qv_GetSwirlTwist, 0x830, Qv_FormatLong, -255, 255,   \
                  30, QvSettingSlider, kTextStrength)                                         \
  QV_MODE_SETTING(A, Qv_SetSwirlPercent, 0x84E, Qv_GetSwirlPercent, 0x858, Qv_FormatLong, 1, 100,  \
                  7, QvSettingSlider, kTextQuality, "%ld%%")                                      \
  M(Qv_CentreSwirl, 0x88A)
QV_DECLARE_METHODS(QV_SWIRLMODE_METHODS);
QV_METHOD_TABLE(Qv_SwirlModeMethods, 0, QV_SWIRLMODE_METHODS);
QV_MODE_SETTINGS(Qv_SwirlModeSettings, QV_SWIRLMODE_METHODS);
