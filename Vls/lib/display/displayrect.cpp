// Views on every core: the two chains of reduced copies of the image data
// planes, a zoomed-out view's pixels as display words, and the rectangle
// renderer (display.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/exec/workers.h"
#include "host/graphics/rastport.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "Vls/lib/record/pixellock.h"

namespace {

// Output rows per band of a view: small enough for every worker to get
// several bands of a 1080-row view.
constexpr ULONG kViewBandRows = 16;

ULONG Channels(ULONG depth) { return depth == 24 || depth == 96 ? 3 : 1; }

// The image data planes of any depth as untyped row arrays (a grey image
// its single plane in slot 0).
void SourcePlanes(const Qv_Image *image, const void *const *out[3]) {
  const bool colour = Channels(image->depth) == 3;
  if (Qv_IsDepthOf<UBYTE>(image->depth)) {
    const Qv_PlaneSet<UBYTE> p = Qv_DataPlanes<UBYTE>(*image);
    out[0] = reinterpret_cast<const void *const *>(colour ? p.r : p.single);
    out[1] = reinterpret_cast<const void *const *>(p.g);
    out[2] = reinterpret_cast<const void *const *>(p.b);
  } else {
    const Qv_PlaneSet<float> p = Qv_DataPlanes<float>(*image);
    out[0] = reinterpret_cast<const void *const *>(colour ? p.r : p.single);
    out[1] = reinterpret_cast<const void *const *>(p.g);
    out[2] = reinterpret_cast<const void *const *>(p.b);
  }
}

// One reduced copy: its planes and the factor it takes image pixels by
// (pixel (i, j) of the copy is pixel (factor i, factor j) of the image).
struct Level {
  APTR *planes;
  ULONG width, height, factor;
};

Level LevelAt(const Qv_ReducedPlanes *r, ULONG k) {
  Qv_ReducedLevel &l = const_cast<Qv_ReducedPlanes *>(r)->levels[k];
  return {l.planes, l.width, l.height, Qv_ReducedLevelFactor(k)};
}

// The place of the copy of a factor (2, 3, 4, 6, ...) in the list.
ULONG LevelIndex(ULONG factor) {
  ULONG k = 0;
  while (k + 1 < QV_REDUCED_LEVELS && Qv_ReducedLevelFactor(k) != factor) ++k;
  return k;
}

// The copy of a factor.
Level LevelOf(const Qv_ReducedPlanes *r, ULONG factor) { return LevelAt(r, LevelIndex(factor)); }

// Where copy k is taken from: the copy of half its factor (two before it),
// every second pixel, or for the half and the third the image, every
// second or third.
constexpr ULONG LevelSourceStride(ULONG k) { return k < 2 ? Qv_ReducedLevelFactor(k) : 2; }

// Every n-th pixel of source rows n j for copy rows j0 ... j1, columns
// i0 ... i1 of the copy.
template <class T, ULONG n>
void CopyEvery(T *const *dest, const T *const *src, ULONG j0, ULONG j1, ULONG i0, ULONG i1) {
  for (ULONG j = j0; j <= j1; ++j) {
    const T *in = src[size_t(n) * j];
    T *out = dest[j];
    for (ULONG i = i0; i <= i1; ++i) out[i] = in[size_t(n) * i];
  }
}

template <class T>
void CopyEvery(ULONG n, T *const *dest, const T *const *src, ULONG j0, ULONG j1, ULONG i0, ULONG i1) {
  if (n == 3) CopyEvery<T, 3>(dest, src, j0, j1, i0, i1);
  else CopyEvery<T, 2>(dest, src, j0, j1, i0, i1);
}

// Copies level k's rectangle (copy pixels) again from the copy it is
// taken from (LevelSourceStride), in bands on the pool.
void Refill(const Qv_ReducedPlanes *r, ULONG k, const Qv_Image *image, ULONG i0, ULONG j0, ULONG i1, ULONG j1) {
  const void *const *src[3] = {};
  const bool from_image = k < 2;
  if (from_image) SourcePlanes(image, src);
  else
    for (int c = 0; c < 3; ++c) src[c] = static_cast<const void *const *>(r->levels[k - 2].planes[c]);
  const Level level = LevelAt(r, k);
  const ULONG n = LevelSourceStride(k);
  const ULONG channels = Channels(r->depth);
  const bool bytes = Qv_IsDepthOf<UBYTE>(r->depth);
  const ULONG rows = j1 - j0 + 1, bands = (rows + 31) / 32;
  auto band = [&](ULONG b, ULONG) {
    const ULONG a = j0 + b * 32, e = std::min(j1, a + 31);
    const Qv_PixelHold reading(from_image ? image : nullptr, Qv_PixelAccess::Read);
    for (ULONG c = 0; c < channels; ++c) {
      if (bytes)
        CopyEvery(n, static_cast<UBYTE **>(level.planes[c]), reinterpret_cast<const UBYTE *const *>(src[c]), a, e,
                  i0, i1);
      else
        CopyEvery(n, static_cast<float **>(level.planes[c]), reinterpret_cast<const float *const *>(src[c]), a, e,
                  i0, i1);
    }
  };
  Qv_RunBandsWith(bands, band);
}

// The pixels of a copy taking every f-th image pixel that the image
// rectangle x1 ... x2, y1 ... y2 (inclusive, inside the image) holds: image
// pixel x lands in it when it is a multiple of f, copy columns
// ceil(x1 / f) ... floor(x2 / f), and the same down. False for none.
struct CopyRect {
  ULONG i0, i1, j0, j1;
};
bool CopyRectOf(ULONG f, ULONG x1, ULONG y1, ULONG x2, ULONG y2, CopyRect *r) {
  *r = {(x1 + f - 1) / f, x2 / f, (y1 + f - 1) / f, y2 / f};
  return r->i0 <= r->i1 && r->j0 <= r->j1;
}

// The image rectangle copied again into the copies, largest first (each
// after the one it is copied from).
void RefillImageRect(const Qv_ReducedPlanes *r, const Qv_Image *image, ULONG x1, ULONG y1, ULONG x2, ULONG y2) {
  for (ULONG k = 0; k < QV_REDUCED_LEVELS; ++k) {
    CopyRect c;
    if (CopyRectOf(Qv_ReducedLevelFactor(k), x1, y1, x2, y2, &c)) Refill(r, k, image, c.i0, c.j0, c.i1, c.j1);
  }
}

bool HasPlanes(const Qv_Image *image) {
  const void *const *src[3] = {};
  SourcePlanes(image, src);
  return src[0] && (Channels(image->depth) == 1 || (src[1] && src[2]));
}

// Whether the record was made for the image as it stands.
bool RecordFits(const Qv_ReducedPlanes *r, const Qv_Image *image) {
  return r && r->depth == image->depth && r->source_width == image->width && r->source_height == image->height;
}

// The planes of the copy of a factor, the image's own for 1.
void PlanesOf(const Qv_Image *image, const Qv_ReducedPlanes *r, ULONG factor, const void *const *out[3]) {
  if (factor == 1) {
    SourcePlanes(image, out);
    return;
  }
  const Level level = LevelOf(r, factor);
  for (int c = 0; c < 3; ++c) out[c] = static_cast<const void *const *>(level.planes[c]);
}

// Where a view at a zoom reads: the pixel the image path takes (column
// (x step) >> 16, row y height / zoomedHeight) on the grid of the copy of
// the factor, rounded down.
struct ZoomMap {
  ULONG factor, step, height, zoomed_height;

