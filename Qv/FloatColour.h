// The float colour argument form: how a float RGB colour travels in method
// argument words and notification values between the colour widgets, the
// Image class and the colour actions.
//
// Five words: red, a spare word, green, a spare word, blue. Each colour word
// holds the component's 32-bit IEEE bits in its low 32 bits (upper bits 0);
// the spare words are written 0 and never read. (The layout keeps the word
// positions of the form in which each component took two 32-bit words, so
// that callers index the components at 0, 2 and 4 on every word size.)
//
//   word   0     1      2      3      4
//          red   spare  green  spare  blue
#pragma once

#include "host/exec/types.h"

enum : ULONG {
  QvFloatColour_Red = 0,
  QvFloatColour_Green = 2,
  QvFloatColour_Blue = 4,
  QvFloatColour_Words = 5,
};

struct Qv_FloatColourWords {
  IPTR word[QvFloatColour_Words];
};
static_assert(sizeof(Qv_FloatColourWords) == QvFloatColour_Words * sizeof(IPTR));

// The words for a colour (spare words 0).
inline Qv_FloatColourWords Qv_PackFloatColour(float red, float green, float blue) {
  Qv_FloatColourWords w{};
  w.word[QvFloatColour_Red] = Qv_FloatToULONG(red);
  w.word[QvFloatColour_Green] = Qv_FloatToULONG(green);
  w.word[QvFloatColour_Blue] = Qv_FloatToULONG(blue);
  return w;
}

// The three components from argument words laid out as above (the spare
// words are not read).
inline void Qv_UnpackFloatColour(const IPTR *words, float rgb[3]) {
  rgb[0] = Qv_ULONGToFloat(ULONG(words[QvFloatColour_Red]));
  rgb[1] = Qv_ULONGToFloat(ULONG(words[QvFloatColour_Green]));
  rgb[2] = Qv_ULONGToFloat(ULONG(words[QvFloatColour_Blue]));
}
