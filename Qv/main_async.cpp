// Asynchronous calls: a method call put as a message on the port of the
// thread that owns an object, and run there later; and disposal of objects in
// the background.
//
// A message carries its argument words with an explicit count. The classic
// posting form (Qv_DoAsyncMethodA and Root's Qv_PostAsyncMethod) still
// measures its words by the pair rule: the words after the method id are
// read in pairs up to and including the first pair whose second word is 0.
// The variable-argument form counts its words instead, so a 0 at an even
// position no longer cuts a call short.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Qv/main_disposethen.h"
#include "Qv/main_internal.h"

namespace {

// Longest classic word list measured before giving up (not a valid call).
constexpr ULONG kMaxClassicWords = 1u << 16;

// Allocates and queues one message; 1 when queued.
ULONG Post(ULONG object, ULONG methodId, const IPTR *args, ULONG count) {
  // Two zero words follow the arguments, so that a receiver reading the
  // words after a short list reads zeros, never past the block.
  const std::size_t bytes = offsetof(Qv_AsyncMessage, Words) + sizeof(IPTR) * (count + 2);
  auto *message = static_cast<Qv_AsyncMessage *>(std::calloc(1, bytes));
  if (!message) return 0;
  const std::size_t wordBytes = sizeof(IPTR) * count;
  message->Msg.mn_Length = static_cast<UWORD>(wordBytes > 0xFFFF ? 0xFFFF : wordBytes);
  message->Object = Qv_GetTopMostObject(object);
  message->MethodID = methodId;
  message->WordCount = count;
  if (count) std::memcpy(message->Words, args, wordBytes);

  const ULONG rootHandle = Qv_GetRootPart(object);
  Qv_Object *root = Qv_LockObjectInstance(rootHandle);
  if (!root) {
    std::free(message);
    return 0;
  }
  // The port is read and the message queued under one lock, which the
  // owner's thread takes to clear the port before it deletes it.
  std::unique_lock<std::mutex> hold(qv::AsyncPortLock());
  MsgPort *port = root->Box ? root->Box->AsyncPort : nullptr;
  if (port) PutMsg(port, &message->Msg);
  hold.unlock();
  Qv_UnlockObjectInstance(root);
  if (!port) std::free(message);
  return port ? 1 : 0;
}

// The classic measure: words after words[0], in pairs, up to and including
// the first pair whose second word is 0. ~0u when no such pair exists in
// reach.
ULONG ClassicCount(const IPTR *words) {
  if (words[0] == 0) return 0;
  ULONG n = 0;
  while (words[2 + n] != 0) {
    n += 2;
    if (n >= kMaxClassicWords) return ~0u;
  }
  return n + 2;
}

}  // namespace

std::mutex &qv::AsyncPortLock() {
  static std::mutex lock;
  return lock;
}

