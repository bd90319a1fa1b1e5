// FireMode: does not read the picture below. The layer's own level s (an
// image layer's channel, a paint layer's coverage) is raised to the fourth
// power and the paint colour added: faint strokes glow in the paint colour,
// strong ones burn white. Other combinations of image and layer depth pass
// the picture through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// out = s^4 + p per channel, s read from the plane of each channel.
template <class T, class PlaneOf>
bool Fire(const Qv_BandView<T> &v, PlaneOf plane_of) {
  T p[3];
  PaintColour(v.layer, p);
  const LONG n = v.Count();
  for (int c = 0; c < 3; ++c) {
    const LayerPlane<T> s = plane_of(c);
    if (!s.Valid()) return false;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      const T *row = s.Row(y);
      T *out = v.OutRow(c, y);
      for (LONG i = 0; i < n; ++i) out[i] = Arith<T>::Fire(s.At(row, v.x1 + i), p[c]);
    }
  }
  return true;
}

bool FireBand(const Qv_ModeBandMsg &msg) {
  const Qv_Image *layer = msg.band->layer;
  if (!layer) return false;
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: {
      const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
      if (!v.HasColour()) return false;
      if (layer->depth == 24) return Fire(v, [&](int c) { return ColourPlane<UBYTE>(layer, c); });
      if (layer->depth == 8) return Fire(v, [&](int) { return Coverage<UBYTE>(layer); });
      return false;
    }
    case Depth::ColourFloat: {
      const Qv_BandView<float> v = Qv_ViewOfBand<float>(msg);
      if (!v.HasColour() || layer->depth != 32) return false;
      return Fire(v, [&](int) { return Coverage<float>(layer); });
    }
    default: return false;
  }
}

IPTR FireModeBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  if (!FireBand(*msg)) PassThrough(*msg);
  return 1;
}
}  // namespace

QV_BAND_MODE_CLASS(Fire, 0x804, &FireModeBand)
