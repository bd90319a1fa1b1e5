// The scan-line flood fill and its coverage (floodfill.h).
#include "Vls/Actions/floodfill.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// One run to look at: row y (box coordinates), columns xl..xr, found next
// to a run of the region in the row above or below.
struct Segment {
  LONG y, xl, xr;
};

// The distance of one channel's difference on the 8-bit scale.
inline LONG ChannelDistance(UBYTE v, UBYTE s) { return std::abs(LONG(v) - LONG(s)); }
// Float levels made from 8-bit ones differ by whole 8-bit steps give or take
// the float's rounding, which the small allowance keeps from truncating a
// step away.
inline LONG ChannelDistance(float v, float s) {
  const float d = std::abs(v - s) * 255.0f + 1e-3f;
  // Not-a-number and infinities count as far away.
  if (!(d < 255.0f)) return 255;
  return LONG(d);
}

// The pixels of one row of the picture and the region, and the test that
// adds a pixel to the region.
template <class T>
class Row {
 public:
  Row(const Qv_FloodPicture<T> &p, const T seed[3], Qv_FloodRegion &region, const UBYTE *selection, LONG y,
      LONG tolerance)
      : channels_(p.channels), tolerance_(tolerance), seed_(seed) {
    const LONG w = region.box.Width();
    const size_t offset = size_t(y) * size_t(w);
    cells_ = region.cells.get() + offset;
    sel_ = selection ? selection + offset : nullptr;
    for (int c = 0; c < channels_; ++c) px_[c] = p.planes[c][y + region.box.top] + region.box.left;
  }

  // Adds box column x to the region when it is not yet in it, is not a wall
  // and lies within the tolerance.
  bool Claim(LONG x) {
    if (cells_[x] != 0) return false;
    if (sel_ && sel_[x] == 0) return false;
    LONG d = 0;
    for (int c = 0; c < channels_; ++c) d = std::max(d, ChannelDistance(px_[c][x], seed_[c]));
    if (d >= tolerance_) return false;
    cells_[x] = UBYTE(d + 1);
    return true;
  }

 private:
  int channels_;
  LONG tolerance_;
  const T *seed_;
  const T *px_[3] = {};
  UBYTE *cells_;
  const UBYTE *sel_;
};

// The work list: a vector that grows, bounded by the caller's limit.
class WorkList {
 public:
  explicit WorkList(size_t limit) : limit_(limit) {}
  bool Push(LONG y, LONG xl, LONG xr, LONG height) {
    if (y < 0 || y >= height) return true;
    if (limit_ && list_.size() >= limit_) return false;
    try {
      list_.push_back({y, xl, xr});
    } catch (const std::bad_alloc &) {
      return false;
    }
    return true;
  }
  bool Pop(Segment *s) {
    if (list_.empty()) return false;
    *s = list_.back();
    list_.pop_back();
    return true;
  }

 private:
  size_t limit_;
  std::vector<Segment> list_;
};

void Include(Qv_FloodRegion &r, LONG y, LONG a, LONG b) {
  r.x1 = std::min(r.x1, a), r.x2 = std::max(r.x2, b);
  r.y1 = std::min(r.y1, y), r.y2 = std::max(r.y2, y);
}

}  // namespace

