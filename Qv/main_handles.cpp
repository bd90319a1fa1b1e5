// Object handles: the handle table, instance allocation, look-up and pinning.
//
// A handle is a plain index into the table. Handles start at 1024, grow by
// one per object and are never given again, so a handle names one object for
// the whole run: a stale handle finds an empty slot, never another object.
// The table starts with 16000 slots and grows by 8000. It is a directory of
// chunks of 8000 slots: growing adds a chunk (and, now and then, copies the
// directory of chunk pointers), never copies the slots, so a growth costs
// the same at the millionth object as at the first.
//
// Lock order: the table lock is a leaf: nothing else is taken while it is
// held, and it is never held while a method runs. The dispose lock (below) is
// a leaf as well.
//
// Pinning: a call pins the instance (header LockCount + 1 and a reference on
// its memory) under the table lock, so a pin can never reach a freed
// instance. Each thread keeps the list of the pins it holds, so that a
// disposal can tell its own calls (which it must not wait for) from those of
// other threads.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Qv/main_waitrule.h"
#include "Qv/main_internal.h"

namespace qv {
namespace {

constexpr ULONG kFirstHandle = 1024;
constexpr ULONG kInitialSlots = 16000;
constexpr ULONG kGrowSlots = 8000;

constexpr ULONG kChunkSlots = kGrowSlots;
static_assert(kInitialSlots % kChunkSlots == 0);

struct HandleTable {
  std::mutex lock;
  Qv_Object ***chunks = nullptr;   // chunkCount chunks of kChunkSlots slots
  ULONG chunkCount = 0;
  ULONG chunkCapacity = 0;         // entries of the directory
  ULONG size = 0;                  // chunkCount x kChunkSlots
  ULONG next = kFirstHandle;

