// MaxMode and MinMode (class id 0x9F4, superclass RootMode): each pixel
// becomes the largest (MaxMode) or smallest (MinMode) value of its
// (2 rx + 1) x (2 ry + 1) window of the composite below the layer, edges
// repeated outward. Radii 0..100 (2 at creation); radii 0 give the input.
// Every depth.
//
// | id    | name                 | argument | effect; result |
// |-------|----------------------|----------|----------------|
// | 0x9FE | Qv_SetExtremeXRadius | 0..100   | stored; 0      |
// | 0xA08 | Qv_GetExtremeXRadius | -        |                |
// | 0xA12 | Qv_SetExtremeYRadius | 0..100   | stored; 0      |
// | 0xA1C | Qv_GetExtremeYRadius | -        |                |
//
// A row's extreme over its 2 rx + 1 columns is found in log2 steps (each
// the extreme of two spans half as wide); the extremes of the rows in the
// window are kept per thread in a ring that follows the pass, so each new
// row of a band costs one row's horizontal extreme and a scan of the ring.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_EXTREMEMODE_METHODS(M, A)                                                              \
  QV_MODE_SETTING(A, Qv_SetExtremeXRadius, 0x9FE, Qv_GetExtremeXRadius, 0xA08, Qv_FormatLong, 0,   \
                  100, 2, QvSettingSlider, kTextHorizontal, "%ld.5")                             \
  QV_MODE_SETTING(A, Qv_SetExtremeYRadius, 0xA12, Qv_GetExtremeYRadius, 0xA1C, Qv_FormatLong, 0,   \
                  100, 2, QvSettingSlider, kTextVertical, "%ld.5")
QV_DECLARE_METHODS(QV_EXTREMEMODE_METHODS);
QV_METHOD_TABLE(Qv_ExtremeModeMethods, 0, QV_EXTREMEMODE_METHODS);
QV_MODE_SETTINGS(Qv_ExtremeModeSettings, QV_EXTREMEMODE_METHODS);

namespace qv::modes {

struct ExtremeSettings {
  LONG rx, ry;
  bool max;
  ULONG serial;
  const void *owner;
};
// The maximum or minimum filter of a band from the rows of its pass.
BandResult ExtremeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                       const ExtremeSettings &s);

struct ExtremeModeObject {
  Qv_Object header;
  LONG rx, ry;
  Qv_ImageLock kept;
};
// The class part the two classes share.
IPTR DoExtremeMode(Qv_Object *obj, ULONG id, IPTR *args, bool max);
bool SetUpExtremeMode(Qv_Object *obj, struct TagItem *);
void ReleaseExtremeMode(Qv_Object *obj);

}  // namespace qv::modes

ULONG Qv_InitMaxModeClass(Qv_GlobalData *gd);
void Qv_CleanupMaxModeClass();
ULONG Qv_InitMinModeClass(Qv_GlobalData *gd);
void Qv_CleanupMinModeClass();
