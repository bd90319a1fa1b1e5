// The 8-bit compositor (depth 24): Qv_ProcessImageBelowLayer.
//
// Band by band (composewalk.h): the undo rows are copied into the output
// rows when a visible layer exists, then every layer that covers a row is
// mixed into it, bottom first. The mode of a paint layer writes into the
// image's scratch lines line_a_*; sampled planes of transformed layers go to
// line_b_*, line_c and line_d. All of them belong to the holder of
// `processing`.
#include <cstring>

#include "Qv/main.h"
#include "Vls/lib/compose/blend.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/compose/composewalk.h"
#include "Vls/lib/compose/sampling.h"

namespace qv::compose {
namespace {

struct Rows8 {
  UBYTE **r, **g, **b;
};

// One composite of the 8-bit compositor.
class Compositor8 {
 public:
  Compositor8(Qv_Image *image, Session &session, Rows8 out)
      : image_(image),
        session_(session),
        out_(out),
        wide_(Qv__ComposeWidePaths()),
        scratch_(image->line_a_r && image->line_a_g && image->line_a_b && image->line_b_r &&
                 image->line_b_g && image->line_b_b && image->line_c && image->line_d) {}

  // Mixes one layer into row r over x1..x2, when it covers the row.
  void Layer(Qv_Image *layer, LONG r, LONG x1, LONG x2) {
    RowSpan s;
    if (!LayerRowSpan(layer, r, x1, x2, &s)) return;
    if (layer->kind == QvImageKind_PaintLayer)
      PaintLayer(layer, r, s);
    else if (layer->kind == QvImageKind_ImageLayer)
      ImageLayer(layer, r, s);
  }

  void CopyUndoRow(LONG r, LONG x1, LONG x2) {
    const size_t n = size_t(x2 - x1 + 1);
    std::memcpy(out_.r[r] + x1, image_->undo_r[r] + x1, n);
    std::memcpy(out_.g[r] + x1, image_->undo_g[r] + x1, n);
    std::memcpy(out_.b[r] + x1, image_->undo_b[r] + x1, n);
  }

 private:
  Qv_Line8 Out(LONG r, LONG xs) const { return {out_.r[r] + xs, out_.g[r] + xs, out_.b[r] + xs}; }

  void PaintLayer(Qv_Image *layer, LONG r, const RowSpan &s) {
    const Factors8 k = LayerFactors8(layer);
    const Qv_Line8 o = Out(r, s.xs);
    const bool transformed = Transformed(layer->pos);

    if (PaintShortcut(layer, 8, k.opaque) && layer->data_single) {
      const UBYTE *c = layer->data_single[s.row] + s.ox;  // not transformed: opaque says so
      if (wide_)
        Qv__PaintColourLineMMX(o, c, layer->colour, s.count);
      else
        Qv__PaintColourLine(o, c, layer->colour, s.count);
      return;
    }

    // Without scratch lines (a record whose data planes came from elsewhere)
    // or a mode object nothing can compute this layer's colour.
    if (!scratch_ || !layer->mode) return;
    const Qv_Line8 t{image_->line_a_r, image_->line_a_g, image_->line_a_b};
    // A mode that leaves a depth unwritten leaves the pixels below.
    std::memcpy(t.r, o.r, size_t(s.count));
    std::memcpy(t.g, o.g, size_t(s.count));
    std::memcpy(t.b, o.b, size_t(s.count));
    CallMode(layer, r, s);

    const UWORD *op = layer->opacity;
    // The vignette is placed on the layer: layer column and row.
    Qv__BlendLayerLine(layer, t.r, t.g, t.b, o.r, o.g, o.b, s.ox, s.row, s.count, op[QvOpacity_Red],
                       op[QvOpacity_Green], op[QvOpacity_Blue], op[QvOpacity_Hue],
                       op[QvOpacity_Saturation], op[QvOpacity_Value], op[QvOpacity_Highlight],
                       op[QvOpacity_Midtone], op[QvOpacity_Shadow]);
    Merge(layer, r, s, k, transformed, o, {t.r, t.g, t.b});
  }

