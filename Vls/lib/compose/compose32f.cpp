// The float compositor (depth 96): Qv_ProcessImageBelowLayer32f. The same
// scheme as the 8-bit one (compose8.cpp) on float rows: coverage is a float
// plane (depth 32), opacities are factors (channel / 256) x (overall / 256),
// and the scratch lines are fline_*.
#include <cstring>

#include "Qv/main.h"
#include "Vls/lib/compose/blend.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/compose/composewalk.h"
#include "Vls/lib/compose/sampling.h"

namespace qv::compose {
namespace {

// Destination row arrays, borrowed from the caller. They are indexed by absolute image row and
// then absolute column, so a work buffer passed here has to be laid out like the image itself.
struct Rows32f {
  float **r, **g, **b;
};

// Builds a row in place: CopyUndoRow lays down the committed pixels, then Layer mixes one layer at
// a time over what the row holds so far. The output is therefore also the backdrop, and layers
// have to arrive bottom first.
class Compositor32f {
 public:
  Compositor32f(Qv_Image *image, Session &session, Rows32f out)
      : image_(image),
        session_(session),
        out_(out),
        scratch_(image->fline_a_r && image->fline_a_g && image->fline_a_b && image->fline_b_r &&
                 image->fline_b_g && image->fline_b_b && image->fline_c && image->fline_d) {}

  // Mixes one layer into row r over x1..x2, when it covers the row.
  void Layer(Qv_Image *layer, LONG r, LONG x1, LONG x2) {
    // The span ties the systems together: s.xs is the first image column, s.ox and s.row the
    // matching column and row of the layer, s.count the pixels to do.
    RowSpan s;
    if (!LayerRowSpan(layer, r, x1, x2, &s)) return;
    if (layer->kind == QvImageKind_PaintLayer)
      PaintLayer(layer, r, s);
    else if (layer->kind == QvImageKind_ImageLayer)
      ImageLayer(layer, r, s);
  }

  void CopyUndoRow(LONG r, LONG x1, LONG x2) {
    // x2 is inclusive, hence the + 1: columns 10 to 19 give 10 floats, 40 bytes. An x2 below x1 -
    // 1 would wrap to a huge size, so the rectangle must be clamped beforehand.
    const size_t n = size_t(x2 - x1 + 1) * sizeof(float);
    std::memcpy(out_.r[r] + x1, image_->fundo_r[r] + x1, n);
    std::memcpy(out_.g[r] + x1, image_->fundo_g[r] + x1, n);
    std::memcpy(out_.b[r] + x1, image_->fundo_b[r] + x1, n);
  }

 private:
  // Index 0 of the returned line is image column xs, which lets it run in step with scratch lines
  // that start at 0.
  Qv_Line32f Out(LONG r, LONG xs) const { return {out_.r[r] + xs, out_.g[r] + xs, out_.b[r] + xs}; }

  // Three steps: the mode writes its colour into fline_a, the blend pulls that towards the
  // untouched row by the opacities, and Merge mixes it into the row by coverage. The row itself
  // must stay unchanged until Merge, since both earlier steps read it.
  void PaintLayer(Qv_Image *layer, LONG r, const RowSpan &s) {
    const Factors32f k = LayerFactors32f(layer);
    const Qv_Line32f o = Out(r, s.xs);
    const bool transformed = Transformed(layer->pos);

    // This path needs neither scratch lines nor a mode call, so it comes before the test for them.
    // It reads coverage straight from the layer's plane.
    if (!image_->owner && PaintShortcut(layer, 32, k.opaque) && layer->fdata_single) {
      Qv__PaintColourLine32f(o, layer->fdata_single[s.row] + s.ox, layer->fcolour, s.count);
      return;
    }

    // Without scratch lines or a mode object nothing can compute this
    // layer's colour.
    if (!scratch_ || !layer->mode) return;
    const Qv_Line32f t{image_->fline_a_r, image_->fline_a_g, image_->fline_a_b};
    // A mode that leaves a depth unwritten leaves the pixels below.
    const size_t bytes = size_t(s.count) * sizeof(float);
    std::memcpy(t.r, o.r, bytes);
    std::memcpy(t.g, o.g, bytes);
    std::memcpy(t.b, o.b, bytes);
    CallMode(layer, r, s);

    const UWORD *op = layer->opacity;
    // The vignette is placed on the layer: layer column and row.
    Qv__BlendLayerLine32f(layer, t.r, t.g, t.b, o.r, o.g, o.b, s.ox, s.row, s.count,
                          op[QvOpacity_Red], op[QvOpacity_Green], op[QvOpacity_Blue],
                          op[QvOpacity_Hue], op[QvOpacity_Saturation], op[QvOpacity_Value],
                          op[QvOpacity_Highlight], op[QvOpacity_Midtone], op[QvOpacity_Shadow]);
    Merge(layer, r, s, k, transformed, o, {t.r, t.g, t.b});
  }

