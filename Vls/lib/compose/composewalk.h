// The one scheme behind both compositors (compose8.cpp, compose32f.cpp):
// the session that holds `processing` and the two locks of a composite, and
// the walk over the layers of a row. The per-kind mixing is in the two
// files; this header only decides which layer covers what on a row.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "host/exec/workers.h"

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagelock.h"
#include "Vls/lib/record/imagepos.h"
#include "Vls/lib/record/pixellock.h"
#include "Vls/lib/compose/modeband.h"

namespace qv::compose {

inline bool Transformed(const Qv_ImagePos &pos) {
  return (pos.flags & QV_IMAGEPOS_PROJECTIVE) != 0;
}

// The alpha image of a layer is sampled through its composed placement when
// either placement (or the layer's own) is projective.
inline bool AlphaTransformed(const Qv_Image *layer) {
  return Transformed(layer->pos) || Transformed(layer->alpha_pos) ||
         Transformed(layer->alpha_pos_composed);
}

// What a layer covers on one row of the composite.
struct RowSpan {
  LONG xs = 0;     // first image column
  LONG count = 0;  // pixels
  LONG ox = 0;     // first layer column
  LONG ax = 0;     // first alpha column
  LONG row = 0;    // layer row (r - offset y)
  LONG arow = 0;   // alpha row
};

// The extent test and the span of a layer on row r within x1..x2; false
// when the layer does not take part in this row.
inline bool LayerRowSpan(const Qv_Image *layer, LONG r, LONG x1, LONG x2, RowSpan *s) {
  const bool transformed = Transformed(layer->pos);
  const bool paint = layer->kind == QvImageKind_PaintLayer;
  const Qv_Image *alpha = layer->alpha_image;
  const bool plain_alpha = alpha && !AlphaTransformed(layer);
  const LONG offx = layer->pos.x, offy = layer->pos.y;
  const LONG height = LONG(layer->height), width = LONG(layer->width);
  const bool spans = paint && layer->span_first && layer->span_last;

  s->row = r - offy;
  LONG first = 0, last = width - 1;
  if (!transformed) {
    if (s->row < 0 || s->row >= height) return false;
    if (spans) {
      first = layer->span_first[s->row];
      last = layer->span_last[s->row];
      if (first > last) return false;  // an untouched row
    }
  }
  if (plain_alpha) {
    s->arow = s->row - layer->alpha_pos.y;
    if (s->arow < 0 || s->arow >= LONG(alpha->height)) return false;
  }

  LONG xs = transformed ? x1 : std::max(offx + first, x1);
  LONG count = x2 - xs + 1;
  if (plain_alpha) {
    const LONG alpha_left = offx + layer->alpha_pos.x;
    xs = std::max(xs, alpha_left);
    count = std::max(std::min(x2, alpha_left + LONG(alpha->width) - 1) - xs + 1, 0);
  }
  const LONG ox = std::max(xs - offx, 0);
  if (!transformed) {
    count = std::min(count, width - ox);
    if (spans) count = std::min(count, last - ox + 1);
  }
  s->xs = xs;
  s->count = count;
  s->ox = ox;
  s->ax = std::max(ox - layer->alpha_pos.x, 0);
  return count >= 1;
}

// One composite of an image: holds `processing` (re-entrant on the same
// thread) and the shared locks on the layers' alpha and secondary images.
// Made at the start of a composite, gone at its end. The band locks and
// messages handed to the modes belong to the workers (composite.cpp).
//
// A worker of the pool that runs bands of a composite works under the
// session of its coordinating thread: a mode it calls that asks for the
// composite below its layer starts a nested composite of the same image,
// which must neither wait for `processing` (the coordinator holds it until
// every band is done) nor lock the helper images again.
inline thread_local const Qv_Image *tBandsOf = nullptr;

class Session {
 public:
  explicit Session(Qv_Image *image) : image_(image), nested_(tBandsOf == image) {
    if (nested_) return;
    ObtainSemaphore(&image->processing);
    LockHelperImages();
  }
  ~Session() {
    if (nested_) return;
    for (Qv_Image *helper : locked_) Qv_UnlockImageA(helper, QvImageLock_SharedInner, nullptr);
    ReleaseSemaphore(&image_->processing);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

 private:
  // A layer whose alpha or secondary image cannot be locked loses that
  // image for good: it may be going away.
  void LockHelperImages() {
    for (Qv_Image *layer = first_layer(image_); layer; layer = next_layer(layer)) {
      for (Qv_Image **slot : {&layer->secondary_image, &layer->alpha_image}) {
        if (!*slot) continue;
        if (Qv_LockImageA(*slot, QvImageLock_SharedInner, nullptr))
          locked_.push_back(*slot);
        else
          *slot = nullptr;
      }
    }
  }

  Qv_Image *image_;
  bool nested_;
  std::vector<Qv_Image *> locked_;
};

// The first checks of a composite: allowed, not waiting for a restore, and
// with the undo and data planes of the kind given.
inline bool MayComposite(const Qv_Image *image, const void *undo_red, const void *data_red) {
  return image && LONG(image->composite_enable) > 0 && image->restore_pending == 0 && undo_red &&
         data_red;
}

// The row composited for y: y itself, or the preview row height * y / n.
// A rectangle asked of the compositor, cut to the image with its left edge
// on a four-pixel boundary; false when nothing of it is left.
inline bool ClampCompositeRect(const Qv_Image *image, LONG *x1, LONG *y1, LONG *x2, LONG *y2) {
  if (image->width == 0 || image->height == 0) return false;
  *x1 &= ~LONG(3);
  *x1 = std::clamp(*x1, LONG(0), LONG(image->width) - 1);
  *x2 = std::clamp(*x2, LONG(0), LONG(image->width) - 1);
  *y1 = std::clamp(*y1, LONG(0), LONG(image->height) - 1);
  *y2 = std::clamp(*y2, LONG(0), LONG(image->height) - 1);
  return *x1 <= *x2 && *y1 <= *y2;
}

inline LONG CompositedRow(const Qv_Image *image, LONG y, ULONG preview_rows) {
  if (preview_rows == 0) return y;
  return LONG(uint64_t(image->height) * ULONG(y) / preview_rows);
}

// The 8-bit channel factors of a layer: overall x channel / 255 (257 when
// both are 256), and whether the layer is opaque as a whole.
struct Factors8 {
  ULONG f[3];
  bool opaque;
};

inline bool ToneAndVignetteOff(const Qv_Image *layer) {
  const UWORD *op = layer->opacity;
  return op[QvOpacity_Highlight] == 256 && op[QvOpacity_Midtone] == 256 &&
         op[QvOpacity_Shadow] == 256 && layer->vignette_mode == 0 && !Transformed(layer->pos);
}

inline Factors8 LayerFactors8(const Qv_Image *layer) {
  const UWORD *op = layer->opacity;
  Factors8 k;
  for (int c = 0; c < 3; ++c) k.f[c] = ULONG(op[QvOpacity_Overall]) * op[QvOpacity_Red + c] / 255;
  k.opaque = ULONG(op[0]) + op[1] + op[2] + op[3] == 1024 && ToneAndVignetteOff(layer);
  return k;
}

struct Factors32f {
  float k[3];
  float overall;
  bool opaque;
};

inline Factors32f LayerFactors32f(const Qv_Image *layer) {
  const UWORD *op = layer->opacity;
  Factors32f k;
  k.overall = float(op[QvOpacity_Overall]) / 256.0f;
  for (int c = 0; c < 3; ++c) k.k[c] = (float(op[QvOpacity_Red + c]) / 256.0f) * k.overall;
  k.opaque = k.overall + k.k[0] + k.k[1] + k.k[2] == 4.0f && ToneAndVignetteOff(layer);
  return k;
}

// Whether the built-in Paint line may stand in for the layer's mode.
inline bool PaintShortcut(const Qv_Image *layer, ULONG coverage_depth, bool opaque) {
  return layer->depth == coverage_depth && opaque && !layer->alpha_image &&
         std::char_traits<char>::compare(layer->mode_name, "Paint", 6) == 0;
}

// The image layer's inner layer (coverage) and painted layer, when they
// match its size; a missing painted layer is allowed.
inline const Qv_Image *InnerCoverage(const Qv_Image *layer) {
  const Qv_Image *inner = layer->inner_layer;
  if (!inner || inner->width != layer->width || inner->height != layer->height) return nullptr;
  return inner;
}
inline const Qv_Image *PaintedCoverage(const Qv_Image *layer, ULONG single_depth) {
  const Qv_Image *cur = layer->current_layer;
  if (!cur || cur->depth != single_depth || cur->width != layer->width ||
      cur->height != layer->height)
    return nullptr;
  return cur;
}

// Rows per band: as many as keep the band's output rows within a part of
// the second-level cache, between 1 and kMaxBandRows.
constexpr LONG kMaxBandRows = 32;
inline LONG BandRows(LONG width, size_t element_size) {
  const size_t row_bytes = size_t(width) * 3 * element_size;
  const size_t budget = 384 * 1024;
  return LONG(std::clamp<size_t>(budget / std::max<size_t>(row_bytes, 1), 1, kMaxBandRows));
}

// The rows a composite of y1..y2 works on, in order: each y itself, or its
// preview row, a row met twice in a row taken once.
inline std::vector<LONG> CompositedRows(const Qv_Image *image, LONG y1, LONG y2,
                                        ULONG preview_rows) {
  std::vector<LONG> rows;
  rows.reserve(size_t(y2 - y1 + 1));
  LONG last = -1;
  for (LONG y = y1; y <= y2; ++y) {
    const LONG r = CompositedRow(image, y, preview_rows);
    if (r < 0 || r >= LONG(image->height) || r == last) continue;
    rows.push_back(last = r);
  }
  return rows;
}

// Drives a compositor over rows y1..y2 (or their preview rows) in bands:
// within a band each layer is applied to every row before the next layer
// begins, so each layer's planes are read as one run of consecutive rows
// and the band's output rows stay in cache across the layers. Per row the
// result is the same as walking the layers row by row: a layer's step on
// row r reads only row r of what the layers below left.
//
// C provides CopyUndoRow(r, x1, x2) and Layer(lines, layer, r, x1, x2);
// when StreamedSoleLayer() is set, StreamSoleLayerRow(r, x1, x2) does both
// for a row in one pass;
// Lines is the per-worker state, made from (image, width). Without
// `parallel` every band runs on the calling thread.
template <class Lines, class C>
void CompositeBands(Qv_Image *image, C &compositor, LONG x1, LONG x2, LONG y1, LONG y2,
                    Qv_Image *stop, ULONG preview_rows, LONG band_rows, bool parallel) {
  // The undo rows are copied when the walk meets a visible layer before it
  // ends at the stop layer (a visible stop layer counts); a row with no
  // visible layer is left as it is.
  bool any_visible = false;
  for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) {
    if (layer->visible) {
      any_visible = true;
      break;
    }
    if (layer == stop) break;
  }
  if (!any_visible) return;

