// MagnifyPlugin (class id 0x3E8000E, superclass RootPlugin): the zoom
// panel of the toolbar row and of the crop and apply-mode requesters -
// zoom in and out buttons, a zoom percent field and a menu of zooms, all
// acting on the active image's current view.
//
// The field follows the view: a zoom change fired on the root image, or
// another image becoming active, is written into it. A process-wide guard
// (atomic) stops the field's own notification from sending that zoom back.
// A typed percent is queued to the view when an image is active and it is
// neither 0, nor 10000 or more, nor the view's current percent.
//
// In a horizontal group the panel hides its header (once), and on a screen
// narrower than 800 pixels it hides the field (the buttons and the menu
// stay). The layout snapshot stores it by class alone.
//
// User data of the controls: 1 zoom in, 2 zoom out, 3 the field; the menu
// entries carry their percent (0 fits the view to the screen).
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_MagnifyPluginClassID = 0x3E8000E;
constexpr LONG Qv_MagnifyFieldMinScreenWidth = 800;
constexpr LONG Qv_MagnifyMaxPercent = 10000;  // exclusive

// The panel's event function (notification callback; user data the panel).
void Qv__MagnifyPluginEventFunc(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
// The field's group is shown on a screen this wide.
inline bool Qv__MagnifyFieldFits(LONG screenWidth) { return screenWidth >= Qv_MagnifyFieldMinScreenWidth; }
// The field group, for tests and the toolbar.
ULONG Qv__MagnifyPluginField(ULONG panel);
// Shows or hides the field group for a screen `width` pixels wide; 1 when
// it is shown afterwards.
ULONG Qv__MagnifyPluginFitScreen(ULONG panel, LONG width);
