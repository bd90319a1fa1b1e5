// RubThruMode: the source rubbed through with an operator (RubThruMode.h).
#include "modes/RubThruMode.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "Vls/lib/compose/sampling.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// ---- whole spans, one call per channel and row ---------------------------------

template <class T, LONG Op>
void CombineSpan(T *out, const T *below, const T *src, LONG n) {
  // The operator is a template argument, so it is chosen once per span and not tested for each
  // pixel.
  for (LONG i = 0; i < n; ++i) out[i] = RubFormula<T, Op>(src[i], below[i]);
}

template <class T>
using SpanFunc = void (*)(T *, const T *, const T *, LONG);

// Expands the operator numbers in ascending order, so entry i is the span function of operator i.
// The table relies on RubOperator counting up from 0 without gaps.
template <class T, LONG... Ops>
constexpr std::array<SpanFunc<T>, kRubOperators> SpansOf(std::integer_sequence<LONG, Ops...>) {
  return {&CombineSpan<T, Ops>...};
}
template <class T>
constexpr auto kSpans = SpansOf<T>(std::make_integer_sequence<LONG, kRubOperators>{});

// ---- one pixel at a time, for the matrix lines ------------------------------------

template <LONG Op>
LONG PixelOp8(void *r, void *g, void *b, const void *br, const void *bg, const void *bb) {
  // The colour arrives as three LONGs holding the source pixel and is overwritten with the result;
  // the pixels below are bytes and are only read. Clamping comes before the cast to UBYTE, which
  // would otherwise wrap: 260 would turn into 4 instead of 255.
  LONG *v[3] = {static_cast<LONG *>(r), static_cast<LONG *>(g), static_cast<LONG *>(b)};
  const UBYTE *w[3] = {static_cast<const UBYTE *>(br), static_cast<const UBYTE *>(bg),
                       static_cast<const UBYTE *>(bb)};
  for (int c = 0; c < 3; ++c)
    *v[c] = RubFormula<UBYTE, Op>(UBYTE(std::clamp<LONG>(*v[c], 0, 255)), *w[c]);
  return 0;
}

template <LONG Op>
LONG PixelOpFloat(void *r, void *g, void *b, const void *br, const void *bg, const void *bb) {
  // Same contract as PixelOp8 with floats on both sides, and no clamp, since float values are
  // unbounded.
  float *v[3] = {static_cast<float *>(r), static_cast<float *>(g), static_cast<float *>(b)};
  const float *w[3] = {static_cast<const float *>(br), static_cast<const float *>(bg),
                       static_cast<const float *>(bb)};
  for (int c = 0; c < 3; ++c) *v[c] = RubFormula<float, Op>(*v[c], *w[c]);
  return 0;
}

// No operator for the plain replacement; none for the bitwise ones in float.
template <class T>
Qv_RubThruOp PixelOpOf(LONG op) {
  // The byte size of T tells the two band types apart. The result must match the band, not the
  // source: the operator works on values already in the band's depth.
  constexpr bool kByte = sizeof(T) == 1;
  switch (op) {
    case kRubAdd: return kByte ? &PixelOp8<kRubAdd> : &PixelOpFloat<kRubAdd>;
    case kRubSubtract: return kByte ? &PixelOp8<kRubSubtract> : &PixelOpFloat<kRubSubtract>;
    case kRubMultiply: return kByte ? &PixelOp8<kRubMultiply> : &PixelOpFloat<kRubMultiply>;
    case kRubDarken: return kByte ? &PixelOp8<kRubDarken> : &PixelOpFloat<kRubDarken>;
    case kRubDifference: return kByte ? &PixelOp8<kRubDifference> : &PixelOpFloat<kRubDifference>;
    case kRubLighten: return kByte ? &PixelOp8<kRubLighten> : &PixelOpFloat<kRubLighten>;
    case kRubOr: return kByte ? &PixelOp8<kRubOr> : nullptr;
    case kRubXOr: return kByte ? &PixelOp8<kRubXOr> : nullptr;
    default: return nullptr;
  }
}

