// RadialBlurMode and SuperNovaMode (class id 0x808, superclass RootMode).
//
// The zoom blur: every pixel becomes the mean of n samples on the line
// between it and the centre, walked in 8.8 fixed point towards the centre
// (inward) or away from it (outward). With length N = 6 x the length
// setting, quality Q and step s = min(100 / Q, N) (1 below 2): n = N / s + 1
// samples, the move per sample ((centre - pixel) s) >> 2 in 1/256 pixel, the
// first sample one move away from the pixel; positions held to the picture.
// The mean is exact (a uniform area keeps its value). A length of 0 gives
// the picture unchanged. The radial blur zooms inward for a positive
// length, outward for a negative one; every depth.
//
// The super nova with a positive length replaces the picture by a grey star
// burst round the centre: a core 0.9 / (0.001 + distance / N) plus rays
// whose brightness comes from a ring of 81 values drawn from the filters'
// generator seeded with the quality; (core + ray^2) x 255, held to 0..255.
// With a length of 0 or below it is the outward zoom blur. Every depth.
//
// RadialBlurMode keeps its settings in RootMode's: Radius is the length
// (-255..255, 30), Quality (1..100, 7), XPosition and YPosition the centre.
//
// | id    | name                   | argument  | effect                         |
// |-------|------------------------|-----------|--------------------------------|
// | 0x88A | Qv_CentreRadialBlur    | -         | centre on the bound picture    |
// | 0x826 | Qv_SetSuperNovaLength  | -255..255 | length (30)                    |
// | 0x830 | Qv_GetSuperNovaLength  | -         |                                |
// | 0x84E | Qv_SetSuperNovaQuality | 1..100    | quality and seed of the rays (7)|
// | 0x858 | Qv_GetSuperNovaQuality | -         |                                |
// | 0x862 | Qv_SetSuperNovaCentreX | column    | centre (the picture's middle)  |
// | 0x86C | Qv_GetSuperNovaCentreX | -         |                                |
// | 0x876 | Qv_SetSuperNovaCentreY | row       |                                |
// | 0x880 | Qv_GetSuperNovaCentreY | -         |                                |
// | 0x88A | Qv_CentreSuperNova     | -         | centre on the bound picture    |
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

// RootMode's centre, radius (the strength) and quality, held here.
#define QV_RADIALBLURMODE_METHODS(M, A)                                                   \
  QV_COMMON_SETTING(A, XPosition, -32768, 32767, 0, QvSettingField, kTextXOrigin)       \
  QV_COMMON_SETTING(A, YPosition, -32768, 32767, 0, QvSettingField, kTextYOrigin)      \
  QV_COMMON_SETTING(A, Radius, -255, 255, 30, QvSettingSlider, kTextStrength)           \
  QV_COMMON_SETTING(A, Quality, 1, 100, 7, QvSettingSlider, kTextQuality, "%ld%%")
QV_MODE_SETTINGS(Qv_RadialBlurModeSettings, QV_RADIALBLURMODE_METHODS);
enum : ULONG { Qv_CentreRadialBlur = 0x88A };

#define QV_SUPERNOVAMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetSuperNovaCentreX, 0x862, Qv_GetSuperNovaCentreX, 0x86C, Qv_FormatLong, \
                  -qv::modes::kCentreLimit, qv::modes::kCentreLimit, 0, QvSettingField, kTextXOrigin)                                                                   \
  QV_MODE_SETTING(A, Qv_SetSuperNovaCentreY, 0x876, Qv_GetSuperNovaCentreY, 0x880, Qv_FormatLong, \
                  -qv::modes::kCentreLimit, qv::modes::kCentreLimit, 0, QvSettingField, kTextYOrigin)                                                                   \
  QV_MODE_SETTING(A, Qv_SetSuperNovaLength, 0x826, Qv_GetSuperNovaLength, 0x830, Qv_FormatLong,   \
                  -255, 255, 30, QvSettingSlider, kTextStrength)                              \
  QV_MODE_SETTING(A, Qv_SetSuperNovaQuality, 0x84E, Qv_GetSuperNovaQuality, 0x858,               \
                  Qv_FormatLong, 1, 100, 7, QvSettingSlider, kTextQuality, "%ld%%")            \
  M(Qv_CentreSuperNova, 0x88A)
QV_DECLARE_METHODS(QV_SUPERNOVAMODE_METHODS);
QV_METHOD_TABLE(Qv_SuperNovaModeMethods, 0, QV_SUPERNOVAMODE_METHODS);
QV_MODE_SETTINGS(Qv_SuperNovaModeSettings, QV_SUPERNOVAMODE_METHODS);

namespace qv::modes {

// A zoom blur or burst: the signed length N (6 x the setting), the quality
// and the centre.
struct Zoom {
  LONG length, quality, cx, cy;
};

// The step between samples and their count for a length N >= 0.
void ZoomSteps(LONG length, LONG quality, LONG *step, LONG *count);
// The zoom blur, inward for a positive length, outward for a negative one;
// it reads the whole picture.
BandResult ZoomBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Zoom &z);

// The 81 ray values of a burst drawn from the generator seeded with `seed`.
void SuperNovaRing(ULONG seed, double ring[81]);
// The burst at offset (dx, dy) from the centre, for a length N > 0.
LONG SuperNovaValue(const double ring[81], LONG length, LONG dx, LONG dy);
// The burst for a positive length, the outward zoom blur otherwise.
BandResult SuperNovaBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Zoom &z);

}  // namespace qv::modes