  void CallMode(Qv_Image *layer, LONG r, const RowSpan &s) {
    session_.SetBand(layer, s, r);
    Qv_ImageLock &band = session_.band();
    band.rows_r = out_.r;
    band.rows_g = out_.g;
    band.rows_b = out_.b;
    // One-entry output arrays: the mode writes element x - x1 of entry 0.
    UBYTE *lines[4] = {image_->line_a_r, image_->line_a_g, image_->line_a_b, image_->line_a_single};
    Qv_ModeBandMsg &msg = session_.msg();
    msg.out_r = &lines[0];
    msg.out_g = &lines[1];
    msg.out_b = &lines[2];
    msg.out_single = &lines[3];
    Qv_DoMethodA(layer->mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg));
  }

  // The blended line t into the row by the layer's coverage.
  void Merge(Qv_Image *layer, LONG r, const RowSpan &s, const Factors8 &k, bool transformed,
             Qv_Line8 o, Qv_CLine8 t) {
    if (layer->depth == 24) {
      if (transformed || !layer->data_r) return;
      const Qv_CLine8 L{layer->data_r[s.row] + s.ox, layer->data_g[s.row] + s.ox,
                        layer->data_b[s.row] + s.ox};
      Qv__MergeLineColourCoverage(o, t, L, k.f, s.count);
      return;
    }
    if (layer->depth != 8 || !layer->data_single) return;
    const UBYTE *c = Coverage(layer, r, s, transformed);
    const Qv_Image *alpha = layer->alpha_image;
    if (!alpha) {
      if (k.opaque) {
        (wide_ ? Qv__MergeLineOpaqueWide : Qv__MergeLineOpaque)(o, t, c, s.count);
      } else {
        Qv__MergeLineFactor(o, t, c, k.f, s.count);
      }
      return;
    }
    // The owner's preserve-transparency reads the alpha at the layer column.
    const bool preserve = layer->owner && layer->owner->preserve_transparency;
    const LONG acol = preserve ? s.ox : s.ax;
    const bool sampled = AlphaTransformed(layer);
    if (!sampled && acol + s.count > LONG(alpha->width)) return;
    if (alpha->depth == 8 && alpha->data_single) {
      const UBYTE *a = sampled ? SampleAlphaPlane(layer, r, s) : alpha->data_single[s.arow] + acol;
      Qv__MergeLineAlpha8(o, t, c, a, k.f, s.count);
    } else if (alpha->depth == 24 && alpha->data_r) {
      const Qv_CLine8 a =
          sampled ? SampleAlphaColour(layer, r, s)
                  : Qv_CLine8{alpha->data_r[s.arow] + acol, alpha->data_g[s.arow] + acol,
                              alpha->data_b[s.arow] + acol};
      Qv__MergeLineAlpha24(o, t, c, a, k.f, s.count);
    }
  }

  const UBYTE *Coverage(Qv_Image *layer, LONG r, const RowSpan &s, bool transformed) {
    if (!transformed) return layer->data_single[s.row] + s.ox;
    UBYTE *dest[1] = {image_->line_c};
    Qv__TransformLayerLinePlane(s.xs, r, s.xs + s.count - 1, r, LONG(layer->width),
                                LONG(layer->height), dest, layer->data_single, 0, 0, 0,
                                layer->pos.inverse);
    return image_->line_c;
  }

  Qv_CLine8 SampleAlphaColour(Qv_Image *layer, LONG r, const RowSpan &s) {
    const Qv_Image *alpha = layer->alpha_image;
    UBYTE *dr[1] = {image_->line_b_r}, *dg[1] = {image_->line_b_g}, *db[1] = {image_->line_b_b};
    Qv__TransformLayerLine(s.xs, r, s.xs + s.count - 1, r, LONG(alpha->width), LONG(alpha->height),
                           dr, dg, db, alpha->data_r, alpha->data_g, alpha->data_b, 0, 0, 0,
                           layer->alpha_pos_composed.inverse);
    return {image_->line_b_r, image_->line_b_g, image_->line_b_b};
  }

