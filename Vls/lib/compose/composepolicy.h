// What the compositor (composite.cpp) does differently at the two depths,
// each difference named here once. Everything else - which layer covers
// what, calling the mode, blending, sampling transformed planes, the order
// of the steps - is the one template over the channel type.
//
//  - Opacity factors. 8-bit: integer f = overall x channel / 255 (257 when
//    both are 256), so that a coverage byte scales to a 16-bit weight.
//    Float: (channel / 256) x (overall / 256).
//  - The built-in Paint line stands in for an opaque "Paint" mode. The
//    float form does so only in a top-level image: in an image layer's own
//    composite the mode is always called.
//  - Coverage. An 8-bit paint layer may hold colour coverage (depth 24, one
//    weight per channel) as well as grey; a float paint layer holds grey.
//  - Alpha images. Both depths take an 8-bit colour alpha image (depth 24);
//    8-bit also takes a grey one (depth 8), float a float colour one (96).
//  - The image layer's overall opacity: 8-bit the 0..256 word, float the
//    factor min(overall, 256) / 256.
//  - Wide lines: the 8-bit lines have wide forms chosen at run time
//    (Qv__ComposeWidePaths); the float lines are wide always.
//  - A mode's byte tables (modeband.h) stand in for its band on 8-bit
//    images only.
#pragma once

#include <algorithm>

#include "Vls/lib/compose/blend.h"
#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/compose/composewalk.h"
#include "Vls/lib/compose/sampling.h"
#include "Vls/lib/record/imageplanestyped.h"

namespace qv::compose {

template <class T>
struct DepthPolicy;

template <>
struct DepthPolicy<UBYTE> {
  using Line = Qv_Line8;
  using CLine = Qv_CLine8;
  using Factors = Factors8;

  static constexpr bool kPaintShortcutInLayers = true;
  static constexpr bool kColourCoverage = true;
  static constexpr bool kGreyAlpha = true;
  static constexpr bool kFloatColourAlpha = false;

  static Factors LayerFactors(const Qv_Image *layer) { return LayerFactors8(layer); }
  static bool Opaque(const Factors &k) { return k.opaque; }

  static void PaintColour(bool wide, Line o, const UBYTE *c, const Qv_Image *layer, LONG n) {
    (wide ? Qv__PaintColourLineMMX : Qv__PaintColourLine)(o, c, layer->colour, n);
  }
  // A sole Paint layer is mixed into the copied undo rows in place (the
  // rows stay in cache for the view's conversion).
  static constexpr bool kStreamsSoleLayer = false;
  static void PaintColourStream(Line, CLine, const UBYTE *, const Qv_Image *, LONG) {}
  static constexpr bool kModeTables = true;
  static void MapMode(Line o, const UBYTE *c, const Qv_ModeTables &tables, LONG n) {
    Qv__MapModeLine(o, c, tables, n);
  }
  static void Blend(Qv_Image *layer, Line t, Line o, LONG x, LONG y, LONG n) {
    const UWORD *op = layer->opacity;
    Qv__BlendLayerLine(layer, t.r, t.g, t.b, o.r, o.g, o.b, x, y, n, op[QvOpacity_Red],
                       op[QvOpacity_Green], op[QvOpacity_Blue], op[QvOpacity_Hue],
                       op[QvOpacity_Saturation], op[QvOpacity_Value], op[QvOpacity_Highlight],
                       op[QvOpacity_Midtone], op[QvOpacity_Shadow]);
  }
  // The mode's line t into o by grey coverage c, without an alpha image.
  static void MergeGrey(bool wide, Line o, CLine t, const UBYTE *c, const Factors &k, LONG n) {
    if (k.opaque)
      (wide ? Qv__MergeLineOpaqueWide : Qv__MergeLineOpaque)(o, t, c, n);
    else
      Qv__MergeLineFactor(o, t, c, k.f, n);
  }
  static void MergeColourCoverage(Line o, CLine t, CLine L, const Factors &k, LONG n) {
    Qv__MergeLineColourCoverage(o, t, L, k.f, n);
  }
  static void MergeGreyAlpha(Line o, CLine t, const UBYTE *c, const UBYTE *a, const Factors &k,
                             LONG n) {
    Qv__MergeLineAlpha8(o, t, c, a, k.f, n);
  }
  static void MergeByteAlpha(Line o, CLine t, const UBYTE *c, Qv_CLine8 a, const Factors &k,
                             LONG n) {
    Qv__MergeLineAlpha24(o, t, c, a, k.f, n);
  }
  static void MergeFloatAlpha(Line, CLine, const UBYTE *, CLine, const Factors &, LONG) {}
  static void ImageLayer(bool wide, Line o, CLine L, const UBYTE *c, const UBYTE *a,
                         UWORD overall, bool preserve, LONG n) {
    (wide ? Qv__ImageLayerLineWide : Qv__ImageLayerLine)(o, L, c, a, overall, preserve, n);
  }

  // The band's input rows and the mode's output rows in the message.
  static void SetBandRows(Qv_ImageLock &band, UBYTE **r, UBYTE **g, UBYTE **b) {
    band.rows_r = r, band.rows_g = g, band.rows_b = b;
  }
  static void SetModeOutputs(Qv_ModeBandMsg &msg, UBYTE **lines) {
    msg.out_r = &lines[0], msg.out_g = &lines[1], msg.out_b = &lines[2];
    msg.out_single = &lines[3];
  }

