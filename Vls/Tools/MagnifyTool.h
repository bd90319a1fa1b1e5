// MagnifyTool (class id 0x17750000, version 2, superclass RootTool): zooms
// and pans the image view by dragging. The first button zooms continuously
// about the image point where the drag started (dragging right zooms in,
// left out: three zoomed pixels a pointer pixel); the second button pans.
// It records nothing in the history.
//
// The zoom stays between the smaller of the zoom at the drag's start and
// the view's fit zoom, and 800 %. With live redraw (the preferences'
// switch, read at each press) the view follows every move; without it the
// view is drawn when the drag ends.
//
// Answered: Qv_HandleToolInput (always 2); Qv_SelectObject and
// Qv_DeselectObject also show on the button; the rest goes to the RootTool
// part.
#pragma once

#include "Vls/Tools/RootTool.h"

enum : ULONG {
  QvClassID_MagnifyTool = 0x17750000,
};

// The zoom a zoom drag sets: the view's zoomed width at the start, the
// pointer's move since then, the image width, the zoom at the start and
// the view's fit zoom (all in percent where a zoom).
LONG Qv_MagnifyDragZoom(LONG start_zoomed_width, LONG dx, LONG dy, LONG image_width, LONG start_zoom, LONG fit_zoom);
