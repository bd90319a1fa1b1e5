// PreviewPlugin (class id 0x3E80022, superclass RootPlugin): a thumbnail of
// the active image. Titled "Preview"; the content is an ImageIcon in a
// framed group, centred across the panel. The icon is published in the
// image base's PreviewPanel, where the preview renderer
// (Qv_ProcessImageForPreview) finds the object to redraw.
//
// The panel follows the active image: the root image's Qv_SetActiveImage
// comes to the panel on its window's thread, and the icon then shows the
// image active at that moment (none while no image is open).
//
// | id       | name                 | argument | effect; result                          |
// |----------|----------------------|----------|-----------------------------------------|
// | 0x13001E | Qv_SetActiveImage    | ignored  | the icon shows the active image; 0      |
// | 0x10154  | Qv_StoreChildObjects | -        | 1: stored by class alone                |
// Every other id goes to RootPlugin. When the panel goes it clears
// PreviewPanel if that still names its icon.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_PreviewPluginClassID = 0x3E80022;
