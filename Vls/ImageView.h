// ImageView (class id 0x440000, superclass Root): one image shown, zoomed,
// in a scrollable virtual group of its own framed window, with a status
// area ("Done." or a progress bar) beside the horizontal scroller.
//
// | id       | name                      | arguments          | effect; result                     |
// |----------|---------------------------|--------------------|------------------------------------|
// | 0x44000A | Qv_ImageViewImage         | image record or 0  | creation tag and setter: listens   |
// |          |                           |                    | to the image's changes; zoom 100 % |
// | 0x44001E | Qv_SetImageViewZoom       | percent, no-redraw | zoomed width (w x p + 99) / 100,   |
// |          |                           |                    | height h x p / 100; 0              |
// | 0x440028 | Qv_GetImageViewZoom       | -                  | zoomed width x 100 / image width   |
// | 0x440032 | Qv_ApplyImageViewZoom     | percent, no-redraw | zoomed size and scroll x scaled; 0 |
// | 0x44003C | Qv_FitImageViewWindow     | -                  | fits the screen; the percent       |
// | 0x440046 | Qv_GetImageViewFitZoom    | -                  | the percent a fit would choose     |
// | 0x440050 | Qv_ZoomImageViewIn        | -                  | next step up; the new percent      |
// | 0x44005A | Qv_ZoomImageViewOut       | -                  | next step down                     |
// | 0x1002DA | Qv_OpenImageViewWindow    | -                  | builds (first call) and opens; 1/0 |
// | 0x1002DB | Qv_RefitImageView         | -                  | fit again and redraw (open window) |
// | 0x1002E4 | Qv_CloseImageViewWindow   | -                  | closes the window (the view stays) |
// | 0x100294 | Qv_ImageDataModified      | kind, image, box   | redraws the changed rectangle      |
// | 0x130096 | Qv_ProgressStart/Update/End | ...              | the status area's progress page    |
// Also Qv_DrawObject, Qv_DrawObjectArea, Qv_HandleIDCMP, Qv_AskObjectSize,
// Qv_SetObjectBox, Qv_OpenObject (0) and Qv_CloseObject (1).
//
// The view record (Qv_ImageView) is a separate record whose first word is
// the view's handle, like an image record: Qv_DoImageViewMethod(record, ...)
// addresses it, and the image keeps records in its view list. Its leading
// fields are Qv_ImageViewHead (Vls/lib/display/coords.h), which the
// coordinate conversions read.
//
// Threads. Views have no thread: input and draws run on the window's
// thread, change notices on whichever thread changed the image. A redraw
// asked for on any thread but the window's becomes a queued area redraw of
// the window thread (the drawing lock refuses and queues it), and queued
// redraws of one window are merged there. Lock order of a redraw: the
// image's shared lock, then the image base's redraw semaphore, then the
// window's drawing lock (LOCKS.md). Zoom and scroll changes hold the redraw
// semaphore, so a redraw never sees a half-changed view.
#pragma once

#include <mutex>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"
#include "host/exec/types.h"
#include "host/graphics/rastport.h"

constexpr ULONG QvClassID_ImageView = 0x440000;

#define QV_IMAGEVIEW_METHODS(M, A)                                                              \
  A(Qv_ImageViewImage, 0x44000A, Qv_MethodSetter, 0, Qv_FormatNone, QV_ANY)                    \
  M(Qv_SetImageViewZoom, 0x44001E) /* percent, no-redraw flag */                                \
  M(Qv_GetImageViewZoom, 0x440028)                                                              \
  M(Qv_ApplyImageViewZoom, 0x440032) /* percent, no-redraw flag */                              \
  M(Qv_FitImageViewWindow, 0x44003C)                                                            \
  M(Qv_GetImageViewFitZoom, 0x440046)                                                           \
  M(Qv_ZoomImageViewIn, 0x440050)                                                               \
  M(Qv_ZoomImageViewOut, 0x44005A)

QV_DECLARE_METHODS(QV_IMAGEVIEW_METHODS);
QV_METHOD_TABLE(Qv_ImageViewMethods, QvClassID_ImageView, QV_IMAGEVIEW_METHODS);

