// SwapSVMode: exchanges each pixel's saturation and value, so grey turns
// black and strong colours turn bright (8-bit images). The paint colour is
// not used.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = false;
  static void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) {
    const HSV8 hsv = ToHSV8(b[0], b[1], b[2]);
    FromHSV8(hsv.h, hsv.v, hsv.s, o);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(SwapSV, 0x803, Op)
