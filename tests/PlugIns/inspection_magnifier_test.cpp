// The inspection panel's magnifier in a panel window on the headless
// window system: a pointer report scrolls the magnified image so the
// pixel sits in its middle (clamped at the image's edges), the marker's
// outline sits on that pixel's cell, and every other pixel of the
// magnifier shows the image (no marker left behind); a stroke's changes
// leave it in place; a far zoom of the image's own view drops the
// magnifier to 100 %; the values read out follow pixels changed under a
// pointer that stays, and the HTML page follows the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Qv/ColourBox.h"
#include "Qv/Pages.h"
#include "Qv/Text.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/InspectionPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/graphics/rastport.h"
#include "Vls/lib/convert/scale.h"
#include "panel_fixture.h"
#include "shell/TransformReqs.h"
#include "tests/shell/shell_testutil.h"

namespace {

using panelfixture::PanelTest;

constexpr LONG kWidth = 40, kHeight = 30, kFactor = 6;
constexpr ULONG kBlack = 0x000000, kWhite = 0xFFFFFF;

// Every pixel its own colour: red from x, green from y.
ULONG ColourAt(LONG x, LONG y) { return ULONG(6 * x + 10) << 16 | ULONG(8 * y + 10) << 8 | 0x40; }

class MagnifierTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    panel = Qv_CreateObject("InspectionPlugin");
    ASSERT_NE(panel, 0u);
    ULONG group = 0;
    window = PanelTest::OpenPanelWindow({panel}, &group);
    ASSERT_NE(window, 0u);
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    ASSERT_TRUE(image && Qv_AllocImage(image, kWidth, kHeight, 24, 0));
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        const ULONG c = ColourAt(x, y);
        image->data_r[y][x] = image->undo_r[y][x] = UBYTE(c >> 16);
        image->data_g[y][x] = image->undo_g[y][x] = UBYTE(c >> 8);
        image->data_b[y][x] = image->undo_b[y][x] = UBYTE(c);
      }
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
    ASSERT_TRUE(shelltest::WaitUntil([this] { return Qv_PinActiveImage().get() == image; }));
    ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
  }

  // A pointer report as a view sends it, taken on the panel's thread.
  void Point(LONG x, LONG y) {
    Qv_DoNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), Qv_ImageCursorPosition, x, y);
    ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
  }

  ULONG Pixel(LONG x, LONG y) const {
    const BitMap *bm = Qv_WindowHostWindow(window)->RPort->BitMap;
    return Qv_FrameBufferRow(bm, y)[x] & 0xFFFFFF;
  }

  // Image pixel (x, y) given the colour 0xRRGGBB.
  void SetImagePixel(LONG x, LONG y, ULONG rgb) {
    image->data_r[y][x] = UBYTE(rgb >> 16);
    image->data_g[y][x] = UBYTE(rgb >> 8);
    image->data_b[y][x] = UBYTE(rgb);
  }

  // Where image pixel (x, y) begins in the magnifier's box as it is
  // scrolled now.
  struct Magnified {
    LONG left, top;
  };
  static Magnified MagnifiedAt(ULONG group, const Qv_ObjectBox *box, LONG x, LONG y) {
    const LONG sx = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX));
    const LONG sy = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualY));
    return {box->X + kFactor * x - sx, box->Y + kFactor * y - sy};
  }

  ULONG panel = 0, window = 0;
  Qv_Image *image = nullptr;
};

