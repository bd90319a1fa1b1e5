// Layout and drawing of the text step's text (see textlayout.h).
#include "Vls/Actions/textlayout.h"

#include "host/graphics/rastport.h"

#include <algorithm>
#include <cstring>

// Splits UTF-8 text into lines that fit a box, places its glyphs, converts between byte indexes
// and points, and adds the ink to a plane. Qv__LayoutText has OneLine fill one line at a time,
// each starting at the `next` of the line before, and gathers lines and glyphs in one layout,
// where a line finds its glyphs by first index and count. The caret, hit-test and drawing
// functions read that layout and not the text, so a changed text must be laid out again first.
size_t Qv__NextCharacter(const char *text, size_t length, size_t index) {
  if (index >= length) return length;
  Qv_NextCodepoint(text, length, index);
  return index;
}

size_t Qv__PreviousCharacter(const char *text, size_t index) {
  if (index == 0) return 0;
  // Steps back over continuation bytes to a start the decoder agrees with.
  size_t start = index - 1;
  // A UTF-8 character has at most four bytes, so three steps back reach its first one. With the
  // bytes C3 A9 and index 2, start goes from 1 to 0.
  for (size_t back = 0; back < 3 && start > 0 && (UBYTE(text[start]) & 0xC0) == 0x80; ++back) --start;
  size_t i = start;
  Qv_NextCodepoint(text, index, i);
  // If the character decoded at start does not end exactly at index, the bytes are malformed and
  // the step back is a single byte.
  return i == index ? start : index - 1;
}

namespace {

bool IsBreakAfter(ULONG code) {
  return code == ' ' || code == '\t' || code == '+' || code == ',' || code == '-' || code == '.' || code == ':' ||
         code == ';' || code == '=' || code == '?';
}
bool IsBlank(ULONG code) { return code == ' ' || code == '\t'; }

// Positions here are relative to the line's start, because the aligned left edge is known only
// once the whole line is measured.
struct Pending {
  size_t byte;
  size_t next;
  const Qv_TextGlyph *glyph;
  ULONG code;
  LONG x;  // pen position before the glyph, kerning applied
};

// The characters of one line starting at `begin`: filled into `line`,
// ends at a line end or where the box width runs out.
void OneLine(Qv_TextFont &font, const char *text, size_t length, LONG box_width, size_t begin,
             std::vector<Pending> *line, size_t *end, size_t *next) {
  line->clear();
  LONG pen = 0;
  size_t break_at = 0;  // characters on the line up to the last break character; 0 none
  for (size_t i = begin; i < length;) {
    const size_t at = i;
    const ULONG code = Qv_NextCodepoint(text, length, i);
    if (code == '\n' || code == '\r') {
      *end = at;
      *next = code == '\r' && i < length && text[i] == '\n' ? i + 1 : i;
      return;
    }
    const Qv_TextGlyph &glyph = font.Glyph(code);
    const LONG x = pen + (line->empty() ? 0 : font.Kerning(*line->back().glyph, glyph));
    // A blank may hang over the edge; anything else that overflows breaks.
    if (!line->empty() && !IsBlank(code) && x + glyph.advance > box_width) {
      // Cuts back to the last break character; the rest starts the next line. With advances of 10,
      // no kerning and a box of 45, "ab cd" overflows at d (40 + 10): break_at is 3, so the line
      // keeps "ab " and next is 3.
      if (break_at) line->resize(break_at);
      *end = *next = line->empty() ? at : line->back().next;
      return;
    }
    line->push_back({at, i, &glyph, code, x});
    pen = x + glyph.advance;
    // Taken after the push, so that the count includes the break character itself.
    if (IsBreakAfter(code)) break_at = line->size();
  }
  *end = *next = length;
}

}  // namespace

