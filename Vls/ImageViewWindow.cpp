// The window of an image view: built on first open (a status area of two
// stacked pages, a virtual group holding the view), its title, the fit to
// the screen, and its disposal.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <cstdio>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Space.h"  // Qv_SetObjectWidth
#include "Qv/ProgressBar.h"
#include "Qv/VirtualGroup.h"
#include "Qv/Window.h"
#include "Vls/ImageViewInternal.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/windows/windows.h"

namespace {

// Room the status row and the scrollers take beside the zoomed image.
constexpr LONG kFrameExtra = 15;
// What a view window holds inside its frame besides the zoomed image: a
// new window opens at that size, and a fit gives an open window the same,
// so a window fitted to its image has the size a new window of it has.
constexpr LONG kViewExtra = 4 + 2 * kFrameExtra;

LONG WindowWord(ULONG window, ULONG getter) { return window ? Qv_WordToLONG(Qv_DoMethod(window, getter)) : 0; }

// The work area view windows open in: below the main window, beside the
// panel windows (Qv_FreeViewArea); false without a screen.
constexpr LONG kCascadeStep = 24;
constexpr LONG kMinViewWidth = 240, kMinViewHeight = 180;
constexpr size_t kMaxPanelWindows = 32;

// The frame a framed window's host window draws round its inner box (the
// caption in the top border), as the windowing layer keeps it.
Qv_WindowLayoutInfo Frame() {
  Qv_WindowLayoutInfo info{};
  Qv_GetWindowLayoutInfo(Qv_GetDefaultScreen(), &info);
  return info;
}
LONG FrameWidth() { const Qv_WindowLayoutInfo f = Frame(); return f.borderLeft + f.borderRight; }
LONG FrameHeight() { const Qv_WindowLayoutInfo f = Frame(); return f.borderTop + f.borderBottom; }

// The work area for a view of an image of width x height (0: any).
bool ViewArea(Qv_ViewRect *area, LONG width = 0, LONG height = 0) {
  Screen *screen = Qv_GetDefaultScreen();
  if (!screen) return false;
  LONG top = 0;
  if (Qv_ImageBase && Qv_ImageBase->MainWindow)
    top = WindowWord(Qv_ImageBase->MainWindow, Qv_GetWindowY) + WindowWord(Qv_ImageBase->MainWindow, Qv_GetWindowH);
  LONG places[4 * kMaxPanelWindows];
  const Qv_ImageHooks hooks = Qv_GetImageHooks();
  const ULONG count = hooks.PanelWindowPlaces ? hooks.PanelWindowPlaces(places, kMaxPanelWindows) : 0;
  Qv_ViewRect panels[kMaxPanelWindows];
  for (ULONG i = 0; i < count; ++i) panels[i] = {places[4 * i], places[4 * i + 1], places[4 * i + 2], places[4 * i + 3]};
  const LONG want_w = width > 0 ? width + kViewExtra + FrameWidth() : 0;
  const LONG want_h = height > 0 ? height + kViewExtra + FrameHeight() : 0;
  *area = Qv_FreeViewArea(screen->Width, screen->Height, top, panels, count, kMinViewWidth, kMinViewHeight,
                          want_w, want_h, Qv_ImageBase && Qv_ImageBase->RoundZoom);
  return true;
}

// The view window placed last, while it is open: the next one cascades
// from it. Files opened together build their views on their own threads
// at once, and a window's host window comes up after its open returns, so
// a window counts as open from its placement until it is closed.
std::atomic<ULONG> gLastViewWindow{0};

// The work area each view window was placed in: its fits measure against
// it while the window stays inside it.
std::mutex gPlacedLock;
std::map<ULONG, Qv_ViewRect> gPlacedAreas;
// The view windows placed or opened again and not closed since.
std::set<ULONG> gOpenWindows;

void SetOpen(ULONG window, bool open) {
  std::lock_guard<std::mutex> hold(gPlacedLock);
  if (open) gOpenWindows.insert(window);
  else gOpenWindows.erase(window);
}

bool CountsAsOpen(ULONG window) {
  std::lock_guard<std::mutex> hold(gPlacedLock);
  return gOpenWindows.count(window) != 0;
}

void SetPlacedArea(ULONG window, const Qv_ViewRect &area) {
  std::lock_guard<std::mutex> hold(gPlacedLock);
  if (window) gPlacedAreas[window] = area;
}

bool PlacedArea(ULONG window, Qv_ViewRect *area) {
  std::lock_guard<std::mutex> hold(gPlacedLock);
  const auto found = gPlacedAreas.find(window);
  if (found == gPlacedAreas.end()) return false;
  *area = found->second;
  return true;
}

void ForgetPlacedArea(ULONG window) {
  std::lock_guard<std::mutex> hold(gPlacedLock);
  gPlacedAreas.erase(window);
  gOpenWindows.erase(window);
}

bool LastViewWindow(ULONG window, Qv_ViewRect *last) {
  if (!window || !CountsAsOpen(window)) return false;
  *last = {WindowWord(window, Qv_GetWindowX), WindowWord(window, Qv_GetWindowY), WindowWord(window, Qv_GetWindowW),
           WindowWord(window, Qv_GetWindowH)};
  return true;
}

// The screen and window geometry a fit is measured against; false when
// no measuring drawing context exists (the fit then stays 100 %). A view
// window fits into the work area from where it stands (into the rest of
// the screen when the user moved it out of the area).
bool FitGeometry(const Qv_ImageView *view, Qv_FitGeometry *g) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  Screen *screen = Qv_GetDefaultScreen();
  if (!gd || !screen || !gd->MeasureDrawInfo) return false;
  *g = Qv_FitGeometry{};
  Qv_ViewRect area{0, 0, screen->Width, screen->Height};
  const Qv_Image *image = view->head.image;
  const ULONG window = view->head.window;
  const LONG x = window ? WindowWord(window, Qv_GetWindowX) : area.x;
  const LONG y = window ? WindowWord(window, Qv_GetWindowY) : area.y;
  const auto holds = [&](const Qv_ViewRect &a) { return x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h; };
  if (!PlacedArea(window, &area) || !holds(area))
    ViewArea(&area, image ? LONG(image->width) : 0, image ? LONG(image->height) : 0);
  const bool inside = holds(area);
  g->screen_width = (inside ? area.x + area.w : screen->Width) - x;
  g->screen_height = (inside ? area.y + area.h : screen->Height) - y;
  // What the window takes beside the zoomed image is exactly what it adds
  // when it is sized (kViewExtra inside, the frame drawn by our own layer
  // outside, its caption in the top border, no menu bar of its own): the
  // fit leaves 15 of it as its own margin and is told the rest, so that a
  // fitted window ends on the area's edge, not past it.
  g->layout_width = FrameWidth() + kViewExtra - 15;
  g->layout_height = FrameHeight() + kViewExtra - 15;
  if (Qv_ImageBase) g->round_zoom = Qv_ImageBase->RoundZoom;
  return true;
}

