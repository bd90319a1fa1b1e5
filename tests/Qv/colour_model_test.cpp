// Colour arithmetic of the colour widgets: HSV in both directions, the HTML
// notation, float colours through gamma and scale, and the colour fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Qv/ColourModel.h"

namespace {

TEST(ColourModel, HsvToRgbFigures) {
  struct Case {
    LONG h, s, v, r, g, b;
  } cases[] = {
      {0, 0, 128, 128, 128, 128},    // grey whatever the hue
      {200, 0, 128, 128, 128, 128},
      {120, 255, 255, 0, 255, 0},
      {0, 255, 255, 255, 0, 0},
      {240, 255, 255, 0, 0, 255},
      {0, 255, -5, 0, 0, 0},         // a negative value counts as 0
  };
  for (const Case &c : cases) {
    const Qv_RGB8 rgb = Qv_HSVToRGB(c.h, c.s, c.v);
    EXPECT_EQ(rgb.r, c.r) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(rgb.g, c.g);
    EXPECT_EQ(rgb.b, c.b);
  }
}

// The model mixes with ((255 - a) x v x 257 + 1) >> 16: recomputed here
// for a hue inside a sector.
TEST(ColourModel, HsvToRgbInsideASector) {
  const LONG h = 90, s = 200, v = 180;
  const LONG f = (h % 60) * 256 / 60;
  const LONG p = ((255 - s) * v * 257 + 1) >> 16;
  const LONG q = ((255 - s * f / 256) * v * 257 + 1) >> 16;
  const Qv_RGB8 rgb = Qv_HSVToRGB(h, s, v);
  EXPECT_EQ(rgb.r, q);
  EXPECT_EQ(rgb.g, v);
  EXPECT_EQ(rgb.b, p);
  // Out-of-range hues wrap rather than reading past the six sectors.
  const Qv_RGB8 wrapped = Qv_HSVToRGB(360 + h, s, v);
  EXPECT_EQ(wrapped.r, rgb.r);
  EXPECT_EQ(wrapped.b, rgb.b);
}

TEST(ColourModel, RgbToHsvFigures) {
  Qv_HSV red = Qv_RGBToHSV(255, 0, 0);
  EXPECT_EQ(red.h, 0);
  EXPECT_EQ(red.s, 255);
  EXPECT_EQ(red.v, 255);
  Qv_HSV black = Qv_RGBToHSV(0, 0, 0);
  EXPECT_EQ(black.h, 0);
  EXPECT_EQ(black.s, 0);
  Qv_HSV blue = Qv_RGBToHSV(0, 0, 255);
  EXPECT_EQ(blue.h, 240);
  // Magenta-ish red: the hue of a negative sector wraps to the top.
  Qv_HSV pink = Qv_RGBToHSV(255, 0, 128);
  EXPECT_EQ(pink.h, static_cast<LONG>((1 + (127.0 / 255.0 - 1) / 6) * 360));  // 329
  EXPECT_EQ(pink.s, 255);
}

TEST(ColourModel, HtmlTextBothWays) {
  char text[8];
  Qv_FormatHTMLColour(0x000000FF, text);
  EXPECT_STREQ(text, "#FF0000");
  Qv_FormatHTMLColour(0xAB123456, text);  // high bits never reach the text
  EXPECT_STREQ(text, "#563412");
  ULONG colour = 0;
  ASSERT_TRUE(Qv_ParseHTMLColour("#00FF80", &colour));
  EXPECT_EQ(colour, 0x0080FF00u);
  ASSERT_TRUE(Qv_ParseHTMLColour("ff", &colour));
  EXPECT_EQ(colour, 0x00FF0000u);
  for (const char *bad : {"", "#", "#GG0000", "#1234567", "#12 456"}) {
    EXPECT_FALSE(Qv_ParseHTMLColour(bad, &colour)) << bad;
  }
}

TEST(ColourModel, ColourWordHighBitsStayOut) {
  const Qv_RGB8 c = Qv_ColourWordToRGB(0xFF00FF10);
  EXPECT_EQ(c.r, 0x10);
  EXPECT_EQ(c.g, 0xFF);
  EXPECT_EQ(c.b, 0x00);
  EXPECT_EQ(Qv_RGBToColourWord(300, -4, 17), 0x001100FFu);
}

TEST(ColourModel, FloatShownThroughGammaAndScale) {
  EXPECT_EQ(Qv_FloatToShown8(1.0f, 0.4545454f, 1.0f), 255);
  EXPECT_EQ(Qv_FloatToShown8(1.0f, 3.0f, 1.0f), 255);
  EXPECT_EQ(Qv_FloatToShown8(0.5f, 0.4545454f, 1.0f), 186);
  EXPECT_EQ(Qv_FloatToShown8(0.25f, 1.0f, 2.0f), 127);
  EXPECT_EQ(Qv_FloatToShown8(-1.0f, 0.4545454f, 1.0f), 0);
  EXPECT_EQ(Qv_FloatToShown8(NAN, 1.0f, 1.0f), 0);
  EXPECT_EQ(Qv_FloatToShown8(0.001f, 1.0f, 1.0f), 0);  // below one step
  // Picking back: (186 / 255) ^ 2.2 is about one half.
  EXPECT_NEAR(Qv_Shown8ToFloat(186, 0.4545454f, 1.0f), 0.5f, 0.01f);
  EXPECT_NEAR(Qv_Shown8ToFloat(255, 0.4545454f, 2.0f), 0.5f, 1e-6f);
  EXPECT_TRUE(std::isfinite(Qv_Shown8ToFloat(100, 0.0f, 0.0f)));
}

TEST(ColourModel, FieldPicturesAndMarkers) {
  // "HK": value rises to the right along the first row (hue 0, red).
  EXPECT_EQ(Qv_ColourFieldPixel(Qv_FieldHK, 0, 0, 64, 60, 0), 0x000000u);
  EXPECT_EQ(Qv_ColourFieldPixel(Qv_FieldHK, 63, 0, 64, 60, 0), 0x0000FFu);
  // "HSV": black, then the full colour at the middle, then white.
  EXPECT_EQ(Qv_ColourFieldPixel(Qv_FieldHSV, 0, 0, 65, 60, 0), 0x000000u);
  EXPECT_EQ(Qv_ColourFieldPixel(Qv_FieldHSV, 32, 0, 65, 60, 0), 0x0000FFu);
  EXPECT_EQ(Qv_ColourFieldPixel(Qv_FieldHSV, 64, 0, 65, 60, 0), 0xFFFFFFu);
  // "SV" shows the current hue: green at the top right.
  EXPECT_EQ(Qv_ColourFieldPixel(Qv_FieldSV, 63, 0, 64, 64, 120), 0x00FF00u);
  // Fields of one or two pixels and unknown kinds divide by nothing.
  for (LONG w : {1, 2}) {
    for (auto kind : {Qv_FieldHS, Qv_FieldHSV, Qv_FieldHSV2, Qv_FieldHK, Qv_FieldSV}) {
      Qv_ColourFieldPixel(kind, w - 1, 0, w, 1, 0);
    }
  }
  EXPECT_EQ(Qv_ColourFieldKindOf("HSV2"), Qv_FieldHSV2);
  EXPECT_EQ(Qv_ColourFieldKindOf("XY"), Qv_FieldNone);

  LONG x = -1, y = -1;
  ASSERT_TRUE(Qv_ColourFieldMarker(Qv_FieldHS, 0x00FF00, 100, 360, &x, &y));  // green: hue 120, S 255
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 120);
  ASSERT_TRUE(Qv_ColourFieldMarker(Qv_FieldSV, 0x000000, 100, 50, &x, &y));   // black: bottom row
  EXPECT_EQ(y, 49);
  EXPECT_FALSE(Qv_ColourFieldMarker(Qv_FieldNone, 0, 10, 10, &x, &y));
}

}  // namespace
