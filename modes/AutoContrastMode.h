// AutoContrastMode and AutoEnhanceMode (class id 0x803, superclass
// RootMode): one-click tone corrections of 8-bit pictures with no settings.
//
// Both measure the committed planes of the image the layer belongs to,
// sampled every second pixel of every second row: with N samples the low
// level is the first grey bin (floor((R + G + B) / 3)) from 0 up whose
// running count reaches trunc(N x 5 / 1000), the high level the first from
// 255 down. Each channel then becomes clamp(trunc((v - low) x 255 /
// (high - low)), 0, 255), so high itself maps to 255; a flat picture
// (high <= low) is not stretched. They measure when bound and again before
// a pass when the picture has changed, on the worker pool, never per band.
//
// AutoEnhanceMode also raises the saturation: with the samples' mean
// saturation (integer HSV, tonekit.h), boost = 85 - mean (0 below 1 or
// without samples), and per pixel s' = clamp(s + s x boost / 128, 0, 255)
// before the stretch, hue and value kept. The reference stays 85, so the
// result is the same however often the mode is bound. Grey planes get the
// stretch alone; float images pass through.
#pragma once

#include "Qv/main.h"
#include "host/exec/types.h"

namespace qv::modes {

// The dispatcher and set-up of both classes; `enhance` picks the second.
IPTR DispatchAutoContrast(Qv_Object *obj, ULONG id, IPTR *args, bool enhance);
bool SetupAutoContrast(Qv_Object *obj, struct TagItem *tags);
ULONG AutoContrastInstanceSize();

}  // namespace qv::modes
