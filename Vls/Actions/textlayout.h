// Text of the text step: fonts found by fontconfig and rendered by
// FreeType, a font cache whose fonts and glyphs stay alive while anyone
// holds them, the layout of a text in a box (UTF-8, line ends, wrapping,
// kerning, alignment) and its drawing into a layer's coverage plane, 8-bit
// and float through one template.
//
// Line ends: LF, CR and the pair CR LF each end one line. A line that is
// wider than the box breaks after its last space or one of + , - . : ; = ?,
// or, when it has none, before the character that overflows (a line always
// keeps at least one character); the break character stays on its line.
// Each line is one font size high (the font's cell: ascent plus descent).
//
// Faces: a name that starts with '/' is a font file. A face name fontconfig does not know falls back to its best match
// for the name, and to "DejaVu Sans" when that fails to load. A character
// the face lacks is taken from "DejaVu Sans" when that face has it.
//
// Threads: the cache and every font are safe to share; a font's glyphs never
// move or go while a Qv_TextFontRef to it is held.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/exec/types.h"

// Style bits of a font.
enum : ULONG {
  QvTextStyle_Bold = 1,
  QvTextStyle_Italic = 2,
  QvTextStyle_Underline = 4,
};

// How the lines sit in the box.
enum : ULONG {
  QvTextAlign_Left = 0,
  QvTextAlign_Centre = 1,
  QvTextAlign_Right = 2,
};

// What names a font in the cache: two keys are the same font when every
// field is equal (the face name compared exactly). `smooth` 0 renders
// without anti-aliasing.
struct Qv_TextFontKey {
  std::string face;
  LONG size = 0;  // cell height in pixels (ascent plus descent); also the line height
  ULONG style = 0;
  ULONG smooth = 1;
  ULONG extra = 0;  // kept with the key only
  bool operator==(const Qv_TextFontKey &other) const = default;
};

// One rendered character: its coverage (0 no ink .. 255 full) and where it
// sits against the pen on the baseline.
struct Qv_TextGlyph {
  ULONG index = 0;    // glyph index in its face (kerning)
  ULONG face = 0;     // 0 the font's face, 1 the fallback face
  LONG advance = 0;   // pixels to the next pen position
  LONG left = 0;      // bitmap offset right of the pen
  LONG top = 0;       // bitmap top above the baseline
  LONG width = 0, rows = 0;
  std::vector<UBYTE> coverage;  // rows x width
};

// The largest font size in pixels a text may have (the smallest is 1).
inline constexpr LONG Qv_LargestTextSize = 4000;

class Qv_TextFont;
using Qv_TextFontRef = std::shared_ptr<Qv_TextFont>;

// The font of the key, from the cache or made; null when no face at all
// can be loaded or the size is outside 1..Qv_LargestTextSize. The cache keeps at most six
// fonts that nobody else holds: a font still held is never dropped.
Qv_TextFontRef Qv__FindTextFont(const Qv_TextFontKey &key);

// The families of the installed scalable faces, in byte order.
std::vector<std::string> Qv__TextFontFamilies();

// Fonts the cache holds now (held by callers or not).
size_t Qv__TextFontCacheCount();

class Qv_TextFont {
 public:
  ~Qv_TextFont();
  Qv_TextFont(const Qv_TextFont &) = delete;
  Qv_TextFont &operator=(const Qv_TextFont &) = delete;

  const Qv_TextFontKey &Key() const { return key_; }
  // The file the face was loaded from.
  const std::string &File() const { return file_; }
  LONG Ascent() const { return ascent_; }
  LONG LineHeight() const { return key_.size; }
  // The glyph of a character (code point); the blank glyph for a tab. It
  // stays where it is for the life of the font.
  const Qv_TextGlyph &Glyph(ULONG code);
  // The kerning between two glyphs in pixels (0 when they come from
  // different faces or the face has none).
  LONG Kerning(const Qv_TextGlyph &left, const Qv_TextGlyph &right);
  // Underline position (rows below the baseline) and thickness.
  LONG UnderlineOffset() const { return underline_offset_; }
  LONG UnderlineThickness() const { return underline_thickness_; }

  struct Impl;

 private:
  friend Qv_TextFontRef Qv__FindTextFont(const Qv_TextFontKey &key);
  // Loads the face of the key and sizes it; null when no face loads.
  static Qv_TextFontRef Load(const Qv_TextFontKey &key);
  Qv_TextFont() = default;
  Qv_TextFontKey key_;
  std::string file_;
  LONG ascent_ = 0;
  LONG underline_offset_ = 1, underline_thickness_ = 1;
  std::unique_ptr<Impl> impl_;
};

// One glyph placed by the layout: its pen position on the baseline and the
// byte offset of its character in the text.
struct Qv_PlacedGlyph {
  const Qv_TextGlyph *glyph;
  LONG x, baseline;
  size_t byte;
};

// One line: the bytes it holds (line end excluded), where the next line
// starts, its left edge, top, and pen width (trailing blanks excluded).
struct Qv_TextLine {
  size_t begin = 0, end = 0, next = 0;
  LONG x = 0, top = 0, width = 0;
  size_t first_glyph = 0, glyph_count = 0;
};

struct Qv_TextBox {
  LONG left = 0, top = 0, width = 0, height = 0;
};

struct Qv_TextLayout {
  Qv_TextFontRef font;  // keeps the glyphs alive
  Qv_TextBox box;
  ULONG align = QvTextAlign_Left;
  std::vector<Qv_TextLine> lines;
  std::vector<Qv_PlacedGlyph> glyphs;
  // The ink of all glyphs (x1, y1, x2, y2, inclusive); x2 < x1 when there is none.
  LONG ink[4] = {0, 0, -1, -1};
};

// Lays out `length` bytes of UTF-8 text in the box.
Qv_TextLayout Qv__LayoutText(const Qv_TextFontRef &font, const char *text, size_t length, const Qv_TextBox &box,
                             ULONG align);

// The caret before byte `index`: left x and line top. An index at the end
// of a line (before its line end) stands after its last character.
void Qv__TextCaretPosition(const Qv_TextLayout &layout, size_t index, LONG *x, LONG *top);

// The byte index of the character boundary nearest a point; a point below
// every line gives the text's end (`length`), above them the first line.
size_t Qv__TextIndexAtPoint(const Qv_TextLayout &layout, size_t length, LONG x, LONG y);

// The byte offset of the character boundary before / after `index`.
size_t Qv__PreviousCharacter(const char *text, size_t index);
size_t Qv__NextCharacter(const char *text, size_t length, size_t index);

// Adds the layout's ink into a coverage plane (rows of `T`: 8-bit 0..255
// or float 0..1, saturating) at offset (dx, dy) from layout coordinates to
// the plane's; nothing below `bottom` (plane row) is drawn. The changed
// area is returned in `changed` (x1, y1, x2, y2; x2 < x1 when none).
template <class T>
void Qv__DrawTextLayout(const Qv_TextLayout &layout, T *const *rows, LONG width, LONG height, LONG dx, LONG dy,
                        LONG bottom, LONG changed[4]);
extern template void Qv__DrawTextLayout<UBYTE>(const Qv_TextLayout &, UBYTE *const *, LONG, LONG, LONG, LONG, LONG,
                                               LONG[4]);
extern template void Qv__DrawTextLayout<float>(const Qv_TextLayout &, float *const *, LONG, LONG, LONG, LONG, LONG,
                                               LONG[4]);
