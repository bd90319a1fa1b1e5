// Qv__RotateImage: turning a record on an enlarged canvas (canvas.h).
//
// The turn maps each destination pixel back to the source with 10-bit fixed
// point: relative to the source centre (cx, cy), source = (dx p - dy q,
// dy p + dx q) >> 10 with p = cos, q = sin of the angle. Quarter and half
// turns are exact pixel moves. Rows of the destination are independent, so
// they are turned in bands on the worker pool.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qv/CatalogTexts.h"
#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/canvasplanes.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/sizechangeset.h"
#include "host/exec/workers.h"
#include "Qv/Catalog.h"

namespace {

using namespace qv_canvas;

constexpr LONG kBandRows = 32;

struct Turn {
  LONG p, q, cx, cy, ox, oy;
  LONG src_w, src_h;
  // The source position of the destination pixel (x, y), in units of
  // 1 / scale of a pixel (the destination position given in the same units).
  void Map(LONG x, LONG y, LONG scale, LONG *sx, LONG *sy) const {
    const int64_t dx = int64_t(x) + int64_t(ox - cx) * scale, dy = int64_t(y) + int64_t(oy - cy) * scale;
    *sx = LONG(((dx * p - dy * q) >> 10) + int64_t(cx) * scale);
    *sy = LONG(((dy * p + dx * q) >> 10) + int64_t(cy) * scale);
  }
};

// The channels of a record as (source, destination) pairs: one for a grey
// depth, three for colour. Nearest and smooth rows map each pixel once for
// all of them.
template <class T>
struct Channels {
  T **src[3] = {};
  T **dst[3] = {};
  int count = 0;
};

template <class T>
void ExactRow(const Turn &t, LONG quarter, T **src, T *out, LONG y, LONG w) {
  switch (quarter) {
    case 0: std::memcpy(out, src[y], size_t(w) * sizeof(T)); break;
    case 1:  // 90: destination (x, y) = source (width - 1 - y, x)
      for (LONG x = 0; x < w; ++x) out[x] = src[x][t.src_w - 1 - y];
      break;
    case 2: {  // 180: destination (x, y) = source (width - 1 - x, height - 1 - y)
      const T *row = src[t.src_h - 1 - y];
      for (LONG x = 0; x < w; ++x) out[x] = row[t.src_w - 1 - x];
      break;
    }
    case 3:  // -90: destination (x, y) = source (y, height - 1 - x)
      for (LONG x = 0; x < w; ++x) out[x] = src[t.src_h - 1 - x][y];
      break;
  }
}

template <class T>
void NearestRow(const Turn &t, const Channels<T> &ch, LONG y, LONG w) {
  for (LONG x = 0; x < w; ++x) {
    LONG sx, sy;
    t.Map(x, y, 1, &sx, &sy);
    if (sx < 0 || sy < 0 || sx >= t.src_w || sy >= t.src_h) continue;
    for (int c = 0; c < ch.count; ++c) ch.dst[c][y][x] = ch.src[c][sy][sx];
  }
}

// Each destination pixel averages a 4 x 4 grid of quarter-pixel samples
// over its own area; samples outside the source count as 0. The fixed-point
// products step by p and q from sample to sample, exactly as mapping each
// sample afresh would give.
template <class T>
void SmoothRow(const Turn &t, const Channels<T> &ch, LONG y, LONG w) {
  using Sum = std::conditional_t<std::is_same_v<T, float>, float, ULONG>;
  const int64_t dy0 = int64_t(y) * 4 + int64_t(t.oy - t.cy) * 4;
  const int64_t dx0 = int64_t(t.ox - t.cx) * 4;
  const int64_t cx4 = int64_t(t.cx) * 4, cy4 = int64_t(t.cy) * 4;
  for (LONG x = 0; x < w; ++x) {
    const int64_t dx = dx0 + int64_t(x) * 4;
    Sum sum[3] = {};
    for (LONG j = 0; j < 4; ++j) {
      int64_t a = dx * t.p - (dy0 + j) * t.q;  // x of the sample, times 1024
      int64_t b = (dy0 + j) * t.p + dx * t.q;  // y of the sample, times 1024
      for (LONG i = 0; i < 4; ++i, a += t.p, b += t.q) {
        const LONG sx = LONG(((a >> 10) + cx4) >> 2), sy = LONG(((b >> 10) + cy4) >> 2);
        if (sx < 0 || sy < 0 || sx >= t.src_w || sy >= t.src_h) continue;
        for (int c = 0; c < ch.count; ++c) sum[c] += ch.src[c][sy][sx];
      }
    }
    for (int c = 0; c < ch.count; ++c) {
      if constexpr (std::is_same_v<T, float>)
        ch.dst[c][y][x] = sum[c] * 0.0625f;
      else
        ch.dst[c][y][x] = UBYTE(sum[c] >> 4);
    }
  }
}

// Turns every channel, in bands of rows on the worker pool and tenths of
// the height between progress reports; false when cancelled.
template <class T>
bool TurnChannels(const Turn &t, LONG quarter, bool smooth, const Channels<T> &ch, LONG w, LONG h,
                  Qv_ProgressDisplay *progress) {
  const LONG step = std::max<LONG>(1, h / 10);
  for (LONG y0 = 0; y0 < h; y0 += step) {
    const LONG y1 = std::min(h, y0 + step);
    auto band = [&](ULONG index, ULONG) {
      const LONG first = y0 + LONG(index) * kBandRows, last = std::min(y1, first + kBandRows);
      for (LONG y = first; y < last; ++y) {
        if (quarter >= 0) {
          for (int c = 0; c < ch.count; ++c) ExactRow(t, quarter, ch.src[c], ch.dst[c][y], y, w);
        } else if (smooth) {
          SmoothRow(t, ch, y, w);
        } else {
          NearestRow(t, ch, y, w);
        }
      }
    };
    Qv_RunBandsWith(ULONG((y1 - y0 + kBandRows - 1) / kBandRows), band);
    if (progress && !Qv__PollProgress(progress, ULONG(y1), ULONG(h))) return false;
  }
  return true;
}

using Outcome = Qv_SizeChangeOutcome;

// Turns the record into the new planes of a size change begun here and
// listed in `changes`, then, with QvRotate_Layers, its layers, then its
// inner layer, each the same way (a record before its layers). Ends none:
// a stop or a failure anywhere, a later layer's included, can still leave
// every record as it was.
Outcome FillTurned(Qv_Image *image, LONG angle, ULONG flags, Qv_SizeChangeSet &changes) {
  const LONG src_w = LONG(image->width), src_h = LONG(image->height);
  const bool smooth_asked = flags & QvRotate_Smooth;
  const Qv_RotationGeometry g = Qv_RotationGeometryOf(src_w, src_h, angle, smooth_asked);
  const bool smooth = smooth_asked && g.quarter < 0;
  const Turn t{g.p, g.q, g.cx, g.cy, g.origin_x, g.origin_y, src_w, src_h};

  Qv_ProgressDisplay *progress = nullptr;
  if (!(flags & QvRotate_NoProgress)) {
    const char *label = image->kind == QvImageKind_Image ? "Rotating Image" : "Rotating Layer";
    progress = Qv__BeginProgress(Qv_GetCatalogString(kTextRotate), label);
  }
  if (!changes.Begin(image, ULONG(g.width), ULONG(g.height))) {
    Qv__EndProgress(progress);
    return Outcome::Failed;
  }
  auto turn = [&](auto *type) {
    using T = std::remove_pointer_t<decltype(type)>;
    Channels<T> ch;
    ForEachChannel<T>(image, [&](T **src, T **dst) {
      ch.src[ch.count] = src, ch.dst[ch.count] = dst;
      ++ch.count;
    });
    return TurnChannels(t, g.quarter, smooth, ch, g.width, g.height, progress);
  };
  const bool turned =
      Qv_IsDepthOf<UBYTE>(image->depth) ? turn(static_cast<UBYTE *>(nullptr)) : turn(static_cast<float *>(nullptr));
  Qv__EndProgress(progress);
  if (!turned) return Outcome::Stopped;
  changes.HoldLast();
  Outcome outcome = Outcome::Done;
  if (flags & QvRotate_Layers) {
    for (Qv_Image *layer = first_layer(image); outcome == Outcome::Done && layer; layer = next_layer(layer))
      outcome = FillTurned(layer, angle, flags & ~ULONG(QvRotate_Layers), changes);
  }
  if (outcome == Outcome::Done && image->inner_layer) outcome = FillTurned(image->inner_layer, angle, flags, changes);
  return outcome;
}

// Turns the record and, with QvRotate_Layers, its layers: all of them or,
// when anything fails or is stopped, none. Says nothing itself.
Outcome TurnAll(Qv_Image *image, LONG angle, ULONG flags) {
  Qv_SizeChangeSet changes;
  return changes.Finish(FillTurned(image, angle, flags, changes));
}

}  // namespace

