// SoftLightMode: Multiplies the light and screens the dark parts of the picture below by the paint colour (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) {
    return UBYTE(LightMix8(b, p, b));
  }
};
}  // namespace

QV_POINT_MODE_CLASS(SoftLight, 0x801, Op)
