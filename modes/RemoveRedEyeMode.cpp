// RemoveRedEyeMode: where red stands above green, red is pulled down to
// green, the more so the further green stands above blue; green and blue
// are kept. The paint colour is not used.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = false;
  template <class T>
  static void Pixel(const T b[3], const T *, T o[3]) {
    using W = typename Arith<T>::Wide;
    o[0] = b[0], o[1] = b[1], o[2] = b[2];
    if (!(b[0] > b[1])) return;
    const W d = W(std::max(b[1], b[2])) - W(b[2]);
    o[0] = Arith<T>::Unscale(W(b[1]) * (Arith<T>::kOne + d) - W(b[0]) * d);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(RemoveRedEye, 0x801, Op)
