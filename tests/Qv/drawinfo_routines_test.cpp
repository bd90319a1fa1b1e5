// The shared drawing routines that need no object: bevels, indents, colour
// fills, curves, turned text, pointers and pixel buffers.
#include <cstring>
#include <vector>

#include "Qv/DrawInfo.h"
#include "tests/host/draw_canvas.h"


namespace {

// Checks the drawing routines by their results: most tests draw into a small Canvas through its rp
// and read single pixels back. The DrawRoutines fixture ties a 40 x 30 canvas to a Qv_DrawInfo for
// the borders, fills and curves, while turned text makes its own canvas and the video buffer test
// needs none. The pointer tests swap the real pointer change for a hook that appends to
// gPointerCalls, so they clear that list after setting the hook and take the hook out again at the
// end.
constexpr ULONG kWhite = Rgb(255, 255, 255);
constexpr ULONG kBlack = 0;
constexpr ULONG kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0);

// The near-black background Rgb(9, 9, 9) differs from the pens under test, so an untouched pixel
// can be told from a black or white one. The pens are set after Qv_InitDrawInfo so that it cannot
// overwrite them.
class DrawRoutines : public ::testing::Test {
 protected:
  DrawRoutines() : canvas(40, 30, Rgb(9, 9, 9)) {
    Qv_InitDrawInfo(&di);
    di.rp = canvas.rp();
    // Direct pens hold the colour as 0x00BBGGRR, so 0x0000FF has only its red byte set.
    di.bevelPen1 = QvPEN_Direct | 0x0000FF;  // red
    di.bevelPen2 = QvPEN_Direct | 0x00FF00;  // green
  }
  ~DrawRoutines() override { Qv_CleanupDrawInfo(&di); }
  Canvas canvas;
  Qv_DrawInfo di;
};

TEST_F(DrawRoutines, BevelAndIndentColours) {
  // Box (5, 4) of 20 x 12: right 24, bottom 15.
  Qv_DrawBevel(&di, 5, 4, 20, 12);
  EXPECT_EQ(canvas.At(10, 4), kWhite);   // outer top: pen 2
  EXPECT_EQ(canvas.At(5, 10), kWhite);   // outer left
  EXPECT_EQ(canvas.At(24, 10), kBlack);  // outer right: pen 1
  EXPECT_EQ(canvas.At(10, 15), kBlack);  // outer bottom
  EXPECT_EQ(canvas.At(10, 5), kGreen);   // inner top: second bevel pen
  EXPECT_EQ(canvas.At(6, 10), kGreen);   // inner left
  EXPECT_EQ(canvas.At(23, 10), kRed);    // inner right: first bevel pen
  EXPECT_EQ(canvas.At(10, 14), kRed);    // inner bottom
  EXPECT_EQ(canvas.At(10, 10), Rgb(9, 9, 9));  // inside untouched
  EXPECT_EQ(canvas.At(4, 10), Rgb(9, 9, 9));   // outside untouched
  EXPECT_EQ(canvas.At(25, 10), Rgb(9, 9, 9));

  // The indent goes over the same box without clearing: both routines cover the same two rings, so
  // stale bevel pixels would fail these checks.
  Qv_DrawIndent(&di, 5, 4, 20, 12);
  EXPECT_EQ(canvas.At(10, 4), kRed);     // outer top: first bevel pen
  EXPECT_EQ(canvas.At(5, 10), kRed);
  EXPECT_EQ(canvas.At(24, 10), kWhite);  // outer right: pen 2
  EXPECT_EQ(canvas.At(10, 15), kWhite);
  EXPECT_EQ(canvas.At(10, 5), kBlack);   // inner top: pen 1
  EXPECT_EQ(canvas.At(6, 10), kBlack);
  EXPECT_EQ(canvas.At(23, 10), kGreen);  // inner right: second bevel pen
  EXPECT_EQ(canvas.At(10, 14), kGreen);
}

// Drawn in the caller's COMPLEMENT mode, the corner would turn from 9, 9, 9 to 246, 246, 246
// instead of white. The border therefore has to set its own mode and pens, then put the caller's
// back.
TEST_F(DrawRoutines, BordersKeepThePenAndMode) {
  SetABPenDrMd(canvas.rp(), 3, 0, COMPLEMENT);
  Qv_DrawBevel(&di, 0, 0, 10, 10);
  EXPECT_EQ(canvas.At(0, 0), kWhite);  // drawn, not inverted
  EXPECT_EQ(canvas.rp()->FgPen, 3u);
  EXPECT_EQ(GetDrMd(canvas.rp()), COMPLEMENT);
}

