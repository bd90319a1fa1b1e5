// The worker pool: threads, one per processor, that run independent pieces
// of one job (row bands of a composite, of a view redraw, of a merge) beside
// the thread that asks for the job.
//
// A job is Qv_RunBands(count, fn, user): fn(user, index, worker) is called
// once for every index 0 .. count - 1, on the calling thread (worker 0) and
// on pool threads (workers 1 .. Qv_WorkerCount() - 1), and the call returns
// when every index is done. Which worker runs which index is not fixed, so
// fn must give the same result for an index whatever the worker; the worker
// number only picks per-worker scratch space.
//
// One job runs at a time. A job asked for while another runs (a second
// image thread), or from inside a job (a pool thread, or the calling thread
// of a running job), runs on its caller alone, in index order: nothing ever
// waits for the pool while holding it.
//
// Locks: the pool's own mutex only, never held while fn runs. The caller
// keeps whatever locks it holds (an image's lock and `processing`) for the
// whole job; the workers take none of them, so fn must not need them
// through ownership checks of its own.
#pragma once

#include "host/exec/types.h"

typedef void (*Qv_BandFunc)(void *user, ULONG index, ULONG worker);

// Workers a job may use: the count of processors the process may run on
// (at least 1, at most QV_MAX_WORKERS), or the limit set below.
constexpr ULONG QV_MAX_WORKERS = 64;
ULONG Qv_WorkerCount();
// Limits the workers of later jobs; 1 runs every job on its caller (tests
// compare that with the pool), 0 goes back to the processor count.
void Qv_SetWorkerLimit(ULONG limit);

void Qv_RunBands(ULONG count, Qv_BandFunc fn, void *user);

// The same with any callable taking (index, worker).
template <class Fn>
void Qv_RunBandsWith(ULONG count, Fn &fn) {
  Qv_RunBands(
      count,
      [](void *user, ULONG index, ULONG worker) { (*static_cast<Fn *>(user))(index, worker); },
      static_cast<void *>(&fn));
}