// A plain offset: whole spans combined, the rest copied from below.
template <class T>
void PlainRows(const Qv_BandView<T> &v, const RubSource &s, const RubPlacement &at, LONG op) {
  // op indexes the table unchecked; RubThruBand has clamped it to 0..8 before this is reached.
  const SpanFunc<T> span = kSpans<T>[size_t(op)];
  SourceRows(v, s, at, [&](LONG y, LONG xs, LONG n, const T *const src[3]) {
    // Output rows start at the band's first column, rows below at image column 0, hence the
    // different offsets. With v.x1 = 32 and xs = 40, writing starts at index 8 and reading at
    // index 40. src already starts at column xs.
    for (int c = 0; c < 3; ++c) span(v.OutRow(c, y) + (xs - v.x1), v.InRow(c, y) + xs, src[c], n);
  });
}

// Through the placement's inverse matrix, one row at a time. The row is
// first the pixels below, so a row the lines leave unwritten (a degenerate
// matrix) still holds a picture.
template <class T>
void MatrixRows(const Qv_BandView<T> &v, const RubSource &s, const RubPlacement &at, LONG op) {
  // Looked up once for all rows. Null stands for plain replacement, which in float also covers the
  // or and xor operators.
  const Qv_RubThruOp fn = PixelOpOf<T>(op);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    for (int c = 0; c < 3; ++c) CopyBelow(v, c, y, v.x1, v.x2);
    T *const dest[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    const T *const below[3] = {v.InRow(0, y), v.InRow(1, y), v.InRow(2, y)};
    const LONG w = s.width, h = s.height;
    // Band depth, source depth and tiling together pick one of eight line functions. Where the
    // depths differ, the source's conversion table goes along (to_byte for float into 8-bit,
    // to_float for the reverse); where they agree, the table argument is null. Width and height
    // are those of the source, not of the image.
    if constexpr (sizeof(T) == 1) {
      if (s.IsFloat())
        (at.tiled ? Qv__RubThruLineTiled32fTo8 : Qv__RubThruLine32fTo8)(
            v.x1, y, v.x2, y, w, h, &dest[0], &dest[1], &dest[2], s.floats[0], s.floats[1],
            s.floats[2], &below[0], &below[1], &below[2], 0, s.to_byte, 0, at.inverse, fn);
      else
        (at.tiled ? Qv__RubThruLineTiled : Qv__RubThruLine)(
            v.x1, y, v.x2, y, w, h, &dest[0], &dest[1], &dest[2], s.bytes[0], s.bytes[1],
            s.bytes[2], &below[0], &below[1], &below[2], 0, nullptr, 0, at.inverse, fn);
    } else {
      if (s.IsFloat())
        (at.tiled ? Qv__RubThruLineTiled32f : Qv__RubThruLine32f)(
            v.x1, y, v.x2, y, w, h, &dest[0], &dest[1], &dest[2], s.floats[0], s.floats[1],
            s.floats[2], &below[0], &below[1], &below[2], 0, nullptr, 0, at.inverse, fn);
      else
        (at.tiled ? Qv__RubThruLineTiled8To32f : Qv__RubThruLine8To32f)(
            v.x1, y, v.x2, y, w, h, &dest[0], &dest[1], &dest[2], s.bytes[0], s.bytes[1],
            s.bytes[2], &below[0], &below[1], &below[2], 0, s.to_float, 0, at.inverse, fn);
    }
  }
}

template <class T>
bool RubRows(const Qv_ModeBandMsg &msg, const RubSource &s, const RubPlacement &at, LONG op) {
  // The presence of an inverse matrix decides the route, not the tiled flag. RubSourceOf never
  // reports success for a tiled source without a matrix, so PlainRows does not meet one.
  const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
  if (!v.HasColour()) return false;
  if (at.inverse)
    MatrixRows(v, s, at, op);
  else
    PlainRows(v, s, at, op);
  return true;
}

// Records the row-pointer tables, copying no pixels, so the planes must outlive the RubSource.
// Only the array matching T is filled, which is what lets IsFloat tell the source's depth from
// floats[0] alone.
template <class T>
void NamePlanes(RubSource *s, T *const *r, T *const *g, T *const *b) {
  if constexpr (sizeof(T) == 1)
    s->bytes[0] = r, s->bytes[1] = g, s->bytes[2] = b;
  else
    s->floats[0] = r, s->floats[1] = g, s->floats[2] = b;
}

