// The inspection panel: pixels of each depth read out as texts, HSV and
// colour box, positions outside the image are clamped, the exposure and
// gamma edits map to the image's settings, and the float group follows the
// depth of the active image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Qv/ColourBox.h"
#include "Qv/NumericEdit.h"
#include "Qv/StringEdit.h"
#include "Vls/Image.h"
#include "Vls/PlugIns/InspectionPlugin.h"
#include "Vls/image_testutil.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"

namespace {

using imgtest::BareRecord;

// One pixel's readout as the tests expect it: the three component texts, the html text, integer
// HSV and the box colour. The box value carries red in its low byte, so (255, 128, 0) is 0x0080FF
// while its html text is #FF8000.
struct Expected {
  const char *red, *green, *blue, *html;
  LONG hue, saturation, value;
  ULONG box;
};

// Texts are compared by content, and EXPECT is used throughout so that one wrong field doesn't
// hide the others of the same pixel.
void ExpectReadout(const Qv_PixelReadout &r, const Expected &e) {
  EXPECT_STREQ(r.red, e.red);
  EXPECT_STREQ(r.green, e.green);
  EXPECT_STREQ(r.blue, e.blue);
  EXPECT_STREQ(r.html, e.html);
  EXPECT_EQ(r.hue, e.hue);
  EXPECT_EQ(r.saturation, e.saturation);
  EXPECT_EQ(r.value, e.value);
  EXPECT_EQ(r.colourBox, e.box);
}

// Seeds html with the text that the grey and float cases expect back. Grey 77 would be #4D4D4D if
// html were built from its value, so a changed seed fails those cases.
Qv_PixelReadout Fresh() {
  Qv_PixelReadout r{};
  std::strcpy(r.html, "#000000");
  return r;
}

TEST(InspectionReadout, ReadsEachDepthAndClampsThePosition) {
  // Layer records: plain planes, no image thread.
  BareRecord colour(QvImageKind_ImageLayer), grey(QvImageKind_ImageLayer), hdr(QvImageKind_ImageLayer),
      single(QvImageKind_ImageLayer);
  // Width 5 and height 4 give columns 0..4 and rows 0..3. Depth 24 uses the data_r, data_g and
  // data_b planes, 8 uses data_single and 96 the float planes.
  ASSERT_TRUE(Qv_AllocImage(colour.get(), 5, 4, 24, 0));
  ASSERT_TRUE(Qv_AllocImage(grey.get(), 5, 4, 8, 0));
  ASSERT_TRUE(Qv_AllocImage(hdr.get(), 5, 4, 96, 0));
  ASSERT_TRUE(Qv_AllocImage(single.get(), 5, 4, 32, 0));
  // Planes are indexed row first: [2][0] is the pixel read at x 0, y 2. The next line fills the
  // bottom right corner, where (99, 99) must land.
  colour->data_r[2][0] = 255, colour->data_g[2][0] = 128, colour->data_b[2][0] = 0;
  colour->data_r[3][4] = 255, colour->data_g[3][4] = 0, colour->data_b[3][4] = 128;
  grey->data_single[1][3] = 77;
  // One component above 1, one inside the range and one below 0. The texts keep these values,
  // while HSV and the box use 255, 127 (127.5 cut down) and 0.
  hdr->fdata_r[0][1] = 2.0f, hdr->fdata_g[0][1] = 0.5f, hdr->fdata_b[0][1] = -0.25f;

  struct Case {
    const char *what;
    Qv_Image *image;
    LONG x, y;
    Expected e;
  } cases[] = {
      {"orange", colour.get(), 0, 2, {"R 255", "G 128", "B 0", "#FF8000", 30, 255, 255, 0x0080FFu}},
      {"left of the image reads column 0", colour.get(), -40, 2,
       {"R 255", "G 128", "B 0", "#FF8000", 30, 255, 255, 0x0080FFu}},
      // Hue 60 x (0 - 128) / 255 = -30 wraps to 330.
      {"below and right clamp to the corner", colour.get(), 99, 99,
       {"R 255", "G 0", "B 128", "#FF0080", 330, 255, 255, 0x8000FFu}},
      {"grey 77", grey.get(), 3, 1, {"R 77", "G 77", "B 77", "#000000", 0, 0, 77, 0x4D4D4Du}},
      // Float components beyond 0..1 are clamped for HSV and the box.
      // (255, 127, 0): hue 60 x 127 / 255 = 29.
      {"float", hdr.get(), 1, 0, {"R 2.000000", "G 0.500000", "B -0.250000", "#000000", 29, 255, 255, 0x007FFFu}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Qv_PixelReadout r = Fresh();
    ASSERT_TRUE(Qv__ReadPixel(c.image, c.x, c.y, &r));
    ExpectReadout(r, c.e);
  }
  // An image of depth 32 is refused, and the text put in beforehand must survive the refusal.
  Qv_PixelReadout r = Fresh();
  std::strcpy(r.red, "kept");
  EXPECT_FALSE(Qv__ReadPixel(single.get(), 0, 0, &r));
  EXPECT_STREQ(r.red, "kept");
}

// Results are cut to whole numbers. For (10, 20, 30) the spread is 20, so saturation is 255 x 20 /
// 30 = 170 and hue 240 - 60 x 10 / 20 = 210. Black and white have no spread, which would divide by
// zero, and must give hue 0 and saturation 0.
TEST(InspectionReadout, HSVInIntegers) {
  struct Case {
    LONG r, g, b, h, s, v;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},       {255, 255, 255, 0, 0, 255}, {0, 255, 0, 120, 255, 255},
      {0, 0, 255, 240, 255, 255}, {10, 20, 30, 210, 170, 30},  {200, 100, 150, 330, 127, 200},
  };
  for (const Case &c : cases) {
    LONG h, s, v;
    Qv__HSVOfRGB(c.r, c.g, c.b, &h, &s, &v);
    EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
  }
}

// From exposure 1 upwards the edit shows exposure - 1, so 3 shows 2. Below 1 it shows 1 - 1 /
// exposure, so 0.25 shows -3. The two halves meet at 0, and both directions are checked on the
// same pairs.
TEST(InspectionReadout, ExposureAndGammaMappings) {
  struct Exposure {
    float exposure, edit;
  } exposures[] = {{1.0f, 0.0f}, {0.5f, -1.0f}, {3.0f, 2.0f}, {0.25f, -3.0f}, {1.5f, 0.5f}};
  for (const Exposure &e : exposures) {
    EXPECT_FLOAT_EQ(Qv__ExposureToEdit(e.exposure), e.edit) << e.exposure;
    EXPECT_FLOAT_EQ(Qv__EditToExposure(e.edit), e.exposure) << e.edit;
  }
  // A result of 0 stands for text that gives no usable gamma: zero, negative, not a number, empty
  // or infinite. A null text, checked after the loop, gives the same.
  struct Gamma {
    const char *text;
    float gamma;
  } gammas[] = {{"2.2", 2.2f}, {"1", 1.0f}, {"0", 0.0f}, {"-1.5", 0.0f}, {"abc", 0.0f}, {"", 0.0f}, {"inf", 0.0f}};
  for (const Gamma &g : gammas) EXPECT_FLOAT_EQ(Qv__GammaFromText(g.text), g.gamma) << g.text;
  EXPECT_EQ(Qv__GammaFromText(nullptr), 0.0f);
}

class InspectionPanelTest : public shelltest::ProgramFixture {
 protected:
  // Makes a 6 x 3 image of the given depth and puts it in the program's image list without
  // activating it. Returns null if creation or allocation fails.
  Qv_Image *ListedImage(ULONG depth) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, 6, 3, depth, 0)) return nullptr;
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    return image;
  }
  // Counts the numeric edits in the panel's tree, which tells whether the float group is attached:
  // none for a 24-bit image, one for a float image.
  static ULONG FloatGroupMembers(ULONG panel) {
    std::vector<ULONG> found;
    shelltest::CollectByClass(panel, Qv_NumericEditClassID, &found);
    return ULONG(found.size());
  }
};

