// ColourBox (class id 0x170000, superclass Root): a colour swatch. It fills
// its box with its colour and takes no input.
//
// | id       | name                   | argument      | result / notified            |
// |----------|------------------------|---------------|------------------------------|
// | 0x17000A | Qv_SetColourBoxRed     | value         | low byte kept; notified with |
// | 0x17000B | Qv_SetColourBoxGreen   |               | the component, then redrawn  |
// | 0x17000C | Qv_SetColourBoxBlue    |               |                              |
// | 0x170014 | Qv_GetColourBoxRed ... | -             | the component (..0x170016)   |
// | 0x17001E | Qv_SetColourBoxRGB     | 0x00BBGGRR    | notified with the 24 colour  |
// |          |                        |               | bits, then redrawn           |
// | 0x170028 | Qv_GetColourBoxRGB     | -             | the colour                   |
// | 0x170032 | Qv_SetColourBoxWidth   | pixels, 0 none| fixed width (0x17003C reads) |
// | 0x170046 | Qv_SetColourBoxHeight  | pixels, 0 none| fixed height (0x170050 reads)|
// Size: 16 x 16, at most 1280 x 1280; a fixed width or height is the
// nominal, least and most size in that direction.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;
struct Qv_ObjectBox;

constexpr ULONG Qv_ColourBoxClassID = 0x170000;

enum : ULONG {
  Qv_SetColourBoxRed = 0x17000A,
  Qv_SetColourBoxGreen = 0x17000B,
  Qv_SetColourBoxBlue = 0x17000C,
  Qv_GetColourBoxRed = 0x170014,
  Qv_GetColourBoxGreen = 0x170015,
  Qv_GetColourBoxBlue = 0x170016,
  Qv_SetColourBoxRGB = 0x17001E,
  Qv_GetColourBoxRGB = 0x170028,
  Qv_SetColourBoxWidth = 0x170032,
  Qv_GetColourBoxWidth = 0x17003C,
  Qv_SetColourBoxHeight = 0x170046,
  Qv_GetColourBoxHeight = 0x170050,
};

// The size rule of the colour widgets: nominal and least size, at most
// 1280 x 1280, a fixed width or height (not 0) pinning that direction.
void Qv_ColourWidgetSize(Qv_ObjectBox *box, LONG nominal, LONG least, ULONG fixedWidth, ULONG fixedHeight);

ULONG Qv_InitColourBoxClass(Qv_GlobalData *gd);
void Qv_CleanupColourBoxClass();
