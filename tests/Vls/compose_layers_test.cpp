// Every kind of layer, one at a time, through both depths against the
// expected values of compose_scene.h: a paint layer whose mode is called, a
// paint layer the built-in Paint line stands in for, an image layer, and an
// image layer placed through a projective transform.
#include "Vls/compose_scene.h"

#include "Vls/lib/record/imagepos.h"

namespace composetest {
namespace {

enum class Kind { PaintMode, PaintLine, ImageLayer, TransformedImageLayer };

struct LayerCase {
  const char *name;
  Kind kind;
  ULONG depth;
};

// The Paint line at full opacity: o + (colour - o) x c / 255.
double PaintLineOver(double o, int ch, int x, int y) {
  const double c = CoverageByte(x, y);
  return o + (kColour[ch] - o) * c / 255.0;
}

// The image layer through its placement: the image pixel centre maps
// through the inverse matrix to a layer point (sx, sy); pixel i of the
// layer sits at [i, i + 1), and the point mixes pixel floor(s) with its
// right, lower and diagonal neighbours by the fractions.
double Sampled(int (*at)(int, int), double sx, double sy) {
  const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
  const double fx = sx - ix, fy = sy - iy;
  const int dx = ix < kLayerW - 1 ? 1 : 0, dy = iy < kLayerH - 1 ? 1 : 0;
  return (at(ix, iy) * (1 - fx) + at(ix + dx, iy) * fx) * (1 - fy) +
         (at(ix, iy + dy) * (1 - fx) + at(ix + dx, iy + dy) * fx) * fy;
}
int Red(int lx, int ly) { return LayerByte(0, lx, ly); }
int Green(int lx, int ly) { return LayerByte(1, lx, ly); }
int Blue(int lx, int ly) { return LayerByte(2, lx, ly); }

double TransformedOver(const double *m, double o, int ch, int x, int y) {
  const double X = x + 0.5, Y = y + 0.5, w = m[6] * X + m[7] * Y + m[8];
  const double sx = (m[0] * X + m[1] * Y + m[2]) / w, sy = (m[3] * X + m[4] * Y + m[5]) / w;
  const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
  if (ix < 0 || iy < 0 || ix >= kLayerW || iy >= kLayerH) return o;
  // The outermost pixels fade to nothing on their outer side: not checked.
  if (ix == 0 || iy == 0 || ix == kLayerW - 1 || iy == kLayerH - 1) return std::nan("");
  int (*colour[3])(int, int) = {Red, Green, Blue};
  const double c = Sampled(InnerByte, sx, sy) / 255.0, a = Sampled(PaintedByte, sx, sy) / 255.0;
  const double wt = ((1.0 - a) * c + a) * (kImageLayerOpacity / 256.0);
  return o * (1.0 - wt) + Sampled(colour[ch], sx, sy) * wt;
}

// Places the image layer through a projective transform onto the same
// pixels as its plain offset.
void PlaceProjectively(Qv_Image *layer) {
  Qv_ImagePos &pos = layer->pos;
  const LONG x0 = kLayerX, y0 = kLayerY, x1 = kLayerX + kLayerW - 1, y1 = kLayerY + kLayerH - 1;
  Qv_InitMatrixTransform(layer, x0, y0, x1, y0, x0, y1, x1, y1, pos.matrix, pos.inverse);
  pos.flags |= QV_IMAGEPOS_PROJECTIVE;
}

class ComposeLayers : public ComposeFixture, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(ComposeLayers, EachKindMatchesPlainArithmetic) {
  const LayerCase &lc = GetParam();
  const bool fl = lc.depth == 96;
  Qv_Image *image = Background(lc.depth);
  ASSERT_NE(image, nullptr);
  const bool paint = lc.kind == Kind::PaintMode || lc.kind == Kind::PaintLine;
  Qv_Image *layer = paint ? PaintLayer(image, 256, NewMode()) : ImageLayer(image);
  ASSERT_NE(layer, nullptr);
  if (lc.kind == Kind::PaintLine) std::strcpy(layer->mode_name, "Paint");
  if (lc.kind == Kind::TransformedImageLayer) PlaceProjectively(layer);
  Qv_FullProcessImage(image);

  // 8-bit: each layer rounds, and a sampled layer truncates its colour and
  // both coverages to bytes first.
  const bool sampled = lc.kind == Kind::TransformedImageLayer;
  // Float: the sampler works out its fractions in float.
  const double tolerance = fl ? (sampled ? 1e-2 : 1e-3) : (sampled ? 4.0 : 2.5);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        const double o = UndoByte(ch, x, y);
        double want;
        switch (lc.kind) {
          case Kind::PaintMode: want = PaintOver(o, ch, x, y, 256, fl); break;
          case Kind::PaintLine: want = PaintLineOver(o, ch, x, y); break;
          case Kind::ImageLayer: want = ImageLayerOver(o, ch, x, y); break;
          default: want = TransformedOver(layer->pos.inverse, o, ch, x, y); break;
        }
        if (std::isnan(want)) continue;
        ASSERT_NEAR(Data(image, ch, x, y), want, tolerance)
            << "channel " << ch << " at (" << x << ", " << y << ")";
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndDepths, ComposeLayers,
    ::testing::Values(LayerCase{"PaintMode_Bytes", Kind::PaintMode, 24},
                      LayerCase{"PaintMode_Float", Kind::PaintMode, 96},
                      LayerCase{"PaintLine_Bytes", Kind::PaintLine, 24},
                      LayerCase{"PaintLine_Float", Kind::PaintLine, 96},
                      LayerCase{"ImageLayer_Bytes", Kind::ImageLayer, 24},
                      LayerCase{"ImageLayer_Float", Kind::ImageLayer, 96},
                      LayerCase{"Transformed_Bytes", Kind::TransformedImageLayer, 24},
                      LayerCase{"Transformed_Float", Kind::TransformedImageLayer, 96}),
    [](const ::testing::TestParamInfo<LayerCase> &info) { return info.param.name; });

}  // namespace
}  // namespace composetest
