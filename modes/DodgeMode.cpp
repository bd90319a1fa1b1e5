// DodgeMode: Lightens the picture below by the paint colour: black paint leaves it, brighter paint dodges it towards white.
// Other depths pass the picture below through.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr ULONG kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = true;
  template <class T>
  static T Channel(T b, T p) { return Arith<T>::Dodge(b, p); }
};
}  // namespace

QV_POINT_MODE_CLASS(Dodge, 0x801, Op)