TEST_F(InspectionPanelTest, FollowsTheActiveImageAndItsPixels) {
  const ULONG panel = Qv_CreateObject("InspectionPlugin");
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(Qv_ImageBase->InspectionPanel, panel);
  Qv_Image *colour = ListedImage(24), *hdr = ListedImage(96);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(hdr, nullptr);
  colour->data_r[1][0] = 255, colour->data_g[1][0] = 128, colour->data_b[1][0] = 0;
  Qv_Image *root = Qv_ImageBase->RootImage;

  Qv_DoImageMethod(root, Qv_SetActiveImage, colour);
  EXPECT_EQ(FloatGroupMembers(panel), 0u);
  // The position is sent to the root image's handle, not to the panel. Column -3 clamps to 0, so
  // the box must show the pixel set above.
  Qv_DoNotify(Qv_GetImageHandle(root), Qv_ImageCursorPosition, LONG(-3), 1);
  std::vector<ULONG> boxes;
  shelltest::CollectByClass(panel, Qv_ColourBoxClassID, &boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Qv_DoMethod(boxes[0], Qv_GetColourBoxRGB), 0x0080FFu);

  // A float image at exposure 0.5 shows -1; typing 2 sets exposure 3.
  Qv_DoImageMethod(hdr, Qv_SetImageExposure, Qv_FloatToULONG(0.5f));
  // Going to the float image, away and back takes the float group out and in again; a group added
  // without being removed first would leave two edits.
  Qv_DoImageMethod(root, Qv_SetActiveImage, hdr);
  Qv_DoImageMethod(root, Qv_SetActiveImage, colour);
  Qv_DoImageMethod(root, Qv_SetActiveImage, hdr);
  std::vector<ULONG> edits;
  shelltest::CollectByClass(panel, Qv_NumericEditClassID, &edits);
  ASSERT_EQ(edits.size(), 1u);  // brought back once, not twice
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(edits[0], Qv_GetNumericValue)), -1.0f);
  // Floats travel through the method call as their bit pattern in a ULONG, hence the conversions
  // on both sides.
  Qv_DoMethod(edits[0], Qv_SetNumericValue, Qv_FloatToULONG(2.0f));
  EXPECT_FLOAT_EQ(hdr->exposure, 3.0f);

  // A gamma of 0 is refused; 2.5 is sent as its inverse.
  std::vector<ULONG> texts;
  shelltest::CollectByClass(panel, Qv_StringEditClassID, &texts);
  // The first string edit found in the panel is used as the gamma field, so this part depends on
  // the order in which the tree is walked.
  ASSERT_FALSE(texts.empty());
  const float before = hdr->inv_gamma;
  Qv_DoMethod(texts[0], Qv_SetStringEditText, "0");
  EXPECT_EQ(hdr->inv_gamma, before);
  Qv_DoMethod(texts[0], Qv_SetStringEditText, "2.5");
  EXPECT_FLOAT_EQ(hdr->inv_gamma, 0.4f);

  // Disposing the panel must clear its handle in the image base, or later users of the field would
  // address a dead object.
  Qv_DisposeObject(panel);
  EXPECT_EQ(Qv_ImageBase->InspectionPanel, 0u);
}

// Closing one of two open panels, in either order, leaves the other as the
// one the tools bring forward.
TEST_F(InspectionPanelTest, ClosingACopyKeepsTheOtherRecorded) {
  // With closeNewest the record has to go back from the copy to the first panel; without it the
  // record must stay on the copy. Closing the remaining panel then leaves 0 in both orders.
  for (bool closeNewest : {true, false}) {
    SCOPED_TRACE(closeNewest);
    const ULONG first = Qv_CreateObject("InspectionPlugin");
    const ULONG copy = Qv_CreateObject("InspectionPlugin");
    ASSERT_NE(first, 0u);
    ASSERT_NE(copy, 0u);
    Qv_DisposeObject(closeNewest ? copy : first);
    EXPECT_EQ(Qv_ImageBase->InspectionPanel, closeNewest ? first : copy);
    Qv_DisposeObject(closeNewest ? first : copy);
    EXPECT_EQ(Qv_ImageBase->InspectionPanel, 0u);
  }
}

}  // namespace