// The open window takes the inner size w x h as a window opening at it
// does: no smaller than its members need, and on the screen. (Room beside
// the image measured on the window as it stands would carry its frame and
// the space its least width leaves beside the old image into the new size,
// and the window would grow with every fit.) The size is asked for even
// when the window seems to have it already: the size it tells may be the
// one before a change still on its way (a turn taken back at once), which
// would otherwise win.
void ResizeOpenWindow(ULONG window, LONG w, LONG h) {
  const auto *host = Qv_WordToPtr<Window>(Qv_DoMethod(window, Qv_GetHostWindow));
  const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(window, Qv_GetObjectBox));
  if (!host || !box) return;
  Forbid();
  const LONG frame_w = host->BorderLeft + host->BorderRight, frame_h = host->BorderTop + host->BorderBottom;
  Permit();
  w = std::max(w, box->MinWidth);
  h = std::max(h, box->MinHeight);
  const LONG x = WindowWord(window, Qv_GetWindowX), y = WindowWord(window, Qv_GetWindowY);
  if (Screen *screen = Qv_GetDefaultScreen()) {
    w = std::min<LONG>(w, std::max<LONG>(screen->Width - x - frame_w, 1));
    h = std::min<LONG>(h, std::max<LONG>(screen->Height - y - frame_h, 1));
  }
  Qv_DoMethod(window, Qv_ChangeWindowBox, x, y, w, h);
}