  const std::vector<LONG> rows = CompositedRows(image, y1, y2, preview_rows);
  band_rows = std::clamp<LONG>(band_rows, 1, kMaxBandRows);
  const size_t bands = (rows.size() + size_t(band_rows) - 1) / size_t(band_rows);
  // The bands go to the worker pool; each worker makes its lines on its
  // first band.
  std::unique_ptr<Lines> lines[QV_MAX_WORKERS];
  std::atomic<bool> stopped{false};
  auto run_band = [&](ULONG band, ULONG worker) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (std::atomic_ref<ULONG>(image->abort_check).load(std::memory_order_relaxed) &&
        Qv_CheckImageMsgPort(image)) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    if (!lines[worker]) lines[worker] = std::make_unique<Lines>(image, LONG(image->width));
    // A view may be reading these rows: they are written under the pixel
    // lock, a band at a time.
    const Qv_PixelHold writing(image, Qv_PixelAccess::Write);
    const Qv_Image *outer = tBandsOf;
    tBandsOf = image;
    const size_t first = size_t(band) * size_t(band_rows);
    const size_t end = std::min(rows.size(), first + size_t(band_rows));
    if (compositor.StreamedSoleLayer()) {
      for (size_t i = first; i < end; ++i) compositor.StreamSoleLayerRow(rows[i], x1, x2);
      tBandsOf = outer;
      return;
    }
    // A row whose composite below a moded layer its mode's pass already
    // holds starts from that copy, at that layer.
    const Qv_Image *from[kMaxBandRows] = {};
    for (size_t i = first; i < end; ++i) {
      from[i - first] = compositor.ResumeLayer(rows[i], x1, x2);
      if (from[i - first])
        compositor.CopyBelowRow(from[i - first], rows[i], x1, x2);
      else
        compositor.CopyUndoRow(rows[i], x1, x2);
    }
    for (Qv_Image *layer = first_layer(image); layer && layer != stop; layer = next_layer(layer)) {
      for (size_t i = first; i < end; ++i)
        if (from[i - first] == layer) from[i - first] = nullptr;  // reached: mixed from here
      if (!layer->visible) continue;
      for (size_t i = first; i < end; ++i)
        if (!from[i - first]) compositor.Layer(*lines[worker], layer, rows[i], x1, x2);
    }
    tBandsOf = outer;
  };
  if (parallel && !Qv_HoldsPixels(image)) {
    Qv_RunBandsWith(ULONG(bands), run_band);
  } else {
    for (size_t band = 0; band < bands; ++band) run_band(ULONG(band), 0);
  }
}

}  // namespace qv::compose