Qv_TextLayout Qv__LayoutText(const Qv_TextFontRef &font, const char *text, size_t length, const Qv_TextBox &box,
                             ULONG align) {
  Qv_TextLayout layout;
  layout.font = font;
  layout.box = box;
  layout.align = align;
  // This layout has no lines at all, unlike that of an empty text, for which the loop below runs
  // once and makes one empty line.
  if (!font || !text) return layout;
  std::vector<Pending> pending;
  LONG top = box.top;
  size_t begin = 0;
  do {
    Qv_TextLine line;
    line.begin = begin;
    OneLine(*font, text, length, box.width, begin, &pending, &line.end, &line.next);
    // Ends at the last character that is not blank, so trailing blanks do not shift centred or
    // right-aligned text.
    LONG width = 0;
    for (const Pending &p : pending)
      if (!IsBlank(p.code)) width = p.x + p.glyph->advance;
    line.width = width;
    // In a box 100 wide, a line of 40 starts 30 in when centred and 60 in when right-aligned.
    line.x = box.left + (align == QvTextAlign_Centre  ? (box.width - width) / 2
                         : align == QvTextAlign_Right ? box.width - width
                                                      : 0);
    line.top = top;
    line.first_glyph = layout.glyphs.size();
    line.glyph_count = pending.size();
    const LONG baseline = top + font->Ascent();
    for (const Pending &p : pending) {
      layout.glyphs.push_back({p.glyph, line.x + p.x, baseline, p.byte});
      // A glyph without a bitmap stays in the list for the caret and the hit test but must not
      // widen the ink.
      if (p.glyph->width == 0 || p.glyph->rows == 0) continue;
      const LONG x1 = line.x + p.x + p.glyph->left, y1 = baseline - p.glyph->top;
      const LONG x2 = x1 + p.glyph->width - 1, y2 = y1 + p.glyph->rows - 1;
      // The first inked glyph replaces the empty rectangle; taking min and max with its zeros
      // would pull the ink towards the origin.
      if (layout.ink[2] < layout.ink[0]) {
        layout.ink[0] = x1, layout.ink[1] = y1, layout.ink[2] = x2, layout.ink[3] = y2;
      } else {
        layout.ink[0] = std::min(layout.ink[0], x1), layout.ink[1] = std::min(layout.ink[1], y1);
        layout.ink[2] = std::max(layout.ink[2], x2), layout.ink[3] = std::max(layout.ink[3], y2);
      }
    }
    layout.lines.push_back(line);
    top += font->LineHeight();
    // A text that ends with a line end has an empty last line (the caret's).
    if (line.next >= length && line.end < length) {
      // For "a\n" the line above has end 1 and next 2, so this one begins at 2, the text's length.
      Qv_TextLine last;
      last.begin = last.end = last.next = length;
      last.x = box.left + (align == QvTextAlign_Centre ? box.width / 2 : align == QvTextAlign_Right ? box.width : 0);
      last.top = top;
      last.first_glyph = layout.glyphs.size();
      layout.lines.push_back(last);
      break;
    }
    // OneLine takes at least one character or line end whenever begin is below length, so begin
    // grows and the loop ends.
    begin = line.next;
  } while (begin < length);
  return layout;
}

namespace {

LONG CaretX(const Qv_TextLayout &layout, const Qv_TextLine &line, size_t index) {
  // An index inside a multi-byte character matches no glyph's byte exactly and gets the position
  // of the glyph after it.
  for (size_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g)
    if (layout.glyphs[g].byte >= index) return layout.glyphs[g].x;
  if (line.glyph_count == 0) return line.x;
  const Qv_PlacedGlyph &last = layout.glyphs[line.first_glyph + line.glyph_count - 1];
  return last.x + last.glyph->advance;
}

}  // namespace

void Qv__TextCaretPosition(const Qv_TextLayout &layout, size_t index, LONG *x, LONG *top) {
  *x = layout.box.left, *top = layout.box.top;
  for (const Qv_TextLine &line : layout.lines) {
    // A wrapped line's end is the next line's start: the caret goes there.
    const bool wrapped = line.end == line.next && line.next > line.begin;
    // An index between the CR and LF of a pair is past this line's end, so it falls to the start
    // of the next line. The last line takes whatever index is left, even one past the text.
    if (index < line.end || (index == line.end && !(wrapped && &line != &layout.lines.back())) ||
        &line == &layout.lines.back()) {
      *x = CaretX(layout, line, index), *top = line.top;
      return;
    }
  }
}

