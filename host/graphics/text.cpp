// Fonts through FreeType and fontconfig, and the text calls of the rast
// port: drawing, measuring and fitting.
//
// Texts are UTF-8; a byte that does not start a valid sequence stands for
// the Latin-1 character of its value, so no input is ever refused. Glyphs
// are rendered anti-aliased and blended in the foreground pen. Lengths and
// counts are in bytes, and TextFit only ever cuts between characters.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

using namespace qv::draw;

namespace {

struct Glyph {
  LONG advance = 0;        // pixels to the next glyph
  LONG left = 0, top = 0;  // bitmap offset from the pen: right and up
  LONG width = 0, rows = 0;
  std::vector<UBYTE> coverage;  // rows x width, 0 .. 255
};

constexpr ULONG kDefaultPixelSize = 12;
constexpr const char *kDefaultFamily = "DejaVu Sans";

}  // namespace

ULONG Qv_NextCodepoint(const char *text, size_t length, size_t &i) {
  const auto *s = reinterpret_cast<const UBYTE *>(text);
  UBYTE c = s[i];
  const size_t extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
  if (extra == 0 || i + extra >= length) {
    ++i;
    return c;
  }
  ULONG code = c & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    UBYTE next = s[i + k];
    if ((next & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    code = code << 6 | (next & 0x3F);
  }
  static constexpr ULONG kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    ++i;
    return c;
  }
  i += extra + 1;
  return code;
}

struct Qv_Font {
  std::mutex lock;  // guards the face and the glyph cache
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool rotated = false;
  Qv_FontMetrics metrics{};
  // Node-based: a glyph stays where it is while others are added, so it is
  // read after the lock is left.
  std::unordered_map<ULONG, Glyph> glyphs;
  // Glyphs of the first 256 characters once loaded, read without the lock.
  std::atomic<const Glyph *> latin[256] = {};

  ~Qv_Font() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  const Glyph &GlyphOf(ULONG code) {
    if (code < 256) {
      if (const Glyph *known = latin[code].load(std::memory_order_acquire)) return *known;
    }
    std::lock_guard<std::mutex> guard(lock);
    auto found = glyphs.find(code);
    if (found != glyphs.end()) return found->second;
    Glyph &glyph = glyphs[code];
    Load(code, glyph);
    if (code < 256) latin[code].store(&glyph, std::memory_order_release);
    return glyph;
  }

  // Renders one glyph into `glyph` (left empty when the face cannot).
  void Load(ULONG code, Glyph &glyph) {
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<LONG>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    glyph.width = static_cast<LONG>(bitmap.width);
    glyph.rows = static_cast<LONG>(bitmap.rows);
    glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
    for (LONG r = 0; r < glyph.rows; ++r) {
      std::memcpy(glyph.coverage.data() + size_t(r) * glyph.width, bitmap.buffer + r * bitmap.pitch, glyph.width);
    }
  }
};

Qv_Font *Qv_OpenFontFile(const char *path, ULONG pixelSize, BOOL rotated) {
  if (!path || pixelSize == 0 || pixelSize > 1000) return nullptr;
  auto *font = new (std::nothrow) Qv_Font;
  if (!font) return nullptr;
  if (FT_Init_FreeType(&font->library) != 0 || FT_New_Face(font->library, path, 0, &font->face) != 0 ||
      FT_Set_Pixel_Sizes(font->face, 0, pixelSize) != 0) {
    delete font;
    return nullptr;
  }
  font->rotated = rotated != 0;
  const FT_Size_Metrics &m = font->face->size->metrics;
  font->metrics.Ascent = static_cast<LONG>((m.ascender + 63) >> 6);
  font->metrics.Descent = static_cast<LONG>((-m.descender + 63) >> 6);
  font->metrics.Height = font->metrics.Ascent + font->metrics.Descent;
  return font;
}