Qv_RotationGeometry Qv_RotationGeometryOf(LONG width, LONG height, LONG angle, bool smooth) {
  Qv_RotationGeometry g;
  LONG a = (9000 - angle % 36000) % 36000;
  if (a < 0) a += 36000;
  const double radians = double(a) / 100.0 * M_PI / 180.0;
  g.p = LONG(std::sin(radians) * 1024.0);
  g.q = LONG(std::cos(radians) * 1024.0);
  g.cx = width / 2, g.cy = height / 2;
  const Turn t{g.p, g.q, g.cx, g.cy, 0, 0, width, height};  // corners relative to (0, 0)
  const LONG corners[4][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
  LONG min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int i = 0; i < 4; ++i) {
    LONG x, y;
    t.Map(corners[i][0], corners[i][1], 1, &x, &y);  // the forward turn of a corner
    if (i == 0 || x < min_x) min_x = x;
    if (i == 0 || x > max_x) max_x = x;
    if (i == 0 || y < min_y) min_y = y;
    if (i == 0 || y > max_y) max_y = y;
  }
  g.width = max_x - min_x, g.height = max_y - min_y;
  g.origin_x = min_x, g.origin_y = min_y;
  // The turned corners round towards the top left: move the origin back.
  const LONG k = ((a / 100) % 360) / 90;
  if (k == 0 || k == 3) g.origin_y += 1;
  if (k == 2 || k == 3) g.origin_x += 1;
  switch (a) {
    case 9000: g.quarter = 0; break;
    case 0: g.quarter = 1; break;
    case 27000: g.quarter = 2; break;
    case 18000: g.quarter = 3; break;
    default: g.quarter = -1; break;
  }
  if (g.quarter == 0 || g.quarter == 2) g.width = width, g.height = height;
  if (g.quarter == 1 || g.quarter == 3) g.width = height, g.height = width;
  if (smooth && g.quarter < 0) {
    // Two more pixels each way, the turned picture in their middle.
    g.width += 2, g.height += 2;
    g.origin_x -= 1, g.origin_y -= 1;
  }
  return g;
}

ULONG Qv__RotateImage(Qv_Image *image, LONG angle, ULONG flags) {
  if (!image) return 0;
  const Outcome outcome = TurnAll(image, angle, flags);
  // Told once, after the size changes have let the records' locks go: the
  // box waits for the user, and the views wait for those locks to draw.
  if (outcome == Outcome::Failed && !(flags & QvRotate_NoProgress)) TellOutOfMemory();
  if (outcome != Outcome::Done) return 0;
  if ((flags & QvRotate_Layers) && image->kind == QvImageKind_Image)
    Qv_FullProcessImage(image);
  return 1;
}
