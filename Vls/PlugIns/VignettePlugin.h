// VignettePlugin (class id 0x3E80017, superclass RootPlugin): the current
// layer's vignette - its shape (none, rectangle, ellipse, rounded
// rectangle), size, softness and invert. A control the user changes queues
// the matching layer setter (Qv_SetLayerVignetteMode, Size, Softness,
// Invert) to the current layer of the active image; the panel answers those
// ids itself (value) to do so. When the current layer changes the controls
// show its vignette without sending it back. Nothing is stored.
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_VignettePluginClassID = 0x3E80017;

// The control of a panel that sends `id` (a layer vignette setter), or 0.
ULONG Qv_GetVignetteControl(ULONG panel, ULONG id);
void Qv__VignetteCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
