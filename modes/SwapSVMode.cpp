// SwapSVMode: exchanges each pixel's saturation and value, so grey turns
// black and strong colours turn bright (8-bit images). The paint colour is
// not used.
#include "Vls/lib/compose/hsv8.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = false;
  static void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) {
    const qv::blend::Hsv8 hsv = qv::blend::ToHsv8(b[0], b[1], b[2]);
    int32_t rgb[3];
    qv::blend::FromHsv8(hsv.hue, hsv.max, hsv.sat, rgb);
    for (int c = 0; c < 3; ++c) o[c] = UBYTE(rgb[c]);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(SwapSV, 0x803, Op)