TEST_F(DrawRoutines, FillRectRGBTakesAColourWord) {
  // The rectangle is 4 wide and 5 high from (2, 3), so its last pixel is (2 + 4 - 1, 3 + 5 - 1) =
  // (5, 7); the next column and the next row stay background.
  Qv_FillRectRGB(&di, 2, 3, 4, 5, 0, 0x00102030);  // 0x00BBGGRR
  EXPECT_EQ(canvas.At(2, 3), Rgb(0x30, 0x20, 0x10));
  EXPECT_EQ(canvas.At(5, 7), Rgb(0x30, 0x20, 0x10));
  EXPECT_EQ(canvas.At(6, 7), Rgb(9, 9, 9));
  EXPECT_EQ(canvas.At(5, 8), Rgb(9, 9, 9));
  // A null context and one without an rp are both ignored. Pixel (0, 0) lies outside the first
  // fill, so it must still be background.
  Qv_FillRectRGB(nullptr, 0, 0, 5, 5, 0, 0);
  Qv_DrawInfo empty{};
  Qv_FillRectRGB(&empty, 0, 0, 5, 5, 0, 0);
  EXPECT_EQ(canvas.At(0, 0), Rgb(9, 9, 9));
}

TEST_F(DrawRoutines, BezierRunsFromEndToEndThroughTheMiddlePoint) {
  canvas.Clear(kWhite);
  SetAPen(canvas.rp(), 1);
  // Control point (2 x 20 - (4 + 36) / 2, 2 x 4 - (24 + 24) / 2) = (20, -16);
  // at t = 1/2 the terms are 4/4 + 20/2 + 36/4 = 20 and 24/4 - 16/2 + 24/4 = 4,
  // all whole, so the curve's middle is the middle point itself.
  Qv_DrawBezier(canvas.rp(), 4, 24, 20, 4, 36, 24, 16);
  EXPECT_EQ(canvas.At(4, 24), kBlack);
  EXPECT_EQ(canvas.At(36, 24), kBlack);
  EXPECT_EQ(canvas.At(20, 4), kBlack);
  // Ink in row 2 would mean the curve overshoots its middle point towards the control point at y =
  // -16.
  for (LONG x = 0; x < 40; ++x) EXPECT_NE(canvas.At(x, 2), kBlack) << x;
  // The control x of 20 is halfway between 4 and 36, so x moves evenly by 32 / 16 = 2 columns a
  // step. Separate points would leave every other column empty; the steps must be joined.
  for (LONG x = 4; x <= 36; ++x) {
    bool ink = false;
    for (LONG y = 0; y < 30; ++y) ink |= canvas.At(x, y) == kBlack;
    EXPECT_TRUE(ink) << x;
  }
}

TEST_F(DrawRoutines, ComplementBezierTwiceRestores) {
  // The fill varies with x + y, so a change shows against the neighbouring columns and rows.
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 40; ++x) Qv_FrameBufferRow(canvas.bm(), y)[x] = 0x00010203 * (x + y);
  std::vector<ULONG> before;
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 40; ++x) before.push_back(canvas.At(x, y));
  SetDrMd(canvas.rp(), COMPLEMENT);
  Qv_DrawBezier(canvas.rp(), 1, 1, 30, 20, 5, 28, 40);  // many steps: repeated points
  // Pixel (1, 1) is index 1 * 40 + 1 = 41. An even number of inversions at the start of the curve
  // would leave it as it was, so repeated points must not invert it again.
  EXPECT_EQ(canvas.At(1, 1), ~before[41] & 0x00FFFFFFu);
  Qv_DrawBezier(canvas.rp(), 1, 1, 30, 20, 5, 28, 40);
  size_t i = 0;
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 40; ++x) ASSERT_EQ(canvas.At(x, y), before[i++]) << x << "," << y;
}

TEST(DrawRotatedText, OnlyTwoHundredSeventyDegreesDraw) {
  Qv_Font *turned = Qv_OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14, TRUE);
  ASSERT_NE(turned, nullptr);
  Qv_FontMetrics metrics;
  Qv_GetFontMetrics(turned, &metrics);
  Canvas c(40, 120);
  c.rp()->Font = turned;
  SetABPenDrMd(c.rp(), 1, 2, JAM1);
  Move(c.rp(), 10, 20);
  Qv_DrawRotatedText(c.rp(), "Tools", 5, 90);
  Qv_DrawRotatedText(c.rp(), "Tools", 5, 0);
  EXPECT_EQ(c.CountNot(kWhite), 0);

  // Turned by 270 degrees the text runs downwards: its length counts along y and the font height
  // along x, both from the pen position (10, 20).
  const LONG width = Qv_FontTextLength(turned, "Tools", 5);
  Qv_DrawRotatedText(c.rp(), "Tools", 5, 270);
  int ink = 0;
  for (LONG y = 0; y < 120; ++y) {
    for (LONG x = 0; x < 40; ++x) {
      if (c.At(x, y) == kWhite) continue;
      ++ink;
      ASSERT_TRUE(x >= 10 && x < 10 + metrics.Height && y >= 20 && y < 20 + width) << x << "," << y;
    }
  }
  // Without a minimum of ink the box check above would pass on an empty canvas.
  EXPECT_GT(ink, 20);
  EXPECT_EQ(c.rp()->TextFont, nullptr);  // the text font is put back
  Qv_CloseFont(turned);
}