// A new window moved left and up as far as its size needs to stand wholly
// on the screen (never past the left edge, nor above the main window's
// bottom): a cascade that reached far, or a window held at its least size,
// stays in sight.
void KeepOnScreen(ULONG window, const Qv_ImageView *view) {
  Screen *screen = Qv_GetDefaultScreen();
  const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(window, Qv_GetObjectBox));
  if (!screen) return;
  LONG w = view->head.zoomed_width + kViewExtra, h = view->head.zoomed_height + kViewExtra;
  if (box) w = std::max(w, box->MinWidth), h = std::max(h, box->MinHeight);
  w += FrameWidth(), h += FrameHeight();
  LONG top = 0;
  if (Qv_ImageBase && Qv_ImageBase->MainWindow)
    top = WindowWord(Qv_ImageBase->MainWindow, Qv_GetWindowY) + WindowWord(Qv_ImageBase->MainWindow, Qv_GetWindowH);
  const LONG x = WindowWord(window, Qv_GetWindowX), y = WindowWord(window, Qv_GetWindowY);
  const LONG nx = std::max<LONG>(0, std::min<LONG>(x, screen->Width - w));
  const LONG ny = std::max<LONG>(std::min<LONG>(top, screen->Height - h), std::min<LONG>(y, screen->Height - h));
  if (nx != x || ny != y) Qv_DoMethod(window, Qv_SetWindowGeometry, Qv_SetWindowX, nx, Qv_SetWindowY, ny, 0);
}

// Places a new view window: in the work area where the picture shows
// largest, below the toolbar and clear of the panels; cascaded from the
// last view window, in the area that one was placed in, while the cascade
// has room. A view placed by another thread meanwhile is cascaded from in
// turn, so views opened together never stack on one spot.
void PlaceWindow(ULONG window, const Qv_Image *image) {
  constexpr int kTries = 8;
  for (int tries = 0; tries < kTries; ++tries) {
    Qv_ViewRect area{0, 0, 0, 0}, last{}, last_area{};
    LONG x = 0, y = 0;
    ULONG last_window = gLastViewWindow.load();
    if (LastViewWindow(last_window, &last) && PlacedArea(last_window, &last_area)) {
      Qv_PlaceViewWindow(last_area, &last, kCascadeStep, kMinViewWidth, kMinViewHeight, &x, &y);
      if (x != last_area.x || y != last_area.y) area = last_area;
    }
    if (area.w == 0 && ViewArea(&area, image ? LONG(image->width) : 0, image ? LONG(image->height) : 0))
      Qv_PlaceViewWindow(area, nullptr, kCascadeStep, kMinViewWidth, kMinViewHeight, &x, &y);
    SetPlacedArea(window, area);
    Qv_DoMethod(window, Qv_SetWindowGeometry, Qv_SetWindowX, x, Qv_SetWindowY, y, 0);
    if (gLastViewWindow.compare_exchange_strong(last_window, window)) return;
  }
  gLastViewWindow.store(window);
}

