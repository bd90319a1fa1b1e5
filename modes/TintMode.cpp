// TintMode: the paint colour scaled by the brightest channel of the pixel
// below, so the picture keeps its light and dark and takes the colour.
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct Op {
  static constexpr Depths kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = false;
  static constexpr bool kByBrightest = true;
  template <class T>
  static T Brightest(T m, T p) { return Arith<T>::Product(p, m); }
  template <class T>
  static void Pixel(const T b[3], const T p[3], T o[3]) {
    const T m = std::max({b[0], b[1], b[2]});
    for (int c = 0; c < 3; ++c) o[c] = Brightest(m, p[c]);
  }
};
}  // namespace

QV_POINT_MODE_CLASS(Tint, 0x801, Op)
