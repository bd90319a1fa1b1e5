// The worker pool (workers.h).
//
// The pool threads are made on the first job that wants them and live until
// the process ends. Each sleeps on the pool's condition variable until a job
// is posted (the job number changes), takes indices from the job's counter
// until none are left, reports that it is done and sleeps again. The
// coordinating thread takes indices the same way, then waits until every
// worker that joined the job has left it.
//
// Lock order: `job_gate` (held by the one coordinating thread for the whole
// job, only ever tried, never waited for) before `mutex` (the job record).
#include "host/exec/workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Pool {
  std::mutex job_gate;
  std::mutex mutex;
  std::condition_variable posted, finished;
  std::vector<std::thread> threads;
  // The current job, under `mutex` (the index counter is atomic).
  unsigned long long number = 0;
  Qv_BandFunc fn = nullptr;
  void *user = nullptr;
  ULONG count = 0;
  ULONG wanted = 0;   // workers 1 .. wanted - 1 join
  ULONG running = 0;  // pool threads inside the job
  bool open = false;  // threads may still join: indices may be left
  std::atomic<ULONG> next{0};
};

std::atomic<ULONG> g_limit{0};
thread_local bool tInsideJob = false;

// The processors the process may run on (its affinity: taskset, a
// container's limit), counted once: every job asks, and more workers than
// processors only take turns on them.
ULONG ProcessorCount() {
  static const ULONG count = [] {
    cpu_set_t allowed;
    int n = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (n <= 0) n = int(std::thread::hardware_concurrency());
    return std::clamp<ULONG>(n > 0 ? ULONG(n) : 1u, 1u, QV_MAX_WORKERS);
  }();
  return count;
}

// Takes indices until none are left.
void Drain(Pool &pool, Qv_BandFunc fn, void *user, ULONG count, ULONG worker) {
  for (ULONG i = pool.next.fetch_add(1); i < count; i = pool.next.fetch_add(1)) fn(user, i, worker);
}

void WorkerLoop(Pool *pool, ULONG worker) {
  tInsideJob = true;
  unsigned long long seen = 0;
  std::unique_lock<std::mutex> lock(pool->mutex);
  for (;;) {
    pool->posted.wait(lock, [&] { return pool->number != seen; });
    seen = pool->number;
    if (!pool->open || worker >= pool->wanted) continue;
    ++pool->running;
    const Qv_BandFunc fn = pool->fn;
    void *const user = pool->user;
    const ULONG count = pool->count;
    lock.unlock();
    Drain(*pool, fn, user, count, worker);
    lock.lock();
    if (--pool->running == 0) pool->finished.notify_all();
  }
}

// Never destroyed: its threads sleep in it until the process ends.
Pool &ThePool() {
  static Pool *pool = new Pool;
  return *pool;
}

void RunInline(ULONG count, Qv_BandFunc fn, void *user) {
  for (ULONG i = 0; i < count; ++i) fn(user, i, 0);
}

}  // namespace

ULONG Qv_WorkerCount() {
  const ULONG limit = g_limit.load(std::memory_order_relaxed);
  const ULONG n = ProcessorCount();
  return limit ? std::min(limit, n) : n;
}

void Qv_SetWorkerLimit(ULONG limit) { g_limit.store(std::min(limit, QV_MAX_WORKERS)); }

void Qv_RunBands(ULONG count, Qv_BandFunc fn, void *user) {
  if (count == 0 || !fn) return;
  const ULONG workers = std::min(Qv_WorkerCount(), count);
  Pool &pool = ThePool();
  if (workers <= 1 || tInsideJob) return RunInline(count, fn, user);
  std::unique_lock<std::mutex> gate(pool.job_gate, std::try_to_lock);
  if (!gate.owns_lock()) return RunInline(count, fn, user);

  tInsideJob = true;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    // Threads are made once, as many as the processor count allows.
    while (pool.threads.size() + 1 < workers) {
      const ULONG id = ULONG(pool.threads.size()) + 1;
      pool.threads.emplace_back(WorkerLoop, &pool, id);
      pool.threads.back().detach();
    }
    pool.fn = fn;
    pool.user = user;
    pool.count = count;
    pool.wanted = workers;
    pool.next.store(0);
    pool.open = true;
    ++pool.number;
  }
  pool.posted.notify_all();
  Drain(pool, fn, user, count, 0);
  {
    // Every index has been taken: no thread joins any more; wait for the
    // ones still inside.
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.open = false;
    pool.finished.wait(lock, [&] { return pool.running == 0; });
    pool.fn = nullptr;
    pool.user = nullptr;
  }
  tInsideJob = false;
}