TEST_F(MagnifierTest, CentresOnTheReportedPixelWithTheMarkerOnIt) {
  const Qv_ImageView *view = Qv_GetInspectionMagnifierView(panel);
  const ULONG group = Qv_GetInspectionMagnifierGroup(panel);
  ASSERT_TRUE(view && group);
  EXPECT_EQ(view->head.image, image);
  EXPECT_EQ(view->head.zoomed_width, kFactor * kWidth);
  const Qv_ObjectBox *box = panelfixture::Box(group);
  ASSERT_NE(box, nullptr);
  // The magnifier keeps (about) its square whatever the zoomed image's size.
  EXPECT_NEAR(box->Width, Qv_InspectionMagnifierSide, 2);
  EXPECT_NEAR(box->Height, Qv_InspectionMagnifierSide, 2);

  struct Case {
    const char *what;
    LONG x, y;    // reported
    LONG px, py;  // the pixel inspected
  } cases[] = {
      {"the middle", 20, 15, 20, 15},
      {"the top-left corner", 0, 0, 0, 0},
      {"its neighbour, the magnifier not scrolled", 2, 1, 2, 1},
      {"the far corner", 39, 29, 39, 29},
      {"left of the image reads column 0", -7, 12, 0, 12},
      {"back in the middle", 21, 14, 21, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Point(c.x, c.y);
    const LONG w = box->Width, h = box->Height;
    const LONG sx = std::clamp<LONG>(kFactor * c.px - w / 2, 0, kFactor * kWidth - w);
    const LONG sy = std::clamp<LONG>(kFactor * c.py - h / 2, 0, kFactor * kHeight - h);
    const LONG left = box->X + kFactor * c.px - sx, top = box->Y + kFactor * c.py - sy;
    // The cell's inside shows the pixel; its edge is black, a white
    // outline lies around it.
    EXPECT_EQ(Pixel(left + 2, top + 3), ColourAt(c.px, c.py));
    EXPECT_EQ(Pixel(left, top + 3), kBlack);
    EXPECT_EQ(Pixel(left + kFactor - 1, top + 2), kBlack);
    if (left > box->X) {
      EXPECT_EQ(Pixel(left - 1, top + 3), kWhite);
    }
    // Everywhere else the magnifier shows the image at six times its size
    // (the first column of a cell is left out: the display's column steps
    // may give it to the pixel before).
    LONG wrong = 0;
    for (LONG y = box->Y; y < box->Y + h; ++y)
      for (LONG x = box->X; x < box->X + w; ++x) {
        if (x >= left - 1 && x <= left + kFactor && y >= top - 1 && y <= top + kFactor) continue;
        if ((sx + x - box->X) % kFactor == 0) continue;
        const LONG ix = (sx + x - box->X) / kFactor, iy = (sy + y - box->Y) / kFactor;
        wrong += Pixel(x, y) != ColourAt(ix, iy);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(MagnifierTest, FarZoomOfTheImagesViewDropsTheMagnifierTo100Percent) {
  auto *main = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(main, nullptr);
  image->current_view = main;
  const Qv_ImageView *view = Qv_GetInspectionMagnifierView(panel);
  ASSERT_NE(view, nullptr);
  // The image's view is zoomed as its menu does, on its window's thread,
  // which tells the root image of the new zoom; the magnifier follows on
  // its own window's thread.
  const auto zoom_main = [&](LONG percent) {
    Qv_DoImageViewMethod(main, Qv_SetImageViewZoom, percent, 0);
    ASSERT_TRUE(Qv_SyncWindowObject(main->head.window, panelfixture::kWait));
    ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
  };
  struct Step {
    LONG mainPercent, magnifierWidth;
  } steps[] = {{300, kWidth}, {200, kFactor * kWidth}, {800, kWidth}, {100, kFactor * kWidth}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.mainPercent);
    ASSERT_NO_FATAL_FAILURE(zoom_main(s.mainPercent));
    EXPECT_EQ(view->head.zoomed_width, s.magnifierWidth);
  }
  // At 100 % the pixel still sits where it is reported.
  ASSERT_NO_FATAL_FAILURE(zoom_main(400));
  Point(10, 5);
  // The image is smaller than the magnifier now: it sits where the view
  // was placed.
  const Qv_ObjectBox *box = view->head.box;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Pixel(box->X + 10, box->Y + 5), ColourAt(10, 5));
  // The lines through its row and column stop short of it.
  EXPECT_EQ(Pixel(box->X + 10, box->Y + 5 + 4), kBlack);
  EXPECT_EQ(Pixel(box->X + 10 + 4, box->Y + 5), kBlack);
  EXPECT_EQ(Pixel(box->X + 10 + 1, box->Y + 5), ColourAt(11, 5));
}

// A stroke over the inspected pixel tells of its changed pixels as it goes:
// the magnifier keeps its place and its marker meanwhile.
TEST_F(MagnifierTest, AStrokesChangesKeepTheMagnifierInPlace) {
  const ULONG group = Qv_GetInspectionMagnifierGroup(panel);
  const Qv_ObjectBox *box = panelfixture::Box(group);
  ASSERT_NE(box, nullptr);
  Point(20, 15);
  Qv_DoNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), Qv_ToolDragging, 1);
  const LONG sx = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX));
  const LONG sy = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualY));
  ASSERT_GT(sx, 0);
  ASSERT_GT(sy, 0);
  const LONG left = box->X + kFactor * 20 - sx, top = box->Y + kFactor * 15 - sy;
  for (LONG x = 18; x <= 22; ++x) {
    Qv_ModifiedImageData(image, x - 2, 13, x + 2, 17);
    ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
    ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX)), sx) << x;
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualY)), sy) << x;
    EXPECT_EQ(Pixel(left, top + 3), kBlack) << "no marker at " << x;
    EXPECT_EQ(Pixel(left + 2, top + 3), ColourAt(20, 15)) << x;
  }
}

