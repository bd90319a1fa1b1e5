// The colour widgets and the curve editor on a headless window: what the
// colour editor shows and announces (once) for 8-bit, HSV, HTML and float
// input, the colour field's picture, marker and picking, the swatch, and
// dragging and clamping in the curve editor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Qv/ColourBox.h"
#include "Qv/ColourEdit.h"
#include "Qv/ColourSpace.h"
#include "Qv/LUTEdit.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"
#include "text_fixture.h"

namespace {

struct Fired {
  std::vector<ULONG> colours;
  std::vector<std::vector<float>> floats;
};

void OnColour(IPTR user, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<Fired *>(user)->colours.push_back(static_cast<ULONG>(values[0]));
}
void OnFloat(IPTR user, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<Fired *>(user)->floats.push_back(
      {Qv_ULONGToFloat(values[0]), Qv_ULONGToFloat(values[2]), Qv_ULONGToFloat(values[4])});
}

class ColourWidgets : public textfixture::TextWindow {
 protected:
  ULONG Editor() {
    ULONG edit = Make("ColourEdit");
    Qv_AddCallBackNotify(edit, Qv_SetColourEditRGB, Qv_EveryValue, OnColour, reinterpret_cast<IPTR>(&fired));
    Qv_AddCallBackNotify(edit, Qv_SetColourEditFloat, Qv_EveryValue, OnFloat, reinterpret_cast<IPTR>(&fired));
    return edit;
  }
  ULONG Pixel(LONG x, LONG y) { return Qv_PixelToColor(Qv_FrameBufferRow(window->RPort->BitMap, y)[x] & 0xFFFFFF); }
  // Each step is handed over at once: the fixture reads the pointer's
  // place when it delivers.
  void Press(LONG x, LONG y) {
    Qv_InjectMotion(window, static_cast<WORD>(x), static_cast<WORD>(y), 0);
    Qv_InjectButton(window, static_cast<WORD>(x), static_cast<WORD>(y), 1, TRUE, 0);
    Deliver({target});
  }
  void MoveTo(LONG x, LONG y) {
    Qv_InjectMotion(window, static_cast<WORD>(x), static_cast<WORD>(y), qv::platform::kStateButton1);
    Deliver({target});
  }
  void Release(LONG x, LONG y) {
    Qv_InjectButton(window, static_cast<WORD>(x), static_cast<WORD>(y), 1, FALSE, qv::platform::kStateButton1);
    Deliver({target});
  }
  ULONG target = 0;
  Fired fired;
};

TEST_F(ColourWidgets, EditorShowsAndAnnouncesOnce) {
  const ULONG edit = Editor();
  EXPECT_EQ(Qv_DoMethod(edit, Qv_SetColourEditRGB, 0xAB0000FFu), 0xFFu);  // high bits stay out of blue
  EXPECT_EQ(fired.colours, std::vector<ULONG>{0xFF});
  // The parts show red: asking the editor what a part said changes nothing.
  EXPECT_EQ(Qv_DoMethod(edit, Qv_GetColourEditRGB), 0xFFu);

  fired.colours.clear();
  Qv_DoMethod(edit, Qv_ColourEditHTMLChanged, "#00FF80");
  EXPECT_EQ(fired.colours, std::vector<ULONG>{0x0080FF00u});
  Qv_DoMethod(edit, Qv_ColourEditHTMLChanged, "#zz");  // not a colour: ignored
  EXPECT_EQ(fired.colours.size(), 1u);

  fired.colours.clear();
  Qv_DoMethod(edit, Qv_ColourEditValueChanged, 255);
  Qv_DoMethod(edit, Qv_ColourEditSaturationChanged, 255);
  Qv_DoMethod(edit, Qv_ColourEditHueChanged, 120);
  EXPECT_EQ(Qv_DoMethod(edit, Qv_GetColourEditRGB), 0x00FF00u);
  Qv_DoMethod(edit, Qv_ColourEditRedChanged, 300);  // limited to 255
  EXPECT_EQ(Qv_DoMethod(edit, Qv_GetColourEditRGB), 0x00FFFFu);
  EXPECT_EQ(fired.colours.size(), 4u);
}

TEST_F(ColourWidgets, FloatColoursThroughGammaAndScale) {
  const ULONG edit = Editor();
  Qv_DoMethod(edit, Qv_SetColourEditFlags, Qv_ColourEditFloat);
  const IPTR one = Qv_FloatToULONG(1.0f), half = Qv_FloatToULONG(0.5f);
  Qv_DoMethod(edit, Qv_SetColourEditFloat, one, 0, half, 0, 0);
  EXPECT_EQ(Qv_DoMethod(edit, Qv_GetColourEditRGB), static_cast<ULONG>(186 << 8 | 255));
  ASSERT_EQ(fired.floats.size(), 1u);
  EXPECT_EQ(fired.floats[0], (std::vector<float>{1.0f, 0.5f, 0.0f}));
  EXPECT_TRUE(fired.colours.empty());
  Qv_DoMethod(edit, Qv_SetColourEditGamma, Qv_FloatToULONG(3.0f));
  EXPECT_EQ(Qv_DoMethod(edit, Qv_GetColourEditRGB) & 0xFF, 255u);  // full stays full whatever the gamma
  Qv_DoMethod(edit, Qv_SetColourEditScale, Qv_FloatToULONG(0.5f));
  EXPECT_EQ(Qv_DoMethod(edit, Qv_GetColourEditRGB) & 0xFF, static_cast<ULONG>(std::pow(0.5, 3.0) * 255));
  // Percent typed into a float field.
  fired.floats.clear();
  Qv_DoMethod(edit, Qv_ColourEditFloatBlueChanged, "250");
  ASSERT_EQ(fired.floats.size(), 1u);
  EXPECT_FLOAT_EQ(fired.floats[0][2], 2.5f);
}

TEST_F(ColourWidgets, FieldPictureMarkerAndPicking) {
  const ULONG field = Make("ColourSpace", Qv_SetColourSpaceKind, "SV");
  Place(field, 20, 40, 64, 64);
  Qv_DoMethod(field, Qv_SetColourSpaceRGB, 0x0000FF);  // red: the field is of the red hue
  Qv_DoMethod(field, Qv_DrawObject);
  EXPECT_EQ(Pixel(20 + 63, 40), 0x0000FFu);            // full saturation and value
  Qv_DoMethod(field, Qv_SetColourSpaceRGB, 0x00FF00);  // a new hue draws the whole field again
  EXPECT_EQ(Pixel(20 + 63, 40), 0x00FF00u);
  EXPECT_EQ(Pixel(20, 40), 0xFFFFFFu);

  // Taking the marker away leaves the bare picture.
  const ULONG bare = Pixel(20 + 63, 40 + 1), before = Pixel(20 + 63 - 2, 40 + 1);
  Qv_DoMethod(field, Qv_HideColourSpaceMarker);
  Qv_DoMethod(field, Qv_ShowColourSpaceMarker);
  Qv_DoMethod(field, Qv_HideColourSpaceMarker);
  EXPECT_EQ(Pixel(20 + 63, 40 + 1), bare);
  EXPECT_NE(Pixel(20 + 63 - 2, 40 + 1), before);  // that pixel was the marker's

  // A press picks the colour under the pointer.
  std::vector<ULONG> picked;
  Qv_AddCallBackNotify(field, Qv_SetColourSpaceRGB, Qv_EveryValue,
                       [](IPTR user, ULONG, ULONG, IPTR *v) {
                         reinterpret_cast<std::vector<ULONG> *>(user)->push_back(static_cast<ULONG>(v[0]));
                       },
                       reinterpret_cast<IPTR>(&picked));
  const ULONG under = Pixel(30, 90);
  Click(30, 90);
  Deliver({field});
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked.front(), under);
}

