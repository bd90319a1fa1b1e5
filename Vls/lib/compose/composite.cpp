// The compositor: Qv_ProcessImageBelowLayer (depth 24) and
// Qv_ProcessImageBelowLayer32f (depth 96), one template over the channel
// type. What differs between the depths is named in composepolicy.h.
//
// Band by band (composewalk.h): the undo rows are copied into the output
// rows when a visible layer exists, then every layer that covers a row is
// mixed into it, bottom first. Bands are independent, so they are shared
// out to the worker pool; each worker has its own band lock, message and
// scratch lines (the mode's output line t, sampled planes of transformed
// layers), so the result does not depend on which worker ran a band.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "Qv/main.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/composepolicy.h"

namespace qv::compose {
namespace {

// One worker's lines and mode message, made on its first band.
template <class T>
class WorkerLines {
 public:
  WorkerLines(Qv_Image *image, LONG width)
      : stride_(size_t(width) + 64), lines_(kLines * stride_), bytes_(3 * stride_) {
    band_.image = below_.image = image;
    band_.frame = below_.frame = image->frame;
  }
  ~WorkerLines() {
    Qv_CleanupImageLock(&band_);
    Qv_CleanupImageLock(&below_);
  }
  WorkerLines(const WorkerLines &) = delete;
  WorkerLines &operator=(const WorkerLines &) = delete;

  // The mode's output lines (red, green, blue, single).
  T *ModeLine(int i) { return Line(i); }
  // Sampled colour, coverage and painted coverage of transformed layers.
  T *SampledR() { return Line(4); }
  T *SampledG() { return Line(5); }
  T *SampledB() { return Line(6); }
  T *SampledCoverage() { return Line(7); }
  T *SampledPainted() { return Line(8); }
  // Bytes of a sampled 8-bit colour alpha image.
  UBYTE *AlphaBytes(int ch) { return bytes_.data() + size_t(ch) * stride_; }

  Qv_ImageLock &band() { return band_; }
  // The message of one mode call: cleared, then band and spare lock.
  Qv_ModeBandMsg &FreshMessage() {
    msg_ = Qv_ModeBandMsg{};
    msg_.band = &band_;
    msg_.below = &below_;
    return msg_;
  }

 private:
  static constexpr size_t kLines = 9;
  T *Line(int i) { return lines_.data() + size_t(i) * stride_; }

  size_t stride_;
  std::vector<T> lines_;
  std::vector<UBYTE> bytes_;
  Qv_ImageLock band_{}, below_{};
  Qv_ModeBandMsg msg_{};
};

template <class T>
class Compositor {
  using P = DepthPolicy<T>;
  using Line = typename P::Line;
  using CLine = typename P::CLine;
  using Factors = typename P::Factors;
  static constexpr ULONG kSingle = Qv_ChannelDepths<T>::kSingle;
  static constexpr ULONG kColour = Qv_ChannelDepths<T>::kColour;

 public:
  Compositor(Qv_Image *image, Qv_PlaneSet<T> out)
      : image_(image),
        out_(out),
        undo_(Qv_UndoPlanes<T>(*image)),
        wide_(Qv__ComposeWidePaths()),
        // Without scratch lines (a record whose data planes came from
        // elsewhere) no mode is called and no transformed image layer drawn.
        scratch_(Qv_ImageScratchLines<T>(*image).Complete()) {}
  ~Compositor() {
    for (ModeCall &c : calls_) {
      Qv_EndModePass(c.pass.get());
      Qv_UnlockObjectInstance(c.held);
    }
  }
  Compositor(const Compositor &) = delete;
  Compositor &operator=(const Compositor &) = delete;

  // Mixes one layer into row r over x1..x2, when it covers the row.
  void Layer(WorkerLines<T> &w, Qv_Image *layer, LONG r, LONG x1, LONG x2) {
    RowSpan s;
    if (!LayerRowSpan(layer, r, x1, x2, &s)) return;
    if (layer->kind == QvImageKind_PaintLayer)
      PaintLayer(w, layer, r, s);
    else if (layer->kind == QvImageKind_ImageLayer)
      ImageLayer(w, layer, r, s);
  }

