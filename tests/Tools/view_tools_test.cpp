// The colour picker and the magnify tool on an image in a headless view:
// the picked pixel at several zooms, the planes and the reporting the
// picker's mode chooses, and the zoom and scroll of magnify drags.
#include <gtest/gtest.h>

#include "Tools/tool_testutil.h"
#include "Vls/Tools/ColourPickerTool.h"
#include "Vls/Tools/MagnifyTool.h"
#include "Vls/lib/record/image.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"

namespace {

using tooltest::kLeft;
using tooltest::kRight;

void Collect(IPTR user, ULONG, ULONG, IPTR *values) { reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]); }

class PickerTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    picker = Keep(Qv_CreateObject("ColourPickerTool", QvTAG_Done));
    ASSERT_NE(picker, 0u);
    Qv_DoMethod(picker, Qv_SelectObject, 0);
    Qv_AddCallBackNotify(picker, Qv_ColourPicked, Qv_EveryValue, Collect, reinterpret_cast<IPTR>(&reported));
  }
  // Every pixel of the shown image and of its base planes has its own
  // colour: shown (6x, 8y, 7), base (200, x, y).
  void Paint() {
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) {
        if (image->depth == 8) {
          image->data_single[y][x] = UBYTE(6 * x);
          image->undo_single[y][x] = UBYTE(y);
          continue;
        }
        image->data_r[y][x] = UBYTE(6 * x), image->data_g[y][x] = UBYTE(8 * y), image->data_b[y][x] = 7;
        image->undo_r[y][x] = 200, image->undo_g[y][x] = UBYTE(x), image->undo_b[y][x] = UBYTE(y);
      }
  }
  static ULONG Word(ULONG r, ULONG g, ULONG b) { return r | g << 8 | b << 16; }
  static ULONG Global() {
    return Word(Qv_ImageBase->GlobalColour[0], Qv_ImageBase->GlobalColour[1], Qv_ImageBase->GlobalColour[2]);
  }
  void Pick(LONG x, LONG y) {
    Press(x, y);
    Release(x, y);
  }
  ULONG picker = 0;
  std::vector<IPTR> reported;
};

TEST_F(PickerTest, PicksThePixelUnderThePointerAtEveryZoom) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Paint();
  EXPECT_EQ(Qv_DoMethod(picker, Qv_GetToolUsesBrush), 0u);
  struct Case {
    LONG zoom, x, y;
  };
  // At 50 % a window pixel covers two image columns and rows: even points.
  for (const Case &c : {Case{100, 7, 3}, Case{200, 11, 9}, Case{400, 5, 2}, Case{50, 16, 12}}) {
    SCOPED_TRACE(c.zoom);
    Zoom(c.zoom);
    Pick(c.x, c.y);
    EXPECT_EQ(Global(), Word(6 * c.x, 8 * c.y, 7));
  }
  // Held, the picker follows the pointer; let go, it stops.
  Zoom(200);
  Press(2, 2);
  MoveTo(9, 4);
  EXPECT_EQ(Global(), Word(54, 32, 7));
  Release(9, 4);
  MoveTo(3, 3);
  EXPECT_EQ(Global(), Word(54, 32, 7));
}

TEST_F(PickerTest, TheModeChoosesThePlanesAndTheReport) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Paint();
  Qv_DoMethod(picker, Qv_SetColourPickerMode, QvPicker_BasePlanes);
  Pick(5, 6);
  EXPECT_EQ(Global(), Word(200, 5, 6));  // under the layers

  Qv_DoMethod(picker, Qv_SetColourPickerMode, QvPicker_Report);
  Pick(7, 8);
  EXPECT_EQ(Global(), Word(200, 5, 6));  // the paint colour stays
  EXPECT_EQ(reported, std::vector<IPTR>{Word(42, 64, 7)});

  // A grey image reports its value in all three bytes.
  CloseImage();
  ASSERT_NO_FATAL_FAILURE(Show(8));
  Paint();
  reported.clear();
  Pick(5, 6);
  EXPECT_EQ(reported, std::vector<IPTR>{Word(30, 30, 30)});
}

