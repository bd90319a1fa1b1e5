// Redraw of image views: a rectangle of an image becomes display lines,
// made on every core straight into the view window's frame buffer (through
// a scratch line per worker where the selection's marching ants are drawn
// into the lines or a display profile is in force), with the overlays (the
// edited action's handles, the pointer-position marker) on top. A rast port
// without a 32-bit frame buffer gets the lines through the one shared
// buffer and the pixel-array write, band by band.
//
// Only the window's own thread draws. A redraw asked for on any other
// thread (an image thread after a data change, a worker) is merged into the
// view's pending rectangle; the first such request posts one flush to the
// window thread, later ones only widen the rectangle, so a burst of changes
// is drawn once. The flush takes the redraw semaphore before it takes the
// rectangle, so everything merged while a render runs is drawn by the next.
//
// Lock order: the image's shared lock, then the redraw semaphore (the image
// base's, re-entrant; it also guards the buffer, the display tables, the
// reduced planes and every zoom and scroll change of a view), then the
// window's drawing lock; the pending rectangle's mutex is a leaf.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Root.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/display/gridoverlay.h"
#include "Vls/lib/display/selectionoutline.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/selection.h"
#include "host/exec/exec.h"
#include "host/graphics/rastport.h"

namespace {

// A zeroed record: its first obtain makes the lock, once, whichever thread
// comes first (host/exec/semaphores.h), so no start-up step can race.
SignalSemaphore gRedrawLock;
void *gBufferRecord = nullptr;
UBYTE *gBuffer = nullptr;
ULONG gBufferBytesPerRow = 0;

bool Positive(ULONG flags) { return LONG(flags) > 0; }

Qv_DrawInfo *DrawInfoOf(ULONG object) {
  return object ? Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(object, Qv_GetDrawInfo)) : nullptr;
}

// ---- marching ants -------------------------------------------------------

bool OutlineShown() { return Qv_ImageBase && Qv_ImageBase->ShowSelectionOutline; }

// The image's selection, shared-locked (never made here), when its outline
// is shown and it is not being recomposited band by band; taken after the
// image's own lock and before the redraw semaphore.
Qv_Image *LockShownSelection(Qv_Image *image) {
  if (!OutlineShown() || !image->selection) return nullptr;
  Qv_Image *sel = Qv_LockSelection(image, QvImageLock_SharedInner);
  if (sel && (std::atomic_ref<ULONG>(sel->abort_check).load(std::memory_order_relaxed) || sel->width != image->width || sel->height != image->height)) {
    Qv_UnlockSelection(image, QvImageLock_SharedInner);
    return nullptr;
  }
  return sel;
}

// ---- the pixel part ------------------------------------------------------

struct WindowRect {
  LONG x1, y1, x2, y2;
};

// The image rectangle in the coordinates of a view whose top-left corner
// stands at (left, top), clipped to what the view shows and to `clip`
// (none: no clip); false when nothing is left. View pixel (x, y) shows
// image pixel (x w / zw, y h / zh) rounded down (Qv_MakeImageDisplayRect),
// and zoomed out the pixel of the copy it reads, up to a grid step up and
// to the left of it: the rectangle takes in every view pixel that shows
// any of the image rectangle, and a column more for the fixed-point steps
// across, which may run a column behind.
bool MapAndClipAt(const Qv_ImageView *view, LONG left, LONG top, const Region *clip, LONG x1, LONG y1, LONG x2,
                  LONG y2, WindowRect *out) {
  const Qv_ImageViewHead &h = view->head;
  const Qv_Image *image = h.image;
  const int64_t iw = image->width, ih = image->height, zw = h.zoomed_width, zh = h.zoomed_height;
  const int64_t grid = Qv_ReducedFactorFor(ULONG(iw), ULONG(ih), ULONG(zw), ULONG(zh));
  const int64_t last_x = std::min<int64_t>(x2 + grid - 1, iw - 1), last_y = std::min<int64_t>(y2 + grid - 1, ih - 1);
  // The first view pixel past the rectangle: the least whose image pixel
  // lies beyond it.
  auto past = [](int64_t last, int64_t size, int64_t zoomed) { return ((last + 1) * zoomed + size - 1) / size; };
  LONG wx1 = LONG(zw * x1 / iw) + left;
  LONG wx2 = std::max<LONG>(LONG(past(last_x, iw, zw)) + left, wx1);
  LONG wy1 = LONG(zh * y1 / ih) + top;
  LONG wy2 = std::max<LONG>(LONG(past(last_y, ih, zh)) + top - 1, wy1);
  wx1 = std::max({wx1, left + h.scroll_x, left, 0});
  wy1 = std::max({wy1, top + h.scroll_y, top, 0});
  wx2 = std::min({wx2, left + h.scroll_x + h.visible_width - 1, left + h.scroll_x + h.zoomed_width - 1});
  wy2 = std::min({wy2, top + h.scroll_y + h.visible_height - 1, top + h.scroll_y + h.zoomed_height - 1});
  if (clip) {
    const Rectangle &r = clip->bounds;
    wx1 = std::max<LONG>(wx1, r.MinX), wy1 = std::max<LONG>(wy1, r.MinY);
    wx2 = std::min<LONG>(wx2, r.MaxX), wy2 = std::min<LONG>(wy2, r.MaxY);
  }
  if (wx2 < wx1 || wy2 < wy1) return false;
  *out = {wx1, wy1, wx2, wy2};
  return true;
}

