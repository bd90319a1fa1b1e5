// The cell filters: PixelizeMode (class id 0x816), HoneycombMode and
// BizarrePixelizeMode (0x808), all with superclass RootMode.
//
// Pixelize cuts the picture into bw x bh blocks on a grid anchored at the
// picture's origin; every pixel takes its block's top-left pixel (the last,
// partial blocks their own top-left pixel).
//
// Honeycomb takes for every pixel the nearest centre of a lattice of tiles
// 6r wide and 4r high anchored at the origin, centres at the tile's corners
// and its middle (3r, 2r); a corner wins only when strictly nearer than the
// middle. The nearest centre can lie up to 13r/6 columns and 2r rows away.
//
// Bizarre pixelize averages samples on the line towards the centre whose
// offsets, (centre - pixel) x 100 (100 - percent), wrap at 16 bits, so the
// picture breaks into streaks and patches beyond a short distance from the
// centre: with step s = min(100 / quality, length) (1 below 2), samples k =
// length + 1, length + 1 - s, ... > 0 at pixel + (k offset) >> 10, their
// mean exact (a uniform area keeps its value).
//
// All three only read and move pixels, so every depth is filtered. Samples
// beyond the picture repeat its edge.
//
// | id    | name                        | argument  | effect                      |
// |-------|-----------------------------|-----------|-----------------------------|
// | 0x820 | Qv_SetPixelizeWidth         | 1..256    | block width (6)             |
// | 0x82A | Qv_GetPixelizeWidth         | -         |                             |
// | 0x834 | Qv_SetPixelizeHeight        | 1..256    | block height (6)            |
// | 0x83E | Qv_GetPixelizeHeight        | -         |                             |
// | Radius (RootMode) on HoneycombMode          | 1..256 | cell size r (3)       |
// | 0x826 | Qv_SetBizarreLength         | 1..100    | length (1)                  |
// | 0x830 | Qv_GetBizarreLength         | -         |                             |
// | 0x84E | Qv_SetBizarreQuality        | 1..100    | quality (7)                 |
// | 0x858 | Qv_GetBizarreQuality        | -         |                             |
// | 0x862 | Qv_SetBizarreCentreX        | column    | centre (the picture's middle)|
// | 0x86C | Qv_GetBizarreCentreX        | -         |                             |
// | 0x876 | Qv_SetBizarreCentreY        | row       |                             |
// | 0x880 | Qv_GetBizarreCentreY        | -         |                             |
// | 0x88A | Qv_CentreBizarre            | -         | centre on the bound picture |
// | 0x894 | Qv_SetBizarreWidth          | 1..100 %  | horizontal spread (85)      |
// | 0x89E | Qv_GetBizarreWidth          | -         |                             |
// | 0x8A8 | Qv_SetBizarreHeight         | 1..100 %  | vertical spread (85)        |
// | 0x8B2 | Qv_GetBizarreHeight         | -         |                             |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"
#include "modes/centrecontrols.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_PIXELIZEMODE_METHODS(M, A)                                                           \
  QV_MODE_SETTING(A, Qv_SetPixelizeWidth, 0x820, Qv_GetPixelizeWidth, 0x82A, Qv_FormatLong, 1,    \
                  256, 6, QvSettingSlider, kTextWidth)                                        \
  QV_MODE_SETTING(A, Qv_SetPixelizeHeight, 0x834, Qv_GetPixelizeHeight, 0x83E, Qv_FormatLong, 1, \
                  256, 6, QvSettingSlider, kTextHeight)
QV_DECLARE_METHODS(QV_PIXELIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_PixelizeModeMethods, 0, QV_PIXELIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_PixelizeModeSettings, QV_PIXELIZEMODE_METHODS);

#define QV_HONEYCOMBMODE_METHODS(M, A) \
  QV_COMMON_SETTING(A, Radius, 1, 256, 3, QvSettingSlider, kTextRadius)
QV_MODE_SETTINGS(Qv_HoneycombModeSettings, QV_HONEYCOMBMODE_METHODS);

#define QV_BIZARREPIXELIZEMODE_METHODS(M, A)                                                    \
  QV_MODE_SETTING(A, Qv_SetBizarreCentreX, 0x862, Qv_GetBizarreCentreX, 0x86C, Qv_FormatLong,   \
                  -qv::modes::kCentreLimit, qv::modes::kCentreLimit, 0, QvSettingField, kTextXOrigin)                                                                 \
  QV_MODE_SETTING(A, Qv_SetBizarreCentreY, 0x876, Qv_GetBizarreCentreY, 0x880, Qv_FormatLong,   \
                  -qv::modes::kCentreLimit, qv::modes::kCentreLimit, 0, QvSettingField, kTextYOrigin)                                                                 \
  M(Qv_CentreBizarre, 0x88A)                                                                   \
  QV_MODE_SETTING(A, Qv_SetBizarreLength, 0x826, Qv_GetBizarreLength, 0x830, Qv_FormatLong, 1,  \
                  100, 1, QvSettingSlider, kTextStrength)                                   \
  QV_MODE_SETTING(A, Qv_SetBizarreWidth, 0x894, Qv_GetBizarreWidth, 0x89E, Qv_FormatLong, 1,    \
                  100, 85, QvSettingSlider, kTextWidth, "%ld%%")                              \
  QV_MODE_SETTING(A, Qv_SetBizarreHeight, 0x8A8, Qv_GetBizarreHeight, 0x8B2, Qv_FormatLong, 1,  \
                  100, 85, QvSettingSlider, kTextHeight, "%ld%%")                            \
  QV_MODE_SETTING(A, Qv_SetBizarreQuality, 0x84E, Qv_GetBizarreQuality, 0x858, Qv_FormatLong, 1, \
                  100, 7, QvSettingSlider, kTextQuality, "%ld%%")
QV_DECLARE_METHODS(QV_BIZARREPIXELIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_BizarrePixelizeModeMethods, 0, QV_BIZARREPIXELIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_BizarrePixelizeModeSettings, QV_BIZARREPIXELIZEMODE_METHODS);

namespace qv::modes {

struct Pixelize {
  LONG bw, bh;  // 1..256
};
Reach PixelizeReach(const Pixelize &p);
BandResult PixelizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Pixelize &p);

struct Honeycomb {
  LONG r;  // 1..256
};
// The lattice centre whose pixel (x, y) takes.
void HoneycombSource(LONG r, LONG x, LONG y, LONG *sx, LONG *sy);
Reach HoneycombReach(const Honeycomb &h);
BandResult HoneycombBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Honeycomb &h);

struct BizarrePixelize {
  LONG length, quality;  // 1..100
  LONG cx, cy;
  LONG width, height;  // percent, 1..100
};
// The step between samples and their count.
void BizarreSteps(const BizarrePixelize &b, LONG *step, LONG *count);
// It reads the whole picture.
BandResult BizarrePixelizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                               const BizarrePixelize &b);

}  // namespace qv::modes
