// SubtractColourMode: Subtracts the paint colour's complement from the picture below: white paint leaves it (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) { return UBYTE(std::max(0, int(b) - (255 - int(p)))); }
};
}  // namespace

QV_POINT_MODE_CLASS(SubtractColour, 0x801, Op)
