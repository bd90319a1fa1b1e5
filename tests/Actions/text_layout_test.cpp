// The text step's layout: glyphs and their advances against FreeType's own
// metrics of the same face, kerning, line ends, wrapping, alignment, the
// ink's bounding box against the drawn pixels, face fallback and the font
// cache that never drops a font in use.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Vls/Actions/textlayout.h"
#include "host/graphics/rastport.h"

namespace {

constexpr LONG kSize = 32;

std::string DejaVuFile() {
  char path[4096];
  return Qv_FindFontFile("DejaVu Sans", path, sizeof path) ? path : "";
}

// FreeType's own advance and kerning of characters of the face at the
// cell height, measured here without the layout.
class Reference {
 public:
  explicit Reference(const std::string &file) {
    ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, file.c_str(), 0, &face_) == 0;
    if (!ok_) return;
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(kSize) << 6, 0, 0};
    ok_ = FT_Request_Size(face_, &request) == 0;
  }
  ~Reference() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  bool ok() const { return ok_; }
  LONG Advance(ULONG c) {
    FT_Load_Char(face_, c, FT_LOAD_DEFAULT);
    return LONG((face_->glyph->advance.x + 32) >> 6);
  }
  LONG Kerning(ULONG a, ULONG b) {
    FT_Vector v{};
    FT_Get_Kerning(face_, FT_Get_Char_Index(face_, a), FT_Get_Char_Index(face_, b), FT_KERNING_DEFAULT, &v);
    return LONG(v.x >= 0 ? (v.x + 32) >> 6 : -((-v.x + 32) >> 6));
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    file = DejaVuFile();
    ASSERT_FALSE(file.empty()) << "DejaVu Sans is not installed";
    font = Qv__FindTextFont({file, kSize, 0, 1, 0});
    ASSERT_TRUE(font);
  }
  Qv_TextLayout Lay(const std::string &text, LONG width = 2000, ULONG align = QvTextAlign_Left) {
    return Qv__LayoutText(font, text.data(), text.size(), {10, 20, width, 400}, align);
  }
  // The text of each line.
  static std::vector<std::string> Lines(const Qv_TextLayout &layout, const std::string &text) {
    std::vector<std::string> lines;
    for (const Qv_TextLine &line : layout.lines) lines.push_back(text.substr(line.begin, line.end - line.begin));
    return lines;
  }
  std::string file;
  Qv_TextFontRef font;
};

TEST_F(TextLayout, PlacesOneGlyphPerCharacterAtFreeTypesAdvancesAndKerning) {
  Reference ref(file);
  ASSERT_TRUE(ref.ok());
  for (const std::string text : {"Hello, world", "AVATAR WAVE", "Tj\xC3\xA9t\xC3\xA9"}) {
    SCOPED_TRACE(text);
    const Qv_TextLayout layout = Lay(text);
    ASSERT_EQ(layout.lines.size(), 1u);
    // UTF-8: "é" is two bytes and one glyph.
    std::vector<ULONG> codes;
    for (size_t i = 0; i < text.size();) codes.push_back(Qv_NextCodepoint(text.data(), text.size(), i));
    ASSERT_EQ(layout.glyphs.size(), codes.size());
    LONG pen = 10;
    for (size_t g = 0; g < codes.size(); ++g) {
      if (g > 0) pen += ref.Kerning(codes[g - 1], codes[g]);
      EXPECT_EQ(layout.glyphs[g].x, pen) << g;
      EXPECT_EQ(layout.glyphs[g].baseline, layout.glyphs[0].baseline);
      pen += ref.Advance(codes[g]);
    }
    EXPECT_EQ(layout.lines[0].width, pen - 10);
  }
}

TEST_F(TextLayout, KerningPullsAVTogether) {
  Reference ref(file);
  ASSERT_TRUE(ref.ok());
  const LONG kern = ref.Kerning('A', 'V');
  ASSERT_LT(kern, 0) << "the face kerns A and V";
  const Qv_TextLayout kerned = Lay("AV"), apart = Lay("AH");
  EXPECT_EQ(kerned.glyphs[1].x - kerned.glyphs[0].x, ref.Advance('A') + kern);
  EXPECT_EQ(apart.glyphs[1].x - apart.glyphs[0].x, ref.Advance('A'));
}

TEST_F(TextLayout, EachLineEndBreaksOnce) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab\rc", {"ab", "c"}},
      {"ab\nc", {"ab", "c"}},
      {"ab\r\nc", {"ab", "c"}},
      {"ab\r\rc", {"ab", "", "c"}},
      {"ab\n\rc", {"ab", "", "c"}},
      {"ab\r\n\r\nc", {"ab", "", "c"}},
      {"ab\r\n", {"ab", ""}},
      {"\r", {"", ""}},
      {"", {""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const Qv_TextLayout layout = Lay(c.text);
    EXPECT_EQ(Lines(layout, c.text), c.lines);
    for (size_t i = 0; i < layout.lines.size(); ++i) EXPECT_EQ(layout.lines[i].top, 20 + LONG(i) * kSize);
    // Line ends have no glyph.
    size_t printable = 0;
    for (char ch : c.text) printable += ch != '\r' && ch != '\n';
    EXPECT_EQ(layout.glyphs.size(), printable);
  }
}

