// CrossBlurMode (class id 0x808, superclass RootMode): each pixel averaged
// with samples along four arms, two opposite arms at an angle and two at
// right angles to them, like the star filter of a lens. Length 1..255
// (10), angle in degrees (45), percent 1..100 (60): the lower the percent,
// the further apart the samples (step 100 / percent, at most the length).
// The mean is exact with truncation, so a uniform area keeps its value.
// Every depth; edges repeat outward.
//
// | id    | name                    | argument | effect; result |
// |-------|-------------------------|----------|----------------|
// | 0x826 | Qv_SetCrossBlurLength   | 1..255   | stored; 0      |
// | 0x830 | Qv_GetCrossBlurLength   | -        |                |
// | 0x83A | Qv_SetCrossBlurAngle    | degrees  | stored; 0      |
// | 0x844 | Qv_GetCrossBlurAngle    | -        |                |
// | 0x84E | Qv_SetCrossBlurPercent  | 1..100   | the percent    |
// | 0x858 | Qv_GetCrossBlurPercent  | -        |                |
//
// PlusBlurMode (class id 0x808) holds a CrossBlurMode as its superclass
// part with the angle fixed at 0 (arms straight left, right, up and down)
// and length 15; its panel has no angle control. It also answers a length
// pair of its own, passed on to the part:
//
// | 0x812 | Qv_SetPlusBlurLength    | 1..255   | as 0x826; 0    |
// | 0x81C | Qv_GetPlusBlurLength    | -        | the length     |
//
// 0x826 and 0x830 keep the cross blur's meaning (the length) on a plus
// blur: its stored text names the part's setters, and reading
// "Qv_SetCrossBlurLength" back sends 0x826 to the plus blur, so a plus
// blur that took 0x826 as its percent would load every stored length
// (native files, histories) as the percent.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_CROSSBLURMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetCrossBlurAngle, 0x83A, Qv_GetCrossBlurAngle, 0x844, Qv_FormatLong,    \
                  -360, 360, 45, QvSettingAngle, kTextAngle)                                  \
  QV_MODE_SETTING(A, Qv_SetCrossBlurLength, 0x826, Qv_GetCrossBlurLength, 0x830, Qv_FormatLong,  \
                  1, 255, 10, QvSettingSlider, kTextRadius, "%ld.5")                          \
  QV_MODE_SETTING(A, Qv_SetCrossBlurPercent, 0x84E, Qv_GetCrossBlurPercent, 0x858,              \
                  Qv_FormatLong, 1, 100, 60, QvSettingSlider, kTextQuality, "%ld%%")
QV_DECLARE_METHODS(QV_CROSSBLURMODE_METHODS);
QV_METHOD_TABLE(Qv_CrossBlurModeMethods, 0, QV_CROSSBLURMODE_METHODS);
QV_MODE_SETTINGS(Qv_CrossBlurModeSettings, QV_CROSSBLURMODE_METHODS);

namespace qv::modes {

// How the samples of an arm are spaced: every `step` pixels, `steps`
// times, n = 4 steps + 1 samples in all.
struct CrossSpacing {
  LONG step, steps, count;
};
CrossSpacing CrossSpacingOf(LONG length, LONG percent);

struct CrossBlur {
  LONG length, percent;
  Step step;  // the direction step of the angle, floored
};
Reach CrossBlurReach(const CrossBlur &c);
BandResult CrossBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const CrossBlur &c);

}  // namespace qv::modes

ULONG Qv_InitCrossBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupCrossBlurModeClass();
enum : ULONG { Qv_SetPlusBlurLength = 0x812, Qv_GetPlusBlurLength = 0x81C };

ULONG Qv_InitPlusBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupPlusBlurModeClass();