TEST(MagnifyDragZoom, FollowsTheDragWithinItsLimits) {
  struct Case {
    LONG zoomed_width, dx, dy, image_width, start_zoom, fit_zoom, zoom;
  };
  const Case cases[] = {
      {400, 10, 0, 400, 100, 100, 107},   // 430 wide
      {400, 5, 5, 400, 100, 100, 107},    // both directions count
      {400, 0, 10, 400, 100, 100, 107},   // only a leftward drag zooms out
      {400, -10, 0, 400, 100, 50, 92},    // 370 wide
      {400, -10, 0, 400, 100, 100, 100},  // not below the start when it fits
      {400, -500, 0, 400, 100, 25, 25},   // not below the fit zoom
      {400, 2000, 0, 400, 100, 100, 800}, // never beyond 800 %
      {100, 20, 0, 400, 25, 50, 40},      // 160 wide from 25 %
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Qv_MagnifyDragZoom(c.zoomed_width, c.dx, c.dy, c.image_width, c.start_zoom, c.fit_zoom), c.zoom)
        << c.zoomed_width << " " << c.dx << "," << c.dy;
  }
}

class MagnifyTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    magnify = Keep(Qv_CreateObject("MagnifyTool", QvTAG_Done));
    ASSERT_NE(magnify, 0u);
    Qv_DoMethod(magnify, Qv_SelectObject, 0);
    ASSERT_NO_FATAL_FAILURE(Show());
  }
  LONG ZoomNow() const { return Qv_WordToLONG(Qv_DoMethod(view->head.handle, Qv_GetImageViewZoom)); }
  ULONG magnify = 0;
};

TEST_F(MagnifyTest, DragsZoomAboutThePressedPointAndPan) {
  Zoom(100);
  const ULONG rows = image->preview_rows;
  // A zoom drag 6 window pixels to the right: 18 zoomed pixels wider.
  Press(10, 8);
  const WORD x = WX(10), y = WY(8);
  ASSERT_TRUE(Qv_InjectMotion(Host(), WORD(x + 6), y, qv::platform::kStateButton1));
  Settle();
  EXPECT_EQ(ZoomNow(), (40 + 18) * 100 / 40);
  EXPECT_EQ(view->head.zoomed_width, 58);
  ASSERT_TRUE(Qv_InjectButton(Host(), WORD(x + 6), y, kLeft, FALSE, qv::platform::kStateButton1));
  Settle();
  EXPECT_EQ(image->preview_rows, rows);

  // Zoomed in, a pan drag moves the picture with the pointer.
  Zoom(800);
  ASSERT_GT(view->head.zoomed_width, view->head.visible_width + 12);
  const LONG sx = view->head.scroll_x, sy = view->head.scroll_y;
  const WORD px = WORD(view->head.box->X + view->head.scroll_x + 30), py = WORD(view->head.box->Y + view->head.scroll_y + 20);
  ASSERT_TRUE(Qv_InjectMotion(Host(), px, py, 0));
  ASSERT_TRUE(Qv_InjectButton(Host(), px, py, kRight, TRUE, 0));
  Settle();
  ASSERT_TRUE(Qv_InjectMotion(Host(), WORD(px - 12), WORD(py - 7), qv::platform::kStateButton3));
  Settle();
  ASSERT_TRUE(Qv_InjectButton(Host(), WORD(px - 12), WORD(py - 7), kRight, FALSE, qv::platform::kStateButton3));
  Settle();
  EXPECT_EQ(view->head.scroll_x, sx + 12);
  EXPECT_EQ(view->head.scroll_y, sy + 7);
  EXPECT_EQ(ZoomNow(), 800);
}

}  // namespace