// A record's own planes as a source: colour planes, or the single plane
// for all three channels; `undo` picks the committed planes.
bool PlanesOf(const Qv_Image *image, bool undo, RubSource *s) {
  // The depth is that of the record passed in, which for a secondary image may differ from the
  // band's. A depth not listed gives no source.
  switch (DepthOf(image)) {
    case Depth::Colour8:
      undo ? NamePlanes(s, image->undo_r, image->undo_g, image->undo_b)
           : NamePlanes(s, image->data_r, image->data_g, image->data_b);
      break;
    case Depth::ColourFloat:
      undo ? NamePlanes(s, image->fundo_r, image->fundo_g, image->fundo_b)
           : NamePlanes(s, image->fdata_r, image->fdata_g, image->fdata_b);
      break;
    case Depth::Grey8: {
      UBYTE **p = undo ? image->undo_single : image->data_single;
      NamePlanes(s, p, p, p);
      break;
    }
    case Depth::GreyFloat: {
      float **p = undo ? image->fundo_single : image->fdata_single;
      NamePlanes(s, p, p, p);
      break;
    }
    default: return false;
  }
  s->width = LONG(image->width), s->height = LONG(image->height);
  return s->Valid();
}

}  // namespace

// The setter stores one of the operators.
static_assert(qv::Attributes<Qv_RubThruModeMethods>::Row(Qv_SetRubThruOperator).Min == kRubReplace &&
              qv::Attributes<Qv_RubThruModeMethods>::Row(Qv_SetRubThruOperator).Max == kRubOperators - 1);

// The last check before pixels are written. Returning false means no output row has been touched,
// so the caller still has to fill the band.
bool RubThruBand(const Qv_ModeBandMsg &msg, const RubSource &source, const RubPlacement &at,
                 LONG op) {
  if (!msg.band || !source.Valid()) return false;
  // Keeps the index into the nine-entry span table valid whatever number a caller passes.
  op = std::clamp<LONG>(op, 0, kRubOperators - 1);
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8:
      // A source of the other depth can only be read through its table; without it the band is
      // refused, as SourceSpan and the line functions are given no other way to convert.
      if (source.IsFloat() && !source.to_byte) return false;
      return RubRows<UBYTE>(msg, source, at, op);
    case Depth::ColourFloat:
      if (!source.IsFloat() && !source.to_float) return false;
      return RubRows<float>(msg, source, at, op);
    default: return false;
  }
}

// A null layer counts as reading the image. Callers that get false may therefore use
// layer->secondary_image without testing either pointer.
bool RubReadsImage(const Qv_Image *layer, bool from_image) {
  return !layer || !layer->secondary_image || from_image;
}

// Tiling needs the matrix lines even without a layer. Otherwise one projective flag, on the layer
// or on its secondary image, is enough.
bool RubThroughMatrix(const Qv_Image *layer, bool tiled) {
  if (tiled) return true;
  return layer && ((layer->pos.flags | layer->secondary_pos.flags) & QV_IMAGEPOS_PROJECTIVE) != 0;
}

// Settles where the source pixels come from and how they are placed; RubThruBand then does the
// combining. The choices made here must agree with those of RubPrepareSource, which is why both
// ask RubReadsImage and RubThroughMatrix.
bool RubSourceOf(const Qv_ModeBandMsg &msg, bool from_image, bool tiled,
                 const Qv_ImagePos *placement, const Qv_ImageLock *rows, RubSource *s,
                 RubPlacement *at) {
  Qv_Image *image = msg.band ? msg.band->image : nullptr;
  const Qv_Image *layer = msg.band ? msg.band->layer : nullptr;
  if (!image) return false;
  *s = RubSource{};
  *at = RubPlacement{};
  at->tiled = tiled;
  // Both offsets add up, also when the image is its own source. With 10 and 5, source column 0
  // lies at image column 15, so output column 40 reads source column 25.
  if (layer) at->x = layer->pos.x + layer->secondary_pos.x, at->y = layer->pos.y + layer->secondary_pos.y;
  const bool matrix = RubThroughMatrix(layer, tiled);
  if (matrix) {
    // A placement handed in wins over the layer's composed one, even if its own inverse is null;
    // in that case the band has no source.
    at->inverse = placement ? placement->inverse : layer ? layer->secondary_pos_composed.inverse : nullptr;
    if (!at->inverse) return false;
  }
  if (RubReadsImage(layer, from_image)) {
    // The image itself: its committed planes through a matrix, else the
    // composite below the layer that the pass fetched.
    if (matrix) return PlanesOf(image, true, s);
    // No rows were fetched, for example because the shifted source misses the pass altogether. The
    // band then shows the pixels below.
    if (!rows) return false;
    // Another depth names no planes, so the Valid test below fails.
    if (image->depth == 24)
      NamePlanes(s, rows->rows_r, rows->rows_g, rows->rows_b);
    else if (image->depth == 96)
      NamePlanes(s, rows->frows_r, rows->frows_g, rows->frows_b);
    // The size is that of the whole image although only a rectangle of rows was fetched. Reads
    // stay inside that rectangle because RubPrepareSource computed it from the same offset and the
    // pass bounds.
    s->width = LONG(image->width), s->height = LONG(image->height);
    return s->Valid();
  }
  const Qv_Image *source = layer->secondary_image;
  // Must come before the two table lookups: a record without usable planes ends here. Both tables
  // are noted, and RubThruBand checks the one the band's depth calls for.
  if (!PlanesOf(source, false, s)) return false;
  s->to_float = Qv_DepthLUT8(source);
  s->to_byte = Qv_DepthLUT32(source);
  return true;
}

