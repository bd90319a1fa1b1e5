// Clipping of a destination/source rectangle pair, shared by the whole-image
// operations.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/exec/types.h"

namespace qv::arith {

// A rectangle pair cut to where both pixels lie inside their images.
struct ClippedRect {
  LONG dx, dy, sx, sy, w, h;
};

// Cuts one axis: offsets d and s, length n, image sizes dn and sn. Worked
// in 64 bits so that far-off positions and large sizes cannot wrap.
inline bool ClipAxis(int64_t d, int64_t s, int64_t n, int64_t dn, int64_t sn, LONG &d_out,
                     LONG &s_out, LONG &n_out) {
  const int64_t first = std::max<int64_t>({0, -d, -s});
  const int64_t end = std::min<int64_t>({n, dn - d, sn - s});
  if (end <= first) return false;
  d_out = LONG(d + first);
  s_out = LONG(s + first);
  n_out = LONG(end - first);
  return true;
}

inline bool Clip(LONG dest_w, LONG dest_h, LONG dx, LONG dy, LONG src_w, LONG src_h, LONG sx,
                 LONG sy, LONG w, LONG h, ClippedRect &out) {
  return ClipAxis(dx, sx, w, dest_w, src_w, out.dx, out.sx, out.w) &&
         ClipAxis(dy, sy, h, dest_h, src_h, out.dy, out.sy, out.h);
}

}  // namespace qv::arith
