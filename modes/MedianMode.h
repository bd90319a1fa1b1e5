// MedianMode (class id 0x808, superclass RootMode): each pixel becomes the
// median of its (2r + 1) x (2r + 1) window of the composite below, edges
// repeated outward; the radius r is RootMode's Radius, 1..16 (1 at
// creation). Radius 1 is selective: the median replaces the pixel only
// where they differ by more than 40 (40 / 255 for floats), so speckles go
// and smooth gradients stay exactly. Every depth.
//
// | id       | name             | argument | effect               |
// |----------|------------------|----------|----------------------|
// | 0x120082 | Qv_SetModeRadius | 1..16    | clamped, stored by   |
// |          |                  |          | RootMode             |
//
// Bytes: the median of every column of a row at once, bit by bit from the
// top: a bit stays set where at least half the window (the ((2r + 1)^2 + 1)
// / 2 largest values) lies at or above the value so far with that bit set.
// Floats: the middle element of each window, selected in place.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_MEDIANMODE_METHODS(M, A) \
  QV_COMMON_SETTING(A, Radius, 1, 16, 1, QvSettingSlider, kTextRadius)
QV_MODE_SETTINGS(Qv_MedianModeSettings, QV_MEDIANMODE_METHODS);

namespace qv::modes {

// The median filter of a band from the rows of its pass.
BandResult MedianBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, LONG radius);

}  // namespace qv::modes

ULONG Qv_InitMedianModeClass(Qv_GlobalData *gd);
void Qv_CleanupMedianModeClass();
