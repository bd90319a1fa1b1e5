// AddColourMode: adds the paint colour to the picture below. On float
// images the colour is added once more where the layer is covered, so
// painting over and over builds light up without limit: b + p x (a + 1),
// a the layer's coverage at the pixel (a float paint layer's single plane,
// or the channel's own plane of a colour layer). Other depths, and layers
// of another kind, pass the picture through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) { return Arith<UBYTE>::Add(b, p); }
};

bool AddFloat(const Qv_ModeBandMsg &msg) {
  const Qv_BandView<float> v = Qv_ViewOfBand<float>(msg);
  const Qv_Image *layer = v.layer;
  if (!v.HasColour() || !layer) return false;
  const bool grey = layer->depth == 32;
  if (!grey && layer->depth != 96) return false;
  float p[3];
  PaintColour(layer, p);
  const LONG n = v.Count();
  for (int c = 0; c < 3; ++c) {
    const LayerPlane<float> cover = grey ? Coverage<float>(layer) : ColourPlane<float>(layer, c);
    if (!cover.Valid()) return false;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      const float *in = v.InRow(c, y) + v.x1;
      float *out = v.OutRow(c, y);
      if (const float *span = cover.Span(y, v.x1, n)) {
        for (LONG i = 0; i < n; ++i) out[i] = in[i] + p[c] * (span[i] + 1.0f);
        continue;
      }
      const float *a = cover.Row(y);
      for (LONG i = 0; i < n; ++i) out[i] = in[i] + p[c] * (cover.At(a, v.x1 + i) + 1.0f);
    }
  }
  return true;
}

IPTR AddColourBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const bool done =
      DepthOf(msg->band->image) == Depth::ColourFloat ? AddFloat(*msg) : PointBandOf(Op{}, *msg);
  if (!done) PassThrough(*msg);
  return 1;
}

// Float passes are handled where the layer has coverage planes of float;
// 8-bit ones as the op says.
bool Prepare(Qv_Object *, Qv_ModePass &pass) {
  if (DepthOf(pass.image) != Depth::ColourFloat) return PreparePointOp(Op{}, pass);
  const Qv_Image *layer = pass.layer;
  pass.unchanged = !layer || (layer->depth != 32 && layer->depth != 96);
  return true;
}
}  // namespace

QV_BAND_MODE_CLASS(AddColour, 0x801, &AddColourBand, &Prepare)