// fontconfig picks the file: the best match for the family, as every other
// program on the desktop would.
BOOL Qv_FindFontFile(const char *family, char *out, ULONG size) {
  static std::mutex configLock;  // fontconfig's default configuration is set up once
  if (!out || size == 0) return FALSE;
  out[0] = '\0';
  std::string path;
  {
    std::lock_guard<std::mutex> guard(configLock);
    if (!FcInit()) return FALSE;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(family ? family : kDefaultFamily));
    if (!pattern) return FALSE;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char *>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
  if (path.empty() || path.size() >= size) return FALSE;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return TRUE;
}

Qv_Font *Qv_OpenFontFamily(const char *family, ULONG pixelSize, BOOL rotated) {
  char path[4096];
  return Qv_FindFontFile(family, path, sizeof path) ? Qv_OpenFontFile(path, pixelSize, rotated) : nullptr;
}

void Qv_CloseFont(Qv_Font *font) { delete font; }

namespace {

std::mutex gKnownDefaultLock;
std::string gKnownDefaultFile;  // under gKnownDefaultLock

Qv_Font *OpenDefaultFont(BOOL rotated) {
  std::string known;
  {
    std::lock_guard<std::mutex> guard(gKnownDefaultLock);
    known = gKnownDefaultFile;
  }
  if (!known.empty()) {
    if (Qv_Font *font = Qv_OpenFontFile(known.c_str(), kDefaultPixelSize, rotated)) return font;
  }
  return Qv_OpenFontFamily(kDefaultFamily, kDefaultPixelSize, rotated);
}

}  // namespace

void Qv_SetKnownDefaultFontFile(const char *path) {
  std::lock_guard<std::mutex> guard(gKnownDefaultLock);
  gKnownDefaultFile = path ? path : "";
}

Qv_Font *Qv_DefaultFont() {
  static Qv_Font *font = OpenDefaultFont(FALSE);
  return font;
}

Qv_Font *Qv_DefaultRotatedFont() {
  static Qv_Font *font = OpenDefaultFont(TRUE);
  return font;
}

void Qv_GetFontMetrics(const Qv_Font *font, Qv_FontMetrics *metrics) {
  *metrics = font ? font->metrics : Qv_FontMetrics{};
}

BOOL Qv_IsFontRotated(const Qv_Font *font) { return font && font->rotated; }

LONG Qv_FontTextLength(Qv_Font *font, const char *text, ULONG length) {
  if (!font || !text) return 0;
  LONG width = 0;
  for (size_t i = 0; i < length;) width += font->GlyphOf(Qv_NextCodepoint(text, length, i)).advance;
  return width;
}

