// Qv__ShearImage: whole-pixel shear of a record on a wider and taller
// canvas (canvas.h). Every depth is sheared, grey and float included, so
// that no record loses its pixels to a shear.
#include <cstdlib>

#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/canvasplanes.h"

namespace {

using namespace qv_canvas;

struct Shear {
  LONG dx, dy, abs_dx, abs_dy, new_w, new_h, src_w, src_h;
  // Row y shifts sideways by y |dx| / H' and column x vertically by
  // x |dy| / W'; a negative amount leans the other way.
  LONG SourceX(LONG x, LONG y) const {
    const LONG shift = LONG(int64_t(y) * abs_dx / new_h);
    return dx < 0 ? x - shift : x + shift - abs_dx;
  }
  LONG SourceY(LONG x, LONG y) const {
    const LONG shift = LONG(int64_t(x) * abs_dy / new_w);
    return dy < 0 ? y - shift : y + shift - dy;
  }
};

template <class T>
void ShearChannel(const Shear &s, T **src, T **dst) {
  for (LONG y = 0; y < s.new_h; ++y) {
    T *out = dst[y];
    for (LONG x = 0; x < s.new_w; ++x) {
      const LONG sx = s.SourceX(x, y), sy = s.SourceY(x, y);
      if (sx >= 0 && sy >= 0 && sx < s.src_w && sy < s.src_h) out[x] = src[sy][sx];
    }
  }
}

}  // namespace

ULONG Qv__ShearImage(Qv_Image *image, LONG dx, LONG dy) {
  if (!image) return 0;
  const LONG src_w = LONG(image->width), src_h = LONG(image->height);
  const Shear s{dx, dy, std::abs(dx), std::abs(dy), src_w + std::abs(dx), src_h + std::abs(dy), src_w, src_h};
  if (!Qv_BeginNewImageSize(image, ULONG(s.new_w), ULONG(s.new_h))) return 0;
  ForEachChannelOfDepth(image, [&](auto **src, auto **dst) { ShearChannel(s, src, dst); });
  return CommitOrRollBack(image, ULONG(s.new_w), ULONG(s.new_h)) ? 1 : 0;
}
