// One dab of the paint medium: placing it (airbrush scatter, jitter),
// painting brush coverage into a paint layer's 8-bit or float plane, and
// the smear dab that pushes the image's own pixels along the stroke.
//
// Coverage adds saturate and removals stop at 0, so the dabs of a segment
// may be painted row band by row band in any order of bands: each row still
// takes its dabs in stroke order, and the result is the same as dab after
// dab. Segments covering many rows are painted so on the worker pool.
#include <algorithm>
#include <vector>

#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "Vls/lib/record/pixellock.h"
#include "Vls/lib/record/selection.h"
#include "host/exec/workers.h"
#include "host/windows/idcmp.h"
#include "media/mediaengine.h"

namespace {

// Rows of one band on the worker pool, and the rows a batch must cover
// before it is split into bands.
constexpr LONG kBandRows = 16;
constexpr LONG kParallelRows = 64;

// The generator whose sequence replays exactly: seeded from the dab's
// position, so a history replay scatters its dabs to the same places.
struct DabRandom {
  ULONG state;
  ULONG Next() {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
  }
  // A displacement of up to span / 2 either way.
  LONG Offset(LONG span) { return LONG(Next() % ULONG(span)) - span / 2; }
};

// The rows and columns of the target a dab covers; empty when x1 > x2.
struct Clip {
  LONG x1, y1, x2, y2;
  bool Empty() const { return x1 > x2 || y1 > y2; }
};

Clip ClipDab(LONG left, LONG top, LONG bw, LONG bh, LONG w, LONG h) {
  return Clip{std::max<LONG>(left, 0), std::max<LONG>(top, 0), std::min(left + bw - 1, w - 1),
              std::min(top + bh - 1, h - 1)};
}

// The paint layer a dab on this target paints: an image layer paints into
// its inner layer.
Qv_Image *PaintTarget(Qv_Image *layer) {
  for (int i = 0; layer && layer->kind == QvImageKind_ImageLayer && i < 8; ++i) layer = layer->inner_layer;
  return layer;
}

// What one batch paints with, fixed for all its rows.
template <class T>
struct Painter {
  T **target;
  LONG width, height;
  T **brush;
  LONG bw, bh;
  bool add;
  Qv_Image *layer;
  LONG pos_x, pos_y;           // the layer's place in the image (selection coordinates)
  T **selection = nullptr;     // limits the paint when set (another record than the target)
  LONG sel_w = 0, sel_h = 0;
  UBYTE **texture = nullptr;   // paper grain (8-bit add only)
  LONG tex_w = 0, tex_h = 0;

  void Line(LONG y, LONG x1, LONG x2, const Qv_MediaDabPlace &dab) const {
    T *t = target[y] + x1;
    const T *b = brush[y - dab.top] + (x1 - dab.left);
    const LONG count = x2 - x1 + 1;
    const ULONG p = dab.strength;
    if (!add) {
      for (LONG i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, float>)
          t[i] = std::max(0.0f, t[i] - b[i] * float(p) / 255.0f);
        else
          t[i] = UBYTE(std::max<LONG>(0, LONG(t[i]) - LONG((ULONG(b[i]) * p) >> 8)));
      }
      return;
    }
    if constexpr (std::is_same_v<T, UBYTE>) {
      if (texture) {
        for (LONG i = 0; i < count; ++i) {
          const LONG grain = texture[y % tex_h][(x1 + i) % tex_w];
          const LONG k = std::max<LONG>(0, grain - 127);
          const LONG m = std::max<LONG>(0, LONG(b[i]) - k);
          t[i] = UBYTE(std::min<LONG>(255, t[i] + ((m * LONG(p)) >> 8)));
        }
        return;
      }
    }
    if (selection) {
      SelectedLine(y, x1, count, t, b, p);
      return;
    }
    if constexpr (std::is_same_v<T, float>)
      Qv__AddMediaLineToTransparency32f(t, b, float(p) / 255.0f, ULONG(count));
    else
      Qv__AddMediaLineToTransparency(t, b, p, ULONG(count));
  }

  // The part of the line the selection covers; unselected pixels take no
  // paint, and the selection is never read outside its rows and columns.
  void SelectedLine(LONG y, LONG x1, LONG count, T *t, const T *b, ULONG p) const {
    const LONG sy = y + pos_y;
    LONG sx = x1 + pos_x, skip = 0;
    if (sy < 0 || sy >= sel_h) return;
    if (sx < 0) skip = -sx, sx = 0;
    const LONG n = std::min(count - skip, sel_w - sx);
    if (n <= 0) return;
    if constexpr (std::is_same_v<T, float>)
      Qv__AddLineToTransparency(layer, sx, sy, t + skip, b + skip, selection, float(p) / 255.0f, n);
    else
      Qv__AddLineToTransparency(layer, sx, sy, t + skip, b + skip, selection, LONG(p), n);
  }