  ZoomMap(const Qv_Image *image, ULONG factor, ULONG zoomedWidth, ULONG zoomedHeight)
      : factor(factor), step(Qv_DisplayZoomStep(image->width, zoomedWidth)), height(image->height),
        zoomed_height(zoomedHeight) {}
  // The columns of x1 ... x1 + n - 1 into out: a redraw at a new zoom
  // works them out on one thread before the workers start, so x step is
  // summed rather than multiplied, and its copy column, x step divided by
  // factor << 16 (the grid's rounding down), carried as a quotient and a
  // remainder rather than divided out for each.
  void Columns(ULONG x1, ULONG n, LONG *out) const {
    const uint64_t unit = uint64_t(factor) << 16, whole = step / unit, part = step % unit;
    const uint64_t at = uint64_t(x1) * step;
    uint64_t column = at / unit, rest = at % unit;
    for (ULONG i = 0; i < n; ++i) {
      out[i] = LONG(column);
      column += whole, rest += part;
      if (rest >= unit) rest -= unit, ++column;
    }
  }
  ULONG Row(ULONG y) const { return ULONG(uint64_t(y) * height / zoomed_height) / factor; }
  // Whether the columns step by one pixel of the copy.
  bool Straight() const { return step == factor << 16; }
};

// The factor of the copy a rectangle reads: the view's where the copies
// are made for the image as it stands, else 1.
ULONG ReadFactor(const Qv_ReducedPlanes *r, const Qv_Image *image, ULONG zoomedWidth, ULONG zoomedHeight) {
  if (!RecordFits(r, image) || !r->copies || !r->levels[0].planes[0]) return 1;
  return Qv_ReducedFactorFor(image->width, image->height, zoomedWidth, zoomedHeight);
}

// The 1:1 8-bit copy by output form: packed blue, green, red (UBYTE) or
// frame-buffer words (ULONG).
void StraightBytes(const UBYTE *r, const UBYTE *g, const UBYTE *b, UBYTE *out, ULONG n) {
  Qv_MakeRGBLine(r, g, b, out, n);
}
void StraightBytes(const UBYTE *r, const UBYTE *g, const UBYTE *b, ULONG *out, ULONG n) {
  Qv__RGBWords(r, g, b, out, n);
}

// A line of 8-bit pixels through the column map by output form; frame-buffer
// words through the map's prepared form where there is one.
void MapBytes(const UBYTE *r, const UBYTE *g, const UBYTE *b, UBYTE *out, const LONG *map, ULONG n,
              const Qv__PreparedMap *) {
  Qv__MapRGBLine(r, g, b, out, map, n);
}
void MapBytes(const UBYTE *r, const UBYTE *g, const UBYTE *b, ULONG *out, const LONG *map, ULONG n,
              const Qv__PreparedMap *prepared) {
  if (prepared) Qv__MapRGBWordsPrepared(r, g, b, out, map, *prepared, n);
  else Qv__MapRGBLine(r, g, b, out, map, n);
}

// The same for float pixels through the exposure and the tables.
void MapFloats(const float *r, const float *g, const float *b, UBYTE *out, const LONG *map, ULONG n, float scale,
               const Qv__PreparedMap *) {
  Qv__MapRGBLine32f(r, g, b, out, map, n, scale);
}
void MapFloats(const float *r, const float *g, const float *b, ULONG *out, const LONG *map, ULONG n, float scale,
               const Qv__PreparedMap *prepared) {
  if (prepared) Qv__MapRGBWords32fPrepared(r, g, b, out, map, *prepared, n, scale);
  else Qv__MapRGBLine32f(r, g, b, out, map, n, scale);
}

// The planes a view's rows are made from: red, green and blue row arrays (a
// grey image its plane three times) of 8-bit values, or of float values
// shown through the exposure and the display tables.
struct Source {
  const void *const *planes[3] = {};
  bool bytes = false;
};

// The image's own planes, or those of the copy of a factor.
Source SourceOf(const Qv_Image *image, const Qv_ReducedPlanes *r, ULONG factor) {
  Source s;
  PlanesOf(image, r, factor, s.planes);
  if (Channels(image->depth) == 1) s.planes[1] = s.planes[2] = s.planes[0];
  s.bytes = Qv_IsDepthOf<UBYTE>(image->depth);
  return s;
}

// One display row from row `row` of the source through the column map
// (words through its prepared form where given), or, where the map steps
// by one pixel (straight), from column map[0] on.
template <class Out>
void MappedLine(const Qv_Image *image, const Source &source, ULONG row, Out *out, const LONG *map, ULONG n,
                bool straight, const Qv__PreparedMap *prepared = nullptr) {
  const void *r = source.planes[0][row], *g = source.planes[1][row], *b = source.planes[2][row];
  const size_t first = size_t(map[0]);
  if (source.bytes) {
    const auto *rb = static_cast<const UBYTE *>(r), *gb = static_cast<const UBYTE *>(g),
               *bb = static_cast<const UBYTE *>(b);
    if (straight) StraightBytes(rb + first, gb + first, bb + first, out, n);
    else MapBytes(rb, gb, bb, out, map, n, prepared);
  } else {
    const auto *rf = static_cast<const float *>(r), *gf = static_cast<const float *>(g),
               *bf = static_cast<const float *>(b);
    const float scale = image->exposure * 4096.0f;
    if (straight) Qv__RGBLine32f(rf + first, gf + first, bf + first, out, n, scale);
    else MapFloats(rf, gf, bf, out, map, n, scale, prepared);
  }
}

// What a float image's display bytes were made with: the exposure x 4096,
// the display tables and whether the wide lines made them (those compute
// the tables' curve, within a level of them).
struct DisplayState {
  float scale = 0.0f;
  Qv_DisplayLUT tables{};
  bool wide = false;

