// CoordsPlugin (class id 0x3E80021, superclass RootPlugin): the pointer's
// position over the image, "(x,y)" in image pixels; while a tool drags,
// the offset from where the drag began. It listens on the root image:
// Qv_ImageCursorPosition invokes Qv_ImageCursorPosition (x, y) on the
// panel and Qv_ToolDragging invokes Qv_ToolDragging (state).
//
// | id       | name                   | arguments | effect; result                          |
// |----------|------------------------|-----------|-----------------------------------------|
// | 0x130064 | Qv_ImageCursorPosition | x, y      | not dragging: shows (x,y), which become |
// |          |                        |           | the drag start; dragging: shows the     |
// |          |                        |           | offset from the start; 0                |
// | 0x130078 | Qv_ToolDragging        | state     | stored, then the start is shown through |
// |          |                        |           | the above (a drag begins at (0,0) and   |
// |          |                        |           | ends on the start point); the state     |
// | 0x130082 | Qv_GetCoordsDragging   | -         | the dragging state                      |
// | 0x130083 | Qv_GetCoordsText       | -         | the text shown                          |
// The layout snapshot stores the panel by class alone.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_CoordsPluginClassID = 0x3E80021;
enum : ULONG {
  Qv_GetCoordsDragging = 0x130082,
  Qv_GetCoordsText = 0x130083,
};
