// HSVBlurMode: the pixel's hue and saturation with the box blur's value
// (BlurMode.h).
#include "modes/BlurMode.h"
#include "modes/classes.h"

namespace qv::modes {

// Hue in degrees and saturation 0..255 of the pixel, then back from HSV with
// the new value v. The back conversion divides by 255 rounding to nearest,
// so a grey pixel (saturation 0) comes out as (v, v, v).
void HsvWithValue(LONG r, LONG g, LONG b, LONG v, UBYTE out[3]) {
  const LONG mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  const LONG s = mx ? d * 255 / mx : 0;
  LONG h = 0;
  if (s) {
    if (r == mx)
      h = (g - b) * 60 / d;
    else if (g == mx)
      h = (b - r) * 60 / d + 120;
    else
      h = (r - g) * 60 / d + 240;
    if (h < 0) h += 360;
  }
  const LONG f = ((h % 60) * 256) / 60;
  auto scaled = [v](LONG k) { return (k * v + 127) / 255; };
  const LONG p = scaled(255 - s);
  const LONG q = scaled(255 - (f * s) / 256);
  const LONG t = scaled(255 - ((256 - f) * s) / 256);
  LONG rgb[3];
  switch ((h % 360) / 60) {
    case 0: rgb[0] = v, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = v, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v; break;
    default: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
  }
  for (int c = 0; c < 3; ++c) out[c] = UBYTE(std::clamp<LONG>(rgb[c], 0, 255));
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

// 8-bit colour only; other depths keep the plain blur. The pixel is read
// from the rows of the pass, the picture the blur was made from.
IPTR HsvBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  if (!RunBaseBand(msg)) return 0;
  if (DepthOf(msg->band->image) != Depth::Colour8) return 1;
  const Qv_ModePass *pass = PassOf(*msg);
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(*msg);
  PlaneRows<UBYTE> in[3];
  for (int c = 0; c < 3; ++c) in[c] = PlaneOf<UBYTE>(pass->rows, c);
  if (!v.HasColour() || !in[0].Valid() || !in[1].Valid() || !in[2].Valid()) return 1;
  for (LONG y = v.y1; y <= v.y2; ++y) {
    UBYTE *o[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    for (LONG i = 0; i < v.Count(); ++i) {
      const LONG x = v.x1 + i;
      const LONG value = std::max({o[0][i], o[1][i], o[2][i]});
      UBYTE px[3];
      HsvWithValue(in[0].At(x, y), in[1].At(x, y), in[2].At(x, y), value, px);
      o[0][i] = px[0], o[1][i] = px[1], o[2][i] = px[2];
    }
  }
  return 1;
}

constexpr qv::ClassInfo kInfo{.Name = "HSVBlurMode",
                              .Super = "BlurMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DispatchReworked<HsvBand>};
using HSVBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitHSVBlurModeClass(Qv_GlobalData *gd) { return HSVBlurModeClass::Init(gd); }
void Qv_CleanupHSVBlurModeClass() { HSVBlurModeClass::Cleanup(); }
