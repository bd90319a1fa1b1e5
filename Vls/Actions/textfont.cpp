// The font cache of the text step: faces matched by fontconfig, glyphs
// rendered by FreeType (see textlayout.h).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <unordered_map>

#include "Vls/Actions/textlayout.h"

namespace {

// Finds a font file for a family and style, renders its glyphs on demand and shares loaded fonts
// through a cache. Qv__FindTextFont searches the cache and otherwise calls Load, which gets a file
// from MatchFace and a pixel size from SizeFace. Glyph then fills the font's own map, turning to a
// second face for characters the first lacks. Separate locks cover fontconfig, the cache list and
// each font's faces and glyphs.
constexpr const char *kFallbackFamily = "DejaVu Sans";
constexpr size_t kIdleFonts = 6;  // fonts the cache keeps that nobody holds

struct FaceFile {
  std::string path;
  int index = 0;
  bool embolden = false;  // fontconfig found no bold face: thicken the outlines
  bool slant = false;     // no italic face: slant the outlines
};

std::mutex gConfigLock;  // fontconfig's default configuration is set up once

// The file fontconfig matches best for the family and style.
bool MatchFace(const std::string &family, ULONG style, FaceFile *out) {
  // Callers may already hold the cache lock or a font's lock, so this one comes last and nothing
  // under it may take either of those.
  std::lock_guard<std::mutex> guard(gConfigLock);
  if (!FcInit()) return false;
  FcPattern *pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & QvTextStyle_Bold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & QvTextStyle_Italic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects a pattern that has been through both substitutions, in this order.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  FcChar8 *file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    // The string belongs to the match, which is destroyed below, so the path is copied out.
    out->path = reinterpret_cast<const char *>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &out->index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Only a match lighter than demibold is thickened; a demibold face passes as bold.
    out->embolden = (style & QvTextStyle_Bold) && weight < FC_WEIGHT_DEMIBOLD;
    out->slant = (style & QvTextStyle_Italic) && slant == FC_SLANT_ROMAN;
    found = true;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// Sets a face to a cell height (ascent plus descent) of `size` pixels.
bool SizeFace(FT_Face face, LONG size) {
  FT_Size_RequestRec request{};
  request.type = FT_IS_SCALABLE(face) ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
  // FreeType takes sizes in 64ths of a pixel: 20 pixels become 1280.
  request.height = FT_Long(size) << 6;
  return FT_Request_Size(face, &request) == 0;
}

}  // namespace

struct Qv_TextFont::Impl {
  std::mutex lock;  // the faces and the glyph map
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};  // the font's own, the fallback (or none)
  FaceFile file;
  bool fallback_tried = false;
  // Node-based: a glyph keeps its address while others are added.
  std::unordered_map<ULONG, Qv_TextGlyph> glyphs;