// The image rectangle in window coordinates, clipped to what the view
// shows; false when nothing is left. On the window's thread only, which
// places the view's box.
bool MapAndClip(const Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2, WindowRect *out) {
  const Qv_ObjectBox *box = view->head.box;
  return MapAndClipAt(view, box->X, box->Y, box->ClipRegion, x1, y1, x2, y2, out);
}

// Whether any of the image rectangle lies in what the view shows (its
// zoom, scroll and visible size), as another thread can tell without the
// box the window's thread is placing meanwhile.
bool ShowsAnyOf(const Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2) {
  WindowRect r;
  return MapAndClipAt(view, 0, 0, nullptr, x1, y1, x2, y2, &r);
}

// What is drawn over the pixels of each display line (a line hook): the
// grid when it is shown, then the selection's ants.
struct OverlayHook {
  const Qv_Image *sel;
  LONG zx1, zx2;
  Qv_OutlineMapping mapping;
  Qv_GridLines grid;  // before grid_shown, whose initialiser fills it
  bool grid_shown;

  OverlayHook(const Qv_Image *image, const Qv_Image *selection, LONG x1, LONG x2, ULONG zw, ULONG zh)
      : sel(selection), zx1(x1), zx2(x2), mapping(Qv_OutlineMappingFor(image->width, image->height, zw, zh)),
        grid_shown(Qv_ShownGrid(Qv_ImageBase, image->width, image->height, zw, zh, &grid)) {}
  bool Any() const { return sel || grid_shown; }
  void DrawLine(UBYTE *line, ULONG zy) const {
    if (grid_shown) Qv__RenderGridLine(grid, line, zx1, zx2, LONG(zy));
    if (sel) Qv__RenderSelectionLine(sel, line, zx1, zx2, LONG(zy), mapping);
  }
  static void Draw(void *data, UBYTE *line, ULONG zy) { static_cast<const OverlayHook *>(data)->DrawLine(line, zy); }
};

// Renders the window rectangle straight into the window's frame buffer, on
// every core: the lines go from the workers' scratch lines into the frame
// buffer's rows, with no shared buffer and no copy of a finished band.
// False when the rast port has no frame buffer to write into directly.
bool RenderDirect(Qv_ImageView *view, const WindowRect &r, RastPort *rp, const Qv_Image *sel) {
  Qv_DirectPixels px;
  if (!Qv_LockDirectPixels(rp, r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, &px)) return false;
  Qv_Image *image = view->head.image;
  const Qv_ObjectBox *box = view->head.box;
  const ULONG zw = ULONG(view->head.zoomed_width), zh = ULONG(view->head.zoomed_height);
  Qv_ReducedPlanes *reduced = view->reduced_valid ? &view->reduced : nullptr;
  const ULONG zx1 = ULONG(px.x0 - box->X), zx2 = ULONG(px.x1 - 1 - box->X);
  const ULONG zy1 = ULONG(px.y0 - box->Y), zy2 = ULONG(px.y1 - 1 - box->Y);
  OverlayHook overlay(image, sel, LONG(zx1), LONG(zx2), zw, zh);
  const Qv_DisplayLineHook hook{&OverlayHook::Draw, &overlay};
  image->busy.fetch_add(1);
  if (Qv_MakeImageDisplayPixels(image, reduced, px.base + size_t(px.y0) * px.modulo + 4 * size_t(px.x0),
                                px.modulo, zx1, zx2, zy1, zy2, zw, zh, 0, overlay.Any() ? &hook : nullptr))
    view->bands_written++;
  image->busy.fetch_sub(1);
  Qv_UnlockDirectPixels(&px);
  return true;
}