  // Rows ya..yb of every dab, in stroke order, under the layer's pixel
  // lock (a view of the layer may be reading it).
  void Rows(const std::vector<Qv_MediaDabPlace> &dabs, LONG ya, LONG yb) const {
    const Qv_PixelHold writing(layer, Qv_PixelAccess::Write);
    for (const Qv_MediaDabPlace &dab : dabs) {
      Clip c = ClipDab(dab.left, dab.top, bw, bh, width, height);
      c.y1 = std::max(c.y1, ya), c.y2 = std::min(c.y2, yb);
      if (c.Empty()) continue;
      for (LONG y = c.y1; y <= c.y2; ++y) Line(y, c.x1, c.x2, dab);
    }
  }
};

template <class T>
void PaintRows(Painter<T> &painter, const std::vector<Qv_MediaDabPlace> &dabs) {
  LONG y1 = painter.height, y2 = -1;
  for (const Qv_MediaDabPlace &dab : dabs) {
    const Clip c = ClipDab(dab.left, dab.top, painter.bw, painter.bh, painter.width, painter.height);
    if (c.Empty()) continue;
    y1 = std::min(y1, c.y1), y2 = std::max(y2, c.y2);
  }
  if (y1 > y2) return;
  const LONG rows = y2 - y1 + 1;
  if (dabs.size() < 2 || rows < kParallelRows) {
    painter.Rows(dabs, y1, y2);
    return;
  }
  auto band = [&](ULONG index, ULONG) {
    const LONG ya = y1 + LONG(index) * kBandRows;
    painter.Rows(dabs, ya, std::min(y2, ya + kBandRows - 1));
  };
  Qv_RunBandsWith(ULONG((rows + kBandRows - 1) / kBandRows), band);
}

template <class T>
void PaintDepth(Qv_Image *image, Qv_Image *target, Qv_Image *brush, const Qv_MediaDabBatch &batch) {
  T **target_rows = Qv_DataPlanes<T>(*target).single;
  T **brush_rows = Qv_DataPlanes<T>(*brush).single;
  if (!target_rows || !brush_rows) return;
  Painter<T> painter{target_rows, LONG(target->width), LONG(target->height), brush_rows,
                     LONG(brush->width), LONG(brush->height), batch.button == QvMediaButton_Add,
                     target, target->pos.x, target->pos.y};
  // Paper grain for 8-bit paint, from the texture's green (or only) plane.
  if constexpr (std::is_same_v<T, UBYTE>) {
    if (Qv_Image *paper = image ? image->texture_image : nullptr; paper && painter.add) {
      painter.texture = paper->depth == 24 ? paper->data_g : paper->depth == 8 ? paper->data_single : nullptr;
      painter.tex_w = LONG(paper->width), painter.tex_h = LONG(paper->height);
      if (painter.tex_w <= 0 || painter.tex_h <= 0) painter.texture = nullptr;
    }
  }
  Qv_Image *selection = image ? Qv_LockSelection(image, QvImageLock_SharedInner) : nullptr;
  if (selection && selection != target && painter.add && !painter.texture) {
    painter.selection = Qv_DataPlanes<T>(*selection).single;
    painter.sel_w = LONG(selection->width), painter.sel_h = LONG(selection->height);
    // A selection of the other depth cannot limit these rows: nothing is
    // selected for them.
    if (!painter.selection) {
      Qv_UnlockSelection(image, QvImageLock_SharedInner);
      return;
    }
  }
  PaintRows(painter, batch.dabs);
  if (selection) Qv_UnlockSelection(image, QvImageLock_SharedInner);
}

void MarkDab(const Qv_RootMediaObject *self, Qv_Image *image, Qv_Image *layer, const Qv_MediaDabPlace &dab) {
  Qv_Image *target = PaintTarget(layer);
  const Qv_Image *brush = self->brush;
  if (!target || !brush) return;
  const Clip c = ClipDab(dab.left, dab.top, LONG(brush->width), LONG(brush->height), LONG(target->width),
                         LONG(target->height));
  if (c.Empty()) return;
  Qv_ModifiedImageData(target, c.x1, c.y1, c.x2, c.y2);
  if (self->image_mode && image) Qv_ModifiedImageData(image, c.x1, c.y1, c.x2, c.y2);
}

}  // namespace

