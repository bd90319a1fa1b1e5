// The drawing context of a window: set-up, the queue of redraws asked for
// on other threads, and measuring.
#include "Qv/DrawInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

struct Qv_RedrawQueue {
  std::mutex lock;  // innermost: held only to add or take requests
  std::vector<Qv_RedrawRequest> requests;
};

namespace {

std::atomic<Qv_DrawInfo *> gMeasuring{nullptr};

bool SameRequest(const Qv_RedrawRequest &a, const Qv_RedrawRequest &b) {
  return a.object == b.object && a.method == b.method &&
         (a.method == QvREDRAW_Object ||
          (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height));
}

}  // namespace

BOOL Qv_InitDrawInfo(Qv_DrawInfo *di) {
  std::memset(di, 0, sizeof(*di));
  di->redraws = new (std::nothrow) Qv_RedrawQueue;
  return di->redraws != nullptr;
}

void Qv_CleanupDrawInfo(Qv_DrawInfo *di) {
  if (!di) return;
  delete di->redraws;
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
        return FALSE;
      }
    }
  }
  if (di->redrawHook) di->redrawHook(di, di->redrawHookData);
  return TRUE;
}

std::vector<Qv_RedrawRequest> Qv_TakeRedrawRequests(Qv_DrawInfo *di) {
  std::vector<Qv_RedrawRequest> taken;
  if (!di || !di->redraws) return taken;
  std::lock_guard<std::mutex> lock(di->redraws->lock);
  taken.swap(di->redraws->requests);
  return taken;
}

void Qv_SetMeasuringDrawInfo(Qv_DrawInfo *di) { gMeasuring = di; }

Qv_DrawInfo *Qv_GetMeasuringDrawInfo() { return gMeasuring; }

LONG Qv_GetWidestCharWidth(Qv_DrawInfo *di) {
  if (!di || !di->rp) return 0;
  return TextLength(di->rp, "W", 1);
}