// Renders the window rectangle band by band into the shared buffer and
// writes each band. The caller holds the image's shared lock and the
// redraw semaphore, and the window's drawing lock.
void RenderBands(Qv_ImageView *view, const WindowRect &r, RastPort *rp, const Qv_Image *sel) {
  if (RenderDirect(view, r, rp, sel)) return;
  Qv_Image *image = view->head.image;
  const Qv_ObjectBox *box = view->head.box;
  const ULONG zw = ULONG(view->head.zoomed_width), zh = ULONG(view->head.zoomed_height);
  ULONG bpr = 0;
  UBYTE *buffer = Qv__LockRedrawBuffer(&bpr);
  if (!buffer) {
    Qv__UnlockRedrawBuffer();
    return;
  }
  image->busy.fetch_add(1);
  const Qv_ReducedPlanes *reduced = view->reduced_valid ? &view->reduced : nullptr;
  const ULONG band_rows = (Qv_ImageBase && Qv_ImageBase->BandRows ? Qv_ImageBase->BandRows : QV_REDRAW_BAND_ROWS) + 1;
  // Rectangles wider than the buffer are drawn in spans of its width.
  for (LONG sx = r.x1; sx <= r.x2; sx += LONG(QV_REDRAW_BUFFER_WIDTH)) {
    const LONG ex = std::min<LONG>(r.x2, sx + LONG(QV_REDRAW_BUFFER_WIDTH) - 1);
    const ULONG zx1 = ULONG(sx - box->X), zx2 = ULONG(ex - box->X);
    for (LONG wy = r.y1; wy <= r.y2; wy += LONG(std::min(band_rows, QV_REDRAW_BAND_ROWS + 1))) {
      const LONG wye = std::min<LONG>(r.y2, wy + LONG(std::min(band_rows, QV_REDRAW_BAND_ROWS + 1)) - 1);
      const ULONG zy1 = ULONG(wy - box->Y), zy2 = ULONG(wye - box->Y);
      if (!Qv_MakeImageDisplayRect(image, reduced, buffer, bpr, zx1, zx2, zy1, zy2, zw, zh, 0)) continue;
      const OverlayHook overlay(image, sel, LONG(zx1), LONG(zx2), zw, zh);
      if (overlay.Any()) {
        for (ULONG zy = zy1; zy <= zy2; ++zy) overlay.DrawLine(buffer + size_t(zy - zy1) * bpr, zy);
      }
      WritePixelArray(buffer, 0, 0, UWORD(bpr), rp, WORD(sx), WORD(wy), WORD(ex - sx + 1),
                      WORD(wye - wy + 1), QvPIXFMT_BGR24);
      view->bands_written++;
    }
  }
  image->busy.fetch_sub(1);
  Qv__UnlockRedrawBuffer();
}

// The pointer-position marker (used by the pixel-readout panel's view).
void DrawPositionMarker(Qv_ImageView *view, Qv_DrawInfo *di) {
  const Qv_ImageViewHead &h = view->head;
  const Qv_Image *image = h.image;
  const Qv_ObjectBox *box = h.box;
  if (h.visible_width == 0 || image->width == 0 || image->height == 0) return;
  const LONG px = std::clamp<LONG>(image->pointer_x, 0, LONG(image->width) - 1);
  const LONG py = std::clamp<LONG>(image->pointer_y, 0, LONG(image->height) - 1);
  const LONG vx1 = box->X + h.scroll_x, vy1 = box->Y + h.scroll_y;
  const LONG vx2 = vx1 + h.visible_width - 1, vy2 = vy1 + h.visible_height - 1;
  const LONG x1 = std::clamp<LONG>(ImageToImageViewX(reinterpret_cast<const Qv_ImageView *>(view), px), vx1, vx2);
  const LONG y1 = std::clamp<LONG>(ImageToImageViewY(reinterpret_cast<const Qv_ImageView *>(view), py), vy1, vy2);
  const LONG x2 = std::clamp<LONG>(ImageToImageViewX(reinterpret_cast<const Qv_ImageView *>(view), px + 1) - 1, vx1, vx2);
  const LONG y2 = std::clamp<LONG>(ImageToImageViewY(reinterpret_cast<const Qv_ImageView *>(view), py + 1) - 1, vy1, vy2);
  const ULONG mode = GetDrMd(di->rp);
  SetDrMd(di->rp, COMPLEMENT);
  if (LONG(image->width) * 100 / h.visible_width < 200) {
    RectFill(di->rp, WORD(x1), WORD(y1), WORD(std::max(x1, x2)), WORD(std::max(y1, y2)));
    if (x2 - x1 >= 2 && y2 - y1 >= 2) RectFill(di->rp, WORD(x1 + 1), WORD(y1 + 1), WORD(x2 - 1), WORD(y2 - 1));
  } else {
    const LONG mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    RectFill(di->rp, WORD(vx1), WORD(my), WORD(vx1 + h.visible_width - 2), WORD(my));
    RectFill(di->rp, WORD(mx), WORD(vy1), WORD(mx), WORD(vy1 + h.visible_height - 2));
  }
  SetDrMd(di->rp, mode);
}

