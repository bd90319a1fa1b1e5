// SymmetryTool (class id 0x17770000, version 2, superclass RootTool):
// freehand painting with N rotated copies of every segment, turned about
// the image centre. It paints through a private DrawTool whose strokes carry
// the count; its options panel holds the count's slider (1 to 20, 6 at
// first).
//
// | id         | name                   | argument | result and effect                             |
// |------------|------------------------|----------|-----------------------------------------------|
// | 0x1771001E | Qv_HandleToolInput     | image,   | passed to the private draw tool               |
// |            |                        | event    |                                               |
// | 0x1772000A | Qv_SetDrawToolSymmetry | count    | clamped to 1..20; kept, shown on the slider   |
// |            |                        |          | and given to the private draw tool            |
// | 0x17720014 | Qv_GetDrawToolSymmetry | -        | the count                                     |
// | 0x100F0    | Qv_DeselectObject      | event    | the private tool's stroke ends first          |
// Everything else goes to the RootTool part (which answers 1 to
// Qv_GetToolUsesBrush).
#pragma once

#include "Vls/Tools/DrawTool.h"

enum : ULONG {
  QvClassID_SymmetryTool = 0x17770000,
};

// The count's range and its first value.
constexpr LONG QvSymmetry_Min = 1, QvSymmetry_Max = 20, QvSymmetry_Default = 6;
