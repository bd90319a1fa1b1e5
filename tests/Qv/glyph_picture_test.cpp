// Glyphs and pictures drawn into a headless window's frame buffer: the
// arrow triangles where the glyph table puts them, the polygon fill in a
// direct colour and in the complement mode, the pens of selected and
// disabled glyphs, and ILBM pictures with their palette and colour 0.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Qv/BitMap.h"
#include "Qv/VectorImage.h"
#include "text_fixture.h"

namespace {

using PixelSet = std::set<std::pair<LONG, LONG>>;

class GlyphTest : public textfixture::TextWindow {
 protected:
  ULONG At(LONG x, LONG y) const { return Qv_FrameBufferRow(window->RPort->BitMap, y)[x] & 0xFFFFFF; }

  void Clear(ULONG pixel) {
    SetAPen(window->RPort, QvPEN_Direct | Qv_PixelToColor(pixel));
    SetDrMd(window->RPort, JAM1);
    RectFill(window->RPort, 0, 0, 200, 150);
  }

  // The pixels of the rectangle that are not the background.
  PixelSet Drawn(LONG x0, LONG y0, LONG x1, LONG y1, ULONG background) const {
    PixelSet drawn;
    for (LONG y = y0; y < y1; ++y) {
      for (LONG x = x0; x < x1; ++x) {
        if (At(x, y) != background) drawn.insert({x, y});
      }
    }
    return drawn;
  }
};

// A triangle's pixels, computed here independently: the points whose
// centre lies inside or on the triangle, plus the three corners.
PixelSet Triangle(LONG ax, LONG ay, LONG bx, LONG by, LONG cx, LONG cy) {
  auto side = [](LONG px, LONG py, LONG qx, LONG qy, LONG rx, LONG ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  PixelSet inside;
  for (LONG y = std::min({ay, by, cy}); y <= std::max({ay, by, cy}); ++y) {
    for (LONG x = std::min({ax, bx, cx}); x <= std::max({ax, bx, cx}); ++x) {
      const LONG s1 = side(ax, ay, bx, by, x, y), s2 = side(bx, by, cx, cy, x, y), s3 = side(cx, cy, ax, ay, x, y);
      if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) inside.insert({x, y});
    }
  }
  return inside;
}

// An 11 x 11 left arrow: a 4 x 8 triangle centred in the 9 x 9 box inside
// the one-pixel inset, all of it in pen 1 (black).
TEST_F(GlyphTest, LeftArrowFillsItsTriangleCentredInTheBox) {
  Clear(0xFFFFFF);
  const ULONG glyph = Make("VectorImage", Qv_SetVectorImageType, Qv_VectorArrowLeft, Qv_SetObjectWidth, 11,
                           Qv_SetObjectHeight, 11);
  Place(glyph, 20, 30, 11, 11);
  Qv_DoMethod(glyph, Qv_DrawObject);
  // Inner box (21, 31, 9, 9); x0 = 21 + (9 - 4) / 2 = 23, y0 = 31 + (9 - 8) / 2 = 31.
  const PixelSet expected = Triangle(27, 31, 23, 35, 27, 39);
  EXPECT_EQ(Drawn(15, 25, 40, 50, 0xFFFFFF), expected);
  for (const auto &[x, y] : expected) EXPECT_EQ(At(x, y), 0x000000u);
}

TEST_F(GlyphTest, GlyphPenFollowsSelectionBeforeDisabling) {
  struct Case {
    bool selected, disabled;
    ULONG pixel;
  };
  const Case cases[] = {{false, false, 0x000000}, {true, false, 0xFFFFFF}, {true, true, 0xFFFFFF},
                        {false, true, 0x808080}};
  for (const Case &c : cases) {
    Clear(0x336699);
    Qv__RenderVectorImage(&di, 50, 50, 8, 4, Qv_VectorArrowDown, c.selected, c.disabled);
    EXPECT_EQ(At(54, 51), c.pixel) << c.selected << c.disabled;
  }
}

// Collapse shows a minus, and the selected one a plus.
TEST_F(GlyphTest, ExpanderShowsMinusOrPlus) {
  for (bool selected : {false, true}) {
    Clear(0xFFFFFF);
    Qv__RenderVectorImage(&di, 40, 40, 10, 10, Qv_VectorCollapse, selected, FALSE);
    EXPECT_EQ(At(43, 45), 0u);                            // the horizontal bar
    EXPECT_EQ(At(45, 43) == 0u, selected) << selected;    // the vertical one
  }
}

TEST_F(GlyphTest, TriangleFillsInDirectColourAndComplementTwiceRestores) {
  Clear(0x204060);
  RastPort *rp = window->RPort;
  SetAPen(rp, QvPEN_Direct | 0x0000FF);  // 0x00BBGGRR red
  Qv_FillTriangle(rp, 3, 10, 10, 40, 20, 15, 45);
  // Everything inside is filled; the outline adds only pixels next to the
  // inside.
  const PixelSet inside = Triangle(10, 10, 40, 20, 15, 45);
  const PixelSet drawn = Drawn(0, 0, 60, 60, 0x204060);
  for (const auto &p : inside) EXPECT_TRUE(drawn.count(p)) << p.first << "," << p.second;
  for (const auto &[x, y] : drawn) {
    EXPECT_EQ(At(x, y), 0xFF0000u);
    bool near = false;
    for (LONG dy = -1; dy <= 1 && !near; ++dy) {
      for (LONG dx = -1; dx <= 1 && !near; ++dx) near = inside.count({x + dx, y + dy}) != 0;
    }
    EXPECT_TRUE(near) << x << "," << y;
  }

  Clear(0x204060);
  const std::vector<ULONG> before = Pixels();
  SetDrMd(rp, COMPLEMENT);
  Qv_FillTriangle(rp, 3, 10, 10, 40, 20, 15, 45);
  EXPECT_NE(At(20, 20), 0x204060u);
  Qv_FillTriangle(rp, 3, 10, 10, 40, 20, 15, 45);
  SetDrMd(rp, JAM1);
  EXPECT_EQ(Pixels(), before);
}

std::string FixturePath(const char *name) {
  const char *root = std::getenv("VC_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/ilbm/" + name;
}

TEST_F(GlyphTest, PictureDrawsItsPaletteAndColourZeroAsTheBackground) {
  Clear(0x000000);
  const std::string path = FixturePath("plain_16x2.iff");
  const ULONG picture = Make("BitMap", Qv_SetBitMapFile, path.c_str());
  ASSERT_NE(Qv_DoMethod(picture, Qv_GetBitMapDisplay), 0u);
  Qv_DoMethod(picture, Qv_AskObjectSize);
  EXPECT_EQ(Box(picture)->MinWidth, 16);
  EXPECT_EQ(Box(picture)->MinHeight, 2);
  Place(picture, 30, 40, 16, 2);
  Qv_DoMethod(picture, Qv_DrawObject);
  // Colour 0 of this picture is black (the first colour ppmtoilbm met);
  // it is drawn in pen 0, the window's face colour, unless the picture is
  // told to keep it.
  const ULONG face = Qv_ColorToPixel(Qv_HostColorTable()[0]);
  EXPECT_EQ(At(30, 40), face);
  EXPECT_EQ(At(31, 40), 0xFFFFFFu);
  Qv_DoMethod(picture, Qv_SetBitMapTransparency, 0);
  Qv_DoMethod(picture, Qv_DrawObject);
  EXPECT_EQ(At(30, 40), 0x000000u);
}

TEST_F(GlyphTest, DamagedOrMissingPicturesLeaveTheObjectEmpty) {
  for (const char *name : {"bad_truncated.iff", "bad_nine_planes.iff", "no_such_file.iff"}) {
    const std::string path = FixturePath(name);
    const ULONG picture = Make("BitMap", Qv_SetBitMapFile, path.c_str());
    EXPECT_EQ(Qv_DoMethod(picture, Qv_GetBitMapDisplay), 0u) << name;
    Qv_DoMethod(picture, Qv_AskObjectSize);
    EXPECT_EQ(Box(picture)->MinWidth, 0) << name;
  }
  // A name that would leave the data folder is not read.
  const ULONG outside = Make("BitMap", Qv_SetBitMapFile, "Data/../../etc/passwd");
  EXPECT_EQ(Qv_DoMethod(outside, Qv_GetBitMapDisplay), 0u);
}

// The caller's BitMap stays the caller's: disposing the picture object
// leaves it alone (the address sanitizer would see a second free).
TEST_F(GlyphTest, CallersBitMapIsNeverFreed) {
  BitMap *own = AllocBitMap(8, 8, 32, BMF_CLEAR, nullptr);
  ASSERT_NE(own, nullptr);
  BitMap *mask = AllocBitMap(8, 8, 1, BMF_CLEAR, nullptr);
  const ULONG picture = Qv_CreateObject("BitMap", Qv_SetBitMapDisplay, own, Qv_SetBitMapMask, mask);
  const ULONG sharer = Qv_CreateObject("BitMap");
  EXPECT_EQ(Qv_DoMethod(sharer, Qv_ShareBitMap, picture), 1u);
  EXPECT_EQ(Qv_DoMethod(sharer, Qv_GetBitMapDisplay), reinterpret_cast<IPTR>(own));
  Qv_DisposeObject(sharer);
  Qv_DisposeObject(picture);
  Qv_FrameBufferRow(own, 7)[7] = 1;  // still ours
  FreeBitMap(own);
  FreeBitMap(mask);
}

// The pictures the program ships are written at build time and read back.
TEST_F(GlyphTest, ShippedPicturesLoad) {
  for (const char *name : {"Data/Images/ToolBar/New", "Data/Images/DidYouKnow.iff", "Data/Images/FolderContracted.iff",
                           "Qv_Images:ToolBar/Open"}) {
    const ULONG picture = Make("BitMap", Qv_SetBitMapFile, name);
    EXPECT_NE(Qv_DoMethod(picture, Qv_GetBitMapDisplay), 0u) << name;
  }
}

}  // namespace