  void CallMode(Qv_Image *layer, LONG r, const RowSpan &s) {
    session_.SetBand(layer, s, r);
    Qv_ImageLock &band = session_.band();
    // The mode's input is the output rows, not the undo rows, so it sees the layers already mixed
    // in below this one.
    band.frows_r = out_.r;
    band.frows_g = out_.g;
    band.frows_b = out_.b;
    // One-row arrays: row 0 of the mode's output is image row r. They live on this stack frame, so
    // the pointers in the message are good only during the call.
    float *lines[4] = {image_->fline_a_r, image_->fline_a_g, image_->fline_a_b,
                       image_->fline_a_single};
    Qv_ModeBandMsg &msg = session_.msg();
    // Words 1-15 are cleared for every call, then filled; the spare lock
    // goes back in.
    Qv_ImageLock *below = msg.below;
    msg = Qv_ModeBandMsg{};
    msg.band = &band;
    msg.below = below;
    msg.fout_r = &lines[0];
    msg.fout_g = &lines[1];
    msg.fout_b = &lines[2];
    msg.fout_single = &lines[3];
    Qv_DoMethodA(layer->mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg));
  }

  void Merge(Qv_Image *layer, LONG r, const RowSpan &s, const Factors32f &k, bool transformed,
             Qv_Line32f o, Qv_CLine32f t) {
    if (layer->depth != 32 || !layer->fdata_single) return;
    // Coverage may occupy fline_c while the colour sits in fline_a; sampled alpha below goes to
    // fline_b, so the three inputs of the merge never overwrite one another.
    const float *c = Coverage(layer, r, s, transformed);
    const Qv_Image *alpha = layer->alpha_image;
    if (!alpha) {
      Qv__MergeLine32f(o, t, c, k.k, s.count);
      return;
    }
    const bool preserve = layer->owner && layer->owner->preserve_transparency;
    // Where the owner preserves transparency, the alpha is read at the layer's own column instead
    // of the span's alpha column.
    const LONG acol = preserve ? s.ox : s.ax;
    const bool sampled = AlphaTransformed(layer);
    // An unsampled alpha is read directly and must hold the whole span: from column 90, 20 pixels
    // need a width of 110, so an alpha 100 wide leaves the row as it is. Sampling is given the
    // alpha's size instead.
    if (!sampled && acol + s.count > LONG(alpha->width)) return;
    if (alpha->depth == 24 && alpha->data_r) {
      Qv_CLine8 a;
      if (sampled) {
        // The alpha bytes are sampled into the float scratch lines, which
        // hold four times as many bytes as a row needs.
        UBYTE *dr[1] = {reinterpret_cast<UBYTE *>(image_->fline_b_r)};
        UBYTE *dg[1] = {reinterpret_cast<UBYTE *>(image_->fline_b_g)};
        UBYTE *db[1] = {reinterpret_cast<UBYTE *>(image_->fline_b_b)};
        Qv__TransformLayerLine(s.xs, r, s.xs + s.count - 1, r, LONG(alpha->width),
                               LONG(alpha->height), dr, dg, db, alpha->data_r, alpha->data_g,
                               alpha->data_b, 0, 0, 0, layer->alpha_pos_composed.inverse);
        a = {dr[0], dg[0], db[0]};
      } else {
        a = {alpha->data_r[s.arow] + acol, alpha->data_g[s.arow] + acol,
             alpha->data_b[s.arow] + acol};
      }
      Qv__MergeLineAlpha24_32f(o, t, c, a, k.k, s.count);
    } else if (alpha->depth == 96 && alpha->fdata_r) {
      Qv_CLine32f a;
      if (sampled) {
        float *dr[1] = {image_->fline_b_r}, *dg[1] = {image_->fline_b_g},
              *db[1] = {image_->fline_b_b};
        Qv__TransformLayerLine32f(s.xs, r, s.xs + s.count - 1, r, LONG(alpha->width),
                                  LONG(alpha->height), dr, dg, db, alpha->fdata_r, alpha->fdata_g,
                                  alpha->fdata_b, 0, 0, 0, layer->alpha_pos_composed.inverse);
        a = {dr[0], dg[0], db[0]};
      } else {
        a = {alpha->fdata_r[s.arow] + acol, alpha->fdata_g[s.arow] + acol,
             alpha->fdata_b[s.arow] + acol};
      }
      Qv__MergeLineAlpha96_32f(o, t, c, a, k.k, s.count);
    }
  }

