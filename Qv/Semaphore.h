// Debug semaphores: the reader/writer locks between the toolkit's threads
// (window locks, the global notification lock, image locks).
//
// Exclusive holds are recursive. Every call records the caller's source file
// and line, every semaphore sits in one global list, and a request that would
// close a cycle of threads waiting for each other's debug semaphores does not
// wait: it backs off one tick (20 ms) and tries again, at most `tries` times,
// and then fails with 0. Plain contention always waits. Callers that get 0
// skip their work.
//
// Tries in use: 0 (one attempt), 100 (notifications, groups, window
// operations), Qv_SemaphoreForever (practically unbounded).
//
// Lock order: a debug semaphore is taken before the object system's global
// lock and the handle-table lock; its bookkeeping uses one internal leaf lock.
#pragma once

#include "host/exec/types.h"

struct Qv_Semaphore;

constexpr ULONG Qv_SemaphoreForever = 0xFFFFFF;

// A new semaphore with its creator recorded; null when out of memory.
Qv_Semaphore *Qv_AllocSemaphoreDebug(CONST_STRPTR file, LONG line);
// Frees a semaphore that nobody holds; null is ignored.
void Qv_FreeSemaphoreDebug(Qv_Semaphore *sem, CONST_STRPTR file, LONG line);
// Exclusive, recursive; 1 when obtained, 0 after `tries` back-offs or for null.
ULONG Qv_ObtainSemaphoreDebug(Qv_Semaphore *sem, ULONG tries, CONST_STRPTR file, LONG line);
// Releases one exclusive level; a caller that is not the owner changes nothing.
void Qv_ReleaseSemaphoreDebug(Qv_Semaphore *sem, CONST_STRPTR file, LONG line);
// Shared; 1 when obtained, 0 when waiting would deadlock (tries is not used).
ULONG Qv_ObtainSemaphoreSharedDebug(Qv_Semaphore *sem, ULONG tries, CONST_STRPTR file, LONG line);
// Releases one shared hold of the caller.
void Qv_ReleaseSemaphoreSharedDebug(Qv_Semaphore *sem, CONST_STRPTR file, LONG line);

// What a debugger or a test may ask of a semaphore.
struct Qv_SemaphoreState {
  ULONG SharedCount;       // shared holds
  ULONG ExclusiveCount;    // exclusive holds (nested ones included) plus requests under way
  ULONG Depth;             // 0 while held once, 2 when taken twice, then 3, ...
  BOOL OwnedByCaller;      // the calling thread owns it exclusively
  BOOL Owned;              // some thread owns it exclusively
  CONST_STRPTR OwnerFile;  // recorded by the first exclusive obtain
  LONG OwnerLine;
  CONST_STRPTR CreatorFile;
  LONG CreatorLine;
};
void Qv_GetSemaphoreState(Qv_Semaphore *sem, Qv_SemaphoreState *state);

// The short forms pass the caller's position.
#define Qv_AllocSemaphore() Qv_AllocSemaphoreDebug(__FILE__, __LINE__)
#define Qv_FreeSemaphore(sem) Qv_FreeSemaphoreDebug((sem), __FILE__, __LINE__)
#define Qv_ObtainSemaphore(sem, tries) Qv_ObtainSemaphoreDebug((sem), (tries), __FILE__, __LINE__)
#define Qv_ReleaseSemaphore(sem) Qv_ReleaseSemaphoreDebug((sem), __FILE__, __LINE__)
#define Qv_ObtainSemaphoreShared(sem, tries) \
  Qv_ObtainSemaphoreSharedDebug((sem), (tries), __FILE__, __LINE__)
#define Qv_ReleaseSemaphoreShared(sem) Qv_ReleaseSemaphoreSharedDebug((sem), __FILE__, __LINE__)

// Holds a debug semaphore for a scope, exclusively or shared; released when
// the scope ends. Test it before use: a request refused by the deadlock
// back-off leaves it unheld, and the caller must then report or retry its
// work rather than drop it.
class Qv_SemaphoreLock {
 public:
  enum Kind { Exclusive, Shared };
  Qv_SemaphoreLock(Qv_Semaphore *sem, ULONG tries, Kind kind = Exclusive,
                   CONST_STRPTR file = __builtin_FILE(), LONG line = __builtin_LINE())
      : sem_(sem), kind_(kind), file_(file), line_(line) {
    Obtain(tries);
  }
  ~Qv_SemaphoreLock() { Release(); }
  Qv_SemaphoreLock(const Qv_SemaphoreLock &) = delete;
  Qv_SemaphoreLock &operator=(const Qv_SemaphoreLock &) = delete;
  explicit operator bool() const { return held_; }
  // Takes the semaphore again after Release (a call made without it, such
  // as a delivery); true when held. Held already: nothing changes.
  bool Obtain(ULONG tries) {
    if (!held_) {
      held_ = (kind_ == Shared ? Qv_ObtainSemaphoreSharedDebug(sem_, tries, file_, line_)
                               : Qv_ObtainSemaphoreDebug(sem_, tries, file_, line_)) != 0;
    }
    return held_;
  }
  // Releases early; the destructor then does nothing.
  void Release() {
    if (!held_) return;
    held_ = false;
    if (kind_ == Shared) Qv_ReleaseSemaphoreSharedDebug(sem_, file_, line_);
    else Qv_ReleaseSemaphoreDebug(sem_, file_, line_);
  }

 private:
  Qv_Semaphore *sem_;
  Kind kind_;
  CONST_STRPTR file_;
  LONG line_;
  bool held_ = false;
};
