// AdjustMode (class id 0x803, superclass RootMode): hue, saturation,
// brightness, contrast, gamma, exposure and a red, green and blue balance.
//
// 8-bit pictures: every setting but hue and saturation is folded into one
// table per channel, rebuilt (once per pass, before the bands) only after a
// setting changed: with O = trunc((balance + brightness) x 255 / 100),
// K = trunc((contrast + 100) x 127 / 100), X = exposure + 100 and
// G = gamma + 100, entry i is v = i (K = 127) or trunc(K (i - 127) / 127)
// + 127, then w = trunc((v + O) X / 100), then trunc((w / 255)^(100 / G)
// x 255) when G != 100, held to 0..255. Hue and saturation go through the
// integer HSV conversion (tonekit.h) first: h + hue, and s + trunc(s x
// saturation / 100) held to 0..255, so -50 halves the saturation as the
// float matrix (and an HSB modulate) does. Float pictures take the same
// steps per value in floating point, hue and saturation through a colour
// matrix (colourmatrix.h); a negative value keeps its sign through gamma.
//
// | id   | name                    | range        | id   | getter                   |
// |------|-------------------------|--------------|------|--------------------------|
// | 2061 | Qv_SetAdjustRed         | -100..100    | 2071 | Qv_GetAdjustRed          |
// | 2081 | Qv_SetAdjustGreen       | -100..100    | 2091 | Qv_GetAdjustGreen        |
// | 2101 | Qv_SetAdjustBlue        | -100..100    | 2111 | Qv_GetAdjustBlue         |
// | 2121 | Qv_SetAdjustContrast    | -100..100    | 2131 | Qv_GetAdjustContrast     |
// | 2141 | Qv_SetAdjustBrightness  | -100..100    | 2151 | Qv_GetAdjustBrightness   |
// | 2161 | Qv_SetAdjustGamma       | -99..400     | 2171 | Qv_GetAdjustGamma        |
// | 2251 | Qv_SetAdjustHue         | -180..180    | 2261 | Qv_GetAdjustHue          |
// | 2271 | Qv_SetAdjustSaturation  | -100..200    | 2281 | Qv_GetAdjustSaturation   |
// | 2291 | Qv_SetAdjustExposure    | float bits,  | 2301 | Qv_GetAdjustExposure     |
// |      |                         | -100..1000,  |      | (integer percent)        |
// |      |                         | truncated    |      |                          |
// | 2241 | Qv_ResetAdjust          | every setting back to 0; 0                       |
// All are stored with the layer. Gamma stops at -99: at -100 the exponent
// would divide by zero. Exposure is kept as an integer percent: the setter
// takes the field's float and returns the percent it kept, the getter
// answers it (stored text writes the integer, which the setter reads back
// as a float). Bound to an 8-bit image, exposure stops at 500, as its
// field does there.
#pragma once

#include <array>

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/colourmatrix.h"

#define QV_ADJUSTMODE_METHODS(M, A)                                                                \
  A(Qv_SetAdjustRed, 2061, Qv_MethodSetter, Qv_GetAdjustRed, Qv_FormatLong, -100, 100)             \
  A(Qv_GetAdjustRed, 2071, Qv_MethodStoredGetter, Qv_SetAdjustRed, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetAdjustGreen, 2081, Qv_MethodSetter, Qv_GetAdjustGreen, Qv_FormatLong, -100, 100)         \
  A(Qv_GetAdjustGreen, 2091, Qv_MethodStoredGetter, Qv_SetAdjustGreen, Qv_FormatLong, QV_ANY)      \
  A(Qv_SetAdjustBlue, 2101, Qv_MethodSetter, Qv_GetAdjustBlue, Qv_FormatLong, -100, 100)           \
  A(Qv_GetAdjustBlue, 2111, Qv_MethodStoredGetter, Qv_SetAdjustBlue, Qv_FormatLong, QV_ANY)        \
  A(Qv_SetAdjustContrast, 2121, Qv_MethodSetter, Qv_GetAdjustContrast, Qv_FormatLong, -100, 100)   \
  A(Qv_GetAdjustContrast, 2131, Qv_MethodStoredGetter, Qv_SetAdjustContrast, Qv_FormatLong, QV_ANY) \
  A(Qv_SetAdjustBrightness, 2141, Qv_MethodSetter, Qv_GetAdjustBrightness, Qv_FormatLong, -100,    \
    100)                                                                                           \
  A(Qv_GetAdjustBrightness, 2151, Qv_MethodStoredGetter, Qv_SetAdjustBrightness, Qv_FormatLong,    \
    QV_ANY)                                                                                        \
  A(Qv_SetAdjustGamma, 2161, Qv_MethodSetter, Qv_GetAdjustGamma, Qv_FormatLong, -99, 400)          \
  A(Qv_GetAdjustGamma, 2171, Qv_MethodStoredGetter, Qv_SetAdjustGamma, Qv_FormatLong, QV_ANY)      \
  M(Qv_ResetAdjust, 2241)                                                                          \
  A(Qv_SetAdjustHue, 2251, Qv_MethodSetter, Qv_GetAdjustHue, Qv_FormatLong, -180, 180)             \
  A(Qv_GetAdjustHue, 2261, Qv_MethodStoredGetter, Qv_SetAdjustHue, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetAdjustSaturation, 2271, Qv_MethodSetter, Qv_GetAdjustSaturation, Qv_FormatLong, -100,    \
    200)                                                                                           \
  A(Qv_GetAdjustSaturation, 2281, Qv_MethodStoredGetter, Qv_SetAdjustSaturation, Qv_FormatLong,    \
    QV_ANY)                                                                                        \
  A(Qv_SetAdjustExposure, 2291, Qv_MethodSetter, Qv_GetAdjustExposure, Qv_FormatFloat, -100, 1000) \
  A(Qv_GetAdjustExposure, 2301, Qv_MethodStoredGetter, Qv_SetAdjustExposure, Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(QV_ADJUSTMODE_METHODS);
QV_METHOD_TABLE(Qv_AdjustModeMethods, 0, QV_ADJUSTMODE_METHODS);

namespace qv::modes {

struct AdjustSettings {
  LONG red = 0, green = 0, blue = 0, contrast = 0, brightness = 0, gamma = 0;
  LONG hue = 0, saturation = 0, exposure = 0;
};

// What the bands apply, built from the settings.
struct AdjustTables {
  std::array<std::array<UBYTE, 256>, 3> tables;
  Qv_ColourMatrix matrix;
  AdjustSettings s;
};
void BuildAdjust(const AdjustSettings &s, AdjustTables *t);
// The band through the tables (8-bit) or the float steps; false for other
// depths.
bool AdjustBand(const Qv_ModeBandMsg &msg, const AdjustTables &t);

}  // namespace qv::modes

ULONG Qv_InitAdjustModeClass(Qv_GlobalData *gd);
void Qv_CleanupAdjustModeClass();
