// OverlayMode: Multiplies the dark and screens the light parts of the picture below by the paint colour (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) {
    return UBYTE((Screen8(b, p) * (255 - b) + Multiply255(b, p) * b) / 255);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(Overlay, 0x801, Op)
