// Debug semaphores.
//
// All bookkeeping of all debug semaphores is guarded by one internal lock
// (gBook), so that the deadlock test sees a consistent picture of every
// semaphore at once. gBook is a leaf: it is never held while waiting (the
// condition variables release it) nor while anything else is taken.
//
// Deadlock test: before a thread T waits for semaphore X, the threads that
// keep X from T (X's owner; for an exclusive request also the shared holders
// other than T) are followed through what they are waiting for themselves;
// when the walk comes back to T, waiting would close a cycle and T backs off
// one tick instead. Plain contention, where no cycle exists, always waits.
// The thread that closes a cycle is the one that backs off; the threads
// already waiting keep waiting and get their lock once it gives up.
//
// Shared waiters sleep on the semaphore's condition variable instead of
// polling; they wake at once when the owner releases.
#include "Qv/Semaphore.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

#include "host/exec/exec.h"

struct Qv_Semaphore {
  std::condition_variable changed;        // signalled on every release
  std::vector<const void *> sharedHolders;  // one entry per shared hold (thread tokens)
  ULONG exclusiveCount = 0;               // holds plus requests under way
  ULONG depth = 0;                        // 0, 2, 3, ... as nesting grows
  const void *owner = nullptr;
  CONST_STRPTR ownerFile = nullptr;
  LONG ownerLine = 0;
  CONST_STRPTR creatorFile = nullptr;
  LONG creatorLine = 0;
  Qv_Semaphore *next = nullptr;           // the global list
  Qv_Semaphore *prev = nullptr;
};

namespace {

std::mutex gBook;
Qv_Semaphore *gFirst = nullptr;

// What each waiting thread waits for (under gBook).
struct Waiting {
  const void *thread;
  Qv_Semaphore *sem;
  bool exclusive;
};
std::vector<Waiting> gWaiting;

thread_local char tThreadToken;
const void *Me() { return &tThreadToken; }

constexpr auto kTick = std::chrono::milliseconds(20);

ULONG SharedHoldsOf(const Qv_Semaphore *sem, const void *thread) {
  return static_cast<ULONG>(std::count(sem->sharedHolders.begin(), sem->sharedHolders.end(), thread));
}

// The threads that keep `thread` from getting `sem` now.
void Blockers(const Qv_Semaphore *sem, const void *thread, bool exclusive,
              std::vector<const void *> &out) {
  if (sem->owner && sem->owner != thread) out.push_back(sem->owner);
  if (exclusive) {
    for (const void *holder : sem->sharedHolders) {
      if (holder != thread) out.push_back(holder);
    }
  }
}

// True when waiting for `sem` would close a cycle back to the caller.
bool WouldDeadlock(const Qv_Semaphore *sem, bool exclusive) {
  std::vector<const void *> frontier;
  Blockers(sem, Me(), exclusive, frontier);
  std::unordered_set<const void *> seen;
  while (!frontier.empty()) {
    const void *thread = frontier.back();
    frontier.pop_back();
    if (thread == Me()) return true;
    if (!seen.insert(thread).second) continue;
    for (const Waiting &w : gWaiting) {
      if (w.thread == thread) Blockers(w.sem, thread, w.exclusive, frontier);
    }
  }
  return false;
}

void StopWaiting() {
  for (auto it = gWaiting.begin(); it != gWaiting.end(); ++it) {
    if (it->thread == Me()) {
      gWaiting.erase(it);
      return;
    }
  }
}

void TakeOwnership(Qv_Semaphore *sem, CONST_STRPTR file, LONG line) {
  sem->owner = Me();
  if (sem->depth == 0) {
    sem->ownerFile = file;
    sem->ownerLine = line;
  }
}

bool ExclusiveFree(const Qv_Semaphore *sem) {
  return sem->owner == nullptr && SharedHoldsOf(sem, Me()) == sem->sharedHolders.size();
}

}  // namespace

Qv_Semaphore *Qv_AllocSemaphoreDebug(CONST_STRPTR file, LONG line) {
  auto *sem = new (std::nothrow) Qv_Semaphore;
  if (!sem) return nullptr;
  sem->creatorFile = file;
  sem->creatorLine = line;
  std::lock_guard<std::mutex> guard(gBook);
  sem->next = gFirst;
  if (gFirst) gFirst->prev = sem;
  gFirst = sem;
  return sem;
}

