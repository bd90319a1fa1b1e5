// GlowMode: the box blur brightened where it differs from the pixel
// (BlurMode.h).
#include "modes/BlurMode.h"
#include "modes/classes.h"

namespace {

using namespace qv::modes;

// b + (b - o)^2 / 64, held to 255: o is the unfiltered pixel, read from the
// rows of the pass, the picture the blur was made from.
IPTR GlowBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  if (!RunBaseBand(msg)) return 0;
  const Qv_ModePass *pass = PassOf(*msg);
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(*msg);
  auto glow = [&](UBYTE **out, int plane) {
    const PlaneRows<UBYTE> in = PlaneOf<UBYTE>(pass->rows, plane);
    if (!out || !in.Valid()) return;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      UBYTE *o = out[y - v.y1];
      const UBYTE *src = in.Row(y);
      for (LONG i = 0; i < v.Count(); ++i) {
        const LONG b = o[i], d = b - LONG(src[in.ClampColumn(v.x1 + i)]);
        o[i] = UBYTE(std::min<LONG>(255, b + ((d * d) >> 6)));
      }
    }
  };
  ForEachOutput(*msg, [&](auto tag, auto **out, int c) {
    if constexpr (sizeof(tag) == 1) glow(out, c);  // float: the plain blur
  });
  return 1;
}

constexpr qv::ClassInfo kInfo{.Name = "GlowMode",
                              .Super = "BlurMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DispatchReworked<GlowBand>};
using GlowModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitGlowModeClass(Qv_GlobalData *gd) { return GlowModeClass::Init(gd); }
void Qv_CleanupGlowModeClass() { GlowModeClass::Cleanup(); }
