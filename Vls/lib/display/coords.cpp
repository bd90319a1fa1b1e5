// Coordinate conversions between images, layers and view windows.
#include "Vls/lib/display/coords.h"

#include <algorithm>
#include <cstdint>

#include "Qv/main.h"  // Qv_ObjectBox
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagepos.h"

namespace {

// Converts coordinates one axis at a time between an image or layer and the window showing it, by
// scaling with the zoom and shifting by the box position. The public functions pick a view,
// directly or through the image or the layer's top-level image, and pass it to ToView or FromView,
// which work in 64 bits and saturate the result to a LONG. Layer functions also apply the layer's
// placement: after the window step going in, before it going out. The tool functions finish by
// snapping to the grid held in the global image base.
LONG Clamp32(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The geometry of one axis of a view: where the image starts in the window,
// its zoomed size and its pixel size. False when anything is missing.
struct Axis {
  LONG origin = 0;
  int64_t zoomed = 0, size = 0;
};

bool ViewAxis(const Qv_ImageView *view, bool vertical, Axis *axis) {
  // Both divisors are tested on return: ToView divides by size and FromView by zoomed, so neither
  // may run after a false result.
  if (!view) return false;
  const Qv_ImageViewHead *head = Qv_ViewHead(view);
  if (!head->box || !head->image) return false;
  axis->origin = vertical ? head->box->Y : head->box->X;
  axis->zoomed = vertical ? head->zoomed_height : head->zoomed_width;
  axis->size = vertical ? head->image->height : head->image->width;
  return axis->zoomed != 0 && axis->size != 0;
}

LONG ToView(const Qv_ImageView *view, bool vertical, LONG v) {
  Axis a;
  if (!ViewAxis(view, vertical, &a)) return 0;
  // Multiplies before dividing to keep the fraction until the end. With zoomed 300, size 200 and
  // origin 10, v = 5 gives 1500 / 200 = 7, then 17. FromView turns 17 back into 7 * 200 / 300 = 4,
  // so a round trip can lose a pixel.
  return Clamp32(a.zoomed * v / a.size + a.origin);
}

LONG FromView(const Qv_ImageView *view, bool vertical, LONG v) {
  Axis a;
  if (!ViewAxis(view, vertical, &a)) return 0;
  // Widening v first keeps the subtraction from overflowing 32 bits when v and the origin lie far
  // apart.
  return Clamp32((int64_t(v) - a.origin) * a.size / a.zoomed);
}

const Qv_ImageView *CurrentView(const Qv_Image *image) { return image ? image->current_view.load() : nullptr; }

// The top-level image a layer belongs to (the layer itself at top level).
const Qv_Image *TopLevel(const Qv_Image *layer) {
  if (!layer) return nullptr;
  if (layer->root) return layer->root;
  while (layer->owner) layer = layer->owner;
  return layer;
}

const Qv_ImageView *LayerView(const Qv_Image *layer) { return CurrentView(TopLevel(layer)); }

// The defaults stand when there is no image base: the grid is off, so Qv__SnapToGrid returns its
// value unchanged.
struct Grid {
  LONG width = 1, height = 1, x = 0, y = 0;
  bool on = false;
};

Grid CurrentGrid() {
  Grid g;
  if (!Qv_ImageBase) return g;
  g.on = Qv_ImageBase->ShowGrid != 0;
  g.width = static_cast<LONG>(Qv_ImageBase->GridWidth);
  g.height = static_cast<LONG>(Qv_ImageBase->GridHeight);
  g.x = Qv_ImageBase->GridOffsetX;
  g.y = Qv_ImageBase->GridOffsetY;
  return g;
}

// Both window coordinates into the layer through its placement.
bool WindowToLayerPoint(const Qv_Image *layer, LONG x, LONG y, LONG *lx, LONG *ly) {
  const Qv_ImageView *view = LayerView(layer);
  Axis ax, ay;
  // Both axes are checked up front because a converted 0 is also a valid coordinate and could not
  // signal failure. On false, lx and ly stay unwritten.
  if (!ViewAxis(view, false, &ax) || !ViewAxis(view, true, &ay)) return false;
  *lx = ImageViewToImageX(view, x);
  *ly = ImageViewToImageY(view, y);
  Qv_UnTransformPoint(&layer->pos, lx, ly);
  return true;
}

}  // namespace

LONG ImageToImageViewX(const Qv_ImageView *view, LONG x) { return ToView(view, false, x); }
LONG ImageToImageViewY(const Qv_ImageView *view, LONG y) { return ToView(view, true, y); }
LONG ImageViewToImageX(const Qv_ImageView *view, LONG x) { return FromView(view, false, x); }
LONG ImageViewToImageY(const Qv_ImageView *view, LONG y) { return FromView(view, true, y); }

LONG ImageToWindowX(const Qv_Image *image, LONG x) { return ToView(CurrentView(image), false, x); }
LONG ImageToWindowY(const Qv_Image *image, LONG y) { return ToView(CurrentView(image), true, y); }
LONG WindowToImageX(const Qv_Image *image, LONG x) { return FromView(CurrentView(image), false, x); }
LONG WindowToImageY(const Qv_Image *image, LONG y) { return FromView(CurrentView(image), true, y); }

LONG LayerToWindowX(const Qv_Image *layer, LONG x, LONG y) {
  if (!layer) return 0;
  // Both coordinates are needed even for one result, since the placement's matrix can mix them. x
  // and y are local copies, so the caller's values are untouched.
  Qv_TransformPoint(&layer->pos, &x, &y);
  return ToView(LayerView(layer), false, x);
}

LONG LayerToWindowY(const Qv_Image *layer, LONG x, LONG y) {
  if (!layer) return 0;
  Qv_TransformPoint(&layer->pos, &x, &y);
  return ToView(LayerView(layer), true, y);
}

LONG WindowToLayerX(const Qv_Image *layer, LONG x) {
  Axis a;
  // Without this check a missing view would yield 0 minus the placement offset instead of 0.
  if (!layer || !ViewAxis(LayerView(layer), false, &a)) return 0;
  return Clamp32(int64_t(FromView(LayerView(layer), false, x)) - layer->pos.x);
}

LONG WindowToLayerY(const Qv_Image *layer, LONG y) {
  Axis a;
  if (!layer || !ViewAxis(LayerView(layer), true, &a)) return 0;
  return Clamp32(int64_t(FromView(LayerView(layer), true, y)) - layer->pos.y);
}

LONG Qv__SnapToGridAlways(LONG v, LONG g, LONG o) {
  if (g < 1) return v;
  // The nearest line, a tie going to the higher one. The remainder is taken
  // from the floored quotient and compared doubled, so that points left of
  // or above the image and odd grid sizes (1 included) also find the
  // nearest line.
  int64_t s = int64_t(v) + o;
  int64_t q = s / g, r = s % g;
  if (r < 0) {
    r += g;
    --q;
  }
  // Lines lie at multiples of g minus o. For v = -7, g = 10, o = 0 the floored q is -1 and r is 3,
  // so base is -10 and 6 < 10 picks it.
  int64_t base = q * g - o;
  return Clamp32(2 * r < g ? base : base + g);
}

LONG Qv__SnapToGrid(LONG v, LONG g, LONG o) {
  if (!CurrentGrid().on) return v;
  return Qv__SnapToGridAlways(v, g, o);
}

LONG Qv_ToolWindowToImageX(const Qv_Image *image, LONG x) {
  Grid g = CurrentGrid();
  return Qv__SnapToGrid(WindowToImageX(image, x), g.width, g.x);
}

LONG Qv_ToolWindowToImageY(const Qv_Image *image, LONG y) {
  Grid g = CurrentGrid();
  return Qv__SnapToGrid(WindowToImageY(image, y), g.height, g.y);
}

LONG Qv_ToolWindowToLayerX(const Qv_Image *layer, LONG x, LONG y) {
  LONG lx, ly;
  // Returns before snapping, so a failed conversion gives a plain 0 whatever the grid offset.
  if (!WindowToLayerPoint(layer, x, y, &lx, &ly)) return 0;
  Grid g = CurrentGrid();
  return Qv__SnapToGrid(lx, g.width, g.x);
}

LONG Qv_ToolWindowToLayerY(const Qv_Image *layer, LONG x, LONG y) {
  LONG lx, ly;
  if (!WindowToLayerPoint(layer, x, y, &lx, &ly)) return 0;
  Grid g = CurrentGrid();
  return Qv__SnapToGrid(ly, g.height, g.y);
}

LONG ImageToWindowXa(const Qv_Image *, const Qv_AreaInfo *, LONG) { return 0; }
LONG ImageToWindowYa(const Qv_Image *, const Qv_AreaInfo *, LONG) { return 0; }
LONG WindowToImageXa(const Qv_Image *, const Qv_AreaInfo *, LONG) { return 0; }
LONG WindowToImageYa(const Qv_Image *, const Qv_AreaInfo *, LONG) { return 0; }
