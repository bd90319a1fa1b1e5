// HSVBlurMode: the pixel's hue and saturation with the box blur's value
// (BlurMode.h).
#include "Vls/lib/compose/hsv8.h"
#include "modes/BlurMode.h"
#include "modes/classes.h"

namespace qv::modes {

// Hue and saturation of the pixel, with the new value v (the one integer
// HSV conversion, hsv8.h: a grey pixel comes out as (v, v, v)).
void HsvWithValue(LONG r, LONG g, LONG b, LONG v, UBYTE out[3]) {
  const qv::blend::Hsv8 hsv = qv::blend::ToHsv8(r, g, b);
  int32_t rgb[3];
  qv::blend::FromHsv8(hsv.hue, hsv.sat, v, rgb);
  for (int c = 0; c < 3; ++c) out[c] = UBYTE(rgb[c]);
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
