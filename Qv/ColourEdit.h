// ColourEdit (class id 0x1B0000, superclass Group): the colour editor. Five
// colour fields (kinds "HSV", "HSV2", "HK", "HW", "SV") with a row of small
// fields above them that choose the one shown, a swatch, and entry fields:
// for 8-bit colours R, G, B (0..255), H (0..359), S, V (0..255) and the
// HTML notation "#RRGGBB"; for float colours R, G, B in percent (100 =
// 1.0), shown on the swatch through a gamma (1/2.2 at first) and a scale.
//
// It fires Qv_SetColourEditRGB with the 0x00BBGGRR colour when the user
// changes the colour in 8-bit mode, Qv_SetColourEditFloat with the three
// float components in float mode. While it updates its own parts it hears
// nothing they say, so a change never comes back as a second notification.
//
// | id       | name                     | argument              | result            |
// |----------|--------------------------|-----------------------|-------------------|
// | 0x1B001E | Qv_SetColourEditRGB      | 0x00BBGGRR            | the colour        |
// | 0x1B0028 | Qv_GetColourEditRGB      | -                     | the 8-bit colour  |
// | 0x1B0046 | Qv_SetColourEditFloat    | r, -, g, -, b (float  | 0                 |
// |          |                          | bits; words 1 and 3   |                   |
// |          |                          | are not read)         |                   |
// | 0x1B003C | Qv_SetColourEditFlags    | bit 0 float colours   | the flags         |
// | 0x1B003D | Qv_GetColourEditFlags    | -                     | the flags         |
// | 0x1B0050 | Qv_SetColourEditGamma    | float bits            | the gamma's bits  |
// | 0x1B005A | Qv_GetColourEditGamma    | -                     | the gamma's bits  |
// | 0x1B0064 | Qv_SetColourEditScale    | float bits            | the scale's bits  |
// | 0x1B006E | Qv_GetColourEditScale    | -                     | the scale's bits  |
// | 0x1B0078 | Qv_GetColourEditFloat    | index 0..2            | that float's bits |
// | 0x1D0064 | Qv_ShowColourEditPages   | -                     | shows the fields  |
// | 0x1D006E | Qv_HideColourEditPages   | -                     | hides the fields  |
// Internal ids (the parts tell the editor): 0x1B0032..0x1B0034 R, G, B;
// 0x1B0035..0x1B0037 H, S, V; 0x1B0038 HTML text; 0x1B0039..0x1B003B float
// R, G, B text; 0x1D001E a field's colour.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ColourEditClassID = 0x1B0000;

enum : ULONG {
  Qv_SetColourEditRGB = 0x1B001E,
  Qv_GetColourEditRGB = 0x1B0028,
  Qv_ColourEditRedChanged = 0x1B0032,
  Qv_ColourEditGreenChanged = 0x1B0033,
  Qv_ColourEditBlueChanged = 0x1B0034,
  Qv_ColourEditHueChanged = 0x1B0035,
  Qv_ColourEditSaturationChanged = 0x1B0036,
  Qv_ColourEditValueChanged = 0x1B0037,
  Qv_ColourEditHTMLChanged = 0x1B0038,
  Qv_ColourEditFloatRedChanged = 0x1B0039,
  Qv_ColourEditFloatGreenChanged = 0x1B003A,
  Qv_ColourEditFloatBlueChanged = 0x1B003B,
  Qv_SetColourEditFlags = 0x1B003C,
  Qv_GetColourEditFlags = 0x1B003D,
  Qv_SetColourEditFloat = 0x1B0046,
  Qv_SetColourEditGamma = 0x1B0050,
  Qv_GetColourEditGamma = 0x1B005A,
  Qv_SetColourEditScale = 0x1B0064,
  Qv_GetColourEditScale = 0x1B006E,
  Qv_GetColourEditFloat = 0x1B0078,
  Qv_ColourEditFieldPicked = 0x1D001E,
  Qv_ShowColourEditPages = 0x1D0064,
  Qv_HideColourEditPages = 0x1D006E,
};

// Flags (Qv_SetColourEditFlags).
enum : ULONG {
  Qv_ColourEditFloat = 1,
};

ULONG Qv_InitColourEditClass(Qv_GlobalData *gd);
void Qv_CleanupColourEditClass();
