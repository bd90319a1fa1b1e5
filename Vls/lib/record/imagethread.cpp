// The image thread: every top-level image runs its posted method calls on a
// thread of its own, in posting order. The thread makes the image's message
// port, makes it the async port of the image object and serves it until it
// is asked to stop.
//
// Start and stop. Qv__StartImageThread starts the thread and waits until it
// has made its port (or ended without one); Qv__StopImageThread sends the
// stop signal and waits until the entry has returned. Both meet on the
// thread's join record (mutex, condition, task, port-ready and done flags);
// the stop signal is sent only while the entry is known to be running, so
// the task record it goes to is alive.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageinternal.h"

namespace {

struct ImageThreadState {
  std::mutex mutex;
  std::condition_variable cond;
  Task *task = nullptr;
  bool port_ready = false;  // the entry made its port, or gave up
  bool done = false;        // the entry has returned
  // A refix that gave way to a waiting call and is still owed: of the
  // layer named, or of the current paint layer (which covers every other).
  bool refix_owed = false;
  Qv_Image *refix_layer = nullptr;
};

ImageThreadState *StateOf(Qv_Image *image) {
  return static_cast<ImageThreadState *>(image->thread_state);
}

void PublishPort(Qv_Image *image, MsgPort *port) {
  ImageThreadState *state = StateOf(image);
  if (!state) {
    image->port = port;
    return;
  }
  std::lock_guard<std::mutex> hold(state->mutex);
  image->port = port;
  state->port_ready = true;
  state->cond.notify_all();
}

// The process entry: the image is the process's user data.
void ImageThreadMain() {
  auto *self = static_cast<Process *>(FindTask(nullptr));
  auto *image = reinterpret_cast<Qv_Image *>(self->pr_UserData);
  ImageThreadEntry(image);
  ImageThreadState *state = StateOf(image);
  std::lock_guard<std::mutex> hold(state->mutex);
  state->port_ready = true;
  state->done = true;
  state->cond.notify_all();
}

bool StopRequested() { return (SetSignal(0, 0) & QvSIGF_Stop) != 0; }

void RunMessage(Qv_Image *image, Qv_AsyncMessage *msg) {
  IPTR *args = msg->Words;
  const ULONG method = msg->MethodID;
  switch (method) {
    case Qv_DisposeSelf:
      Qv_DisposeObject(ULONG(args[0]));
      break;
    case Qv_DrawObject:
      if (args[0]) Qv_DoMethodA(ULONG(args[0]), Qv_DrawObject, args + 1);
      break;
    case Qv_PostAsyncMethod:
      Qv_DoMethodA(ULONG(args[0]), ULONG(args[1]), args + 2);
      break;
    default:
      // The last of several queued refixes brings the preview up to date.
      if (method == Qv_RefixLayer && image->current_layer && !Qv_CheckImageMsgPort(image) &&
          Qv__ImagePreviewHook)
        Qv__ImagePreviewHook(image);
      Qv_DoMethodA(msg->Object, method, args);
      break;
  }
}

}  // namespace

void (*Qv__ImagePreviewHook)(Qv_Image *image) = Qv_ProcessImageForPreview;

namespace {

// Takes the owed refix, if any, off the record: whether one was owed, and
// its layer in `layer`.
bool TakeOwedRefix(Qv_Image *image, Qv_Image **layer) {
  ImageThreadState *state = StateOf(image);
  if (!state) return false;
  std::lock_guard<std::mutex> hold(state->mutex);
  if (!state->refix_owed) return false;
  *layer = state->refix_layer;
  state->refix_owed = false;
  state->refix_layer = nullptr;
  return true;
}

// Runs the refix owed once the port is empty: the last of a run of calls
// may leave nothing to redraw itself (a colour already given by the call
// before it). A refix cut short again is owed again.
void RunOwedRefix(Qv_Image *image) {
  Qv_Image *layer = nullptr;
  if (Qv_CheckImageMsgPort(image) || !TakeOwedRefix(image, &layer)) return;
  if (image->current_layer && Qv__ImagePreviewHook) Qv__ImagePreviewHook(image);
  Qv_DoImageMethod(image, Qv_RefixLayer, layer);
}

}  // namespace

