// FireBlurMode: the box blur tinted into a fiery glow by the layer's colour
// (BlurMode.h).
#include "modes/BlurMode.h"
#include "modes/classes.h"

namespace {

using namespace qv::modes;

// 8-bit: t = (v cb) >> 7, u = ((t t >> 8)^2) >> 8, held to 255.
UBYTE Fire8(UBYTE v, LONG cb) {
  const LONG t = (LONG(v) * cb) >> 7;
  const LONG t2 = (t * t) >> 8;
  return UBYTE(std::min<LONG>(255, (t2 * t2) >> 8));
}

// Float: values below 10 become (2 v k)^4; brighter ones (and NaN) stay.
float FireFloat(float v, float k) {
  if (!(v < 10.0f)) return v;
  double w = double(v) * double(k);
  w += w;
  w *= w;
  return float(w * w);
}

template <class T>
void FireRows(LONG y1, LONG y2, LONG n, T **out, T colour) {
  for (LONG y = y1; y <= y2; ++y) {
    T *o = out[y - y1];
    for (LONG i = 0; i < n; ++i) {
      if constexpr (sizeof(T) == 1)
        o[i] = Fire8(o[i], colour);
      else
        o[i] = FireFloat(o[i], colour);
    }
  }
}

IPTR FireBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  if (!RunBaseBand(msg)) return 0;
  const Qv_Image *layer = msg->band->layer;
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(*msg);
  ForEachOutput(*msg, [&](auto tag, auto **out, int c) {
    using T = decltype(tag);
    T colour[3];
    PaintColour(layer, colour);
    FireRows(v.y1, v.y2, v.Count(), out, colour[c == 3 ? 1 : c]);  // grey: the G component
  });
  return 1;
}

constexpr qv::ClassInfo kInfo{.Name = "FireBlurMode",
                              .Super = "BlurMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DispatchReworked<FireBand>};
using FireBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitFireBlurModeClass(Qv_GlobalData *gd) { return FireBlurModeClass::Init(gd); }
void Qv_CleanupFireBlurModeClass() { FireBlurModeClass::Cleanup(); }