ULONG MakeStatusGroup(Qv_ImageView *view) {
  ULONG label = 0, bar = 0, group = 0;
  group = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupType, Qv_GroupStacked, Qv_TokenStoreHandle, &group,
        Qv_TokenHGroup, Qv_TokenLabel, "Done.", Qv_TokenEnd,
        Qv_TokenHGroup,
          Qv_TokenLabel, " ",
          Qv_TokenLabel, Qv_GetCatalogString(kTextProcessing),
          Qv_TokenLabel, ":", Qv_TokenStoreHandle, &label,
          Qv_TokenChild, "ProgressBar", Qv_SetProgressBarTotal, 50, Qv_SetProgressBarValue, 50,
            Qv_RemoveProgressBarLabel, 0, Qv_SetObjectWidth, 100, Qv_TokenStoreHandle, &bar,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!group) return 0;
  view->status_group = group;
  view->progress_label = label;
  view->progress_bar = bar;
  Qv_DoMethod(group, Qv_SetActivePage, 0);
  // The image's progress reaches the status area.
  const ULONG image = view->image_handle, self = view->head.handle;
  view->progress_notify[0] =
      Qv_AddNotify(image, Qv_ProgressStart, Qv_EveryValue, self, 2, Qv_ProgressStart, Qv_TriggerValue);
  view->progress_notify[1] = Qv_AddNotify(image, Qv_ProgressUpdate, Qv_EveryValue, self, 4, Qv_ProgressUpdate,
                                          Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue);
  view->progress_notify[2] = Qv_AddNotify(image, Qv_ProgressEnd, Qv_EveryValue, self, 1, Qv_ProgressEnd);
  return group;
}

bool BuildWindow(Qv_ImageView *view) {
  ULONG group = 0;
  const ULONG status = MakeStatusGroup(view);
  const ULONG window = Qv_CreateObjects(0,
      Qv_TokenChild, "Window", Qv_SetWindowType, Qv_WindowColourManaged,
        Qv_TokenChild, "VirtualGroup", Qv_SetGroupFrame, 1, Qv_SetVirtualGroupHorizStep, 8,
          Qv_SetVirtualGroupVertStep, 8, Qv_TokenStoreHandle, &group,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!window || !group || !Qv_DoMethod(group, Qv_AddTail, view->head.handle)) {
    Qv_DisposeObject(window);
    Qv_DisposeObject(status);
    view->status_group = view->progress_bar = view->progress_label = 0;
    return false;
  }
  if (status) Qv_DoMethod(group, Qv_SetVirtualGroupHorizObject, status);
  view->head.window = window;
  view->head.virtual_group = group;
  // Without the smart-refresh preference (as last applied) the host window
  // keeps no copy of its pixels and every exposure is redrawn.
  const Qv_GlobalData *gd = Qv_GetGlobalData();
  if (gd && Qv_ImageBase && Qv_ImageBase->Prefs && !gd->SmartRefresh)
    Qv_DoMethod(window, Qv_SetWindowHostFlags, 64);
  if (Qv_ImageBase && Qv_ImageBase->Screen) Qv_DoMethod(Qv_ImageBase->Screen, Qv_AddTail, window);
  Qv__SetImageViewTitle(view);
  Qv_AddNotify(window, Qv_CloseWindow, Qv_EveryValue, view->image_handle, 2, Qv_CloseImageView, view);
  SetOpen(window, true);
  PlaceWindow(window, view->head.image);
  return true;
}

}  // namespace

void Qv__SetImageViewTitle(Qv_ImageView *view) {
  const Qv_Image *image = view->head.image;
  if (!view->head.window || !image) return;
  const char *name = image->path[0] ? image->path : "Untitled";
  if (const char *slash = std::strrchr(name, '/')) name = slash + 1;
  char title[QvMAX_PATH + 64];
  view->titled_width = image->width, view->titled_height = image->height, view->titled_depth = image->depth;
  std::snprintf(title, sizeof(title), "%s - %ldx%ldx%ldbit", name, long(view->titled_width),
                long(view->titled_height), long(view->titled_depth));
  Qv_DoMethod(view->head.window, Qv_SetWindowTitle, title);
}