TEST_F(ColourWidgets, SwatchFillsItsBox) {
  const ULONG swatch = Make("ColourBox", Qv_SetColourBoxWidth, 30);
  Qv_DoMethod(swatch, Qv_AskObjectSize);
  EXPECT_EQ(Box(swatch)->MaxWidth, 30);
  EXPECT_EQ(Box(swatch)->MinHeight, 16);
  Place(swatch, 20, 40, 30, 20);
  Qv_DoMethod(swatch, Qv_SetColourBoxRGB, 0x123456);
  Qv_DoMethod(swatch, Qv_SetColourBoxGreen, 0x1FF);
  EXPECT_EQ(Qv_DoMethod(swatch, Qv_GetColourBoxGreen), 0xFFu);
  EXPECT_EQ(Pixel(35, 50), 0x12FF56u);
}

class CurveEditor : public ColourWidgets {
 protected:
  void SetUp() override {
    ColourWidgets::SetUp();
    lut = target = Make("LUTEdit");
    Place(lut, 20, 40, 68, 68);  // a 64 x 64 area inside the frame
    Qv_DoMethod(lut, Qv_DrawObject);
  }
  LONG MiddleX() { return Qv_DoMethod(lut, Qv_GetLUTEditMiddle) & 0xFFFF; }
  LONG MiddleY() { return static_cast<LONG>(Qv_DoMethod(lut, Qv_GetLUTEditMiddle) >> 16); }
  // The middle point's pixel: values map linearly onto the 64 x 64 area.
  LONG PixelX(LONG v) { return 22 + v * 63 / 255; }
  LONG PixelY(LONG v) { return 42 + 63 - v * 63 / 255; }
  ULONG lut = 0;
};