ULONG Qv_MediaStrength(ULONG pressure, const QvTabletData *tablet) {
  if (!tablet) return pressure;
  return std::min<ULONG>(255, ULONG(Qv_MediaTabletPressure(tablet)) * pressure / 255);
}

void Qv__MediaPaintBatch(Qv_RootMediaObject *self, const Qv_MediaDabBatch &batch) {
  if (self->image_mode || batch.dabs.empty()) return;  // the colour brush is stamped by its class
  Qv_Image *target = PaintTarget(batch.layer);
  // A record whose planes are freed, or being disposed, is left alone.
  if (!target || LONG(target->flags) <= 0) return;
  if (target->depth == 8 && self->brush && self->brush->depth == 8)
    PaintDepth<UBYTE>(batch.image, target, self->brush, batch);
  else if (target->depth == 32 && self->fbrush && self->fbrush->depth == 32)
    PaintDepth<float>(batch.image, target, self->fbrush, batch);
}

void Qv__MediaStampDab(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg) {
  Qv_Image *image = msg.image, *layer = msg.target;
  const Qv_Image *brush = self->brush;
  if (!brush || !layer) return;
  const ULONG p = Qv_MediaStrength(self->pressure, msg.tablet);
  LONG x = msg.x0, y = msg.y0;
  const LONG bw = LONG(brush->width), bh = LONG(brush->height);
  DabRandom random{ULONG(x) * ULONG(y)};
  // The airbrush (a medium built on this one) scatters its dabs, the more
  // widely the lower the pressure; float images are painted exactly.
  const ULONG depth = image ? image->depth : layer->depth;
  if (self->header.DerivedHandle && depth < 32) {
    const LONG j = std::max<LONG>(1, 2 * bw / LONG(std::max<ULONG>(p, 1)));
    x += random.Offset(j);
    y += random.Offset(j);
  }
  if (self->jitter) {
    const LONG jx = std::max<LONG>(1, self->jitter * bw / 100), jy = std::max<LONG>(1, self->jitter * bh / 100);
    x += random.Offset(jx);
    y += random.Offset(jy);
  }
  const Qv_MediaDabPlace dab{x - bw / 2, y - bh / 2, p};
  if ((msg.draw_flags & QvMediaDraw_Batch) && self->collecting) {
    self->collecting->dabs.push_back(dab);
    return;
  }
  Qv_MediaDabBatch one;
  one.image = image, one.layer = layer, one.button = LONG(msg.button);
  one.dabs.push_back(dab);
  Qv__MediaPaintBatch(self, one);
  if (!(msg.draw_flags & QvMediaDraw_Preview)) MarkDab(self, image, layer, dab);
}

// ---- smear ------------------------------------------------------------------------

namespace {

template <class T>
struct SmearPlanes {
  T **data[3];
  T **undo[3];
  int channels;
};

template <class T>
SmearPlanes<T> SmearPlanesOf(const Qv_Image *owner) {
  const Qv_PlaneSet<T> d = Qv_DataPlanes<T>(*owner), u = Qv_UndoPlanes<T>(*owner);
  if (owner->depth == Qv_ChannelDepths<T>::kColour) return {{d.r, d.g, d.b}, {u.r, u.g, u.b}, 3};
  return {{d.single, nullptr, nullptr}, {u.single, nullptr, nullptr}, 1};
}

// Blends the owner back toward its committed pixels through the brush.
template <class T>
void SmearRestore(const SmearPlanes<T> &planes, T **brush, const Clip &c, LONG left, LONG top, ULONG p) {
  for (int ch = 0; ch < planes.channels; ++ch) {
    if (!planes.data[ch] || !planes.undo[ch]) continue;
    for (LONG y = c.y1; y <= c.y2; ++y) {
      T *d = planes.data[ch][y] + c.x1;
      const T *s = planes.undo[ch][y] + c.x1;
      const T *b = brush[y - top] + (c.x1 - left);
      if constexpr (std::is_same_v<T, float>)
        MergeDataViaAlphaAndTrans32f(d, s, b, float(p) / 255.0f, c.x2 - c.x1 + 1);
      else
        MergeDataViaAlphaAndTrans(d, s, b, UBYTE(p), c.x2 - c.x1 + 1);
    }
  }
}

// Paints the owner with the pixels that lay under the previous dab: first
// they are picked up (the two rectangles may overlap), then mixed in
// through the brush.
template <class T>
void SmearPush(const SmearPlanes<T> &planes, T **brush, const Clip &c, LONG left, LONG top, LONG prev_left,
               LONG prev_top, LONG ow, LONG oh, ULONG p) {
  const LONG w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
  std::vector<T> picked(size_t(w) * size_t(h));
  for (int ch = 0; ch < planes.channels; ++ch) {
    T **rows = planes.data[ch];
    if (!rows) continue;
    for (LONG j = 0; j < h; ++j) {
      const LONG sy = std::clamp<LONG>(prev_top + (c.y1 - top) + j, 0, oh - 1);
      for (LONG i = 0; i < w; ++i) {
        const LONG sx = std::clamp<LONG>(prev_left + (c.x1 - left) + i, 0, ow - 1);
        picked[size_t(j * w + i)] = rows[sy][sx];
      }
    }
    for (LONG j = 0; j < h; ++j) {
      T *d = rows[c.y1 + j] + c.x1;
      const T *b = brush[c.y1 + j - top] + (c.x1 - left);
      const T *s = &picked[size_t(j * w)];
      for (LONG i = 0; i < w; ++i) {
        if constexpr (std::is_same_v<T, float>) {
          d[i] = d[i] + (s[i] - d[i]) * (float(p) / 255.0f * b[i]);
        } else {
          const LONG a = LONG((ULONG(b[i]) * p) >> 8) * 257;
          d[i] = UBYTE(LONG(d[i]) + (((LONG(s[i]) - LONG(d[i])) * a + 257) >> 16));
        }
      }
    }
  }
}

}  // namespace