namespace {

Qv_Font *TextFontOf(RastPort *rp) { return rp->TextFont ? rp->TextFont : Qv_DefaultFont(); }

// Blends `coverage` (0 .. 255) of colour `fg` over a pixel: red and blue
// in one 16-bit lane each, green on its own, each divided by 255 with
// rounding as (x + 128 + ((x + 128) >> 8)) >> 8.
inline ULONG Blend(ULONG under, ULONG fg, ULONG coverage) {
  if (coverage == 255) return fg;
  const ULONG keep = 255 - coverage;
  ULONG rb = (under & 0x00FF00FF) * keep + (fg & 0x00FF00FF) * coverage + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  ULONG g = (under & 0x0000FF00) * keep + (fg & 0x0000FF00) * coverage + 0x00008000;
  g = ((g + (g >> 8)) >> 8) & 0x0000FF00;
  return rb | g;
}

// Maps a pixel of the text's own frame (u along the run, v down from the
// cell's top) to the frame buffer. A turned font runs upwards from the pen
// position with the tops of its glyphs to the left.
struct Placement {
  LONG px, py;
  bool rotated;
  void Map(LONG u, LONG v, LONG &x, LONG &y) const {
    if (rotated) {
      x = px + v;
      y = py - 1 - u;
    } else {
      x = px + u;
      y = py + v;
    }
  }
};

void DrawRun(RastPort *rp, Qv_Font *font, const char *text, ULONG length, LONG width) {
  Target t = TargetOf(rp);
  const LONG height = font->metrics.Height;
  const Placement place{rp->cp_x, rp->cp_y, font->rotated};
  // The cell in the frame buffer, clipped.
  LONG cx0, cy0, cx1, cy1;
  if (font->rotated) {
    cx0 = place.px, cy0 = place.py - width, cx1 = place.px + height, cy1 = place.py;
  } else {
    cx0 = place.px, cy0 = place.py, cx1 = place.px + width, cy1 = place.py + height;
  }
  if (!ClipBox(t, cx0, cy0, cx1, cy1)) return;
  if (rp->DrawMode == JAM2) {
    ULONG bg = Qv_ColorToPixel(Qv_PenColor(rp, rp->BgPen));
    for (LONG y = cy0; y < cy1; ++y) std::fill(t.Row(y) + cx0, t.Row(y) + cx1, bg);
  }
  const ULONG fg = Qv_ColorToPixel(Qv_PenColor(rp, rp->FgPen));
  LONG penU = 0;
  for (size_t i = 0; i < length;) {
    const Glyph &glyph = font->GlyphOf(Qv_NextCodepoint(text, length, i));
    const LONG u0 = penU + glyph.left, v0 = font->metrics.Ascent - glyph.top;
    if (font->rotated) {
      for (LONG r = 0; r < glyph.rows; ++r) {
        const UBYTE *cover = glyph.coverage.data() + size_t(r) * glyph.width;
        for (LONG c = 0; c < glyph.width; ++c) {
          if (!cover[c]) continue;
          LONG x, y;
          place.Map(u0 + c, v0 + r, x, y);
          if (x < cx0 || x >= cx1 || y < cy0 || y >= cy1) continue;  // nothing outside the cell
          ULONG &p = t.Row(y)[x];
          p = Blend(p & kPixelMask, fg, cover[c]);
        }
      }
    } else {
      // Upright: whole glyph rows, cut to the cell once.
      const LONG left = place.px + u0, top = place.py + v0;
      const LONG c0 = std::max<LONG>(0, cx0 - left), c1 = std::min<LONG>(glyph.width, cx1 - left);
      const LONG r0 = std::max<LONG>(0, cy0 - top), r1 = std::min<LONG>(glyph.rows, cy1 - top);
      for (LONG r = r0; r < r1; ++r) {
        const UBYTE *cover = glyph.coverage.data() + size_t(r) * glyph.width;
        ULONG *row = t.Row(top + r) + left;
        for (LONG c = c0; c < c1; ++c) {
          if (cover[c]) row[c] = Blend(row[c] & kPixelMask, fg, cover[c]);
        }
      }
    }
    penU += glyph.advance;
  }
  AddDamage(rp, cx0, cy0, cx1, cy1);
}

}  // namespace

// The pen position is the top-left corner of the text cell (for a turned
// font the corner the text starts from, at its bottom); afterwards it has
// moved along the text by its width.
void Text(RastPort *rp, const char *text, UWORD length) {
  if (!rp || !text) return;
  Qv_Font *font = TextFontOf(rp);
  if (!font) return;
  const LONG width = Qv_FontTextLength(font, text, length);
  DrawRun(rp, font, text, length, width);
  if (font->rotated) {
    rp->cp_y = static_cast<WORD>(rp->cp_y - width);
  } else {
    rp->cp_x = static_cast<WORD>(rp->cp_x + width);
  }
}

WORD TextLength(RastPort *rp, const char *text, UWORD length) {
  if (!rp || !text) return 0;
  return static_cast<WORD>(Qv_FontTextLength(TextFontOf(rp), text, length));
}

ULONG TextFit(RastPort *rp, const char *text, UWORD length, TextExtent *, TextExtent *, WORD, UWORD width, UWORD) {
  if (!rp || !text) return 0;
  Qv_Font *font = TextFontOf(rp);
  if (!font) return 0;
  ULONG fits = 0;
  LONG used = 0;
  for (size_t i = 0; i < length;) {
    used += font->GlyphOf(Qv_NextCodepoint(text, length, i)).advance;
    if (used > width) break;
    fits = ULONG(i);
  }
  return fits;
}

void SetFont(RastPort *, void *) {}

void Qv_SetRastPortFont(RastPort *rp, Qv_Font *font) {
  rp->TextFont = font;
  Qv_Font *used = TextFontOf(rp);
  rp->TxHeight = used ? static_cast<UWORD>(used->metrics.Height) : 0;
}