TEST_F(TextLayout, WrapsAfterBreakCharactersOrBeforeTheOverflowingOne) {
  const LONG hello_wo = Lay("hello wo").lines[0].width;
  struct Case {
    std::string text;
    LONG width;
    std::vector<std::string> lines;
  } cases[] = {
      // The space stays at the end of its line.
      {"hello world", hello_wo, {"hello ", "world"}},
      {"hello world", Lay("world").lines[0].width, {"hello ", "world"}},
      // Other break characters.
      {"one,two", Lay("one,tw").lines[0].width, {"one,", "two"}},
      {"a-b-cdef", Lay("a-b-cd").lines[0].width, {"a-b-", "cdef"}},
      // No break character: cut before the character that overflows.
      {"abcdefgh", Lay("abcd").lines[0].width, {"abcd", "efgh"}},
      // A box narrower than one character still takes one a line.
      {"xyz", 1, {"x", "y", "z"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    const Qv_TextLayout layout = Lay(c.text, c.width);
    EXPECT_EQ(Lines(layout, c.text), c.lines);
    for (const Qv_TextLine &line : layout.lines)
      if (line.end - line.begin > 1) {
        EXPECT_LE(line.width, c.width);
      }
  }
}

TEST_F(TextLayout, AlignsEachLineInTheBox) {
  const std::string text = "wide line\rs";
  for (ULONG align : {QvTextAlign_Left, QvTextAlign_Centre, QvTextAlign_Right}) {
    SCOPED_TRACE(align);
    const Qv_TextLayout layout = Lay(text, 300, align);
    ASSERT_EQ(layout.lines.size(), 2u);
    for (const Qv_TextLine &line : layout.lines) {
      const LONG free = 300 - line.width;
      const LONG expected = align == QvTextAlign_Left ? 10 : align == QvTextAlign_Centre ? 10 + free / 2 : 10 + free;
      EXPECT_EQ(line.x, expected);
      EXPECT_EQ(layout.glyphs[line.first_glyph].x, line.x);
    }
  }
}

// Draws a layout into a plane of the type and returns whether the ink box
// is tight: every drawn pixel inside, every edge touched.
template <class T>
void ExpectTightInk(const Qv_TextLayout &layout, LONG width, LONG height, std::vector<T> *pixels) {
  pixels->assign(size_t(width) * size_t(height), T(0));
  std::vector<T *> rows;
  for (LONG y = 0; y < height; ++y) rows.push_back(pixels->data() + size_t(y) * size_t(width));
  LONG changed[4];
  Qv__DrawTextLayout<T>(layout, rows.data(), width, height, 0, 0, height, changed);
  LONG box[4] = {width, height, -1, -1};
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (rows[y][x] > T(0)) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(box[i], layout.ink[i]) << i;
    EXPECT_EQ(changed[i], layout.ink[i]) << i;
  }
}

TEST_F(TextLayout, InkBoxIsTheDrawnPixelsBoundsAtBothDepths) {
  const std::string text = "Ink gj\r\xC3\x85ngstr\xC3\xB6m";
  const Qv_TextLayout layout = Lay(text, 300);
  ASSERT_LE(layout.ink[0], layout.ink[2]);
  std::vector<UBYTE> eight;
  std::vector<float> wide;
  ExpectTightInk(layout, 340, 120, &eight);
  ExpectTightInk(layout, 340, 120, &wide);
  // One drawing path: the float plane holds the 8-bit coverage over 255.
  for (size_t i = 0; i < eight.size(); ++i) ASSERT_NEAR(wide[i] * 255.0f, float(eight[i]), 0.01f) << i;
  // Drawing again adds coverage, saturating.
  std::vector<UBYTE *> rows;
  for (LONG y = 0; y < 120; ++y) rows.push_back(eight.data() + size_t(y) * 340);
  const std::vector<UBYTE> once = eight;
  LONG changed[4];
  Qv__DrawTextLayout<UBYTE>(layout, rows.data(), 340, 120, 0, 0, 120, changed);
  for (size_t i = 0; i < once.size(); ++i) ASSERT_EQ(eight[i], std::min(255, 2 * once[i])) << i;
}

TEST_F(TextLayout, NothingIsDrawnBelowTheBottomOrOutsideThePlane) {
  const Qv_TextLayout layout = Lay("Cut\rCut\rCut", 300);
  auto draw = [&](LONG bottom, std::vector<UBYTE> *pixels, LONG changed[4]) {
    pixels->assign(200 * 140, 0);
    std::vector<UBYTE *> rows;
    for (LONG y = 0; y < 140; ++y) rows.push_back(pixels->data() + size_t(y) * 200);
    // Moved left so that the first glyphs reach past the plane's edge.
    Qv__DrawTextLayout<UBYTE>(layout, rows.data(), 200, 140, -12, 0, bottom, changed);
  };
  std::vector<UBYTE> whole, cut;
  LONG all[4], changed[4];
  draw(140, &whole, all);
  EXPECT_EQ(all[0], 0);
  const LONG bottom = (all[1] + all[3]) / 2;
  draw(bottom, &cut, changed);
  LONG last = -1;
  for (LONG y = 0; y < 140; ++y)
    for (LONG x = 0; x < 200; ++x) {
      const size_t i = size_t(y) * 200 + size_t(x);
      ASSERT_EQ(cut[i], y < bottom ? whole[i] : 0) << x << "," << y;
      if (cut[i]) last = y;
    }
  EXPECT_EQ(changed[3], last);
}

TEST_F(TextLayout, CaretAndPointMapToEachOther) {
  const std::string text = "ab\rcd";
  const Qv_TextLayout layout = Lay(text, 300);
  for (size_t index = 0; index <= text.size(); ++index) {
    if (index == 3) continue;  // between the CR and 'c' is the same place as after the CR
    SCOPED_TRACE(index);
    LONG x, top;
    Qv__TextCaretPosition(layout, index, &x, &top);
    EXPECT_EQ(top, index <= 2 ? 20 : 20 + kSize);
    EXPECT_EQ(Qv__TextIndexAtPoint(layout, text.size(), x + 1, top + kSize / 2), index);
  }
  EXPECT_EQ(Qv__TextIndexAtPoint(layout, text.size(), 0, 1000), text.size());
  EXPECT_EQ(Qv__TextIndexAtPoint(layout, text.size(), 0, 0), 0u);
}

TEST(TextCharacters, StepOverWholeUtf8Characters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xFF";
  const std::vector<size_t> bounds = {0, 1, 3, 6, 10, 11, 12};
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    EXPECT_EQ(Qv__NextCharacter(text.data(), text.size(), bounds[i]), bounds[i + 1]);
    EXPECT_EQ(Qv__PreviousCharacter(text.data(), bounds[i + 1]), bounds[i]);
  }
  // A cut sequence is its bytes, one by one.
  size_t i = 0;
  EXPECT_EQ(Qv_NextCodepoint("\xE2\x82", 2, i), 0xE2u);
  EXPECT_EQ(i, 1u);
}