TEST(DrawVideoData, RowsAreRoundedToSixteenBytes) {
  UBYTE *buffer = reinterpret_cast<UBYTE *>(1);
  ULONG bytesPerRow = 0;
  void *record = Qv__AllocVideoData(nullptr, 10, 4, 24, &buffer, &bytesPerRow);
  ASSERT_NE(record, nullptr);
  // Ten pixels of 24 bits take 30 bytes, rounded up to 32.
  EXPECT_EQ(bytesPerRow, 32u);
  EXPECT_EQ(*static_cast<UBYTE **>(record), buffer);
  // Writes (10 + 16) * 4 * 3 + 1024 = 1336 bytes, more than the 32 * 4 = 128 of the rows, because
  // the allocation includes room beyond them.
  std::memset(buffer, 0, (10 + 16) * 4 * 3 + 1024);  // all of it is there
  Qv__FreeVideoData(record);
  Qv__FreeVideoData(nullptr);
  // A size that cannot be allocated gives no record. The buffer variable still holds the freed
  // address from above, so the null check shows that failure resets it.
  EXPECT_EQ(Qv__AllocVideoData(nullptr, 0xFFFFFFFF, 0xFFFFFFFF, 32, &buffer, &bytesPerRow), nullptr);
  EXPECT_EQ(buffer, nullptr);
}

std::vector<std::pair<Window *, ULONG>> gPointerCalls;
void RecordPointer(Window *window, ULONG shape) { gPointerCalls.push_back({window, shape}); }

TEST(DrawPointers, NumbersChooseShapesAndRepeatsPostNothing) {
  EXPECT_EQ(Qv_PointerShapeOf(6), Qv_PointerShapeOf(5));
  EXPECT_EQ(Qv_PointerShapeOf(5), QvPOINTER_SizeWE);
  EXPECT_EQ(Qv_PointerShapeOf(12), QvPOINTER_SizeNWSE);
  EXPECT_EQ(Qv_PointerShapeOf(11), QvPOINTER_SizeNESW);
  EXPECT_EQ(Qv_PointerShapeOf(99), QvPOINTER_Arrow);
  EXPECT_STREQ(Qv_PointerShapeName(Qv_PointerShapeOf(2)), "watch");
  EXPECT_STREQ(Qv_PointerShapeName(Qv_PointerShapeOf(0)), "left_ptr");

  // Only two distinct addresses are needed. No real Window lives there, so nothing may read
  // through these pointers.
  alignas(8) char storage[2][16];
  Window *a = reinterpret_cast<Window *>(storage[0]);
  Window *b = reinterpret_cast<Window *>(storage[1]);
  Qv_SetPointerHook(RecordPointer);
  gPointerCalls.clear();
  EXPECT_EQ(Qv_SetCursor(nullptr, 3), 0u);
  EXPECT_EQ(Qv_SetCursor(a, 6), 1u);
  EXPECT_EQ(Qv_SetCursor(a, 5), 1u);  // the same west-east pointer: nothing posted
  EXPECT_EQ(Qv_SetCursor(b, 5), 1u);  // another window has its own
  EXPECT_EQ(Qv_SetCursor(a, 3), 1u);
  std::vector<std::pair<Window *, ULONG>> expected = {
      {a, QvPOINTER_SizeWE}, {b, QvPOINTER_SizeWE}, {a, QvPOINTER_Crosshair}};
  EXPECT_EQ(gPointerCalls, expected);
  // Shapes are remembered by window address, and these addresses end with the test; a later window
  // at the same place must not inherit them.
  Qv_ForgetCursor(a);
  Qv_ForgetCursor(b);
  Qv_SetPointerHook(nullptr);
}

TEST(DrawPointers, BusyPointerNests) {
  Qv_SetPointerHook(RecordPointer);
  gPointerCalls.clear();
  EXPECT_EQ(Qv_ShowBusyCursor(FALSE), 0u);  // at 0 stays 0, arrow set
  EXPECT_EQ(Qv_ShowBusyCursor(TRUE), 1u);
  EXPECT_EQ(Qv_ShowBusyCursor(TRUE), 2u);
  EXPECT_EQ(Qv_ShowBusyCursor(FALSE), 1u);
  EXPECT_EQ(Qv_ShowBusyCursor(FALSE), 0u);
  // Five calls post four times: the step from 2 to 1 posts nothing because one busy request is
  // still held. The calls must balance, since the count outlives the test.
  std::vector<std::pair<Window *, ULONG>> expected = {{nullptr, QvPOINTER_Arrow},
                                                      {nullptr, QvPOINTER_Busy},
                                                      {nullptr, QvPOINTER_Busy},
                                                      {nullptr, QvPOINTER_Arrow}};
  EXPECT_EQ(gPointerCalls, expected);
  Qv_SetPointerHook(nullptr);
}

}  // namespace