  static DisplayState Now(const Qv_Image *image) {
    DisplayState state;
    state.scale = image->exposure * 4096.0f;
    std::memcpy(&state.tables, &Qv_DisplayTables, sizeof state.tables);
    state.wide = Qv__DisplayWidePaths();
    return state;
  }
  // Whether bytes made with it are still the image's display bytes.
  bool Stands(const Qv_Image *image) const {
    const Qv_DisplayLUT &t = Qv_DisplayTables;
    return scale == image->exposure * 4096.0f && wide == bool(Qv__DisplayWidePaths()) &&
           std::memcmp(tables.red, t.red, sizeof t.red) == 0 &&
           std::memcmp(tables.green, t.green, sizeof t.green) == 0 &&
           std::memcmp(tables.blue, t.blue, sizeof t.blue) == 0;
  }
};

}  // namespace

// ---- a float image's copies as display bytes --------------------------------

struct Qv_ShownCopies {
  struct Level {
    APTR planes[3] = {};      // red, green, blue bytes, the copy's size
    DisplayState made_with;   // what every pixel was made with, once made
    bool made = false;
    DisplayState asked;       // what the last redraw found the bytes missing at
    bool was_asked = false;
  };
  Level levels[QV_REDUCED_LEVELS];  // as the copies'

  ~Qv_ShownCopies() {
    for (Level &level : levels)
      for (APTR &p : level.planes) Qv_FreeImageData(p);
  }
};

