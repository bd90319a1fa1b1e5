// RandomizeMode (class id 0x816, superclass RootMode): each pixel (x, y)
// takes the pixel (x + (r1 mod XR) - dX, y + (r2 mod YR) - dY), held to the
// picture, with dX = trunc(XR XO / 100) + trunc(XR / 2) (dY the same in y),
// r1, r2 two draws per pixel from the row's numbers (the stored seed and the
// row, filterkit.h): the sources lie in an XR x YR rectangle around the
// pixel, moved by the offsets in percent of the ranges. All three channels
// come from the same source. Colour pictures, 8-bit and float; other
// depths pass through.
//
// | id    | name                    | argument    | effect           |
// |-------|-------------------------|-------------|------------------|
// | 0x820 | Qv_SetRandomizeXRange   | 1..1000     | XR (12)          |
// | 0x82a | Qv_GetRandomizeXRange   | -           |                  |
// | 0x834 | Qv_SetRandomizeYRange   | 1..1000     | YR (12)          |
// | 0x83e | Qv_GetRandomizeYRange   | -           |                  |
// | 0x848 | Qv_SetRandomizeXOffset  | -400..400   | XO, percent (0)  |
// | 0x852 | Qv_GetRandomizeXOffset  | -           |                  |
// | 0x85c | Qv_SetRandomizeYOffset  | -400..400   | YO, percent (0)  |
// | 0x866 | Qv_GetRandomizeYOffset  | -           |                  |
// | 0x870 | Qv_SetRandomizeSeed     | 0..2^31 - 1 | the pattern (1)  |
// | 0x87a | Qv_GetRandomizeSeed     | -           |                  |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_RANDOMIZEMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetRandomizeXRange, 0x820, Qv_GetRandomizeXRange, 0x82a, Qv_FormatLong, 1, \
                  1000, 12, QvSettingSlider, kTextHorizontal)                                     \
  QV_MODE_SETTING(A, Qv_SetRandomizeYRange, 0x834, Qv_GetRandomizeYRange, 0x83e, Qv_FormatLong, 1, \
                  1000, 12, QvSettingSlider, kTextVertical)                                       \
  QV_MODE_SETTING(A, Qv_SetRandomizeXOffset, 0x848, Qv_GetRandomizeXOffset, 0x852,              \
                  Qv_FormatLong, -400, 400, 0, QvSettingSlider, kTextXOrigin, "%ld%%") \
  QV_MODE_SETTING(A, Qv_SetRandomizeYOffset, 0x85c, Qv_GetRandomizeYOffset, 0x866,              \
                  Qv_FormatLong, -400, 400, 0, QvSettingSlider, kTextYOrigin, "%ld%%") \
  QV_MODE_SETTING(A, Qv_SetRandomizeSeed, 0x870, Qv_GetRandomizeSeed, 0x87a, Qv_FormatLong, 0,   \
                  0x7FFFFFFF, 1, QvSettingField, Qv_UncataloguedText("Seed"))
QV_DECLARE_METHODS(QV_RANDOMIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_RandomizeModeMethods, 0, QV_RANDOMIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_RandomizeModeSettings, QV_RANDOMIZEMODE_METHODS);

namespace qv::modes {

struct RandomizeSettings {
  LONG xr, yr;  // ranges, 1..1000
  LONG dx, dy;  // how far the rectangle's far corner lies back from the pixel
  ULONG seed;
};

// The settings from the ranges and offsets.
RandomizeSettings RandomizeOf(LONG xr, LONG yr, LONG xo, LONG yo, ULONG seed);
BandResult RandomizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                         const RandomizeSettings &s);

}  // namespace qv::modes

ULONG Qv_InitRandomizeModeClass(Qv_GlobalData *gd);
void Qv_CleanupRandomizeModeClass();