  // The highest layer whose mode's pass already holds the composite of the
  // layers below it over row r, columns x1..x2 (read as the pass was
  // prepared): the row starts from a copy of that instead of compositing
  // those layers again. Null when no pass holds it.
  const Qv_Image *ResumeLayer(LONG r, LONG x1, LONG x2) const {
    const Qv_Image *from = nullptr;
    for (const ModeCall &c : calls_)
      if (HoldsBelow(c, r, x1, x2)) from = c.layer;  // calls_ run bottom to top
    return from;
  }
  void CopyBelowRow(const Qv_Image *layer, LONG r, LONG x1, LONG x2) {
    const Qv_ModePass *pass = CallOf(layer)->pass.get();
    const Qv_PlaneSet<T> below = LockPlanes(pass->rows);
    const size_t n = size_t(x2 - x1 + 1) * sizeof(T);
    std::memcpy(out_.r[r] + x1, below.r[r] + x1, n);
    std::memcpy(out_.g[r] + x1, below.g[r] + x1, n);
    std::memcpy(out_.b[r] + x1, below.b[r] + x1, n);
  }

  // The sole layer of a composite whose rows are painted straight from the
  // undo rows (StreamSoleLayerRow), or null: a visible Paint layer alone
  // below the stop layer, placed at whole pixels, at a depth whose policy
  // streams.
  const Qv_Image *StreamedSoleLayer() const { return sole_; }
  void StreamSoleLayerRow(LONG r, LONG x1, LONG x2) {
    RowSpan s;
    if (!LayerRowSpan(sole_, r, x1, x2, &s)) {
      CopyUndoRow(r, x1, x2);
      return;
    }
    const LONG end = s.xs + s.count;
    if (s.xs > x1) CopyUndoRow(r, x1, s.xs - 1);
    P::PaintColourStream(Out(r, s.xs), RowOf(undo_, r, s.xs),
                         Qv_DataPlanes<T>(*sole_).single[s.row] + s.ox, sole_, s.count);
    if (end <= x2) CopyUndoRow(r, end, x2);
  }

  void CopyUndoRow(LONG r, LONG x1, LONG x2) {
    const size_t n = size_t(x2 - x1 + 1) * sizeof(T);
    std::memcpy(out_.r[r] + x1, undo_.r[r] + x1, n);
    std::memcpy(out_.g[r] + x1, undo_.g[r] + x1, n);
    std::memcpy(out_.b[r] + x1, undo_.b[r] + x1, n);
  }

 private:
  Line Out(LONG r, LONG xs) const { return {out_.r[r] + xs, out_.g[r] + xs, out_.b[r] + xs}; }
  static CLine RowOf(const Qv_PlaneSet<T> &p, LONG row, LONG x) {
    return {p.r[row] + x, p.g[row] + x, p.b[row] + x};
  }

  // Whether the built-in Paint line stands in for the layer's mode.
  bool TakesPaintLine(const Qv_Image *layer, const Factors &k) const {
    const bool shortcut_here = P::kPaintShortcutInLayers || !image_->owner;
    return shortcut_here && PaintShortcut(layer, kSingle, k.opaque) &&
           Qv_DataPlanes<T>(*layer).single;
  }
  bool CallsMode(const Qv_Image *layer) const {
    return layer->mode && scratch_ && !TakesPaintLine(layer, P::LayerFactors(layer));
  }

  void PaintLayer(WorkerLines<T> &w, Qv_Image *layer, LONG r, const RowSpan &s) {
    const Factors k = P::LayerFactors(layer);
    const Line o = Out(r, s.xs);
    const bool transformed = Transformed(layer->pos);
    const Qv_PlaneSet<T> own = Qv_DataPlanes<T>(*layer);

    if (TakesPaintLine(layer, k)) {
      // Not transformed: an opaque layer is not.
      P::PaintColour(wide_, o, own.single[s.row] + s.ox, layer, s.count);
      return;
    }

    if (!scratch_ || !layer->mode) return;
    const ModeCall *call = CallOf(layer);
    if (call && InPlace(layer, k)) {
      const Qv_ModePass &pass = *call->pass;
      if (pass.unchanged) return;
      if (P::kModeTables && pass.tables.key != QvModeTables_None) {
        P::MapMode(o, own.single[s.row] + s.ox, pass.tables, s.count);
        return;
      }
    }
    const Line t{w.ModeLine(0), w.ModeLine(1), w.ModeLine(2)};
    // A mode called by dispatch may leave a depth unwritten, which leaves
    // the pixels below; a mode with a band function writes every pixel.
    if (!call) {
      const size_t bytes = size_t(s.count) * sizeof(T);
      std::memcpy(t.r, o.r, bytes);
      std::memcpy(t.g, o.g, bytes);
      std::memcpy(t.b, o.b, bytes);
    }
    CallMode(w, layer, r, s);
    // The vignette is placed on the layer: layer column and row.
    P::Blend(layer, t, o, s.ox, s.row, s.count);
    Merge(w, layer, r, s, k, transformed, o, {t.r, t.g, t.b});
  }