// Renders on the window thread: the caller holds the image's shared lock
// and the redraw semaphore.
ULONG RenderOnWindowThread(Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2, const Qv_Image *sel) {
  WindowRect r;
  if (!MapAndClip(view, x1, y1, x2, y2, &r)) return 0;
  const ULONG handle = view->head.handle;
  Qv_DrawInfo *di = Qv_LockDrawInfoAreaDebug(handle, r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1,
                                             "Vls/lib/redraw", __LINE__);
  if (!di) return 0;
  RenderBands(view, r, di->rp, sel);
  Qv_UnlockDrawInfoDebug(handle, "Vls/lib/redraw", __LINE__);
  return 1;
}

// Merges the rectangle into the view's pending one; the first request since
// the last flush posts the flush to the window thread.
void QueueRedraw(Qv_ImageView *view, Qv_DrawInfo *di, LONG x1, LONG y1, LONG x2, LONG y2) {
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(view->pending_lock);
    if (view->pending) {
      view->pending_rect[0] = std::min(view->pending_rect[0], x1);
      view->pending_rect[1] = std::min(view->pending_rect[1], y1);
      view->pending_rect[2] = std::max(view->pending_rect[2], x2);
      view->pending_rect[3] = std::max(view->pending_rect[3], y2);
    } else {
      view->pending = 1;
      view->pending_rect[0] = x1, view->pending_rect[1] = y1;
      view->pending_rect[2] = x2, view->pending_rect[3] = y2;
      post = true;
    }
    view->redraws_queued++;
  }
  if (!post) return;
  const ULONG window = ULONG(di->windowObject);
  if (!window || !Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, view->head.handle, Qv__FlushImageView, 0)) {
    // No thread to post to: the drawing lock queues a redraw of the area
    // in the DrawInfo's own queue instead.
    std::lock_guard<std::mutex> hold(view->pending_lock);
    view->pending = 0;
    Qv_DrawInfo *none = Qv_LockDrawInfoAreaDebug(view->head.handle, 0, 0, 0, 0, "Vls/lib/redraw", __LINE__);
    if (none) Qv_UnlockDrawInfoDebug(view->head.handle, "Vls/lib/redraw", __LINE__);
  }
}

bool OnWindowThread(const Qv_DrawInfo *di) { return !di->windowTask || di->windowTask == FindTask(nullptr); }

}  // namespace

// ---- the redraw semaphore and the buffer ------------------------------------

// Runs once at class start-up, before any view draws.
ULONG Qv__InitRedraw(APTR screen) {
  if (Qv_ImageBase) Qv_ImageBase->RedrawLock = &gRedrawLock;
  return screen ? 1 : 0;
}

void Qv__CleanupRedraw() {
  ObtainSemaphore(&gRedrawLock);
  Qv__FreeVideoData(gBufferRecord);
  gBufferRecord = nullptr;
  gBuffer = nullptr;
  if (Qv_ImageBase) Qv_ImageBase->RedrawBuffer = nullptr;
  ReleaseSemaphore(&gRedrawLock);
}

void Qv__ObtainRedrawLock() { ObtainSemaphore(&gRedrawLock); }

void Qv__ReleaseRedrawLock() { ReleaseSemaphore(&gRedrawLock); }

