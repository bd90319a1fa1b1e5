// SignalSemaphore: a re-entrant lock around a recursive mutex made on the
// heap, so that records allocated zeroed (calloc, AllocVec with
// QvMEMF_Clear) can hold one.
//
// The nest count is changed just before entering and just before leaving
// the lock, not under it: it is bookkeeping and takes no part in locking.
#include "host/exec/semaphores.h"

#include <new>

namespace {

// The semaphore's mutex, made on first use when the record was never
// initialised. Two threads racing here agree on one mutex.
std::recursive_mutex *LockOf(SignalSemaphore *semaphore) {
  std::recursive_mutex *lock = semaphore->ss_Lock.load(std::memory_order_acquire);
  if (lock) return lock;
  auto *made = new (std::nothrow) std::recursive_mutex;
  if (!made) return nullptr;
  if (semaphore->ss_Lock.compare_exchange_strong(lock, made, std::memory_order_acq_rel)) return made;
  delete made;
  return lock;
}

}  // namespace

void InitSemaphore(SignalSemaphore *semaphore) {
  if (!semaphore) return;
  semaphore->ss_NestCount.store(0, std::memory_order_relaxed);
  semaphore->ss_Lock.store(new std::recursive_mutex, std::memory_order_release);
}

void CleanupSemaphore(SignalSemaphore *semaphore) {
  if (!semaphore) return;
  delete semaphore->ss_Lock.exchange(nullptr, std::memory_order_acq_rel);
}

void ObtainSemaphore(SignalSemaphore *semaphore) {
  if (!semaphore) return;
  std::recursive_mutex *lock = LockOf(semaphore);
  if (!lock) return;
  semaphore->ss_NestCount.fetch_add(1, std::memory_order_relaxed);
  lock->lock();
}

void ReleaseSemaphore(SignalSemaphore *semaphore) {
  if (!semaphore) return;
  std::recursive_mutex *lock = semaphore->ss_Lock.load(std::memory_order_acquire);
  if (!lock) return;
  semaphore->ss_NestCount.fetch_sub(1, std::memory_order_relaxed);
  lock->unlock();
}

BOOL AttemptSemaphore(SignalSemaphore *semaphore) {
  if (!semaphore) return FALSE;
  std::recursive_mutex *lock = LockOf(semaphore);
  if (!lock || !lock->try_lock()) return FALSE;
  semaphore->ss_NestCount.fetch_add(1, std::memory_order_relaxed);
  return TRUE;
}