// A change of the whole image (a filter, a new exposure) is shown in the
// magnifier at once, with the pointer where it was, the marker kept on top.
TEST_F(MagnifierTest, AWholeImageChangeIsShownWithoutAPointerMove) {
  const ULONG group = Qv_GetInspectionMagnifierGroup(panel);
  const Qv_ObjectBox *box = panelfixture::Box(group);
  ASSERT_NE(box, nullptr);
  Point(20, 15);
  const LONG sx = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX));
  const auto [left, top] = MagnifiedAt(group, box, 20, 15);
  constexpr ULONG kNew = 0x2080C0;
  for (LONG y = 0; y < kHeight; ++y)
    for (LONG x = 0; x < kWidth; ++x) SetImagePixel(x, y, kNew);
  Qv_ModifiedAllImageData(image);
  EXPECT_TRUE(panelfixture::WaitFor([&] {
    Qv_SyncWindowObject(window, panelfixture::kWait);
    return Pixel(left + 2, top + 3) == kNew && Pixel(box->X + 3, box->Y + 3) == kNew;
  })) << std::hex << Pixel(left + 2, top + 3);
  EXPECT_EQ(Pixel(left, top + 3), kBlack) << "the marker is drawn again";
  EXPECT_EQ(Pixel(left - 1, top + 3), kWhite);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX)), sx);
}

// A finished edit of the pixels under the magnifier (a layer hidden or
// deleted, a stroke let go) is shown once the root image tells of it.
TEST_F(MagnifierTest, AFinishedEditIsShownWithoutAPointerMove) {
  const ULONG group = Qv_GetInspectionMagnifierGroup(panel);
  const Qv_ObjectBox *box = panelfixture::Box(group);
  ASSERT_NE(box, nullptr);
  Point(20, 15);
  const auto [left, top] = MagnifiedAt(group, box, 21, 15);
  constexpr ULONG kNew = 0x30A050;
  SetImagePixel(21, 15, kNew);
  Qv_ModifiedImageData(image, 21, 15, 21, 15);
  Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_LayerEdited, image);
  EXPECT_TRUE(panelfixture::WaitFor([&] {
    Qv_SyncWindowObject(window, panelfixture::kWait);
    return Pixel(left + 2, top + 3) == kNew;
  })) << std::hex << Pixel(left + 2, top + 3);
}

// The values under a pointer that stays are read again when the pixels
// change under it: after a finished edit (a step undone, a layer hidden)
// and after a change of the whole image, as the magnifier shows them.
TEST_F(MagnifierTest, TheReadoutFollowsPixelsChangedUnderAStillPointer) {
  std::vector<ULONG> boxes;
  shelltest::CollectByClass(panel, Qv_ColourBoxClassID, &boxes);
  ASSERT_EQ(boxes.size(), 1u);
  const auto shown = [&] { return ULONG(Qv_DoMethod(boxes[0], Qv_GetColourBoxRGB)); };
  // The colour box holds 0xBBGGRR.
  const auto boxed = [](ULONG rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; };
  Point(20, 15);
  ASSERT_EQ(shown(), boxed(ColourAt(20, 15)));
  const struct {
    const char *change;
    ULONG colour;
    void (*tell)(Qv_Image *);
  } changes[] = {
      {"a finished edit", 0x30A050,
       [](Qv_Image *edited) {
         Qv_ModifiedImageData(edited, 20, 15, 20, 15);
         Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_LayerEdited, edited);
       }},
      {"a change of the whole image", 0x6010E0, [](Qv_Image *edited) { Qv_ModifiedAllImageData(edited); }},
  };
  for (const auto &c : changes) {
    SCOPED_TRACE(c.change);
    SetImagePixel(20, 15, c.colour);
    c.tell(image);
    EXPECT_TRUE(panelfixture::WaitFor([&] {
      Qv_SyncWindowObject(window, panelfixture::kWait);
      return shown() == boxed(c.colour);
    })) << std::hex << shown();
  }
}