namespace {

IPTR RunDraw(ULONG target) { return Qv_DoMethod(target, Qv_DrawObject); }

// ---- background disposal -------------------------------------------------

using Clock = std::chrono::steady_clock;
constexpr auto kDisposeDelay = std::chrono::milliseconds(200);

struct Disposer {
  std::mutex lock;
  std::condition_variable wake;
  struct Job {
    ULONG handle;
    Clock::time_point due;
    void (*after)(void *) = nullptr;  // run once the object is gone
    void *data = nullptr;
  };
  std::vector<Job> jobs;
  std::thread worker;
  bool stop = false;
  // A process that ends without stopping the system (a tool that only
  // borrows the classes) still ends the worker: a thread destroyed while
  // it runs would end the process with std::terminate.
  ~Disposer() {
    {
      std::lock_guard<std::mutex> guard(lock);
      stop = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }
};

Disposer &TheDisposer() {
  static Disposer disposer;
  return disposer;
}

void FinishJob() { Qv_EndPendingWork(); }

// Disposes the job's object when no call runs on it; otherwise tries again
// 200 ms later. True when the job is done.
bool TryDispose(ULONG handle) {
  Qv_Object *instance = qv::FindInstance(handle, true, false);
  if (!instance) return true;   // gone meanwhile: nothing to dispose
  // Our own pin is the one call allowed.
  const bool busy = __atomic_load_n(&instance->LockCount, __ATOMIC_SEQ_CST) > 1;
  qv::Unpin(instance);
  if (busy) return false;
  Qv_DisposeObject(handle);
  return true;
}

void DisposerLoop() {
  Disposer &d = TheDisposer();
  std::unique_lock<std::mutex> guard(d.lock);
  while (!d.stop || !d.jobs.empty()) {
    if (d.jobs.empty()) {
      d.wake.wait(guard);
      continue;
    }
    auto earliest = d.jobs.begin();
    for (auto it = d.jobs.begin(); it != d.jobs.end(); ++it) {
      if (it->due < earliest->due) earliest = it;
    }
    const Clock::time_point due = earliest->due;   // the list may change while waiting
    if (Clock::now() < due) {
      d.wake.wait_until(guard, due);
      continue;
    }
    Disposer::Job job = *earliest;
    d.jobs.erase(earliest);
    guard.unlock();
    const bool done = TryDispose(job.handle);
    if (done && job.after) job.after(job.data);
    guard.lock();
    if (done) {
      FinishJob();
    } else {
      job.due = Clock::now() + kDisposeDelay;
      d.jobs.push_back(job);
    }
  }
}

void QueueDisposal(const Disposer::Job &job) {
  Qv_BeginPendingWork();
  Disposer &d = TheDisposer();
  {
    std::lock_guard<std::mutex> guard(d.lock);
    if (!d.worker.joinable()) d.worker = std::thread(DisposerLoop);
    d.jobs.push_back(job);
  }
  d.wake.notify_all();
}

}  // namespace

namespace qv {

// args: the words of a classic call (method id first).
IPTR RootPostAsyncMethod(Qv_Object *root, IPTR *args) {
  if (!args) return 0;
  const ULONG count = ClassicCount(args);
  if (count == ~0u) return 0;
  return Post(root->Handle, static_cast<ULONG>(args[0]), args + 1, count);
}

void StopAsyncDisposer() {
  Disposer &d = TheDisposer();
  {
    std::lock_guard<std::mutex> guard(d.lock);
    d.stop = true;
  }
  d.wake.notify_all();
  if (d.worker.joinable()) d.worker.join();
  std::lock_guard<std::mutex> guard(d.lock);
  d.stop = false;
}

}  // namespace qv

ULONG Qv_DoAsyncMethodA(ULONG object, IPTR *words) {
  if (!object || !words) return 0;
  return static_cast<ULONG>(Qv_DoMethodA(object, Qv_PostAsyncMethod, words));
}

ULONG Qv_DoAsyncMethodN(ULONG object, const IPTR *words, ULONG count) {
  if (!object || !words || count == 0) return 0;
  return Post(object, static_cast<ULONG>(words[0]), words + 1, count - 1);
}

void Qv_FreeAsyncMsg(Qv_AsyncMessage *message) { std::free(message); }

ULONG Qv_RunAsyncMessage(Qv_AsyncMessage *message, ULONG flags) {
  if (!message) return 0;
  const ULONG target = static_cast<ULONG>(message->Words[0]);
  switch (message->MethodID) {
    case Qv_PostAsyncMethod:
      Qv_DoMethodA(target, static_cast<ULONG>(message->Words[1]), &message->Words[2]);
      return 1;
    case Qv_DrawObject:
      if (!(flags & Qv_AsyncImageForms)) return 0;
      RunDraw(target);
      return 1;
    case Qv_DisposeSelf:
      if (!(flags & Qv_AsyncImageForms)) return 0;
      Qv_DisposeObject(target);
      return 1;
    default:
      return 0;
  }
}

ULONG Qv_DrainAsyncPort(MsgPort *port, ULONG flags, Qv_AsyncOwnHandler ownHandler, APTR userData) {
  if (!port) return 0;
  ULONG taken = 0;
  ULONG lastDraw = 0;      // target of the draw message before, 0 after an area redraw
  ULONG skippedDraw = 0;   // a draw skipped since that target was last drawn
  while (Message *m = GetMsg(port)) {
    ++taken;
    auto *message = reinterpret_cast<Qv_AsyncMessage *>(m);
    const bool delivery = message->MethodID == Qv_PostAsyncMethod;
    const ULONG inner = delivery ? static_cast<ULONG>(message->Words[1]) : 0;
    if ((flags & Qv_AsyncCoalesceDraws) && delivery && inner == Qv_DrawObject) {
      const ULONG target = static_cast<ULONG>(message->Words[0]);
      if (target == lastDraw) {
        skippedDraw = target;
      } else {
        if (skippedDraw) RunDraw(skippedDraw);
        skippedDraw = 0;
        lastDraw = target;
        Qv_RunAsyncMessage(message, flags);
      }
    } else {
      if ((flags & Qv_AsyncCoalesceDraws) && delivery && inner == Qv_DrawObjectArea) lastDraw = 0;
      if (!Qv_RunAsyncMessage(message, flags) && ownHandler) ownHandler(message, userData);
    }
    Qv_FreeAsyncMsg(message);
  }
  // A draw that was skipped is made once more when the port is empty.
  if (skippedDraw) RunDraw(skippedDraw);
  return taken;
}

ULONG Qv_AsyncDisposeObject(ULONG object) {
  if (!object) return 0;
  Qv_Object *instance = Qv_LockObjectInstance(object);
  if (!instance) return 0;
  const ULONG before = __atomic_fetch_or(&instance->Flags, Qv_ObjectAsyncDisposePending, __ATOMIC_SEQ_CST);
  Qv_UnlockObjectInstance(instance);
  if (before & Qv_ObjectAsyncDisposePending) return 0;
  QueueDisposal({object, Clock::now() + kDisposeDelay});
  return 0;
}

void Qv_AsyncDisposeObjectThen(ULONG object, void (*after)(void *), void *data) {
  Qv_Object *instance = object ? Qv_LockObjectInstance(object) : nullptr;
  if (!instance) {
    if (after) after(data);
    return;
  }
  __atomic_fetch_or(&instance->Flags, Qv_ObjectAsyncDisposePending, __ATOMIC_SEQ_CST);
  Qv_UnlockObjectInstance(instance);
  // Queued even when a disposal is pending already: this job then finds
  // the object gone and only runs `after`.
  QueueDisposal({object, Clock::now() + kDisposeDelay, after, data});
}
