// CropTool (class id 0x177D0000, superclass RootTool): drags a crop
// rectangle over the image, lets the user adjust it, and applies it. The
// crop requester embeds one with the requester's panel in place of the
// tool's own (see CropTool.cpp).
//
//   id          name                   args            result
//   0x1771001E  Qv_HandleToolInput     image, event    1 taken, 2 declined
//   0x177D000A  Qv_CropToolBuildEdits  -               0; the options become the requester's panel:
//                                                      the four fields in two rows, the magnifier and
//                                                      the unit chooser
//   0x177D0014  Qv_CropToolApply       -               1 when a rectangle was cropped to: the pending
//                                                      one, else the one the four fields give
//   0x177D001E  Qv_CropToolClear       -               0; the pending rectangle is dropped
//   0x177D0028  Qv_CropToolEditX       value (float)   the options' fields: the rectangle's left,
//   0x177D0032  Qv_CropToolEditY       value (float)   top, width and height typed (pixels,
//   0x177D003C  Qv_CropToolEditW       value (float)   shown in the unit the user prefers);
//   0x177D0046  Qv_CropToolEditH       value (float)   1 when the pending rectangle changed
//   0x1771000A  Qv_GetToolUsesBrush    -               0 (no brush outline)
//   0x100F0     Qv_DeselectObject      -               every pending rectangle of every image is
//                                                      dropped, then passed on
#pragma once

#include "host/exec/types.h"

enum : ULONG {
  QvClassID_CropTool = 0x177D0000,
  Qv_CropToolBuildEdits = 0x177D000A,
  Qv_CropToolApply = 0x177D0014,
  Qv_CropToolClear = 0x177D001E,
  Qv_CropToolEditX = 0x177D0028,
  Qv_CropToolEditY = 0x177D0032,
  Qv_CropToolEditW = 0x177D003C,
  Qv_CropToolEditH = 0x177D0046,
};
