// The mark and the gate of thread_mark.h: objects of small classes whose
// one method answers the waiting thread, or waits for the test.
#include "tests/support/thread_mark.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Qv/Root.h"
#include "Qv/main.h"
#include "Qv/main_class.h"

namespace testutil {
namespace {

constexpr ULONG kMarkClassID = 0x7F8A0000;
constexpr ULONG kMarkReached = 0x7F8A000A;  // argument: the Mark
constexpr const char *kMarkClassName = "TestThreadMark";

// Two owners, the waiter and the thread that reaches it: the last one to
// let go deletes it (a waiter that gave up leaves it to the thread).
struct Mark {
  std::mutex lock;
  std::condition_variable reached;
  bool done = false;
  std::atomic<int> owners{2};
};

void Release(Mark *mark) {
  if (mark->owners.fetch_sub(1) == 1) delete mark;
}

IPTR DoMark(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id != kMarkReached) return Qv_DoMethodA(obj->SuperHandle, id, args);
  auto *mark = reinterpret_cast<Mark *>(args[0]);
  {
    std::lock_guard<std::mutex> hold(mark->lock);
    mark->done = true;
  }
  mark->reached.notify_all();
  Release(mark);
  return 0;
}

constexpr qv::ClassInfo kMarkInfo{.Name = kMarkClassName,
                                  .Super = "Root",
                                  .ClassID = kMarkClassID,
                                  .InstanceSize = sizeof(Qv_Object),
                                  .Do = DoMark};
using MarkClass = qv::ClassOf<kMarkInfo>;

constexpr ULONG kGateClassID = 0x7F8A0100;
constexpr ULONG kGateWait = 0x7F8A010A;  // argument: the gate's State
constexpr const char *kGateClassName = "TestImageThreadGate";

IPTR DoGate(Qv_Object *obj, ULONG id, IPTR *args);

constexpr qv::ClassInfo kGateInfo{.Name = kGateClassName,
                                  .Super = "Root",
                                  .ClassID = kGateClassID,
                                  .InstanceSize = sizeof(Qv_Object),
                                  .Do = DoGate};
using GateClass = qv::ClassOf<kGateInfo>;

}  // namespace

struct ImageThreadGate::State {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
};

namespace {

IPTR DoGate(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id != kGateWait) return Qv_DoMethodA(obj->SuperHandle, id, args);
  auto *state = reinterpret_cast<ImageThreadGate::State *>(args[0]);
  std::unique_lock<std::mutex> hold(state->lock);
  state->opened.wait_for(hold, std::chrono::seconds(10), [state] { return state->open; });
  return 0;
}

}  // namespace

ImageThreadGate::ImageThreadGate(const Qv_Image *image) : image_(image), state_(new State) {
  if (!image || !GateClass::Init()) return;
  const ULONG object = Qv_CreateObject(kGateClassName);
  if (!object) return;
  if (Qv_DoAsyncImageMethod(image, Qv_PostAsyncMethod, object, kGateWait, reinterpret_cast<IPTR>(state_)))
    object_ = object;
  else
    Qv_DisposeObject(object);
}

ImageThreadGate::~ImageThreadGate() {
  Open();
  // A gate the thread has not passed keeps its object and state: the
  // thread may still come to it.
  if (object_ && !ImageThreadReached(image_, 10000)) return;
  if (object_) Qv_DisposeObject(object_);
  delete state_;
}

void ImageThreadGate::Open() {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->open = true;
  }
  state_->opened.notify_all();
}

bool ImageThreadReached(const Qv_Image *image, int timeoutMs) {
  if (!image || !MarkClass::Init()) return false;
  const ULONG target = Qv_CreateObject(kMarkClassName);
  if (!target) return false;
  auto *mark = new Mark;
  if (!Qv_DoAsyncImageMethod(image, Qv_PostAsyncMethod, target, kMarkReached, reinterpret_cast<IPTR>(mark))) {
    delete mark;
    Qv_DisposeObject(target);
    return false;
  }
  bool done;
  {
    std::unique_lock<std::mutex> hold(mark->lock);
    done = mark->reached.wait_for(hold, std::chrono::milliseconds(timeoutMs), [mark] { return mark->done; });
  }
  Release(mark);
  // A mark not reached keeps its object: the thread may still call it.
  if (done) Qv_DisposeObject(target);
  return done;
}

}  // namespace testutil
