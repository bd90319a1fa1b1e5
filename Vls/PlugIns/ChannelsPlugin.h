// ChannelsPlugin (class id 0x3E8000F, superclass RootPlugin): the current
// layer's transparency per channel (red, green, blue) and per tone
// (shadows, midtones, highlights), six sliders of 0..100 percent, and a
// reset button that sets all six to 0.
//
// A slider's change is posted, with its value, to the current layer of
// the active image (its Qv_SetLayer...Transparency method, run on the
// layer's thread). When the root image names another current layer, the
// sliders show that layer's opacities as 100 - opacity x 100 / 255
// (opacity 256 = opaque shows 0), on the panel's thread and without
// sending them back. The layout snapshot stores the panel by class alone.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_ChannelsPluginClassID = 0x3E8000F;

// The six sliders in the order red, green, blue, shadows, midtones,
// highlights, and the reset button (for tests and the toolbar).
struct Qv_ChannelsPluginParts {
  ULONG sliders[6];
  ULONG reset;
};
bool Qv__ChannelsPluginParts(ULONG panel, Qv_ChannelsPluginParts *parts);
// The callback of the root image's Qv_SetCurrentLayer (user data the panel).
void Qv__ChannelsCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
// What a slider shows for an opacity (256 = opaque).
inline LONG Qv__TransparencyOfOpacity(ULONG opacity) { return 100 - LONG(opacity * 100 / 255); }