UBYTE *Qv__LockRedrawBuffer(ULONG *bytesPerRow) {
  Qv__ObtainRedrawLock();
  if (!gBufferRecord) {
    gBufferRecord = Qv__AllocVideoData(nullptr, QV_REDRAW_BUFFER_WIDTH, QV_REDRAW_BAND_ROWS + 1, 24,
                                       &gBuffer, &gBufferBytesPerRow);
    if (Qv_ImageBase) Qv_ImageBase->RedrawBuffer = gBufferRecord;
  }
  if (bytesPerRow) *bytesPerRow = gBufferBytesPerRow;
  return gBufferRecord ? gBuffer : nullptr;
}

void Qv__UnlockRedrawBuffer() { Qv__ReleaseRedrawLock(); }

// ---- views -------------------------------------------------------------------

namespace {

// The pixel part with the selection already locked (or null); the caller
// holds the image's shared lock and the redraw semaphore.
ULONG RenderRect(Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2, const Qv_Image *sel) {
  Qv_DrawInfo *di = DrawInfoOf(view->head.handle);
  // The window's thread sets the rast port as it opens the window.
  if (!di || !__atomic_load_n(&di->rp, __ATOMIC_ACQUIRE)) return 0;
  if (!OnWindowThread(di)) {
    if (!ShowsAnyOf(view, x1, y1, x2, y2)) return 0;  // nothing visible: nothing queued
    QueueRedraw(view, di, x1, y1, x2, y2);
    return 0;
  }
  return RenderOnWindowThread(view, x1, y1, x2, y2, sel);
}

}  // namespace

ULONG Qv__RenderImageViewRect(Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!view || !view->head.box || !view->head.image) return 0;
  Qv_Image *image = view->head.image;
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked) return 0;
  Qv_Image *sel = LockShownSelection(image);
  Qv__ObtainRedrawLock();
  const ULONG drawn = RenderRect(view, x1, y1, x2, y2, sel);
  Qv__ReleaseRedrawLock();
  if (sel) Qv_UnlockSelection(image, QvImageLock_SharedInner);
  return drawn;
}

void Qv_RedrawImageView(Qv_ImageView *view, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!view || !view->head.box || !view->head.image) return;
  Qv_Image *image = view->head.image;
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked) return;
  if (LONG(image->preview_rows) < 1 || !Positive(image->flags)) return;
  Qv_Image *sel = LockShownSelection(image);
  Qv__ObtainRedrawLock();
  const ULONG drawn = RenderRect(view, x1, y1, x2, y2, sel);
  if (drawn) {
    Qv_Image *layer = image->current_layer;
    // The edited action's outline and handles, painted over the pixels.
    // An undo on the image's thread may end the edit meanwhile.
    const ULONG edited = layer ? __atomic_load_n(&layer->edited_action, __ATOMIC_ACQUIRE) : 0;
    if (edited && image->current_view == view) Qv_DoMethod(edited, Qv_DrawActionOutline);
    if (view->position_marker) {
      Qv_DrawInfo *di = Qv_LockDrawInfoAreaDebug(view->head.handle, 0, 0, 0, 0, "Vls/lib/redraw", __LINE__);
      if (di) {
        DrawPositionMarker(view, di);
        Qv_UnlockDrawInfoDebug(view->head.handle, "Vls/lib/redraw", __LINE__);
      }
    }
    view->brush_shown = 0;
  }
  Qv__ReleaseRedrawLock();
  if (sel) Qv_UnlockSelection(image, QvImageLock_SharedInner);
}