// On the HTML page the colour's text follows the pointer: what the page
// shows after a pointer report is what a whole new drawing of the panel
// shows.
TEST_F(MagnifierTest, TheHtmlPageShowsTheValueUnderThePointer) {
  std::vector<ULONG> pages, texts;
  shelltest::CollectByClass(panel, Qv_PagesClassID, &pages);
  ASSERT_EQ(pages.size(), 1u);
  const IPTR show[] = {Qv_PostAsyncMethod, pages[0], Qv_SetActivePage, 2};
  ASSERT_TRUE(Qv_DoAsyncMethodN(window, show, 4));
  Point(5, 5);
  Point(30, 20);
  shelltest::CollectByClass(panel, Qv_TextClassID, &texts);
  ULONG html = 0;
  for (ULONG text : texts) {
    const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(text, Qv_GetLabel));
    if (label && label[0] == '#') html = text;
  }
  ASSERT_NE(html, 0u);
  char expected[16];
  std::snprintf(expected, sizeof expected, "#%06X", unsigned(ColourAt(30, 20)));
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(html, Qv_GetLabel)), expected);
  const Qv_ObjectBox *box = panelfixture::Box(Qv_GetParentObject(html));
  ASSERT_TRUE(box && box->Width > 0 && box->Height > 0);
  const auto grab = [&] {
    std::vector<ULONG> shown;
    for (LONG y = box->Y; y < box->Y + box->Height; ++y)
      for (LONG x = box->X; x < box->X + box->Width; ++x) shown.push_back(Pixel(x, y));
    return shown;
  };
  const std::vector<ULONG> reported = grab();
  const IPTR redraw[] = {Qv_PostAsyncMethod, panel, Qv_DrawObject};
  ASSERT_TRUE(Qv_DoAsyncMethodN(window, redraw, 3));
  ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
  EXPECT_TRUE(reported == grab()) << "the page still shows the text of the pixel before";
}

// A quarter turn of the image: the magnifier shows the turned image at
// six times its size (not at 100 %), and a report still centres its pixel.
TEST_F(MagnifierTest, AQuarterTurnKeepsTheMagnifiersFactor) {
  const Qv_ImageView *view = Qv_GetInspectionMagnifierView(panel);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Qv__TransformImage(image, 0, 0, 0, 0, 90, 0, 0, QvScale_NotSmooth), 0u);
  ASSERT_EQ(image->width, ULONG(kHeight));
  EXPECT_TRUE(panelfixture::WaitFor([&] {
    Qv_SyncWindowObject(window, panelfixture::kWait);
    return view->head.zoomed_width == kFactor * kHeight && view->head.zoomed_height == kFactor * kWidth;
  })) << view->head.zoomed_width << " x " << view->head.zoomed_height;
  // The turned image's pixel (x, y) was the fixture's (y, height - 1 - x)
  // or (width - 1 - y, x), whichever way the turn went: its colour is one
  // of the two.
  Point(10, 20);
  const ULONG group = Qv_GetInspectionMagnifierGroup(panel);
  const Qv_ObjectBox *box = panelfixture::Box(group);
  ASSERT_NE(box, nullptr);
  const ULONG shown = Pixel(box->X + box->Width / 2 + 2, box->Y + box->Height / 2 + 2);
  EXPECT_TRUE(shown == ColourAt(20, kHeight - 1 - 10) || shown == ColourAt(kWidth - 1 - 20, 10)) << std::hex << shown;
}

}  // namespace