LONG Qv__FitImageView(Qv_ImageView *view, bool measure_only) {
  Qv_Image *image = view->head.image;
  LONG percent = 100;
  if (!image) return percent;
  Qv_FitGeometry g;
  {
    Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
    if (locked && FitGeometry(view, &g)) percent = Qv_FitZoomPercent(g, LONG(image->width), LONG(image->height));
  }
  if (measure_only) return percent;
  const ULONG window = view->head.window;
  Qv__SetImageViewWidthHeight(view, LONG(int64_t(image->width) * percent / 100),
                              LONG(int64_t(image->height) * percent / 100));
  if (!window) return percent;
  const LONG w = view->head.zoomed_width + kViewExtra, h = view->head.zoomed_height + kViewExtra;
  Qv_DoMethod(window, Qv_SetWindowDefaultW, w);
  Qv_DoMethod(window, Qv_SetWindowDefaultH, h);
  if (!view->window_open) return percent;
  ResizeOpenWindow(window, w, h);
  image->preview_rows = 0;
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, view->head.virtual_group, Qv_SetVirtualXY, 0, 0, 0);
  image->preview_rows = 1;
  Qv__ApplyImageViewZoom(view, 100, 0);
  return percent;
}

IPTR Qv__OpenImageViewWindow(Qv_ImageView *view) {
  if (!view->head.image) return 0;
  if (view->head.window) {
    Qv_DoMethod(view->head.window, view->window_open ? Qv_WindowToFront : Qv_OpenWindow);
    view->window_open = 1;
    SetOpen(view->head.window, true);
    return 1;
  }
  if (!BuildWindow(view)) return 0;
  view->head.image->current_view = view;
  Qv__FitImageView(view, false);
  view->clear_before_draw = 0;
  Qv_DoMethod(view->head.window, Qv_OpenObject);
  KeepOnScreen(view->head.window, view);
  Qv_DoMethod(view->head.window, Qv_OpenWindow);
  view->window_open = 1;
  if (Qv_ImageBase && Qv_ImageBase->RootImage)
    Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_OpenImageViewWindow, view);
  return 1;
}

void Qv__CloseImageViewWindow(Qv_ImageView *view) {
  if (view->head.window) Qv_DoMethod(view->head.window, Qv_CloseWindow);
  SetOpen(view->head.window, false);
  view->window_open = 0;
}

IPTR Qv__RefitImageView(Qv_ImageView *view) {
  Qv_Image *image = view->head.image;
  if (!view->window_open || !image) return 0;
  view->clear_before_draw = 1;
  Qv__FitImageView(view, false);
  Qv_FullRedrawImage(image);
  return 0;
}

void Qv__DisposeImageViewWindow(Qv_ImageView *view) {
  for (IPTR &entry : view->progress_notify) {
    if (entry) Qv_RemoveNotify(view->image_handle, entry);
    entry = 0;
  }
  const ULONG window = view->head.window;
  ForgetPlacedArea(window);
  if (!window) {
    Qv_DisposeObject(view->status_group);
    view->status_group = 0;
    return;
  }
  if (Qv_ImageBase && Qv_ImageBase->Screen) Qv_DoMethod(Qv_ImageBase->Screen, Qv_Remove, window);
  if (view->window_open) {
    Qv_DoMethod(window, Qv_CloseWindow);
    Qv_SyncWindowObject(window, 2000);
  }
  // The view is a member of the window's tree: take it out first, so that
  // the window's disposal does not dispose it as well.
  if (view->head.virtual_group) Qv_DoMethod(view->head.virtual_group, Qv_Remove, view->head.handle);
  view->head.window = view->head.virtual_group = 0;
  view->window_open = 0;
  view->status_group = view->progress_bar = view->progress_label = 0;
  view->head.box = nullptr;
  Qv_DisposeObject(window);
}