  // Whether the mode's line would be merged by coverage alone: a layer of
  // grey coverage, opaque and not placed, with nothing for the blend steps
  // to do. There the mode may work on the row in place (its byte tables),
  // or be left out when it passes its input through.
  static bool InPlace(const Qv_Image *layer, const Factors &k) {
    const UWORD *op = layer->opacity;
    return layer->depth == kSingle && Qv_DataPlanes<T>(*layer).single && k.opaque &&
           !layer->alpha_image && !Transformed(layer->pos) && op[QvOpacity_Hue] == 256 &&
           op[QvOpacity_Saturation] == 256 && op[QvOpacity_Value] == 256;
  }

  void CallMode(WorkerLines<T> &w, Qv_Image *layer, LONG r, const RowSpan &s) {
    Qv_ImageLock &band = w.band();
    band.layer = layer;
    band.x1 = s.xs;
    band.x2 = s.xs + s.count - 1;
    band.y1 = band.y2 = r;
    P::SetBandRows(band, out_.r, out_.g, out_.b);
    Qv_ModeBandMsg &msg = w.FreshMessage();
    msg.below->layer = layer;
    // One-entry output arrays: the mode writes element x - x1 of entry 0.
    T *lines[4] = {w.ModeLine(0), w.ModeLine(1), w.ModeLine(2), w.ModeLine(3)};
    P::SetModeOutputs(msg, lines);
    if (const ModeCall *call = CallOf(layer)) {
      msg.pass = call->pass.get();
      call->pass->func(call->pass->part, &msg);
    } else
      Qv_DoMethodA(layer->mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg));
  }

  // A layer's mode as the pass calls it: its band function, taken once.
  struct ModeCall {
    const Qv_Image *layer;
    std::unique_ptr<Qv_ModePass> pass;
    Qv_Object *held;  // the mode object, kept for the pass
  };
  const ModeCall *CallOf(const Qv_Image *layer) const {
    for (const ModeCall &c : calls_)
      if (c.layer == layer) return &c;
    return nullptr;
  }

  static Qv_PlaneSet<T> LockPlanes(const Qv_ImageLock &l) {
    if constexpr (sizeof(T) == 1)
      return {l.rows_r, l.rows_g, l.rows_b, nullptr};
    else
      return {l.frows_r, l.frows_g, l.frows_b, nullptr};
  }
  // Whether a pass's rows are the composite below its layer (this image,
  // frame and layer) over row r and columns x1..x2.
  bool HoldsBelow(const ModeCall &c, LONG r, LONG x1, LONG x2) const {
    const Qv_ImageLock &l = c.pass->rows;
    const Qv_PlaneSet<T> p = LockPlanes(l);
    return !c.pass->whole_image && l.image == image_ && l.layer == c.layer &&
           l.frame == image_->frame && p.r && p.g && p.b && r >= l.y1 && r <= l.y2 &&
           x1 >= l.x1 && x2 <= l.x2;
  }

  // Asks the mode for its band function for this pass; the mode prepares
  // what the pass reads. Modes that do not answer are dispatched per band.
  void TakeModeCall(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2) {
    auto pass = std::make_unique<Qv_ModePass>();
    pass->image = image_, pass->layer = layer, pass->frame = image_->frame;
    pass->x1 = x1, pass->y1 = y1, pass->x2 = x2, pass->y2 = y2;
    IPTR words[2] = {reinterpret_cast<IPTR>(pass.get()), 0};
    Qv_Object *held = nullptr;
    // A mode that reads the composite below its layer as it prepares runs
    // a nested composite under this one's session, as a band's would.
    const Qv_Image *outer = tBandsOf;
    tBandsOf = image_;
    const IPTR answered = Qv_DoMethodA(layer->mode, Qv_GetModeBandCall, words);
    tBandsOf = outer;
    if (answered && pass->func && pass->part)
      held = Qv_LockObjectInstance(layer->mode);
    if (!held) {
      pass->end = nullptr;  // the object may be going: it takes nothing back
      Qv_EndModePass(pass.get());
      return;
    }
    calls_.push_back({layer, std::move(pass), held});
  }