  Qv_Object *&Slot(ULONG handle) { return chunks[handle / kChunkSlots][handle % kChunkSlots]; }
};

HandleTable &Table() {
  static HandleTable table;
  return table;
}

// Disposers wait here for the calls of other threads to end.
std::mutex &DisposeLock() {
  static std::mutex lock;
  return lock;
}
std::condition_variable &DisposeCondition() {
  static std::condition_variable condition;
  return condition;
}

// The pins this thread holds, innermost last. The first kInlinePins live in
// the thread's static TLS block (no constructor, no look-up call); deeper
// nesting spills into a heap array that a guard object frees at thread exit.
constexpr ULONG kInlinePins = 64;
struct PinList {
  const Qv_Object *inlinePins[kInlinePins];
  ULONG count;
  const Qv_Object **spill;   // entries from kInlinePins on
  ULONG spillCapacity;
};
__attribute__((tls_model("initial-exec"))) thread_local PinList tPins;

struct SpillGuard {
  ~SpillGuard() {
    std::free(tPins.spill);
    tPins.spill = nullptr;
    tPins.spillCapacity = 0;
  }
};

const Qv_Object *&PinAt(ULONG i) {
  return i < kInlinePins ? tPins.inlinePins[i] : tPins.spill[i - kInlinePins];
}

void PushPin(const Qv_Object *instance) {
  const ULONG i = tPins.count;
  if (i >= kInlinePins && i - kInlinePins >= tPins.spillCapacity) {
    static thread_local SpillGuard guard;   // frees the spill array at thread exit
    (void)guard;
    const ULONG capacity = tPins.spillCapacity ? tPins.spillCapacity * 2 : 64;
    auto *grown = static_cast<const Qv_Object **>(std::realloc(tPins.spill, capacity * sizeof(Qv_Object *)));
    if (!grown) std::abort();   // a call nesting this deep cannot go on safely
    tPins.spill = grown;
    tPins.spillCapacity = capacity;
  }
  PinAt(i) = instance;
  tPins.count = i + 1;
}

// Forgets the most recent pin of the instance.
void PopPin(const Qv_Object *instance) {
  for (ULONG i = tPins.count; i-- > 0;) {
    if (PinAt(i) != instance) continue;
    for (ULONG j = i; j + 1 < tPins.count; ++j) PinAt(j) = PinAt(j + 1);
    --tPins.count;
    return;
  }
}

__attribute__((tls_model("initial-exec"))) thread_local char tToken;

void PublishTableState(const HandleTable &table) {
  if (Qv_GlobalDataPtr) {
    Qv_GlobalDataPtr->NextHandle = table.next;
    Qv_GlobalDataPtr->HandleTableSize = table.size;
  }
}

// Grows the table so that `handle` fits; false when memory runs out (the
// table stays as it was). Called under the table lock.
bool GrowFor(HandleTable &table, ULONG handle) {
  while (handle >= table.size) {
    if (table.chunkCount == table.chunkCapacity) {
      const ULONG capacity = table.chunkCapacity ? table.chunkCapacity * 2 : 64;
      auto **directory = static_cast<Qv_Object ***>(std::realloc(table.chunks, capacity * sizeof(Qv_Object **)));
      if (!directory) return false;
      table.chunks = directory;
      table.chunkCapacity = capacity;
    }
    auto **chunk = static_cast<Qv_Object **>(std::calloc(kChunkSlots, sizeof(Qv_Object *)));
    if (!chunk) return false;
    table.chunks[table.chunkCount++] = chunk;
    table.size += kChunkSlots;
  }
  return true;
}

void ReleaseMemory(ObjectLife *life) {
  life->~ObjectLife();
  std::free(life);
}

void DropRef(ObjectLife *life) {
  if (life->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) ReleaseMemory(life);
}

}  // namespace

const void *ThisThreadToken() { return &tToken; }

LONG OwnPins(const Qv_Object *instance) {
  LONG count = 0;
  for (ULONG i = 0; i < tPins.count; ++i) count += PinAt(i) == instance;
  return count;
}

Qv_Object *FindInstance(ULONG handle, bool pin, bool report) {
  if (handle == 0) return nullptr;
  const char *problem = nullptr;
  Qv_Object *instance = nullptr;
  {
    HandleTable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (handle <= 2 || handle >= table.next || handle >= table.size) {
      problem = "Tried to access illegal object";
    } else {
      instance = table.Slot(handle);
      if (instance) {
        ObjectLife *life = LifeOf(instance);
        // An object whose disposal has begun answers only the disposing thread.
        if ((life->State.load(std::memory_order_acquire) & kLifeDisposing) &&
            life->Disposer.load(std::memory_order_relaxed) != ThisThreadToken()) {
          instance = nullptr;
        }
      }
      if (!instance) {
        problem = "Tried to access freed object";
      } else if (pin) {
        LifeOf(instance)->Refs.fetch_add(1, std::memory_order_relaxed);
        __atomic_add_fetch(&instance->LockCount, 1, __ATOMIC_SEQ_CST);
      }
    }
  }
  if (problem) {
    if (report) Warn("Warning", problem);
    return nullptr;
  }
  if (pin) PushPin(instance);
  return instance;
}

void Unpin(Qv_Object *instance) {
  PopPin(instance);
  ObjectLife *life = LifeOf(instance);
  __atomic_sub_fetch(&instance->LockCount, 1, __ATOMIC_SEQ_CST);
  if (life->State.load(std::memory_order_seq_cst) & kLifeWaiter) {
    std::lock_guard<std::mutex> guard(DisposeLock());
    DisposeCondition().notify_all();
  }
  DropRef(life);
}

Qv_Object *BeginDisposal(ULONG handle) {
  if (handle == 0) return nullptr;
  Qv_Object *instance = nullptr;
  bool illegal = false;
  {
    HandleTable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (handle <= 2 || handle >= table.next || handle >= table.size) {
      illegal = true;
    } else if ((instance = table.Slot(handle)) != nullptr) {
      ObjectLife *life = LifeOf(instance);
      if (life->State.fetch_or(kLifeDisposing, std::memory_order_acq_rel) & kLifeDisposing) {
        return nullptr;   // someone disposes it already (or this thread, from inside)
      }
      life->Disposer.store(ThisThreadToken(), std::memory_order_relaxed);
      life->Refs.fetch_add(1, std::memory_order_relaxed);
      __atomic_add_fetch(&instance->LockCount, 1, __ATOMIC_SEQ_CST);
    }
  }
  if (!instance) {
    Warn("Warning", illegal ? "Tried to access illegal object" : "Tried to access freed object");
    return nullptr;
  }
  PushPin(instance);
  return instance;
}

void WaitForOtherCalls(Qv_Object *instance) {
  // Our own pins include the one BeginDisposal took.
  const LONG own = OwnPins(instance);
  ObjectLife *life = LifeOf(instance);
  auto othersRunning = [&] { return __atomic_load_n(&instance->LockCount, __ATOMIC_SEQ_CST) > own; };
  if (!othersRunning()) return;
  Qv_CheckMayWaitForThread("a disposal waiting for calls on other threads");
  life->State.fetch_or(kLifeWaiter, std::memory_order_seq_cst);
  std::unique_lock<std::mutex> guard(DisposeLock());
  // A disposal that waits long is most likely a call on the object waiting
  // for this thread: say so once, so that the hang can be found.
  if (!DisposeCondition().wait_for(guard, std::chrono::seconds(5), [&] { return !othersRunning(); })) {
    std::fprintf(stderr, "Qv_DisposeObject: object %u still has calls running on other threads\n",
                 static_cast<unsigned>(instance->Handle));
    DisposeCondition().wait(guard, [&] { return !othersRunning(); });
  }
}

void ResetHandleTable() {
  HandleTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Handles stay unique for the life of the process: a restart of the system
  // keeps counting where it stopped.
  if (!table.chunks) {
    table.next = kFirstHandle;
    GrowFor(table, kInitialSlots - 1);
  }
  PublishTableState(table);
}

void FreeHandleTable() {
  // Live objects keep their slots: the table lives as long as the process.
  HandleTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  PublishTableState(table);
}

}  // namespace qv

