// ColourSpace (class id 0x1D0000, superclass Root): a colour field of the
// hue/saturation/value model in which the user picks a colour by pressing
// or dragging. Its kind chooses the picture (Qv/ColourModel.h): "HS",
// "HW", "HSV", "HSV2", "HK", "SV" (saturation and value of the current
// hue), "HV" (a marker only). A 5 x 5 marker, drawn by inverting, shows the
// colour while the marker count is above 0. The picture needs the drawing
// context's colour fills; without them only the marker is drawn.
//
// | id       | name                     | argument   | result                        |
// |----------|--------------------------|------------|-------------------------------|
// | 0x1D001E | Qv_SetColourSpaceRGB     | 0x00BBGGRR | moves the marker; notified    |
// | 0x1D0028 | Qv_GetColourSpaceRGB     | -          | the colour (24 bits)          |
// | 0x1D003C | Qv_SetColourSpaceKind    | text       | copied (15 characters)        |
// | 0x1D0046 | Qv_GetColourSpaceKind    | -          | the kind                      |
// | 0x1D0050 | Qv_ShowColourSpaceMarker | -          | marker count + 1              |
// | 0x1D005A | Qv_HideColourSpaceMarker | -          | marker count - 1              |
// | 0x1012C  | Qv_SetFixedWidth         | pixels     | fixed width (0 none)          |
// | 0x10136  | Qv_SetFixedHeight        | pixels     | fixed height (0 none)         |
// Input: a left press over the field picks the colour under the pointer
// and starts a drag that picks while the pointer moves, until the release
// (these events are used: 1); others are answered 2.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ColourSpaceClassID = 0x1D0000;

enum : ULONG {
  Qv_SetColourSpaceRGB = 0x1D001E,
  Qv_GetColourSpaceRGB = 0x1D0028,
  Qv_SetColourSpaceKind = 0x1D003C,
  Qv_GetColourSpaceKind = 0x1D0046,
  Qv_ShowColourSpaceMarker = 0x1D0050,
  Qv_HideColourSpaceMarker = 0x1D005A,
};

// The Root-range size ids a widget with a fixed size answers. A header
// that also declares them uses the same guard.
#ifndef QV_FIXED_SIZE_IDS
#define QV_FIXED_SIZE_IDS
enum : ULONG {
  Qv_SetFixedWidth = 0x1012C,
  Qv_SetFixedHeight = 0x10136,
};
#endif

ULONG Qv_InitColourSpaceClass(Qv_GlobalData *gd);
void Qv_CleanupColourSpaceClass();