template <class T>
Qv_FloodResult Qv__GrowFloodRegion(const Qv_FloodPicture<T> &picture, const Qv_FloodBox &box_in,
                                   const UBYTE *selection, LONG x, LONG y, LONG tolerance, size_t max_work,
                                   Qv_FloodRegion *region) {
  Qv_FloodBox box = box_in;
  box.left = std::max<LONG>(box.left, 0), box.top = std::max<LONG>(box.top, 0);
  box.right = std::min(box.right, picture.width), box.bottom = std::min(box.bottom, picture.height);
  region->box = box;
  region->x1 = region->y1 = 0, region->x2 = region->y2 = -1;
  if (box.Empty() || x < box.left || x >= box.right || y < box.top || y >= box.bottom) return Qv_FloodResult::Empty;
  const LONG w = box.Width(), h = box.Height();
  region->cells.reset(static_cast<UBYTE *>(std::calloc(size_t(w) * size_t(h), 1)));
  if (!region->cells) return Qv_FloodResult::NoMemory;
  T seed[3] = {};
  for (int c = 0; c < picture.channels; ++c) seed[c] = picture.planes[c][y][x];
  const LONG sx = x - box.left, sy = y - box.top;
  region->x1 = w, region->y1 = h;
  WorkList work(max_work);

  // A run through column x of a row, widened both ways; pushes the rows
  // above and below. False when the work list cannot take them.
  auto run = [&](Row<T> &row, LONG ry, LONG a, bool left) -> std::pair<bool, LONG> {
    LONG b = a;
    if (left)
      while (a > 0 && row.Claim(a - 1)) --a;
    while (b + 1 < w && row.Claim(b + 1)) ++b;
    Include(*region, ry, a, b);
    const bool ok = work.Push(ry - 1, a, b, h) && work.Push(ry + 1, a, b, h);
    return {ok, b};
  };

  Row<T> first(picture, seed, *region, selection, sy, tolerance);
  if (!first.Claim(sx)) return Qv_FloodResult::Empty;
  if (!run(first, sy, sx, true).first) return Qv_FloodResult::NoMemory;
  Segment s;
  while (work.Pop(&s)) {
    Row<T> row(picture, seed, *region, selection, s.y, tolerance);
    // A run may start left of the segment only at its first column: further
    // right, the pixel before a run is a wall or already in the region.
    bool left = true;
    for (LONG cx = s.xl; cx <= s.xr; ++cx, left = false) {
      if (!row.Claim(cx)) continue;
      const auto [ok, end] = run(row, s.y, cx, left);
      if (!ok) return Qv_FloodResult::NoMemory;
      cx = end + 1;
    }
  }
  return Qv_FloodResult::Filled;
}

template Qv_FloodResult Qv__GrowFloodRegion<UBYTE>(const Qv_FloodPicture<UBYTE> &, const Qv_FloodBox &,
                                                   const UBYTE *, LONG, LONG, LONG, size_t, Qv_FloodRegion *);
template Qv_FloodResult Qv__GrowFloodRegion<float>(const Qv_FloodPicture<float> &, const Qv_FloodBox &,
                                                   const UBYTE *, LONG, LONG, LONG, size_t, Qv_FloodRegion *);

template <class T>
void Qv__ApplyFloodCoverage(const Qv_FloodRegion &region, const Qv_FloodEdge &edge, const UBYTE *selection,
                            T *const *rows, LONG column, bool subtract) {
  if (region.Empty()) return;
  // One coverage per cell value (the distance + 1), looked up per pixel.
  T table[256];
  table[0] = T(0);
  for (LONG d = 0; d < 255; ++d) {
    if constexpr (sizeof(T) == 1)
      table[d + 1] = Qv__FloodCoverage8(d, edge);
    else
      table[d + 1] = Qv__FloodCoverageF(d, edge);
  }
  const size_t w = size_t(region.box.Width());
  for (LONG y = region.y1; y <= region.y2; ++y) {
    const UBYTE *cell = region.cells.get() + size_t(y) * w;
    const UBYTE *sel = selection ? selection + size_t(y) * w : nullptr;
    T *out = rows[y - region.y1] + column - region.x1;
    for (LONG x = region.x1; x <= region.x2; ++x) {
      if (cell[x] == 0) continue;
      T v = table[cell[x]];
      if (sel) {
        if constexpr (sizeof(T) == 1)
          v = T((LONG(v) * sel[x] + 127) / 255);
        else
          v = v * (float(sel[x]) / 255.0f);
      }
      if constexpr (sizeof(T) == 1)
        out[x] = subtract ? T(std::max<LONG>(LONG(out[x]) - v, 0)) : T(std::min<LONG>(LONG(out[x]) + v, 255));
      else
        out[x] = subtract ? std::max(out[x] - v, 0.0f) : out[x] + v;
    }
  }
}

template void Qv__ApplyFloodCoverage<UBYTE>(const Qv_FloodRegion &, const Qv_FloodEdge &, const UBYTE *,
                                            UBYTE *const *, LONG, bool);
template void Qv__ApplyFloodCoverage<float>(const Qv_FloodRegion &, const Qv_FloodEdge &, const UBYTE *,
                                            float *const *, LONG, bool);