// Runs once per pass, before its bands. True with no rows set is a normal outcome: it means the
// source needs no fetched copy, or that nothing of the image is read.
bool RubPrepareSource(Qv_ModePass &pass, bool from_image, bool tiled, LONG grow) {
  // Cleared first, so every early return leaves RubPassRows answering null instead of offering
  // rows that were not fetched.
  pass.words[kRubRowsWord] = 0;
  Qv_Image *layer = pass.layer, *image = pass.image;
  if (!image) return false;
  if (!RubReadsImage(layer, from_image)) {
    // The tables that convert a source of the other depth, made once here
    // rather than by the bands on several threads.
    Qv_InitDepthConversionLUTs(layer->secondary_image);
    // A secondary image is read from its own planes; rows of the image matter only to modes that
    // look around the pixel below.
    if (grow == 0) return true;
  } else if (grow == 0 && RubThroughMatrix(layer, tiled)) {
    return true;  // the lines read the image's committed planes
  }
  const LONG w = LONG(image->width), h = LONG(image->height);
  // Starts as an inside-out rectangle, so the min and max steps below accept any first range, and
  // x1 > x2 still signals that none was added.
  int64_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
  if (RubReadsImage(layer, from_image) && !RubThroughMatrix(layer, tiled)) {
    const LONG ox = layer ? layer->pos.x + layer->secondary_pos.x : 0;
    const LONG oy = layer ? layer->pos.y + layer->secondary_pos.y : 0;
    // Shifts the pass back into source coordinates and cuts it to the image. With ox = 30, a width
    // of 100 and a pass over columns 0..99, this gives columns 0..69. The 64-bit arithmetic keeps
    // a large offset from overflowing the subtraction.
    const int64_t sx1 = std::max<int64_t>(int64_t(pass.x1) - ox, 0);
    const int64_t sx2 = std::min<int64_t>(int64_t(pass.x2) - ox, w - 1);
    const int64_t sy1 = std::max<int64_t>(int64_t(pass.y1) - oy, 0);
    const int64_t sy2 = std::min<int64_t>(int64_t(pass.y2) - oy, h - 1);
    if (sx1 <= sx2 && sy1 <= sy2) x1 = sx1, x2 = sx2, y1 = sy1, y2 = sy2;
  }
  // Widens the rectangle to hold the grown pass as well, since one fetch serves both kinds of
  // read. Source columns 0..30 joined with a pass over 20..60 grown by 8 (12..68) give 0..68.
  if (grow > 0) {
    x1 = std::min<int64_t>(x1, std::max<int64_t>(int64_t(pass.x1) - grow, 0));
    x2 = std::max<int64_t>(x2, std::min<int64_t>(int64_t(pass.x2) + grow, w - 1));
    y1 = std::min<int64_t>(y1, std::max<int64_t>(int64_t(pass.y1) - grow, 0));
    y2 = std::max<int64_t>(y2, std::min<int64_t>(int64_t(pass.y2) + grow, h - 1));
  }
  if (x1 > x2 || y1 > y2) return true;  // the pass reads nothing of the image
  CoreRows core;
  if (!FetchPassRows(pass, pass.frame, LONG(x1), LONG(y1), LONG(x2), LONG(y2), core)) return false;
  // Set only once the fetch has succeeded, because this word is what makes RubPassRows hand out
  // pass.rows.
  pass.words[kRubRowsWord] = 1;
  return true;
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct RubThruModeObject {
  Qv_Object header;
  LONG op;
  ULONG tiled, from_image;
  // Borrowed, not owned. Bands read the matrix through this pointer while a pass runs, so it has
  // to stay valid until the pass is over.
  const Qv_ImagePos *placement;
};

RubThruModeObject *Self(Qv_Object *obj) { return SelfOf<RubThruModeObject>(obj); }

// The settings as the pass begins, and for a plain self-source the one copy
// of the composite below that the pass's bands read.
enum PassWord { kOp, kTiled, kFromImage, kPlacement };

// Copies the settings into the pass, so all its bands work with the same values even if a setter
// is called meanwhile. For the placement only the pointer is copied, not the matrix behind it.
bool PrepareRub(Qv_Object *obj, Qv_ModePass &pass) {
  const RubThruModeObject *self = Self(obj);
  pass.words[kOp] = IPTR(self->op);
  pass.words[kTiled] = self->tiled;
  pass.words[kFromImage] = self->from_image;
  pass.words[kPlacement] = reinterpret_cast<IPTR>(self->placement);
  return RubPrepareSource(pass, self->from_image != 0, self->tiled != 0);
}

// Takes everything from the message and the pass and ignores the object. The steps are chained so
// that the first failure (no pass, no source, a band depth without a formula) skips the rest.
IPTR RubBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  RubSource source;
  RubPlacement at;
  const bool done =
      pass &&
      RubSourceOf(*msg, pass->words[kFromImage] != 0, pass->words[kTiled] != 0,
                  reinterpret_cast<const Qv_ImagePos *>(pass->words[kPlacement]),
                  RubPassRows(pass), &source, &at) &&
      RubThruBand(*msg, source, at, LONG(pass->words[kOp]));
  // The output must be filled in any case; on failure the pixels below are passed through, and the
  // band still counts as handled.
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&RubBand, &PrepareRub};

