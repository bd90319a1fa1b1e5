// What the layer and tool panels show and send: the mappings between the
// stored values and the controls, and the calls the panels make on the
// active image's current layer.
#pragma once

#include <functional>

#include "host/exec/types.h"

struct Qv_Image;

// The transparency percent a control shows for a stored opacity (256 =
// opaque shows 0, 0 shows 100): 100 - opacity x 100 / 255, kept to 0..100.
LONG Qv__TransparencyPercent(LONG opacity);
// The transparency gradient's opacity for a strength slider value v
// (0..100): 255 - v x 255 / 100; and the strength shown for an opacity.
WORD Qv__GradientOpacity(LONG strength);
LONG Qv__GradientStrength(LONG opacity);
// The brush size maximum for an image of w x h when the size control shows
// `current`: max(w, h) / 3, at least 250 and at least current, rounded up
// to a multiple of 50.
LONG Qv__BrushSizeMaximum(ULONG width, ULONG height, LONG current);
// The frame a request goes to in a sequence of first..last: a request below
// the first frame (also "previous" from frame 0, which wraps as unsigned)
// or above the last goes to the last; one below the first of a sequence
// not starting at 0 goes to the first.
ULONG Qv__SequenceFrame(ULONG requested, ULONG first, ULONG last);

// Queues `id` (value) to the current layer of the active image; false
// without one.
bool Qv__PostToActiveLayer(ULONG id, IPTR value);
// Shows a current-layer notice that has crossed to a panel's thread: runs
// `show` under the active image's shared lock with that image and its
// current layer, or with a null layer when that is no longer the layer the
// notice named (which may have gone with its image meanwhile, so it is
// never read). Nothing runs without an active image.
void Qv__ShowNoticedLayer(const Qv_Image *noticed,
                          const std::function<void(const Qv_Image &image, const Qv_Image *layer)> &show);
// A percent slider (0..100, "%ld%%", telling every change) whose changes
// call `id` (value) on `panel` (no call when panel is 0).
ULONG Qv__MakePercentSlider(ULONG panel, ULONG id);
