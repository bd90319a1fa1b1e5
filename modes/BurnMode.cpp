// BurnMode: Darkens the picture below by the paint colour: white paint leaves it, darker paint burns it towards black.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr ULONG kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = true;
  template <class T>
  static T Channel(T b, T p) { return Arith<T>::Burn(b, p); }
};
}  // namespace

QV_POINT_MODE_CLASS(Burn, 0x801, Op)
