// TransparencyPlugin (class id 0x3E80015, superclass RootPlugin): the
// current layer's overall, per-channel and per-tone transparency as seven
// percent sliders and a reset button. A slider the user moves queues its
// setter (Qv_SetLayerTransparency, the red, green, blue, shadow, midtone
// and highlight setters) to the current layer of the active image; the
// panel answers those ids itself (value) to do so. When the current layer
// changes the sliders show its opacities (Qv__TransparencyPercent) without
// sending them back. Reset sets all seven to 0 and sends them. Nothing is
// stored (Qv_StoreChildObjects answers 1).
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_TransparencyPluginClassID = 0x3E80015;

// The slider of a panel that sends `id` (a layer transparency setter), or 0.
ULONG Qv_GetTransparencySlider(ULONG panel, ULONG id);
// The reset button (user data: the panel).
void Qv__TransparencyCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