TEST_F(CurveEditor, StartsBentTowardItsMiddle) {
  EXPECT_EQ(MiddleX(), 127);
  EXPECT_EQ(MiddleY(), 200);
  EXPECT_EQ(Pixel(22, 42 + 63), 0x000000u);  // handle at the lower left corner
  EXPECT_EQ(Pixel(22 + 63, 42), 0x000000u);  // and at the upper right
  EXPECT_EQ(Pixel(PixelX(127), PixelY(200)), 0x000000u);
  EXPECT_EQ(Qv_DoMethod(lut, Qv_GetLUTEditTable), 0u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(lut, Qv_SetLUTEditEntry, 3, 9)), -1);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(lut, Qv_GetLUTEditEntry, 3)), -1);
}

TEST_F(CurveEditor, DragIsClampedToTheRanges) {
  // A press three pixels away starts nothing.
  Press(PixelX(127) + 3, PixelY(200));
  MoveTo(30, 50);
  Release(30, 50);
  EXPECT_EQ(MiddleX(), 127);
  // A press on the point drags it; far beyond the area it stays on the border.
  Press(PixelX(127), PixelY(200));
  MoveTo(300, 190);
  EXPECT_EQ(MiddleX(), 255);
  EXPECT_EQ(MiddleY(), 0);
  Release(300, 190);
  // The minimum counts: the point stays at or above it.
  Qv_DoMethod(lut, Qv_SetLUTEditMinX, 100);
  EXPECT_EQ(MiddleX(), 255);
  Press(22 + 63, 42 + 63);
  MoveTo(0, 42 + 63);
  Release(0, 42 + 63);
  EXPECT_EQ(MiddleX(), 100);
  // An empty range divides by nothing.
  Qv_DoMethod(lut, Qv_SetLUTEditMinX, 0);
  Qv_DoMethod(lut, Qv_SetLUTEditMaxX, 0);
  Qv_DoMethod(lut, Qv_SetLUTEditMaxY, -5);
  Qv_DoMethod(lut, Qv_DrawObject);
  Press(22, 42 + 63);
  MoveTo(40, 60);
  Release(40, 60);
  EXPECT_EQ(MiddleX(), 0);
}

}  // namespace
