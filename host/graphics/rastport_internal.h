// Shared pieces of the drawing sources: the clipped target of a rast port
// and span primitives on 0x00RRGGBB frame buffers.
#pragma once

#include <algorithm>
#include <mutex>

#include "host/graphics/rastport.h"

namespace qv::draw {

// The drawable area of a rast port: its frame buffer cut by the clip
// rectangle. Maxima are exclusive. Empty when the rast port has no frame
// buffer of depth 32.
struct Target {
  // The frame buffer's pixel lock, held while the target lives (see BitMap).
  std::unique_lock<std::recursive_mutex> hold;
  UBYTE *base = nullptr;
  size_t modulo = 0;
  LONG minX = 0, minY = 0, maxX = 0, maxY = 0;

  bool Empty() const { return minX >= maxX || minY >= maxY; }
  ULONG *Row(LONG y) const { return reinterpret_cast<ULONG *>(base + static_cast<size_t>(y) * modulo); }
  bool Contains(LONG x, LONG y) const { return x >= minX && x < maxX && y >= minY && y < maxY; }
};

Target TargetOf(const RastPort *rp);

// Adds [x0, x1) x [y0, y1) (already clipped, not empty) to the damage.
void AddDamage(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1);

// Clips [x0, x1) x [y0, y1) to the target; false when nothing is left.
inline bool ClipBox(const Target &t, LONG &x0, LONG &y0, LONG &x1, LONG &y1) {
  x0 = std::max(x0, t.minX);
  y0 = std::max(y0, t.minY);
  x1 = std::min(x1, t.maxX);
  y1 = std::min(y1, t.maxY);
  return x0 < x1 && y0 < y1;
}

// Fills or inverts a box of the rast port, clipped; adds the damage.
// `pixel` is a frame-buffer pixel.
void FillBox(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1, ULONG pixel);
void InvertBox(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1);

constexpr ULONG kPixelMask = 0x00FFFFFF;

}  // namespace qv::draw
