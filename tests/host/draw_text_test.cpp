// Text drawing, measuring and fitting with a font loaded by file, so that
// sizes do not depend on the fonts installed.
#include <cstring>

#include "tests/host/draw_canvas.h"


namespace {

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class DrawText : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Qv_OpenFontFile(kFontFile, 16, FALSE);
    rotated = Qv_OpenFontFile(kFontFile, 16, TRUE);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(rotated, nullptr);
    Qv_GetFontMetrics(font, &metrics);
  }
  void TearDown() override {
    Qv_CloseFont(font);
    Qv_CloseFont(rotated);
  }
  // True when every pixel that differs from `background` lies inside
  // [x0, x1) x [y0, y1), and at least `least` of them do.
  static ::testing::AssertionResult InkOnlyIn(const Canvas &c, ULONG background, LONG x0, LONG y0, LONG x1, LONG y1,
                                              int least) {
    int inside = 0;
    for (LONG y = 0; y < c.height(); ++y) {
      for (LONG x = 0; x < c.width(); ++x) {
        if (c.At(x, y) == background) continue;
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return ::testing::AssertionFailure() << "ink at " << x << "," << y;
        ++inside;
      }
    }
    if (inside < least) return ::testing::AssertionFailure() << "only " << inside << " pixels of ink";
    return ::testing::AssertionSuccess();
  }
  Qv_Font *font = nullptr;
  Qv_Font *rotated = nullptr;
  Qv_FontMetrics metrics{};
};

TEST_F(DrawText, MetricsAndMeasuring) {
  EXPECT_GE(metrics.Height, 16);
  EXPECT_LE(metrics.Height, 22);
  EXPECT_EQ(metrics.Height, metrics.Ascent + metrics.Descent);
  Canvas c(8, 8);
  Qv_SetRastPortFont(c.rp(), font);
  EXPECT_EQ(c.rp()->TxHeight, metrics.Height);
  const WORD w = TextLength(c.rp(), "W", 1);
  const WORD i = TextLength(c.rp(), "i", 1);
  EXPECT_GT(w, i);
  EXPECT_GT(i, 0);
  EXPECT_EQ(TextLength(c.rp(), "WiW", 3), 2 * w + i);
  EXPECT_EQ(TextLength(c.rp(), "", 0), 0);
  EXPECT_EQ(Qv_FontTextLength(rotated, "WiW", 3), 2 * w + i);
}

TEST_F(DrawText, TextFitCountsWholeCharacters) {
  Canvas c(8, 8);
  Qv_SetRastPortFont(c.rp(), font);
  const UWORD w = TextLength(c.rp(), "W", 1);
  const UWORD ww = TextLength(c.rp(), "Wi", 2);
  EXPECT_EQ(TextFit(c.rp(), "Wii", 3, nullptr, nullptr, 1, w - 1, 20), 0u);
  EXPECT_EQ(TextFit(c.rp(), "Wii", 3, nullptr, nullptr, 1, w, 20), 1u);
  EXPECT_EQ(TextFit(c.rp(), "Wii", 3, nullptr, nullptr, 1, ww, 20), 2u);
  EXPECT_EQ(TextFit(c.rp(), "Wii", 3, nullptr, nullptr, 1, 1000, 20), 3u);
  EXPECT_EQ(TextFit(c.rp(), "Wii", 0, nullptr, nullptr, 1, 1000, 20), 0u);
  // "é" is two bytes: a fit never ends inside it.
  const char *accent = "W\xC3\xA9W";
  const UWORD we = TextLength(c.rp(), accent, 3);
  EXPECT_EQ(TextFit(c.rp(), accent, 4, nullptr, nullptr, 1, we, 20), 3u);
  EXPECT_EQ(TextFit(c.rp(), accent, 4, nullptr, nullptr, 1, we - 1, 20), 1u);
  // Bytes that are no UTF-8 measure as Latin-1 characters, never fail.
  EXPECT_GT(TextLength(c.rp(), "\xE9\xFF\xC3", 3), 0);
}

