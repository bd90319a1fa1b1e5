// The colour chooser panel on the whole program: what the user makes in
// its editor becomes the global colour (8-bit or float), a global colour
// made elsewhere shows in the editor and never comes back, and a new paint
// layer shows its own colour on the page of its image's depth.
#include <gtest/gtest.h>

#include "Qv/ColourEdit.h"
#include "Qv/FloatColour.h"
#include "Vls/PlugIns/ColourChooserPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"

namespace {

class ColourChooserTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    panel = Qv_CreateObject("ColourChooserPlugin");
    ASSERT_NE(panel, 0u);
    editor = Qv_GetColourChooserEditor(panel);
    ASSERT_NE(editor, 0u);
  }
  void TearDown() override {
    Qv_DisposeObject(panel);
    ProgramFixture::TearDown();
  }
  static Qv_Image *Root() { return Qv_ImageBase->RootImage; }
  static void SetGlobalFloat(float r, float g, float b) {
    const Qv_FloatColourWords w = Qv_PackFloatColour(r, g, b);
    Qv_DoImageMethod(Root(), Qv_SetGlobalColourFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
  }
  float EditorFloat(IPTR i) const { return Qv_ULONGToFloat(ULONG(Qv_DoMethod(editor, Qv_GetColourEditFloat, i))); }
  static ULONG GlobalWord() { return Qv_GlobalColourWord(Qv_ImageBase); }
  static float GlobalFloat(int i) { return Qv_ImageBase->GlobalFColour[i]; }
  ULONG panel = 0, editor = 0;
};

TEST_F(ColourChooserTest, EditingSetsTheGlobalColour) {
  // 8-bit page: the typed components and the HTML notation.
  Qv_DoMethod(editor, Qv_ColourEditRedChanged, 200);
  Qv_DoMethod(editor, Qv_ColourEditGreenChanged, 17);
  Qv_DoMethod(editor, Qv_ColourEditBlueChanged, 3);
  EXPECT_EQ(GlobalWord(), 0x0311C8u);
  Qv_DoMethod(editor, Qv_ColourEditHTMLChanged, "#102030");
  EXPECT_EQ(GlobalWord(), 0x302010u);

  // Float page: percents over 100 stay over 1.0.
  SetGlobalFloat(0, 0, 0);
  Qv_DoMethod(editor, Qv_SetColourEditFlags, Qv_ColourEditFloat);
  struct Case {
    ULONG id;
    const char *text;
    int component;
    float value;
  };
  const Case cases[] = {
      {Qv_ColourEditFloatRedChanged, "150", 0, 1.5f},
      {Qv_ColourEditFloatGreenChanged, "25", 1, 0.25f},
      {Qv_ColourEditFloatBlueChanged, "400", 2, 4.0f},
  };
  for (const Case &c : cases) {
    Qv_DoMethod(editor, c.id, c.text);
    EXPECT_FLOAT_EQ(GlobalFloat(c.component), c.value) << c.text;
  }
  EXPECT_EQ(GlobalWord(), 0x302010u) << "the float page leaves the 8-bit colour alone";
}

TEST_F(ColourChooserTest, AGlobalChangeShowsInTheEditorAndIsNotSentBack) {
  // 8-bit page.
  Qv_DoImageMethod(Root(), Qv_SetGlobalColourRGB, 0x112233);
  EXPECT_EQ(ULONG(Qv_DoMethod(editor, Qv_GetColourEditRGB)), 0x112233u);

  // Float page: a float colour shows exactly; an 8-bit colour set elsewhere
  // (a pick in an 8-bit image) neither shows as a rounded float nor comes
  // back as one.
  Qv_DoMethod(editor, Qv_SetColourEditFlags, Qv_ColourEditFloat);
  SetGlobalFloat(0.25f, 2.0f, 0.5f);
  EXPECT_FLOAT_EQ(EditorFloat(0), 0.25f);
  EXPECT_FLOAT_EQ(EditorFloat(1), 2.0f);
  EXPECT_FLOAT_EQ(EditorFloat(2), 0.5f);
  Qv_DoImageMethod(Root(), Qv_SetGlobalColourRGB, 0x445566);
  EXPECT_FLOAT_EQ(GlobalFloat(0), 0.25f);
  EXPECT_FLOAT_EQ(GlobalFloat(1), 2.0f);
  EXPECT_FLOAT_EQ(GlobalFloat(2), 0.5f);
  EXPECT_FLOAT_EQ(EditorFloat(1), 2.0f);

  // The panel stops listening when it goes.
  Qv_DisposeObject(panel);
  panel = 0;
  Qv_DoImageMethod(Root(), Qv_SetGlobalColourRGB, 0x010203);
  EXPECT_EQ(GlobalWord(), 0x010203u);
}

TEST_F(ColourChooserTest, ANewPaintLayerShowsItsColourOnThePageOfItsDepth) {
  Qv_DoImageMethod(Root(), Qv_SetGlobalColourRGB, 0x0A0B0C);
  SetGlobalFloat(0.5f, 0.5f, 0.5f);
  struct Case {
    ULONG depth;
    ULONG flags;
  };
  for (const Case &c : {Case{96, Qv_ColourEditFloat}, Case{24, 0}, Case{96, Qv_ColourEditFloat}}) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    ASSERT_TRUE(image && Qv_AllocImage(image, 4, 4, c.depth, 0));
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 4, 4, c.depth);
    Qv_Image *layer = image->paint_layer;
    ASSERT_NE(layer, nullptr);
    const UBYTE rgb[3] = {0x80, 0x40, 0x20};
    const float f[3] = {3.0f, 0.125f, 0.75f};
    std::memcpy(layer->colour, rgb, sizeof rgb);
    std::memcpy(layer->fcolour, f, sizeof f);
    image->inv_gamma = 0.5f;
    image->exposure = 2.0f;
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(Root(), Qv_SetActiveImage, image);
    EXPECT_EQ(ULONG(Qv_DoMethod(editor, Qv_GetColourEditFlags)), c.flags) << c.depth;
    if (c.flags) {
      for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(EditorFloat(i), f[i]) << c.depth;
      EXPECT_FLOAT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(editor, Qv_GetColourEditGamma))), 0.5f);
      EXPECT_FLOAT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(editor, Qv_GetColourEditScale))), 2.0f);
    } else {
      EXPECT_EQ(ULONG(Qv_DoMethod(editor, Qv_GetColourEditRGB)), 0x204080u) << c.depth;
    }
    // Showing the layer's colour is no pick: the global colour stays.
    EXPECT_EQ(GlobalWord(), 0x0A0B0Cu) << c.depth;
    EXPECT_FLOAT_EQ(GlobalFloat(0), 0.5f) << c.depth;
    Qv_DoImageMethod(Root(), Qv_SetActiveImage, nullptr);
    Qv_DoImageMethod(image, Qv_RemoveImageFromListMethod);
    Qv_DisposeImageObject(image);
  }
}

}  // namespace