IPTR SetOperator(Qv_Object *obj, IPTR word) {
  RubThruModeObject *self = Self(obj);
  const LONG op = Qv_WordToLONG(word);
  // A number outside the table is refused, so the operator told is the one
  // that runs.
  if (op < 0 || op >= kRubOperators) return qv::ToWord(self->op);
  return SetSetting<Qv_RubThruModeMethods, Qv_SetRubThruOperator>(obj, self->op, word);
}

IPTR DoRubThru(Qv_Object *obj, ULONG id, IPTR *args) {
  RubThruModeObject *self = Self(obj);
  IPTR result = 0;
  // Answer gets the first look at each call, with the band and prepare functions; only what it
  // leaves unanswered reaches the switch, and ids unknown there go on to RootMode.
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetRubThruOperator: return SetOperator(obj, args[0]);
    case Qv_GetRubThruOperator: return qv::ToWord(self->op);
    case Qv_SetRubThruTiled:
      return SetSetting<Qv_RubThruModeMethods, Qv_SetRubThruTiled>(obj, self->tiled, args[0]);
    case Qv_GetRubThruTiled: return self->tiled;
    case Qv_SetRubThruPlacement:
      // Assigned directly and not through SetSetting, as the argument is a pointer and has no
      // range in the method table. Null brings back the layer's own composed placement.
      self->placement = reinterpret_cast<const Qv_ImagePos *>(args[0]);
      return 0;
    case Qv_SetRubThruFromImage:
      return SetSetting<Qv_RubThruModeMethods, Qv_SetRubThruFromImage>(obj, self->from_image,
                                                                       args[0]);
    case Qv_GetRubThruFromImage: return self->from_image;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // The image re-renders the layer when its secondary image changes.
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags, QvModeFlag_ReadsSecondary);
  return true;
}

// Other classes create their part through the string "RubThruMode", so the name has to stay in
// step with theirs. The id 0x803 is shared with preset classes such as RubLightenMode and does not
// tell them apart.
constexpr qv::ClassInfo kInfo{.Name = "RubThruMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(RubThruModeObject),
                              .Do = DoRubThru,
                              .Methods = Qv_RubThruModeMethods,
                              .Setup = Setup};
using RubThruModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitRubThruModeClass(Qv_GlobalData *gd) { return RubThruModeClass::Init(gd); }
void Qv_CleanupRubThruModeClass() { RubThruModeClass::Cleanup(); }
