// ScreenMode: Screens the picture below with the paint colour: black paint leaves it, white paint makes it white (8-bit images).
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) { return UBYTE(Screen8(b, p)); }
};
}  // namespace

QV_POINT_MODE_CLASS(Screen, 0x801, Op)