void Qv_FreeSemaphoreDebug(Qv_Semaphore *sem, CONST_STRPTR, LONG) {
  if (!sem) return;
  {
    std::lock_guard<std::mutex> guard(gBook);
    if (sem->prev) {
      sem->prev->next = sem->next;
    } else {
      gFirst = sem->next;
    }
    if (sem->next) sem->next->prev = sem->prev;
  }
  delete sem;
}

ULONG Qv_ObtainSemaphoreDebug(Qv_Semaphore *sem, ULONG tries, CONST_STRPTR file, LONG line) {
  if (!sem) return 0;
  std::unique_lock<std::mutex> guard(gBook);
  if (sem->owner == Me()) {
    ++sem->exclusiveCount;
    sem->depth = sem->depth == 0 ? 2 : sem->depth + 1;
    return 1;
  }
  ++sem->exclusiveCount;
  ULONG backOffs = 0;
  while (!ExclusiveFree(sem)) {
    if (WouldDeadlock(sem, true)) {
      --sem->exclusiveCount;
      if (++backOffs > tries) return 0;
      guard.unlock();
      std::this_thread::sleep_for(kTick);
      guard.lock();
      ++sem->exclusiveCount;
      continue;
    }
    gWaiting.push_back({Me(), sem, true});
    // Woken by every release; the deadlock test runs again after each wake,
    // since the holders may have changed.
    sem->changed.wait(guard);
    StopWaiting();
  }
  TakeOwnership(sem, file, line);
  return 1;
}

void Qv_ReleaseSemaphoreDebug(Qv_Semaphore *sem, CONST_STRPTR, LONG) {
  if (!sem) return;
  std::lock_guard<std::mutex> guard(gBook);
  if (sem->owner != Me()) return;
  --sem->exclusiveCount;
  // Depth runs 0, 2, 3, ... while obtaining and 3, 2, 1, 0 while releasing;
  // the release that finds it at 0 gives the semaphore up.
  if (sem->depth > 0) {
    --sem->depth;
    if (sem->depth > 0) return;
  }
  sem->owner = nullptr;
  sem->ownerFile = nullptr;
  sem->ownerLine = 0;
  sem->changed.notify_all();
}

ULONG Qv_ObtainSemaphoreSharedDebug(Qv_Semaphore *sem, ULONG, CONST_STRPTR, LONG) {
  if (!sem) return 0;
  std::unique_lock<std::mutex> guard(gBook);
  sem->sharedHolders.push_back(Me());
  if (sem->owner == nullptr || sem->owner == Me()) return 1;
  if (WouldDeadlock(sem, false)) {
    auto it = std::find(sem->sharedHolders.rbegin(), sem->sharedHolders.rend(), Me());
    sem->sharedHolders.erase(std::next(it).base());
    return 0;
  }
  gWaiting.push_back({Me(), sem, false});
  sem->changed.wait(guard, [sem] { return sem->owner == nullptr; });
  StopWaiting();
  return 1;
}

void Qv_ReleaseSemaphoreSharedDebug(Qv_Semaphore *sem, CONST_STRPTR, LONG) {
  if (!sem) return;
  std::lock_guard<std::mutex> guard(gBook);
  auto it = std::find(sem->sharedHolders.begin(), sem->sharedHolders.end(), Me());
  if (it == sem->sharedHolders.end()) return;
  sem->sharedHolders.erase(it);
  sem->changed.notify_all();
}

void Qv_GetSemaphoreState(Qv_Semaphore *sem, Qv_SemaphoreState *state) {
  if (!sem || !state) return;
  std::lock_guard<std::mutex> guard(gBook);
  state->SharedCount = static_cast<ULONG>(sem->sharedHolders.size());
  state->ExclusiveCount = sem->exclusiveCount;
  state->Depth = sem->depth;
  state->OwnedByCaller = sem->owner == Me();
  state->Owned = sem->owner != nullptr;
  state->OwnerFile = sem->ownerFile;
  state->OwnerLine = sem->ownerLine;
  state->CreatorFile = sem->creatorFile;
  state->CreatorLine = sem->creatorLine;
}
