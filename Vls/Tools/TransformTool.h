// TransformTool (class id 0x17830000, superclass RootTool): places the
// current layer, the selection, or the current layer's secondary or alpha
// image (or both) on any quadrilateral by dragging its four corners, or
// moves it whole by dragging inside its frame.
//
//   id          name                      args           result
//   0x1771001E  Qv_HandleToolInput        image, event   1 taken, 2 declined
//   0x1783000A  Qv_ResetTransformTool     -              1 when the layer was put back on its own rectangle
//   0x17830014  Qv_TransformToolEditX     value          the options' fields typed: the layer's frame
//   0x1783001E  Qv_TransformToolEditY     value          moves so that its left (top) is there, as a step
//   0x17830028  Qv_SetTransformToolTarget 0..4           QvTransformTarget_: what the next steps place
//   0x17830032  Qv_SetTransformToolMode   0..2           0 a drag moves the whole frame; 1 a corner drag
//                                                        keeps the frame a rectangle; 2 corners move freely
//   0x1771000A  Qv_GetToolUsesBrush       -              0 (no brush outline)
#pragma once

#include "host/exec/types.h"

enum : ULONG {
  QvClassID_TransformTool = 0x17830000,
  Qv_ResetTransformTool = 0x1783000A,
  Qv_TransformToolEditX = 0x17830014,
  Qv_TransformToolEditY = 0x1783001E,
  Qv_SetTransformToolTarget = 0x17830028,
  Qv_SetTransformToolMode = 0x17830032,
};