  // The blended line t into the row by the layer's coverage.
  void Merge(WorkerLines<T> &w, Qv_Image *layer, LONG r, const RowSpan &s, const Factors &k,
             bool transformed, Line o, CLine t) {
    const Qv_PlaneSet<T> own = Qv_DataPlanes<T>(*layer);
    if constexpr (P::kColourCoverage) {
      if (layer->depth == kColour) {
        if (transformed || !own.r) return;
        P::MergeColourCoverage(o, t, RowOf(own, s.row, s.ox), k, s.count);
        return;
      }
    }
    if (layer->depth != kSingle || !own.single) return;
    const T *c = Coverage(w, layer, r, s, transformed);
    const Qv_Image *alpha = layer->alpha_image;
    if (!alpha) {
      P::MergeGrey(wide_, o, t, c, k, s.count);
      return;
    }
    // The owner's preserve-transparency reads the alpha at the layer column.
    const bool preserve = layer->owner && layer->owner->preserve_transparency;
    const LONG acol = preserve ? s.ox : s.ax;
    const bool sampled = AlphaTransformed(layer);
    if (!sampled && acol + s.count > LONG(alpha->width)) return;
    const double *m = layer->alpha_pos_composed.inverse;
    const LONG x2 = s.xs + s.count - 1, aw = LONG(alpha->width), ah = LONG(alpha->height);
    const Qv_PlaneSet<UBYTE> a8 = Qv_DataPlanes<UBYTE>(*alpha);
    if constexpr (P::kGreyAlpha) {
      if (alpha->depth == 8 && a8.single) {
        const UBYTE *a = a8.single[s.arow] + acol;
        if (sampled) {
          DepthPolicy<UBYTE>::SamplePlane(s.xs, r, x2, aw, ah, w.AlphaBytes(0), a8.single, m);
          a = w.AlphaBytes(0);
        }
        P::MergeGreyAlpha(o, t, c, a, k, s.count);
        return;
      }
    }
    if (alpha->depth == 24 && a8.r) {
      Qv_CLine8 a;
      if (sampled) {
        DepthPolicy<UBYTE>::SampleColour(s.xs, r, x2, aw, ah, w.AlphaBytes(0), w.AlphaBytes(1),
                                         w.AlphaBytes(2), a8.r, a8.g, a8.b, m);
        a = {w.AlphaBytes(0), w.AlphaBytes(1), w.AlphaBytes(2)};
      } else {
        a = {a8.r[s.arow] + acol, a8.g[s.arow] + acol, a8.b[s.arow] + acol};
      }
      P::MergeByteAlpha(o, t, c, a, k, s.count);
      return;
    }
    if constexpr (P::kFloatColourAlpha) {
      const Qv_PlaneSet<T> af = Qv_DataPlanes<T>(*alpha);
      if (alpha->depth == kColour && af.r) {
        CLine a;
        if (sampled) {
          P::SampleColour(s.xs, r, x2, aw, ah, w.SampledR(), w.SampledG(), w.SampledB(), af.r,
                          af.g, af.b, m);
          a = {w.SampledR(), w.SampledG(), w.SampledB()};
        } else {
          a = RowOf(af, s.arow, acol);
        }
        P::MergeFloatAlpha(o, t, c, a, k, s.count);
      }
    }
  }

  const T *Coverage(WorkerLines<T> &w, Qv_Image *layer, LONG r, const RowSpan &s,
                    bool transformed) {
    const Qv_PlaneSet<T> own = Qv_DataPlanes<T>(*layer);
    if (!transformed) return own.single[s.row] + s.ox;
    P::SamplePlane(s.xs, r, s.xs + s.count - 1, LONG(layer->width), LONG(layer->height),
                   w.SampledCoverage(), own.single, layer->pos.inverse);
    return w.SampledCoverage();
  }