namespace {

Qv_ShownCopies::Level *ShownLevel(const Qv_ReducedPlanes *r, ULONG factor) {
  return factor > 1 && r && r->shown ? &r->shown->levels[LevelIndex(factor)] : nullptr;
}

bool ShownStand(const Qv_ShownCopies::Level *level, const Qv_Image *image) {
  return level && level->made && level->made_with.Stands(image);
}

// What a view of a factor reads: the copy's display bytes where they stand,
// else its planes (the image's for 1).
Source ViewSource(const Qv_Image *image, const Qv_ReducedPlanes *r, ULONG factor) {
  const Qv_ShownCopies::Level *level = ShownLevel(r, factor);
  if (!ShownStand(level, image)) return SourceOf(image, r, factor);
  Source s;
  for (int c = 0; c < 3; ++c) s.planes[c] = static_cast<const void *const *>(level->planes[c]);
  s.bytes = true;
  return s;
}

// Columns i0 ... i1 of rows j0 ... j1 of a float copy's display bytes made
// from its floats, by the 1:1 float line (the bytes its mapped form gives
// for the same pixels), in bands of rows on the pool.
void MakeShown(const Qv_ShownCopies::Level &level, const Source &floats, float scale, ULONG i0, ULONG i1, ULONG j0,
               ULONG j1) {
  constexpr ULONG kRun = 256, kRows = 32;
  auto band = [&](ULONG b, ULONG) {
    ULONG words[kRun];
    for (ULONG j = j0 + b * kRows; j <= std::min(j1, j0 + b * kRows + kRows - 1); ++j) {
      const float *in[3];
      UBYTE *out[3];
      for (int c = 0; c < 3; ++c)
        in[c] = reinterpret_cast<const float *const *>(floats.planes[c])[j], out[c] = static_cast<UBYTE **>(level.planes[c])[j];
      for (ULONG i = i0; i <= i1; i += kRun) {
        const ULONG n = std::min(kRun, i1 - i + 1);
        Qv__RGBLine32f(in[0] + i, in[1] + i, in[2] + i, words, n, scale);
        for (ULONG k = 0; k < n; ++k)
          out[0][i + k] = UBYTE(words[k] >> 16), out[1][i + k] = UBYTE(words[k] >> 8), out[2][i + k] = UBYTE(words[k]);
      }
    }
  };
  Qv_RunBandsWith((j1 - j0 + kRows) / kRows, band);
}

// The display bytes of the copy of a factor a float view reads, made whole
// when a redraw finds them missing or stale at the exposure and tables the
// redraw before found them missing at: a zoom or an exposure that keeps
// changing is drawn from the floats, each pixel once, and the bytes are
// made when it stands. Without the memory the view goes on reading floats.
void PrepareShown(Qv_ReducedPlanes *r, const Qv_Image *image, ULONG factor) {
  if (factor == 1 || !Qv_IsDepthOf<float>(image->depth) || std::isnan(image->exposure) ||
      std::isnan(image->inv_gamma))
    return;
  if (!r->shown) r->shown = new (std::nothrow) Qv_ShownCopies;
  Qv_ShownCopies::Level *level = ShownLevel(r, factor);
  if (!level || ShownStand(level, image)) return;
  level->made = false;
  if (!level->was_asked || !level->asked.Stands(image)) {
    level->asked = DisplayState::Now(image), level->was_asked = true;
    return;
  }
  const Level copy = LevelOf(r, factor);
  for (APTR &plane : level->planes)
    if (!plane && !(plane = Qv_AllocImageData(copy.width, copy.height, 8))) return;
  MakeShown(*level, SourceOf(image, r, factor), image->exposure * 4096.0f, 0, copy.width - 1, 0, copy.height - 1);
  level->made_with = DisplayState::Now(image), level->made = true;
}

// The image rectangle (as in RefillImageRect), copied again into the
// copies, made again in the display bytes that stand; those that do not
// are made whole when next read.
void ShownNotice(Qv_ReducedPlanes *r, const Qv_Image *image, ULONG x1, ULONG y1, ULONG x2, ULONG y2) {
  for (ULONG k = 0; r->shown && k < QV_REDUCED_LEVELS; ++k) {
    Qv_ShownCopies::Level &level = r->shown->levels[k];
    if (!ShownStand(&level, image)) {
      level.made = false;
      continue;
    }
    CopyRect c;
    const ULONG factor = Qv_ReducedLevelFactor(k);
    if (CopyRectOf(factor, x1, y1, x2, y2, &c))
      MakeShown(level, SourceOf(image, r, factor), level.made_with.scale, c.i0, c.i1, c.j0, c.j1);
  }
}

// ---- a zoomed-out view as display words -------------------------------------

// Rows whose words are made together: a redraw makes the bands of the rows
// it shows, across the whole zoomed width, so that a scroll finds them made.
constexpr ULONG kWordsBandRows = 16;

}  // namespace

struct Qv_DisplayWords {
  ULONG factor = 0;                 // of the copy they are made from (1: the image)
  ULONG width = 0, height = 0;      // the zoomed size they show
  DisplayState made_with;           // float: what they were made with
  std::vector<LONG> columns;        // the copy's column of each zoomed column
  std::unique_ptr<ULONG[]> pixels;  // width x height, row after row; pages touched as made
  size_t capacity = 0;              // words pixels holds
  std::vector<UBYTE> made;          // per band of kWordsBandRows rows: 1 once made
  bool wanted = false;              // redrawn at this zoom before: bands are made
  // A float image's: the floats the words are made from, the red, green
  // and blue planes of width x height one after another. Made whole by the
  // second redraw in a row that finds the exposure or the tables changed
  // at a zoom that stands (an exposure being dragged), and kept while the
  // zoom and the pixels do: each further change then reads three floats a
  // view pixel rather than the copy's rows, about twice as many bytes. A
  // zoom that changes between exposure changes never makes them.
  std::unique_ptr<float[]> floats;
  size_t floats_capacity = 0;  // floats it holds: kept for a zoom of up to its size
  bool floats_made = false;
  bool floats_wanted = false;  // the exposure or tables changed at this zoom before
};