  // Faces go before the library, because FT_Done_FreeType destroys the faces still open in it.
  ~Impl() {
    for (FT_Face face : faces)
      if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Opens the fallback face on the first character that needs it; the caller holds the lock. The
  // attempt is made once, so a failure, or a fallback that is the font's own file, leaves null for
  // good.
  FT_Face Fallback(LONG size) {
    if (!fallback_tried) {
      fallback_tried = true;
      FaceFile fallback;
      if (MatchFace(kFallbackFamily, 0, &fallback) && fallback.path != file.path &&
          FT_New_Face(library, fallback.path.c_str(), fallback.index, &faces[1]) == 0 && !SizeFace(faces[1], size)) {
        FT_Done_Face(faces[1]);
        faces[1] = nullptr;
      }
    }
    return faces[1];
  }

  // Fills the glyph under the caller's lock. If loading fails only index and face are set; if
  // rendering fails the advance is set too, but no coverage.
  void Render(ULONG which, ULONG index, const Qv_TextFontKey &key, Qv_TextGlyph *glyph) {
    FT_Face face = faces[which];
    glyph->index = index, glyph->face = which;
    const FT_Int32 target = key.smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | target) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    // Thickening and slanting work on the outline, so they must precede rendering, and the advance
    // is read after them. The fallback face is matched in plain style and left as it is.
    if (file.embolden && which == 0) FT_GlyphSlot_Embolden(slot);
    if (file.slant && which == 0) FT_GlyphSlot_Oblique(slot);
    glyph->advance = LONG((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, key.smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap &bitmap = slot->bitmap;
    glyph->left = slot->bitmap_left, glyph->top = slot->bitmap_top;
    glyph->width = LONG(bitmap.width), glyph->rows = LONG(bitmap.rows);
    glyph->coverage.assign(size_t(glyph->width) * size_t(glyph->rows), 0);
    for (LONG r = 0; r < glyph->rows; ++r) {
      const unsigned char *from = bitmap.buffer + r * bitmap.pitch;
      UBYTE *to = glyph->coverage.data() + size_t(r) * size_t(glyph->width);
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono rows hold eight pixels a byte, leftmost in the highest bit: column 10 is bit 5 of
        // byte 1.
        for (LONG c = 0; c < glyph->width; ++c) to[c] = (from[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        std::memcpy(to, from, size_t(glyph->width));
      }
    }
  }
};

Qv_TextFont::~Qv_TextFont() = default;

const Qv_TextGlyph &Qv_TextFont::Glyph(ULONG code) {
  if (code == '\t') code = ' ';  // a tab shows as a blank
  std::lock_guard<std::mutex> guard(impl_->lock);
  auto found = impl_->glyphs.find(code);
  if (found != impl_->glyphs.end()) return found->second;
  // The entry is added before rendering, so a glyph that fails is remembered too and not tried
  // again.
  Qv_TextGlyph &glyph = impl_->glyphs[code];
  ULONG which = 0;
  FT_UInt index = FT_Get_Char_Index(impl_->faces[0], code);
  if (index == 0 && code >= 0x20) {
    if (FT_Face fallback = impl_->Fallback(key_.size)) {
      // If the fallback lacks the character as well, index 0 of the font's own face stays and its
      // missing-glyph shape is drawn.
      if (const FT_UInt other = FT_Get_Char_Index(fallback, code)) which = 1, index = other;
    }
  }
  impl_->Render(which, index, key_, &glyph);
  return glyph;
}

LONG Qv_TextFont::Kerning(const Qv_TextGlyph &left, const Qv_TextGlyph &right) {
  if (left.face != right.face || !left.index || !right.index) return 0;
  std::lock_guard<std::mutex> guard(impl_->lock);
  FT_Face face = impl_->faces[left.face];
  if (!face || !FT_HAS_KERNING(face)) return 0;
  FT_Vector delta{};
  if (FT_Get_Kerning(face, left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  // Rounds halves away from zero on both sides: 32 gives 1 and -32 gives -1.
  return LONG(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
}

Qv_TextFontRef Qv_TextFont::Load(const Qv_TextFontKey &key) {
  auto impl = std::make_unique<Qv_TextFont::Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  const std::string family = key.face.empty() ? kFallbackFamily : key.face;
  // A face named by its file is loaded from it.
  if (family[0] == '/') impl->file.path = family;
  bool loaded = (family[0] == '/' || MatchFace(family, key.style, &impl->file)) &&
                FT_New_Face(impl->library, impl->file.path.c_str(), impl->file.index, &impl->faces[0]) == 0;
  // An unusable file or family falls back to the default family in the same style, overwriting the
  // file record.
  if (!loaded && MatchFace(kFallbackFamily, key.style, &impl->file))
    loaded = FT_New_Face(impl->library, impl->file.path.c_str(), impl->file.index, &impl->faces[0]) == 0;
  if (!loaded || !SizeFace(impl->faces[0], key.size)) return nullptr;
  Qv_TextFontRef font(new (std::nothrow) Qv_TextFont);
  if (!font) return nullptr;
  FT_Face face = impl->faces[0];
  font->key_ = key;
  font->file_ = impl->file.path;
  font->ascent_ = LONG((face->size->metrics.ascender + 32) >> 6);
  if (FT_IS_SCALABLE(face)) {
    const FT_Fixed scale = face->size->metrics.y_scale;
    // The position is negative below the baseline, so it is negated into a downward distance: -120
    // in 64ths gives 2 pixels.
    font->underline_offset_ = std::max<LONG>(1, LONG((-FT_MulFix(face->underline_position, scale) + 32) >> 6));
    font->underline_thickness_ = std::max<LONG>(1, LONG((FT_MulFix(face->underline_thickness, scale) + 32) >> 6));
  }
  font->impl_ = std::move(impl);
  return font;
}

namespace {

std::mutex gCacheLock;  // the cache list (taken after an image's lock, never before)
std::list<Qv_TextFontRef> gCache;  // newest first

}  // namespace

Qv_TextFontRef Qv__FindTextFont(const Qv_TextFontKey &key) {
  if (key.size < 1 || key.size > Qv_LargestTextSize) return nullptr;
  // Held through the load, so two threads asking for the same key cannot both load it.
  std::lock_guard<std::mutex> guard(gCacheLock);
  for (const Qv_TextFontRef &font : gCache)
    if (font->Key() == key) return font;
  Qv_TextFontRef font = Qv_TextFont::Load(key);
  if (!font) return nullptr;
  gCache.push_front(font);
  // Drops the oldest fonts nobody else holds beyond the limit (the new one
  // counts as one: only the caller holds it).
  size_t idle = 1;
  for (auto it = std::next(gCache.begin()); it != gCache.end();) {
    // A count of 1 means only the list holds the font. With the limit at 6, the five newest idle
    // fonts after the new one stay and the sixth goes; fonts in use are not counted.
    if (it->use_count() == 1 && ++idle > kIdleFonts) {
      it = gCache.erase(it);
    } else {
      ++it;
    }
  }
  return font;
}

size_t Qv__TextFontCacheCount() {
  std::lock_guard<std::mutex> guard(gCacheLock);
  return gCache.size();
}

std::vector<std::string> Qv__TextFontFamilies() {
  // The set merges the styles of a family into one name and sorts the result.
  std::set<std::string> names;
  {
    std::lock_guard<std::mutex> guard(gConfigLock);
    if (!FcInit()) return {};
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, nullptr);
    FcFontSet *fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8 *family = nullptr;
      FcBool scalable = FcFalse;
      if (FcPatternGetBool(fonts->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        names.insert(reinterpret_cast<const char *>(family));
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
  }
  return {names.begin(), names.end()};
}
