// Polygon fill (fillpolygon.h): an edge-list scan converter that collects
// the spans of every sub-scanline, then a painter that adds them to the
// planes pixel row by pixel row, in bands on the worker pool for tall fills.
#include "Vls/lib/draw/fillpolygon.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/selection.h"
#include "host/exec/workers.h"

namespace {

// ---- scan conversion ---------------------------------------------------------

struct Edge {
  LONG x;          // current x
  LONG first;      // first scanline (the upper end)
  LONG step;       // whole x step per scanline
  LONG sign;       // +1 when the edge runs right going down, else -1
  LONG error;
  LONG increment;
  LONG denominator;
  LONG left;       // scanlines left; the lower end's scanline is not filled
};

struct Span {
  LONG y, x1, x2;  // sub-pixel scanline, first and last sample (x2 may be < x1: empty)
};

// The edge from (xa, ya) to (xb, yb); false for a horizontal one.
bool MakeEdge(LONG xa, LONG ya, LONG xb, LONG yb, Edge *edge) {
  if (ya == yb) return false;
  if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
  const int64_t dy = int64_t(yb) - ya, dx = int64_t(xb) - xa, adx = std::llabs(dx);
  edge->x = xa;
  edge->first = ya;
  edge->sign = dx > 0 ? 1 : -1;
  edge->step = dy >= adx ? 0 : LONG(edge->sign * (adx / dy));
  edge->increment = LONG(dy >= adx ? adx : adx % dy);
  edge->denominator = LONG(dy);
  // x rounds up in both directions: it steps when the error turns positive.
  edge->error = dx >= 0 ? 0 : LONG(1 - dy);
  edge->left = LONG(dy);
  return true;
}

void Advance(Edge *edge) {
  edge->x += edge->step;
  edge->error += edge->increment;
  if (edge->error > 0) {
    edge->x += edge->sign;
    edge->error -= edge->denominator;
  }
}

// Spans that touch (where two parts of a crossing polygon meet) are one
// run of samples: joined, the run is widened once.
void AddSpan(std::vector<Span> *spans, Span span) {
  if (span.x2 < span.x1) return;
  if (!spans->empty()) {
    Span &last = spans->back();
    if (last.y == span.y && span.x1 <= last.x2 + 1) {
      last.x2 = std::max(last.x2, span.x2);
      return;
    }
  }
  spans->push_back(span);
}

// Every span of the polygon, scanline by scanline from the top. Pending
// edges wait sorted by first scanline; active edges are kept in x order and
// filled in pairs.
void ScanPolygon(const LONG *points, LONG count, std::vector<Span> *spans) {
  std::vector<Edge> pending;
  pending.reserve(size_t(count));
  for (LONG i = 0; i < count; ++i) {
    const LONG p = i == 0 ? count - 1 : i - 1;
    Edge edge;
    if (MakeEdge(points[2 * p], points[2 * p + 1], points[2 * i], points[2 * i + 1], &edge)) pending.push_back(edge);
  }
  if (pending.empty()) return;
  std::stable_sort(pending.begin(), pending.end(), [](const Edge &a, const Edge &b) {
    return a.first != b.first ? a.first < b.first : a.x < b.x;
  });
  std::vector<Edge> active;
  active.reserve(pending.size());
  size_t next = 0;
  LONG y = pending.front().first;
  while (next < pending.size() || !active.empty()) {
    for (; next < pending.size() && pending[next].first == y; ++next) {
      const auto at = std::find_if(active.begin(), active.end(), [&](const Edge &e) { return e.x >= pending[next].x; });
      active.insert(at, pending[next]);
    }
    for (size_t i = 0; i + 1 < active.size(); i += 2) AddSpan(spans, {y, active[i].x, active[i + 1].x - 1});
    for (Edge &edge : active) {
      if (--edge.left > 0) Advance(&edge);
    }
    std::erase_if(active, [](const Edge &e) { return e.left <= 0; });
    std::stable_sort(active.begin(), active.end(), [](const Edge &a, const Edge &b) { return a.x < b.x; });
    if (active.empty() && next < pending.size()) y = pending[next].first;  // a gap between parts
    else ++y;
  }
}

// ---- what a span adds ------------------------------------------------------------

// The fill of one call: the gradient in the units of the polygon, and the
// magnitudes each type adds (the sign is applied where they are added).
struct Fill {
  const Qv_Gradient *gradient;
  LONG s;           // sub-pixel scale after reduction
  LONG width;       // pixels of the record
  LONG magnitude;   // |opacity|, 0..255
  LONG sign;        // +1 adds, -1 removes
};

template <class T>
struct Scale;
template <>
struct Scale<UBYTE> {
  // Full scale of a value: ramps are on the 8-bit scale of the opacity.
  static double Of(LONG value) { return double(value); }
};
template <>
struct Scale<float> {
  static double Of(LONG value) { return double(value) / 255.0; }
};

// Rises from 0 at position 0 to half at half, then falls back the same way
// (0 beyond 2 x half).
int64_t Tent(int64_t position, int64_t half) {
  if (position < 0) return 0;
  return position <= half ? position : std::max<int64_t>(0, 2 * half - position);
}

// Adds the magnitudes of one sub-scanline's span to a line of the record's
// width (indexed by pixel): flat samples per pixel, or the ramp's value at
// each pixel. Returns the pixel range touched, or false when none.
template <class T>
bool SpanMagnitudes(const Fill &fill, const Span &span, double *line, LONG *first, LONG *last) {
  const Qv_Gradient &g = *fill.gradient;
  const LONG s = fill.s, w = fill.width;
  if (g.type == QvGradient_Flat) {
    const LONG lo = std::max<LONG>(span.x1, 0);
    const LONG hi = std::min<LONG>(span.x2 + s - 1, w * s - 1);
    if (hi < lo || span.x2 < span.x1) return false;
    // Each sample adds (|o| + 1) / s^2 (integer on the 8-bit scale).
    const double per_sample = std::is_same_v<T, UBYTE> ? double((fill.magnitude + 1) / (s * s))
                                                        : double(fill.magnitude) / 255.0 / double(s * s);
    *first = lo / s, *last = hi / s;
    for (LONG px = *first; px <= *last; ++px) {
      const LONG samples = std::min(hi, px * s + s - 1) - std::max(lo, px * s) + 1;
      line[px] += samples * per_sample;
    }
    return true;
  }
  const LONG lo = std::max<LONG>(span.x1, 0), hi = std::min<LONG>(span.x2, w - 1);
  if (hi < lo) return false;
  *first = lo, *last = hi;
  const int64_t o = fill.magnitude;
  const int64_t gw = std::max<LONG>(g.box_width, 1), gh = std::max<LONG>(g.box_height, 1);
  const int64_t ry = int64_t(span.y) - g.box_y;
  const bool bytes = std::is_same_v<T, UBYTE>;
  // Integer division on the 8-bit scale; exact on the float scale.
  auto ratio = [&](int64_t num, int64_t den) { return bytes ? double(num / den) : double(num) / double(den) / 255.0; };
  switch (g.type) {
    case QvGradient_FallRight:
    case QvGradient_RiseRight:
      for (LONG px = lo; px <= hi; ++px) {
        const int64_t i = int64_t(px) - g.box_x;
        line[px] += ratio((g.type == QvGradient_FallRight ? gw - i : i) * o, gw);
      }
      return true;
    case QvGradient_FallDown:
    case QvGradient_RiseDown: {
      const double v = ratio((g.type == QvGradient_FallDown ? gh - ry : ry) * o, gh);
      for (LONG px = lo; px <= hi; ++px) line[px] += v;
      return true;
    }
    default: {
      // Peak: the row factor rises to the box's middle row and falls after it
      // the same way; within the span the value does the same about its
      // middle pixel.
      const int64_t half_h = std::max<int64_t>(gh / 2, 1);
      const int64_t to_edge = Tent(ry, gh / 2);
      const double t = bytes ? double(o * to_edge / half_h) : double(o) * double(to_edge) / double(half_h) / 255.0;
      const int64_t n = int64_t(span.x2) - span.x1 + 1, half_n = std::max<int64_t>(n / 2, 1);
      for (LONG px = lo; px <= hi; ++px) {
        const int64_t d = Tent(int64_t(px) - span.x1, n / 2);
        line[px] += bytes ? double((d * o / half_n) * int64_t(t) / 255) : double(d * o) / double(half_n) / 255.0 * t;
      }
      return true;
    }
  }
}

// ---- painting rows ------------------------------------------------------------

// The mask of one call: the selection rows and the target's offset in them.
template <class T>
struct Mask {
  T *const *rows = nullptr;
  LONG width = 0, height = 0, dx = 0, dy = 0;
};

template <class T>
T AddClamped(T cur, double add) {
  if constexpr (std::is_same_v<T, UBYTE>) return UBYTE(std::clamp<double>(double(cur) + add, 0.0, 255.0));
  else return T(cur + add);
}

// One pixel row: its sub-scanlines' spans added to every plane.
template <class T>
void PaintRow(const Fill &fill, const Span *spans, size_t count, LONG row, T *const *const *planes, int plane_count,
              const Mask<T> &mask, std::vector<double> &acc, std::vector<T> &line) {
  for (size_t k = 0; k < count; ++k) {
    LONG first, last;
    std::fill(acc.begin(), acc.end(), 0.0);
    if (!SpanMagnitudes<T>(fill, spans[k], acc.data(), &first, &last)) continue;
    if (!mask.rows) {
      for (int p = 0; p < plane_count; ++p) {
        T *out = planes[p][row];
        for (LONG px = first; px <= last; ++px) out[px] = AddClamped(out[px], fill.sign * acc[px]);
      }
      continue;
    }
    // Through the selection: only where the row and columns lie in it.
    const LONG sy = row + mask.dy;
    if (sy < 0 || sy >= mask.height) continue;
    first = std::max(first, -mask.dx);
    last = std::min(last, mask.width - 1 - mask.dx);
    if (last < first) continue;
    for (LONG px = first; px <= last; ++px) {
      if constexpr (std::is_same_v<T, UBYTE>) line[px] = UBYTE(std::min(acc[px], 255.0));
      else line[px] = T(acc[px]);
    }
    T *sel_row[1] = {mask.rows[sy] + (first + mask.dx)};
    const LONG n = last - first + 1;
    for (int p = 0; p < plane_count; ++p) {
      if constexpr (std::is_same_v<T, UBYTE>)
        Qv__AddLineToTransparency(nullptr, 0, 0, planes[p][row] + first, line.data() + first, sel_row,
                                  LONG(255 * fill.sign), n);
      else
        Qv__AddLineToTransparency(nullptr, 0, 0, planes[p][row] + first, line.data() + first, sel_row,
                                  float(fill.sign), n);
    }
  }
}

// Spans grouped by pixel row: row r's spans are spans[begin[r - top] ..
// begin[r - top + 1]).
struct RowIndex {
  LONG top = 0;
  std::vector<size_t> begin;
};

constexpr LONG kRowsPerBand = 16;
constexpr LONG kPoolRows = 64;  // fewer rows are painted on the caller alone

template <class T>
void PaintRows(const Fill &fill, const std::vector<Span> &spans, const RowIndex &index, T *const *const *planes,
               int plane_count, const Mask<T> &mask) {
  const LONG rows = LONG(index.begin.size()) - 1;
  const LONG bands = (rows + kRowsPerBand - 1) / kRowsPerBand;
  struct Scratch {
    std::vector<double> acc;
    std::vector<T> line;
  };
  std::vector<Scratch> scratch(rows >= kPoolRows ? Qv_WorkerCount() : 1);
  auto band = [&](ULONG b, ULONG worker) {
    Scratch &mine = scratch[worker < scratch.size() ? worker : 0];
    if (mine.acc.empty()) mine.acc.assign(size_t(fill.width), 0.0), mine.line.assign(size_t(fill.width), T(0));
    const LONG end = std::min<LONG>(rows, LONG(b + 1) * kRowsPerBand);
    for (LONG r = LONG(b) * kRowsPerBand; r < end; ++r) {
      const size_t from = index.begin[size_t(r)], to = index.begin[size_t(r) + 1];
      if (from < to) PaintRow<T>(fill, spans.data() + from, to - from, index.top + r, planes, plane_count, mask, mine.acc, mine.line);
    }
  };
  if (rows >= kPoolRows) Qv_RunBandsWith(ULONG(bands), band);
  else for (LONG b = 0; b < bands; ++b) band(ULONG(b), 0);
}

// Spans on the record's rows only, indexed by pixel row.
RowIndex IndexRows(std::vector<Span> *spans, LONG s, LONG height) {
  std::erase_if(*spans, [&](const Span &sp) { return sp.y < 0 || sp.y >= height * s; });
  RowIndex index;
  if (spans->empty()) return index;
  index.top = spans->front().y / s;
  const LONG bottom = spans->back().y / s;
  index.begin.assign(size_t(bottom - index.top + 2), 0);
  size_t k = 0;
  for (LONG r = index.top; r <= bottom; ++r) {
    index.begin[size_t(r - index.top)] = k;
    while (k < spans->size() && (*spans)[k].y / s == r) ++k;
  }
  index.begin.back() = spans->size();
  return index;
}

template <class T>
Mask<T> MaskOf(const Qv_Image *selection, const Qv_Image *target) {
  Mask<T> mask;
  if (!selection) return mask;
  if constexpr (std::is_same_v<T, UBYTE>) mask.rows = selection->data_single;
  else mask.rows = selection->fdata_single;
  mask.width = LONG(selection->width), mask.height = LONG(selection->height);
  // A layer lies at its placement's offset in the image the selection covers.
  if (target->owner) mask.dx = target->pos.x, mask.dy = target->pos.y;
  return mask;
}

template <class T>
void PaintPlanes(Qv_Image *image, const Fill &fill, const std::vector<Span> &spans, const RowIndex &index,
                 const Qv_Image *selection) {
  T *const *planes[3];
  int count = 0;
  if constexpr (std::is_same_v<T, UBYTE>) {
    if (image->depth == 24) planes[0] = image->data_r, planes[1] = image->data_g, planes[2] = image->data_b, count = 3;
    else planes[0] = image->data_single, count = 1;
  } else {
    if (image->depth == 96) planes[0] = image->fdata_r, planes[1] = image->fdata_g, planes[2] = image->fdata_b, count = 3;
    else planes[0] = image->fdata_single, count = 1;
  }
  for (int p = 0; p < count; ++p)
    if (!planes[p]) return;
  const Qv_Image *usable = selection && selection->depth == (std::is_same_v<T, UBYTE> ? 8u : 32u) ? selection : nullptr;
  PaintRows<T>(fill, spans, index, planes, count, MaskOf<T>(usable, image));
}

}  // namespace