namespace {

// Whether words made of the image's pixels still give them.
bool WordsStand(const Qv_DisplayWords &w, const Qv_Image *image) {
  return !Qv_IsDepthOf<float>(image->depth) || w.made_with.Stands(image);
}

// A piece of the words to make: zoomed columns i0 ... i1 of rows j0 ... j1.
struct WordsPiece {
  ULONG i0, i1, j0, j1;
};

// One piece made, from what the words read (ViewSource).
void MakePiece(Qv_DisplayWords &w, const Qv_Image *image, const Source &source, const WordsPiece &p) {
  const Qv_PixelHold reading(w.factor == 1 ? image : nullptr, Qv_PixelAccess::Read);
  const ZoomMap zoom(image, w.factor, w.width, w.height);
  for (ULONG j = p.j0; j <= p.j1; ++j)
    MappedLine(image, source, zoom.Row(j), w.pixels.get() + size_t(j) * w.width + p.i0, w.columns.data() + p.i0,
               p.i1 - p.i0 + 1, zoom.Straight());
}

// The pieces made on the pool.
void MakeWords(Qv_DisplayWords &w, const Qv_Image *image, const Qv_ReducedPlanes *r,
               const std::vector<WordsPiece> &pieces) {
  const Source source = ViewSource(image, r, w.factor);
  auto piece = [&](ULONG k, ULONG) { MakePiece(w, image, source, pieces[k]); };
  Qv_RunBandsWith(ULONG(pieces.size()), piece);
}

// Zoomed rows j0 ... j1 split at the bands, with columns i0 ... i1: the
// rows of the bands made (made true), or the whole bands not made yet that
// those rows reach.
std::vector<WordsPiece> PiecesOf(const Qv_DisplayWords &w, bool made, ULONG i0, ULONG i1, ULONG j0, ULONG j1) {
  std::vector<WordsPiece> pieces;
  for (ULONG b = j0 / kWordsBandRows; b <= j1 / kWordsBandRows; ++b) {
    if ((w.made[b] != 0) != made) continue;
    const ULONG first = b * kWordsBandRows, last = std::min(w.height - 1, first + kWordsBandRows - 1);
    pieces.push_back(made ? WordsPiece{i0, i1, std::max(j0, first), std::min(j1, last)}
                          : WordsPiece{i0, i1, first, last});
  }
  return pieces;
}

// The first of 0 ... n - 1 whose at(i) is at least v, n when none; at is
// non-decreasing.
template <class At>
ULONG FirstAtLeast(ULONG n, ULONG v, At at) {
  ULONG low = 0, high = n;
  while (low < high) {
    const ULONG mid = low + (high - low) / 2;
    if (at(mid) >= v) high = mid;
    else low = mid + 1;
  }
  return low;
}

// The image rectangle (as in RefillImageRect), copied again into the
// copies, reaches the made words that read it; words that no longer give
// the image's pixels are dropped.
void WordsNotice(Qv_ReducedPlanes *r, const Qv_Image *image, ULONG x1, ULONG y1, ULONG x2, ULONG y2) {
  Qv_DisplayWords *w = r->words;
  if (!w) return;
  if (!WordsStand(*w, image) || (w->factor > 1 && !r->copies)) {
    delete w;
    r->words = nullptr;
    return;
  }
  w->floats_made = false;
  CopyRect c;
  if (!CopyRectOf(w->factor, x1, y1, x2, y2, &c)) return;
  const ZoomMap zoom(image, w->factor, w->width, w->height);
  auto row = [&](ULONG j) { return zoom.Row(j); };
  auto column = [&](ULONG i) { return ULONG(w->columns[i]); };
  const ULONG j0 = FirstAtLeast(w->height, c.j0, row), j_end = FirstAtLeast(w->height, c.j1 + 1, row);
  const ULONG i0 = FirstAtLeast(w->width, c.i0, column), i_end = FirstAtLeast(w->width, c.i1 + 1, column);
  if (j0 < j_end && i0 < i_end) MakeWords(*w, image, r, PiecesOf(*w, true, i0, i_end - 1, j0, j_end - 1));
}

}  // namespace

// A copy smaller than the zoom would show some of its pixels twice (at
// 27 % from the quarter-size copy one row and one column in thirteen), a
// picture visibly softer than the zoom asks for: the copy read is never
// smaller than the view. The copies grow smaller with their factor, so the
// first that is too small ends the search.
ULONG Qv_ReducedFactorFor(ULONG width, ULONG height, ULONG zoomedWidth, ULONG zoomedHeight) {
  ULONG factor = 1;
  for (ULONG k = 0; k < QV_REDUCED_LEVELS; ++k) {
    const uint64_t next = Qv_ReducedLevelFactor(k);
    if ((width + next - 1) / next < zoomedWidth || (height + next - 1) / next < zoomedHeight) break;
    factor = ULONG(next);
  }
  return factor;
}

void Qv_FreeReducedPlanes(Qv_ReducedPlanes *reduced) {
  if (!reduced) return;
  for (Qv_ReducedLevel &level : reduced->levels)
    for (APTR &p : level.planes) Qv_FreeImageData(p);
  delete reduced->words;
  delete reduced->shown;
  *reduced = Qv_ReducedPlanes{};
}

BOOL Qv_InitReducedPlanes(Qv_ReducedPlanes *reduced, const Qv_Image *image, BOOL copies) {
  if (!reduced) return 0;
  Qv_FreeReducedPlanes(reduced);
  if (!image || !image->width || !image->height || !HasPlanes(image)) return 0;
  const ULONG depth = image->depth;
  const ULONG element_depth = Qv_IsDepthOf<UBYTE>(depth) ? 8 : 32;
  Qv_ReducedPlanes r;
  r.source_width = image->width;
  r.source_height = image->height;
  r.depth = depth;
  r.copies = copies ? 1 : 0;
  if (!copies) {
    *reduced = r;
    return 1;
  }
  for (ULONG k = 0; k < QV_REDUCED_LEVELS; ++k) {
    Qv_ReducedLevel &level = r.levels[k];
    const ULONG factor = Qv_ReducedLevelFactor(k);
    level.width = ULONG((uint64_t(image->width) + factor - 1) / factor);
    level.height = ULONG((uint64_t(image->height) + factor - 1) / factor);
    for (ULONG c = 0; c < Channels(depth); ++c) {
      level.planes[c] = Qv_AllocImageData(level.width, level.height, element_depth);
      if (!level.planes[c]) {
        Qv_FreeReducedPlanes(&r);
        return 0;
      }
    }
  }
  RefillImageRect(&r, image, 0, 0, image->width - 1, image->height - 1);
  *reduced = r;
  return 1;
}

