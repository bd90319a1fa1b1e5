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
// The settings (their ids, ranges and values at creation) are declared
// below; Qv_ResetAdjust (2241) sets every one back to 0 and answers 0.
// All are stored with the layer. Gamma stops at -99: at -100 the exponent
// would divide by zero. Exposure is kept as an integer percent but travels
// as a float both ways: the setter takes the field's float and returns the
// percent it kept, the getter answers it, as float bits. Bound to an 8-bit
// image, exposure stops at 500, as its field does there.
#pragma once

#include <array>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/hsv8.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/colourmatrix.h"
#include "modes/settings.h"

// The settings in the order the panel shows them; the balances last.
#define QV_ADJUSTMODE_METHODS(M, A)                                                               \
  QV_MODE_SETTING(A, Qv_SetAdjustHue, 2251, Qv_GetAdjustHue, 2261, Qv_FormatLong, -180, 180, 0,  \
                  QvSettingSlider, kTextHue)                                                  \
  QV_MODE_SETTING(A, Qv_SetAdjustSaturation, 2271, Qv_GetAdjustSaturation, 2281, Qv_FormatLong,  \
                  -100, 200, 0, QvSettingSlider, kTextSaturation)                             \
  QV_MODE_SETTING(A, Qv_SetAdjustBrightness, 2141, Qv_GetAdjustBrightness, 2151, Qv_FormatLong,  \
                  -100, 100, 0, QvSettingSlider, kTextBrightness)                              \
  QV_MODE_SETTING(A, Qv_SetAdjustContrast, 2121, Qv_GetAdjustContrast, 2131, Qv_FormatLong, -100, \
                  100, 0, QvSettingSlider, kTextContrast)                                      \
  QV_MODE_SETTING(A, Qv_SetAdjustGamma, 2161, Qv_GetAdjustGamma, 2171, Qv_FormatLong, -99, 400, 0, \
                  QvSettingSlider, kTextGamma)                                                 \
  QV_WHOLE_SETTING_SET_AS_FLOAT(A, Qv_SetAdjustExposure, 2291, Qv_GetAdjustExposure, 2301, -100,  \
                                1000, 0, QvSettingField, Qv_UncataloguedText("Exposure"))                         \
  QV_MODE_SETTING(A, Qv_SetAdjustRed, 2061, Qv_GetAdjustRed, 2071, Qv_FormatLong, -100, 100, 0,  \
                  QvSettingSlider, kTextRed)                                                   \
  QV_MODE_SETTING(A, Qv_SetAdjustGreen, 2081, Qv_GetAdjustGreen, 2091, Qv_FormatLong, -100, 100, \
                  0, QvSettingSlider, kTextGreen)                                              \
  QV_MODE_SETTING(A, Qv_SetAdjustBlue, 2101, Qv_GetAdjustBlue, 2111, Qv_FormatLong, -100, 100, 0, \
                  QvSettingSlider, kTextBlue)                                                  \
  M(Qv_ResetAdjust, 2241)
QV_DECLARE_METHODS(QV_ADJUSTMODE_METHODS);
QV_METHOD_TABLE(Qv_AdjustModeMethods, 0, QV_ADJUSTMODE_METHODS);
QV_MODE_SETTINGS(Qv_AdjustModeSettings, QV_ADJUSTMODE_METHODS);

namespace qv::modes {

struct AdjustSettings {
  LONG red = 0, green = 0, blue = 0, contrast = 0, brightness = 0, gamma = 0;
  LONG hue = 0, saturation = 0, exposure = 0;
};

// What the bands apply, built from the settings. On 8-bit pixels the hue
// turn and the saturation change are looked up: each pixel's hue (0..359)
// gives its turned hue's sector (sector + 256 x part), its saturation the
// changed one. The pixels that go through HSV read the channel tables
// widened to 32 bits: tables of words, a vector unit looks up eight at a
// time.
struct AdjustTables {
  std::array<std::array<UBYTE, 256>, 3> tables;
  std::array<std::array<int32_t, 256>, 3> wide_tables;
  std::array<int32_t, 360> turned;
  std::array<int32_t, 256> saturated;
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
