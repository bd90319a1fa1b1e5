// CalibrateGamma (class id 0x3EF0000, superclass Group; its superclass part
// is a Space, the drawing area): a display-gamma test pattern - a solid
// frame round a 50 % checker of the full colour and black. The level at
// which frame and centre look equally bright is the display's half-
// intensity point.
//
// | id        | name                      | argument     | effect                        |
// |-----------|---------------------------|--------------|-------------------------------|
// | 0x3EF000A | Qv_SetCalibrateColour     | 0x00BBGGRR   | the full colour               |
// | 0x3EF0014 | Qv_SetCalibrateLevel      | 0 .. 255     | redraws; answers the level    |
// | 0x3EF001E | Qv_GetCalibrateLevel      | -            |                               |
// | 0x3EF0028 | Qv_SetCalibrateRedLevel   | 0 .. 255     | combined mode; redraws        |
// | 0x3EF0032 | Qv_SetCalibrateGreenLevel | 0 .. 255     |                               |
// | 0x3EF003C | Qv_SetCalibrateBlueLevel  | 0 .. 255     |                               |
// | 0x3EF0046 | Qv_SetCalibrateMode       | 1 combined   |                               |
// A plain gadget's frame is its colour scaled by its level. The combined
// gadget's frame shows the three channel levels, and drawing it sets the
// image base's display gamma exponents from them (Qv__CalibrationGamma)
// and marks the display tables for a rebuild.
//
// Qv_ShowCalibrateGammaRequestor(): three gadgets (red, green, blue) with
// sliders 0 .. 255 at the remembered levels and a combined one; a slider
// moves its gadget and the combined gadget's channel, so the display
// gammas change while the user looks. Ok keeps the gammas and remembers the
// levels (1); Cancel restores the gammas the requester found (0).
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"

constexpr ULONG Qv_CalibrateGammaClassID = 0x3EF0000;

#define QV_CALIBRATEGAMMA_METHODS(M, A)                                                                  \
  A(Qv_SetCalibrateColour, 0x3EF000A, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)                           \
  A(Qv_SetCalibrateLevel, 0x3EF0014, Qv_MethodSetter, Qv_GetCalibrateLevel, Qv_FormatLong, 0, 255)        \
  A(Qv_GetCalibrateLevel, 0x3EF001E, Qv_MethodGetter, Qv_SetCalibrateLevel, Qv_FormatLong, QV_ANY)        \
  A(Qv_SetCalibrateRedLevel, 0x3EF0028, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                        \
  A(Qv_SetCalibrateGreenLevel, 0x3EF0032, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                      \
  A(Qv_SetCalibrateBlueLevel, 0x3EF003C, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                       \
  A(Qv_SetCalibrateMode, 0x3EF0046, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)

QV_DECLARE_METHODS(QV_CALIBRATEGAMMA_METHODS);
QV_METHOD_TABLE(Qv_CalibrateGammaMethods, Qv_CalibrateGammaClassID, QV_CALIBRATEGAMMA_METHODS);

enum : ULONG { Qv_CalibrateCombined = 1 };

// The display gamma exponent of a calibration level: ln(level / 255) /
// ln(0.5). A level of 0 counts as 1 (ln 0 has no value).
float Qv__CalibrationGamma(ULONG level);

// The calibration requester (see above); 1 for Ok, 0 for Cancel.
ULONG Qv_ShowCalibrateGammaRequestor();

ULONG Qv_InitCalibrateGammaClass(Qv_GlobalData *gd);
void Qv_CleanupCalibrateGammaClass();