  static void SampleColour(LONG x1, LONG y, LONG x2, LONG w, LONG h, UBYTE *dr, UBYTE *dg,
                           UBYTE *db, UBYTE *const *sr, UBYTE *const *sg, UBYTE *const *sb,
                           const double *m) {
    UBYTE *r[1] = {dr}, *g[1] = {dg}, *b[1] = {db};
    Qv__TransformLayerLine(x1, y, x2, y, w, h, r, g, b, sr, sg, sb, 0, 0, 0, m);
  }
  static void SamplePlane(LONG x1, LONG y, LONG x2, LONG w, LONG h, UBYTE *d,
                          UBYTE *const *s, const double *m) {
    UBYTE *dest[1] = {d};
    Qv__TransformLayerLinePlane(x1, y, x2, y, w, h, dest, s, 0, 0, 0, m);
  }
};

template <>
struct DepthPolicy<float> {
  using Line = Qv_Line32f;
  using CLine = Qv_CLine32f;
  using Factors = Factors32f;

  static constexpr bool kPaintShortcutInLayers = false;
  static constexpr bool kColourCoverage = false;
  static constexpr bool kGreyAlpha = false;
  static constexpr bool kFloatColourAlpha = true;

  static Factors LayerFactors(const Qv_Image *layer) { return LayerFactors32f(layer); }

  static void PaintColour(bool, Line o, const float *c, const Qv_Image *layer, LONG n) {
    Qv__PaintColourLine32f(o, c, layer->fcolour, n);
  }
  // A sole Paint layer is painted straight from the undo row u into the
  // output, which is written past the cache: the output's bytes are
  // neither read first nor kept.
  static constexpr bool kStreamsSoleLayer = true;
  static void PaintColourStream(Line o, CLine u, const float *c, const Qv_Image *layer, LONG n) {
    Qv__PaintColourLineStream32f(o, u, c, layer->fcolour, n);
  }
  static constexpr bool kModeTables = false;
  static void MapMode(Line, const float *, const Qv_ModeTables &, LONG) {}
  static void Blend(Qv_Image *layer, Line t, Line o, LONG x, LONG y, LONG n) {
    const UWORD *op = layer->opacity;
    Qv__BlendLayerLine32f(layer, t.r, t.g, t.b, o.r, o.g, o.b, x, y, n, op[QvOpacity_Red],
                          op[QvOpacity_Green], op[QvOpacity_Blue], op[QvOpacity_Hue],
                          op[QvOpacity_Saturation], op[QvOpacity_Value], op[QvOpacity_Highlight],
                          op[QvOpacity_Midtone], op[QvOpacity_Shadow]);
  }
  static void MergeGrey(bool, Line o, CLine t, const float *c, const Factors &k, LONG n) {
    Qv__MergeLine32f(o, t, c, k.k, n);
  }
  static void MergeColourCoverage(Line, CLine, CLine, const Factors &, LONG) {}
  static void MergeGreyAlpha(Line, CLine, const float *, const float *, const Factors &, LONG) {}
  static void MergeByteAlpha(Line o, CLine t, const float *c, Qv_CLine8 a, const Factors &k,
                             LONG n) {
    Qv__MergeLineAlpha24_32f(o, t, c, a, k.k, n);
  }
  static void MergeFloatAlpha(Line o, CLine t, const float *c, CLine a, const Factors &k,
                              LONG n) {
    Qv__MergeLineAlpha96_32f(o, t, c, a, k.k, n);
  }
  static void ImageLayer(bool, Line o, CLine L, const float *c, const float *a, UWORD overall,
                         bool preserve, LONG n) {
    const float kO = float(std::min<UWORD>(overall, 256)) / 256.0f;
    Qv__ImageLayerLine32f(o, L, c, a, kO, preserve, n);
  }

  static void SetBandRows(Qv_ImageLock &band, float **r, float **g, float **b) {
    band.frows_r = r, band.frows_g = g, band.frows_b = b;
  }
  static void SetModeOutputs(Qv_ModeBandMsg &msg, float **lines) {
    msg.fout_r = &lines[0], msg.fout_g = &lines[1], msg.fout_b = &lines[2];
    msg.fout_single = &lines[3];
  }

  static void SampleColour(LONG x1, LONG y, LONG x2, LONG w, LONG h, float *dr, float *dg,
                           float *db, float *const *sr, float *const *sg, float *const *sb,
                           const double *m) {
    float *r[1] = {dr}, *g[1] = {dg}, *b[1] = {db};
    Qv__TransformLayerLine32f(x1, y, x2, y, w, h, r, g, b, sr, sg, sb, 0, 0, 0, m);
  }
  static void SamplePlane(LONG x1, LONG y, LONG x2, LONG w, LONG h, float *d,
                          float *const *s, const double *m) {
    float *dest[1] = {d};
    Qv__TransformLayerLinePlane32f(x1, y, x2, y, w, h, dest, s, 0, 0, 0, m);
  }
};

}  // namespace qv::compose
