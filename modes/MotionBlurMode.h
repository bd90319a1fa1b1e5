// MotionBlurMode and PanBlurMode (class id 0x808, superclass RootMode):
// directional blurs along a line at an angle (0 points down the image, 90
// to the left), walked in direction steps of about one pixel (filterkit.h).
//
// MotionBlurMode averages the pixel with the L + 1 samples k = 0..L steps
// along the line on one side (the pixel counts twice): sum / (L + 2).
// PanBlurMode samples both sides (the pixel counts three times):
// sum / (2L + 3). 8-bit sums are whole and divided with truncation; float
// sums are double. Every depth, grey and colour, 8-bit and float. Columns
// and rows beyond the image repeat the edge.
//
// | id    | name                       | argument | effect                   |
// |-------|----------------------------|----------|--------------------------|
// | 0x826 | Qv_SetDirectionalBlurLength | 1..255  | steps along the line (4) |
// | 0x830 | Qv_GetDirectionalBlurLength | -       |                          |
// | 0x83A | Qv_SetDirectionalBlurAngle  | degrees | direction (45)           |
// | 0x844 | Qv_GetDirectionalBlurAngle  | -       |                          |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

// Both classes share the rows; the length shows as the motion blur's
// strength and as the pan blur's half-width.
#define QV_DIRECTIONALBLUR_ROWS(M, A, Label, Shown)                                           \
  QV_MODE_SETTING(A, Qv_SetDirectionalBlurAngle, 0x83A, Qv_GetDirectionalBlurAngle, 0x844,     \
                  Qv_FormatLong, -360, 360, 45, QvSettingAngle, kTextAngle)                  \
  QV_MODE_SETTING(A, Qv_SetDirectionalBlurLength, 0x826, Qv_GetDirectionalBlurLength, 0x830,   \
                  Qv_FormatLong, 1, 255, 4, QvSettingSlider, Label, Shown)
#define QV_DIRECTIONALBLUR_METHODS(M, A) QV_DIRECTIONALBLUR_ROWS(M, A, kTextStrength, "%ld")
QV_DECLARE_METHODS(QV_DIRECTIONALBLUR_METHODS);
QV_METHOD_TABLE(Qv_DirectionalBlurMethods, 0, QV_DIRECTIONALBLUR_METHODS);
QV_MODE_SETTINGS(Qv_MotionBlurModeSettings, QV_DIRECTIONALBLUR_METHODS);
QV_MODE_SETTINGS_OF(Qv_PanBlurModeSettings, QV_DIRECTIONALBLUR_ROWS, kTextRadius, "%ld.5");

namespace qv::modes {

struct DirectionalBlur {
  LONG length;  // 1..255
  Step step;    // the direction step of the angle, floored
  bool pan;     // both sides of the pixel
};

// How far a band reads beyond itself.
Reach DirectionalBlurReach(const DirectionalBlur &p);
// The band from the pass's rows (absolute rows and columns).
BandResult DirectionalBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                               const DirectionalBlur &p);

// The class part shared by the two classes: the dispatcher of a class
// whose blur is one-sided (motion) or two-sided (pan).
IPTR DoDirectionalBlur(Qv_Object *obj, ULONG id, IPTR *args, bool pan);
bool SetUpDirectionalBlur(Qv_Object *obj, struct TagItem *);

struct DirectionalBlurModeObject {
  Qv_Object header;
  LONG length, angle;
};

}  // namespace qv::modes

ULONG Qv_InitMotionBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupMotionBlurModeClass();
ULONG Qv_InitPanBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupPanBlurModeClass();
