// DifferenceRGBMode: The difference between the picture below and the paint colour, channel by channel.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr ULONG kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = true;
  template <class T>
  static T Channel(T b, T p) { return Arith<T>::Difference(b, p); }
};
}  // namespace

QV_POINT_MODE_CLASS(DifferenceRGB, 0x801, Op)