  // A transformed single-channel alpha image is sampled like the coverage.
  const UBYTE *SampleAlphaPlane(Qv_Image *layer, LONG r, const RowSpan &s) {
    const Qv_Image *alpha = layer->alpha_image;
    UBYTE *dest[1] = {image_->line_b_r};
    Qv__TransformLayerLinePlane(s.xs, r, s.xs + s.count - 1, r, LONG(alpha->width),
                                LONG(alpha->height), dest, alpha->data_single, 0, 0, 0,
                                layer->alpha_pos_composed.inverse);
    return image_->line_b_r;
  }

  // An image layer of this depth with an inner layer of its size is laid
  // over the row; no mode is called.
  void ImageLayer(Qv_Image *layer, LONG r, const RowSpan &s) {
    const Qv_Image *inner = InnerCoverage(layer);
    if ((!scratch_ && Transformed(layer->pos)) || layer->depth != 24 || !inner ||
        inner->depth != 8 || !inner->data_single || !layer->data_r)
      return;
    const Qv_Image *painted = PaintedCoverage(layer, 8);
    if (painted && !painted->data_single) painted = nullptr;
    Qv_CLine8 L;
    const UBYTE *c, *a = nullptr;
    if (Transformed(layer->pos)) {
      const LONG x2 = s.xs + s.count - 1, w = LONG(layer->width), h = LONG(layer->height);
      const double *m = layer->pos.inverse;
      UBYTE *dr[1] = {image_->line_b_r}, *dg[1] = {image_->line_b_g}, *db[1] = {image_->line_b_b};
      UBYTE *dc[1] = {image_->line_d}, *da[1] = {image_->line_c};
      Qv__TransformLayerLine(s.xs, r, x2, r, w, h, dr, dg, db, layer->data_r, layer->data_g,
                             layer->data_b, 0, 0, 0, m);
      Qv__TransformLayerLinePlane(s.xs, r, x2, r, w, h, dc, inner->data_single, 0, 0, 0, m);
      if (painted)
        Qv__TransformLayerLinePlane(s.xs, r, x2, r, w, h, da, painted->data_single, 0, 0, 0, m);
      L = {image_->line_b_r, image_->line_b_g, image_->line_b_b};
      c = image_->line_d;
      if (painted) a = image_->line_c;
    } else {
      L = {layer->data_r[s.row] + s.ox, layer->data_g[s.row] + s.ox, layer->data_b[s.row] + s.ox};
      c = inner->data_single[s.row] + s.ox;
      if (painted) a = painted->data_single[s.row] + s.ox;
    }
    (wide_ ? Qv__ImageLayerLineWide : Qv__ImageLayerLine)(
        Out(r, s.xs), L, c, a, layer->opacity[QvOpacity_Overall], layer->preserve_transparency != 0,
        s.count);
  }

  Qv_Image *image_;
  Session &session_;
  Rows8 out_;
  bool wide_;
  bool scratch_;  // the image's scratch lines are there
};

}  // namespace
}  // namespace qv::compose

void Qv_ProcessImageBelowLayer(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, UBYTE **red,
                               UBYTE **green, UBYTE **blue, UBYTE ** /*single*/, Qv_Image *stop,
                               ULONG preview_rows) {
  using namespace qv::compose;
  if (!image || !MayComposite(image, image->undo_r, image->data_r)) return;
  if (!red || !green || !blue) return;
  // Callers pass rectangles inside the image; cut all the same.
  if (!ClampCompositeRect(image, &x1, &y1, &x2, &y2)) return;

  Session session(image);
  if (image->depth != 24) return;
  Compositor8 compositor(image, session, Rows8{red, green, blue});
  CompositeBands(image, compositor, x1, x2, y1, y2, stop, preview_rows,
                 BandRows(LONG(image->width), 1));
}
