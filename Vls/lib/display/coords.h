// Coordinate conversions between images, layers and the windows of their
// views, for tools, panels and the view itself.
//
// Window coordinates are those of the view's object box in its window: the
// box's X and Y are where the zoomed image's top-left pixel is drawn, so
// window x = box X + zoomed x. Scrolling moves the box inside its virtual
// group, so the scroll is already in X and Y. The zoom is the view's zoomed
// width and height against the image's width and height.
//
// All take and return signed 32-bit values; divisions truncate toward zero
// (a window x one pixel left of the image at 200 % is image x 0, at 50 %
// image x -2); a missing view, box or image, or a zero size, gives 0.
#pragma once

#include "host/exec/types.h"
#include "host/exec/exec.h"  // Node

struct Qv_Image;
struct Qv_ImageView;
struct Qv_ObjectBox;
struct Qv_AreaInfo;

// The leading fields of the ImageView instance record, in their order; the
// record begins with them (the ImageView class keeps the rest). These are
// the fields the conversions read.
struct Qv_ImageViewHead {
  ULONG handle;                 // the view's object handle
  ULONG delegate;               // its Root object
  struct Node node;             // link in the image's view list
  Qv_Image *image;              // the image shown
  LONG scroll_x, scroll_y;
  LONG visible_width, visible_height;
  LONG zoomed_width, zoomed_height;  // size of the whole image at the current zoom
  ULONG window;
  ULONG virtual_group;
  Qv_ObjectBox *box;            // X, Y: where the zoomed image starts in the window
};

inline const Qv_ImageViewHead *Qv_ViewHead(const Qv_ImageView *view) {
  return reinterpret_cast<const Qv_ImageViewHead *>(view);
}

// ---- a view ----------------------------------------------------------------

// zoomed width x x / image width + box X (and the same for y).
LONG ImageToImageViewX(const Qv_ImageView *view, LONG x);
LONG ImageToImageViewY(const Qv_ImageView *view, LONG y);
// (x - box X) x image width / zoomed width (and the same for y).
LONG ImageViewToImageX(const Qv_ImageView *view, LONG x);
LONG ImageViewToImageY(const Qv_ImageView *view, LONG y);

// ---- an image's current view ----------------------------------------------

LONG ImageToWindowX(const Qv_Image *image, LONG x);
LONG ImageToWindowY(const Qv_Image *image, LONG y);
LONG WindowToImageX(const Qv_Image *image, LONG x);
LONG WindowToImageY(const Qv_Image *image, LONG y);

// ---- a layer, on the current view of its top-level image -------------------

// The layer point mapped through the layer's placement, then to the window.
LONG LayerToWindowX(const Qv_Image *layer, LONG x, LONG y);
LONG LayerToWindowY(const Qv_Image *layer, LONG x, LONG y);
// The window value to image coordinates, minus the placement offset (the
// placement's matrix is not applied).
LONG WindowToLayerX(const Qv_Image *layer, LONG x);
LONG WindowToLayerY(const Qv_Image *layer, LONG y);

// ---- tools: snapped to the image base's grid while it is shown ------------

LONG Qv_ToolWindowToImageX(const Qv_Image *image, LONG x);
LONG Qv_ToolWindowToImageY(const Qv_Image *image, LONG y);
// Both window coordinates to image coordinates, mapped back through the
// layer's placement (matrix included), then the axis snapped.
LONG Qv_ToolWindowToLayerX(const Qv_Image *layer, LONG x, LONG y);
LONG Qv_ToolWindowToLayerY(const Qv_Image *layer, LONG x, LONG y);

// Snaps v to the nearest line of a grid of size g at offset o (a tie goes to
// the higher line) while the image base's grid switch is on; else v.
LONG Qv__SnapToGrid(LONG v, LONG g, LONG o);
// The same without looking at the switch.
LONG Qv__SnapToGridAlways(LONG v, LONG g, LONG o);

// ---- area forms: kept for the exported interface, always 0 ----------------

LONG ImageToWindowXa(const Qv_Image *image, const Qv_AreaInfo *area, LONG x);
LONG ImageToWindowYa(const Qv_Image *image, const Qv_AreaInfo *area, LONG y);
LONG WindowToImageXa(const Qv_Image *image, const Qv_AreaInfo *area, LONG x);
LONG WindowToImageYa(const Qv_Image *image, const Qv_AreaInfo *area, LONG y);