  // Whether a run of the painted layer holds nothing: every element zero
  // (a float -0 counts as zero: it weighs what 0 weighs). Sixteen bytes a
  // step, stopping at the first painted block.
  static bool RunEmpty(const T *run, LONG count) {
    const auto *bytes = reinterpret_cast<const UBYTE *>(run);
    const size_t n = size_t(count) * sizeof(T);
    size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    // Float: the sign bits are masked off.
    const __m128i mask = _mm_set1_epi32(std::is_same_v<T, float> ? 0x7FFFFFFF : -1);
    for (; i + 16 <= n; i += 16) {
      const __m128i v =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)), mask);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0xFFFF) return false;
    }
    for (size_t k = i / sizeof(T); k < size_t(count); ++k)
      if (run[k] != T(0)) return false;
    return true;
  }

  // Whether a painted layer's row lies outside what was ever painted on it:
  // its extent on that row is still the empty one (first > last). Painting
  // widens the extent through the modification notices, so a row outside
  // it holds nothing, and is not read.
  static bool RowUnpainted(const Qv_Image *painted, LONG row) {
    return painted->span_first && painted->span_last &&
           painted->span_first[row] > painted->span_last[row];
  }

  // Whether a painted plane holds nothing at all: rows outside the extent
  // are passed over, the first painted row ends the look.
  static bool PlaneEmpty(const Qv_Image *painted) {
    T *const *plane = Qv_DataPlanes<T>(*painted).single;
    for (ULONG y = 0; y < painted->height; ++y)
      if (!RowUnpainted(painted, LONG(y)) && !RunEmpty(plane[y], LONG(painted->width)))
        return false;
    return true;
  }

 public:
  // Work done once per composite before the bands are shared out, so that
  // workers only read the layers: the painted extents of image layers and
  // the tone tables of 8-bit paint layers. Returns whether the bands may
  // run on several threads: every mode that will be called says it may.
  bool Prepare(Qv_Image *stop, LONG x1, LONG y1, LONG x2, LONG y2) {
    bool parallel = true;
    for (Qv_Image *layer = first_layer(image_); layer && layer != stop; layer = next_layer(layer)) {
      if (!layer->visible) continue;
      if (layer->kind == QvImageKind_PaintLayer) {
        if (CallsMode(layer)) {
          IPTR none[2] = {0, 0};
          const IPTR flags = Qv_DoMethodA(layer->mode, Qv_GetModeFlags, none);
          parallel = parallel && (flags & QvModeFlag_Parallel) != 0;
          TakeModeCall(layer, x1, y1, x2, y2);
        }
        if constexpr (std::is_same_v<T, UBYTE>) {
          const UWORD *op = layer->opacity;
          const bool toned = op[QvOpacity_Highlight] != 256 || op[QvOpacity_Midtone] != 256 ||
                             op[QvOpacity_Shadow] != 256;
          if (toned && (!layer->tone_buffer || layer->tone_flag)) Qv__BuildToneTable(layer);
        }
        continue;
      }
      // A placed layer samples its painted layer at every pixel; an empty
      // one is left out. (Rows of an unplaced layer are looked at as they
      // are mixed.)
      const Qv_Image *painted = PaintedCoverage(layer, kSingle);
      if (painted && Qv_DataPlanes<T>(*painted).single && Transformed(layer->pos) &&
          PlaneEmpty(painted))
        empty_painted_.push_back(painted);
    }
    sole_ = SoleStreamedLayer(stop);
    return parallel;
  }

 private:
  const Qv_Image *SoleStreamedLayer(Qv_Image *stop) const {
    if (!P::kStreamsSoleLayer || !calls_.empty()) return nullptr;
    Qv_Image *sole = nullptr;
    for (Qv_Image *layer = first_layer(image_); layer && layer != stop; layer = next_layer(layer)) {
      if (!layer->visible) continue;
      if (sole) return nullptr;
      sole = layer;
    }
    if (!sole || sole->kind != QvImageKind_PaintLayer || Transformed(sole->pos) ||
        !TakesPaintLine(sole, P::LayerFactors(sole)))
      return nullptr;
    return sole;
  }

  // The painted layer's coverage counts only where something was painted:
  // an empty run is mixed with the inner coverage alone, which is what a
  // zero painted coverage gives, without reading the run again.
  bool PaintedEmpty(const Qv_Image *painted, const RowSpan &s, bool transformed) const {
    if (transformed)
      return std::find(empty_painted_.begin(), empty_painted_.end(), painted) !=
             empty_painted_.end();
    return RowUnpainted(painted, s.row) ||
           RunEmpty(Qv_DataPlanes<T>(*painted).single[s.row] + s.ox, s.count);
  }

  // An image layer of this depth with an inner layer of its size is laid
  // over the row; no mode is called.
  void ImageLayer(WorkerLines<T> &w, Qv_Image *layer, LONG r, const RowSpan &s) {
    const Qv_Image *inner = InnerCoverage(layer);
    const Qv_PlaneSet<T> own = Qv_DataPlanes<T>(*layer);
    const bool transformed = Transformed(layer->pos);
    if ((!scratch_ && transformed) || layer->depth != kColour || !inner ||
        inner->depth != kSingle || !Qv_DataPlanes<T>(*inner).single || !own.r)
      return;
    T *const *inner_single = Qv_DataPlanes<T>(*inner).single;
    const Qv_Image *painted = PaintedCoverage(layer, kSingle);
    if (painted && !Qv_DataPlanes<T>(*painted).single) painted = nullptr;
    if (painted && PaintedEmpty(painted, s, transformed)) painted = nullptr;
    CLine L;
    const T *c, *a = nullptr;
    if (transformed) {
      const LONG x2 = s.xs + s.count - 1, lw = LONG(layer->width), lh = LONG(layer->height);
      const double *m = layer->pos.inverse;
      P::SampleColour(s.xs, r, x2, lw, lh, w.SampledR(), w.SampledG(), w.SampledB(), own.r,
                      own.g, own.b, m);
      P::SamplePlane(s.xs, r, x2, lw, lh, w.SampledCoverage(), inner_single, m);
      if (painted)
        P::SamplePlane(s.xs, r, x2, lw, lh, w.SampledPainted(),
                       Qv_DataPlanes<T>(*painted).single, m);
      L = {w.SampledR(), w.SampledG(), w.SampledB()};
      c = w.SampledCoverage();
      if (painted) a = w.SampledPainted();
    } else {
      L = RowOf(own, s.row, s.ox);
      c = inner_single[s.row] + s.ox;
      if (painted) a = Qv_DataPlanes<T>(*painted).single[s.row] + s.ox;
    }
    P::ImageLayer(wide_, Out(r, s.xs), L, c, a, layer->opacity[QvOpacity_Overall],
                  layer->preserve_transparency != 0, s.count);
  }

  Qv_Image *image_;
  Qv_PlaneSet<T> out_;
  Qv_PlaneSet<T> undo_;
  bool wide_;
  bool scratch_;  // the image's scratch lines are there
  std::vector<const Qv_Image *> empty_painted_;  // placed layers' painted layers holding nothing
  std::vector<ModeCall> calls_;                  // the band functions of this pass's modes
  const Qv_Image *sole_ = nullptr;               // see StreamedSoleLayer
};