// Ids of other class words the view answers, and the view's own posted
// calls (run on its window's thread).
enum : ULONG {
  Qv_RefitImageView = 0x1002DB,
  Qv__FlushImageView = 0x440064,     // draws the merged pending rectangle
  Qv__RelayoutImageView = 0x44006E,  // lays the window out again after a zoom
};

// The largest zoom (times the image's size) and the nominal size of a view
// without an image.
constexpr LONG QV_VIEW_MAX_ZOOM = 8;
constexpr LONG QV_VIEW_EMPTY_SIZE = 1280;

struct Qv_ImageView {
  Qv_ImageViewHead head;       // handle, delegate, node, image, scroll, sizes, window, group, box
  ULONG window_open;           // 1 while the window is open
  RastPort rast_port;
  IPTR image_notify;           // notification on the image's data changes
  ULONG status_group, progress_bar, progress_label;
  IPTR progress_notify[3];     // start, update, end
  ULONG pointer_shape;
  LONG brush_x, brush_y;       // image point of the outline on screen
  LONG brush_width, brush_height;
  char media_name[128];
  ULONG brush_shown;           // 1 while a brush outline is on screen
  ULONG clear_before_draw;
  ULONG position_marker;       // 1: redraws draw the pointer-position marker
  ULONG image_handle;
  ULONG take_image;            // the image goes with the view (its last view closed)
  ULONG wheel_attribute;       // medium attribute the wheel changes (Qv_SetMediaSize or _Pressure)
  ULONG size_held;             // 1: its holder sizes it (a thumbnail): a new image size leaves it be
  ULONG titled_width, titled_height, titled_depth;  // the image's format as the window's title names it
  // A zoomed-out view's reduced copies of the image data (while it reads
  // one) and its display words (below 1:1), kept current by the change
  // notices; guarded by the image's lock (written under the shared lock
  // and the redraw semaphore).
  Qv_ReducedPlanes reduced;
  ULONG reduced_valid;
  // Redraws asked for on other threads, merged until the window thread
  // flushes them (leaf lock).
  std::mutex pending_lock;
  ULONG pending;
  LONG pending_rect[4];        // image x1, y1, x2, y2
  // Counts for tests and the debug report: requests merged, flushes run on
  // the window thread, bands written into the window.
  ULONG redraws_queued, flushes, bands_written;
};

// The view record of a view object; null for anything else.
Qv_ImageView *Qv_ImageViewFromHandle(ULONG handle);

// Whether the image may close: one with unsaved changes only when the user
// says so, whatever the preferences; any other after the "are you sure"
// question when the preference asks for it, or at once when the question is
// Qv_NO_TEXT.
bool Qv__ConfirmCloseImage(const Qv_Image *image, const Qv_CatalogText &question);
// Whether the image may go back to its saved file: asked as closing asks,
// with the words of a revert.
bool Qv__ConfirmRevertImage(const Qv_Image *image);
// Takes a view out of its image's list of views, its links cleared (a view
// out of the list has none); the image's current view passes to the first
// one left. The caller holds the image's lock exclusively.
void Qv__UnlinkImageView(Qv_Image *image, Qv_ImageView *view);

// ---- zoom steps and fit --------------------------------------------------

// The next zoom step up and down from z percent (integer steps of 5, 10 and
// 50; never below 5 going down).
LONG Qv_ZoomStepIn(LONG z);
LONG Qv_ZoomStepOut(LONG z);

// The screen a fit is measured against: the screen's size, the window's
// border sizes, the margins left free for the panels (left) and the main
// window (top), and the frame's title and menu heights.
struct Qv_FitGeometry {
  LONG screen_width, screen_height;
  LONG border_width, border_height;
  LONG left_margin, top_margin;
  LONG layout_width, layout_height;   // window's own borders (left + right, top + bottom)
  LONG menu_height, caption_height;
  ULONG round_zoom;
};
// The percent that fits an image of width x height into the geometry.
LONG Qv_FitZoomPercent(const Qv_FitGeometry &g, LONG width, LONG height);

