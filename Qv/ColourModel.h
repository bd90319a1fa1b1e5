// Colour arithmetic of the colour widgets (ColourBox, ColourSpace,
// ColourEdit): the integer HSV model, the HTML notation, the float colours
// shown through a gamma and a scale, and the pictures and marker places of
// the colour fields.
//
// Colours between widgets are 0x00BBGGRR words (red in the low byte). Hue
// runs 0..359, saturation and value 0..255. Every function clamps what it
// is given, so no value from a caller leaks into a neighbouring channel.
#pragma once

#include "host/exec/types.h"

struct Qv_RGB8 {
  LONG r, g, b;
};
struct Qv_HSV {
  LONG h, s, v;
};

// The word's three channels; bits above the 24 colour bits are ignored.
Qv_RGB8 Qv_ColourWordToRGB(ULONG colour);
// 0x00BBGGRR of three channels, each limited to 0..255.
ULONG Qv_RGBToColourWord(LONG r, LONG g, LONG b);

// Integer HSV to RGB (the widgets' own rounding, mixing through x 257 >> 16).
Qv_RGB8 Qv_HSVToRGB(LONG h, LONG s, LONG v);
// RGB to HSV in floating point, each result truncated toward zero.
Qv_HSV Qv_RGBToHSV(LONG r, LONG g, LONG b);

// "#RRGGBB" of a colour word (out holds at least 8 bytes).
void Qv_FormatHTMLColour(ULONG colour, char *out);
// Reads "#RRGGBB" (the '#' may be missing) into a colour word; FALSE for
// text that is not one to six hexadecimal digits.
BOOL Qv_ParseHTMLColour(const char *text, ULONG *colour);

// A float component (1.0 = full) shown as 8 bits: (value x scale) raised to
// gamma, x 255, truncated into 0..255. Negative and non-finite values show 0.
LONG Qv_FloatToShown8(float value, float gamma, float scale);
// The float component a picked 8-bit value stands for: (value / 255) raised
// to 1 / gamma, divided by the scale. A gamma or scale of 0 counts as 1.
float Qv_Shown8ToFloat(LONG value, float gamma, float scale);

// The colour fields' kinds.
enum Qv_ColourFieldKind : ULONG {
  Qv_FieldNone = 0,
  Qv_FieldHS,    // "HS": hue down, saturation falling to the right
  Qv_FieldHW,    // "HW": as HS
  Qv_FieldHSV,   // "HSV": black, the full colour, white along a row
  Qv_FieldHSV2,  // "HSV2"
  Qv_FieldHK,    // "HK": value rising to the right
  Qv_FieldHV,    // "HV": only a marker kind (draws no picture)
  Qv_FieldSV,    // "SV": saturation and value of the current hue
};
Qv_ColourFieldKind Qv_ColourFieldKindOf(const char *kind);

// The colour of pixel (column, row) of a field of width x height (both at
// least 1). currentHue is read by the "SV" field. 0x00BBGGRR.
ULONG Qv_ColourFieldPixel(Qv_ColourFieldKind kind, LONG column, LONG row, LONG width, LONG height,
                          LONG currentHue);

// Where the marker of a colour stands in a field, relative to the field's
// corner. FALSE for kinds without a marker.
BOOL Qv_ColourFieldMarker(Qv_ColourFieldKind kind, ULONG colour, LONG width, LONG height, LONG *x, LONG *y);
