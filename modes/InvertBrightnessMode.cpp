// InvertBrightnessMode: inverts the brightness and keeps the colour: each
// channel is inverted and the hue turned half way round (8-bit images).
// The paint colour is not used.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = false;
  static void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) {
    const HSV8 hsv = ToHSV8(255 - b[0], 255 - b[1], 255 - b[2]);
    if (hsv.s == 0 && hsv.v > 254) {
      o[0] = o[1] = o[2] = 255;
      return;
    }
    FromHSV8(hsv.h + 180, hsv.s, hsv.v, o);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(InvertBrightness, 0x803, Op)
