// InvertBrightnessMode: inverts the brightness and keeps the colour: each
// channel is inverted and the hue turned half way round (8-bit images).
// The paint colour is not used.
#include "Vls/lib/compose/hsv8.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = false;
  static void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) {
    const qv::blend::Hsv8 hsv = qv::blend::ToHsv8(255 - b[0], 255 - b[1], 255 - b[2]);
    int32_t rgb[3];
    qv::blend::FromHsv8(hsv.hue + 180, hsv.sat, hsv.max, rgb);
    for (int c = 0; c < 3; ++c) o[c] = UBYTE(rgb[c]);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(InvertBrightness, 0x803, Op)