TEST(TextFonts, AMissingFaceFallsBackToFontconfigsBestMatch) {
  const Qv_TextFontRef font = Qv__FindTextFont({"No Such Face Qzx", kSize, 0, 1, 0});
  ASSERT_TRUE(font);
  char expected[4096];
  ASSERT_TRUE(Qv_FindFontFile("No Such Face Qzx", expected, sizeof expected));
  EXPECT_EQ(font->File(), expected);
  const std::string text = "Fallback";
  const Qv_TextLayout layout = Qv__LayoutText(font, text.data(), text.size(), {0, 0, 1000, 100}, 0);
  ASSERT_EQ(layout.glyphs.size(), text.size());
  for (const Qv_PlacedGlyph &g : layout.glyphs) EXPECT_GT(g.glyph->advance, 0);
  EXPECT_LE(layout.ink[0], layout.ink[2]);
  // A tab is a blank as wide as a space.
  EXPECT_EQ(font->Glyph('\t').advance, font->Glyph(' ').advance);
  EXPECT_EQ(font->Glyph('\t').coverage.size(), 0u);
}

TEST(TextFonts, TheCacheNeverDropsAFontInUse) {
  const std::string file = DejaVuFile();
  ASSERT_FALSE(file.empty());
  const Qv_TextFontRef held = Qv__FindTextFont({file, 11, 0, 1, 0});
  ASSERT_TRUE(held);
  const Qv_TextGlyph *glyph = &held->Glyph('Q');
  const std::vector<UBYTE> coverage = glyph->coverage;
  // More fonts than the cache keeps idle, none of them held.
  for (LONG size = 12; size < 24; ++size) ASSERT_TRUE(Qv__FindTextFont({file, size, 0, 1, 0}));
  EXPECT_LE(Qv__TextFontCacheCount(), 7u);
  // The held font is still the cached one, its glyph where it was.
  EXPECT_EQ(Qv__FindTextFont({file, 11, 0, 1, 0}), held);
  EXPECT_EQ(&held->Glyph('Q'), glyph);
  EXPECT_EQ(glyph->coverage, coverage);
  // The newest idle fonts stay; the oldest went.
  const Qv_TextFontRef newest = Qv__FindTextFont({file, 23, 0, 1, 0});
  EXPECT_EQ(newest.use_count(), 2);
  // Equal keys name one font; any field apart names another.
  EXPECT_NE(Qv__FindTextFont({file, 11, QvTextStyle_Bold, 1, 0}), held);
  EXPECT_NE(Qv__FindTextFont({file, 11, 0, 0, 0}), held);
  EXPECT_EQ(Qv__FindTextFont({"", 0, 0, 1, 0}), nullptr);
}

}  // namespace
