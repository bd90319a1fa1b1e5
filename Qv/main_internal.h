// Internals shared by the object system's source files. Not for other code.
#pragma once

#include <mutex>

#include <atomic>
#include <cstddef>

#include "Qv/main.h"

namespace qv {

// Every instance is preceded by its life record in the same allocation.
// Refs keeps the memory: one reference while the handle is live plus one per
// pin. LockCount in the header counts the calls running; both move together
// on pin and unpin, but only Refs decides when the memory goes.
struct alignas(16) ObjectLife {
  std::atomic<LONG> Refs;
  std::atomic<ULONG> State;       // kLife* bits
  std::atomic<const void *> Disposer;   // thread token of the disposing thread
};
static_assert(sizeof(ObjectLife) % 16 == 0);

enum : ULONG {
  kLifeDisposing = 1,   // Qv_DisposeObject has begun; other threads see no object
  kLifeWaiter = 2,      // a disposer waits for the lock count
  kLifeFreed = 4,       // Qv_FreeObjectMem has run
};

inline ObjectLife *LifeOf(const void *instance) {
  return reinterpret_cast<ObjectLife *>(
      const_cast<char *>(static_cast<const char *>(instance)) - sizeof(ObjectLife));
}

// A token that names the calling thread.
const void *ThisThreadToken();

// Handle table look-up; pins the instance when asked. Reports invalid handles
// when the debug flag is set and `report` is true.
Qv_Object *FindInstance(ULONG handle, bool pin, bool report);
// Releases a pin taken by FindInstance or Qv_LockObjectInstance.
void Unpin(Qv_Object *instance);
// Marks the object as being disposed by this thread and pins it; null when
// the handle is invalid or its disposal has already begun.
Qv_Object *BeginDisposal(ULONG handle);
// Waits until only this thread's calls run on the instance.
void WaitForOtherCalls(Qv_Object *instance);
// How many pins this thread holds on the instance.
LONG OwnPins(const Qv_Object *instance);

// The handle table's state, for Qv_Init and tests.
void ResetHandleTable();
void FreeHandleTable();

// Class library loading (main_libraries.cpp).
Qv_Class *LoadClassLibrary(CONST_STRPTR className);
void ClearSearchPaths();

// Async disposal worker (main_async.cpp).
void StopAsyncDisposer();

// Guards every object's async port word from its reading by a poster to the
// message being queued, so that a thread that clears its port (and then
// drains and deletes it) never has a message put on the deleted port. A
// leaf: nothing else is taken while it is held but the port's own lock.
std::mutex &AsyncPortLock();

// Notification clean-up of a Root part being disposed (main_notify.cpp).
void DisposeNotifyRecord(Qv_Object *rootInstance);
// Qv_AttachMemory: the block is freed (std::free) with the object.
IPTR AttachMemory(Qv_Object *rootInstance, void *block);
// Keeps a shared block alive for as long as the object lives: `release` runs
// once with the block when the Root part is disposed. One block per object;
// a second replaces the first and releases it. 0 when the object has no
// geometry record to keep it in.
IPTR KeepAlive(Qv_Object *rootInstance, void *block, void (*release)(void *));
// Notify lock creation and release (main_notify.cpp).
bool CreateNotifyLock();
void FreeNotifyLock();

// Root's share of the notification methods (main_notify.cpp).
IPTR RootAddNotifyEntry(Qv_Object *root, IPTR *args);
IPTR RootAddCallBackNotifyEntry(Qv_Object *root, IPTR *args);
IPTR RootRemoveNotifyEntry(Qv_Object *root, IPTR *args);
IPTR RootFireNotify(Qv_Object *root, IPTR *args);
// Root's async posting with the classic pair measure (main_async.cpp).
IPTR RootPostAsyncMethod(Qv_Object *root, IPTR *args);

// Ends the object's construction: creation-only attributes are refused from
// now on (main_attributes.cpp).
void FinishConstruction(Qv_Object *instance);

// Reports an object-system warning when the debug flag is set.
void Warn(CONST_STRPTR title, CONST_STRPTR text);

}  // namespace qv
