// ButtonAction (class id 0x13A90000, superclass RootAction): a bevelled
// button rendered into an image layer of its own, recorded on the image.
//
// The button is its box's colour lit as a relief: a white rectangle inset
// by the bevel is blurred by the Gaussian blur mode (radius = bevel), the
// bump-map mode lights the colour by that height map (depth, radius), and
// the same blurred rectangle is the layer's coverage and multiplies the
// colour, so the button fades out at its rim.
//
// | id         | name                | argument   | result and effect                          |
// |------------|---------------------|------------|--------------------------------------------|
// | 0x13A9001E | Qv_SetButtonColour  | 0x00BBGGRR | stored, re-rendered when it differs; it    |
// | 0x13A90028 | Qv_GetButtonColour  | -          | the colour (0xC8967F at first)             |
// | 0x13A90032 | Qv_SetButtonDepth   | -200..200  | stored, re-rendered when it differs; it    |
// | 0x13A9003C | Qv_GetButtonDepth   | -          | 100 at first                               |
// | 0x13A90046 | Qv_SetButtonRadius  | 1..128     | the same (2 at first)                      |
// | 0x13A90050 | Qv_GetButtonRadius  | -          |                                            |
// | 0x13A9005A | Qv_SetButtonBevel   | 0..29      | the same (5 at first)                      |
// | 0x13A90064 | Qv_GetButtonBevel   | -          |                                            |
// | 0x13A9006E | Qv_GetButtonLayer   | -          | the button's layer (Qv_Image *) or 0       |
//
// Also: Qv_GetActionName "Button"; Qv_PerformAction, Qv_PreviewAction and
// Qv_RedoAction place the button (1, 0 without an image) and keep the
// layers as it left them for later replays; Qv_UndoAction
// takes the button's layer out of the image (1); Qv_ComputeActionBox is
// passed on and places the button again, so a moved corner re-renders it.
//
// The box comes from the points: corners (x, y), (x + w, y), (x + w, y + h),
// (x, y + h) make a w x h button at (x, y) (at least 1 x 1). The layer is
// made at the first placement, made again when the size changes and moved
// when only the place does. The settings are stored with the step.
#pragma once

#include "Qv/main.h"

enum : ULONG {
  QvClassID_ButtonAction = 0x13A90000,
  Qv_SetButtonColour = 0x13A9001E,
  Qv_GetButtonColour = 0x13A90028,
  Qv_SetButtonDepth = 0x13A90032,
  Qv_GetButtonDepth = 0x13A9003C,
  Qv_SetButtonRadius = 0x13A90046,
  Qv_GetButtonRadius = 0x13A90050,
  Qv_SetButtonBevel = 0x13A9005A,
  Qv_GetButtonBevel = 0x13A90064,
  Qv_GetButtonLayer = 0x13A9006E,
};

constexpr ULONG QvButton_DefaultColour = 0xC8967F;