void Qv_ReducedPlanesNotice(Qv_ReducedPlanes *reduced, const Qv_Image *image, ULONG kind,
                            LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!reduced || !image) return;
  const bool fits = RecordFits(reduced, image) && HasPlanes(image) &&
                    (!reduced->copies || reduced->levels[0].planes[0]);
  if (kind == QvModified_Format || !fits) {
    Qv_InitReducedPlanes(reduced, image, reduced->copies);
    return;
  }
  // A new exposure or gamma leaves the copies as they are: the display
  // bytes and the words tell by what they were made with that they no
  // longer stand, and a view's words keep their zoom for the redraws of an
  // exposure being dragged.
  if (kind == QvModified_All && Qv_ImageShownOnlyChanged(image)) return;
  x1 = std::max<LONG>(x1, 0), y1 = std::max<LONG>(y1, 0);
  x2 = std::min<LONG>(x2, LONG(image->width) - 1), y2 = std::min<LONG>(y2, LONG(image->height) - 1);
  if (x1 > x2 || y1 > y2) return;
  if (reduced->copies) {
    RefillImageRect(reduced, image, ULONG(x1), ULONG(y1), ULONG(x2), ULONG(y2));
    ShownNotice(reduced, image, ULONG(x1), ULONG(y1), ULONG(x2), ULONG(y2));
  }
  WordsNotice(reduced, image, ULONG(x1), ULONG(y1), ULONG(x2), ULONG(y2));
}

namespace {

// How a rectangle's rows hold the image's pixels: each band under a hold
// of its worker's own, or the whole job under one hold of the calling
// thread. A row that may take holds itself (a hook's, a smoothed line's)
// needs the first: a hold of a worker's waits behind a writer that waits
// for this job's. Rows that only map pixels take the second: a hold on
// every band of every worker meets the others' at the lock's mutexes, a
// tenth of a first redraw at a new zoom.
enum class RowHold { EachBand, WholeJob };

// Runs row(y) for y1 ... y2 in bands on the pool. A float gamma that is
// not a number rebuilds the tables on every line: such a view is drawn on
// this thread alone.
template <class Row>
void RunRows(const Qv_Image *image, ULONG y1, ULONG y2, RowHold hold, Row row) {
  const bool parallel = !Qv_IsDepthOf<float>(image->depth) || !std::isnan(image->inv_gamma);
  const ULONG rows = y2 - y1 + 1, bands = (rows + kViewBandRows - 1) / kViewBandRows;
  const Qv_PixelHold job_hold(hold == RowHold::WholeJob ? image : nullptr, Qv_PixelAccess::Read);
  auto band = [&](ULONG b, ULONG) {
    const ULONG a = y1 + b * kViewBandRows, e = std::min(y2, a + kViewBandRows - 1);
    const Qv_PixelHold band_hold(hold == RowHold::EachBand ? image : nullptr, Qv_PixelAccess::Read);
    for (ULONG y = a; y <= e; ++y) row(y);
  };
  if (parallel) {
    Qv_RunBandsWith(bands, band);
  } else {
    for (ULONG b = 0; b < bands; ++b) band(b, 0);
  }
}

// What a rectangle of a view reads and how: worked out once, then each
// output row is made from it (on any worker).
class RectPlan {
 public:
  RectPlan(const Qv_Image *image, const Qv_ReducedPlanes *reduced, ULONG x1, ULONG x2,
           ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth)
      : image_(image), x1_(x1), x2_(x2), zw_(zoomedWidth), zh_(zoomedHeight), smooth_(smooth),
        zoom_(image, ReadFactor(reduced, image, zoomedWidth, zoomedHeight), zoomedWidth, zoomedHeight) {
    const bool one_to_one = zoomedWidth == image->width && zoomedHeight == image->height;
    // A view at 1:1, or zoomed without smoothing (a float image is never
    // smoothed), takes the nearest pixel: its columns are worked out once,
    // for a copy or for the image (1:1 steps by one pixel).
    mapped_ = one_to_one || !(smooth && image->depth == 24);
    if (!mapped_) return;
    source_ = ViewSource(image, reduced, zoom_.factor);
    map_.resize(size_t(x2 - x1) + 1);
    zoom_.Columns(x1, x2 - x1 + 1, map_.data());
    if (!zoom_.Straight()) Qv__PrepareMap(map_.data(), x2 - x1 + 1, &prepared_);
  }

