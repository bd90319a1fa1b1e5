// DrawTool (class id 0x17720000, version 2, superclass RootTool): freehand
// painting. Every press over the image starts a stroke painted through the
// paint medium as the pointer moves (first button adds paint, the second
// removes it). With its button in the filled state the pointer draws a
// polygon's outline in the view's overlay, and on release the polygon is
// filled with the fill gradient.
//
// | id         | name                   | argument | result and effect                              |
// |------------|------------------------|----------|------------------------------------------------|
// | 0x1772000A | Qv_SetDrawToolSymmetry | count    | rotated copies every new stroke gets (0 none); |
// |            |                        |          | also a creation tag; returns it                |
// | 0x17720014 | Qv_GetDrawToolSymmetry | -        | the count                                      |
// | 0x1771000A | Qv_GetToolUsesBrush    | -        | 1 unless the next (or current) stroke is a     |
// |            |                        |          | filled polygon                                 |
// | 0x1771001E | Qv_HandleToolInput     | image,   | the stroke (DrawTool.cpp); 2, so the view sees |
// |            |                        | event    | the event too (1 when Escape dropped a polygon)|
// | 0x49000A   | Qv_SetToolButtonState  | state    | 2 shows the fill-gradient panel as options,    |
// |            |                        |          | other states hide it; then the button shows it |
// | 0x100F0    | Qv_DeselectObject      | event    | a stroke in progress ends first                |
//
// The first DrawTool made without a symmetry tag takes the image base's
// DrawTool slot (a symmetry tool's private draw tool never does).
#pragma once

#include "Vls/Tools/RootTool.h"

enum : ULONG {
  QvClassID_DrawTool = 0x17720000,
  Qv_SetDrawToolSymmetry = 0x1772000A,
  Qv_GetDrawToolSymmetry = 0x17720014,
};
