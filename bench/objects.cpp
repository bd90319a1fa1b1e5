// Object system costs: a method through a chain of three classes, a
// notification delivered to a target, and a queued call run on another thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Qv/main.h"

namespace {

constexpr ULONG kOuterClassID = 0x7D00000;
constexpr ULONG kMiddleClassID = 0x7D10000;
constexpr ULONG kBump = 0x7D0000A;   // outer method: counts
constexpr ULONG kStop = 0x7D00014;
constexpr ULONG kPeek = 0x7D0001E;  // outer method: answers 1, touches nothing shared

std::atomic<long> gBumps{0};

IPTR DoOuter(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == kPeek) return 1;
  if (id == kBump) {
    gBumps.fetch_add(1, std::memory_order_relaxed);
    return 1;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kMiddleInfo{.Name = "BenchMiddle",
                                    .Super = "Root",
                                    .ClassID = kMiddleClassID,
                                    .InstanceSize = sizeof(Qv_Object),
                                    .Do = Qv_DoPassThroughMethod};
constexpr qv::ClassInfo kOuterInfo{.Name = "BenchOuter",
                                   .Super = "BenchMiddle",
                                   .ClassID = kOuterClassID,
                                   .InstanceSize = sizeof(Qv_Object),
                                   .Do = DoOuter};

void Start() {
  Qv_Init();
  qv::ClassOf<kMiddleInfo>::Init();
  qv::ClassOf<kOuterInfo>::Init();
}

// A Root method called on the outer object: three dispatchers run.
void BM_DoMethodThroughThreeClasses(benchmark::State &state) {
  Start();
  const ULONG obj = Qv_CreateObject("BenchOuter", Qv_SetUserData, 7);
  IPTR args[2] = {0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(Qv_DoMethodA(obj, Qv_GetUserData, args));
  Qv_DisposeObject(obj);
  Qv_CleanUp();
}
BENCHMARK(BM_DoMethodThroughThreeClasses);

// Dispatch from 1, 4 and 8 threads at once: each thread calls a method of
// its own object, and then all call the same object (one shared lock
// count). The handle look-up takes the table lock, so this shows what that
// lock costs when threads meet.
void BM_DispatchOwnObjectFromThreads(benchmark::State &state) {
  Start();
  const ULONG obj = Qv_CreateObject("BenchOuter");
  IPTR args[2] = {0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(Qv_DoMethodA(obj, kPeek, args));
  Qv_DisposeObject(obj);
  Qv_CleanUp();
}
BENCHMARK(BM_DispatchOwnObjectFromThreads)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

ULONG gShared = 0;
void BM_DispatchSharedObjectFromThreads(benchmark::State &state) {
  if (state.thread_index() == 0) {
    Start();
    gShared = Qv_CreateObject("BenchOuter");
  }
  IPTR args[2] = {0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(Qv_DoMethodA(gShared, kPeek, args));
  if (state.thread_index() == 0) {
    Qv_DisposeObject(gShared);
    Qv_CleanUp();
  }
}
BENCHMARK(BM_DispatchSharedObjectFromThreads)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The reference: the same class dispatcher called through its pointer,
// without the handle look-up and the pin.
void BM_DispatcherCalledDirectly(benchmark::State &state) {
  Start();
  const ULONG obj = Qv_CreateObject("BenchOuter");
  Qv_Object *instance = Qv_GetObjectInstance(obj);
  Qv_DispatchFunc volatile dispatch = instance->Class->Do;
  IPTR args[2] = {0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(dispatch(instance, kPeek, args));
  Qv_DisposeObject(obj);
  Qv_CleanUp();
}
BENCHMARK(BM_DispatcherCalledDirectly)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// One firing of an attribute with one entry: the target's method runs.
void BM_NotificationToTarget(benchmark::State &state) {
  Start();
  const ULONG source = Qv_CreateObject("BenchOuter");
  const ULONG target = Qv_CreateObject("BenchOuter");
  Qv_AddNotify(source, 0x7D00100, Qv_EveryValue, target, 2, Qv_SetUserData, Qv_TriggerValue);
  IPTR value = 0;
  for (auto _ : state) Qv_DoNotify(source, 0x7D00100, ++value);
  if (Qv_DoMethod(target, Qv_GetUserData) != value) state.SkipWithError("notification lost");
  Qv_DisposeObject(source);
  Qv_DisposeObject(target);
  Qv_CleanUp();
}
BENCHMARK(BM_NotificationToTarget);

// Calls queued to an owner thread that runs them; the time per call covers
// posting and running (the loop ends when the owner has run them all).
void BM_QueuedCallRunOnOwnerThread(benchmark::State &state) {
  Start();
  const ULONG window = Qv_CreateObject("BenchOuter");
  const ULONG gadget = Qv_CreateObject("BenchOuter");
  std::atomic<bool> ready{false}, stopped{false};
  std::thread owner([&] {
    MsgPort *port = CreateMsgPort();
    Qv_DoMethod(window, Qv_SetAsyncPort, port);
    ready = true;
    auto onOwn = [](Qv_AsyncMessage *m, APTR user) {
      if (m->MethodID == kStop) *static_cast<std::atomic<bool> *>(user) = true;
    };
    while (!stopped) {
      WaitPort(port);
      Qv_DrainAsyncPort(port, 0, onOwn, &stopped);
    }
    Qv_DoMethod(window, Qv_SetAsyncPort, 0);
    DeleteMsgPort(port);
  });
  while (!ready) std::this_thread::yield();
  const long before = gBumps.load();
  long posted = 0;
  for (auto _ : state) {
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, gadget, kBump, 0, 0);
    ++posted;
  }
  while (gBumps.load() - before < posted) std::this_thread::yield();
  Qv_DoAsyncMethod(window, kStop, 0, 0);
  owner.join();
  Qv_DisposeObject(window);
  Qv_DisposeObject(gadget);
  Qv_CleanUp();
}
BENCHMARK(BM_QueuedCallRunOnOwnerThread)->UseRealTime();

}  // namespace
