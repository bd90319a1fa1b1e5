// ColourPickerTool (class id 0x177B0000, version 2, superclass RootTool):
// reads the colour under the pointer while the first button is held, and
// makes it the global paint colour or reports it to a listener. It records
// nothing in the history.
//
// | id         | name                   | argument     | result and effect                          |
// |------------|------------------------|--------------|--------------------------------------------|
// | 0x177B000A | Qv_SetColourPickerMode | bits         | stores them; returns them (below)          |
// | 0x177B0014 | Qv_GetColourPickerMode | -            | the bits                                   |
// | 0x177B001E | Qv_ColourPicked        | notification | fired on the tool with the colour (mode    |
// |            |                        |              | bit 1): 0x00BBGGRR, or for float images    |
// |            |                        |              | the float colour words (Qv/FloatColour.h)  |
// | 0x1771000A | Qv_GetToolUsesBrush    | -            | 0                                          |
// | 0x100E6    | Qv_SelectObject        | event        | without mode bit 1 the pixel readout panel |
// |            |                        |              | comes to the front; then passed on         |
// Mode bit 0: sample the base (undo) planes, under the layers, instead of
// the composite. Mode bit 1: report with Qv_ColourPicked instead of setting
// the global colour on the root image. Points outside the image pick
// nothing.
#pragma once

#include "Vls/Tools/RootTool.h"

enum : ULONG {
  QvClassID_ColourPickerTool = 0x177B0000,
  Qv_SetColourPickerMode = 0x177B000A,
  Qv_GetColourPickerMode = 0x177B0014,
  Qv_ColourPicked = 0x177B001E,
};

enum : ULONG {
  QvPicker_BasePlanes = 1,
  QvPicker_Report = 2,
};