void ImageThreadEntry(Qv_Image *image) {
  MsgPort *port = CreateMsgPort();
  if (!port) {
    PublishPort(image, nullptr);
    return;
  }
  Qv_DoMethod(Qv_GetImageHandle(image), Qv_SetAsyncPort, port);
  PublishPort(image, port);

  const ULONG port_mask = 1u << port->mp_SigBit;
  for (;;) {
    const ULONG received = Wait(port_mask | QvSIGF_Stop);
    if (received & QvSIGF_Stop) break;
    bool stop = false;
    while (Message *message = GetMsg(port)) {
      RunMessage(image, reinterpret_cast<Qv_AsyncMessage *>(message));
      Qv_FreeAsyncMsg(reinterpret_cast<Qv_AsyncMessage *>(message));
      // Calls queued behind a stop request are freed unrun.
      if (StopRequested()) {
        stop = true;
        break;
      }
    }
    if (stop) break;
    RunOwedRefix(image);
  }

  // Nothing may be posted to the port from here on.
  Qv_DoMethod(Qv_GetImageHandle(image), Qv_SetAsyncPort, 0);
  PublishPort(image, nullptr);
  while (Message *message = GetMsg(port)) Qv_FreeAsyncMsg(reinterpret_cast<Qv_AsyncMessage *>(message));
  DeleteMsgPort(port);
}

BOOL Qv__StartImageThread(Qv_Image *image) {
  if (!image) return FALSE;
  if (image->port) return TRUE;
  auto *state = new ImageThreadState;
  image->thread_state = state;
  std::unique_lock<std::mutex> hold(state->mutex);
  // 16 KiB asked; the host layer raises it to the platform's minimum.
  Process *process = CreateNewProcTags(QvNP_Entry, ImageThreadMain, QvNP_Name, "Image Thread",
                                       QvNP_StackSize, 16384, QvNP_UserData, image, QvTAG_Done);
  if (!process) {
    hold.unlock();
    image->thread_state = nullptr;
    delete state;
    return FALSE;
  }
  state->task = process;
  // The thread either makes its port or ends; either wakes us.
  state->cond.wait(hold, [state] { return state->port_ready; });
  const bool ok = image->port != nullptr;
  hold.unlock();
  if (!ok) Qv__StopImageThread(image);
  return ok ? TRUE : FALSE;
}

void Qv__InterruptImageThread(Qv_Image *image) {
  ImageThreadState *state = image ? StateOf(image) : nullptr;
  if (!state) return;
  std::lock_guard<std::mutex> hold(state->mutex);
  if (!state->done) Signal(state->task, QvSIGF_Stop);
}

void Qv__StopImageThread(Qv_Image *image) {
  ImageThreadState *state = image ? StateOf(image) : nullptr;
  if (!state) return;
  {
    std::unique_lock<std::mutex> hold(state->mutex);
    if (!state->done) Signal(state->task, QvSIGF_Stop);
    state->cond.wait(hold, [state] { return state->done; });
  }
  image->thread_state = nullptr;
  delete state;
}

void Qv__OweImageRefix(Qv_Image *image, Qv_Image *layer) {
  ImageThreadState *state = image ? StateOf(image) : nullptr;
  if (!state) return;
  std::lock_guard<std::mutex> hold(state->mutex);
  if (state->refix_owed && state->refix_layer != layer) layer = nullptr;
  state->refix_owed = true;
  state->refix_layer = layer;
  // The thread wakes to run it, also when it took the waiting call before
  // this was owed (a refix run on another thread).
  MsgPort *port = image->port;
  if (!state->done && port) Signal(state->task, 1u << port->mp_SigBit);
}

void Qv__ImageRefixDone(Qv_Image *image, Qv_Image *layer) {
  ImageThreadState *state = image ? StateOf(image) : nullptr;
  if (!state) return;
  std::lock_guard<std::mutex> hold(state->mutex);
  if (!layer || state->refix_layer == layer) {
    state->refix_owed = false;
    state->refix_layer = nullptr;
  }
}

BOOL Qv_CheckImageMsgPort(Qv_Image *image) {
  if (!image) return FALSE;
  MsgPort *port = image->port;
  if (!port) return FALSE;
  Forbid();
  const bool waiting = !IsListEmpty(&port->mp_MsgList);
  Permit();
  return waiting ? TRUE : FALSE;
}
