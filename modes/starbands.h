// StarBlurMode and StellateMode (class id 0x808, superclass RootMode):
// eight-ray filters. Round every pixel they sample along two crosses, the
// second turned 45 degrees against the first, the star turned by the angle
// (0 points down the image); the rays are walked in n steps of s pixels in
// the fixed point of the direction steps (filterkit.h): with quality q,
// s = min(100 / q, length) (1 below 2) and n = ceil(length / s), or one step
// of the whole length where s does not suit it (star blur: unless s divides
// the length and s < 8; stellate: unless s divides the length).
//
// Star blur takes the mean of the pixel and the 8 n samples (exact: a
// uniform area keeps its value). Stellate takes the brightest of the pixel
// and the samples, each step j darkened by (j - 1) x max(255 / n, 1) (on the
// byte scale), so bright points grow into fading stars. Samples beyond the
// picture repeat its edge. Every depth.
//
// | id    | name              | argument | effect                                |
// |-------|-------------------|----------|---------------------------------------|
// | 0x826 | Qv_SetStarLength  | 1..255   | ray length (star blur 10, stellate 2) |
// | 0x830 | Qv_GetStarLength  | -        |                                       |
// | 0x83A | Qv_SetStarAngle   | degrees  | turn of the star (0)                  |
// | 0x844 | Qv_GetStarAngle   | -        |                                       |
// | 0x84E | Qv_SetStarQuality | 1..100   | steps along the rays (60)             |
// | 0x858 | Qv_GetStarQuality | -        |                                       |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

// The two classes share their rows and differ in the length they start with.
#define QV_STARMODE_ROWS(M, A, Length)                                                          \
  QV_MODE_SETTING(A, Qv_SetStarAngle, 0x83A, Qv_GetStarAngle, 0x844, Qv_FormatLong, -360, 360,  \
                  0, QvSettingAngle, kTextAngle)                                              \
  QV_MODE_SETTING(A, Qv_SetStarLength, 0x826, Qv_GetStarLength, 0x830, Qv_FormatLong, 1, 255,   \
                  Length, QvSettingSlider, kTextRadius, "%ld.5")                              \
  QV_MODE_SETTING(A, Qv_SetStarQuality, 0x84E, Qv_GetStarQuality, 0x858, Qv_FormatLong, 1, 100, \
                  60, QvSettingSlider, kTextQuality, "%ld%%")
#define QV_STARMODE_METHODS(M, A) QV_STARMODE_ROWS(M, A, 10)
#define QV_STELLATEMODE_METHODS(M, A) QV_STARMODE_ROWS(M, A, 2)
QV_DECLARE_METHODS(QV_STARMODE_METHODS);
QV_METHOD_TABLE(Qv_StarModeMethods, 0, QV_STARMODE_METHODS);
QV_MODE_SETTINGS(Qv_StarBlurModeSettings, QV_STARMODE_METHODS);
QV_MODE_SETTINGS(Qv_StellateModeSettings, QV_STELLATEMODE_METHODS);

namespace qv::modes {

struct Star {
  LONG length, angle, quality;
  bool stellate;
};

// The step and the number of steps along a ray.
void StarSteps(const Star &s, LONG *step, LONG *count);
// The two direction steps: the angle's and the one turned by 45 degrees.
void StarDirections(LONG angle, Step *first, Step *second);
Reach StarReach(const Star &s);
BandResult StarBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Star &s);

// The class part shared by the two classes.
struct StarModeObject {
  Qv_Object header;
  LONG length, angle, quality;
};
IPTR DoStar(Qv_Object *obj, ULONG id, IPTR *args, bool stellate);
bool SetUpStar(Qv_Object *obj, bool stellate);

}  // namespace qv::modes
