// Stroke elements of the paint medium: the stroke each element belongs to,
// straight segments broken into dabs, and quadratic curves broken into
// segments.
//
// A segment's dabs go one by one to the outermost medium object (so that a
// medium class built on this one sees each dab); dabs this class paints are
// collected and painted together afterwards (mediadab.cpp), and the whole
// segment's rectangle is marked changed once, so only its rows are
// recomposited and redrawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "Vls/lib/record/image.h"
#include "media/mediaengine.h"

namespace {

// The stroke of the layer: found, or a new one in a free (else the least
// recently used) slot.
Qv_MediaStroke &StrokeOf(Qv_RootMediaObject *self, ULONG layer) {
  Qv_MediaStroke *oldest = &self->strokes[0];
  for (Qv_MediaStroke &slot : self->strokes) {
    if (slot.layer == layer) return slot;
    if (!slot.layer || (oldest->layer && slot.used < oldest->used)) oldest = &slot;
  }
  *oldest = Qv_MediaStroke{layer, QvMediaButton_End, 0, 0, 0};
  return *oldest;
}

ULONG TopMost(const Qv_RootMediaObject *self) { return Qv_GetTopMostObject(self->header.Handle); }

// One dab element sent to the outermost medium object; a segment's dabs go
// into its batch.
void SendDab(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &element, LONG x, LONG y, ULONG flags,
             Qv_MediaDabBatch *batch) {
  Qv_MediaDrawMsg dab{};
  dab.op = Qv_MediaDab;
  dab.image = element.image;
  dab.target = element.target;
  dab.button = element.button;
  dab.draw_flags = flags | (batch ? QvMediaDraw_Batch : 0);
  dab.x0 = x, dab.y0 = y;
  dab.tablet = element.tablet;
  Qv_MediaDabBatch *outer = self->collecting;
  self->collecting = batch;
  Qv_DoMethod(TopMost(self), Qv_DrawMedia, &dab);
  self->collecting = outer;
}

struct Rect {
  LONG x1, y1, x2, y2;
};

// The rectangle the dabs of a batch cover, or the segment's box widened by
// half the brush when the dabs were painted elsewhere.
Rect SegmentRect(const Qv_RootMediaObject *self, const Qv_MediaDabBatch &batch, LONG x0, LONG y0, LONG x1,
                 LONG y1) {
  const LONG bw = self->brush ? LONG(self->brush->width) : self->width;
  const LONG bh = self->brush ? LONG(self->brush->height) : self->height;
  if (batch.dabs.empty()) {
    const int64_t half = std::max({self->size, bw, bh}) / 2 + 1;
    auto held = [](int64_t v) {
      return LONG(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
    };
    return Rect{held(int64_t(std::min(x0, x1)) - half), held(int64_t(std::min(y0, y1)) - half),
                held(int64_t(std::max(x0, x1)) + half), held(int64_t(std::max(y0, y1)) + half)};
  }
  Rect r{batch.dabs[0].left, batch.dabs[0].top, batch.dabs[0].left + bw - 1, batch.dabs[0].top + bh - 1};
  for (const Qv_MediaDabPlace &dab : batch.dabs) {
    r.x1 = std::min(r.x1, dab.left), r.y1 = std::min(r.y1, dab.top);
    r.x2 = std::max(r.x2, dab.left + bw - 1), r.y2 = std::max(r.y2, dab.top + bh - 1);
  }
  return r;
}

bool ClampTo(const Qv_Image *record, Rect *r) {
  if (!record || !record->width || !record->height) return false;
  r->x1 = std::max<LONG>(r->x1, 0), r->y1 = std::max<LONG>(r->y1, 0);
  r->x2 = std::min<LONG>(r->x2, LONG(record->width) - 1), r->y2 = std::min<LONG>(r->y2, LONG(record->height) - 1);
  return r->x1 <= r->x2 && r->y1 <= r->y2;
}

void MarkSegment(const Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg, Rect r) {
  Qv_Image *image = msg.image, *layer = msg.target;
  if (!layer) return;
  if (self->smear_mode) {
    r.x1 += layer->pos.x, r.x2 += layer->pos.x, r.y1 += layer->pos.y, r.y2 += layer->pos.y;
    if (ClampTo(image, &r)) Qv_ModifiedImageData(image, r.x1, r.y1, r.x2, r.y2);
    return;
  }
  if (!ClampTo(layer, &r)) return;
  Qv_ModifiedLayer(layer, r.x1, r.y1, r.x2, r.y2);
  if (layer->inner_layer) Qv_ModifiedImageData(layer->inner_layer, r.x1, r.y1, r.x2, r.y2);
  Qv_ModifiedImageData(self->image_mode && image ? image : layer, r.x1, r.y1, r.x2, r.y2);
}

// The offsets along a segment's major axis whose dabs can reach the layer:
// the dab's centre within the layer grown by the brush on every side. The
// minor coordinate follows the segment's slope; the range is widened by
// two steps for its rounding. Empty (first > last) when the
// segment passes the layer by.
struct OffsetRange {
  int64_t first, last;
};
OffsetRange Reaching(int64_t major0, int64_t sign, int64_t major_extent, int64_t minor0, int64_t minor_extent,
                     double minor_slope, int64_t grow, int64_t step) {
  const int64_t lo = -grow, hi_major = major_extent - 1 + grow, hi_minor = minor_extent - 1 + grow;
  int64_t first = sign > 0 ? lo - major0 : major0 - hi_major;
  int64_t last = sign > 0 ? hi_major - major0 : major0 - lo;
  if (minor_slope == 0.0) {
    if (minor0 < lo || minor0 > hi_minor) return {1, 0};
  } else {
    double a = (double(lo) - double(minor0)) / minor_slope, b = (double(hi_minor) - double(minor0)) / minor_slope;
    if (a > b) std::swap(a, b);
    constexpr double kFar = 9.0e18;
    first = std::max(first, int64_t(std::clamp(std::floor(a), -kFar, kFar)) - 2 * step);
    last = std::min(last, int64_t(std::clamp(std::ceil(b), -kFar, kFar)) + 2 * step);
  }
  return {std::max<int64_t>(first, 0), last};
}

// The minor coordinate of the dab `offset` pixels along a segment's major
// axis: the segment's own there, rounded down, worked out from its ends for
// every dab. A slope rounded once and added up would drift off the line by
// up to a pixel every 32 along it, so that a long segment (a fast move)
// ended pixels away from the point it was drawn to. The product is taken in
// 128 bits: a segment may run from one end of the coordinates to the other.
LONG Across(int64_t minor0, int64_t minor, int64_t length, int64_t offset) {
  const __int128 product = __int128(offset) * minor;
  __int128 whole = product / length;
  if (product % length != 0 && product < 0) --whole;
  return LONG(minor0 + int64_t(whole));
}

// A straight segment from (x0, y0) towards (x1, y1): a dab every step
// pixels along the major axis, the end point left to the next element.
// Only the part of the segment whose dabs can reach the layer is stepped
// along, at the same places as the whole segment would be, so a segment to
// a point far outside costs what its visible part costs.
void DrawLine(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg, LONG x0, LONG y0, LONG x1, LONG y1,
              ULONG flags) {
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  if (dx == 0 && dy == 0) {
    SendDab(self, msg, x0, y0, flags, nullptr);
    return;
  }
  const int64_t step = std::max<LONG>(1, self->size / 24);
  const bool along_x = std::abs(dx) >= std::abs(dy);
  const int64_t major = along_x ? dx : dy, minor = along_x ? dy : dx;
  const int64_t length = std::abs(major), sign = major < 0 ? -1 : 1;
  const int64_t major0 = along_x ? x0 : y0, minor0 = along_x ? y0 : x0;

  const Qv_Image *layer = msg.target;
  const LONG bw = self->brush ? LONG(self->brush->width) : self->width;
  const LONG bh = self->brush ? LONG(self->brush->height) : self->height;
  const int64_t grow = std::max({int64_t(self->size), int64_t(bw), int64_t(bh)}) + 1;
  const int64_t w = layer ? layer->width : 0, h = layer ? layer->height : 0;
  const OffsetRange reach = Reaching(major0, sign, along_x ? w : h, minor0, along_x ? h : w,
                                     double(minor) / double(length), grow, step);

  // Smear dabs read what the dab before them wrote, and a colour brush is
  // stamped by its own class: those are painted one at a time.
  Qv_MediaDabBatch batch;
  batch.image = msg.image, batch.layer = msg.target, batch.button = LONG(msg.button);
  Qv_MediaDabBatch *collect = (self->smear_mode || self->image_mode) ? nullptr : &batch;
  const int64_t end = std::min(length, reach.last + 1);
  for (int64_t k = (reach.first + step - 1) / step; k * step < end; ++k) {
    const int64_t offset = k * step;
    const LONG at = LONG(major0 + sign * offset), across = Across(minor0, minor, length, offset);
    SendDab(self, msg, along_x ? at : across, along_x ? across : at, flags | QvMediaDraw_Preview, collect);
  }
  Qv__MediaPaintBatch(self, batch);
  if (!(flags & QvMediaDraw_Preview)) MarkSegment(self, msg, SegmentRect(self, batch, x0, y0, x1, y1));
}

// A quadratic curve from (x0, y0) through (x1, y1) at its middle to
// (x2, y2), as twenty segments.
void DrawCurve(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg) {
  const LONG x0 = msg.x0, y0 = msg.y0, x1 = msg.x1, y1 = msg.y1, x2 = msg.x2, y2 = msg.y2;
  const LONG kx = 2 * x1 - (x0 + x2) / 2, ky = 2 * y1 - (y0 + y2) / 2;
  const ULONG flags = msg.draw_flags | QvMediaDraw_Continue;
  LONG px = x0, py = y0;
  for (int i = 1; i < 20; ++i) {
    const float t = float(i) * 0.05f;
    const float b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
    const LONG x = LONG(float(x0) * b0) + LONG(float(kx) * b1) + LONG(float(x2) * b2);
    const LONG y = LONG(float(y0) * b0) + LONG(float(ky) * b1) + LONG(float(y2) * b2);
    DrawLine(self, msg, px, py, x, y, flags);
    px = x, py = y;
  }
  DrawLine(self, msg, px, py, x2, y2, flags);
}

}  // namespace

IPTR Qv__MediaDraw(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg) {
  if (!self->brush) {
    Qv__MediaSetSize(self, self->size ? self->size : self->width);
    if (!self->brush) return 0;
  }
  Qv_Image *layer = msg.target;
  if (!layer) return 0;
  Qv_MediaHold hold(self);
  const ULONG key = Qv_GetImageHandle(layer);
  const LONG button = LONG(msg.button);
  LONG last_x, last_y;
  {
    Qv_MediaStroke &stroke = StrokeOf(self, key);
    stroke.used = ++self->stroke_clock;
    if (stroke.button != button) {
      // A new stroke starts here.
      stroke.button = button;
      stroke.last_x = msg.x0, stroke.last_y = msg.y0;
    }
    if (button == QvMediaButton_End) {
      stroke = Qv_MediaStroke{};  // the stroke has ended
      return 0;
    }
    last_x = stroke.last_x, last_y = stroke.last_y;
  }
  switch (msg.op) {
    case Qv_MediaLine:
      if (!self->freehand && !(msg.draw_flags & QvMediaDraw_Continue))
        SendDab(self, msg, msg.x1, msg.y1, msg.draw_flags, nullptr);
      else
        DrawLine(self, msg, msg.x0, msg.y0, msg.x1, msg.y1, msg.draw_flags);
      break;
    case Qv_MediaCurve: DrawCurve(self, msg); break;
    case Qv_MediaDab:
      if (self->smear_mode)
        Qv__MediaSmearDab(self, msg, last_x, last_y);
      else
        Qv__MediaStampDab(self, msg);
      break;
    default: break;
  }
  // The stroke's last point is this element's first point (found again: the
  // dabs sent above are elements of the same stroke).
  Qv_MediaStroke &stroke = StrokeOf(self, key);
  stroke.last_x = msg.x0, stroke.last_y = msg.y0;
  return 0;
}
