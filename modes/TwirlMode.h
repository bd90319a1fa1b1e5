// TwirlMode (class id 0x864, superclass RootMode): turns the pixels inside
// a circle about a focus, by the full angle at the focus falling to none
// at the rim; a negative radius turns the other way. Low quality walks a
// 1024-step sine table in whole pixels, high quality turns in floating
// point and reads bilinearly (warpbands.h). Binding the mode to an image,
// and the centre button, move the focus to its middle.
//
// | id    | name                   | argument    | effect                          |
// |-------|------------------------|-------------|---------------------------------|
// | 0x86E | Qv_SetTwirlFocusX      | column      | focus (127)                     |
// | 0x878 | Qv_SetTwirlFocusY      | row         | focus (127)                     |
// | 0x882 | Qv_SetTwirlRadius      | -512..512   | radius (200)                    |
// | 0x88C | Qv_SetTwirlAngle       | -720..720   | degrees at the focus (360)      |
// | 0x896 | Qv_CentreTwirl         | -           | focus := middle of the image    |
// | 0x8A0 | Qv_SetTwirlLowQuality  | (any)       | the table path                  |
// | 0x8AA | Qv_SetTwirlHighQuality | (any)       | the floating-point path         |
// | 0x8B4 | Qv_GetTwirlFocusX      | -           |                                 |
// | 0x8BE | Qv_GetTwirlFocusY      | -           |                                 |
// | 0x8C8 | Qv_GetTwirlRadius      | -           |                                 |
// | 0x8D2 | Qv_GetTwirlAngle       | -           |                                 |
// | 0x8DC | Qv_SetTwirlQuality     | 0 or 1      | low or high (0)                 |
// | 0x8E6 | Qv_GetTwirlQuality     | -           |                                 |
// The panel's Low and High check boxes act as a pair: a click on either
// selects its quality, and both always show the choice in force.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

// The quality shows as the pair of check boxes the class makes.
#define QV_TWIRLMODE_METHODS(M, A)                                                                 \
  QV_MODE_SETTING(A, Qv_SetTwirlFocusX, 0x86E, Qv_GetTwirlFocusX, 0x8B4, Qv_FormatLong, -32768,    \
                  32767, 127, QvSettingField, Qv_UncataloguedText("Focus X"))                                       \
  QV_MODE_SETTING(A, Qv_SetTwirlFocusY, 0x878, Qv_GetTwirlFocusY, 0x8BE, Qv_FormatLong, -32768,    \
                  32767, 127, QvSettingField, Qv_UncataloguedText("Focus Y"))                                       \
  QV_MODE_SETTING(A, Qv_SetTwirlRadius, 0x882, Qv_GetTwirlRadius, 0x8C8, Qv_FormatLong, -512, 512, \
                  200, QvSettingSlider, Qv_UncataloguedText("Radius"))                                              \
  QV_MODE_SETTING(A, Qv_SetTwirlAngle, 0x88C, Qv_GetTwirlAngle, 0x8D2, Qv_FormatLong, -720, 720,   \
                  360, QvSettingAngle, Qv_UncataloguedText("Angle"))                                                \
  QV_MODE_SETTING(A, Qv_SetTwirlQuality, 0x8DC, Qv_GetTwirlQuality, 0x8E6, Qv_FormatLong, 0, 1, 0, \
                  QvSettingOwn, Qv_NO_TEXT)                                                       \
  M(Qv_CentreTwirl, 0x896)                                                                         \
  M(Qv_SetTwirlLowQuality, 0x8A0)                                                                  \
  M(Qv_SetTwirlHighQuality, 0x8AA)
QV_DECLARE_METHODS(QV_TWIRLMODE_METHODS);
QV_METHOD_TABLE(Qv_TwirlModeMethods, 0, QV_TWIRLMODE_METHODS);
QV_MODE_SETTINGS(Qv_TwirlModeSettings, QV_TWIRLMODE_METHODS);