void Qv__DrawSelectionOutline(Qv_ImageView *view) {
  Qv_Image *image = view ? view->head.image : nullptr;
  if (!image || !view->head.box) return;
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked || !Positive(image->flags)) return;
  Qv_Image *sel = LockShownSelection(image);
  if (!sel) return;
  Qv__ObtainRedrawLock();
  const Qv_ImageViewHead &h = view->head;
  WindowRect r;
  if (MapAndClip(view, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, &r)) {
    const LONG zx1 = r.x1 - h.box->X, zx2 = r.x2 - h.box->X, zy1 = r.y1 - h.box->Y, zy2 = r.y2 - h.box->Y;
    const ULONG modulo = ULONG(zx2 - zx1 + 1);
    std::vector<UBYTE> mask(size_t(modulo) * size_t(zy2 - zy1 + 1));
    const Qv_OutlineMapping mapping =
        Qv_OutlineMappingFor(image->width, image->height, ULONG(h.zoomed_width), ULONG(h.zoomed_height));
    const ULONG count = Qv__SelectionOutlineMask(sel, mapping, zx1, zy1, zx2, zy2, mask.data(), modulo);
    Qv_DrawInfo *di = count ? Qv_LockDrawInfoAreaDebug(h.handle, r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1,
                                                       "Vls/lib/redrawselectioncode", __LINE__)
                            : nullptr;
    if (di) {
      for (LONG zy = zy1; zy <= zy2; ++zy) {
        const UBYTE *row = mask.data() + size_t(zy - zy1) * modulo;
        for (LONG zx = zx1; zx <= zx2; ++zx) {
          if (!row[zx - zx1]) continue;
          SetAPen(di->rp, row[zx - zx1]);
          WritePixel(di->rp, WORD(zx + h.box->X), WORD(zy + h.box->Y));
        }
      }
      Qv_UnlockDrawInfoDebug(h.handle, "Vls/lib/redrawselectioncode", __LINE__);
    }
  }
  Qv__ReleaseRedrawLock();
  Qv_UnlockSelection(image, QvImageLock_SharedInner);
}

void Qv__FlushImageViewRedraws(Qv_ImageView *view) {
  if (!view || !view->head.image) return;
  Qv_Image *image = view->head.image;
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  Qv__ObtainRedrawLock();
  LONG rect[4];
  bool pending;
  {
    std::lock_guard<std::mutex> hold(view->pending_lock);
    pending = view->pending != 0;
    std::copy(view->pending_rect, view->pending_rect + 4, rect);
    view->pending = 0;
  }
  Qv__ReleaseRedrawLock();
  if (pending && locked) {
    view->flushes++;
    Qv_RedrawImageView(view, rect[0], rect[1], rect[2], rect[3]);
  }
}

void Qv_RedrawImage(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2) {
  Qv_ImageView *const view = image ? image->current_view.load() : nullptr;
  if (!view || !Positive(image->flags)) return;
  const LONG w = LONG(image->width) - 1, h = LONG(image->height) - 1;
  x1 = std::clamp<LONG>(x1, 0, w), x2 = std::clamp<LONG>(x2, 0, w);
  y1 = std::clamp<LONG>(y1, 0, h), y2 = std::clamp<LONG>(y2, 0, h);
  Qv_RedrawImageView(view, x1, y1, x2, y2);
}

void Qv_FullRedrawImage(Qv_Image *image) {
  if (image) Qv_RedrawImage(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
}

void Qv_RedrawImageViews(Qv_Image *image) {
  if (!image) return;
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked || !Positive(image->flags)) return;
  const LONG w = LONG(image->width) - 1, h = LONG(image->height) - 1;
  for (Node *node = image->views.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
    if (auto *view = reinterpret_cast<Qv_ImageView *>(node->ln_Name)) Qv_RedrawImageView(view, 0, 0, w, h);
}

void Qv_RedrawLayer(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!layer || !layer->owner) return;
  Qv_TransformBoundingBox(&layer->pos, &x1, &y1, &x2, &y2);
  if (layer->owner->kind == QvImageKind_Image) Qv_RedrawImage(layer->owner, x1, y1, x2, y2);
  else Qv_RedrawLayer(layer->owner, x1, y1, x2, y2);
}

void Qv_FullRedrawLayer(Qv_Image *layer) {
  if (layer) Qv_RedrawLayer(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
}

void Qv_RedrawLayerChanges(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2) {
  Qv_RedrawLayer(layer, x1, y1, x2, y2);
}

void Qv_FullRedrawLayerChanges(Qv_Image *layer) { Qv_FullRedrawLayer(layer); }

ULONG Qv_LayerNeedsFixing(Qv_Image *layer) {
  if (!layer) return 0;
  layer->needs_fixing++;
  const ULONG auto_redo = Qv_ImageBase ? Qv_ImageBase->AutoRedo : 0;
  if (auto_redo) {
    Qv_RedoLayerChanges(layer);
    return auto_redo;
  }
  if (layer->kind == QvImageKind_PaintLayer && prev_layer(layer)) {
    Qv_RedoLayerChanges(layer);
    return 1;
  }
  return 0;
}

void Qv_FixLayerChanges(Qv_Image *layer) {
  if (layer && layer->owner) Qv_DoImageMethod(layer->owner, Qv_FixLayer, 0);
}