size_t Qv__TextIndexAtPoint(const Qv_TextLayout &layout, size_t length, LONG x, LONG y) {
  if (layout.lines.empty() || !layout.font) return 0;
  const LONG height = layout.font->LineHeight();
  const Qv_TextLine *hit = &layout.lines.front();
  if (y >= layout.lines.back().top + height) return length;
  for (const Qv_TextLine &line : layout.lines)
    if (y >= line.top) hit = &line;
  // The boundary whose side of the nearer glyph half the point is on.
  for (size_t g = hit->first_glyph; g < hit->first_glyph + hit->glyph_count; ++g) {
    const Qv_PlacedGlyph &p = layout.glyphs[g];
    // A glyph at x 20 with advance 10 answers for points left of 25; from 25 on, the next glyph is
    // tried.
    if (x < p.x + p.glyph->advance / 2) return p.byte;
  }
  // On a wrapped line this is also the next line's begin, where Qv__TextCaretPosition then puts
  // the caret.
  return hit->end;
}

template <class T>
void Qv__DrawTextLayout(const Qv_TextLayout &layout, T *const *rows, LONG width, LONG height, LONG dx, LONG dy,
                        LONG bottom, LONG changed[4]) {
  changed[0] = changed[1] = 0, changed[2] = changed[3] = -1;
  // Exclusive limit: with height 100 and bottom 80, the last row drawn is 79.
  const LONG row_end = std::min(height, bottom);
  auto mark = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    if (changed[2] < changed[0]) {
      changed[0] = x1, changed[1] = y1, changed[2] = x2, changed[3] = y2;
      return;
    }
    changed[0] = std::min(changed[0], x1), changed[1] = std::min(changed[1], y1);
    changed[2] = std::max(changed[2], x2), changed[3] = std::max(changed[3], y2);
  };
  // Adds coverage c (0..255) to one pixel, saturating.
  auto add = [](T &pixel, UBYTE c) {
    // The 8-bit sum is made in int so that it cannot wrap: 200 + 100 gives 300, stored as 255.
    if constexpr (sizeof(T) == 1) {
      pixel = T(std::min(255, int(pixel) + int(c)));
    } else {
      pixel = std::min(1.0f, pixel + float(c) * (1.0f / 255.0f));
    }
  };
  for (const Qv_PlacedGlyph &p : layout.glyphs) {
    const Qv_TextGlyph &g = *p.glyph;
    const LONG left = p.x + g.left + dx, top = p.baseline - g.top + dy;
    // Clips in the glyph's own columns and rows. A glyph 10 wide at left -3 in a wide plane draws
    // columns 3 to 9.
    const LONG c0 = std::max<LONG>(0, -left), c1 = std::min<LONG>(g.width, width - left);
    const LONG r0 = std::max<LONG>(0, -top), r1 = std::min<LONG>(g.rows, row_end - top);
    if (c0 >= c1 || r0 >= r1) continue;
    for (LONG r = r0; r < r1; ++r) {
      const UBYTE *cover = g.coverage.data() + size_t(r) * size_t(g.width);
      T *row = rows[top + r] + left;
      for (LONG c = c0; c < c1; ++c)
        if (cover[c]) add(row[c], cover[c]);
    }
    mark(left + c0, top + r0, left + c1 - 1, top + r1 - 1);
  }
  if (!(layout.font->Key().style & QvTextStyle_Underline)) return;
  const LONG offset = layout.font->UnderlineOffset(), thickness = layout.font->UnderlineThickness();
  for (const Qv_TextLine &line : layout.lines) {
    if (line.width <= 0) continue;
    const LONG y1 = std::max<LONG>(0, line.top + layout.font->Ascent() + offset - thickness / 2 + dy);
    const LONG y2 = std::min<LONG>(row_end, y1 + thickness) - 1;
    // x2 is inclusive: a line at x 10 with width 20 and dx 0 is underlined from 10 to 29.
    const LONG x1 = std::max<LONG>(0, line.x + dx), x2 = std::min<LONG>(width, line.x + line.width + dx) - 1;
    if (x1 > x2 || y1 > y2) continue;
    for (LONG y = y1; y <= y2; ++y)
      for (LONG x = x1; x <= x2; ++x) add(rows[y][x], 255);
    mark(x1, y1, x2, y2);
  }
}

// The template's body is visible only in this file, so a further plane type needs its own
// instantiation here and its extern declaration in the header.
template void Qv__DrawTextLayout<UBYTE>(const Qv_TextLayout &, UBYTE *const *, LONG, LONG, LONG, LONG, LONG, LONG[4]);
template void Qv__DrawTextLayout<float>(const Qv_TextLayout &, float *const *, LONG, LONG, LONG, LONG, LONG, LONG[4]);
