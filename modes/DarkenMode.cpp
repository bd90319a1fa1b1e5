// DarkenMode: The darker of the picture below and the paint colour, channel by channel (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) { return std::min(b, p); }
};
}  // namespace

QV_POINT_MODE_CLASS(Darken, 0x801, Op)