// ---- where a view window opens ---------------------------------------------

// A rectangle on the screen: left, top, width, height.
struct Qv_ViewRect {
  LONG x, y, w, h;
};
// The part of the screen where a view window opens: a free rectangle that
// reaches the screen's bottom, no panel window covering it, as wide as the
// widest gap between and beside the panels that reach below its top. Its
// top is the toolbar's bottom (top) or the bottom of a panel window, so the
// room below the panels counts too. Of those at least min_width x
// min_height, the
// one that shows a window of want_w x want_h at the largest whole percent
// (shrunk to fit, never enlarged; with round_zoom rounded as the fit rounds
// it); of equal ones, the one nearest the toolbar. Without a size
// (0), the one from the toolbar. The whole screen below the toolbar when no
// room is as large as that.
Qv_ViewRect Qv_FreeViewArea(LONG screen_width, LONG screen_height, LONG top, const Qv_ViewRect *panels,
                            size_t count, LONG min_width, LONG min_height, LONG want_w = 0, LONG want_h = 0,
                            bool round_zoom = false);
// Where the next view window opens in the area: cascaded a step right and
// down from the last view window (when one is open and the step leaves room
// for a view of min_width x min_height in the area), else at the area's
// corner.
void Qv_PlaceViewWindow(const Qv_ViewRect &area, const Qv_ViewRect *last, LONG step, LONG min_width,
                        LONG min_height, LONG *x, LONG *y);

// ---- redraw ----------------------------------------------------------------

// The redraw semaphore of the image base (re-entrant) and the shared
// display-line buffer. Init makes the semaphore (1 when a screen is given).
ULONG Qv__InitRedraw(APTR screen);
void Qv__CleanupRedraw();
void Qv__ObtainRedrawLock();
void Qv__ReleaseRedrawLock();
// Obtains the redraw semaphore and the buffer (made on first use); the
// buffer's pixel memory and row length, or null when it cannot be made (the
// semaphore is held either way; unlock releases it).
UBYTE *Qv__LockRedrawBuffer(ULONG *bytesPerRow);
void Qv__UnlockRedrawBuffer();
// Rows and columns of the shared buffer.
constexpr ULONG QV_REDRAW_BAND_ROWS = 256;
constexpr ULONG QV_REDRAW_BUFFER_WIDTH = 2048;

// Redraws the rectangle of the image (image coordinates, inclusive) and the
// overlays in the view's window.
void Qv_RedrawImageView(Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2);
// The pixel part; 1 when something was drawn, 0 when nothing was (outside,
// refused or queued to the window thread).
ULONG Qv__RenderImageViewRect(Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2);
// The marching ants of the image's selection drawn straight into the
// window (on its thread), without the pixels under them.
void Qv__DrawSelectionOutline(Qv_ImageView *view);
// Draws the pending rectangle merged from other threads' requests (the
// window thread runs it through Qv__FlushImageView).
void Qv__FlushImageViewRedraws(Qv_ImageView *view);
// In the image's current view: clamped to the image.
void Qv_RedrawImage(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2);
void Qv_FullRedrawImage(Qv_Image *image);
// Redraws the whole image in every view of it (after a change of what is
// drawn over the pixels, such as the grid).
void Qv_RedrawImageViews(Qv_Image *image);
// A layer's rectangle (layer coordinates) through its placement, in its
// owner's current view.
void Qv_RedrawLayer(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2);
void Qv_FullRedrawLayer(Qv_Image *layer);
void Qv_RedrawLayerChanges(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2);
void Qv_FullRedrawLayerChanges(Qv_Image *layer);
// Counts a pending change of the layer; recomposites at once with the
// image base's AutoRedo on, or for a paint layer with a layer below it.
ULONG Qv_LayerNeedsFixing(Qv_Image *layer);
void Qv_FixLayerChanges(Qv_Image *layer);

ULONG Qv_InitImageViewClass(Qv_GlobalData *gd);
void Qv_CleanupImageViewClass();