TEST_F(DrawText, GlyphsStayInsideTheMeasuredBox) {
  for (ULONG mode : {JAM1, JAM2}) {
    Canvas c(200, 60);
    Qv_SetRastPortFont(c.rp(), font);
    SetABPenDrMd(c.rp(), 1, QvPEN_Direct | 0x00FF00, mode);  // black on green
    const char *text = "Quick Jig, (gypsy) |";
    const LONG length = static_cast<LONG>(std::strlen(text));
    const LONG width = TextLength(c.rp(), text, static_cast<UWORD>(length));
    Move(c.rp(), 10, 20);
    Text(c.rp(), text, static_cast<UWORD>(length));
    EXPECT_EQ(c.rp()->cp_x, 10 + width);
    EXPECT_EQ(c.rp()->cp_y, 20);
    EXPECT_TRUE(InkOnlyIn(c, kWhite, 10, 20, 10 + width, 20 + metrics.Height, 50));
    const int black = c.Count([](LONG, LONG, ULONG p) { return p == 0; });
    EXPECT_GT(black, 20);
    // Anti-aliased edges mix the two colours channel by channel: black over
    // white stays grey, black over green keeps red and blue at 0.
    const int mixedWrong = c.Count([mode](LONG, LONG, ULONG p) {
      const ULONG r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      return mode == JAM1 ? !(r == g && g == b) : p != kWhite && (r != 0 || b != 0);
    });
    EXPECT_EQ(mixedWrong, 0);
    if (mode == JAM2) {
      // The text cell is filled with the background pen.
      EXPECT_EQ(c.At(10, 20), Rgb(0, 255, 0));
      EXPECT_EQ(c.At(10 + width - 1, 20 + metrics.Height - 1), Rgb(0, 255, 0));
    } else {
      EXPECT_EQ(c.Count([](LONG, LONG, ULONG p) { return p == Rgb(0, 255, 0); }), 0);
    }
    Rectangle damage;
    ASSERT_TRUE(Qv_TakeDamage(c.rp(), &damage));
    EXPECT_EQ(damage.MinX, 10);
    EXPECT_EQ(damage.MaxY, 20 + metrics.Height - 1);
  }
}

TEST_F(DrawText, RotatedTextHasTheTransposedBox) {
  Canvas c(60, 200);
  Qv_SetRastPortFont(c.rp(), rotated);
  SetABPenDrMd(c.rp(), 1, 2, JAM1);
  const char *text = "Layers 42";
  const LONG width = Qv_FontTextLength(rotated, text, 9);
  Move(c.rp(), 20, 150);
  Text(c.rp(), text, 9);
  EXPECT_EQ(c.rp()->cp_y, 150 - width);  // the text runs upwards
  EXPECT_TRUE(InkOnlyIn(c, kWhite, 20, 150 - width, 20 + metrics.Height, 150, 40));
  // The first letter sits at the bottom: the lowest ink is near the start.
  int lowInk = 0;
  for (LONG y = 150 - 12; y < 150; ++y)
    for (LONG x = 20; x < 20 + metrics.Height; ++x) lowInk += c.At(x, y) != kWhite;
  EXPECT_GT(lowInk, 5);
}

TEST_F(DrawText, ClippedTextWritesNothingOutsideTheClip) {
  Canvas c(100, 40);
  Qv_SetRastPortFont(c.rp(), font);
  SetABPenDrMd(c.rp(), 1, 2, JAM2);
  Qv_SetClipRect(c.rp(), 15, 0, 30, 40);
  Move(c.rp(), -20, 30);  // also partly outside the frame buffer
  Text(c.rp(), "WWWWWWWWWW", 10);
  EXPECT_TRUE(InkOnlyIn(c, kWhite, 15, 30, 30, 40, 1));
}

TEST(DrawTextDefault, DefaultFontComesFromFontconfig) {
  Qv_Font *font = Qv_DefaultFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, Qv_DefaultFont());
  EXPECT_FALSE(Qv_IsFontRotated(font));
  EXPECT_TRUE(Qv_IsFontRotated(Qv_DefaultRotatedFont()));
  RastPort rp;
  InitRastPort(&rp);
  EXPECT_GT(TextLength(&rp, "Hello", 5), 10);  // without a font of its own: the default
  EXPECT_EQ(Qv_OpenFontFile("/nonexistent/font.ttf", 12, FALSE), nullptr);
  SetFont(&rp, nullptr);
}

}  // namespace