template <class T>
void Composite(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, T **red, T **green,
               T **blue, Qv_Image *stop, ULONG preview_rows) {
  const Qv_PlaneSet<T> undo = Qv_UndoPlanes<T>(*image);
  const Qv_PlaneSet<T> data = Qv_DataPlanes<T>(*image);
  if (!image || !MayComposite(image, undo.r, data.r)) return;
  if (!red || !green || !blue) return;
  // Callers pass rectangles inside the image; cut all the same.
  if (!ClampCompositeRect(image, &x1, &y1, &x2, &y2)) return;

  Session session(image);
  if (image->depth != Qv_ChannelDepths<T>::kColour) return;
  Compositor<T> compositor(image, Qv_PlaneSet<T>{red, green, blue, nullptr});
  // Preview rows are spread over the whole height.
  const LONG pass_y1 = preview_rows ? 0 : y1;
  const LONG pass_y2 = preview_rows ? LONG(image->height) - 1 : y2;
  const bool parallel = compositor.Prepare(stop, x1, pass_y1, x2, pass_y2);
  CompositeBands<WorkerLines<T>>(image, compositor, x1, x2, y1, y2, stop, preview_rows,
                                 BandRows(LONG(image->width), sizeof(T)), parallel);
}

}  // namespace
}  // namespace qv::compose

void Qv_ProcessImageBelowLayer(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, UBYTE **red,
                               UBYTE **green, UBYTE **blue, UBYTE ** /*single*/, Qv_Image *stop,
                               ULONG preview_rows) {
  if (image) qv::compose::Composite<UBYTE>(image, x1, y1, x2, y2, red, green, blue, stop, preview_rows);
}

void Qv_ProcessImageBelowLayer32f(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, float **red,
                                  float **green, float **blue, float ** /*single*/, Qv_Image *stop,
                                  ULONG preview_rows) {
  if (image) qv::compose::Composite<float>(image, x1, y1, x2, y2, red, green, blue, stop, preview_rows);
}
