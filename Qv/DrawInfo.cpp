// The drawing context of a window: set-up, the queue of redraws asked for
// on other threads, and measuring.
#include "Qv/DrawInfo.h"

#include "Qv/main.h"
#include "host/windows/windows.h"

#include <cstring>
#include <mutex>
#include <new>

// Lets only the window's own task draw, and turns lock attempts by other tasks into redraw
// requests. Such a request is first posted to the Window object; if there is none or it refuses
// the post, the request goes into the queue here and the hook is called. Qv_TakeRedrawRequests
// empties that queue in one step. A successful lock must be paired with an unlock for the same
// object, because the replaced clip region is kept in that object's box.
struct Qv_RedrawQueue {
  std::mutex lock;  // innermost: held only to add or take requests
  std::vector<Qv_RedrawRequest> requests;
};

namespace {

// Whole-object requests match whatever their coordinates; areas must agree in all four numbers.
// Areas of 10 x 10 and 10 x 12 at the same corner therefore both stay queued.
bool SameRequest(const Qv_RedrawRequest &a, const Qv_RedrawRequest &b) {
  return a.object == b.object && a.method == b.method &&
         (a.method == QvREDRAW_Object ||
          (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height));
}

}  // namespace

BOOL Qv_InitDrawInfo(Qv_DrawInfo *di) {
  // Clears windowTask too, and while that is null the lock does not compare tasks. Any queue
  // pointer already in the record is overwritten, so clean up before calling this again.
  std::memset(di, 0, sizeof(*di));
  di->redraws = new (std::nothrow) Qv_RedrawQueue;
  return di->redraws != nullptr;
}

void Qv_CleanupDrawInfo(Qv_DrawInfo *di) {
  if (!di) return;
  delete di->redraws;
  // With the pointer null, a second cleanup does nothing and later requests get FALSE.
  di->redraws = nullptr;
}

BOOL Qv_QueueRedraw(Qv_DrawInfo *di, const Qv_RedrawRequest &request) {
  if (!di || !di->redraws) return FALSE;
  {
    std::lock_guard<std::mutex> lock(di->redraws->lock);
    auto &queue = di->redraws->requests;
    bool queued = false;
    for (const Qv_RedrawRequest &r : queue) queued |= SameRequest(r, request);
    if (!queued) {
      try {
        queue.push_back(request);
      } catch (const std::bad_alloc &) {
        // Leaves before the hook, so the window is not woken for a request that was not stored.
        return FALSE;
      }
    }
  }
  // Called after the mutex is released, so a hook that takes the requests itself does not
  // deadlock. It also runs when the request was already queued.
  if (di->redrawHook) di->redrawHook(di, di->redrawHookData);
  return TRUE;
}

std::vector<Qv_RedrawRequest> Qv_TakeRedrawRequests(Qv_DrawInfo *di) {
  std::vector<Qv_RedrawRequest> taken;
  if (!di || !di->redraws) return taken;
  std::lock_guard<std::mutex> lock(di->redraws->lock);
  // Swapping holds the mutex only briefly and leaves an empty queue, so each request is handed out
  // once.
  taken.swap(di->redraws->requests);
  return taken;
}

LONG Qv_GetWidestCharWidth(Qv_DrawInfo *di) {
  if (!di || !di->rp) return 0;
  return TextLength(di->rp, "W", 1);
}

namespace {

Qv_ObjectBox *BoxOf(ULONG object) {
  return object ? Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)) : nullptr;
}

Qv_DrawInfo *DrawInfoOf(ULONG object) { return Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(object, Qv_GetDrawInfo)); }

// A redraw asked for on a thread that is not the window's.
void QueueForeignRedraw(Qv_DrawInfo *di, ULONG object, LONG x, LONG y, LONG width, LONG height) {
  // Both sizes must be 0: a width of 0 with a height of 5 still counts as an area.
  const bool whole = width == 0 && height == 0;
  const ULONG target = whole ? Qv_GetTopMostObject(object) : object;
  const ULONG window = static_cast<ULONG>(di->windowObject);
  if (window) {
    ULONG posted = whole ? Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, target, Qv_DrawObject, 0, 0, 0, 0)
                         : Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, object, Qv_DrawObjectArea, 0, 0x10118, x,
                                            0x10122, y, 0x10118, width, 0x10122, height, 0);
    if (posted) return;
  }
  Qv_RedrawRequest request{target, whole ? QvREDRAW_Object : QvREDRAW_Area, x, y, width, height};
  // A caller may pass a position with a zero size; it means nothing for the whole object.
  if (whole) request.x = request.y = request.width = request.height = 0;
  Qv_QueueRedraw(di, request);
}

}  // namespace

Qv_DrawInfo *Qv_LockDrawInfoAreaDebug(ULONG object, LONG x, LONG y, LONG width, LONG height, const char *file,
                                      LONG line) {
  Qv_ObjectBox *box = BoxOf(object);
  // Tested before the task, so a hidden object does not queue a redraw from another thread either.
  if (!box || (box->Flags & Qv_BoxHidden)) return nullptr;
  Qv_DrawInfo *di = DrawInfoOf(object);
  if (!di) return nullptr;
  if (di->windowTask && FindTask(nullptr) != di->windowTask) {
    QueueForeignRedraw(di, object, x, y, width, height);
    return nullptr;
  }
  if (!di->lock) return nullptr;
  if (!Qv_ObtainSemaphoreDebug(di->lock, 0, file, line)) {
    __atomic_add_fetch(&di->refusedLocks, 1, __ATOMIC_RELAXED);  // other threads may be refused at once
    return nullptr;
  }
  if (!di->rp || !di->window) {
    // The caller gets null and will not unlock, so the semaphore has to be given back here.
    Qv_ReleaseSemaphoreDebug(di->lock, file, line);
    return nullptr;
  }
  if (di->rp->Layer) box->SavedClipRegion = InstallClipRegion(di->rp->Layer, box->ClipRegion);
  di->holder = box;
  return di;
}

void Qv_UnlockDrawInfoDebug(ULONG object, const char *file, LONG line) {
  Qv_ObjectBox *box = BoxOf(object);
  Qv_DrawInfo *di = box ? DrawInfoOf(object) : nullptr;
  if (!di || !di->lock) return;
  if (box->Flags & Qv_BoxHidden) {
    Qv_ReleaseSemaphoreDebug(di->lock, file, line);
    return;
  }
  if (box->ClipRegion && di->rp && di->rp->Layer) InstallClipRegion(di->rp->Layer, box->SavedClipRegion);
  Qv_ReleaseSemaphoreDebug(di->lock, file, line);
  Qv_FlushRastPort(di->rp);
}

Qv_DrawInfo *Qv_LockDrawInfoForInspection(ULONG object) {
  // The object's own DrawInfo serves only as a test; the one returned is the shared measuring
  // DrawInfo.
  if (!object || !DrawInfoOf(object) || !Qv_GlobalDataPtr) return nullptr;
  return Qv_GlobalDataPtr->MeasureDrawInfo;
}

void Qv_UnlockDrawInfoForInspection(ULONG) {}

// The frame sizes of the last framed window, as the windowing layer keeps
// them.
ULONG Qv_GetWindowLayoutInfo(Screen *, Qv_WindowLayoutInfo *info) {
  // The call takes left, right, top, bottom, while the struct is laid out left, top, right,
  // bottom; keep the arguments in the call's order.
  Qv_GetWindowBorderSizes(&info->borderLeft, &info->borderRight, &info->borderTop, &info->borderBottom);
  return 1;
}
