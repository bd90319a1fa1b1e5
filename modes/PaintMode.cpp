// PaintMode: the default paint mode; every pixel takes the layer's paint
// colour (on a grey image the average of its three bytes), and the
// pipeline mixes it in by the coverage. The compositors paint an opaque
// "Paint" layer themselves; the mode serves the other cases and whole-image
// application.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8 | kColourFloat | kGrey8;
  static constexpr bool kPerChannel = true;
  template <class T>
  static T Channel(T, T p) { return p; }
  static UBYTE Grey(UBYTE, const UBYTE p[3]) { return UBYTE((LONG(p[0]) + p[1] + p[2]) / 3); }
};
}  // namespace

QV_POINT_MODE_CLASS(Paint, 0x801, Op)