  // Output row y into line (3 bytes a pixel).
  void Line(ULONG y, UBYTE *line) const {
    if (!mapped_) {
      Qv_MakeImageDisplayLine(image_, line, x1_, x2_, y, zw_, zh_, smooth_);
      return;
    }
    MappedLine(image_, source_, zoom_.Row(y), line, map_.data(), x2_ - x1_ + 1, zoom_.Straight());
  }
  // Whether Words can make the rows: the nearest-pixel ones.
  bool HasWords() const { return mapped_; }
  // The view's display words that rows y1 ... y2 can be copied from (bands
  // of them may be missing: WithWords makes them); null where the rows are
  // made otherwise:
  // not zoomed out, an 8-bit image read straight (already a copy), no
  // memory, or words missing for a rectangle narrower than a quarter of
  // the zoomed width (a small change is drawn from the planes rather than
  // making whole bands for it).
  // The first redraw at a zoom (or after the float words stopped standing)
  // is drawn from the planes too and only names the words' zoom: the words
  // are made by the next wide redraw at that zoom. A zoom that changes
  // from redraw to redraw (a drag, a window being sized) so writes each
  // pixel once, not into the words as well, and the words of a zoom that
  // is left at once are never made.
  Qv_DisplayWords *ViewWords(Qv_ReducedPlanes *reduced, ULONG y1, ULONG y2) const {
    if (!mapped_ || !RecordFits(reduced, image_) || !ZoomedOut()) return nullptr;
    if (Qv_IsDepthOf<float>(image_->depth)) {
      if (std::isnan(image_->exposure) || std::isnan(image_->inv_gamma)) return nullptr;
    } else if (zoom_.Straight()) {
      delete reduced->words;  // words of an earlier zoom: this one needs none
      reduced->words = nullptr;
      return nullptr;
    }
    const bool narrow = uint64_t(x2_ - x1_ + 1) * 4 < zw_;
    Qv_DisplayWords *w = reduced->words;
    const bool current = AtThisZoom(w) && WordsStand(*w, image_);
    if (!current) {
      if (!narrow) Remade(reduced);
      return nullptr;
    }
    if (!w->wanted) {
      if (narrow) return nullptr;
      w->wanted = true;
    }
    if (narrow && !PiecesOf(*w, false, 0, zw_ - 1, y1, y2).empty()) return nullptr;
    return w;
  }
  // Runs row(y) for y1 ... y2 on the pool, a band of the words at a time,
  // each band made first where it is missing (so that its rows are copied
  // while they are in the cache).
  template <class Row>
  void WithWords(Qv_DisplayWords &w, ULONG y1, ULONG y2, Row row) const {
    const ULONG b1 = y1 / kWordsBandRows, b2 = y2 / kWordsBandRows;
    auto band = [&](ULONG k, ULONG) {
      const ULONG first = (b1 + k) * kWordsBandRows, last = std::min(w.height - 1, first + kWordsBandRows - 1);
      if (!w.made[b1 + k]) MakePiece(w, image_, source_, WordsPiece{0, w.width - 1, first, last});
      for (ULONG y = std::max(y1, first); y <= std::min(y2, last); ++y) row(y);
    };
    Qv_RunBandsWith(b2 - b1 + 1, band);
    std::fill(w.made.begin() + b1, w.made.begin() + b2 + 1, UBYTE(1));
  }
  // Output row y copied from those words.
  void CopyRow(const Qv_DisplayWords &w, ULONG y, ULONG *out) const {
    std::memcpy(out, w.pixels.get() + size_t(y) * w.width + x1_, sizeof(ULONG) * (x2_ - x1_ + 1));
  }
  // Output row y as frame-buffer words.
  void Words(ULONG y, ULONG *out) const {
    MappedLine(image_, source_, zoom_.Row(y), out, map_.data(), x2_ - x1_ + 1, zoom_.Straight(), &prepared_);
  }
  // The words whose floats (Qv_DisplayWords) a float view's rows are made
  // from: where ViewWords has just made them over at the zoom they had (the
  // exposure or the tables changed) and the rows would be made from the
  // copy's floats; null otherwise or without the memory.
  Qv_DisplayWords *FloatWords(Qv_ReducedPlanes *reduced) const {
    if (!restood_ || !reduced || source_.bytes || size_t(zw_) * zh_ > kMostViewFloats) return nullptr;
    Qv_DisplayWords *w = reduced->words;
    if (!w) return nullptr;
    if (!w->floats_made && !w->floats_wanted) {
      w->floats_wanted = true;
      return nullptr;
    }
    const size_t need = size_t(3) * zw_ * zh_;
    if (need > w->floats_capacity || need < w->floats_capacity / 4) {
      w->floats.reset(new (std::nothrow) float[need]);
      w->floats_capacity = w->floats ? need : 0;
    }
    return w->floats ? w : nullptr;
  }
  // Output rows y1 ... y2 as words from those floats, made first (every row
  // of the zoomed image) where they are not, on the pool: the bytes the
  // copy's floats give through the column map, from the same floats.
  template <class RowAt>
  void FromFloats(Qv_DisplayWords &w, ULONG y1, ULONG y2, RowAt row_at) const {
    const size_t plane = size_t(w.width) * w.height;
    const float scale = image_->exposure * 4096.0f;
    auto row = [&](ULONG y) {
      float *in[3];
      for (int c = 0; c < 3; ++c) in[c] = w.floats.get() + c * plane + size_t(y) * w.width;
      if (!w.floats_made) PickFloats(w, y, in);
      if (y >= y1 && y <= y2) Qv__RGBLine32f(in[0] + x1_, in[1] + x1_, in[2] + x1_, row_at(y), x2_ - x1_ + 1, scale);
    };
    if (w.floats_made) RunRows(image_, y1, y2, RowHold::WholeJob, row);
    else RunRows(image_, 0, w.height - 1, RowHold::WholeJob, row);
    w.floats_made = true;
  }

 private:
  const Qv_Image *image_;
  ULONG x1_, x2_, zw_, zh_;
  BOOL smooth_;
  ZoomMap zoom_;
  bool mapped_ = false;
  Source source_;
  std::vector<LONG> map_;
  Qv__PreparedMap prepared_;  // map_ made ready for the words of its rows
  mutable bool restood_ = false;  // ViewWords made the words over at the zoom they had

  // Zoomed floats kept for a view of up to a 4K screen's pixels (100 MB).
  static constexpr size_t kMostViewFloats = size_t(3840) * 2160;