using namespace qv;

void *Qv_AllocObjectMem(Qv_Class *cl) {
  if (!cl || cl->InstanceSize < sizeof(Qv_Object)) return nullptr;
  void *block = std::calloc(1, sizeof(ObjectLife) + cl->InstanceSize);
  if (!block) return nullptr;
  auto *life = new (block) ObjectLife{};
  life->Refs.store(1, std::memory_order_relaxed);
  auto *instance = reinterpret_cast<Qv_Object *>(static_cast<char *>(block) + sizeof(ObjectLife));
  instance->Class = cl;
  instance->Flags = Qv_ObjectInConstruction;

  HandleTable &table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // Out of handles or out of memory for a larger table: nothing is used up.
  if (table.next == 0xFFFFFFFFu || !GrowFor(table, table.next)) {
    ReleaseMemory(life);
    return nullptr;
  }
  instance->Handle = table.next++;
  table.Slot(instance->Handle) = instance;
  PublishTableState(table);
  return instance;
}

void Qv_FreeObjectMem(void *instance) {
  if (!instance) return;
  auto *object = static_cast<Qv_Object *>(instance);
  ObjectLife *life = LifeOf(object);
  if (life->State.fetch_or(kLifeFreed, std::memory_order_acq_rel) & kLifeFreed) return;
  {
    HandleTable &table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (object->Handle < table.size && table.Slot(object->Handle) == object) {
      table.Slot(object->Handle) = nullptr;
    }
  }
  DropRef(life);
}

Qv_Object *Qv_GetObjectInstance(ULONG handle) { return FindInstance(handle, false, true); }

Qv_Object *Qv_LockObjectInstance(ULONG handle) { return FindInstance(handle, true, true); }

void Qv_UnlockObjectInstance(Qv_Object *instance) {
  if (instance) Unpin(instance);
}

LONG Qv_InterlockedIncrement(LONG *counter) {
  return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

LONG Qv_InterlockedDecrement(LONG *counter) {
  return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}
