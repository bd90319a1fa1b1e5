// BloomBlurMode (class id 0x990, superclass RootMode): a box blur in which
// bright values weigh more than they are, so highlights bleed into their
// surroundings: a value v enters the window's sum as v up to 200 and as
// 21 v - 4000 from 201 (255 counts 1355); the sum divided by the number of
// samples (truncating) is held to 255. A uniform area at or below 200, or
// at 255, keeps its value. 8-bit grey and colour; float pictures pass
// through (their light has no top to bloom past).
//
// | id    | name               | argument | effect; result                |
// |-------|--------------------|----------|-------------------------------|
// | 0x99A | Qv_SetBloomXRadius | 0..255   | stored (3); 0                 |
// | 0x9A4 | Qv_GetBloomXRadius | -        |                               |
// | 0x9AE | Qv_SetBloomYRadius | 0..255   | stored (3); 0                 |
// | 0x9B8 | Qv_GetBloomYRadius | -        |                               |
// | 0x9C2 | Qv_SetBloomSpread  | 0..100   | stored (100); 0: below 100    |
// |       |                    |          | the window is sampled every   |
// |       |                    |          | 2r (100 - spread) / 100 (at   |
// |       |                    |          | least 1) rows and columns     |
// | 0x9CC | Qv_GetBloomSpread  | -        |                               |
//
// At spread 100 column sums run from row to row on each thread (per pass
// and plane, filterkit.h), so a row costs the same whatever the radii.
//
// BlurMapMode (class id 0x808) blurs each pixel of a colour picture by its
// own radius r = 32 - (m >> 3) from the same plane m of the layer's map
// (its secondary image, or the composite below when it has none): the
// mean of the (2r + 1)^2 window cut to the picture. Pixels the map does
// not cover, and grey pictures, keep their value.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_BLOOMBLURMODE_METHODS(M, A)                                                        \
  QV_MODE_SETTING(A, Qv_SetBloomXRadius, 0x99A, Qv_GetBloomXRadius, 0x9A4, Qv_FormatLong, 0, 255, \
                  3, QvSettingSlider, kTextHorizontal, "%ld.5")                              \
  QV_MODE_SETTING(A, Qv_SetBloomYRadius, 0x9AE, Qv_GetBloomYRadius, 0x9B8, Qv_FormatLong, 0, 255, \
                  3, QvSettingSlider, kTextVertical, "%ld.5")                                \
  QV_MODE_SETTING(A, Qv_SetBloomSpread, 0x9C2, Qv_GetBloomSpread, 0x9CC, Qv_FormatLong, 0, 100,   \
                  100, QvSettingHidden, Qv_NO_TEXT)
QV_DECLARE_METHODS(QV_BLOOMBLURMODE_METHODS);
QV_METHOD_TABLE(Qv_BloomBlurModeMethods, 0, QV_BLOOMBLURMODE_METHODS);
QV_MODE_SETTINGS(Qv_BloomBlurModeSettings, QV_BLOOMBLURMODE_METHODS);

namespace qv::modes {

// What a value weighs in a bloom.
constexpr LONG BloomWeight(LONG v) { return v <= 200 ? v : 21 * v - 4000; }

struct BloomSettings {
  LONG rx, ry, row_step, column_step;
  ULONG divisor, serial;
  const void *owner;
};
BloomSettings BloomSettingsOf(LONG rx, LONG ry, LONG spread);
BandResult BloomBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const BloomSettings &s);

}  // namespace qv::modes

ULONG Qv_InitBloomBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupBloomBlurModeClass();
ULONG Qv_InitBlurMapModeClass(Qv_GlobalData *gd);
void Qv_CleanupBlurMapModeClass();
