#include "image_thread_testutil.h"

#include <condition_variable>
#include <mutex>

#include "Vls/lib/record/image.h"

namespace imagethread {
namespace {

struct Heard {
  std::mutex mutex;
  std::condition_variable cond;
  bool done = false;
};

void OnMarker(IPTR user, ULONG, ULONG, IPTR *) {
  auto *heard = reinterpret_cast<Heard *>(user);
  std::lock_guard<std::mutex> hold(heard->mutex);
  heard->done = true;
  heard->cond.notify_all();
}

}  // namespace

// A spare layer record served by the image's thread changes its opacity
// when the marker call comes through; the change notifies.
bool Drain(Qv_Image *image, std::chrono::milliseconds limit) {
  MsgPort *port = image ? image->port.load() : nullptr;
  if (!port) return false;
  auto *marker = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_PaintLayer, QvTAG_Done));
  if (!marker) return false;
  Heard heard;
  bool done = false;
  if (Qv_AllocImage(marker, 1, 1, 8, 0)) {
    const ULONG handle = Qv_GetImageHandle(marker);
    Qv_DoMethod(handle, Qv_SetAsyncPort, port);
    Qv_AddCallBackNotify(handle, Qv_SetLayerTransparency, Qv_EveryValue, OnMarker, reinterpret_cast<IPTR>(&heard));
    if (Qv_DoAsyncMethod(handle, Qv_SetLayerTransparency, 50) == 1) {
      std::unique_lock<std::mutex> hold(heard.mutex);
      done = heard.cond.wait_for(hold, limit, [&] { return heard.done; });
    }
  }
  // Disposal waits for a call still running on the marker, so the
  // notification never outlives `heard`.
  Qv_DisposeImageObject(marker);
  return done;
}

}  // namespace imagethread