  // Zoomed row y of the copy's floats picked into the words' floats at
  // `at` (red, green, blue).
  void PickFloats(const Qv_DisplayWords &w, ULONG y, float *const at[3]) const {
    const ULONG row = zoom_.Row(y);
    for (int c = 0; c < 3; ++c) {
      const float *in = reinterpret_cast<const float *const *>(source_.planes[c])[row];
      for (ULONG k = 0; k < w.width; ++k) at[c][k] = in[w.columns[k]];
    }
  }
  // Whether the words are kept for this zoom (whatever exposure and tables
  // they were made with).
  bool AtThisZoom(const Qv_DisplayWords *w) const {
    return w && w->factor == zoom_.factor && w->width == zw_ && w->height == zh_;
  }
  // Below 1:1: no larger than the image either way and smaller one way.
  bool ZoomedOut() const {
    return zw_ <= image_->width && zh_ <= image_->height && (zw_ < image_->width || zh_ < image_->height);
  }
  // The record's words made over for this zoom, none of their bands made;
  // null (and none kept) without the memory.
  Qv_DisplayWords *Remade(Qv_ReducedPlanes *reduced) const {
    Qv_DisplayWords *w = reduced->words;
    restood_ = AtThisZoom(w);
    if (w && !restood_) w->floats_made = false, w->floats_wanted = false;
    try {
      if (!w) w = reduced->words = new Qv_DisplayWords;
      // Kept for a zoom of up to its size (and more than a quarter of
      // it): a zoom that changes is drawn without touching fresh pages.
      const size_t need = size_t(zw_) * zh_;
      if (need > w->capacity || need < w->capacity / 4) {
        w->pixels.reset();
        w->capacity = 0;
        w->pixels.reset(new ULONG[need]);
        w->capacity = need;
      }
      w->columns.resize(zw_);
      w->made.assign((zh_ + kWordsBandRows - 1) / kWordsBandRows, 0);
    } catch (const std::bad_alloc &) {
      delete w;
      reduced->words = nullptr;
      return nullptr;
    }
    zoom_.Columns(0, zw_, w->columns.data());
    w->factor = zoom_.factor, w->width = zw_, w->height = zh_, w->wanted = false;
    w->made_with = DisplayState::Now(image_);
    return w;
  }
};

// Whether the rectangle can be made; brings the float tables up to date
// (once, so that the workers only read them).
bool Prepare(const Qv_Image *image, ULONG x1, ULONG x2, ULONG y1, ULONG y2, ULONG zoomedWidth,
             ULONG zoomedHeight) {
  if (!image || !zoomedWidth || !zoomedHeight || y1 > y2 || y2 >= zoomedHeight || x1 > x2 ||
      x2 >= zoomedWidth || !image->width || !image->height || !HasPlanes(image))
    return false;
  if (Qv_IsDepthOf<float>(image->depth)) Qv__CheckDisplayLUT(image->inv_gamma);
  return true;
}

// A display line of up to `pixels` pixels for the calling thread, kept for
// its next rectangle.
UBYTE *ScratchLine(ULONG pixels) {
  thread_local std::vector<UBYTE> line;
  if (line.size() < size_t(3) * pixels + 32) line.resize(size_t(3) * pixels + 32);
  return line.data();
}

}  // namespace

BOOL Qv_MakeImageDisplayRect(const Qv_Image *image, const Qv_ReducedPlanes *reduced, UBYTE *out,
                             ULONG stride, ULONG x1, ULONG x2, ULONG y1, ULONG y2,
                             ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth) {
  if (!out || !Prepare(image, x1, x2, y1, y2, zoomedWidth, zoomedHeight)) return 0;
  const RectPlan plan(image, reduced, x1, x2, zoomedWidth, zoomedHeight, smooth);
  RunRows(image, y1, y2, RowHold::EachBand, [&](ULONG y) { plan.Line(y, out + size_t(y - y1) * stride); });
  return 1;
}

BOOL Qv_MakeImageDisplayPixels(const Qv_Image *image, Qv_ReducedPlanes *reduced, UBYTE *out,
                               size_t modulo, ULONG x1, ULONG x2, ULONG y1, ULONG y2,
                               ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth,
                               const Qv_DisplayLineHook *hook) {
  if (!out || !Prepare(image, x1, x2, y1, y2, zoomedWidth, zoomedHeight)) return 0;
  // A small change is drawn from what stands; a wide redraw of a float view
  // may make its copy's display bytes first.
  if (uint64_t(x2 - x1 + 1) * 4 >= zoomedWidth && RecordFits(reduced, image))
    PrepareShown(reduced, image, ReadFactor(reduced, image, zoomedWidth, zoomedHeight));
  const RectPlan plan(image, reduced, x1, x2, zoomedWidth, zoomedHeight, smooth);
  const ULONG n = x2 - x1 + 1;
  auto row_at = [&](ULONG y) { return reinterpret_cast<ULONG *>(out + size_t(y - y1) * modulo); };
  Qv_DisplayWords *words = plan.ViewWords(reduced, y1, y2);
  // Without a hook or a display transform, the words are copied from the
  // view's words or made in place.
  if (!hook && plan.HasWords() && !Qv_ColorMatchingActive()) {
    if (words)
      plan.WithWords(*words, y1, y2, [&](ULONG y) { plan.CopyRow(*words, y, row_at(y)); });
    else if (Qv_DisplayWords *floats = plan.FloatWords(reduced))
      plan.FromFloats(*floats, y1, y2, row_at);
    else
      RunRows(image, y1, y2, RowHold::WholeJob, [&](ULONG y) { plan.Words(y, row_at(y)); });
    return 1;
  }
  auto hooked_row = [&](ULONG y) {
    UBYTE *line = ScratchLine(n);
    if (words) {
      // The view's words as a display line, for the hook and the transform.
      ULONG *row = row_at(y);
      plan.CopyRow(*words, y, row);
      for (ULONG i = 0; i < n; ++i) {
        line[3 * i] = UBYTE(row[i]), line[3 * i + 1] = UBYTE(row[i] >> 8), line[3 * i + 2] = UBYTE(row[i] >> 16);
      }
    } else {
      plan.Line(y, line);
    }
    if (hook && hook->fn) hook->fn(hook->data, line, y);
    Qv_ImageRowToPixels(line, row_at(y), n);
  };
  if (words) plan.WithWords(*words, y1, y2, hooked_row);
  else RunRows(image, y1, y2, RowHold::EachBand, hooked_row);
  return 1;
}