void Qv__MediaSmearDab(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg, LONG last_x, LONG last_y) {
  Qv_Image *target = msg.target, *owner = msg.image;
  if (!target || !self->brush) return;
  for (int i = 0; target->kind == QvImageKind_ImageLayer && target->inner_layer && i < 8; ++i) {
    owner = target;
    target = target->inner_layer;
  }
  if (!owner || LONG(owner->flags) <= 0) return;
  const ULONG p = Qv_MediaStrength(self->pressure, msg.tablet);
  const LONG ox = target->pos.x, oy = target->pos.y;
  const LONG ow = LONG(owner->width), oh = LONG(owner->height);
  const bool is_float = owner->depth == 32 || owner->depth == 96;
  const Qv_Image *brush = is_float ? self->fbrush : self->brush;
  if (!brush || (is_float ? brush->depth != 32 : brush->depth != 8)) return;
  const LONG bw = LONG(brush->width), bh = LONG(brush->height);
  const LONG left = msg.x0 + ox - bw / 2, top = msg.y0 + oy - bh / 2;
  const Clip c = ClipDab(left, top, bw, bh, ow, oh);
  if (c.Empty()) return;
  if (self->smear_mode == 2) {
    // Pick up what the layers show, not only the committed pixels.
    Qv_ModifiedLayer(target, c.x1 - ox, c.y1 - oy, c.x2 - ox, c.y2 - oy);
    Qv_ProcessLayer(target, c.x1 - ox, c.y1 - oy, c.x2 - ox, c.y2 - oy);
  }
  owner->direct_edit += 1;
  // The smeared pixels are in the owner's image planes only: until a fix
  // commits them, the compositor must not rebuild those planes from the
  // committed ones, and a replay restores the committed pixels first.
  owner->restore_pending += 1;
  {
    // The owner's pixels are what its views show.
    const Qv_PixelHold writing(owner, Qv_PixelAccess::Write);
    if (LONG(msg.button) != QvMediaButton_Add) {
      if (is_float)
        SmearRestore(SmearPlanesOf<float>(owner), brush->fdata_single, c, left, top, p);
      else
        SmearRestore(SmearPlanesOf<UBYTE>(owner), brush->data_single, c, left, top, p);
    } else if (owner->depth != 8) {
      const LONG prev_left = last_x + ox - bw / 2, prev_top = last_y + oy - bh / 2;
      if (is_float)
        SmearPush(SmearPlanesOf<float>(owner), brush->fdata_single, c, left, top, prev_left, prev_top, ow, oh, p);
      else
        SmearPush(SmearPlanesOf<UBYTE>(owner), brush->data_single, c, left, top, prev_left, prev_top, ow, oh, p);
    }
  }
  if (!(msg.draw_flags & QvMediaDraw_Preview)) Qv_ModifiedImageData(owner, c.x1, c.y1, c.x2, c.y2);
}
