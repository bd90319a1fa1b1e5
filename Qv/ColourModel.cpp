// Colour arithmetic of the colour widgets (see ColourModel.h).
#include "Qv/ColourModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

LONG Clamp(LONG v, LONG lo, LONG hi) { return std::min(std::max(v, lo), hi); }

// One mixing step of the HSV model: (255 - amount) x v / 255, rounded by
// the x 257 >> 16 division.
LONG Mix(LONG amount, LONG v) { return ((255 - amount) * v * 257 + 1) >> 16; }

}  // namespace

Qv_RGB8 Qv_ColourWordToRGB(ULONG colour) {
  return {static_cast<LONG>(colour & 0xFF), static_cast<LONG>((colour >> 8) & 0xFF),
          static_cast<LONG>((colour >> 16) & 0xFF)};
}

ULONG Qv_RGBToColourWord(LONG r, LONG g, LONG b) {
  return static_cast<ULONG>(Clamp(b, 0, 255)) << 16 | static_cast<ULONG>(Clamp(g, 0, 255)) << 8 |
         static_cast<ULONG>(Clamp(r, 0, 255));
}

// The hue circle is cut into six sectors of 60 degrees. In each, one channel holds v, one the
// lowest level p, and the third rises (t) or falls (q) along the sector. Example: h 30, s 255, v
// 255 gives sector 0, fraction 128, p 0 and t 127, so {255, 127, 0}.
Qv_RGB8 Qv_HSVToRGB(LONG h, LONG s, LONG v) {
  v = Clamp(v, 0, 255);
  s = Clamp(s, 0, 255);
  // Greys leave here with v untouched; Mix would round them down, v 100 with s 0 giving 99.
  if (s < 1) return {v, v, v};
  // The remainder keeps its sign, so a negative hue needs one more turn: -30 becomes 330, and 360
  // becomes 0.
  h %= 360;
  if (h < 0) h += 360;
  const LONG i = h / 60, f = h % 60;
  const LONG fraction = f * 256 / 60;
  const LONG p = Mix(s, v);
  const LONG q = Mix(s * fraction / 256, v);
  const LONG t = Mix(s * (256 - fraction) / 256, v);
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

Qv_HSV Qv_RGBToHSV(LONG r, LONG g, LONG b) {
  const double red = Clamp(r, 0, 255), green = Clamp(g, 0, 255), blue = Clamp(b, 0, 255);
  const double max = std::max({red, green, blue}), min = std::min({red, green, blue});
  if (max == 0) return {0, 0, 0};
  const double saturation = (max - min) / max;
  double hue = 0;
  if (saturation != 0) {
    const double span = max - min;
    const double rc = (max - red) / span, gc = (max - green) / span, bc = (max - blue) / span;
    // The largest channel picks the third of the circle (centred on 0, 2 or 4 sixths) and the
    // other two give an offset of -1 to 1. A red with more blue than green falls below 0 and is
    // wrapped: 255, 0, 128 gives about -0.5, then 0.916 of a turn, so hue 329.
    if (red == max) hue = bc - gc;
    else if (green == max) hue = 2 + rc - bc;
    else hue = 4 + gc - rc;
    hue /= 6;
    if (hue < 0) hue += 1;
  }
  return {static_cast<LONG>(hue * 360), static_cast<LONG>(saturation * 255), static_cast<LONG>(max)};
}

void Qv_FormatHTMLColour(ULONG colour, char *out) {
  const Qv_RGB8 c = Qv_ColourWordToRGB(colour);
  std::snprintf(out, 8, "#%02lX%02lX%02lX", static_cast<unsigned long>(c.r), static_cast<unsigned long>(c.g),
                static_cast<unsigned long>(c.b));
}

BOOL Qv_ParseHTMLColour(const char *text, ULONG *colour) {
  if (!text) return FALSE;
  if (*text == '#') ++text;
  const size_t length = std::strlen(text);
  // The digits are tested before strtoul, which would also accept spaces, a sign or 0x. Shorter
  // text counts as the low digits: "#FF" is 0000FF, pure blue. On failure *colour stays as it was.
  if (length == 0 || length > 6 || std::strspn(text, "0123456789abcdefABCDEF") != length) return FALSE;
  const ULONG value = static_cast<ULONG>(std::strtoul(text, nullptr, 16));
  // The text is red-green-blue, the colour word blue-green-red.
  *colour = (value & 0xFF) << 16 | (value & 0xFF00) | value >> 16;
  return TRUE;
}

// Example: 0.5 with gamma 1/2.2 and scale 1 gives 0.73 x 255, shown as 186.
LONG Qv_FloatToShown8(float value, float gamma, float scale) {
  const double scaled = static_cast<double>(value) * scale;
  if (!(scaled > 0) || !std::isfinite(scaled)) return 0;
  const double shown = std::pow(scaled, static_cast<double>(gamma)) * 255;
  if (!(shown < 255)) return 255;  // also NaN from a strange gamma
  return shown < 1 ? 0 : static_cast<LONG>(shown);
}

float Qv_Shown8ToFloat(LONG value, float gamma, float scale) {
  if (gamma == 0) gamma = 1;
  if (scale == 0) scale = 1;
  const double base = Clamp(value, 0, 255) / 255.0;
  return static_cast<float>(std::pow(base, 1.0 / gamma) / scale);
}

Qv_ColourFieldKind Qv_ColourFieldKindOf(const char *kind) {
  static const struct {
    const char *name;
    Qv_ColourFieldKind kind;
  } kKinds[] = {{"HS", Qv_FieldHS},   {"HW", Qv_FieldHW}, {"HSV", Qv_FieldHSV}, {"HSV2", Qv_FieldHSV2},
                {"HK", Qv_FieldHK},   {"HV", Qv_FieldHV}, {"SV", Qv_FieldSV}};
  if (!kind) return Qv_FieldNone;
  for (const auto &k : kKinds) {
    if (std::strcmp(k.name, kind) == 0) return k.kind;
  }
  return Qv_FieldNone;
}

ULONG Qv_ColourFieldPixel(Qv_ColourFieldKind kind, LONG column, LONG row, LONG width, LONG height,
                          LONG currentHue) {
  width = std::max<LONG>(width, 1);
  height = std::max<LONG>(height, 1);
  // A field one pixel wide or high has no span to divide: it counts as two.
  const LONG w1 = std::max<LONG>(width - 1, 1);
  const LONG hue = row * 360 / height;
  Qv_RGB8 c{0, 0, 0};
  switch (kind) {
    case Qv_FieldHS:
    case Qv_FieldHW: c = Qv_HSVToRGB(hue, (w1 - column) * 255 / w1, 255); break;
    case Qv_FieldHSV: {
      // Fields narrower than three pixels have no half: they show the
      // black-to-colour half only.
      const LONG half = std::max<LONG>(w1 / 2, 1);
      // With width 101, half is 50: column 25 has value 127, column 50 the full colour, column 75
      // saturation 127, column 100 white. An odd w1 leaves a last column past 2 x half, held at
      // saturation 0.
      c = column < half ? Qv_HSVToRGB(hue, 255, column * 255 / half)
                        : Qv_HSVToRGB(hue, std::max<LONG>(2 * half - column, 0) * 255 / half, 255);
      break;
    }
    case Qv_FieldHSV2: c = Qv_HSVToRGB(hue, (w1 - column) * 255 / w1, column * 255 / w1); break;
    case Qv_FieldHK: c = Qv_HSVToRGB(hue, 255, column * 255 / w1); break;
    case Qv_FieldSV:
      c = Qv_HSVToRGB(currentHue, column * 255 / w1, 255 - row * 255 / std::max<LONG>(height - 1, 1));
      break;
    default: return 0;
  }
  return Qv_RGBToColourWord(c.r, c.g, c.b);
}

BOOL Qv_ColourFieldMarker(Qv_ColourFieldKind kind, ULONG colour, LONG width, LONG height, LONG *x, LONG *y) {
  const Qv_RGB8 c = Qv_ColourWordToRGB(colour);
  const Qv_HSV hsv = Qv_RGBToHSV(c.r, c.g, c.b);
  const LONG w1 = std::max<LONG>(width - 1, 0);
  LONG mx = 0, my = hsv.h * height / 360;
  switch (kind) {
    case Qv_FieldHS:
    case Qv_FieldHW: mx = (255 - hsv.s) * w1 / 255; break;
    case Qv_FieldHV:
    case Qv_FieldHK: mx = hsv.v * w1 / 255; break;
    case Qv_FieldSV:
      mx = hsv.s * w1 / 255;
      // Value 0 gives my equal to height, one row below the field; the clamp at the end brings it
      // back to the last row.
      my = (255 - hsv.v) * height / 255;
      break;
    case Qv_FieldHSV:
      // Fully saturated colours and black lie in the left half, placed by value; the rest lie in
      // the right half, placed by saturation. With width 101, s 127 and v 255 give 25 + 50 = 75,
      // the column Qv_ColourFieldPixel paints with that saturation.
      mx = (hsv.s == 255 || hsv.v == 0) ? (hsv.v * w1 / 255) / 2 : (255 - hsv.s) * w1 / 255 / 2 + w1 / 2;
      break;
    // Black has saturation 0, which alone would put it at the right edge with white; it belongs in
    // column 0, where the value is 0.
    case Qv_FieldHSV2: mx = (hsv.s == 0 && hsv.v == 0) ? 0 : (255 - hsv.s) * w1 / 255; break;
    default: return FALSE;
  }
  *x = mx;
  *y = Clamp(my, 0, std::max<LONG>(height - 1, 0));
  return TRUE;
}