ULONG Qv_FillPolygon(Qv_Image *image, const PointListHeader *polygon, const Qv_Gradient *gradient) {
  if (!image || !polygon || !gradient || !polygon->points || polygon->count < 3) return 1;
  if (image->width == 0 || image->height == 0) return 1;
  if (image->depth != 8 && image->depth != 24 && image->depth != 32 && image->depth != 96) return 1;

  // Ramps are filled at whole pixels: a finer polygon is reduced first.
  LONG s = std::max<LONG>(gradient->subpixel, 1);
  Qv_Gradient g = *gradient;
  std::vector<LONG> reduced;
  const LONG *points = polygon->points;
  try {
    if (g.type != QvGradient_Flat && s > 1) {
      reduced.assign(points, points + 2 * size_t(polygon->count));
      for (LONG &v : reduced) v = LONG(v >= 0 ? v / s : -((-v + s - 1) / s));
      g.box_x /= s, g.box_y /= s, g.box_width /= s, g.box_height /= s;
      points = reduced.data();
      s = 1;
    }
    std::vector<Span> spans;
    ScanPolygon(points, polygon->count, &spans);
    const RowIndex index = IndexRows(&spans, s, LONG(image->height));
    if (spans.empty()) return 1;

    const Fill fill{&g, s, LONG(image->width), std::min<LONG>(std::abs(LONG(g.opacity)), 255), g.opacity < 0 ? -1 : 1};
    Qv_Image *top = Qv_RootImageOf(image);
    Qv_Image *selection = top->selection != image ? Qv_LockSelection(top, QvImageLock_SharedInner) : nullptr;
    if (image->depth == 32 || image->depth == 96) PaintPlanes<float>(image, fill, spans, index, selection);
    else PaintPlanes<UBYTE>(image, fill, spans, index, selection);
    if (selection) Qv_UnlockSelection(top, QvImageLock_SharedInner);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}