  // Returns coverage with index 0 at image column s.xs. The pointer leads either into the layer's
  // plane or to fline_c, where the next transformed line replaces it. The transformed case relies
  // on PaintLayer having checked the scratch lines.
  const float *Coverage(Qv_Image *layer, LONG r, const RowSpan &s, bool transformed) {
    if (!transformed) return layer->fdata_single[s.row] + s.ox;
    float *dest[1] = {image_->fline_c};
    Qv__TransformLayerLinePlane32f(s.xs, r, s.xs + s.count - 1, r, LONG(layer->width),
                                   LONG(layer->height), dest, layer->fdata_single, 0, 0, 0,
                                   layer->pos.inverse);
    return image_->fline_c;
  }

  void ImageLayer(Qv_Image *layer, LONG r, const RowSpan &s) {
    // Colour comes from the layer's own float planes, coverage from its inner image. Scratch lines
    // are required only for a transformed layer; an unmoved grid is read in place.
    const Qv_Image *inner = InnerCoverage(layer);
    if ((!scratch_ && Transformed(layer->pos)) || layer->depth != 96 || !inner ||
        inner->depth != 32 || !inner->fdata_single || !layer->fdata_r)
      return;
    // Painted coverage is optional: without a float plane it is dropped and the line function gets
    // a null pointer for it.
    const Qv_Image *painted = PaintedCoverage(layer, 32);
    if (painted && !painted->fdata_single) painted = nullptr;
    Qv_CLine32f L;
    const float *c, *a = nullptr;
    if (Transformed(layer->pos)) {
      const LONG x2 = s.xs + s.count - 1, w = LONG(layer->width), h = LONG(layer->height);
      const double *m = layer->pos.inverse;
      float *dr[1] = {image_->fline_b_r}, *dg[1] = {image_->fline_b_g},
            *db[1] = {image_->fline_b_b};
      // Colour, inner coverage and painted coverage are all needed at once, so each gets lines of
      // its own. The same matrix and size serve all three to keep them aligned, which requires
      // both coverage planes to span the layer's full size.
      float *dc[1] = {image_->fline_d}, *da[1] = {image_->fline_c};
      Qv__TransformLayerLine32f(s.xs, r, x2, r, w, h, dr, dg, db, layer->fdata_r, layer->fdata_g,
                                layer->fdata_b, 0, 0, 0, m);
      Qv__TransformLayerLinePlane32f(s.xs, r, x2, r, w, h, dc, inner->fdata_single, 0, 0, 0, m);
      if (painted)
        Qv__TransformLayerLinePlane32f(s.xs, r, x2, r, w, h, da, painted->fdata_single, 0, 0, 0, m);
      L = {image_->fline_b_r, image_->fline_b_g, image_->fline_b_b};
      c = image_->fline_d;
      if (painted) a = image_->fline_c;
    } else {
      L = {layer->fdata_r[s.row] + s.ox, layer->fdata_g[s.row] + s.ox,
           layer->fdata_b[s.row] + s.ox};
      c = inner->fdata_single[s.row] + s.ox;
      if (painted) a = painted->fdata_single[s.row] + s.ox;
    }
    // Capped so the factor never exceeds 1: 128 gives 0.5, and 300 counts as 256 and gives 1.
    const float kO = float(std::min<UWORD>(layer->opacity[QvOpacity_Overall], 256)) / 256.0f;
    Qv__ImageLayerLine32f(Out(r, s.xs), L, c, a, kO, layer->preserve_transparency != 0, s.count);
  }

  Qv_Image *image_;
  // Its band lock and message are reused from one mode call to the next.
  Session &session_;
  Rows32f out_;
  bool scratch_;  // the image's scratch lines are there
};

}  // namespace
}  // namespace qv::compose

void Qv_ProcessImageBelowLayer32f(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, float **red,
                                  float **green, float **blue, float ** /*single*/, Qv_Image *stop,
                                  ULONG preview_rows) {
  using namespace qv::compose;
  if (!image || !MayComposite(image, image->fundo_r, image->fdata_r)) return;
  if (!red || !green || !blue) return;
  // Callers pass rectangles inside the image; cut all the same.
  if (!ClampCompositeRect(image, &x1, &y1, &x2, &y2)) return;

  Session session(image);
  if (image->depth != 96) return;
  // The constructor tests the scratch line pointers once, so they must be in place by now. It also
  // keeps a reference to the session, which is declared first and so outlives it.
  Compositor32f compositor(image, session, Rows32f{red, green, blue});
  CompositeBands(image, compositor, x1, x2, y1, y2, stop, preview_rows,
                 BandRows(LONG(image->width), sizeof(float)));
}
