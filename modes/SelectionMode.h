// SelectionMode (class id 0x808, superclass RootMode): a paint layer shows
// the outline of its own painted area as a black and white dashed line over
// the picture below; inside and outside, the picture below shows unchanged.
//
// A pixel lies on the outline when its mask value is in (8-bit: 128 or
// more; float: 128/255 or more) and one of its eight neighbours is out; the
// mask is the layer's own single plane at the band's rows and columns, its
// edges repeated. The dash is black where (x + y) mod 8 < 4, white
// elsewhere, so it stands still on the image. 8-bit and float images alike.
#pragma once

#include "Qv/main.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"

namespace qv::modes {

// The mask rows a band of rows y1..y2, columns x1..x2 reads (inside a mask
// of width x height).
void OutlineMaskRect(LONG width, LONG height, LONG x1, LONG y1, LONG x2, LONG y2, LONG *mx1,
                     LONG *my1, LONG *mx2, LONG *my2);
// The band from the mask rows (absolute rows and columns of a mask of
// width x height, as the lock gives them). False for other depths.
bool OutlineBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &mask, LONG width, LONG height);

}  // namespace qv::modes

ULONG Qv_InitSelectionModeClass(Qv_GlobalData *gd);
void Qv_CleanupSelectionModeClass();
